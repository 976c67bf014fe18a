#pragma once
// What the payroll reports' datasets over the return rows (`pdd_gi`) share:
// the annual return's rows (gioz 1), the other recipients' (gioz 2) and the
// service contracts' payments (gioz 3). Each is the session's client and
// year, written through the write guard with the payroll right f03 for the
// business year.

#include "data/guard.h"
#include "data/query.h"
#include "data/session.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace kovra::payrollreports {

// The payroll right f03 for the session's business year.
data::WriteRule returnWriteRule(const data::Session& s);

// `q` reads and writes `pdd_gi` rows by their id under `rule`.
void setUpReturnRows(data::Query& q, const char* name, const QStringList& sql, std::function<data::WriteRule()> rule);
// A new row's client-year and return (gioz).
void seedReturnRow(data::Dataset& ds, const data::Session& s, int gioz);

// A partner of the session's partner group as a payee of a return row.
struct PartnerPayee {
    QString embg;      // the tax number, cut to 18
    QString imeprez;   // the name, cut to 40
    QString adresa;    // address and place, cut to 40
    QString smetka;    // the first bank account, cut to 25
};
std::optional<PartnerPayee> partnerPayee(data::Connection& conn, const data::Session& s, int firma);

} // namespace kovra::payrollreports
