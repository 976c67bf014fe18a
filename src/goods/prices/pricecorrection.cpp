/*
 * Works out new prices from stored goods documents and writes them back to document lines, to new
 * krcen documents or to the item price columns. The functions keep no state between calls: each
 * gets its connection from the caller, and those that work on one document load it by key first
 * and return an empty or zero result when it is not found. Line edits go through resaveLines with
 * a callback that changes a line and returns true, or returns false to leave it as it is. Some
 * work has two stages, where one call returns rows (levelling rows, quick price rows) and a later
 * call writes them, so the rows can be shown or edited in between. Following a receipt's prices
 * into issues also returns the warehouse and item pairs it touched, for the caller to act on.
 */
#include "goods/prices/pricecorrection.h"

#include "core/text.h"
#include "data/connection.h"
#include "data/guard.h"
#include "data/session.h"
#include "data/sql.h"
#include "data/transaction.h"

#include <QSet>

#include <algorithm>

namespace kovra::goods {

using core::Currency;
using data::Sql;

namespace {

Currency cur(const QVariant& v) { return Currency::fromString(v.toString()); }

QDate yearStart(const data::Session& s) { return QDate(s.godina, 1, 1); }

} // namespace

// Compares each priced receipt line with the item's price in the receiving warehouse's group and
// keeps the lines that differ. Nothing is written here; the rows are in the form writeLevelling
// takes.
std::vector<LevellingRow> levellingFromReceipt(data::Connection& conn, const data::Session& s,
                                               const QString& receiptKey)
{
    std::vector<LevellingRow> rows;
    const StoredDocument d = storedDocument(conn, receiptKey);
    if (!d.found)
        return rows;
    const WarehouseInfo w = warehouseInfo(conn, s, d.mag);
    for (const PassLine& l : storedLines(conn, receiptKey)) {
        if (l.itemno.isEmpty() || l.price.cena3 <= Currency())
            continue;
        // An item without a group price counts as 0, so a line that passed the positive-price
        // check above still gives a row, with an old price of 0.
        const Currency old = groupPrice(conn, s.citemno(l.itemno), w.cgrupa).value_or(Currency());
        if (l.price.cena3 == old)
            continue;
        // The stock range passed starts on 1 January of the session's year and ends the day before
        // the receipt, so the receipt's own quantity stays out. A receipt of 10 March passes 9
        // March as its end.
        rows.push_back({l.itemno, l.price.cena3,
                        stockOnCard(conn, s.kcg(), d.mag, l.itemno, yearStart(s), d.data.addDays(-1)), old});
    }
    return rows;
}

// The same comparison seen from the receiving side of a transfer: the warehouse is mag2 and the
// new price is cena_m2, so both the group price and the stock are those of the shop, not of the
// sender.
std::vector<LevellingRow> levellingFromTransfer(data::Connection& conn, const data::Session& s,
                                                const QString& transferKey, QString& shop)
{
    std::vector<LevellingRow> rows;
    const StoredDocument d = storedDocument(conn, transferKey);
    // Set before the check below, so the caller gets the transfer's mag2 even when no rows come
    // back.
    shop = d.mag2;
    if (!d.found || shop.isEmpty())
        return rows;
    const WarehouseInfo w = warehouseInfo(conn, s, shop);
    // The lines are copied out first and the query goes out of scope, because the loop below runs
    // its own queries on the same connection for every line.
    std::vector<std::pair<QString, Currency>> lines;
    {
        auto q = conn.query(Sql("select itemno, cena_m2 from dok2 where (dokbroj1=?) and (itemno<>'') and (cena_m2>0)"
                                " order by iddok2",
                                {transferKey}));
        while (q.next())
            lines.emplace_back(q.text(0), cur(q.value(1)));
    }
    for (const auto& [itemno, price] : lines) {
        const Currency old = groupPrice(conn, s.citemno(itemno), w.cgrupa).value_or(Currency());
        if (price == old)
            continue;
        rows.push_back({itemno, price, stockOnCard(conn, s.kcg(), shop, itemno, yearStart(s), d.data.addDays(-1)), old});
    }
    return rows;
}

// Turns rows into the lines of one new krcen document in the given shop. With no rows it returns a
// default CreatedDocument and creates nothing, so an empty levelling leaves no document behind.
CreatedDocument writeLevelling(data::Connection& conn, const data::Session& s, const QDateTime& now,
                               const QString& shop, const std::vector<LevellingRow>& rows)
{
    if (rows.empty())
        return {};
    std::vector<NewLine> lines;
    for (const LevellingRow& r : rows) {
        NewLine l;
        l.itemno = r.itemno;
        // The quantity is the stock being revalued, and the old and new price travel together on
        // the line. A row with stock 12, old price 50 and new price 55 becomes kol0 12, staracena
        // 50, cena3 55.
        l.price.kol0 = r.kvlez;
        l.price.staracena = r.staracena;
        l.price.cena3 = r.cena;
        lines.push_back(l);
    }
    return createDocument(conn, s, shop, QStringLiteral("krcen"), now, QDate(), lines);
}

// Repeats an existing levelling in another shop: the new prices come from the source document,
// while the stock and the old prices are looked up again for the other shop. Lines whose price is
// already the same there are kept, unlike in the two functions that build levellings from a
// receipt or transfer.
CreatedDocument copyLevelling(data::Connection& conn, const data::Session& s, const QDateTime& now,
                              const QString& levellingKey, const QString& otherShop)
{
    const QString shop = core::mb_en2(otherShop).trimmed();
    const WarehouseInfo w = warehouseInfo(conn, s, shop);
    // A blank code or one that matches no warehouse ends here, before anything is written.
    if (shop.isEmpty() || !w.found)
        return {};
    std::vector<LevellingRow> rows;
    for (const PassLine& l : storedLines(conn, levellingKey)) {
        if (l.itemno.isEmpty())
            continue;
        // This takes the current quantity from zaliha, not the card up to a date, and raises a
        // negative quantity to 0.
        const Currency stock =
            std::max(Currency(), cur(conn.scalar(Sql("select kolicina from zaliha where kcgmi=?", {s.kcgmi(shop, l.itemno)}))));
        rows.push_back({l.itemno, l.price.cena3, stock,
                        groupPrice(conn, s.citemno(l.itemno), w.cgrupa).value_or(Currency())});
    }
    return writeLevelling(conn, s, now, shop, rows);
}

// Adds a percentage to cena02 and rounds to whole units. For 123.45 with margin 18 the factor is
// 1.18, the product 145.671 and the result 146.
Currency marginPrice(Currency cena02, int margin)
{
    const Currency factor = (Currency::fromUnits(1) + Currency::fromUnits(margin) / Currency::fromUnits(100)).roundTo(4);
    return Currency::fromUnits((cena02 * factor).roundToUnits());
}

// Applies one margin to a whole document. In a krcen document the text is an amount stored as
// rabatp2 on the lines; in other documents it is a whole percentage on cena02, or, when negative,
// a request for the group price. Text that does not parse returns an error before any line is
// touched.
MarginOutcome fixedMargin(data::Connection& conn, const data::Session& s, const QString& key, const QString& margin)
{
    MarginOutcome out;
    const StoredDocument d = storedDocument(conn, key);
    if (!d.found)
        return out;
    const WarehouseInfo w = warehouseInfo(conn, s, d.mag);
    PriceContext pc{d.dok, d.mag, w.vid, d.fl2, d.grabat, d.flags.dol};
    if (d.dok == u"krcen") {
        bool ok = false;
        const Currency cut = Currency::fromString(margin, &ok);
        if (!ok) {
            out.error = QStringLiteral("Маржата мора да биде износ");
            return out;
        }
        out.lines = resaveLines(conn, s, d, [&](PassLine& l) {
            l.price.rabatp2 = cut;
            // Rule 15 runs after rabatp2 is set, since it is given the price structure with the
            // new value already in it.
            applyPriceRule(15, l.price, pc);
            return true;
        });
        return out;
    }
    bool ok = false;
    // Only whole numbers pass in this branch: "12" is accepted, "12.5" ends with the error below.
    const int m = margin.trimmed().toInt(&ok);
    if (!ok) {
        out.error = QStringLiteral("Маржата мора да биде цел број");
        return out;
    }
    out.lines = resaveLines(conn, s, d, [&](PassLine& l) {
        // Zero is a real margin and gives cena02 rounded to units. A negative value such as -1
        // takes the group price instead, and an item without one keeps its cena3.
        if (m >= 0) {
            l.price.cena3 = marginPrice(l.price.cena02, m);
        } else if (const auto price = groupPrice(conn, s.citemno(l.itemno), w.cgrupa)) {
            l.price.cena3 = *price;
        }
        // Runs in every case, even when cena3 stayed as it was, and must follow the assignments
        // above because it works from the new cena3.
        retailPriceRule(l.price, pc);
        return true;
    });
    return out;
}

// The callback accepts each line without changing it, so any new figures come from what
// resaveLines does on saving. Returns 0 when the document is not found.
int recalculateLines(data::Connection& conn, const data::Session& s, const QString& key)
{
    const StoredDocument d = storedDocument(conn, key);
    if (!d.found)
        return 0;
    return resaveLines(conn, s, d, [](PassLine&) { return true; });
}

// Puts the warehouse's group price into cena3 of the document's lines. A warehouse whose cgrupa is
// not a price group returns 0 without reading the lines.
int groupPricesIntoLines(data::Connection& conn, const data::Session& s, const QString& key)
{
    const StoredDocument d = storedDocument(conn, key);
    if (!d.found)
        return 0;
    const WarehouseInfo w = warehouseInfo(conn, s, d.mag);
    if (!isPriceGroup(w.cgrupa))
        return 0;
    PriceContext pc{d.dok, d.mag, w.vid, d.fl2, d.grabat, d.flags.dol};
    return resaveLines(conn, s, d, [&](PassLine& l) {
        const auto price = groupPrice(conn, s.citemno(l.itemno), w.cgrupa);
        // No group price for the item means the line keeps its present price; it is not set to
        // zero.
        if (!price)
            return false;
        l.price.cena3 = *price;
        retailPriceRule(l.price, pc);
        return true;
    });
}

namespace {

// One item price column written for each (citemno, price) in one
// transaction under the item rule.
int writeItemPrices(data::Connection& conn, const data::Session& s, const QString& cgrupa,
                    const std::vector<std::pair<QString, Currency>>& prices)
{
    if (prices.empty())
        return 0;
    // The group becomes part of the column name, so group 3 writes cena3. Both callers pass either
    // "1" or a group that isPriceGroup accepted; a new caller must check the group too, since it
    // goes into the statement as an identifier.
    const QString column = QStringLiteral("cena") + cgrupa;
    return data::runTransaction(conn, [&](data::Connection& c) {
        // The item rule is checked inside the transaction and ahead of the first update.
        data::guardWrite(c, itemRule(s));
        int n = 0;
        for (const auto& [citemno, price] : prices) {
            c.exec(data::updateRows(QStringLiteral("parts"), {column}, {QVariant(price.toString(4))},
                                    QStringLiteral("citemno"), citemno));
            // Counts updates issued, not distinct items: an item that appears twice in prices
            // counts twice and ends with the later price.
            ++n;
        }
        return n;
    });
}

} // namespace

// Copies positive cena3 prices from a document's lines into the item price column of its
// warehouse's group. The refusal check comes before the warehouse kind is considered, so a caller
// may see a refusal even for a warehouse that would have written nothing.
ItemPriceOutcome linePricesIntoItems(data::Connection& conn, const data::Session& s, const ItemSwitches& sw,
                                     const QString& key, bool retailColumnShown)
{
    ItemPriceOutcome out;
    const StoredDocument d = storedDocument(conn, key);
    if (!d.found)
        return out;
    const WarehouseInfo w = warehouseInfo(conn, s, d.mag);
    // A warehouse of kind M writes column cena1 whatever its own group is.
    const QString cgrupa = w.vid == u"M" ? QStringLiteral("1") : w.cgrupa;
    if (out.refused = ItemRegister(conn, s).editRefusal(sw); out.refused)
        return out;
    // For kind P, group "0" is left out although isPriceGroup may accept it, so this path does not
    // write cena0. Kind M passes only when the caller says the retail column is shown.
    const bool shop = w.vid == u"P" && isPriceGroup(cgrupa) && cgrupa != u"0";
    if (!shop && !(w.vid == u"M" && retailColumnShown))
        return out;
    std::vector<std::pair<QString, Currency>> prices;
    for (const PassLine& l : storedLines(conn, key)) {
        if (l.itemno.isEmpty() || l.price.cena3 <= Currency())
            continue;
        const QString citemno = s.citemno(l.itemno);
        if (!groupPrice(conn, citemno, cgrupa))
            continue;   // no such item
        prices.emplace_back(citemno, l.price.cena3);
    }
    out.items = writeItemPrices(conn, s, cgrupa, prices);
    return out;
}

// Fills the missing prices of one warehouse's group from the last priced popis, prd or krcen line
// dated between d1 and d2, both included. Items that already have a price are left alone, and the
// updates are written together at the end, after the whole search.
ItemPriceOutcome lastPriceIntoZeroItems(data::Connection& conn, const data::Session& s, const ItemSwitches& sw,
                                        const QString& mag, const QDate& d1, const QDate& d2,
                                        const std::function<void(const QString&)>& status)
{
    ItemPriceOutcome out;
    if (out.refused = ItemRegister(conn, s).editRefusal(sw); out.refused)
        return out;
    const WarehouseInfo w = warehouseInfo(conn, s, mag);
    if (!isPriceGroup(w.cgrupa))
        return out;
    // The citemno condition limits the list to items whose key is the session's prefix, '#' and
    // the itemno.
    std::vector<std::pair<QString, QString>> items;   // (itemno, citemno) in group order
    {
        auto q = conn.query(Sql("select itemno, citemno from parts where (knig=?) and (citemno=concat(?, itemno))"
                                " order by grp, itemno",
                                {s.knig, s.kn_pgr() + u'#'}));
        while (q.next())
            items.emplace_back(q.text(0), q.text(1));
    }
    std::vector<std::pair<QString, Currency>> prices;
    for (const auto& [itemno, citemno] : items) {
        // A missing price and a stored 0 are treated alike here: both go on to the search.
        if (groupPrice(conn, citemno, w.cgrupa).value_or(Currency()) != Currency())
            continue;
        // The stock card's rows in date order: the last priced one wins.
        const QVariant last = conn.scalar(Sql(
            "select l.cena_m1 from dok2 l join dok1 h on (h.dokbroj1=l.dokbroj1) join dok k on (k.dok=h.dok)"
            " where (h.kcg=?) and (h.mag=?) and (l.itemno=?) and (h.data between ? and ?) and (k.vid in (1,2))"
            " and (h.dok in ('popis','prd','krcen')) and (l.cena_m1>0)"
            " order by h.data desc, k.vid desc, l.iddok2 desc limit 1",
            {s.kcg(), mag, itemno, d1, d2}));
        // Within one date a row of vid 2 comes ahead of vid 1, and within the same vid the highest
        // iddok2 wins.
        const Currency price = cur(last);
        // Reported for each item searched, including those that get no price.
        if (status)
            status(itemno + u' ' + price.toString(2));
        if (price != Currency())
            prices.emplace_back(citemno, price);
    }
    out.items = writeItemPrices(conn, s, w.cgrupa, prices);
    return out;
}

// Brings the documents of a planned-price warehouse (group "0") to the items' planned price.
// Documents of vid 1 are resaved line by line through the price rule, while issue lines are handed
// to the reprice callback. No transaction spans the whole pass here, so a refusal in one document
// does not stop the others.
PassOutcome plannedPrices(data::Connection& conn, const data::Session& s, const QString& mag,
                          const IssueRepricer& reprice, const std::function<void(const QString&)>& status)
{
    PassOutcome out;
    const WarehouseInfo w = warehouseInfo(conn, s, mag);
    if (w.cgrupa != u"0") {
        out.error = kNotPlanned;
        return out;
    }
    struct Doc {
        QString dokbroj1, dokOpis;
        qint64 broj;
        int vid;
    };
    // Documents with a nalog are left out, and the order puts vid 1 ahead of vid 2, so the issues
    // are repriced after the receipts have their planned prices. The list is read in full before
    // any document is changed.
    std::vector<Doc> docs;
    {
        auto q = conn.query(Sql("select h.dokbroj1, k.dok_opis, h.broj, k.vid from dok1 h join dok k on (k.dok=h.dok)"
                                " join mag_dok m on (m.knig=h.knig) and (m.client=h.client) and (m.mag=h.mag) and (m.dok=h.dok)"
                                " where (h.kcg=?) and (h.mag=?) and (k.vid in (1,2)) and (h.nalog='')"
                                " order by k.vid, h.dok, h.broj",
                                {s.kcg(), mag}));
        while (q.next())
            docs.push_back({q.text(0), q.text(1), q.value(2).toLongLong(), q.value(3).toInt()});
    }
    for (const Doc& doc : docs) {
        if (status)
            status(doc.dokOpis + u' ' + QString::number(doc.broj));
        if (doc.vid == 1) {
            const StoredDocument d = storedDocument(conn, doc.dokbroj1);
            PriceContext pc{d.dok, d.mag, w.vid, d.fl2, d.grabat, d.flags.dol};
            try {
                const int n = resaveLines(conn, s, d, [&](PassLine& l) {
                    const auto planned = groupPrice(conn, s.citemno(l.itemno), QStringLiteral("0"));
                    if (!planned)
                        return false;
                    // A line is left alone only if both its price and its amount already agree.
                    // With planned price 50 and quantity 3, cena_m1 50 but iznos01 140 is still
                    // recalculated, because cena01 times quantity is 150.
                    if (l.cena_m1 == *planned && l.price.iznos01 == l.price.cena01 * l.price.kol0)
                        return false;
                    l.price.cena01 = *planned;
                    applyPriceRule(13, l.price, pc);
                    return true;
                });
                out.lines += n;
                out.documents += n > 0 ? 1 : 0;
            } catch (const data::Refused&) {
                // A refused receipt adds one to skipped, however many lines it has; for issues
                // below, skipped counts lines.
                ++out.skipped;
            }
            continue;
        }
        // The ids are collected before repricing, so the rows being read are not changed while the
        // query is still open.
        std::vector<qint64> lines;
        {
            auto q = conn.query(Sql("select l.iddok2, l.kol0, l.cena_m1, l.pobaruva_m1, p.cena0 from dok2 l"
                                    " join parts p on (p.citemno=l.citemno) where l.dokbroj1=? order by l.iddok2",
                                    {doc.dokbroj1}));
            while (q.next()) {
                const Currency kol0 = cur(q.value(1)), cena_m1 = cur(q.value(2)), pob = cur(q.value(3)),
                               cena0 = cur(q.value(4));
                // An issue line needs work if its price differs from cena0 or if pobaruva_m1 no
                // longer equals quantity times price.
                if (cena_m1 != cena0 || pob != kol0 * cena_m1)
                    lines.push_back(q.value(0).toLongLong());
            }
        }
        for (qint64 iddok2 : lines) {
            // With no callback set, each such line is counted as skipped.
            if (reprice && reprice(conn, s, iddok2))
                ++out.lines;
            else
                ++out.skipped;
        }
        // Counts an issue document that had lines to reprice, even if the callback refused them.
        out.documents += lines.empty() ? 0 : 1;
    }
    if (status)
        status(QStringLiteral("Gotovo"));
    return out;
}

// Finds the issue lines that drew on one item and lot of a warehouse from date d1 on. Documents
// with a nalog and lines with zero kol_iz are excluded, and the date order matters to
// followIncomingPrices.
std::vector<IssueRow> issuesFrom(data::Connection& conn, const QString& kcg, const QString& mag, const QString& itemno,
                                 const QString& lot, const QDate& d1)
{
    std::vector<IssueRow> rows;
    auto q = conn.query(Sql("select b.data, a.iddok2, b.mag, b.mag2, b.dok, b.orderno, a.itemno2 from dok2 a"
                            " join dok1 b on (b.dokbroj1=a.dokbroj1) join dok c on (c.dok=b.dok)"
                            " where (b.kcg=?) and (b.mag=?) and (a.itemno=?) and (a.lot=?) and (c.vid=2)"
                            " and (b.data>=?) and (b.nalog='') and (a.kol_iz<>0)"
                            " order by b.data, b.mag, b.dok, a.iddok2",
                            {kcg, mag, itemno, lot, d1}));
    // orderno and itemno2 are trimmed so that blank-padded values count as empty in the caller's
    // checks.
    while (q.next())
        rows.push_back({q.value(0).toDate(), q.value(1).toLongLong(), q.text(2), q.text(3), q.text(4), q.text(5).trimmed(),
                        q.text(6).trimmed()});
    return rows;
}

namespace {

// Adds a warehouse and item pair once, keeping first-seen order; the search is linear.
void touch(FollowOutcome& out, const QString& mag, const QString& itemno)
{
    const std::pair<QString, QString> p{mag, itemno};
    if (std::find(out.touched.begin(), out.touched.end(), p) == out.touched.end())
        out.touched.push_back(p);
}

} // namespace

// Carries a receipt's prices forward: for each line it reprices the later issues of the same item
// and lot, notes the work orders and receiving warehouses those issues lead to, then reprices the
// issues of these warehouses. The result collects the touched pairs, the work orders and the
// counts.
FollowOutcome followIncomingPrices(data::Connection& conn, const data::Session& s, const QString& receiptKey,
                                   const IssueRepricer& reprice, bool productionVisible, const MaterialPricer& materials)
{
    FollowOutcome out;
    const StoredDocument d = storedDocument(conn, receiptKey);
    if (!d.found)
        return out;
    auto repriced = [&](qint64 iddok2) {
        if (reprice && reprice(conn, s, iddok2)) {
            ++out.repriced;
            return true;
        }
        ++out.skipped;
        return false;
    };
    for (const PassLine& l : storedLines(conn, receiptKey)) {
        if (l.itemno.isEmpty())
            continue;
        touch(out, d.mag, l.itemno);
        for (const IssueRow& r : issuesFrom(conn, s.kcg(), d.mag, l.itemno, l.lot, d.data)) {
            // A refused issue line is not followed further: its work order is not queued and its
            // receiving warehouse is not visited.
            if (!repriced(r.iddok2))
                continue;
            if (r.dok == u"trbp" && !r.orderno.isEmpty() && !r.itemno2.isEmpty()) {
                // Each work order is queued once, even when several of its material lines were
                // repriced, and also when production is not visible.
                if (!out.Morder_nesred.contains(r.orderno))
                    out.Morder_nesred << r.orderno;
                if (productionVisible && materials) {
                    // Read back after repricing, so production gets the price just written and not
                    // the earlier one.
                    const Currency cena = cur(conn.scalar(Sql("select cena_m1 from dok2 where iddok2=?", {r.iddok2})));
                    materials(s.kcgmi(d.mag, l.itemno), r.orderno, cena);
                }
            }
            if (!r.mag2.isEmpty()) {
                touch(out, r.mag2, l.itemno);
                // One entry is kept per receiving warehouse and item. Since issuesFrom returns
                // dates in ascending order, the first issue met for a line has the earliest date,
                // and the second pass starts from there.
                const bool held = std::any_of(out.Qmitfor.begin(), out.Qmitfor.end(), [&](const TransferFollow& f) {
                    return f.mag == r.mag2 && f.itemno == l.itemno;
                });
                if (!held)
                    out.Qmitfor.push_back({1, r.mag2, l.itemno, r.data, r.orderno, l.lot});
            }
        }
    }
    // One level of transfers: the receiving warehouse's issues, no further.
    for (const TransferFollow& f : out.Qmitfor) {
        if (f.itemno.isEmpty())
            continue;
        // The search starts at the transfer's date, so earlier issues of the receiving warehouse
        // stay as they are.
        for (const IssueRow& r : issuesFrom(conn, s.kcg(), f.mag, f.itemno, f.lot, f.data)) {
            repriced(r.iddok2);
            if (!r.mag2.isEmpty())
                touch(out, r.mag2, f.itemno);
        }
    }
    return out;
}

// Lists documents of one kind that have at least one non-service line with quantity but no
// cena_m1. Distinct is needed because the join gives a row per such line: three unpriced lines
// would otherwise list the document three times. Lines whose item is not in parts fail the usluga
// test despite the outer join.
std::vector<UnpricedDocument> unpricedDocuments(data::Connection& conn, const data::Session& s, const QString& mag,
                                                const QString& dok)
{
    std::vector<UnpricedDocument> rows;
    auto q = conn.query(Sql(
        "select distinct a.broj, a.data, a.nalog, a.firma, substring(a.faktura,1,15), substring(b.fir_ime,1,15),"
        " a.mag2, c.mag_opis from dok1 a"
        " join dok2 d on (d.dokbroj1=a.dokbroj1)"
        " left outer join parts e on (e.citemno=d.citemno)"
        " left outer join firmi b on (b.cfirma=a.cfirma)"
        " left outer join mag c on (c.cmag=a.cmag2)"
        " where (a.kcg=?) and (a.mag=?) and (a.dok=?) and (a.dokbroj1>'') and (e.usluga=0) and (d.cena_m1=0)"
        " and (d.kol0<>0) order by a.broj",
        {s.kcg(), mag, dok}));
    while (q.next())
        rows.push_back({q.value(0).toLongLong(), q.value(1).toDate(), q.text(2), q.value(3).toInt(), q.text(4), q.text(5),
                        q.text(6), q.text(7)});
    return rows;
}

} // namespace kovra::goods

