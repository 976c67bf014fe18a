/*
 * Finds a work order's goods documents by the order number in their headers, checks and sums the
 * list, and rewrites one document's header totals. A caller builds an OrderScope, passes it to the
 * query, and gives the resulting vector to the posted check and the sums, which need no further
 * query.
 */
#include "production/orderdocuments.h"

#include "data/connection.h"
#include "data/session.h"
#include "data/sql.h"
#include "goods/documents.h"
#include "goods/prices/documentpass.h"


namespace kovra::production {

using core::Currency;
using data::Sql;

OrderScope OrderScope::of(const data::Session& s, const QString& orderno, bool lastYear)
{
    // Without lastYear both keys are equal, so the query's two-key condition serves one year or
    // two.
    return {orderno.trimmed(), s.kcg(), lastYear ? s.kcgOf(s.godina - 1) : s.kcg()};
}

std::vector<OrderDocument> orderDocuments(data::Connection& c, const OrderScope& o, const QString& dok)
{
    std::vector<OrderDocument> out;
    // An empty number would match the headers that belong to no order, so the query is not run.
    if (o.orderno.isEmpty())
        return out;
    auto rs = c.query(Sql("select iddok1, dokbroj1, kcg, mag, dok, broj, data, nalog, pobaruva_m1, dolguva_m1 from dok1"
                          " where (kcg in (?,?)) and (orderno=?) and (dok=?) order by mag, broj, kcg",
                          {o.kcg, o.kcg2, o.orderno, dok}));
    while (rs.next()) {
        OrderDocument d;
        d.iddok1 = rs.value(0).toLongLong();
        d.dokbroj1 = rs.text(1);
        d.kcg = rs.text(2);
        d.mag = rs.text(3);
        d.dok = rs.text(4);
        d.broj = rs.value(5).toLongLong();
        d.data = rs.value(6).toDate();
        d.nalog = rs.text(7);
        d.pobaruva_m1 = rs.amount(8);
        d.dolguva_m1 = rs.amount(9);
        out.push_back(d);
    }
    return out;
}

bool anyPosted(const std::vector<OrderDocument>& docs)
{
    return std::any_of(docs.begin(), docs.end(), [](const OrderDocument& d) { return d.posted(); });
}

ListSums listSums(const std::vector<OrderDocument>& docs)
{
    ListSums s;
    for (const OrderDocument& d : docs) {
        s.pobaruva_m1 += d.pobaruva_m1;
        s.dolguva_m1 += d.dolguva_m1;
    }
    return s;
}

void writeDocumentTotals(data::Connection& c, const data::Session& s, const QString& dokbroj1, goods::GuardedTab tab)
{
    goods::Documents docs(c, goods::documentRule(s, tab, dokbroj1, false));
    const goods::StoredDocument d = goods::storedDocument(c, dokbroj1);
    // Outgoing is the single tab with issue totals; any other value of tab takes the receipt
    // branch.
    if (tab == goods::GuardedTab::Outgoing)
        goods::writeOutgoingTotals(c, docs, d);
    else
        goods::writeIncomingTotals(c, docs, d);
}

} // namespace kovra::production
