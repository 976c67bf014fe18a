#pragma once
// The later payroll's employee calculation as plain functions of plain
// values: the totals of an employee's periods turned into the contributions
// with their minimum and maximum bases and top-ups, the beneficial-seniority
// contribution, the tax exemption, the income tax and the net; the
// seniority allowance; the points an employee is paid by. Dm2LaterPayroll
// fills these from its datasets and writes the results back. Every amount is
// rounded once, to the nearest denar with halves to even, of the exact value.

#include "payroll/paycalc.h"

namespace kovra::payroll {

// The grouped totals of one employee's periods of some kinds: the gross
// entered and calculated, hours and days of the types that count as working
// time, the gross of the types counted in the seniority base (staz) and the
// period contributions.
struct PeriodTotals {
    bool present = false;
    Currency bruto, casovi, denovi, staz, pio, fzo, pvrd, vrab, bens, brutopres;
};

// What the gross-to-net rule knows of the payroll and the employee.
struct LaterTerms {
    QString obvrska;           // the header's obligation code
    bool owner = false;        // ownerRow(): a sole owner of a 111/112 client
    bool ownerFull = false;    // an owner of a lawyer's or a 111 client: minimum at the full average pay
    QString benstaz;           // the employee's beneficial-seniority code
};

// The employee row of the later payroll: inputs (the totals of its periods,
// the deductions) and results.
struct LaterRow {
    Currency casovi, casbol, cas_ef;
    Currency brutopres;
    Currency pio, fzo, pvrd, vrab;
    Currency odbitok;
    Currency dpio, dfzo, dpovrd, dvrab, bens, dbens, oslob, pdn, neto, netoefekt;
};

// Step 3 of the calculation: the row's totals from the grouped totals of
// kinds 1 and 2 together, 1 alone, 2 alone and 3 alone.
struct EmployeeTotals {
    int st_den = 0;
    Currency casovi, cas_ef, brutoefekt, casbol, brutonad, casdrug;
    Currency bruto, brutopres, pio, fzo, pvrd, vrab, bens;
};
EmployeeTotals employeeTotals(const PeriodTotals& both, const PeriodTotals& effective, const PeriodTotals& compensation,
                              const PeriodTotals& other);

// Gross to net of one employee row (Bruto_do_Neto) on the month's
// parameters; the month must have working hours.
void brutoDoNeto(const MonthParams& m, const LaterTerms& t, LaterRow& r);

// The seniority allowance of a month: half a percent per full year of the
// base, rounded.
Currency seniorityAllowance(int godstaz, Currency base);

// The points and point value an employee is paid by (kojbodicena): the
// gross points when above 0, else the points; the unit's point value when
// above 0, else the header's.
struct PointsUsed {
    Currency kojbod, kojacena;
};
PointsUsed pointsUsed(const Employee& e, Currency cenabod);

// The hourly gross of an employee paid by points (Bruto_Presmetano): points x
// point value / the month's hours; with the client's minimum-gross option,
// no unit value and a minimum gross of at least 1, the minimum gross is added
// to the points' value first. 0 for a month without hours.
Currency hourlyFromPoints(const Employee& e, Currency cenabod, const MonthParams& m, bool ds);

} // namespace kovra::payroll
