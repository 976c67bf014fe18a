#pragma once
// "Обезбеденост 1": the coverage print of one work order (layout
// production/frxRrn_nalogmat): per material line its type, code, name and
// description, quantity, norm, reserve %, reserved, issued, stock, ordered,
// missing, products covered and note; at the foot the planned quantity and
// the least products covered of the printed lines. With `missingOnly` only
// the lines whose quantity is above the stock are printed.

#include "data/connection.h"
#include "data/session.h"
#include "report/report.h"

#include <QString>

namespace kovra::production {

report::Report coverageReport(data::Connection& conn, const data::Session& session, const QString& corderno,
                              bool missingOnly);

// The same shown in the report window's preview.
void printCoverage(const data::Session& session, const QString& corderno, bool missingOnly);

} // namespace kovra::production
