/*
 * Compares a stock count with the book balance of a warehouse and writes the resulting shortage or
 * surplus as a new document; the other entry points rework the lines of a stored count document.
 * compareCount merges book rows and counted rows by item code, then prices, filters and sorts
 * them, and generateDifference turns its rows into document lines. The document tools load the
 * header with storedDocument, return an empty result if it is not found, and save through
 * resaveLines or Documents. Where lines are added or removed, this happens inside a transaction
 * that ends with writeIncomingTotals, so the totals follow the final lines.
 */
#include "goods/inventory/count.h"

#include "data/connection.h"
#include "data/session.h"
#include "data/sql.h"
#include "data/transaction.h"
#include "goods/guards.h"
#include "goods/prices/documentpass.h"
#include "goods/receipt/colorsize.h"

#include <algorithm>
#include <map>
#include <set>

namespace kovra::goods {

using core::Currency;
using data::Sql;

namespace {

// Goes through the text of the database value, not through a double, so an amount is handed to
// Currency as written.
Currency cur(const QVariant& v) { return Currency::fromString(v.toString()); }

// The book balances of a warehouse per item (both halves of the stock rule).
struct BookItem {
    QString itemno, opis_item, em, grp, zbirno, grupa_opis;
    int ddvt = 0;
    // Quantity in and out, then value in and out; the balances are kvlez - kizlez and dolguva -
    // pobaruva.
    Currency kvlez, kizlez, dolguva, pobaruva;
    // The index equals the column suffix, cena[0] being cena0, which is what lets shopPrice index
    // it by the group digit.
    Currency cena[6];
    bool usluga = false;
    // Set when the item is tracked by serial number; only such items get serial rows in the
    // comparison.
    bool imasb = false;
};

// The count's own documents (kind `dok` dated `d2`) are what is compared,
// not part of the book.
std::vector<BookItem> bookBalances(data::Connection& conn, const data::Session& s, const QString& mag, const QDate& d1,
                                   const QDate& d2, const QString& dok)
{
    std::vector<BookItem> items;
    // The first half takes lines where the warehouse is mag, the second those where it is mag2,
    // which count only for kinds with vid 2 and use the second set of quantity and value columns.
    // It has to be "union all": a plain union would merge two identical movements into one and
    // lower the sums. The join to parts drops items without a master record, while a missing group
    // only leaves its name empty. Parameters are bound by position, so their list must follow the
    // order of the question marks.
    auto q = conn.query(Sql(
        "select x.itemno, x.kvlez, x.kizlez, x.dolguva, x.pobaruva, coalesce(e.opis_item,''), coalesce(e.em,''),"
        " coalesce(e.grp,''), coalesce(e.zbirno,''), coalesce(e.ddvt,0), coalesce(e.cena0,0), coalesce(e.cena1,0),"
        " coalesce(e.cena2,0), coalesce(e.cena3,0), coalesce(e.cena4,0), coalesce(e.cena5,0), coalesce(e.usluga,0),"
        " coalesce(e.imasb,0), coalesce(g.grupa_opis,'')"
        " from (select y.itemno, sum(y.vl) as kvlez, sum(y.iz) as kizlez, sum(y.dol) as dolguva, sum(y.pob) as pobaruva from ("
        " select l.itemno, l.kol_vl as vl, l.kol_iz as iz, l.dolguva_m1 as dol, l.pobaruva_m1 as pob"
        " from dok2 l join dok1 h on (h.dokbroj1=l.dokbroj1) join dok k on (k.dok=h.dok)"
        " where (h.kcg=?) and (h.mag=?) and (k.vid in (1,2)) and (h.data between ? and ?) and (l.itemno<>'')"
        " and not ((h.dok=?) and (h.data=?))"
        " union all"
        " select l.itemno, l.kol_vl2, l.kol_iz2, l.dolguva_m2, l.pobaruva_m2"
        " from dok2 l join dok1 h on (h.dokbroj1=l.dokbroj1) join dok k on (k.dok=h.dok)"
        " where (h.kcg=?) and (h.mag2=?) and (k.vid=2) and (h.data between ? and ?) and (l.itemno<>'')"
        ") y group by y.itemno) x"
        " join parts e on (e.citemno=concat(?,'#',x.itemno))"
        " left join grupaproizv g on (g.knig=?) and (g.grupap=?) and (g.grp=e.grp)",
        {s.kcg(), mag, d1, d2, dok, d2, s.kcg(), mag, d1, d2, s.kn_pgr(), s.knig, s.grupap}));
    while (q.next()) {
        BookItem b;
        b.itemno = q.text(0);
        b.kvlez = cur(q.value(1));
        b.kizlez = cur(q.value(2));
        b.dolguva = cur(q.value(3));
        b.pobaruva = cur(q.value(4));
        b.opis_item = q.text(5);
        b.em = q.text(6);
        b.grp = q.text(7);
        b.zbirno = q.text(8);
        b.ddvt = q.value(9).toInt();
        // cena0 to cena5 occupy columns 10 to 15, so usluga, imasb and the group name follow at
        // 16, 17 and 18; a column added to the select shifts them all.
        for (int i = 0; i < 6; ++i)
            b.cena[i] = cur(q.value(10 + i));
        b.usluga = q.value(16).toInt() == 1;
        b.imasb = q.value(17).toInt() == 1;
        b.grupa_opis = q.text(18);
        items.push_back(b);
    }
    return items;
}

// The item's retail price in a shop: the group's price for "1".."5", else cena1.
Currency shopPrice(const Currency (&cena)[6], const QString& cgrupa)
{
    // The test for one character between 1 and 5 keeps the index inside the array: "3" gives
    // cena[3], while "0", "12" and an empty group fall through to cena[1].
    if (cgrupa.size() == 1 && cgrupa[0] >= u'1' && cgrupa[0] <= u'5')
        return cena[cgrupa.toInt()];
    return cena[1];
}

// Carries zbirno beside the row because CountRow has no field for it and the final sort may need
// it.
struct Keyed {
    CountRow row;
    QString zbirno;
};

} // namespace

// Works in passes over one row list: book rows first, then counted quantities merged into them or
// appended, then serial numbers, then differences and filters. The order matters, since the
// counted pass looks up the rows the book pass made and the serial pass needs the final counted
// quantities.
CountComparison compareCount(data::Connection& conn, const data::Session& s, const QString& mag, const QString& dok,
                             const QDate& data, const CountOptions& o, const BookSerials& bookSerials)
{
    CountComparison out;
    const WarehouseInfo w = warehouseInfo(conn, s, mag);
    const bool shop = mag.startsWith(u'P');
    const bool planned = w.cgrupa == u"0";
    const QDate d1(s.godina, 1, 1);
    const Currency zero;
    std::vector<Keyed> rows;
    // Holds positions rather than pointers, because rows keeps growing and a vector may move its
    // elements when it does.
    std::map<QString, size_t> at;
    std::map<QString, std::pair<Currency, Currency>> bookIn;   // Σ kvlez, Σ dolguva per item

    // Book side.
    for (const BookItem& b : bookBalances(conn, s, mag, d1, data, dok)) {
        // Stored ahead of the skip below, so that an item with a zero balance, which gets no book
        // row, can still be priced from its receipts if it was counted.
        bookIn[b.itemno] = {b.kvlez, b.dolguva};
        Currency price = shop ? shopPrice(b.cena, w.cgrupa) : zero;
        if (planned)
            price = b.cena[0];
        const Currency qty = b.kvlez - b.kizlez;
        Currency value = b.dolguva - b.pobaruva;
        if (planned || w.cgrupa.isEmpty())
            value = qty * price;
        if (!shop) {
            // Outside a shop the price is the average of what is left: 10 received for 1000 and 4
            // issued for 400 leave 6 worth 600, so 100 each. With a value of 0 or less, or a
            // quantity of 0.1 or less, that quotient is not used and the average receipt price
            // dolguva / kvlez takes its place, provided something was received.
            price = value > zero && qty > Currency::fromString(QStringLiteral("0.1")) ? value / qty : zero;
            if (price == zero && b.kvlez > zero)
                price = b.dolguva / b.kvlez;
        } else {
            // A shop's stock is valued at the selling price, so the booked value plays no part
            // here.
            value = qty * price;
        }
        // No book row for these; if such an item was counted, the counted pass appends it with a
        // book quantity of 0 and the whole count shows as surplus.
        if (b.usluga || qty == zero)
            continue;
        Keyed k;
        k.row.grp = b.grp;
        k.row.grupa_opis = b.grupa_opis;
        k.row.itemno = b.itemno;
        k.row.opis_item = b.opis_item;
        k.row.em = b.em;
        k.row.ddvt = b.ddvt;
        k.row.ksaldo = qty;
        k.row.cena = price;
        k.row.saldo = value;
        k.row.sbroj = kBookMark;
        k.zbirno = b.zbirno;
        // Taken before the push, when the size is still the index the new row will get.
        at[b.itemno] = rows.size();
        rows.push_back(k);

        // bookSerials defaults to an empty std::function, and calling an empty one throws, hence
        // the test.
        if (o.serials && b.imasb && bookSerials) {
            qint64 sum = 0;
            for (const auto& [sbroj, kol] : bookSerials(b.itemno, mag, d1, data)) {
                if (sbroj.isEmpty() || kol == zero)
                    continue;
                const qint64 n = kol.roundToUnits();
                out.serials.push_back({b.itemno, sbroj, n, 0});
                sum += n;
            }
            // Pieces that no number accounts for go into one row under the book mark: a balance of
            // 5 with numbers for 3 gives 2. If the numbers add up to more than the balance the
            // remainder is negative, so the item's kv values still sum to the balance.
            const qint64 whole = qty.roundToUnits();
            if (sum != whole)
                out.serials.push_back({b.itemno, kBookMark, whole - sum, 0});
        }
    }

    // Counted side: every count document of the kind in the warehouse on the
    // date; an item counted at several prices counts with the sum.
    {
        // Grouping by cena_m1 returns an item once per price it was counted at, so the loop below
        // must expect the same itemno several times.
        auto q = conn.query(Sql(
            "select a.itemno, sum(a.kol0), a.cena_m1, e.opis_item, e.em, e.grp, e.ddvt, e.zbirno, e.cena0, e.cena1,"
            " e.cena2, e.cena3, e.cena4, e.cena5, coalesce(g.grupa_opis,'') from dok2 a"
            " join dok1 b on (b.dokbroj1=a.dokbroj1) join parts e on (e.citemno=a.citemno)"
            " left join grupaproizv g on (g.knig=?) and (g.grupap=?) and (g.grp=e.grp)"
            " where (b.kcg=?) and (b.mag=?) and (b.dok=?) and (b.data=?)"
            " group by e.grp, a.itemno, a.cena_m1 order by e.grp, a.itemno, a.cena_m1",
            {s.knig, s.grupap, s.kcg(), mag, dok, data}));
        std::map<QString, bool> seen;
        while (q.next()) {
            const QString itemno = q.text(0);
            const Currency kol0 = cur(q.value(1));
            auto found = at.find(itemno);
            if (found != at.end()) {
                // The reference stays valid because nothing is pushed to rows in this branch.
                CountRow& r = rows[found->second].row;
                // A later price row of an item already counted adds to it.
                r.kvlez = seen[itemno] ? r.kvlez + kol0 : kol0;
                // Uses the price already on the row; the cena_m1 of the count line has no
                // influence on an item that has a book row.
                r.dolguva = r.cena * r.kvlez;
                // Marks the row as counted, even with a quantity of 0; the partial option later
                // keeps only rows with this mark.
                r.ec = QStringLiteral("*");
                seen[itemno] = true;
                continue;
            }
            Currency cena[6];
            for (int i = 0; i < 6; ++i)
                cena[i] = cur(q.value(8 + i));
            Keyed k;
            k.row.grp = q.text(5);
            k.row.grupa_opis = q.text(14);
            k.row.itemno = itemno;
            k.row.em = q.text(4);
            k.row.opis_item = q.text(3);
            k.row.kvlez = kol0;
            // An item without a book row starts from the price on its count line, which a planned
            // or shop price replaces.
            k.row.cena = cur(q.value(2));
            if (planned)
                k.row.cena = cena[0];
            if (shop)
                k.row.cena = shopPrice(cena, w.cgrupa);
            k.row.dolguva = k.row.cena * k.row.kvlez;
            k.row.ddvt = q.value(6).toInt();
            k.row.ec = QStringLiteral("*");
            k.zbirno = q.text(7);
            at[itemno] = rows.size();
            rows.push_back(k);
            seen[itemno] = true;
        }
    }

    // Counted serial numbers.
    if (o.serials) {
        auto q = conn.query(Sql("select b.itemno, a.sbroj, a.kolvl from sbroevi a join dok2 b on (b.iddok2=a.iddok2)"
                                " join dok1 c on (c.dokbroj1=b.dokbroj1) join parts e on (e.citemno=b.citemno)"
                                " where (c.kcg=?) and (c.mag=?) and (c.dok=?) and (c.data=?) and (e.imasb=1)"
                                " order by b.itemno, a.sbroj",
                                {s.kcg(), mag, dok, data}));
        std::map<QString, qint64> counted;
        while (q.next()) {
            const QString itemno = q.text(0);
            // Besides skipping items that have no row, this guarantees that the at[itemno] lookup
            // after the loop finds an entry; operator[] on a missing key would insert position 0
            // and read another item's row.
            if (!at.count(itemno))
                continue;
            const QString sbroj = q.text(1);
            // A number already known from the book gets its counted pieces on the same entry, so
            // kv and ki can be compared; otherwise a new entry starts with 0 in the book.
            auto it = std::find_if(out.serials.begin(), out.serials.end(),
                                   [&](const CountSerial& c) { return c.itemno == itemno && c.sbroj == sbroj; });
            if (it == out.serials.end()) {
                out.serials.push_back({itemno, sbroj, 0, 0});
                // push_back may move the vector's elements and invalidate the iterator, so it is
                // taken afresh.
                it = out.serials.end() - 1;
            }
            it->ki += q.value(2).toLongLong();
            counted[itemno] += q.value(2).toLongLong();
        }
        for (const auto& [itemno, sum] : counted) {
            // The counterpart of the book remainder: 10 pieces counted with numbers for 7 give a
            // row under the count mark with ki 3. Items counted without a single number are not in
            // this map and get no such row.
            const qint64 whole = rows[at[itemno]].row.kvlez.roundToUnits();
            if (sum != whole)
                out.serials.push_back({itemno, kCountMark, 0, whole - sum});
        }
    }

    // Partial count, differences, filter.
    std::vector<Keyed> kept;
    for (Keyed& k : rows) {
        CountRow& r = k.row;
        if (o.partial && r.ec != u"*")
            continue;
        r.kusok = zero;
        r.visok = zero;
        // At most one of the two becomes non-zero: book 10 and count 8 give kusok 2 and visok 0,
        // book 8 and count 10 the reverse, and equal quantities leave both at 0.
        if (r.ksaldo < r.kvlez)
            r.visok = r.kvlez - r.ksaldo;
        if (r.kvlez < r.ksaldo)
            r.kusok = r.ksaldo - r.kvlez;
        r.dolguva = r.cena * r.kvlez;
        // A row still without a price takes the average of the year's receipts, such as 100 / 3 =
        // 33.3333, so that its difference gets an amount. Items never received stay at 0.
        if (r.cena == zero) {
            const auto b = bookIn.find(r.itemno);
            if (b != bookIn.end() && b->second.first > zero)
                r.cena = (b->second.second / b->second.first).roundTo(4);
        }
        r.ikusok = r.kusok * r.cena;
        r.ivisok = r.visok * r.cena;
        // The two filters act only when exactly one option is set; with both or neither, every row
        // passes, including rows without a difference.
        if (o.kusok && !o.visok && r.kusok == zero)
            continue;
        if (o.visok && !o.kusok && r.visok == zero)
            continue;
        kept.push_back(k);
    }
    // Sorts by group, then by zbirno if asked, then by item code. From here on the positions in
    // the map no longer apply.
    std::stable_sort(kept.begin(), kept.end(), [&](const Keyed& a, const Keyed& b) {
        if (a.row.grp != b.row.grp)
            return a.row.grp < b.row.grp;
        if (o.bySummaryName && a.zbirno != b.zbirno)
            return a.zbirno < b.zbirno;
        return a.row.itemno < b.row.itemno;
    });
    for (Keyed& k : kept)
        out.rows.push_back(std::move(k.row));
    std::set<QString> listed;
    for (const CountRow& r : out.rows)
        listed.insert(r.itemno);
    // Filtering rows leaves their serial entries behind, so those of items no longer listed are
    // dropped, remainder rows included.
    std::erase_if(out.serials, [&](const CountSerial& c) { return !listed.count(c.itemno); });
    return out;
}

// Runs the comparison limited to one side, turns each row into a line and creates the document.
// Every early return sets only the message and happens before anything is written.
GeneratedDifference generateDifference(data::Connection& conn, const data::Session& s, const QDateTime& now,
                                       Difference which, const QString& mag, const QString& dok, const QDate& data,
                                       CountOptions o, const BookSerials& bookSerials)
{
    GeneratedDifference out;
    const bool shortage = which == Difference::Shortage;
    // Overrides whatever the caller set for these two, so the comparison returns only rows with
    // the wanted difference.
    o.kusok = shortage;
    o.visok = !shortage;
    const CountComparison cmp = compareCount(conn, s, mag, dok, data, o, bookSerials);
    if (cmp.rows.empty()) {
        out.message = shortage ? kNoShortage : kNoSurplus;
        return out;
    }
    const QString kind = shortage ? QStringLiteral("kusok") : QStringLiteral("visok");
    const AllowedKind k = allowedKind(conn, s, mag, kind);
    if (!k.allowed) {
        out.message = QStringLiteral("Во магацин ") + mag + QStringLiteral(" не е дефиниран документ за ")
                      + (shortage ? QStringLiteral("Кусок") : QStringLiteral("Вишок"));
        return out;
    }
    // The difference moves stock the way it says whatever the kind's
    // direction: into the warehouse for a surplus, out of it for a shortage.
    const int direction = k.flags.mat * (k.flags.dol - k.flags.pob);
    const WarehouseInfo w = warehouseInfo(conn, s, mag);
    // A new document has no header yet to supply fl2 and grabat, so 0 and an empty amount stand in
    // their places.
    PriceContext pc{kind, mag, w.vid, 0, Currency(), k.flags.dol};
    std::vector<NewLine> lines;
    for (const CountRow& r : cmp.rows) {
        const Currency diff = shortage ? -r.kusok : r.visok;
        NewLine l;
        l.itemno = r.itemno;
        // The sign is turned when the kind itself counts outward. For a shortage of 2, diff is -2;
        // with mat 1, dol 0 and pob 1 the direction is -1 and kol0 becomes 2, while with dol 1 and
        // pob 0 it stays -2. Both take 2 out of stock.
        l.price.kol0 = direction < 0 ? -diff : diff;
        // The place of the price assignment differs: before rule 9 in a shop, after it elsewhere,
        // where rule 13 then works from the assigned price.
        if (w.vid == u"P") {
            l.price.cena01 = r.cena;
            applyPriceRule(9, l.price, pc);
        } else {
            applyPriceRule(9, l.price, pc);
            l.price.cena01 = r.cena;
            applyPriceRule(13, l.price, pc);
        }
        lines.push_back(l);
    }
    // The callback writes the serial rows once the document and its lines exist, as it needs the
    // new key and line ids. It relies on cmp.rows, lines and made.lines having the same order,
    // since index i is used in all three.
    const CreatedDocument created = createDocument(
        conn, s, mag, kind, now, data, lines,
        [&](data::Connection& c, Documents& docs, const CreatedDocument& made) {
            if (!o.serials)
                return;
            const QString& key = made.dokbroj1;
            const std::vector<qint64>& ids = made.lines;
            for (size_t i = 0; i < cmp.rows.size(); ++i)
                for (const CountSerial& sn : cmp.serials) {
                    // The two marks stand for pieces without a number and cannot be stored as one.
                    // kkus and kvis are never both positive, so they are equal only when both are
                    // 0, meaning book and count agree on this number.
                    if (sn.itemno != cmp.rows[i].itemno || sn.sbroj.isEmpty() || sn.sbroj == kBookMark
                        || sn.sbroj == kCountMark || sn.kkus() == sn.kvis())
                        continue;
                    const Currency kol0 = lines[i].price.kol0;
                    // Both signs come from the line's quantity and the kind's flags: kol0 2 with
                    // mat 1, dol 0 and pob 1 passes 0 for sbv and 2 for sbi.
                    const int sbv = movementSign(kol0 * Currency::fromUnits(k.flags.mat * k.flags.dol));
                    const int sbi = movementSign(kol0 * Currency::fromUnits(k.flags.mat * k.flags.pob));
                    // A line's serial row: under the document's rule, in the
                    // unit that wrote the line.
                    guardDocumentWrite(c, docs.rule(), key);
                    // The quantity is signed: a piece in the book but not counted gives -1, one
                    // counted but not in the book gives 1.
                    c.exec(data::insertRow(
                        QStringLiteral("sbroevi"),
                        {QStringLiteral("dokbroj1"), QStringLiteral("iddok2"), QStringLiteral("sbroj"),
                         QStringLiteral("csbroj"), QStringLiteral("citemno"), QStringLiteral("klasa"),
                         QStringLiteral("kolvl"), QStringLiteral("sbv"), QStringLiteral("sbi")},
                        {key, ids[i], sn.sbroj, s.kn_cli() + u'#' + sn.sbroj, s.citemno(sn.itemno), 1,
                         sn.kvis() - sn.kkus(), sbv, sbi}));
                }
        });
    if (created.dokbroj1.isEmpty()) {
        out.message = QStringLiteral("Во магацин ") + mag + QStringLiteral(" не е дефиниран документ за ")
                      + (shortage ? QStringLiteral("Кусок") : QStringLiteral("Вишок"));
        return out;
    }
    out.dokbroj1 = created.dokbroj1;
    out.broj = created.broj;
    out.lines = int(created.lines.size());
    return out;
}

// Covers negative quantities from later positive ones without changing the total. -5, 3, 4 becomes
// 0, 0, 2, and -5, 3 becomes -2, 0. Only lines after the negative one are searched, so the input
// must be in ascending order; a positive line placed earlier would not be used.
std::vector<LotLine> settleNegative(std::vector<LotLine> lines)
{
    const Currency zero;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].kol0 >= zero)
            continue;
        Currency missing = -lines[i].kol0;
        for (size_t j = i + 1; j < lines.size() && missing > zero; ++j) {
            // Another negative line cannot give anything; it is settled in its own turn from what
            // is left. In -2, -1, 4 the first takes 2 and the second 1, leaving 1.
            if (lines[j].kol0 <= zero)
                continue;
            const Currency given = std::min(lines[j].kol0, missing);
            lines[j].kol0 = (lines[j].kol0 - given).roundTo(4);
            missing = (missing - given).roundTo(4);
        }
        // Whatever could not be covered stays on the line as a negative quantity; it is 0 when the
        // later lines sufficed.
        lines[i].kol0 = -missing;
    }
    return lines;
}

