#pragma once
// A shop's sales documents recalculated in bulk ("%"): for every document
// of the kind not yet posted to a voucher, the purchase value of its lines
// summed per VAT rate into the header's bases (0 %, 18 %, 10 %, 5 %) and
// the services into `pusluga`, the card amount taken over, and each line's
// net prices derived from its amount with VAT. One transaction per
// document through the issues' write rule; a refused document is skipped.

#include "core/currency.h"

#include <QDate>
#include <QString>

#include <functional>

namespace kovra::data {
class Connection;
struct Session;
} // namespace kovra::data

namespace kovra::sales {

// The average purchase price of `itemno` in shop `mag` up to `data`: its
// receipts (prd, popis) and the issues delivering into it, in four
// decimals; 0 when there are none.
core::Currency shopPurchasePrice(data::Connection& conn, const data::Session& s, const QString& mag,
                                 const QString& itemno, const QDate& data);

// Whether "%" works on warehouse class `vid` and kind `dok`.
bool shopRecalcApplies(const QString& vid, const QString& dok);

struct ShopRecalcOutcome {
    int recalculated = 0;
    int refused = 0;
};
// Every unposted document of kind `dok` in shop `mag`; `progress` gets the
// number of the document being worked on.
ShopRecalcOutcome recalculateShopDocuments(data::Connection& conn, const data::Session& s, const QString& mag,
                                           const QString& dok,
                                           const std::function<void(const QString&)>& progress = {});

} // namespace kovra::sales