namespace kovra::goods {

// Outside uvoz the purchase price is returned as given. For uvoz the warehouse price is used and
// raised by the item's rate: cena_m1 200 gives 236 for ddvt "1", 210 for "5" and stays 200
// otherwise.
Currency purchasePriceWithVat(const QString& dok, const QString& ddvt, Currency cenanab, Currency cena_m1)
{
    if (dok != u"uvoz")
        return cenanab;
    const Currency hundred = Currency::fromUnits(100);
    if (ddvt == u"1")
        return scaled(cena_m1, Currency::fromUnits(118), hundred);
    if (ddvt == u"5")
        return scaled(cena_m1, Currency::fromUnits(105), hundred);
    return cena_m1;
}

// Builds the editable list for a quick price change: items with stock in the warehouse, their
// present group price and their last purchase price. When a document key is given for a kind P
// warehouse, prices already entered on that document are laid over the list.
std::vector<QuickPriceRow> quickPriceList(data::Connection& conn, const data::Session& s, const QString& mag,
                                          const QString& key)
{
    std::vector<QuickPriceRow> rows;
    const WarehouseInfo w = warehouseInfo(conn, s, mag);
    if (!w.found)
        return rows;
    // A group that is "0" or not a number falls back to 1.
    const int group = std::max(1, w.cgrupa.trimmed().toInt());
    auto q = conn.query(Sql("select z.itemno, z.kolicina, coalesce(p.grp,''), coalesce(g.grupa_opis,''),"
                            " coalesce(p.opis_item,''), coalesce(p.em,''), p.cena1, p.cena2, p.cena3, p.cena4, p.cena5"
                            " from zaliha z left outer join parts p on (p.citemno=concat(?,'#',z.itemno))"
                            " left outer join grupaproizv g on (g.cgrp=p.cgrp)"
                            " where (z.kcgm=?) and (z.kolicina<>0) order by z.itemno",
                            {s.kn_pgr(), s.kcgm(mag)}));
    QSet<QString> listed;
    while (q.next()) {
        QuickPriceRow r;
        r.itemno = q.text(0);
        // The outer joins can return an item more than once; the first row is kept, so an itemno
        // identifies one row in the steps below.
        if (listed.contains(r.itemno))
            continue;
        listed.insert(r.itemno);
        r.kvlez = cur(q.value(1));
        r.grp = q.text(2);
        r.grupa_opis = q.text(3);
        r.opis_item = q.text(4);
        r.em = q.text(5);
        // cena1 is column 6 of the select, so group 3 reads column 8, which is cena3. The query
        // fetches five price columns; a higher group gets 0. Changing the select list shifts this
        // index.
        r.cena = group <= 5 ? cur(q.value(5 + group)) : Currency();
        // Starting equal to cena marks the row as unchanged for applyQuickPrices.
        r.cena2 = r.cena;
        rows.push_back(r);
    }
    for (QuickPriceRow& r : rows) {
        // The latest receipt line is looked for across the warehouses under the same kcg, not just
        // this one. An item without such a line keeps the default cena0.
        auto last = conn.query(Sql("select b.dok, p.ddvt, a.cena2, a.cena_m1 from dok2 a"
                                   " join dok1 b on (b.dokbroj1=a.dokbroj1)"
                                   " left outer join parts p on (p.citemno=a.citemno)"
                                   " where (b.kcg=?) and (b.firma between 1 and 9999999) and (a.itemno=?)"
                                   " and (b.dok in ('prd','popis','uvoz','pr2d')) and (a.kol_vl>0)"
                                   " order by b.data desc, a.iddok2 desc limit 1",
                                   {s.kcg(), r.itemno}));
        if (last.next())
            r.cena0 = Currency::fromUnits(
                purchasePriceWithVat(last.text(0), last.text(1), cur(last.value(2)), cur(last.value(3))).roundToUnits());
    }
    if (w.vid == u"P" && !key.isEmpty()) {
        for (const PassLine& l : storedLines(conn, key)) {
            if (l.itemno.isEmpty() || l.price.cena3 <= Currency())
                continue;
            // If the item is on several lines, the last one read sets cena2.
            for (QuickPriceRow& r : rows)
                if (r.itemno == l.itemno)
                    r.cena2 = l.price.cena3;
        }
    }
    return rows;
}

// Writes the edited prices into a krcen document: existing lines are updated, missing items get
// new lines. Returns the number of lines written, and 0 for another kind of document or when
// nothing changed.
int applyQuickPrices(data::Connection& conn, const data::Session& s, const QString& key,
                     const std::vector<QuickPriceRow>& rows)
{
    const StoredDocument d = storedDocument(conn, key);
    if (!d.found || d.dok != u"krcen")
        return 0;
    // Holds pointers into the caller's rows, which must stay unchanged until the call returns. A
    // row counts as changed if cena2 is positive and differs from cena; clearing a price to 0
    // therefore has no effect.
    std::vector<const QuickPriceRow*> changed;
    for (const QuickPriceRow& r : rows)
        if (r.cena2 > Currency() && r.cena2 != r.cena)
            changed.push_back(&r);
    if (changed.empty())
        return 0;
    const WarehouseInfo w = warehouseInfo(conn, s, d.mag);
    int written = 0;
    // Updates, new lines and totals share one transaction, so a failure part way does not leave a
    // half-changed document. The resave must come first, because it fills present, which decides
    // what is added afterwards.
    data::runTransaction(conn, [&](data::Connection& c) {
        // The first line of each item takes its new price.
        QSet<QString> present;
        written = resaveLines(c, s, d, [&](PassLine& l) {
            if (l.itemno.isEmpty() || present.contains(l.itemno))
                return false;
            // Recorded even for items without a change, and before the search, so a second line of
            // the same item is left as it is.
            present.insert(l.itemno);
            for (const QuickPriceRow* r : changed)
                if (r->itemno == l.itemno) {
                    l.price.cena3 = r->cena2;
                    return true;
                }
            return false;
        });
        Documents docs(c, incomingRule(s, d.dokbroj1));
        bool added = false;
        for (const QuickPriceRow* r : changed) {
            if (present.contains(r->itemno))
                continue;
            PriceLine price;
            // The new line has the same shape as one from writeLevelling: stock as quantity,
            // present price as the old one, edited price as the new one.
            price.kol0 = r->kvlez;
            price.staracena = r->cena;
            price.cena3 = r->cena2;
            docs.addLine(savedColumns(c, s, d, w.vid, r->itemno, price));
            // Keeps a repeated itemno in rows from adding a second line.
            present.insert(r->itemno);
            added = true;
            ++written;
        }
        if (added)
            writeIncomingTotals(c, docs, d);
    });
    return written;
}

// Must run once before fillUnpricedTable, which finds these fields by name. The length of 15 for
// faktura and fir_ime matches the substrings cut in unpricedDocuments.
void defineUnpricedTable(data::MemTable& t)
{
    t.addFieldDef(QStringLiteral("broj"), data::FieldType::LargeInt);
    t.addFieldDef(QStringLiteral("data"), data::FieldType::Date);
    t.addFieldDef(QStringLiteral("nalog"), data::FieldType::String, 15);
    t.addFieldDef(QStringLiteral("faktura"), data::FieldType::String, 15);
    t.addFieldDef(QStringLiteral("fir_ime"), data::FieldType::String, 15);
    t.addFieldDef(QStringLiteral("mag2"), data::FieldType::String, 8);
    t.addFieldDef(QStringLiteral("mag_opis"), data::FieldType::String, 40);
    t.addFieldDef(QStringLiteral("firma"), data::FieldType::Integer);
    t.createTable();
}

// Replaces the table's contents, so it can be called again for another warehouse, and leaves the
// cursor on the first record.
void fillUnpricedTable(data::MemTable& t, const std::vector<UnpricedDocument>& rows)
{
    t.emptyTable();
    for (const UnpricedDocument& d : rows) {
        t.append();
        t.fieldByName(QStringLiteral("broj"))->setAsLargeInt(d.broj);
        t.fieldByName(QStringLiteral("data"))->setAsDate(d.data);
        t.fieldByName(QStringLiteral("nalog"))->setAsString(d.nalog);
        t.fieldByName(QStringLiteral("faktura"))->setAsString(d.faktura);
        t.fieldByName(QStringLiteral("fir_ime"))->setAsString(d.fir_ime);
        t.fieldByName(QStringLiteral("mag2"))->setAsString(d.mag2);
        t.fieldByName(QStringLiteral("mag_opis"))->setAsString(d.mag_opis);
        t.fieldByName(QStringLiteral("firma"))->setAsInteger(d.firma);
        t.post();
    }
    t.first();
}

} // namespace kovra::goods