// Works out the new quantities first, then saves the changed lines, deletes the zero ones and
// rewrites the totals in one transaction.
SettleOutcome settleCountLots(data::Connection& conn, const data::Session& s, const QString& key)
{
    SettleOutcome out;
    const StoredDocument d = storedDocument(conn, key);
    if (!d.found)
        return out;
    std::map<QString, std::vector<LotLine>> byItem;
    {
        // Sorting by kol0 provides the ascending order settleNegative depends on; iddok2 makes the
        // result repeatable when quantities are equal.
        auto q = conn.query(Sql("select itemno, iddok2, kol0 from dok2 where dokbroj1=? order by itemno, kol0, iddok2", {key}));
        while (q.next())
            byItem[q.text(0)].push_back({q.value(1).toLongLong(), cur(q.value(2))});
    }
    std::map<qint64, Currency> settled;
    for (auto& [itemno, lines] : byItem) {
        // The lines are passed by value, so the originals remain for the comparison that picks out
        // only the changed ones.
        const std::vector<LotLine> after = settleNegative(lines);
        for (size_t i = 0; i < after.size(); ++i)
            if (after[i].kol0 != lines[i].kol0)
                settled[after[i].iddok2] = after[i].kol0;
    }
    const WarehouseInfo w = warehouseInfo(conn, s, d.mag);
    PriceContext pc{d.dok, d.mag, w.vid, d.fl2, d.grabat, d.flags.dol};
    std::vector<qint64> zeros;
    data::runTransaction(conn, [&](data::Connection& c) {
        // Both are declared outside the body, so they are reset on entry; otherwise a repeated run
        // would add to the ids of an earlier one.
        zeros.clear();
        out = {};
        // Returning false leaves a line unsaved. Rule 9 is applied again after the quantity
        // changes, because the line was priced for the old one.
        out.changed = resaveLines(c, s, d, [&](PassLine& l) {
            const auto it = settled.find(l.iddok2);
            if (it == settled.end())
                return false;
            l.price.kol0 = it->second;
            applyPriceRule(9, l.price, pc);
            return true;
        });
        Documents docs(c, incomingRule(s, key));
        {
            // Read after the save, so it finds the lines just settled to 0 and also any that were
            // 0 before. The ids are collected first and removed once the query is done.
            auto q = c.query(Sql("select iddok2 from dok2 where (dokbroj1=?) and (kol0=0)", {key}));
            while (q.next())
                zeros.push_back(q.value(0).toLongLong());
        }
        for (qint64 id : zeros)
            docs.removeLine(id);
        out.deleted = int(zeros.size());
        writeIncomingTotals(c, docs, d);
    });
    return out;
}

