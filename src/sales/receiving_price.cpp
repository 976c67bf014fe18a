/*
 * Prices the current transfer line for the warehouse it goes to and posts it. setReceivingPrice
 * first makes sure the item row belongs to the line and that the line can be edited, then chooses
 * a price by the first letter of mag2 and writes it to cena_m2. For pprm2 it tries several sources
 * in turn, each used only while the price is still zero, ending with averageIncomingPrice. That
 * one divides summed value by summed quantity, first for one warehouse and then for the whole
 * client-year.
 */
#include "sales/receiving_price.h"

#include "data/connection.h"
#include "data/editcontext.h"
#include "data/fields.h"
#include "data/session.h"
#include "data/sql.h"
#include "goods/dm1_goods.h"
#include "goods/document.h"

namespace kovra::sales {

using core::Currency;
using data::F;
using data::Query;
using data::Sql;
using data::text;

namespace {

// The price group 0..5 a header's cg2 names; -1 for anything else.
int priceGroup(const QString& cg2)
{
    const QString g = cg2.trimmed();
    return g.size() == 1 && g[0] >= u'0' && g[0] <= u'5' ? g.toInt() : -1;
}

struct Sums {
    Currency kol, vrednost;
};

Sums sums(data::Connection& conn, const Sql& sql)
{
    // Both queries passed in are plain aggregates with coalesce, so they give exactly one row,
    // with zeros when nothing matches; that is why the result of next() is not tested.
    auto rs = conn.query(sql);
    rs.next();
    return {rs.amount(0), rs.amount(1)};
}

} // namespace

Currency averageIncomingPrice(data::Connection& conn, const data::Session& s, const QString& itemno, const QString& mag,
                              const QDate& data)
{
    static const QString kReceipts = QStringLiteral("('prd','uvoz','otkb','pr2d','popis')");
    // A weighted average, not an average of prices: 10 pieces for 500 and 30 for 1700 give 2200 /
    // 40 = 55. The union must stay "all", or two receipts with equal quantity and value would
    // count once.
    const Sums here = sums(
        conn, Sql(QStringLiteral(
                      "select cast(coalesce(sum(x.q),0) as decimal(18,4)), cast(coalesce(sum(x.v),0) as decimal(18,4))"
                      " from (select l.kol_vl as q, l.iznos1 as v from dok2 l join dok1 h on (h.dokbroj1=l.dokbroj1)"
                      " where (h.kcg=:kcg) and (h.mag=:mag) and (h.dok in %1) and (l.itemno=:itemno)"
                      " and (l.kol_vl>0) and (l.iznos1>0) and (h.data<=:data)"
                      " union all"
                      " select l.kol_iz, l.pobaruva_m1 from dok2 l join dok1 h on (h.dokbroj1=l.dokbroj1)"
                      " where (h.kcg=:kcg) and (h.mag2=:mag) and (h.dok='isMP') and (l.itemno=:itemno)"
                      " and (l.kol_iz>0) and (l.pobaruva_m1>0) and (h.data<=:data)) x")
                      .arg(kReceipts))
                  .bind("kcg", s.kcg())
                  .bind("mag", mag)
                  .bind("itemno", itemno)
                  .bind("data", data));
    Currency price;
    if (here.kol > Currency())
        price = here.vrednost / here.kol;
    if (price > Currency())
        return price.roundTo(4);
    const Sums all = sums(conn, Sql(QStringLiteral("select cast(coalesce(sum(l.kol_vl),0) as decimal(18,4)),"
                                                   " cast(coalesce(sum(l.iznos1),0) as decimal(18,4))"
                                                   " from dok2 l join dok1 h on (h.dokbroj1=l.dokbroj1)"
                                                   " where (h.kcg=:kcg) and (h.dok in %1) and (l.itemno=:itemno)"
                                                   " and (l.kol_vl>0) and (l.iznos1>0) and (h.data<=:data)")
                                        .arg(kReceipts))
                                    .bind("kcg", s.kcg())
                                    .bind("itemno", itemno)
                                    .bind("data", data));
    // The wider total must round to at least one whole unit; this also keeps the division away
    // from a zero quantity.
    if (all.kol.roundToUnits() > 0)
        return (all.vrednost / all.kol).roundTo(4);
    return Currency();
}

ReceivingPrice setReceivingPrice(goods::Dm1Goods& goods)
{
    Query& h = goods.Qizlez1;
    Query& l = goods.Qizlez2;
    if (!data::hasRows(h) || !data::hasRows(l))
        return ReceivingPrice::UnknownItem;
    const QString itemno = F(l, "itemno")->asString();
    // itemPrice below reads cena0 to cena5 from Qparts, so its current row must be this line's
    // item before a price is taken.
    if (goods.postaviItemno(itemno, 1) != 1 || text(goods.Qparts, "itemno") != itemno)
        return ReceivingPrice::UnknownItem;
    if (!data::startEdit(l))
        return ReceivingPrice::Refused;
    const QString mag2 = text(h, "mag2").trimmed();
    // An empty mag2 gives a null letter that matches no class; the line is then posted with its
    // prices as they were.
    const QChar to = mag2.isEmpty() ? QChar() : mag2.at(0).toUpper();
    const int group = priceGroup(text(h, "cg2"));
    auto itemPrice = [&](int g) { return goods.Qparts.fieldByName(QStringLiteral("cena%1").arg(g))->asCurrency(); };
    data::FieldSelection none(l, {});
    if (to == u'M' || to == u'K' || to == u'O') {
        Currency price;
        if (text(h, "dok") != u"pprm2") {
            price = F(l, "cena_m1")->asCurrency();
        } else if (group == 0) {
            price = itemPrice(0);
        } else {
            // Reached for groups 1 to 5 and also for -1, when cg2 names no group.
            price = goods.nab_cena(group, mag2, itemno, text(h, "dokbroj1"), F(h, "data")->asDate(),
                                   F(h, "iddok1")->asLargeInt(), F(l, "iddok2")->asLargeInt());
            if (price == Currency()) {
                // A shop's goods back at its cost: the shop price less the
                // shop's margin and the VAT in it.
                const data::Session s = goods.writer();
                const QString mag = text(h, "mag").trimmed();
                auto rs = goods.connection().query(
                    Sql("select procm, cgrupa from mag where cmag=?", {goods::cmag(s.knig, s.client, mag)}));
                // The margin route needs a sending warehouse that starts with P, a positive procm
                // and a cgrupa that sorts after "0" as text; otherwise the price stays zero for
                // the next source.
                if (mag.startsWith(u'P') && rs.next() && rs.amount(0) > Currency()
                    && rs.text(1).trimmed() > QStringLiteral("0")) {
                    const Currency hundred = Currency::fromUnits(100);
                    // With cena_m1 147.50, margin 20 and VAT 18: 147.50 * 80 / 100 = 118, and 118
                    // / 1.18 = 100.
                    price = F(l, "cena_m1")->asCurrency() * (hundred - rs.amount(0)) / hundred
                            / ((hundred + F(l, "ddvp")->asCurrency()) / hundred);
                }
            }
            if (price == Currency())
                price = averageIncomingPrice(goods.connection(), goods.writer(), itemno, mag2, F(h, "data")->asDate());
        }
        F(l, "cena_m2")->setAsCurrency(price);
    } else if (to == u'P') {
        // In a shop the same price goes to three fields: 3 pieces at 50 set cena_m2 and cena02 to
        // 50 and iznos02 to 150. Without a valid group only cena_m2 is cleared.
        if (group >= 0) {
            const Currency price = itemPrice(group);
            F(l, "cena_m2")->setAsCurrency(price);
            F(l, "cena02")->setAsCurrency(price);
            F(l, "iznos02")->setAsCurrency(F(l, "kol0")->asCurrency() * price);
        } else {
            F(l, "cena_m2")->setAsCurrency(Currency());
        }
    }
    l.post();
    // A post counts only if it was not aborted and the line has left edit state; otherwise the
    // open edit is cancelled, so no half-priced line stays behind.
    if (!l.lastOperationAborted() && !data::editing(l))
        return ReceivingPrice::Set;
    if (data::editing(l))
        l.cancel();
    return ReceivingPrice::Refused;
}

} // namespace kovra::sales
