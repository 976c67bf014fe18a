/*
 * Recomputes the VAT bases, the services total and the net prices of a shop's documents that carry
 * no voucher number. The documents are listed first; then one at a time has its lines read and
 * valued at the average purchase price as of the document's own date, with the results gathered as
 * column lists. After that a transaction opens and writes lines and header together through
 * goods::Documents, so a document changes as a whole or not at all. A data::Refused is counted and
 * the run goes on, while another exception ends it and leaves the documents before it
 * recalculated.
 */
#include "sales/shop_recalc.h"

#include "data/connection.h"
#include "data/guard.h"
#include "data/session.h"
#include "data/sql.h"
#include "data/transaction.h"
#include "goods/documents.h"
#include "goods/guards.h"

#include <map>

namespace kovra::sales {

using core::Currency;
using data::Sql;

namespace {

const Currency kHundred = Currency::fromUnits(100);

// The brace lists that fill this struct follow the member order, which must therefore match the
// column order of the line query.
struct ShopLine {
    qint64 iddok2 = 0;
    QString itemno;
    bool usluga = false;
    Currency kol0, kol_iz, iznos02, iznos1, ddvp;
};

// Sums are kept in four decimals and rounded once, here, so line roundings do not pile up in the
// header.
QString whole(const Currency& v) { return QString::number(v.roundToUnits()); }

} // namespace

// A weighted average, total value over total quantity, of the shop's own receipts and the issues
// delivered into it: 10 pieces for 500 and 30 for 1900 give 2400 / 40 = 60.
Currency shopPurchasePrice(data::Connection& conn, const data::Session& s, const QString& mag, const QString& itemno,
                           const QDate& data)
{
    // "union all" keeps equal rows; a plain union would merge two deliveries of the same quantity
    // and value into one.
    auto rs = conn.query(
        Sql("select cast(coalesce(sum(x.q),0) as decimal(18,4)), cast(coalesce(sum(x.v),0) as decimal(18,4)) from ("
            " select l.kol_vl as q, l.iznos1 as v from dok2 l join dok1 h on (h.dokbroj1=l.dokbroj1)"
            " join dok k on (k.dok=h.dok) where (h.kcg=:kcg) and (k.vid=1) and (h.dok in ('prd','popis'))"
            " and (h.mag=:mag) and (l.itemno=:itemno) and (l.iznos1>0) and (h.data<=:data)"
            " and (l.kol_vl<>0) and (l.iznos1<>0)"
            " union all"
            " select l.kol_vl2, l.pobaruva_m1 from dok2 l join dok1 h on (h.dokbroj1=l.dokbroj1)"
            " join dok k on (k.dok=h.dok) where (h.kcg=:kcg) and (k.vid=2) and (h.mag2=:mag)"
            " and (l.itemno=:itemno) and (l.pobaruva_m1>0) and (h.data<=:data)"
            " and (l.kol_vl2<>0) and (l.pobaruva_m1<>0)) x")
            .bind("kcg", s.kcg())
            .bind("mag", mag)
            .bind("itemno", itemno)
            .bind("data", data));
    // An aggregate without "group by" gives one row even when nothing matches, and coalesce makes
    // its nulls 0.
    rs.next();
    const Currency kol = rs.amount(0);
    const Currency value = rs.amount(1);
    // The lower limit also keeps a zero or negative total quantity out of the division.
    if (kol > Currency::fromString(QStringLiteral("0.01")) && value > Currency())
        return (value / kol).roundTo(4);
    return Currency();
}

bool shopRecalcApplies(const QString& vid, const QString& dok)
{
    return vid.startsWith(u'P') && (dok == u"DP" || dok == u"isk" || dok == u"is2k");
}

ShopRecalcOutcome recalculateShopDocuments(data::Connection& conn, const data::Session& s, const QString& mag,
                                           const QString& dok, const std::function<void(const QString&)>& progress)
{
    ShopRecalcOutcome out;
    struct Header {
        QString dokbroj1;
        QDate data;
        Currency tros6;
    };
    std::vector<Header> headers;
    {
        auto rs = conn.query(Sql("select dokbroj1, data, tros6 from dok1 where (kcg=?) and (mag=?) and (dok=?)"
                                 " and (coalesce(nalog,'')='') order by broj",
                                 {s.kcg(), mag, dok}));
        while (rs.next())
            headers.push_back({rs.text(0), rs.value(1).toDate(), rs.amount(2)});
    }
    for (const Header& h : headers) {
        if (progress)
            progress(h.dokbroj1);
        std::vector<ShopLine> lines;
        {
            // The left join keeps lines whose item has no parts row; they count as goods.
            auto rs = conn.query(Sql("select l.iddok2, l.itemno, coalesce(p.usluga,0), l.kol0, l.kol_iz, l.iznos02,"
                                     " l.iznos1, l.ddvp from dok2 l left join parts p on (p.citemno=l.citemno)"
                                     " where l.dokbroj1=? order by l.iddok2",
                                     {h.dokbroj1}));
            while (rs.next())
                lines.push_back({rs.value(0).toLongLong(), rs.text(1).trimmed(), rs.value(2).toInt() == 1,
                                 rs.amount(3), rs.amount(4), rs.amount(5), rs.amount(6), rs.amount(7)});
        }
        Currency card = Currency();
        bool cardSet = false;
        // DP takes the sum of its dok3 rows even when it is 0, which then overwrites an earlier
        // tros3. The other kinds use tros6 only when it is above 0.
        if (dok == u"DP") {
            auto rs = conn.query(Sql("select cast(coalesce(sum(platviza),0) as decimal(18,4)) from dok3"
                                     " where dokbroj1=?",
                                     {h.dokbroj1}));
            rs.next();
            card = rs.amount(0);
            cardSet = true;
        } else if (h.tros6 > Currency()) {
            card = h.tros6;
            cardSet = true;
        }
        // Purchase value per VAT rate (rates other than these are not summed).
        std::map<qint64, Currency> byRate{{0, {}}, {18, {}}, {10, {}}, {5, {}}};
        Currency services;
        std::vector<std::pair<qint64, goods::Columns>> written;
        for (const ShopLine& l : lines) {
            // Lines without an item or an issued quantity add to no sum and keep their stored
            // prices.
            if (l.itemno.isEmpty() || l.kol_iz == Currency())
                continue;
            const Currency purchase = (l.kol_iz * shopPurchasePrice(conn, s, mag, l.itemno, h.data)).roundTo(4);
            const Currency rate = l.ddvp;
            // A fractional rate is not looked up, since rounding would put 17.9 into the 18 % sum.
            // The line's prices are still derived below.
            if (rate.roundTo(0) == rate) {
                auto it = byRate.find(rate.roundToUnits());
                if (it != byRate.end())
                    it->second += purchase;
            }
            if (l.usluga)
                services += l.iznos1;
            // With iznos02 1180, a rate of 18 and kol0 4, the divisor is 1.18, iznos01 is 1000,
            // cena02 is 295 and cena01 is 250.
            const Currency iznos01 = (l.iznos02 / ((kHundred + l.ddvp) / kHundred)).roundTo(4);
            goods::Columns c{{"iznos01", iznos01.toString(4)}};
            if (l.kol0 != Currency()) {
                c.emplace_back("cena02", (l.iznos02 / l.kol0).roundTo(4).toString(4));
                c.emplace_back("cena01", (iznos01 / l.kol0).roundTo(4).toString(4));
            }
            written.emplace_back(l.iddok2, std::move(c));
        }
        goods::Columns header{{"osn0", whole(byRate[0])},      {"osn1", whole(byRate[18])},
                              {"osn5", whole(byRate[10])},     {"osn2", whole(byRate[5])},
                              {"pusluga", whole(services)},    {"tros4", whole(byRate[18])},
                              {"tros7", whole(byRate[5])}};
        // Two values compete for tros3, and a 0 % sum above 0 goes before the card amount.
        if (byRate[0] > Currency())
            header.emplace_back("tros3", whole(byRate[0]));
        else if (cardSet)
            header.emplace_back("tros3", card.toString(4));
        try {
            data::runTransaction(conn, [&](data::Connection& c) {
                goods::Documents docs(c, goods::documentRule(s, goods::GuardedTab::Outgoing, h.dokbroj1, false));
                // A document without usable lines still gets its header written, with the bases at
                // 0.
                if (!written.empty())
                    docs.updateLines(written);
                docs.updateHeader(h.dokbroj1, header);
            });
            ++out.recalculated;
        } catch (const data::Refused&) {
            ++out.refused;
        }
    }
    return out;
}

} // namespace kovra::sales