// Checks permission, existence and line count in that order before writing. An unknown document
// returns with both texts empty and 0 lines, so the caller gets no explanation in that case.
FillOutcome fillCountWithStock(data::Connection& conn, const data::Session& s, const QString& key, bool wholeDocument,
                               bool withoutZeros)
{
    FillOutcome out;
    if (!wholeDocument) {
        out.status = kNeedsWholeDocument;
        return out;
    }
    const StoredDocument d = storedDocument(conn, key);
    if (!d.found)
        return out;
    const std::vector<PassLine> existing = storedLines(conn, key);
    if (existing.size() >= 2) {
        out.message = kHasLines;
        return out;
    }
    const WarehouseInfo w = warehouseInfo(conn, s, d.mag);
    // Qzaliha2: the year's stock per item and lot, services left out; the
    // document's own line, which is replaced, is no part of it.
    std::vector<std::pair<QString, Currency>> stock;
    {
        // Unlike the comparison there is no date limit: movements under the current kcg count
        // whatever their date, even after the date of the document.
        auto q = conn.query(Sql(
            "select y.itemno, sum(y.q) from ("
            " select l.itemno, l.kol_vl-l.kol_iz as q from dok2 l join dok1 h on (h.dokbroj1=l.dokbroj1)"
            " join dok k on (k.dok=h.dok) where (h.kcg=?) and (h.mag=?) and (k.vid in (1,2)) and (l.itemno<>'')"
            " and (h.dokbroj1<>?)"
            " union all"
            " select l.itemno, l.kol_vl2-l.kol_iz2 from dok2 l join dok1 h on (h.dokbroj1=l.dokbroj1)"
            " join dok k on (k.dok=h.dok) where (h.kcg=?) and (h.mag2=?) and (k.vid=2) and (l.itemno<>'')"
            ") y join parts p on (p.citemno=concat(?,'#',y.itemno)) where (p.usluga=0)"
            " group by y.itemno order by y.itemno",
            {s.kcg(), d.mag, key, s.kcg(), d.mag, s.kn_pgr()}));
        while (q.next()) {
            const Currency sum = cur(q.value(1));
            // Only exact zeros are left out; an item with negative stock gets a line either way.
            if (withoutZeros && sum == Currency())
                continue;
            stock.emplace_back(q.text(0), sum);
        }
    }
    PriceContext pc{d.dok, d.mag, w.vid, d.fl2, d.grabat, d.flags.dol};
    Documents docs(conn, incomingRule(s, key));
    data::runTransaction(conn, [&](data::Connection& c) {
        // The one line that may exist goes first, so its item does not end up in the document
        // twice.
        for (const PassLine& l : existing)
            docs.removeLine(l.iddok2);
        for (const auto& [itemno, kol] : stock) {
            PriceLine p;
            p.kol0 = kol;
            applyPriceRule(9, p, pc);
            docs.addLine(savedColumns(c, s, d, w.vid, itemno, p));
        }
        writeIncomingTotals(c, docs, d);
    });
    out.lines = int(stock.size());
    return out;
}

