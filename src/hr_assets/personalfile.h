#pragma once
// The personal file of one employee ("Кадровска евиденција 2"): the pay
// history over the payrolls, the four monthly lists drawn from a payroll
// and the personal-record form.

#include "data/connection.h"
#include "data/session.h"
#include "report/datasource.h"
#include "report/prepared.h"

#include <QDate>
#include <QString>

#include <memory>

namespace kovra::ledger {
class Tf_reps;
}

namespace kovra::hr_assets {

// The first month of a pay history of `n` months ending with the payroll
// month `godmes` ("2024-03", 12 → "2023-04"; 1 → "2024-03").
QString historyFrom(const QString& godmes, int n);

enum class MonthlyList { FixedTerm, Started, Left, SickLeave };
QString monthlyLayout(MonthlyList list);
QString monthlyTitle(MonthlyList list);

// The list's rows of the payroll `vrska` (dataset "Qkadro2"), by unit, code
// and line: the payroll line joined with the employee, `vozrast` the whole
// years since birth on `today`, `denop2` the days to the end of a fixed
// term (0 without one).
std::shared_ptr<report::MemorySource> monthlyRows(data::Connection& conn, const data::Session& session,
                                                  const QString& vrska, MonthlyList list, const QDate& today);

report::PreparedReport prepareMonthlyList(data::Connection& conn, ledger::Tf_reps& reps, const data::Session& session,
                                          const QString& vrska, MonthlyList list, const QDate& today);

// "Печати празен образец" / "Печати пополнет образец": the record form of
// the employee, its values only when `filled`, with the photo when its file
// exists.
report::PreparedReport preparePersonalRecord(data::Connection& conn, ledger::Tf_reps& reps,
                                             const data::Session& session, int sifra, bool filled,
                                             const QString& photoPath);

} // namespace kovra::hr_assets
