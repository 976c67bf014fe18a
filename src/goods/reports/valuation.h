#pragma once
// The warehouse (purchase) price of an item at a point of the document
// sequence, and the lots of an item held in a warehouse. Every area that
// charges stock at its warehouse price calls these, with or without the
// material-records window.

#include "core/currency.h"
#include "data/connection.h"
#include "data/memtable.h"
#include "data/session.h"

#include <QDate>
#include <QString>

namespace kovra::goods {

// What nab_cena prices: the item in the warehouse just before the line
// `iddok2` of header `iddok1` (document `dokbroj1`) dated `data`. Callers
// without a document line pass NoDocument's values, which count every
// movement of the day.
struct PricePoint {
    int cgrupa = -1;     // 0..5: the item's fixed price cena0..cena5; -1 none
    QString mag;
    QString itemno;
    QString dokbroj1 = QStringLiteral("####");
    QDate data;
    qint64 iddok1 = 1;
    qint64 iddok2 = 10000000;
    // Kind of the current outgoing document: "pprm2" may fall back to the
    // average incoming price.
    QString issueKind;
};

struct PurchasePrice {
    core::Currency cena;          // 0 when no rule gives one
    // The average incoming price met on the way (incoming value / incoming
    // quantity, whichever rule gave `cena`); 0 when no incoming quantity
    // qualified.
    core::Currency moznanabavna;
};

// The price rules in order: the fixed price named by cgrupa; the moving
// average of the stock before the line (quantity above 0.01, value above
// 0); for "pprm2" the average incoming price; the item's cena0 when the
// client's fl6 is 1.
PurchasePrice nab_cena(data::Connection& conn, const data::Session& s, const PricePoint& p);

// The lot list (DM1.Mlot_vi): lot, expiry code, quantity, price and the
// day of the year the lot entered the warehouse, oldest first. Its filter
// "(lot<>'') and (kol>0)" is there but off; the lot choice switches it on.
class LotList {
public:
    LotList();
    LotList(const LotList&) = delete;
    LotList& operator=(const LotList&) = delete;

    data::MemTable Mlot_vi;
    // While not 0 (the outgoing tab is writing its lot distribution),
    // postavi_lot1 does nothing.
    int stop2 = 0;
    // Rows the last refill read: one per lot and warehouse price, before
    // a lot's rows become one (one lot at two prices counts two).
    int queried = 0;

    // Refills Mlot_vi with the lots of `itemno` in `mag` up to `data`;
    // `now` is the moment the entry days are looked up to.
    void postavi_lot1(data::Connection& conn, const data::Session& s, const QString& mag, const QString& itemno,
                      const QDate& data, const QDate& now);
};

} // namespace kovra::goods
