#pragma once
// The special case of one pay row: the month split between regular work,
// sick leave paid by the firm and sick leave paid by the health fund. From
// what the employee would have earned without sick leave (a gross, or a net
// for a number of hours) it works out the compensation and the proposed net
// of the regular hours and writes them, with the hours, into the current
// pay row, whose rules then recalculate it. The hours can come from day
// ranges of the month, and the same recalculation runs for every row of the
// hours workbook.

#include "core/currency.h"

#include <QString>

#include <functional>

namespace kovra::payroll {

using core::Currency;
class Dm2Payroll;
class Dm2LaterPayroll;
class AllowanceOps;

// The boxes of the window, as numbers.
struct SpecialInput {
    Currency gross;       // "Бруто ако нема боледување"
    Currency net;         // "Нето ако нема боледување"
    Currency forHours;    // "За часови": the hours gross or net are for
    Currency regular;     // "Редовна работа" -> cas_r
    Currency firm;        // "Болед. плаќа фирма" -> nad_cas
    Currency fund;        // "Плаќа фонд" -> cas_drug
    Currency percent = Currency::fromUnits(100);   // "%" -> nad_proc
    bool topUp = true;             // "Корегирај "дополни до""
    bool scaleAllowances = false;  // "Корегирај Додаток"
};

// What the row gets.
struct SpecialFigures {
    Currency gross, net, compensation, predlog, osn_drug;
};

// One day range of the window's pairs ("Од", "До").
struct DayRange {
    int from = 0, to = 0, days = 0;
};

class SpecialCase {
public:
    SpecialCase(Dm2Payroll& dm, Dm2LaterPayroll& later, AllowanceOps& allowances)
        : m_dm(dm), m_later(later), m_allowances(allowances)
    {
    }

    // A box's number: empty counts as 0; text that is not a number is
    // refused (PayrollError) naming the box's label.
    static Currency readBox(const QString& text, const QString& label);
    // The figures for a month of `casovi` hours; netOfGross gives the net
    // of a whole month's gross. "За часови" or the month's hours at 0 are
    // refused (PayrollError).
    static SpecialFigures figures(const SpecialInput& in, Currency casovi,
                                  const std::function<Currency(Currency)>& netOfGross);
    // The day range of a pair after one of its boxes changed, in a month of
    // `denovi` days: a "from" outside the month becomes 1, a "to" outside
    // it or before "from" the month's last day.
    static DayRange dayRange(int from, int to, bool fromChanged, int denovi);

    // The current pay row recalculated from the boxes ("Спроведи").
    SpecialFigures Presmetaj(const SpecialInput& in);
    // Working hours of the current row's employee from day d1 through d2.
    Currency hoursOf(int d1, int d2);
    // The month's working hours of the current row's employee less the
    // three hour boxes ("Разл.").
    Currency rest(const SpecialInput& in);

    // "Plata casovi.xlsx": needs the whole-document permission (the message
    // otherwise, false). The workbook is read whole and checked first (a
    // cell that does not read is refused naming its row and column); then
    // every row with firm and fund hours above 0 is recalculated and the
    // rows are sent. The rows recalculated.
    int importWorkbook(const QString& path, bool wholeDocument,
                       const std::function<void(const QString&)>& status = {});

private:
    Dm2Payroll& m_dm;
    Dm2LaterPayroll& m_later;
    AllowanceOps& m_allowances;
};

} // namespace kovra::payroll
