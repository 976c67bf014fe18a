/*
 * Computes purchase values for the lines of an order's production receipts from the amounts on its
 * requisitions. Every operation has the same shape: inside one transaction it reads the sums it
 * needs, then hands resave a callback that picks lines and sets their value through setValue. The
 * reading comes first because the sums must not move while lines are being saved. The Costed
 * result gathers the number of saved lines and their stock places across all the receipts touched.
 */
#include "production/costing.h"

#include "data/connection.h"
#include "data/sql.h"
#include "data/transaction.h"
#include "goods/prices/documentpass.h"

#include <QHash>

#include <map>

namespace kovra::production {

using core::Currency;
using data::Connection;
using data::Sql;

namespace {

// What a receipt line's costing reads besides its prices.
struct LineFacts {
    // Together with verz this is what recalculateFromIssue compares with the requisition lines.
    QString itemno2;
    QString verz;
    QString model2;
    Currency weight;   // quantity × the item's weight, the quantity without one
};

// Keyed by iddok2, so a callback finds the facts of the line it is given. The left join keeps
// lines whose item has no parts row; their weight falls back to the quantity. Quantity 3 of an
// item weighing 0.5 gives 1.5, and 3 if the item has no weight.
QHash<qint64, LineFacts> lineFacts(Connection& c, const QString& dokbroj1)
{
    QHash<qint64, LineFacts> out;
    auto rs = c.query(Sql("select l.iddok2, l.itemno2, l.verz, l.model2,"
                          " case when coalesce(p.tezina,0)>0 then l.kol0*p.tezina else l.kol0 end"
                          " from dok2 l left join parts p on (p.citemno=l.citemno) where l.dokbroj1=?",
                          {dokbroj1}));
    while (rs.next())
        out.insert(rs.value(0).toLongLong(), {rs.text(1), rs.text(2), rs.text(3), rs.amount(4)});
    return out;
}

using ProductKey = std::pair<QString, QString>;   // item, version

// The lines of the order's documents of kind `dok` summed per `itemColumn`
// (itemno or itemno2) and version: `valueColumn` (pobaruva_m1, dolguva_m1).
std::map<ProductKey, Currency> valuesBy(Connection& c, const OrderScope& o, const QString& dok, bool byInput,
                                        bool debit)
{
    // Column names from a closed list.
    const QString item = byInput ? QStringLiteral("b.itemno2") : QStringLiteral("b.itemno");
    // Column names cannot be bound as parameters, so they are put into the text here from fixed
    // literals; the values stay bound.
    const QString value = debit ? QStringLiteral("b.dolguva_m1") : QStringLiteral("b.pobaruva_m1");
    std::map<ProductKey, Currency> out;
    auto rs = c.query(Sql(QStringLiteral("select ") + item + QStringLiteral(", b.verz, sum(") + value
                              + QStringLiteral(") from dok1 a join dok2 b on (b.dokbroj1=a.dokbroj1)"
                                               " where (a.kcg in (?,?)) and (a.orderno=?) and (a.dok=?)"
                                               " group by 1, 2"),
                          {o.kcg, o.kcg2, o.orderno, dok}));
    while (rs.next())
        out[{rs.text(0), rs.text(1)}] = rs.amount(2);
    return out;
}

// The quantity of the first group (by model) of each product and version
// over the order's receipts.
std::map<ProductKey, Currency> receiptGroups(Connection& c, const OrderScope& o)
{
    std::map<ProductKey, Currency> out;
    auto rs = c.query(Sql("select b.itemno, b.verz, b.model2, sum(b.kol0) from dok1 a join dok2 b on (b.dokbroj1=a.dokbroj1)"
                          " where (a.kcg in (?,?)) and (a.orderno=?) and (a.dok=?)"
                          " group by b.itemno, b.verz, b.model2 order by b.itemno, b.verz, b.model2",
                          {o.kcg, o.kcg2, o.orderno, kProductionReceipt}));
    // try_emplace leaves an existing entry alone, so the statement's order decides which model's
    // sum stands: if the first model has 10 and the next 5, the entry stays 10.
    while (rs.next())
        out.try_emplace({rs.text(0), rs.text(1)}, rs.amount(3));
    return out;
}

// A null cgrupa turns into 0 through toInt, which makes recalculate leave out that warehouse's
// receipts.
int priceBasis(Connection& c, const data::Session& s, const QString& mag)
{
    return c.scalar(Sql("select cgrupa from mag where (knig=?) and (client=?) and (mag=?)", {s.knig, s.client, mag}))
        .toInt();
}

// Line `l` valued at `iznos`: its price the value a piece, four decimals.
void setValue(goods::PassLine& l, Currency iznos)
{
    // The price is derived only for a quantity above zero, which also avoids dividing by zero;
    // otherwise cena01 keeps what it had. A value of 100 on quantity 3 gives a price of 33.3333.
    l.price.iznos01 = iznos;
    if (l.price.kol0 > Currency())
        l.price.cena01 = iznos / l.price.kol0;
}

// Saves the lines `change` picks of the session-year receipt `dokbroj1` and
// counts them into `out`.
void resave(Connection& c, const data::Session& s, const QString& dokbroj1, Costed& out,
            const std::function<bool(goods::PassLine&)>& change)
{
    // A receipt that is not found changes nothing and raises no error, so the caller sees it only
    // as a count that did not grow.
    const goods::StoredDocument d = goods::storedDocument(c, dokbroj1);
    if (!d.found)
        return;
    out.lines += goods::resaveLines(c, s, d, [&](goods::PassLine& l) {
        if (!change(l))
            return false;
        // Recorded for picked lines only. Two picked lines of the same item add the same place
        // twice.
        out.places.push_back({d.mag, l.itemno});
        return true;
    });
}

} // namespace

Costing::Costing(Connection& conn, const data::Session& session) : m_conn(conn), m_session(session) {}

Costed Costing::recalculate(const OrderScope& o)
{
    return data::runTransaction(m_conn, [&](Connection& c) {
        Costed out;
        // Requisition lines carry the product in itemno2, hence the grouping by input column; the
        // receipt lines below are looked up by their itemno.
        const auto issued = valuesBy(c, o, kRequisition, true, false);
        const auto groups = receiptGroups(c, o);
        for (const OrderDocument& r : orderDocuments(c, o, kProductionReceipt)) {
            // The sums above cover both client-years of the scope, but only receipts of the
            // session's own are saved.
            if (r.kcg != m_session.kcg() || priceBasis(c, m_session, r.mag) == 0)
                continue;
            const QHash<qint64, LineFacts> facts = lineFacts(c, r.dokbroj1);
            resave(c, m_session, r.dokbroj1, out, [&](goods::PassLine& l) {
                // value() gives empty facts for a line not in the hash, so the lookup cannot fail;
                // the key then has an empty version.
                const LineFacts f = facts.value(l.iddok2);
                const ProductKey key{l.itemno, f.verz};
                const auto v = issued.find(key);
                // A product with no issued value gets 0, and that is saved over the line's earlier
                // value.
                const Currency value = v == issued.end() ? Currency() : v->second;
                const auto g = groups.find(key);
                // Its share by quantity of the product's group; the whole
                // value without a group or a quantity.
                if (g != groups.end() && l.price.kol0 > Currency() && g->second != Currency())
                    setValue(l, value * l.price.kol0 / g->second);
                else
                    setValue(l, value);
                return true;
            });
        }
        return out;
    });
}

Costing::Spread Costing::spreadByWeight(const OrderScope& o)
{
    return data::runTransaction(m_conn, [&](Connection& c) {
        Spread out;
        Currency total;
        for (const OrderDocument& r : orderDocuments(c, o, kRequisition))
            total += r.pobaruva_m1;
        const std::vector<OrderDocument> receipts = orderDocuments(c, o, kProductionReceipt);
        Currency weight;
        // Kept in the same order as receipts, because the second loop pairs the two by index.
        std::vector<std::pair<QString, QHash<qint64, LineFacts>>> lines;
        for (const OrderDocument& r : receipts) {
            lines.emplace_back(r.dokbroj1, lineFacts(c, r.dokbroj1));
            // Every listed receipt counts towards the divisor, also those the kcg test below
            // leaves unsaved, so their share is not loaded onto the others.
            for (const LineFacts& f : lines.back().second)
                weight += f.weight;
        }
        // Tested before the first save, so the early return leaves nothing half done and the
        // division below never meets a zero weight.
        if (weight == Currency()) {
            out.zeroWeight = true;
            return out;
        }
        for (size_t i = 0; i < receipts.size(); ++i) {
            if (receipts[i].kcg != m_session.kcg())
                continue;
            const QHash<qint64, LineFacts>& facts = lines[i].second;
            resave(c, m_session, receipts[i].dokbroj1, out.costed, [&](goods::PassLine& l) {
                // With a total of 900 and lines weighing 2 and 4, the lines get 300 and 600.
                setValue(l, total * facts.value(l.iddok2).weight / weight);
                return true;
            });
        }
        return out;
    });
}

Costed Costing::recalculateZeroPrice(const OrderScope& o, const QString& dokbroj1)
{
    return data::runTransaction(m_conn, [&](Connection& c) {
        Costed out;
        Currency total;
        for (const OrderDocument& r : orderDocuments(c, o, kRequisition))
            total += r.pobaruva_m1;
        // The kcg condition makes a receipt of another client-year read as null, which ends the
        // operation just below.
        const QVariant taken =
            c.scalar(Sql("select dolguva_m1 from dok1 where (dokbroj1=?) and (kcg=?)", {dokbroj1, m_session.kcg()}));
        if (taken.isNull())
            return out;
        // With 1000 issued and 700 already on the receipt, 300 is left; on a line of quantity 4
        // that is a price of 75. Nothing left, or less than nothing, changes no line.
        const Currency rest = total - Currency::fromString(taken.toString());
        if (rest <= Currency())
            return out;
        // The callback is asked about further lines after the first match; the flag makes it
        // decline them, so the remainder is placed once.
        bool done = false;
        resave(c, m_session, dokbroj1, out, [&](goods::PassLine& l) {
            if (done || l.price.cena01 != Currency() || l.price.kol0 <= Currency())
                return false;
            setValue(l, rest);
            done = true;
            return true;
        });
        return out;
    });
}

Costed Costing::recalculateFromIssue(const OrderScope& o, const QString& requisition, const QString& receipt)
{
    return data::runTransaction(m_conn, [&](Connection& c) {
        Costed out;
        // Receipts are summed here by input item and by their debit value, the counterpart of the
        // requisition lines read next.
        const auto takenIn = valuesBy(c, o, kProductionReceipt, true, true);
        std::vector<std::pair<ProductKey, Currency>> rest;
        {
            auto rs = c.query(Sql("select itemno, verz, pobaruva_m1 from dok2 where dokbroj1=? order by iddok2", {requisition}));
            while (rs.next()) {
                const ProductKey key{rs.text(0), rs.text(1)};
                const auto d = takenIn.find(key);
                // An input the receipts never took in counts as 0, so its whole issued value is
                // left. Issued 500 against 350 taken in leaves 150.
                const Currency diff = rs.amount(2) - (d == takenIn.end() ? Currency() : d->second);
                if (diff > Currency())
                    rest.emplace_back(key, diff);
            }
        }
        if (rest.empty())
            return out;
        const QHash<qint64, LineFacts> facts = lineFacts(c, receipt);
        // Each remainder makes its own pass over the receipt and goes to at most one line; a
        // remainder with no matching line is dropped without notice.
        for (const auto& [key, diff] : rest) {
            bool done = false;
            resave(c, m_session, receipt, out, [&](goods::PassLine& l) {
                const LineFacts f = facts.value(l.iddok2);
                if (done || f.itemno2 != key.first || f.verz != key.second || l.cena_m1 != Currency())
                    return false;
                setValue(l, diff);
                done = true;
                return true;
            });
        }
        return out;
    });
}

} // namespace kovra::production
