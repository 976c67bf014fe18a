/*
 * Recomputes warehouse prices and receiving movements of stored issue documents and builds the
 * shop levelling receipt. The repricing walk goes from the header to its lines, asks for each
 * line's price, falls back on the stock card, turns the new price into columns and hands them over
 * as one batch. The reposting walk shares only that last write step and takes its values from the
 * goods line movement. Each document is read and computed in full before its own write starts, so
 * a refusal costs that document alone. The levelling changes no stored line; it reads a transfer
 * and creates a new document.
 */
#include "sales/price_repair.h"

#include "data/connection.h"
#include "data/guard.h"
#include "data/session.h"
#include "data/sql.h"
#include "data/transaction.h"
#include "goods/documents.h"
#include "goods/guards.h"
#include "goods/reports/valuation.h"
#include "sales/issue_reprice.h"

namespace kovra::sales {

using core::Currency;
using data::Sql;

namespace {

struct RepairHeader {
    QString dokbroj1, nalog, mag, mag2, dok, cg2, basis;
    qint64 broj = 0, iddok1 = 0;
    QDate data;
    int f_lot = 0;
    bool found = false;
};

// The left join keeps a document whose warehouse has no mag row for the session's knig and client;
// its basis is then empty and its f_lot 0.
RepairHeader readHeader(data::Connection& conn, const data::Session& s, const QString& key)
{
    RepairHeader h;
    auto q = conn.query(Sql("select h.dokbroj1, coalesce(h.nalog,''), h.mag, coalesce(h.mag2,''), h.dok,"
                            " coalesce(h.cg2,''), coalesce(m.cgrupa,''), h.broj, h.iddok1, h.data, coalesce(m.f_lot,0)"
                            " from dok1 h left join mag m on (m.knig=?) and (m.client=?) and (m.mag=h.mag)"
                            " where h.dokbroj1=?",
                            {s.knig, s.client, key}));
    if (!q.next())
        return h;
    h.dokbroj1 = q.text(0);
    // Codes are trimmed because later tests are exact: a padded "0 " would fail both the basis
    // comparison and the one-character digit test.
    h.nalog = q.text(1).trimmed();
    h.mag = q.text(2).trimmed();
    h.mag2 = q.text(3).trimmed();
    h.dok = q.text(4).trimmed();
    h.cg2 = q.text(5).trimmed();
    h.basis = q.text(6).trimmed();
    h.broj = q.value(7).toLongLong();
    h.iddok1 = q.value(8).toLongLong();
    h.data = q.value(9).toDate();
    h.f_lot = q.value(10).toInt();
    h.found = true;
    return h;
}

struct RepairLine {
    qint64 iddok2 = 0;
    QString itemno, lot;
    bool usluga = false;
    Currency kol0, kol_vl2, kol_iz2, cena_m1, cena0;
};

// Lines without an item code are left out, while a line whose item is not in parts stays, as a
// non-service with cena0 0. The rows are collected first, so the caller can run its price queries
// line by line.
std::vector<RepairLine> readLines(data::Connection& conn, const QString& key)
{
    std::vector<RepairLine> lines;
    auto q = conn.query(Sql("select l.iddok2, l.itemno, coalesce(l.lot,''), coalesce(p.usluga,0), l.kol0,"
                            " l.kol_vl2, l.kol_iz2, l.cena_m1, coalesce(p.cena0,0)"
                            " from dok2 l left join parts p on (p.citemno=l.citemno)"
                            " where (l.dokbroj1=?) and (l.itemno<>'') order by l.iddok2",
                            {key}));
    while (q.next())
        lines.push_back({q.value(0).toLongLong(), q.text(1).trimmed(), q.text(2).trimmed(), q.value(3).toInt() == 1,
                         q.amount(4), q.amount(5), q.amount(6), q.amount(7), q.amount(8)});
    return lines;
}

// True for exactly one character from 0 to 5, so the toInt() and the column index built on it stay
// in range; "", "6" and "12" are false.
bool priceGroupDigit(const QString& g) { return g.size() == 1 && g[0] >= u'0' && g[0] <= u'5'; }

bool intoWarehouse(const QString& mag2)
{
    return mag2.startsWith(u'M') || mag2.startsWith(u'K') || mag2.startsWith(u'O');
}

// One document written in its own unit; false when the guard refused it.
bool writeDocument(data::Connection& conn, const data::Session& s, const QString& dokbroj1,
                   const std::vector<std::pair<qint64, goods::Columns>>& lines)
{
    // Nothing to write counts as success without opening a transaction, so callers test the batch
    // itself before they count a document as written.
    if (lines.empty())
        return true;
    try {
        data::runTransaction(conn, [&](data::Connection& c) {
            goods::Documents(c, goods::documentRule(s, goods::GuardedTab::Outgoing, dokbroj1, false))
                .updateLines(lines);
        });
    } catch (const data::Refused&) {
        // Only a refusal becomes false. Other errors pass through and end the whole walk, with the
        // documents before this one already handled.
        return false;
    }
    return true;
}

} // namespace

// The order of the tests decides: a service is 0 even in an M warehouse at cost, and such a
// warehouse gives cena0 even for a line with a lot. Only the lot branch can return no price.
std::optional<Currency> warehouseOutgoingPrice(data::Connection& conn, const data::Session& s,
                                               const WarehousePriceInput& in)
{
    if (in.usluga)
        return Currency();
    if (in.mag.startsWith(u'M') && in.basis == u"0")
        return in.cena0;
    // A line without a lot in a lot-keeping warehouse falls through to the price basis below.
    if (in.f_lot == 1 && !in.lot.isEmpty())
        return lotWarehousePrice(conn, s, in.mag, in.itemno, in.lot);
    goods::PricePoint p;
    // Basis "3" becomes group 3, an empty or other text -1. Group 0 gets here only for warehouses
    // that do not start with M, as the M ones have returned above.
    p.cgrupa = priceGroupDigit(in.basis) ? in.basis.toInt() : -1;
    p.mag = in.mag;
    p.itemno = in.itemno;
    p.dokbroj1 = in.dokbroj1;
    p.data = in.data;
    p.iddok1 = in.iddok1;
    p.iddok2 = in.iddok2;
    p.issueKind = in.dok;
    return goods::nab_cena(conn, s, p).cena;
}

// Amounts are made anew from the stored quantities, so price and value stay in step: kol0 2.5 at
// 12.3456 gives pobaruva_m1 30.8640. A fini line gets its price but keeps its stored outgoing
// value.
goods::Columns warehousePriceColumns(const StoredIssueLine& l, const Currency& price)
{
    goods::Columns values{{"cena_m1", price.toString(4)}};
    if (l.dok != u"fini")
        values.emplace_back("pobaruva_m1", (l.kol0 * price).roundTo(4).toString(4));
    // For other destinations cena_m2 must stay untouched, since it holds the shop price that the
    // levelling reads. Into a warehouse, kol_vl2 5 and kol_iz2 0 at price 10 give dolguva_m2 50
    // and pobaruva_m2 0.
    if (intoWarehouse(l.mag2) && l.dok != u"pprm2") {
        values.emplace_back("cena_m2", price.toString(4));
        values.emplace_back("dolguva_m2", (l.kol_vl2 * price).roundTo(4).toString(4));
        values.emplace_back("pobaruva_m2", (l.kol_iz2 * price).roundTo(4).toString(4));
    }
    return values;
}

Currency lastValidCardPrice(const std::vector<CardMovement>& card, qint64 iddok2)
{
    Currency last;
    for (const CardMovement& m : card) {
        // The line's own movement must not price itself here. A line that is not on the card lets
        // the whole card count.
        if (m.iddok2 == iddok2)
            break;
        if (m.cena > Currency() && m.vlez != Currency())
            last = m.cena;
    }
    if (last > Currency())
        return last;
    // This second pass starts at the top and has no stop, so it may take the line's own price or a
    // later one.
    for (const CardMovement& m : card)
        if (m.cena > Currency())
            return m.cena;
    return Currency();
}

RepairOutcome repriceDocuments(data::Connection& conn, const data::Session& s, const QStringList& keys,
                               RepairScope scope, const CardReader& card,
                               const std::function<void(qint64)>& progress)
{
    RepairOutcome out;
    for (const QString& key : keys) {
        const RepairHeader h = readHeader(conn, s, key);
        // An unknown key is passed over before progress is called and appears in no count.
        if (!h.found)
            continue;
        if (progress)
            progress(h.broj);
        if (!h.nalog.isEmpty()) {
            ++out.skipped;
            continue;
        }
        std::vector<std::pair<qint64, goods::Columns>> written;
        for (const RepairLine& l : readLines(conn, key)) {
            if (scope == RepairScope::UnpricedLines && l.cena_m1 != Currency())
                continue;
            WarehousePriceInput in{h.mag, h.basis, h.f_lot, l.usluga, l.cena0, h.dok, l.itemno, l.lot,
                                   h.dokbroj1, h.data, h.iddok1, l.iddok2};
            std::optional<Currency> price = warehouseOutgoingPrice(conn, s, in);
            // Without a found price the stored one decides: stored 0 asks the card, stored 12 does
            // not. A found price of 0 asks the card even when 12 is stored. Services are left out
            // because their 0 is the right price.
            if (card && !l.usluga && price.value_or(l.cena_m1) == Currency()) {
                const Currency valid = lastValidCardPrice(card(h.mag, l.itemno), l.iddok2);
                if (valid > Currency())
                    price = valid;
            }
            // A line whose price already matches is not written at all, so its stored amounts stay
            // as they are too.
            if (!price || *price == l.cena_m1)
                continue;
            written.emplace_back(
                l.iddok2, warehousePriceColumns({h.dok, h.mag2, l.kol0, l.kol_vl2, l.kol_iz2}, *price));
        }
        if (!writeDocument(conn, s, key, written)) {
            ++out.skipped;
            continue;
        }
        // A document with no changed line is neither written nor skipped.
        if (!written.empty()) {
            ++out.documents;
            out.lines += int(written.size());
        }
    }
    return out;
}

RepairOutcome repostReceivingMovement(data::Connection& conn, const data::Session& s, const QStringList& keys,
                                      const std::function<void(qint64)>& progress)
{
    RepairOutcome out;
    for (const QString& key : keys) {
        const goods::StoredDocument d = goods::storedDocument(conn, key);
        if (!d.found)
            continue;
        if (progress)
            progress(conn.scalar(Sql("select broj from dok1 where dokbroj1=?", {key})).toLongLong());
        if (!d.nalog.trimmed().isEmpty()) {
            ++out.skipped;
            continue;
        }
        // Tested after the voucher, so a document with a voucher counts as skipped even when it
        // has no receiving warehouse; without a voucher it is passed over uncounted.
        if (d.mag2.trimmed().isEmpty())
            continue;
        std::vector<std::pair<qint64, goods::Columns>> written;
        auto q = conn.query(Sql("select iddok2, kol0, cena_m1, cena_m2 from dok2"
                                " where (dokbroj1=?) and (kol_vl2=0) and (kol0<>0) order by iddok2",
                                {key}));
        while (q.next()) {
            const goods::LineMovement m =
                goods::lineMovement(d.flags, d.mag2.trimmed(), q.amount(1), q.amount(2), q.amount(3));
            // Every selected line is written and counted, whatever movement comes out; cena_m2 is
            // only read here, never changed.
            written.emplace_back(q.value(0).toLongLong(),
                                 goods::Columns{{"kol_vl2", m.kol_vl2.toString(4)},
                                                {"kol_iz2", m.kol_iz2.toString(4)},
                                                {"dolguva_m2", m.dolguva_m2.toString(4)},
                                                {"pobaruva_m2", m.pobaruva_m2.toString(4)}});
        }
        if (!writeDocument(conn, s, key, written)) {
            ++out.skipped;
            continue;
        }
        if (!written.empty()) {
            ++out.documents;
            out.lines += int(written.size());
        }
    }
    return out;
}

LevellingOutcome levelShopPrices(data::Connection& conn, const data::Session& s, const QDateTime& now,
                                 const QString& transferKey)
{
    LevellingOutcome out;
    const RepairHeader h = readHeader(conn, s, transferKey);
    if (!h.found)
        return out;
    const bool group = priceGroupDigit(h.cg2);
    auto q = conn.query(Sql("select l.itemno, l.cena_m2, p.cena0, p.cena1, p.cena2, p.cena3, p.cena4, p.cena5"
                            " from dok2 l join parts p on (p.citemno=l.citemno)"
                            " where (l.dokbroj1=?) and (l.itemno<>'') and (l.cena_m2>0) order by l.iddok2",
                            {transferKey}));
    std::vector<goods::NewLine> lines;
    while (q.next()) {
        const Currency shopPrice = q.amount(1);
        // Columns 2 to 7 are cena0 to cena5, so cg2 "3" reads column 5, cena3. Without a valid
        // group the retail price is 0, and since the query takes only shop prices above 0, every
        // line goes on the receipt.
        const Currency retail = group ? q.amount(2 + h.cg2.toInt()) : Currency();
        if (shopPrice == retail)
            continue;
        goods::NewLine l;
        l.itemno = q.text(0).trimmed();
        l.price.cena01 = shopPrice;
        l.price.cena3 = shopPrice;
        l.price.staracena = retail;
        lines.push_back(l);
    }
    // Decided before the document kind is looked up, so a shop without krcen still hears that no
    // levelling is needed.
    if (lines.empty()) {
        out.message = kLevellingNotNeeded;
        return out;
    }
    if (!goods::allowedKind(conn, s, h.mag2, QStringLiteral("krcen")).allowed) {
        out.message = kNoLevellingKind;
        return out;
    }
    // The shop's stock is what the new price applies to, as the levelling's
    // item rule takes it (none below 0).
    for (goods::NewLine& l : lines)
        l.price.kol0 = std::max(Currency(), Currency::fromString(
                                                conn.scalar(Sql("select kolicina from zaliha where kcgmi=?",
                                                                {s.kcgmi(h.mag2, l.itemno)}))
                                                    .toString()));
    // For warehouse M1 and number 25 this gives "Ispratnica MP M1 25".
    const QString faktura = QStringLiteral("Ispratnica MP ") + h.mag + u' ' + QString::number(h.broj);
    // The new document carries the transfer's date, not that of `now`. Its key is known only once
    // it is created, so faktura is set in the callback.
    out.doc = goods::createDocument(conn, s, h.mag2, QStringLiteral("krcen"), now, h.data, lines,
                                    [&](data::Connection&, goods::Documents& docs, const goods::CreatedDocument& doc) {
                                        docs.updateHeader(doc.dokbroj1, {{"faktura", faktura}});
                                    });
    return out;
}

} // namespace kovra::sales
