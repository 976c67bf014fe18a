#pragma once
// The gross of a later-payroll period from the employee's points, the gross
// taken into the calculation (brutopres) and the period's contributions, as
// plain functions of plain values. Dm2LaterPayroll reads the current rows
// into these and writes the results back. Every amount is worked out exactly
// and rounded once, to the nearest denar with halves to even.

#include "payroll/paycalc.h"

#include <optional>

namespace kovra::payroll {

// What the hourly value of a period reads: the employee's points (bodb wins
// when above 0), the point value of the employee's business unit (0 when it
// has none), the month header's point value, the month's hours and minimum
// gross, and the client's civil-servant option (ds).
struct PeriodPoints {
    Currency bod, bodb, ecenabod, cenabod;
    Currency monthHours, minbruto;
    bool ds = false;
};

// points x point value / monthly hours; with `civilServant` (effective work
// of one employee) a client with ds, a unit without its own value and a
// minimum gross of at least 1 add the minimum gross to the points' value.
// None when the month has no hours.
std::optional<Exact> periodHourlyValue(const PeriodPoints& p, bool civilServant);

// The kinds of period, as platan3.stip.
enum class PeriodKind { Effective, Allowance, Compensation, OtherPayer, Beneficial };

// The gross of a period of `hours` whose working-time type pays `procent`
// percent, from the points. None: the gross stays as it is (no hourly value,
// or effective work of a type without a percentage).
// - effective work: hourly value x hours x procent / 100 when procent >= 1;
// - the allowances view: the same whatever procent is (0 gives 0);
// - compensation and another payer: hourly value x hours, the basis; a
//   compensation period applies its percentage once, in brutopres.
std::optional<Currency> periodGross(PeriodKind kind, const PeriodPoints& p, Currency hours, Currency procent);

// brutopres of a period whose gross changed: the gross (effective work),
// gross x procent / 100 rounded (compensation); none for the other kinds,
// which keep theirs.
std::optional<Currency> periodGrossTaken(PeriodKind kind, Currency bruto, Currency procent);

// The four contributions of an amount at the month's rates, unrounded (to
// the four decimals of an amount).
struct PeriodContributions {
    Currency pio, fzo, vrab, pvrd;
};
PeriodContributions periodContributions(Currency amount, const MonthParams& m);

} // namespace kovra::payroll
