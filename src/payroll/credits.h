#pragma once
// Credits spread over pay: an employee names up to six deduction kinds of
// the month (pl_rab.kr1..kr6) whose instalments are taken automatically
// whenever the net of a pay row changes: a fixed amount plus a percentage of
// the net, each cut to what is left of the net, so the pay-out never goes
// below zero. Both payroll generations use it; the deduction rows are
// pl_odbitok2 under the kinds of pl_odbitok1.

#include "core/currency.h"
#include "data/connection.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>

namespace kovra::payroll {

using core::Currency;

// A deduction kind of the month as the spreading reads it.
struct CreditKind {
    int broj = 0;
    QString vrska2;
    Currency fiks, proc_neto;
};

// Which row the instalments are for: the first generation's first row of
// an employee ("1") takes kinds with a fixed part or a percentage, its other
// rows only those with a percentage; the later generation takes a kind with
// a fixed part of at least 1 or a percentage.
enum class CreditRow { First, Other, Later };

struct Instalment {
    CreditKind kind;
    Currency iznos;
};

// The instalments of the slots in order: slots below 1 and numbers that are
// no kind of the month are skipped, kinds that do not qualify write nothing;
// each instalment is fiks + round(net x proc_neto / 100) cut to the room
// left (0 below 1), and the room shrinks by it. A room below 1 counts as 0.
QList<Instalment> spreadCredits(const std::array<int, 6>& kr, const QList<CreditKind>& kinds, Currency net,
                                Currency room, CreditRow row);

// The month's deduction kinds (pl_odbitok1 by the month's vrska).
QList<CreditKind> creditKinds(data::Connection& c, const QString& vrska);

// The employee's deduction row under each instalment's kind (by sifra, and
// brpri when given) gets the instalment; a missing row is added with the
// kind's keys and the employee's names; then each kind's total vkiznos
// follows its rows. Runs inside the caller's writing transaction.
void writeInstalments(data::Connection& c, const QList<Instalment>& instalments, int sifra, const QString& csifra,
                      const std::optional<QString>& brpri);

// Qzav_kred: every row of one loan (the employee, the loan's account and
// the credit line), in every payroll, marked finished (zav 1) or open again
// (0). Runs inside the caller's writing transaction.
void setLoanFinished(data::Connection& c, bool finished, const QString& csifra, const QString& partija,
                     const QString& kcbf);

// The deduction views across the months of one payroll generation (months
// in plata1 or platan1):
// - an employee's deduction rows in the active months of a year and the
//   year before (:knig, :client, :csifra, :godina), by month and number;
// - the employee's loans not finished, per credit line and loan (:knig,
//   :client, :csifra): obligation, withheld, instalment, remainder;
// - every loan of the client's active employees in active months, of kinds
//   in instalments with a creditor, whose remainder is not 0 (:knig,
//   :client), by credit line, employee and loan.
// The first generation's deduction rows also carry what its double click
// goes to: the month (idplata1), the employee's pay row there (idplata2, null
// without one), the row itself (idpl_odbitok2) and the loan (kcbf, narati).
enum class PayrollGeneration { First, Later };
QStringList employeeDeductionsSql(PayrollGeneration g);
QStringList employeeLoansSql();
QStringList unpaidLoansSql(PayrollGeneration g);

} // namespace kovra::payroll
