#pragma once
// "Печати листа": the year's annual-leave list of the client as printed
// (frxRQpl_odmor1): per employee the base days, the extra days of the first
// four service criteria, the total, the used and the remaining days, and the
// employee's leave parts (start and days) in one text.

#include "data/connection.h"
#include "data/session.h"
#include "hr_assets/annualleave.h"
#include "report/datasource.h"
#include "report/prepared.h"

#include <memory>

namespace kovra::hr_assets {

// The list's rows, dataset "Qpl_odmor1", in unit and code order.
std::shared_ptr<report::MemorySource> leaveListRows(data::Connection& conn, const data::Session& session);

// The layout filled: the client's name and place, the year, the criteria
// column titles ("1-" krit1, "<=" krit2, "<=" krit3, ">" krit3) and the rows.
report::PreparedReport prepareLeaveList(data::Connection& conn, const data::Session& session,
                                        const LeaveCriteria& criteria);

} // namespace kovra::hr_assets
