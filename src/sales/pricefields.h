#pragma once
// The price chain's values as a lines dataset holds them: reading them off
// the current row, writing back those that changed, and the item's price of
// a partner's price group. Shared by the issue lines and the offer lines.

#include "data/dataset.h"
#include "sales/pricechain_iz.h"

namespace kovra::sales {

IssuePrices readLinePrices(const data::Dataset& ds);
// Writes back, in the chain's order, only the values that differ.
void writeLinePrices(data::Dataset& ds, const IssuePrices& p);
// The item's price column of price group "0" to "5" (cena0 .. cena5); any
// other group gives none.
core::Currency groupPrice(const data::Dataset& item, const QString& group);

} // namespace kovra::sales