// Clears the prices in the nested price record and their copies on the line itself, so the two
// agree when saved. The callback returns true for every line, so lines that were already 0 are
// saved too.
int clearCountPrices(data::Connection& conn, const data::Session& s, const QString& key)
{
    const StoredDocument d = storedDocument(conn, key);
    if (!d.found)
        return 0;
    return resaveLines(conn, s, d, [](PassLine& l) {
        l.price.cena01 = l.price.cena02 = l.price.iznos01 = l.price.iznos02 = Currency();
        l.cena1 = l.cena2 = l.iznos1 = l.iznos2 = Currency();
        return true;
    });
}

// Prices each line from last year's totals over all warehouses. With 300 paid for 8 pieces the
// price is 37.5; for a quantity of 4 and ddvp 18 that gives iznos01 150, cena02 44.25 and iznos02
// 177.
int countPricesFromLastYear(data::Connection& conn, const data::Session& s, const QString& key)
{
    const StoredDocument d = storedDocument(conn, key);
    if (!d.found)
        return 0;
    std::map<QString, std::pair<Currency, Currency>> lastYear;   // Σ iznos1, Σ kol_vl
    {
        // Lines without a positive quantity and amount are left out, so free receipts do not pull
        // the average down.
        auto q = conn.query(Sql("select a.itemno, sum(a.iznos1), sum(a.kol_vl) from dok2 a join dok1 b on (b.dokbroj1=a.dokbroj1)"
                                " where (b.kcg=?) and (b.dok in ('prd','popis','uvoz','pr2d')) and (a.kol_vl>0)"
                                " and (a.iznos1>0) group by a.itemno",
                                {s.kcgOf(s.godina - 1)}));
        while (q.next())
            lastYear[q.text(0)] = {cur(q.value(1)), cur(q.value(2))};
    }
    const Currency hundred = Currency::fromUnits(100);
    return resaveLines(conn, s, d, [&](PassLine& l) {
        const auto it = lastYear.find(l.itemno);
        // An item with no such receipts keeps the prices it has, and its line is not saved.
        if (it == lastYear.end() || it->second.second == Currency())
            return false;
        PriceLine& p = l.price;
        p.cena01 = (it->second.first / it->second.second).roundTo(4);
        p.iznos01 = (p.cena01 * p.kol0).roundTo(4);
        // Turns the percentage into a multiplier, 18 into 1.18.
        const Currency factor = Currency::fromUnits(1) + p.ddvp / hundred;
        p.cena02 = (p.cena01 * factor).roundTo(4);
        p.iznos02 = (p.iznos01 * factor).roundTo(4);
        l.cena1 = p.cena01;
        l.cena2 = p.cena02;
        l.iznos1 = p.iznos01;
        l.iznos2 = p.iznos02;
        return true;
    });
}

