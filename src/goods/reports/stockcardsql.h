#pragma once
// The stock card's statement and its partner text, shared by the card query
// of the goods reports (Qmkart) and the stock reviews' all-cards export.

#include <QString>
#include <QStringList>

namespace kovra::goods {

// The stock card's statement (Qmkart): the lines of :kcg in :d1..:d2 that
// carried item :itemno in or out of warehouse :mag (its receipts and issues,
// the transfers it received from another warehouse), receipts before issues
// on one day, each in line order. With `everyItem` the lines of every item of
// the warehouse in no order, each with its code's collation key `ikey`
// (codes the server takes as one share it).
QStringList stockCardSql(bool everyItem);
// The card's partner text (Qmkart.fir_ime): the partner's name, or with a
// business unit its first four characters, "." and the unit's name.
QString stockCardPartner(const QString& name, const QString& unit);

} // namespace kovra::goods
