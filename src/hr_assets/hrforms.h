#pragma once
// The personnel forms of tab "Образци": the employment contract, the annex
// rows of the contract (numbered and filed with the leave decisions, see
// hrdecisions.h), the statement on harassment at work, the decision on
// absence during an interruption of work and the consent to the processing
// of personal data. Each form is a layout of reports/hr_assets/ printed one
// page an employee of the selection with the client's fields; the header
// row's opis2 is the document's date as typed.

#include "data/connection.h"
#include "data/session.h"
#include "hr_assets/annualleave.h"
#include "report/prepared.h"

#include <QDate>
#include <QList>
#include <QString>

namespace kovra::ledger {
class Tf_reps;
}

namespace kovra::hr_assets {

// The default working hours of an annex and the two-shift text of
// "Работно време".
inline const QString kWorkingHours = QStringLiteral(
    "Работното време е од понеделник до петок од 08 до 15 часот, а сабота од 8-13 часот.");
QString twoShiftHours();

// The contract's terms of its first employee: "скратено" and the weekly
// hours for part-time work (pola 1, casned above 0), else "полно" and 40;
// "определено" with " кое завршува на " + the end of the term, else
// "неопределено".
struct ContractTerms {
    QString workTime;   // opis3
    int hours = 40;     // izn1
    QString term;       // opis6
    QString termEnd;    // opis4
};
ContractTerms contractTerms(data::Connection& conn, const data::Session& session, int sifra);

// Calendar days from `from` to `to`, both counted; 0 when `to` is before.
int inclusiveDays(const QDate& from, const QDate& to);

enum class HrForm { Contract, Mobbing, Covid, Consent };
QString formLayout(HrForm form);

// What the forms read besides the employees.
struct FormInput {
    QString calculation;   // "Дата на пресметка" as typed
    QString workingHours;  // the contract's working-hours memo
    QDate covidFrom, covidTo;
    QString percent;       // the Covid decision's pay percentage
};
// The form for the employees (in the order given); the Covid decision only
// for those on the year's annual list.
report::PreparedReport prepareForm(data::Connection& conn, ledger::Tf_reps& reps, const data::Session& session,
                                   HrForm form, const QList<int>& codes, const FormInput& input);

// A new annex row of the employee on the year's list: "Додај анекс" (months,
// from, to, working hours) or "+ Анекс" (the annex date and the net pay).
struct AnnexInput {
    int sifra = 0;
    int months = 0;
    QDate from, to;
    int netoplata = 0;
    QString rabvreme;
};
enum class AnnexAdded { Added, SameDate, NotListed };
// No two annexes of an employee and year start on one date: the number is
// claimed and the date checked under the annexes' lock row, one transaction.
AnnexAdded addAnnex(data::Connection& conn, const data::Session& session, const AnnexInput& annex);

} // namespace kovra::hr_assets
