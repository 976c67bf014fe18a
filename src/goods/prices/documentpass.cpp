/*
 * Loads a stored goods document with its warehouse, kind and lines, runs the line and totals rules
 * over it, and writes the results back. There are two ways to write: resaveLines recalculates
 * lines that exist, createDocument makes a header and its lines. Both pass each line's prices
 * through saveLine, turn the result into columns with columnsOf and write through Documents. The
 * header totals come last in the same transaction, because they are summed from the lines as
 * stored. Query results are read by position, so a select list and the indexes below it have to
 * change together.
 */
#include "goods/prices/documentpass.h"

#include "data/connection.h"
#include "data/session.h"
#include "data/sql.h"
#include "data/transaction.h"
#include "goods/guards.h"
#include "goods/receipt/incoming.h"
#include "goods/receipt/incoming_lines.h"
#include "goods/receipt/totals.h"

namespace kovra::goods {

using core::Currency;
using data::Sql;

namespace {

// Goes through the value's text, so no conversion to floating point is made here; a null reaches
// fromString as an empty text.
Currency cur(const QVariant& v) { return Currency::fromString(v.toString()); }

} // namespace

// A warehouse that does not exist for this book and client leaves `found` false and the other
// fields at their defaults.
WarehouseInfo warehouseInfo(data::Connection& conn, const data::Session& s, const QString& mag)
{
    WarehouseInfo w;
    auto q = conn.query(Sql("select mag, vid, cgrupa, znak, mag_opis, f_lot from mag where (knig=?) and (client=?) and (mag=?)",
                            {s.knig, s.client, mag}));
    if (!q.next())
        return w;
    w.mag = q.text(0);
    w.vid = q.text(1);
    // Trimmed because isPriceGroup accepts a text of exactly one character, which a padded column
    // value would not be.
    w.cgrupa = q.text(2).trimmed();
    w.znak = q.text(3);
    w.mag_opis = q.text(4);
    w.f_lot = q.value(5).toInt();
    w.found = true;
    return w;
}

// The kind has to be listed for this warehouse in mag_dok and also exist in dok; if either row is
// missing, `allowed` stays false.
AllowedKind allowedKind(data::Connection& conn, const data::Session& s, const QString& mag, const QString& dok)
{
    AllowedKind k;
    auto q = conn.query(Sql("select m.magdok, m.f2, d.dok_opis, d.vid, d.mat, d.dol, d.pob, d.dol2, d.pob2"
                            " from mag_dok m join dok d on (d.dok=m.dok)"
                            " where (m.knig=?) and (m.client=?) and (m.mag=?) and (m.dok=?)",
                            {s.knig, s.client, mag, dok}));
    if (!q.next())
        return k;
    k.allowed = true;
    k.magdok = q.text(0);
    k.f2 = q.value(1).toInt();
    k.dokOpis = q.text(2);
    // Filled by position: vid, mat, dol, pob, dol2, pob2, as in the select. storedDocument fills
    // the same structure in the same order.
    k.flags = {q.value(3).toInt(), q.value(4).toInt(), q.value(5).toInt(), q.value(6).toInt(), q.value(7).toInt(),
               q.value(8).toInt()};
    return k;
}

// The digits 0 to 5 stand for the columns cena0 to cena5 that groupPrice selects.
bool isPriceGroup(const QString& cgrupa)
{
    return cgrupa.size() == 1 && cgrupa[0] >= u'0' && cgrupa[0] <= u'5';
}

std::optional<Currency> groupPrice(data::Connection& conn, const QString& citemno, const QString& cgrupa)
{
    // This test also keeps the column index below within the six selected prices.
    if (!isPriceGroup(cgrupa))
        return std::nullopt;
    auto q = conn.query(Sql("select cena0, cena1, cena2, cena3, cena4, cena5 from parts where citemno=?", {citemno}));
    if (!q.next())
        return std::nullopt;
    // The group digit is the column's position: group "3" reads value 3, which is cena3 because
    // the select starts at cena0.
    return cur(q.value(cgrupa.toInt()));
}

// Adds two views of the card: documents of the warehouse itself count kol_vl less kol_iz, and
// documents of vid 2 naming it as mag2 count kol_vl2 less kol_iz2. With 10 in and 4 out on its own
// documents and a kol_vl2 of 3 from another warehouse, the result is 9. Both dates are included,
// and no matching line gives 0.
Currency stockOnCard(data::Connection& conn, const QString& kcg, const QString& mag, const QString& itemno,
                     const QDate& d1, const QDate& d2)
{
    // It has to be `union all`: a plain union would fold equal quantities together, so two lines
    // of 5 would count as 5. The five values are passed twice, once for each half.
    const QVariant v = conn.scalar(Sql(
        "select coalesce(sum(x.q),0) from ("
        " select l.kol_vl-l.kol_iz as q from dok2 l join dok1 h on (h.dokbroj1=l.dokbroj1) join dok k on (k.dok=h.dok)"
        " where (h.kcg=?) and (h.mag=?) and (l.itemno=?) and (h.data between ? and ?) and (k.vid in (1,2))"
        " union all"
        " select l.kol_vl2-l.kol_iz2 from dok2 l join dok1 h on (h.dokbroj1=l.dokbroj1) join dok k on (k.dok=h.dok)"
        " where (h.kcg=?) and (h.mag2=?) and (l.itemno=?) and (h.data between ? and ?) and (k.vid=2)) x",
        {kcg, mag, itemno, d1, d2, kcg, mag, itemno, d1, d2}));
    return cur(v);
}

// A document whose kind is missing from dok counts as not found, while a missing warehouse row
// only leaves magsir empty.
StoredDocument storedDocument(data::Connection& conn, const QString& dokbroj1)
{
    StoredDocument d;
    auto q = conn.query(Sql("select h.iddok1, h.dokbroj1, h.mag, h.mag2, h.dok, h.data, h.nalog, h.fl2, h.grabat, h.kurs,"
                            " k.vid, k.mat, k.dol, k.pob, k.dol2, k.pob2, h.orderno, coalesce(m.magsir,'')"
                            " from dok1 h join dok k on (k.dok=h.dok) left join mag m on (m.cmag=h.cmag)"
                            " where h.dokbroj1=?",
                            {dokbroj1}));
    if (!q.next())
        return d;
    d.iddok1 = q.value(0).toLongLong();
    d.dokbroj1 = q.text(1);
    d.mag = q.text(2);
    d.mag2 = q.text(3);
    d.dok = q.text(4);
    d.data = q.value(5).toDate();
    d.nalog = q.text(6).trimmed();
    d.fl2 = q.value(7).toInt();
    d.grabat = cur(q.value(8));
    d.kurs = cur(q.value(9));
    d.flags = {q.value(10).toInt(), q.value(11).toInt(), q.value(12).toInt(), q.value(13).toInt(), q.value(14).toInt(),
               q.value(15).toInt()};
    d.orderno = q.text(16).trimmed();
    d.magsir = q.text(17).trimmed();
    d.found = true;
    return d;
}

// The left joins keep lines whose item or tariff is missing; these get 0 for the tariff values.
// Lines come in the order of iddok2.
std::vector<PassLine> storedLines(data::Connection& conn, const QString& dokbroj1)
{
    std::vector<PassLine> lines;
    auto q = conn.query(Sql("select l.iddok2, l.itemno, l.lot, l.kol0, l.cena0, l.rabatp, l.cena01, l.iznos01, l.rabatp2,"
                            " l.ddvp, l.cena02, l.iznos02, l.staracena, l.cena3, l.iznos3, coalesce(t.ddvp,0),"
                            " coalesce(p.ddvt,0), l.cena1, l.cena2, l.iznos1, l.iznos2, l.cena_m1, l.dolguva_m1,"
                            " l.pobaruva_m1"
                            " from dok2 l left join parts p on (p.citemno=l.citemno)"
                            " left join ddvtarifi t on (t.ddvt=p.ddvt)"
                            " where l.dokbroj1=? order by l.iddok2",
                            {dokbroj1}));
    while (q.next()) {
        PassLine l;
        l.iddok2 = q.value(0).toLongLong();
        l.itemno = q.text(1);
        l.lot = q.text(2);
        PriceLine& p = l.price;
        p.kol0 = cur(q.value(3));
        p.cena0 = cur(q.value(4));
        p.rabatp = cur(q.value(5));
        p.cena01 = cur(q.value(6));
        p.iznos01 = cur(q.value(7));
        p.rabatp2 = cur(q.value(8));
        p.ddvp = cur(q.value(9));
        p.cena02 = cur(q.value(10));
        p.iznos02 = cur(q.value(11));
        p.staracena = cur(q.value(12));
        p.cena3 = cur(q.value(13));
        p.iznos3 = cur(q.value(14));
        // Two rates are kept apart: price.ddvp is the one stored on the line, ddvpp the one the
        // item's tariff holds now.
        l.ddvpp = cur(q.value(15));
        l.ddvt = q.value(16).toInt();
        l.cena1 = cur(q.value(17));
        l.cena2 = cur(q.value(18));
        l.iznos1 = cur(q.value(19));
        l.iznos2 = cur(q.value(20));
        l.cena_m1 = cur(q.value(21));
        l.dolguva_m1 = cur(q.value(22));
        l.pobaruva_m1 = cur(q.value(23));
        lines.push_back(l);
    }
    return lines;
}

namespace {

// Reads the stored columns, not values held in memory. Called on the transaction's connection, it
// sees the lines written just before in that transaction.
std::vector<TotalsLine> totalsLines(data::Connection& c, const QString& dokbroj1)
{
    std::vector<TotalsLine> lines;
    auto q = c.query(Sql("select l.dolguva_m1, l.pobaruva_m1, l.dolguva_m2, l.pobaruva_m2, l.iznos1, l.iznos2, l.izn_ddv,"
                         " l.iznos3, l.izn_ddv3, l.iznos01, l.iznos02, l.prenddv, l.ddvp, coalesce(p.ddvt,0),"
                         " coalesce(p.usluga,0), coalesce(p.ctarifa,'')"
                         " from dok2 l left join parts p on (p.citemno=l.citemno) where l.dokbroj1=? order by l.iddok2",
                         {dokbroj1}));
    while (q.next()) {
        TotalsLine l;
        l.dolguva_m1 = cur(q.value(0));
        l.pobaruva_m1 = cur(q.value(1));
        l.dolguva_m2 = cur(q.value(2));
        l.pobaruva_m2 = cur(q.value(3));
        l.iznos1 = cur(q.value(4));
        l.iznos2 = cur(q.value(5));
        l.izn_ddv = cur(q.value(6));
        l.iznos3 = cur(q.value(7));
        l.izn_ddv3 = cur(q.value(8));
        l.iznos01 = cur(q.value(9));
        l.iznos02 = cur(q.value(10));
        l.prenddv = cur(q.value(11));
        l.ddvp = cur(q.value(12));
        l.ddvt = q.value(13).toInt();
        l.usluga = q.value(14).toInt() == 1;
        l.ctarifa = q.text(15);
        lines.push_back(l);
    }
    return lines;
}

// The direction decides which columns totalsColumns names, so it has to match the function that
// calculated the totals.
void writeTotals(Documents& docs, const QString& dokbroj1, const DocumentTotals& t, TotalsSums::Direction direction)
{
    Columns values;
    for (const auto& [col, v] : totalsColumns(t, direction))
        values.emplace_back(QByteArray(col), v);
    docs.updateHeader(dokbroj1, values);
}

} // namespace

// Call this after the last line change and in the same transaction, otherwise the header keeps
// sums of older lines. From `d` only the key, kind and rate are used; the amounts are read afresh.
void writeIncomingTotals(data::Connection& c, Documents& docs, const StoredDocument& d)
{
    writeTotals(docs, d.dokbroj1, incomingTotals(totalsLines(c, d.dokbroj1), d.dok, d.kurs),
                TotalsSums::Direction::Incoming);
}

// Takes the same path as the incoming totals, with the outgoing sums and their columns.
void writeOutgoingTotals(data::Connection& c, Documents& docs, const StoredDocument& d)
{
    writeTotals(docs, d.dokbroj1, outgoingTotals(totalsLines(c, d.dokbroj1), d.dok, d.kurs),
                TotalsSums::Direction::Outgoing);
}

data::WriteRule incomingRule(const data::Session& s, const QString& dokbroj1)
{
    return documentRule(s, GuardedTab::Incoming, dokbroj1, false);
}

namespace {

// The warehouse's vid is passed separately because storedDocument does not load it.
SaveContext saveContext(const StoredDocument& d, const QString& magVid)
{
    SaveContext c;
    c.dok = d.dok;
    c.magVid = magVid;
    c.fl2 = d.fl2;
    c.grabat = d.grabat;
    c.mat = d.flags.mat;
    c.dol = d.flags.dol;
    c.pob = d.flags.pob;
    return c;
}

// Lists what a save writes to a line. The tariff rate ddvpp is left out, since it is an input to
// saveLine and not part of the written row.
Columns columnsOf(const SavedLine& l)
{
    // Amounts are handed to the database as text with four decimals.
    auto v = [](Currency c) { return QVariant(c.toString(4)); };
    return {{"kol0", v(l.kol0)},         {"cena01", v(l.cena01)},     {"iznos01", v(l.iznos01)},
            {"cena02", v(l.cena02)},     {"iznos02", v(l.iznos02)},   {"cena3", v(l.cena3)},
            {"staracena", v(l.staracena)}, {"rabatp", v(l.rabatp)},   {"rabatp2", v(l.rabatp2)},
            {"ddvp", v(l.ddvp)},         {"kol_vl", v(l.kol_vl)},     {"kol_iz", v(l.kol_iz)},
            {"cena1", v(l.cena1)},       {"cena2", v(l.cena2)},       {"iznos1", v(l.iznos1)},
            {"iznos2", v(l.iznos2)},     {"izn_ddv", v(l.izn_ddv)},   {"iznos3", v(l.iznos3)},
            {"izn_ddv3", v(l.izn_ddv3)}, {"prenddv", v(l.prenddv)},   {"cena_m1", v(l.cena_m1)},
            {"dolguva_m1", v(l.dolguva_m1)}, {"pobaruva_m1", v(l.pobaruva_m1)}};
}

} // namespace

// `change` gets each line by reference, may alter it, and returns whether it is to be saved; a
// line it declines is not written, even if altered. All rows are calculated before the transaction
// opens. The result is the number of lines written.
int resaveLines(data::Connection& conn, const data::Session& s, const StoredDocument& d,
                const std::function<bool(PassLine&)>& change)
{
    const WarehouseInfo w = warehouseInfo(conn, s, d.mag);
    std::vector<std::pair<qint64, Columns>> rows;
    for (PassLine& l : storedLines(conn, d.dokbroj1)) {
        if (!change(l))
            continue;
        SavedLine saved;
        takeEntered(saved, l.price);
        saved.ddvpp = l.ddvpp;
        // columnsOf writes these columns too, so the stored values are carried over; where
        // saveLine leaves one alone, the old value goes back instead of a default.
        saved.cena1 = l.cena1;
        saved.cena2 = l.cena2;
        saved.iznos1 = l.iznos1;
        saved.iznos2 = l.iznos2;
        saved.cena_m1 = l.cena_m1;
        saved.dolguva_m1 = l.dolguva_m1;
        saved.pobaruva_m1 = l.pobaruva_m1;
        saveLine(saved, saveContext(d, w.vid));
        rows.emplace_back(l.iddok2, columnsOf(saved));
    }
    // Without a changed line no transaction is opened, and the header totals stay as they are.
    if (rows.empty())
        return 0;
    Documents docs(conn, incomingRule(s, d.dokbroj1));
    data::runTransaction(conn, [&](data::Connection& c) {
        // The lines go first because the totals are read back from them.
        docs.updateLines(rows);
        writeIncomingTotals(c, docs, d);
    });
    return int(rows.size());
}

// Looks up the tariff rate of the item and leaves the calculation to the overload below. Callers
// that already know the rate can use that overload and spare a query for each line.
Columns savedColumns(data::Connection& c, const data::Session& s, const StoredDocument& d, const QString& magVid,
                     const QString& itemno, const PriceLine& price)
{
    SavedLine saved;
    takeEntered(saved, price);
    {
        auto q = c.query(Sql("select coalesce(t.ddvp,0) from parts p left join ddvtarifi t on (t.ddvt=p.ddvt)"
                             " where p.citemno=?",
                             {s.citemno(itemno)}));
        // An item without a tariff gives 0 through coalesce; an unknown item returns no row and
        // leaves the rate at SavedLine's default.
        if (q.next())
            saved.ddvpp = cur(q.value(0));
    }
    return savedColumns(s, d, magVid, itemno, price, saved.ddvpp);
}

// Builds the full row of a new line without touching the database. In contrast to resaveLines
// there are no stored cost values to carry over, so saveLine starts from SavedLine's defaults for
// them.
Columns savedColumns(const data::Session& s, const StoredDocument& d, const QString& magVid, const QString& itemno,
                     const PriceLine& price, Currency ddvpp)
{
    SavedLine saved;
    takeEntered(saved, price);
    saved.ddvpp = ddvpp;
    saveLine(saved, saveContext(d, magVid));
    Columns row = columnsOf(saved);
    // A new row also needs its keys: book, client, year, warehouse, kind, document and item. The
    // updates in resaveLines find their line by iddok2 and leave these alone.
    row.insert(row.begin(), {{"knig", s.knig}, {"client", s.client}, {"godina", s.godina}, {"mag", d.mag},
                             {"dok", d.dok}, {"dokbroj1", d.dokbroj1}, {"itemno", itemno},
                             {"citemno", s.citemno(itemno)}});
    return row;
}

// Only gathers values already loaded and reads nothing, so the caller has to have checked that the
// warehouse was found and the kind allowed. The clock comes in as `now`, separate from the
// document date.
NewHeader newHeader(const data::Session& s, const WarehouseInfo& w, const QString& dok, const AllowedKind& k,
                    const QDateTime& now, const QDate& data)
{
    NewHeader h;
    h.knig = s.knig;
    h.client = s.client;
    h.godina = s.godina;
    h.kcg = s.kcg();
    h.mag = w.mag;
    h.magVid = w.vid;
    h.znak = w.znak;
    h.dok = dok;
    h.dokOpis = k.dokOpis;
    h.magdok = k.magdok;
    h.userId = s.userId;
    h.imarabat = k.f2;
    h.now = now;
    h.data = data;
    return h;
}

// Header, lines, the caller's `after` step and the totals share one transaction. The returned keys
// are those that Documents gave out.
CreatedDocument createDocument(data::Connection& conn, const data::Session& s, const QString& mag, const QString& dok,
                               const QDateTime& now, const QDate& data, const std::vector<NewLine>& lines,
                               const std::function<void(data::Connection&, Documents&, const CreatedDocument&)>& after)
{
    CreatedDocument out;
    const WarehouseInfo w = warehouseInfo(conn, s, mag);
    const AllowedKind k = allowedKind(conn, s, mag, dok);
    // Returns before anything is written; the caller recognises this by the empty dokbroj1.
    if (!w.found || !k.allowed)
        return out;
    const NewHeader h = newHeader(s, w, dok, k, now, data);
    data::runTransaction(conn, [&](data::Connection& c) {
        // `out` lives outside the transaction body, so a repeated run of the body has to start
        // with an empty list.
        out.lines.clear();
        // Numbers run per client-year, warehouse and kind: the first document gets 1, and after a
        // highest number of 17 comes 18. Gaps are not filled.
        const qint64 next =
            c.scalar(Sql("select coalesce(max(broj),0)+1 from dok1 where (kcg=?) and (mag=?) and (dok=?)",
                         {s.kcg(), mag, dok}))
                .toLongLong();
        // The rule carries an empty document key because the document has none yet; the lines
        // below use a rule bound to the key just created.
        const CreatedHeader created =
            Documents(c, documentRule(s, GuardedTab::Incoming, QString(), false)).create(h, next, true);
        // Key and number are taken from what create returned, not from the proposed `next`.
        out.dokbroj1 = created.dokbroj1;
        out.broj = created.broj;
        // Read back within the transaction, so the lines are calculated with the kind's flags,
        // rebate and rate as the new header holds them.
        const StoredDocument d = storedDocument(c, created.dokbroj1);
        Documents docs(c, incomingRule(s, created.dokbroj1));
        for (const NewLine& l : lines) {
            Columns row = savedColumns(c, s, d, w.vid, l.itemno, l.price);
            // An empty lot or description is left out of the row, so the insert does not name the
            // column.
            if (!l.lot.isEmpty())
                row.emplace_back("lot", l.lot);
            if (!l.opis.isEmpty())
                row.emplace_back("opis", l.opis);
            // Kept in the order of `lines`, so the caller can match each entry to the line it
            // passed in.
            out.lines.push_back(docs.addLine(row));
        }
        // Runs before the totals, so lines that `after` adds or changes through the same
        // connection are included in them.
        if (after)
            after(c, docs, out);
        writeIncomingTotals(c, docs, d);
    });
    return out;
}

} // namespace kovra::goods
