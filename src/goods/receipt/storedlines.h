#pragma once
// Receipt lines as stored, for the writers that rework a whole document's
// lines in one transaction (the spread of dependent costs, the import
// costing): each line's prices as the lines grid holds them, what its save
// keeps and what the header totals read besides.

#include "core/currency.h"
#include "goods/items/pricechain.h"
#include "goods/receipt/incoming_lines.h"
#include "goods/receipt/totals.h"

#include <QString>

#include <map>
#include <vector>

namespace kovra::data { class Connection; }

namespace kovra::goods {

struct StoredLine {
    qint64 iddok2 = 0;
    QString itemno;
    PriceLine price;
    SavedLine saved;    // the entered figures as the prices, the rest as written
    TotalsLine totals;  // the item's tariff, service flag, customs tariff and m2 values
};

// The document's lines in line order. They are locked for update on their
// own first (a join would lock the items too); `vatPercent` gives each
// line's tariff percent (ddvt -> ddvp).
std::vector<StoredLine> storedLines(data::Connection& c, const QString& dokbroj1,
                                    const std::map<int, core::Currency>& vatPercent);

// The totals' copy of a saved line's figures.
void takeSaved(TotalsLine& t, const SavedLine& s);

} // namespace kovra::goods
