#pragma once
// The receiving warehouse's price of a transfer line ("Маг. вл. цена",
// cena_m2): what the goods are worth where they arrive. Into a warehouse
// (class M, K or O) a transfer carries the outgoing warehouse price, except
// a shop's return pprm2, priced by the document's price group (the item's
// cena0 for group 0, else the purchase price in the receiving warehouse,
// else the shop price without its margin and VAT, else the average incoming
// price there). Into a shop (class P) the line is priced at the item's
// price of the document's price group, which is also its selling price.

#include "core/currency.h"

#include <QDate>
#include <QString>

namespace kovra::data {
class Connection;
struct Session;
} // namespace kovra::data

namespace kovra::goods { class Dm1Goods; }

namespace kovra::sales {

// The average incoming price of `itemno` in warehouse `mag` up to `data`, in
// four decimals: its receipts (prd, uvoz, otkb, pr2d, popis) and the isMP
// transfers into it; without any, the receipts of every warehouse of the
// client-year; 0 when there are none.
core::Currency averageIncomingPrice(data::Connection& conn, const data::Session& s, const QString& itemno,
                                    const QString& mag, const QDate& data);

// The current line of the open issue (Qizlez2 under Qizlez1) given its
// receiving warehouse's price by the receiving warehouse's class, through
// the line's rules, and posted. A line whose item is unknown is left as it
// is (the item lookup tells).
enum class ReceivingPrice { Set, UnknownItem, Refused };
ReceivingPrice setReceivingPrice(goods::Dm1Goods& goods);

} // namespace kovra::sales
