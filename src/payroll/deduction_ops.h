#pragma once
// The operations of the deductions window over the month's deduction kinds
// and rows (Qpl_odbitok1, Qpl_odbitok2): numbering kinds, taking an open
// loan into a row, stopping and reopening a loan in every payroll, filling
// amounts from a payroll, and the two checks against the pay rows. The rows
// are cached; what changes is sent through the month's write check.

#include "core/currency.h"
#include "data/query.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace kovra::payroll {

using core::Currency;
class Dm2Payroll;

class DeductionOps {
public:
    explicit DeductionOps(Dm2Payroll& dm);

    std::function<void(const QString&)> status;

    // "Број": a number above 0 makes that kind current, or appends and sends
    // one with that number. The kind's number, 0 when nothing was done.
    int numberBox(int broj);
    // "+1": a new kind numbered last + 1, sent. Its number, 0 when refused.
    int appendKind();
    // The current kind's rows of the employee made current, or appended with
    // that code; false when refused.
    bool rowOf(int sifra);
    // The open loans (Qpl_odb3, Qpl_odb4) of the current row's employee on
    // the current kind's credit line.
    void openLoansOfRow();
    // What taking a loan withholds: the smaller of the remainder and the
    // instalment, 0 below 1.
    static Currency loanInstalment(Currency ostatok, Currency rata);
    // The current open loan (Qpl_odb3) into the current row: its partija
    // and the instalment, posted and sent.
    bool takeLoan();
    // "Стопирај"/"Реактивирај кредит на рати": every row of the current
    // row's loan, in every payroll, marked finished or open (a kind with a
    // creditor paid in instalments, a row with a code, loan and credit line).
    bool setLoanFinished(bool finished);
    // "Превземи Ефективна": the current kind's row of every employee of the
    // payroll `vrska` who has a row in this month gets his zaisplata
    // (zaIsplata) or plata_ef + nad_iznos there. The rows filled.
    int fillFromPayroll(const QString& vrska, bool zaIsplata);
    // "Тест": a line for every row with an amount whose pay row the month
    // does not have.
    QStringList rowsWithoutPay();
    // The payroll window's "тест": the first employee whose first row's
    // withholdings differ from his deductions, as the message; empty when
    // all agree.
    QString withholdingsCheck();
    // Sends the cached kinds and rows together.
    void sendAll();

    // Qplodb2: the rows of one deduction (vrska2) with the employee's
    // identity number, for the printed list and the workbook.
    data::Query Qplodb2;
    void openList(const QString& vrska2);

private:
    Dm2Payroll& m_dm;
};

} // namespace kovra::payroll
