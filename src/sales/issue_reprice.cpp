/*
 * Works out the warehouse price of one issue line and, on request, stores it. readLine loads the
 * line with its header, item and warehouse, and priceOf chooses the price from that row.
 * issueWarehousePrice stops there, while repriceIssueLine turns the price into column values and
 * hands them to goods::Documents, so a price shown and a price written come from the same steps.
 */
#include "sales/issue_reprice.h"

#include "data/connection.h"
#include "data/guard.h"
#include "data/session.h"
#include "data/sql.h"
#include "goods/documents.h"
#include "goods/guards.h"
#include "goods/reports/valuation.h"
#include "sales/price_repair.h"

#include <optional>

namespace kovra::sales {

using core::Currency;
using data::Sql;

namespace {

Currency cur(const QVariant& v) { return Currency::fromString(v.toString()); }

// One line together with what pricing needs from its header, item and warehouse. While found is
// false the other members hold only their defaults and must not be priced.
struct IssueLineRow {
    qint64 iddok1 = 0, iddok2 = 0;
    QString dokbroj1, mag, mag2, dok, itemno, citemno, lot;
    QDate data;
    Currency kol0, kol_vl2, kol_iz2, cena_m2;
    bool usluga = false;
    QString cgrupa;
    int f_lot = 0;
    Currency cena[6];
    bool found = false;
};

IssueLineRow readLine(data::Connection& conn, const data::Session& s, qint64 iddok2)
{
    IssueLineRow r;
    // The header is joined strictly, so a line without one counts as not found. Item and warehouse
    // are left joins with coalesce: when either is missing, the line still reads, with zeros and
    // an empty group. The order of the columns here is the order of the indexes below.
    auto q = conn.query(Sql(
        "select h.iddok1, h.dokbroj1, h.mag, h.mag2, h.dok, h.data, l.itemno, l.citemno, l.lot, l.kol0, l.kol_vl2,"
        " l.kol_iz2, l.cena_m2, coalesce(p.usluga,0), coalesce(m.cgrupa,''), coalesce(m.f_lot,0), coalesce(p.cena0,0),"
        " coalesce(p.cena1,0), coalesce(p.cena2,0), coalesce(p.cena3,0), coalesce(p.cena4,0), coalesce(p.cena5,0)"
        " from dok2 l join dok1 h on (h.dokbroj1=l.dokbroj1) left join parts p on (p.citemno=l.citemno)"
        " left join mag m on (m.knig=?) and (m.client=?) and (m.mag=h.mag) where l.iddok2=?",
        {s.knig, s.client, iddok2}));
    if (!q.next())
        return r;
    r.iddok1 = q.value(0).toLongLong();
    r.iddok2 = iddok2;
    r.dokbroj1 = q.text(1);
    r.mag = q.text(2);
    r.mag2 = q.text(3);
    r.dok = q.text(4);
    r.data = q.value(5).toDate();
    r.itemno = q.text(6);
    r.citemno = q.text(7);
    r.lot = q.text(8);
    r.kol0 = cur(q.value(9));
    r.kol_vl2 = cur(q.value(10));
    r.kol_iz2 = cur(q.value(11));
    r.cena_m2 = cur(q.value(12));
    r.usluga = q.value(13).toInt() == 1;
    r.cgrupa = q.text(14).trimmed();
    r.f_lot = q.value(15).toInt();
    for (int i = 0; i < 6; ++i)
        r.cena[i] = cur(q.value(16 + i));
    r.found = true;
    return r;
}

// Accepts exactly one digit from 0 to 5, which keeps toInt() within the six entries of cena; "",
// "-2" and "12" fail.
bool priceGroup(const QString& g) { return g.size() == 1 && g[0] >= u'0' && g[0] <= u'5'; }

Currency priceOf(data::Connection& conn, const data::Session& s, const IssueLineRow& r)
{
    if (r.usluga)
        return Currency();
    if (r.mag.startsWith(u'M') || r.cgrupa == u"0") {
        // The lot's price counts only when the warehouse keeps lots and the line names one. If no
        // priced receipt carries the lot, the purchase price below is used.
        if (r.f_lot == 1 && !r.lot.isEmpty()) {
            if (const std::optional<Currency> lot = lotWarehousePrice(conn, s, r.mag, r.itemno, r.lot))
                return *lot;
        }
        // The point places the line among the item's movements by document, date and ids. A group
        // outside 0 to 5 is passed as -1.
        goods::PricePoint p;
        p.cgrupa = priceGroup(r.cgrupa) ? r.cgrupa.toInt() : -1;
        p.mag = r.mag;
        p.itemno = r.itemno;
        p.dokbroj1 = r.dokbroj1;
        p.data = r.data;
        p.iddok1 = r.iddok1;
        p.iddok2 = r.iddok2;
        p.issueKind = r.dok;
        return goods::nab_cena(conn, s, p).cena;
    }
    // Group "0" was handled above, so this reads cena1 to cena5: "3" gives cena3, and an empty
    // group gives 0.
    return priceGroup(r.cgrupa) ? r.cena[r.cgrupa.toInt()] : Currency();
}

} // namespace

std::optional<Currency> lotWarehousePrice(data::Connection& conn, const data::Session& s, const QString& mag,
                                          const QString& itemno, const QString& lot)
{
    // The first half finds receipts into the warehouse, the second transfers whose second
    // warehouse it is, hence the same four parameters twice. Rows without a positive price are
    // passed over: 0 on 2 March, 11 on 3 March and 12 on 5 March give 11. On equal dates the lower
    // iddok2 wins.
    auto q = conn.query(Sql(
        "select x.cena from ("
        " select a.cena_m1 as cena, b.data, a.iddok2 from dok2 a join dok1 b on (b.dokbroj1=a.dokbroj1)"
        " join dok k on (k.dok=b.dok) where (b.kcg=?) and (b.mag=?) and (k.vid=1) and (a.itemno=?)"
        " and (a.lot=?) and (a.cena_m1>0)"
        " union all"
        " select a.cena_m2, b.data, a.iddok2 from dok2 a join dok1 b on (b.dokbroj1=a.dokbroj1)"
        " join dok k on (k.dok=b.dok) where (b.kcg=?) and (b.mag2=?) and (k.vid=2) and (a.itemno=?)"
        " and (a.lot=?) and (a.cena_m2>0)) x order by x.data, x.iddok2 limit 1",
        {s.kcg(), mag, itemno, lot, s.kcg(), mag, itemno, lot}));
    if (q.next())
        return cur(q.value(0));
    return std::nullopt;
}

Currency issueWarehousePrice(data::Connection& conn, const data::Session& s, qint64 iddok2)
{
    const IssueLineRow r = readLine(conn, s, iddok2);
    // A missing line gives 0, the same as a service.
    return r.found ? priceOf(conn, s, r) : Currency();
}

bool repriceIssueLine(data::Connection& conn, const data::Session& s, qint64 iddok2)
{
    const IssueLineRow r = readLine(conn, s, iddok2);
    if (!r.found)
        return false;
    const Currency price = priceOf(conn, s, r);
    const goods::Columns values = warehousePriceColumns({r.dok, r.mag2, r.kol0, r.kol_vl2, r.kol_iz2}, price);
    // Only a refusal becomes false; other exceptions reach the caller.
    try {
        goods::Documents(conn, goods::documentRule(s, goods::GuardedTab::Outgoing, r.dokbroj1, false))
            .updateLines({{iddok2, values}});
    } catch (const data::Refused&) {
        return false;
    }
    return true;
}

} // namespace kovra::sales
