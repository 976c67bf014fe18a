#pragma once
// The print of the minimum stock list (layout reports/sales/frxRminimalna):
// the items of a warehouse below their minimum, grouped as the list is.

#include "data/session.h"
#include "report/prepared.h"

#include <QString>

namespace kovra::data { class Dataset; }

namespace kovra::sales {

// `list` is the minimum list (MinimumStock::Qminimalna) of warehouse `mag`;
// the client's name heads the page.
report::PreparedReport minimumStockReport(const data::Dataset& list, const data::Session& session, const QString& mag);

} // namespace kovra::sales
