/*
 * Works out warehouse prices from the booked movements of goods documents, and lists the lots a
 * warehouse holds. One pricing routine handles a single item and the other many warehouse and item
 * pairs at once; both build their conditions from the same helpers and turn the sums into a price
 * in the same place, so a change to a rule there reaches both. In each, a fixed price wins first,
 * then the movements, then the item's cena0 if the client's flag allows it. The lot list is
 * separate: it nets quantities per lot, finds each lot's entry day and refills its table in
 * memory.
 */
#include "goods/reports/valuation.h"
#include "goods/reports/valuation_pairs.h"

#include "core/text.h"
#include "data/readahead.h"
#include "data/sql.h"

#include <QDataStream>
#include <QSet>

#include <algorithm>
#include <optional>

namespace kovra::goods {

using core::Currency;
using data::FieldType;
using data::Sql;

namespace {

// The aliases l, h and k are part of the contract: the conditions below and the lot statements
// name them. The joins are inner, so a line without its header or kind drops out.
const QString kLines = QStringLiteral("dok2 l join dok1 h on (h.dokbroj1=l.dokbroj1) join dok k on (k.dok=h.dok)");

// Which lines the warehouse price sums, as conditions on a line `l`, its
// header `h` and kind `k` for a warehouse `mag` (":mag", or "p.mag" of the
// pairs' table): the warehouse's own receipts and issues (other documents
// with a value; on the day itself every receipt, and lines of other headers
// entered earlier), and transfers into it up to the day.
QString ownMovement(const char* mag)
{
    return QStringLiteral("(h.mag=") + QLatin1String(mag)
           + QStringLiteral(") and (k.vid in (1,2)) and (h.dokbroj1<>:dokbroj1) and (l.dolguva_m1+l.pobaruva_m1<>0)"
                            " and ((h.data<:data) or ((h.data=:data) and (k.vid=1))"
                            " or ((h.data=:data) and (h.iddok1<>:iddok1) and (l.iddok2<:iddok2)))");
}

QString transferIn(const char* mag)
{
    return QStringLiteral("(h.mag2=") + QLatin1String(mag)
           + QStringLiteral(") and (k.vid=2) and (h.data<=:data) and (l.dolguva_m2+l.pobaruva_m2<>0)");
}

// The point's values for those conditions.
Sql pointValues(Sql sql, const data::Session& s, const PricePoint& p)
{
    // Item and warehouse are not bound here, because the statement for many pairs takes them from
    // its own derived table; nab_cena binds them itself.
    sql.bind("kcg", s.kcg()).bind("dokbroj1", p.dokbroj1).bind("data", p.data).bind("iddok1", p.iddok1).bind("iddok2", p.iddok2);
    return sql;
}

// What the movements before the point add up to.
struct Movements {
    // Net quantity and value (in less out), then the incoming quantity and value alone. The order
    // matters: both callers fill it by position from the columns of their statements.
    Currency kol, vrednost, kolVlez, vrednostVlez;
};

// The moving average of the stock, else for "pprm2" the average incoming
// price; 0 when neither applies (the caller's fallback is the item's cena0
// under fl6).
PurchasePrice fromMovements(const Movements& m, const QString& issueKind)
{
    PurchasePrice out;
    const bool incoming = m.kolVlez > Currency::fromString(QStringLiteral("0.001")) && m.vrednostVlez > Currency();
    // With 10 received for 1000 and 4 issued for 400, the stock is 6 worth 600 and the price 100.
    // The quantity and value limits keep an empty or negative stock from being divided.
    if (m.kol > Currency::fromString(QStringLiteral("0.01")) && m.vrednost > Currency())
        out.cena = m.vrednost / m.kol;
    // Once those 10 are all issued there is no stock average; "pprm2" still gets 1000 / 10 = 100,
    // while other kinds keep 0.
    if (out.cena == Currency() && incoming && issueKind == QLatin1String("pprm2"))
        out.cena = m.vrednostVlez / m.kolVlez;
    if (incoming)
        out.moznanabavna = m.vrednostVlez / m.kolVlez;
    return out;
}

bool fl6On(data::Connection& conn, const data::Session& s)
{
    // This costs a query, so both callers ask only after the other rules have left a price at 0.
    return conn.scalar(Sql("select fl6 from clients where (knig=?) and (client=?)", {s.knig, s.client})).toInt() == 1;
}

} // namespace

PurchasePrice nab_cena(data::Connection& conn, const data::Session& s, const PricePoint& p)
{
    PurchasePrice out;
    const QString mag = p.mag.trimmed();
    const QString itemno = core::mb_en2(p.itemno.trimmed());
    if (mag.isEmpty() || itemno.isEmpty())
        return out;

    Currency cena0;
    {
        // The column order matters: cgrupa is used directly as the column index, so cgrupa 2 reads
        // cena2. cena0 is kept aside for the last rule.
        auto rs = conn.query(Sql("select cena0, cena1, cena2, cena3, cena4, cena5 from parts where citemno=?",
                                 {s.citemno(itemno)}));
        if (rs.next()) {
            cena0 = rs.amount(0);
            if (p.cgrupa >= 0 && p.cgrupa <= 5)
                out.cena = rs.amount(p.cgrupa);
        }
    }
    // A fixed price ends the search before any movement is summed, so moznanabavna stays 0 in that
    // case.
    if (out.cena != Currency())
        return out;

    // union all keeps two lines with equal amounts apart; a plain union would count them once. The
    // sums have no group by and are coalesced, so one row comes back even when no line matches,
    // with four zeros.
    const QString sums = QStringLiteral(
        "select cast(coalesce(sum(x.q),0) as decimal(18,4)), cast(coalesce(sum(x.v),0) as decimal(18,4)),"
        " cast(coalesce(sum(x.qin),0) as decimal(18,4)), cast(coalesce(sum(x.vin),0) as decimal(18,4)) from ("
        "select l.kol_vl-l.kol_iz as q, l.dolguva_m1-l.pobaruva_m1 as v, l.kol_vl as qin, l.dolguva_m1 as vin"
        " from %1 where (l.itemno=:itemno) and (h.kcg=:kcg) and %2"
        " union all "
        "select l.kol_vl2-l.kol_iz2, l.dolguva_m2-l.pobaruva_m2, l.kol_vl2, l.dolguva_m2"
        " from %1 where (l.itemno=:itemno) and (h.kcg=:kcg) and %3) x")
                             .arg(kLines, ownMovement(":mag"), transferIn(":mag"));
    Movements m;
    {
        auto rs = conn.query(pointValues(Sql(sums), s, p).bind("itemno", itemno).bind("mag", mag));
        rs.next();
        m = {rs.amount(0), rs.amount(1), rs.amount(2), rs.amount(3)};
    }
    out = fromMovements(m, p.issueKind);
    if (out.cena == Currency() && fl6On(conn, s))
        out.cena = cena0;
    return out;
}

// Gives for many pairs what nab_cena gives for one. `at` supplies the point, the price group and
// the issue kind; its own mag and itemno are not read. The answer is keyed by the pairs as the
// caller wrote them.
QHash<QString, PurchasePrice> nab_cenaOfPairs(data::Connection& conn, const data::Session& s, const PricePoint& at,
                                             const QList<StockPair>& pairs, int parallel)
{
    // The pairs as nab_cena reads them, each once; every pair as the caller
    // wrote it gets its answer (an empty warehouse or item gets 0).
    QHash<QString, StockPair> asRead;
    QList<StockPair> distinct;
    QSet<QString> seen;
    for (const StockPair& pair : pairs) {
        const StockPair read{pair.mag.trimmed(), core::mb_en2(pair.itemno.trimmed())};
        if (read.mag.isEmpty() || read.itemno.isEmpty())
            continue;
        // Two spellings that read the same share one entry in `distinct`, and so one calculation,
        // but each keeps its own way to the answer.
        asRead.insert(pair.key(), read);
        if (!seen.contains(read.key())) {
            seen.insert(read.key());
            distinct.append(read);
        }
    }

    // The items' cena0 and the fixed price of `cgrupa`.
    struct ItemPrices {
        Currency cena0, fixed;
    };
    QHash<QString, ItemPrices> items;
    if (!distinct.isEmpty()) {
        QVariantList citemnos;
        for (const StockPair& d : distinct)
            citemnos << s.citemno(d.itemno);
        auto rs = conn.query(Sql("select citemno, cena0, cena1, cena2, cena3, cena4, cena5 from parts where citemno in (:c)")
                                 .bindList("c", citemnos));
        // Keys are put in upper case here and at each lookup, so a code differing only in letter
        // case still finds its prices. The item key is column 0, which shifts the prices by one:
        // cgrupa 2 reads column 3, cena2.
        while (rs.next())
            items.insert(rs.text(0).toUpper(),
                         {rs.amount(1), at.cgrupa >= 0 && at.cgrupa <= 5 ? rs.amount(1 + at.cgrupa) : Currency()});
    }
    QHash<QString, PurchasePrice> byRead;
    QList<StockPair> toSum;
    for (const StockPair& d : distinct) {
        const Currency fixed = items.value(s.citemno(d.itemno).toUpper()).fixed;
        if (fixed != Currency())
            byRead.insert(d.key(), PurchasePrice{fixed, Currency()});
        else
            toSum.append(d);
    }

    // Each pair's lines through the item's key and their headers through the
    // header key; only the lines whose header counts for the pair are read in
    // full, and each adds its own half and its transfer-in half, as the two
    // halves of nab_cena's union do. The join order is written out: left to
    // itself the server reads every line of the table.
    const QString own = ownMovement("p.mag");
    const QString in = transferIn("p.mag");
    // A line that meets both conditions adds both amounts, just as it would appear in both halves
    // of the union.
    auto summed = [&](const char* ownValue, const char* inValue) {
        return QStringLiteral("cast(coalesce(sum(case when ") + own + QStringLiteral(" then ") + QLatin1String(ownValue)
               + QStringLiteral(" else 0 end + case when ") + in + QStringLiteral(" then ") + QLatin1String(inValue)
               + QStringLiteral(" else 0 end),0) as decimal(18,4))");
    };
    const QString head = QStringLiteral("select p.mag, p.itemno, ") + summed("l.kol_vl-l.kol_iz", "l.kol_vl2-l.kol_iz2")
                         + u',' + summed("l.dolguva_m1-l.pobaruva_m1", "l.dolguva_m2-l.pobaruva_m2") + u','
                         + summed("l.kol_vl", "l.kol_vl2") + u',' + summed("l.dolguva_m1", "l.dolguva_m2")
                         + QStringLiteral(" from (");
    // `li` finds the lines by item and `l` reads the same line again by its id. The where clause
    // is deliberately wider than the two conditions, which decide inside the sums. If either
    // condition is ever widened, this clause must still let its lines through, or they are lost
    // before the sums see them.
    const QString tail = QStringLiteral(
        ") p straight_join dok2 li on (li.itemno=p.itemno) straight_join dok1 h on (h.dokbroj1=li.dokbroj1)"
        " straight_join dok k on (k.dok=h.dok) straight_join dok2 l on (l.iddok2=li.iddok2)"
        " where (h.kcg=:kcg) and (h.data<=:data) and (((h.mag=p.mag) and (k.vid in (1,2)) and (h.dokbroj1<>:dokbroj1))"
        " or ((h.mag2=p.mag) and (k.vid=2)))"
        " group by p.mag, p.itemno");
    // At most 1,000 pairs a statement; with `parallel` reads, the pairs are
    // spread evenly over at least that many statements.
    constexpr qsizetype Batch = 1000;
    const qsizetype reads = std::max(1, parallel);
    // With 2,500 pairs and 4 reads this rounds up to 625 a statement; with 1 read the limit gives
    // 1,000, 1,000 and 500. With nothing to sum it is 0, but then the loop does not run.
    const qsizetype perStatement = std::min(Batch, (toSum.size() + reads - 1) / reads);
    QList<Sql> statements;
    for (qsizetype from = 0; from < toSum.size(); from += perStatement) {
        Sql sql(head);
        // The first select names the columns mag and itemno for the whole union.
        for (qsizetype i = from; i < std::min(toSum.size(), from + perStatement); ++i)
            sql += Sql(i == from ? "select ? as mag, ? as itemno" : " union all select ?, ?", {toSum[i].mag, toSum[i].itemno});
        sql += Sql(tail);
        statements.append(pointValues(std::move(sql), s, at));
    }
    const auto take = [&](const QString& mag, const QString& itemno, const Movements& m) {
        byRead.insert(StockPair{mag, itemno}.key(), fromMovements(m, at.issueKind));
    };
    if (reads == 1 || statements.size() == 1) {
        for (const Sql& sql : statements) {
            auto rs = conn.query(sql);
            while (rs.next())
                take(rs.text(0), rs.text(1), {rs.amount(2), rs.amount(3), rs.amount(4), rs.amount(5)});
        }
    } else {
        data::ReadAhead ahead(conn.params(), int(reads));
        // The record is two strings and then four raw amounts; the loop below must read them back
        // in the same order and types.
        for (Sql& sql : statements)
            ahead.add(std::move(sql), [](const data::ResultSet& rs, data::RecordBlock& out) {
                QDataStream ds(&out.bytes(), QIODevice::WriteOnly | QIODevice::Append);
                ds << rs.text(0) << rs.text(1);
                for (int i = 2; i < 6; ++i)
                    ds << rs.amount(i).raw();
                out.end();
            });
        data::RecordBlock block;
        int statement = 0;
        // The statement number is not needed, since each record carries its own warehouse and
        // item; blocks may be taken in whatever order they come.
        while (ahead.next(block, statement))
            for (qsizetype r = 0; r < block.count(); ++r) {
                const QByteArray bytes = block.record(r).toByteArray();
                QDataStream ds(bytes);
                QString mag, itemno;
                qint64 raw[4] = {};
                ds >> mag >> itemno >> raw[0] >> raw[1] >> raw[2] >> raw[3];
                take(mag, itemno,
                     {Currency::fromRaw(raw[0]), Currency::fromRaw(raw[1]), Currency::fromRaw(raw[2]), Currency::fromRaw(raw[3])});
            }
    }

    // Read at most once, and not at all when each summed pair already has a price.
    std::optional<bool> fl6;
    for (const StockPair& d : toSum) {
        // A pair with no matching line returned no row; the lookup then creates its entry with
        // both prices 0, so cena0 can still apply.
        PurchasePrice& p = byRead[d.key()];
        if (p.cena != Currency())
            continue;
        if (!fl6)
            fl6 = fl6On(conn, s);
        if (*fl6)
            p.cena = items.value(s.citemno(d.itemno).toUpper()).cena0;
    }
    // A pair with an empty warehouse or item was never entered in `asRead`, so its lookup ends at
    // a key without a price and yields 0.
    QHash<QString, PurchasePrice> out;
    for (const StockPair& pair : pairs)
        out.insert(pair.key(), byRead.value(asRead.value(pair.key()).key()));
    return out;
}

LotList::LotList()
{
    Mlot_vi.setObjectName(QStringLiteral("Mlot_vi"));
    Mlot_vi.addFieldDef(QStringLiteral("lot"), FieldType::String, 20);
    Mlot_vi.addFieldDef(QStringLiteral("ec"), FieldType::String, 12);
    Mlot_vi.addFieldDef(QStringLiteral("kol"), FieldType::Currency);
    Mlot_vi.addFieldDef(QStringLiteral("cena"), FieldType::Currency);
    Mlot_vi.addFieldDef(QStringLiteral("doy"), FieldType::Integer);
    Mlot_vi.addIndex(QStringLiteral("Mlot_viDoy"), QStringLiteral("doy"));
    // The index on doy puts the rows in order of entry day, whatever order they are appended in.
    Mlot_vi.setIndexName(QStringLiteral("Mlot_viDoy"));
    Mlot_vi.setFilterText(QStringLiteral("(lot<>'') and (kol>0)"));
    Mlot_vi.createTable();
}

void LotList::postavi_lot1(data::Connection& conn, const data::Session& s, const QString& mag, const QString& itemno,
                           const QDate& data, const QDate& now)
{
    if (stop2 != 0)
        return;
    Mlot_vi.close();
    // Each refill turns the filter off, so whoever wants only named lots with stock must switch it
    // on again afterwards.
    Mlot_vi.setFiltered(false);
    Mlot_vi.emptyTable();
    Mlot_vi.open();

    const QString item = core::mb_en2(itemno.trimmed());
    // Per lot and warehouse price, in the order the lot's rows were entered,
    // so that a lot's first row gives its expiry code and price.
    const QString lots = QStringLiteral(
        "select x.lot, x.ec, x.cena, x.kol from ("
        "select l.lot as lot, min(l.ec) as ec, l.cena_m1 as cena, sum(l.kol_vl-l.kol_iz) as kol, min(l.iddok2) as first"
        " from %1 where (h.kcg=:kcg) and (h.mag=:mag) and (k.vid in (1,2)) and (h.data<=:data) and (l.itemno=:itemno)"
        " group by l.lot, l.cena_m1 having sum(l.kol_vl-l.kol_iz)<>0"
        " union all "
        "select l.lot, min(l.ec), l.cena_m2, sum(l.kol_iz), min(l.iddok2)"
        " from %1 where (h.kcg=:kcg) and (h.mag2=:mag) and (k.vid=2) and (h.data<=:data) and (l.itemno=:itemno)"
        " group by l.lot, l.cena_m2 having sum(l.kol_iz)<>0"
        ") x order by x.lot, x.first")
                             .arg(kLines);
    struct Lot {
        QString lot, ec;
        Currency cena, kol;
    };
    QList<Lot> found;
    queried = 0;
    auto rs = conn.query(Sql(lots).bind("kcg", s.kcg()).bind("mag", mag).bind("data", data).bind("itemno", item));
    while (rs.next()) {
        ++queried;
        const QString lot = rs.text(0);
        // Merging with the last entry works only because the rows come sorted by lot and then by
        // first line. Lot L1 with 10 at price 50, entered first, and 5 at 60 becomes one lot of 15
        // at 50, while `queried` counts 2.
        if (!found.isEmpty() && found.last().lot == lot)
            found.last().kol += rs.amount(3);
        else
            found.append(Lot{lot, rs.text(1), rs.amount(2), rs.amount(3)});
    }

    // The lot's entry day: receipts before transfers in, the earliest first.
    const QString entry = QStringLiteral(
        "select x.d from ("
        "select h.data as d, 0 as part from %1 where (h.kcg=:kcg) and (h.mag=:mag) and (k.vid=1) and (l.kol_vl<>0)"
        " and (h.data<=:now) and (l.itemno=:itemno) and (l.lot=:lot)"
        " union all "
        "select h.data, 1 from %1 where (h.kcg=:kcg) and (h.mag2=:mag) and (k.vid=2) and (l.kol_iz>0)"
        " and (h.data<=:now) and (l.itemno=:itemno) and (l.lot=:lot)) x order by x.part, x.d limit 1")
                              .arg(kLines);
    for (const Lot& l : found) {
        // The statement drops zero sums per price only; a lot with 10 at one price and -10 at
        // another reaches zero here. Negative totals are kept.
        if (l.kol == Currency())
            continue;
        // A lot without text, or one with no entry found, keeps day 1 and so sorts to the front.
        int doy = 1;
        if (!l.lot.isEmpty()) {
            // A receipt wins over a transfer even when it is later: with a transfer in on 1
            // February and a receipt on 10 March, the day is that of 10 March, 69 in a common
            // year.
            const QVariant d = conn.scalar(
                Sql(entry).bind("kcg", s.kcg()).bind("mag", mag).bind("now", now).bind("itemno", item).bind("lot", l.lot));
            if (d.isValid() && !d.isNull())
                doy = d.toDate().dayOfYear();
        }
        Mlot_vi.append();
        Mlot_vi.fieldByName(QStringLiteral("lot"))->setValue(l.lot);
        Mlot_vi.fieldByName(QStringLiteral("ec"))->setValue(l.ec);
        Mlot_vi.fieldByName(QStringLiteral("kol"))->setValue(QVariant::fromValue(l.kol));
        Mlot_vi.fieldByName(QStringLiteral("cena"))->setValue(QVariant::fromValue(l.cena));
        Mlot_vi.fieldByName(QStringLiteral("doy"))->setValue(doy);
        Mlot_vi.post();
    }
    Mlot_vi.first();
}

} // namespace kovra::goods