// Tries two sources per line, the closing stock of the document's own warehouse and then receipts,
// running a query for each, so the time grows with the number of lines.
int countPricesFromLastYearStock(data::Connection& conn, const data::Session& s, const QString& key)
{
    const StoredDocument d = storedDocument(conn, key);
    if (!d.found)
        return 0;
    const WarehouseInfo w = warehouseInfo(conn, s, d.mag);
    const QString lastYear = s.kcgOf(s.godina - 1);
    const bool byLot = w.f_lot != 0;
    // Qzaliha2 of last year for the item (and lot): Σ kol, Σ saldo.
    auto closing = [&](const QString& itemno, const QString& lot) {
        // The flag in (?=0) switches the lot test off: with 0 every lot is summed, with 1 only
        // lines whose trimmed lot equals the given one.
        auto q = conn.query(Sql(
            "select coalesce(sum(y.kol),0), coalesce(sum(y.saldo),0) from ("
            " select l.lot, l.kol_vl-l.kol_iz as kol, l.dolguva_m1-l.pobaruva_m1 as saldo from dok2 l"
            " join dok1 h on (h.dokbroj1=l.dokbroj1) join dok k on (k.dok=h.dok)"
            " where (h.kcg=?) and (h.mag=?) and (k.vid in (1,2)) and (l.itemno=?)"
            " union all"
            " select l.lot, l.kol_vl2-l.kol_iz2, l.dolguva_m2-l.pobaruva_m2 from dok2 l"
            " join dok1 h on (h.dokbroj1=l.dokbroj1) join dok k on (k.dok=h.dok)"
            " where (h.kcg=?) and (h.mag2=?) and (k.vid=2) and (l.itemno=?)"
            ") y join parts p on (p.citemno=?) where (p.usluga=0) and ((?=0) or (trim(y.lot)=?))",
            {lastYear, d.mag, itemno, lastYear, d.mag, itemno, s.citemno(itemno), byLot ? 1 : 0, lot.trimmed()}));
        // An aggregate without "group by" returns exactly one row, and coalesce turns empty sums
        // into 0, so the result of next() needs no test.
        q.next();
        return std::pair{cur(q.value(0)), cur(q.value(1))};
    };
    // Qvl_ceni: last year's receipts of the item in the "M" warehouses.
    auto purchases = [&](const QString& itemno) {
        auto q = conn.query(Sql("select coalesce(sum(a.kol_vl),0), coalesce(sum(a.dolguva_m1),0) from dok2 a"
                                " join dok1 b on (b.dokbroj1=a.dokbroj1) join dok c on (c.dok=b.dok)"
                                " where (b.kcg=?) and (substring(b.mag,1,1)='M') and (a.itemno=?) and (c.vid=1)"
                                " and (a.kol_vl>0)",
                                {lastYear, itemno}));
        q.next();
        return std::pair{cur(q.value(0)), cur(q.value(1))};
    };
    const bool shop = d.mag.startsWith(u'P');
    return resaveLines(conn, s, d, [&](PassLine& l) {
        if (l.itemno.isEmpty())
            return false;
        Currency price;
        // A quantity of 0 would make the division impossible and is skipped. A negative one is
        // allowed: -100 over -4 gives 25, whereas -50 over 5 gives -10 and is raised to 0.
        if (const auto [kol, saldo] = closing(l.itemno, l.lot); kol != Currency())
            price = std::max(Currency(), (saldo / kol).roundTo(4));
        // Reached also when the closing price was raised to or rounded to 0, not just when there
        // was no stock.
        if (price == Currency()) {
            if (const auto [kol, value] = purchases(l.itemno); kol > Currency())
                price = (value / kol).roundTo(4);
        }
        if (shop)
            return true;   // saved as it stands
        PriceLine& p = l.price;
        // Set together with the price, so the line carries the item's percentage and not the one
        // it was stored with.
        p.ddvp = l.ddvpp;
        p.cena01 = price;
        p.iznos01 = (price * p.kol0).roundTo(4);
        l.cena1 = p.cena01;
        l.iznos1 = p.iznos01;
        return true;
    });
}

// Returns 0 without touching a line unless the document is of kind popis and its warehouse has vid
// P.
int countRetailPrices(data::Connection& conn, const data::Session& s, const QString& key)
{
    const StoredDocument d = storedDocument(conn, key);
    if (!d.found || d.dok != u"popis")
        return 0;
    const WarehouseInfo w = warehouseInfo(conn, s, d.mag);
    if (w.vid != u"P")
        return 0;
    // A group that isPriceGroup rejects is replaced by "1", so groupPrice is asked only for an
    // accepted group or the first one.
    const QString group = isPriceGroup(w.cgrupa) ? w.cgrupa : QStringLiteral("1");
    PriceContext pc{d.dok, d.mag, w.vid, d.fl2, d.grabat, d.flags.dol};
    return resaveLines(conn, s, d, [&](PassLine& l) {
        if (l.itemno.isEmpty())
            return false;
        // No price found means the line is left as it is, instead of having its retail price set
        // to 0.
        const auto price = groupPrice(conn, s.citemno(l.itemno), group);
        if (!price)
            return false;
        l.price.cena3 = *price;
        // Must follow the assignment, as the rule works on the line with the new cena3 in it.
        retailPriceRule(l.price, pc);
        return true;
    });
}

} // namespace kovra::goods
