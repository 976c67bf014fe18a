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
#include <initializer_list>

namespace kovra::payrollreports {

// The payroll right f03 for the session's business year.
data::WriteRule returnWriteRule(const data::Session& s);

// `q` reads and writes `pdd_gi` rows by their id under `rule`.
void setUpReturnRows(data::Query& q, const char* name, const QStringList& sql, std::function<data::WriteRule()> rule);
// A new row's client-year and return (gioz).
void seedReturnRow(data::Dataset& ds, const data::Session& s, int gioz);

// A partner number above 0 written into `sfirma` fills the row's payee
// columns named in `columns`, in that order, from the partner of the
// session's group: `embg` its tax number, `imeprez` its name, `adresa` its
// address and place, `smetka` its first bank account, each cut to the
// column's width. An unknown partner changes nothing.
void fillPayee(data::Field& sfirma, data::Connection& conn, const data::Session& s,
               std::initializer_list<const char*> columns);

} // namespace kovra::payrollreports
