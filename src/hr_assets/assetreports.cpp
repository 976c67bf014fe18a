/*
 * Reads the fixed assets and their movements into plain row lists, and turns such lists into
 * tables for printed layouts or into Excel workbooks. The query methods limit their rows to the
 * session's knig and client and return vectors; the table methods and two of the workbook methods
 * only format the vectors handed to them. urnekWorkbook stands apart: it runs its own query, adds
 * up per asset and fills a template. Running totals and group breaks compare a row with the one
 * before it, so they depend on the ORDER BY of their query.
 */
#include "hr_assets/assetreports.h"

#include "core/paths.h"
#include "core/text.h"
#include "data/connection.h"
#include "data/sql.h"
#include "ledger/reports/ledgerworkbook.h"
#include "office/desktop.h"
#include "office/workbook_template.h"

#include <QDir>
#include <QHash>
#include <QFileInfo>

namespace kovra::hr_assets {

using core::Currency;
using data::Sql;

namespace {

// The asset columns every list joins (prefix m.), then the group's.
const char* const AssetJoin =
    " FROM osn_promet p JOIN osn_maticna m ON m.knig=p.knig AND m.client=p.client AND m.kod=p.kod"
    " LEFT JOIN osn_grupi g ON g.knig=m.knig AND g.grupa=m.grupa";

// These are 15 columns, read by movementFrom from index 0. Queries that append their own columns
// find them from index 15 on, so a column added here shifts the indexes in card and postings.
const char* const MovementColumns =
    "p.idosn_promet, p.kod, p.data, p.dok, p.mesto1, p.kol1, p.mesto2, p.kol2, p.nabavna, p.ispravka, p.osnovica,"
    " p.procent, p.nalog, p.broj, p.opis";

// Sort clause for queries that use the alias m. Both variants sort by group first, which the group
// rows of bookState need, and the asset code comes last to settle equal names. urnekWorkbook
// appends further sort columns to it.
QByteArray order(bool byName)
{
    return byName ? QByteArrayLiteral(" ORDER BY m.grupa, m.zbirno, m.kod") : QByteArrayLiteral(" ORDER BY m.grupa, m.kod");
}

// Table cells take plain doubles; sums are made in Currency before this conversion, so they carry
// no binary rounding.
QVariant number(Currency c) { return c.toDouble(); }

// An invalid date becomes an empty value, so the cell stays blank.
QVariant dateOrNull(const QDate& d) { return d.isValid() ? QVariant(d) : QVariant(); }

} // namespace

AssetReports::AssetReports(data::Connection& conn, data::Session session)
    : m_conn(conn), m_session(std::move(session))
{
}

// The client's choice between sorting by name and by code. A missing client row converts to 0 and
// so gives the order by code. The value is read again on each call.
bool AssetReports::byName() const
{
    return m_conn.scalar(Sql("SELECT rediabc FROM clients WHERE knig=? AND client=?", {m_session.knig, m_session.client}))
               .toInt()
           == 1;
}

QString AssetReports::clientName() const
{
    return m_conn.scalar(Sql("SELECT cl_ime FROM clients WHERE knig=? AND client=?", {m_session.knig, m_session.client}))
        .toString();
}

// ---- lists

std::vector<SearchHit> AssetReports::search(const QString& text)
{
    // The text is converted and cut into words, and skipping empty parts means that double spaces
    // do not create a word that matches everything.
    const QStringList words = core::mb_en2(text).trimmed().split(u' ', Qt::SkipEmptyParts);
    std::vector<SearchHit> out;
    // A blank search returns nothing rather than the first 200 assets.
    if (words.isEmpty())
        return out;
    QByteArray sql = "SELECT grupa, kod, inv_broj, os_opis, opis1, knvrednost, aktivno FROM osn_maticna"
                     " WHERE knig=? AND client=?";
    QVariantList values{m_session.knig, m_session.client};
    // Adds one condition and one value per word, in step, so the placeholders and the list stay
    // aligned. The words are joined with AND and may come in any order; a word can match the code
    // or the name, as both are searched as one string.
    for (const QString& w : words) {
        sql += " AND CONCAT(kod, zbirno) LIKE ?";
        values << data::containsPattern(w);
    }
    sql += " ORDER BY grupa, zbirno, kod LIMIT 200";
    data::ResultSet rs = m_conn.query(Sql(sql, values));
    while (rs.next())
        out.push_back({rs.text(0), rs.text(1), rs.text(2), rs.text(3), rs.text(4), rs.amount(5), rs.value(6).toInt()});
    return out;
}

// Returns one line per movement, with the asset's and group's data repeated on each line. The left
// joins keep movements whose group or document kind has no record, with empty texts in their
// place. The sort by asset and then by date is what makes the running totals below correct.
std::vector<CardLine> AssetReports::card(const QString& kod1, const QString& kod2, const ActivityFilter& activity,
                                         bool description, const Progress& progress)
{
    const QByteArray sql = QByteArray("SELECT ") + MovementColumns
                           + ", m.grupa, m.os_opis, m.opis1, m.opis2, m.opis3, m.inv_broj, m.data_nab, m.nabaven,"
                             " m.stapka, m.kolicina, m.kol_ott, m.kol_otp, m.zabeleska, m.rezidualna, m.nabavna,"
                             " m.ispravka, m.knvrednost, COALESCE(g.grupa_opis,''), COALESCE(g.konto,''),"
                             " COALESCE(g.konto_d,''), COALESCE(d.opis_dok,'')"
                           + AssetJoin
                           + " LEFT JOIN osn_dok d ON d.dok=p.dok"
                             " WHERE p.knig=? AND p.client=? AND m.kod BETWEEN ? AND ? AND m.aktivno IN (?,?)"
                             " ORDER BY m.grupa, m.kod, p.data, p.dok, p.idosn_promet";
    data::ResultSet rs = m_conn.query(
        Sql(sql, {m_session.knig, m_session.client, kod1, kod2, activity.ak1(), activity.ak2()}));
    std::vector<CardLine> out;
    while (rs.next()) {
        CardLine l;
        l.move = movementFrom(rs);
        // First index after the movement columns. From here the fields are read strictly in the
        // order of the select, so a column added there needs its read at the same place here.
        int i = 15;
        Asset& a = l.asset;
        a.kod = l.move.kod;
        a.grupa = rs.text(i++);
        a.os_opis = rs.text(i++);
        a.opis1 = rs.text(i++);
        a.opis2 = rs.text(i++);
        a.opis3 = rs.text(i++);
        a.inv_broj = rs.text(i++);
        a.data_nab = rs.date(i++);
        a.nabaven = rs.text(i++);
        a.stapka = rs.amount(i++);
        a.kolicina = rs.value(i++).toInt();
        a.kol_ott = rs.value(i++).toInt();
        a.kol_otp = rs.value(i++).toInt();
        a.zabeleska = rs.text(i++);
        a.rezidualna = rs.amount(i++);
        a.nabavna = rs.amount(i++);
        a.ispravka = rs.amount(i++);
        a.knvrednost = rs.amount(i++);
        // The card names the asset by its first description, or by the
        // third with "Description".
        a.os_opis = description ? a.opis3 : a.opis1.isEmpty() ? a.os_opis : a.opis1;
        l.group.grupa = a.grupa;
        l.group.grupa_opis = rs.text(i++);
        l.group.konto = rs.text(i++);
        l.group.konto_d = rs.text(i++);
        l.opis_dok = rs.text(i++);
        // Compares with the last stored line only, which is enough because the query delivers an
        // asset's movements together.
        const bool sameAsset = !out.empty() && out.back().asset.kod == a.kod;
        if (!sameAsset && progress)
            progress(a.grupa + u' ' + a.kod);
        // Running totals that start again with each asset. A purchase of 1000 followed by a
        // depreciation of 200 gives 1000 and 0 on the first line, then 1000 and 200 on the second.
        l.cumNabavna = (sameAsset ? out.back().cumNabavna : Currency()) + l.move.nabavna;
        l.cumIspravka = (sameAsset ? out.back().cumIspravka : Currency()) + l.move.ispravka;
        out.push_back(std::move(l));
    }
    return out;
}

// Movements of one document kind, with both dates of the range included. Unlike card it keeps no
// totals, so each line stands for itself.
std::vector<PostingLine> AssetReports::postings(const QString& dok, const QDate& d1, const QDate& d2,
                                                const ActivityFilter& activity, bool description)
{
    const QByteArray sql = QByteArray("SELECT ") + MovementColumns
                           + ", m.os_opis, m.opis3, m.grupa, m.nabaven, COALESCE(g.grupa_opis,''), COALESCE(g.konto,'')"
                           + AssetJoin
                           + " WHERE p.knig=? AND p.client=? AND p.dok=? AND p.data BETWEEN ? AND ? AND m.aktivno IN (?,?)"
                             " ORDER BY m.grupa, m.kod, p.data, p.dok, p.idosn_promet";
    data::ResultSet rs = m_conn.query(
        Sql(sql, {m_session.knig, m_session.client, dok, d1, d2, activity.ak1(), activity.ak2()}));
    std::vector<PostingLine> out;
    while (rs.next()) {
        PostingLine l;
        l.move = movementFrom(rs);
        // Indexes 15 and 16 are os_opis and opis3, the first two columns after the movement's own
        // 15.
        l.os_opis = description ? rs.text(16) : rs.text(15);
        l.grupa = rs.text(17);
        l.nabaven = rs.text(18);
        l.grupa_opis = rs.text(19);
        l.konto = rs.text(20);
        out.push_back(std::move(l));
    }
    return out;
}

// Adds up the movements per voucher and asset group. The group's name and account are wrapped in
// MAX because they are not in the GROUP BY; within one group they come from the same group record,
// so MAX just returns that value.
std::vector<GroupPosting> AssetReports::postingsByGroup(const QString& dok, const QDate& d1, const QDate& d2,
                                                        const ActivityFilter& activity)
{
    const QByteArray sql = QByteArray("SELECT p.nalog, m.grupa, MAX(COALESCE(g.grupa_opis,'')), MAX(COALESCE(g.konto,'')),"
                                      " SUM(p.nabavna), SUM(p.ispravka), SUM(p.kol1), SUM(p.kol2)")
                           + AssetJoin
                           + " WHERE p.knig=? AND p.client=? AND p.dok=? AND p.data BETWEEN ? AND ? AND m.aktivno IN (?,?)"
                             " GROUP BY p.nalog, m.grupa ORDER BY p.nalog, m.grupa";
    data::ResultSet rs = m_conn.query(
        Sql(sql, {m_session.knig, m_session.client, dok, d1, d2, activity.ak1(), activity.ak2()}));
    std::vector<GroupPosting> out;
    while (rs.next())
        out.push_back({rs.text(0), rs.text(1), rs.text(2), rs.text(3), rs.amount(4), rs.amount(5), rs.value(6).toInt(),
                       rs.value(7).toInt()});
    return out;
}

// Quantity per place and asset up to and including d2, taken from the movements and not from a
// stored stock. Five pieces received at A and two of them moved to B count as 5 - 2 = 3 at A and 2
// at B. Pairs whose sum is zero or negative are dropped by the HAVING. UNION ALL matters here: a
// plain UNION would merge two equal movements into one and lose pieces.
std::vector<ListRow> AssetReports::inventory(const QDate& d2, const ActivityFilter& activity, bool withQuantities,
                                             bool description)
{
    // Pieces into a place count up, pieces out of it down; only the kinds
    // that move quantities.
    const QByteArray sql =
        QByteArray("SELECT x.mesto, o.ime_mesto, m.kod, m.inv_broj, m.os_opis, m.opis3, m.grupa,"
                   " COALESCE(g.grupa_opis,''), SUM(x.q) FROM"
                   " (SELECT p.kod, p.mesto1 AS mesto, p.kol1 AS q FROM osn_promet p JOIN osn_dok d ON d.dok=p.dok AND d.mat=1"
                   "   WHERE p.knig=? AND p.client=? AND p.data<=?"
                   "  UNION ALL SELECT p.kod, p.mesto2, -p.kol2 FROM osn_promet p JOIN osn_dok d ON d.dok=p.dok AND d.mat=1"
                   "   WHERE p.knig=? AND p.client=? AND p.data<=?) x"
                   " JOIN osn_mesto o ON o.knig=? AND o.client=? AND o.mesto=x.mesto"
                   " JOIN osn_maticna m ON m.knig=? AND m.client=? AND m.kod=x.kod"
                   " LEFT JOIN osn_grupi g ON g.knig=m.knig AND g.grupa=m.grupa"
                   " WHERE m.aktivno IN (?,?)"
                   " GROUP BY x.mesto, o.ime_mesto, m.idosn_maticna HAVING SUM(x.q) > 0")
        + (byName() ? " ORDER BY x.mesto, m.grupa, m.zbirno, m.kod" : " ORDER BY x.mesto, m.grupa, m.kod");
    const int k = m_session.knig, c = m_session.client;
    // Twelve values for twelve placeholders: key and date for each half of the union, the key
    // again for the place and for the asset, then the two activity values. The inner join on
    // osn_mesto leaves out quantities at places without a record.
    data::ResultSet rs =
        m_conn.query(Sql(sql, {k, c, d2, k, c, d2, k, c, k, c, activity.ak1(), activity.ak2()}));
    std::vector<ListRow> out;
    while (rs.next()) {
        ListRow r;
        r.mesto = rs.text(0);
        r.ime_mesto = rs.text(1);
        r.kod = rs.text(2);
        r.inv_broj = rs.text(3);
        r.os_opis = description ? rs.text(5) : rs.text(4);
        r.grupa = rs.text(6);
        r.grupa_opis = rs.text(7);
        // Without quantities the row stays on the list with 0, while the query has still checked
        // that pieces are there.
        r.kol = withQuantities ? rs.value(8).toInt() : 0;
        out.push_back(std::move(r));
    }
    return out;
}

// Values of each asset on the date d2, either asset by asset or added up per group. Cost,
// depreciation and quantity come from the movements up to that date, so an earlier d2 gives the
// state as it was then, apart from the rate and texts, which are the current ones of the asset
// record.
std::vector<ListRow> AssetReports::bookState(const QDate& d2, const BookStateOptions& o)
{
    // Divides the depreciation into earlier years and the current one. For d2 of 30 June 2024 the
    // limit is 1 January 2024, and a movement on that very day belongs to the current year.
    const QDate y1(d2.year(), 1, 1);
    const QByteArray sql =
        QByteArray("SELECT m.kod, m.inv_broj, m.os_opis, m.opis3, m.grupa, COALESCE(g.grupa_opis,''),"
                   " COALESCE(g.konto,''), m.stapka, t.kol, t.nabavna, t.ispravka0, t.ispravka1"
                   " FROM (SELECT kod, SUM(kol1 - kol2) AS kol, SUM(nabavna) AS nabavna,"
                   "   SUM(CASE WHEN data < ? THEN ispravka ELSE 0 END) AS ispravka0,"
                   "   SUM(CASE WHEN data >= ? THEN ispravka ELSE 0 END) AS ispravka1"
                   "   FROM osn_promet WHERE knig=? AND client=? AND data<=? GROUP BY kod) t"
                   " JOIN osn_maticna m ON m.knig=? AND m.client=? AND m.kod=t.kod"
                   " LEFT JOIN osn_grupi g ON g.knig=m.knig AND g.grupa=m.grupa"
                   " WHERE m.aktivno IN (?,?)")
        + order(byName());
    const int k = m_session.knig, c = m_session.client;
    // The limit is bound twice, once for each CASE, and comes ahead of the key because the CASE
    // expressions stand first in the text.
    data::ResultSet rs =
        m_conn.query(Sql(sql, {y1, y1, k, c, d2, k, c, o.activity.ak1(), o.activity.ak2()}));
    std::vector<ListRow> assets;
    while (rs.next()) {
        ListRow r;
        r.kod = rs.text(0);
        r.inv_broj = rs.text(1);
        r.os_opis = o.description ? rs.text(3) : rs.text(2);
        r.grupa = rs.text(4);
        r.grupa_opis = rs.text(5);
        r.konto = rs.text(6);
        r.stapka = rs.amount(7);
        r.kol = r.nazaliha = rs.value(8).toInt();
        r.nabavna0 = r.nabavna01 = rs.amount(9);
        r.ispravka0 = rs.amount(10);
        r.ispravka1 = rs.amount(11);
        // With a cost of 10000, 2000 depreciated in earlier years and 500 this year, the total is
        // 2500 and the book value 7500.
        r.ispravka01 = r.ispravka0 + r.ispravka1;
        r.knvrednost = r.nabavna0 - r.ispravka01;
        assets.push_back(std::move(r));
    }
    // The place is where the last piece came in (a place and a quantity).
    QHash<QString, QString> places;
    // Sorted by date and then by id, so that each insert replaces the earlier place of the same
    // asset and the latest one remains.
    data::ResultSet pl = m_conn.query(Sql("SELECT kod, mesto1 FROM osn_promet WHERE knig=? AND client=? AND data<=?"
                                          " AND kol1>0 AND mesto1<>'' ORDER BY kod, data, idosn_promet",
                                          {k, c, d2}));
    while (pl.next())
        places.insert(pl.text(0), pl.text(1));
    // Assets without such a movement get an empty place.
    for (ListRow& r : assets)
        r.mesto1 = places.value(r.kod);
    std::vector<ListRow> out;
    // The positive and zero options choose rows in this branch only; the group branch looks at
    // quantityCounts instead. With both options off the list is empty. The rows are moved out, so
    // assets must not be read after the loop.
    if (!o.byGroups) {
        for (ListRow& r : assets)
            if ((o.positive && r.kol != 0) || (o.zero && r.kol == 0))
                out.push_back(std::move(r));
        return out;
    }
    for (const ListRow& r : assets) {
        if (o.quantityCounts && r.kol <= 0)
            continue;
        // A new group row begins when the group differs from the last one written, which works
        // because the query sorts by group. Name, account and rate are taken from the group's
        // first asset that passes the test above.
        if (out.empty() || out.back().grupa != r.grupa) {
            ListRow g;
            g.grupa = r.grupa;
            g.grupa_opis = r.grupa_opis;
            g.konto = r.konto;
            g.stapka = r.stapka;
            out.push_back(std::move(g));
        }
        ListRow& g = out.back();
        g.kol += r.kol;
        g.nabavna0 += r.nabavna0;
        g.ispravka0 += r.ispravka0;
        g.ispravka1 += r.ispravka1;
        // Derived from the sums so far after each asset, so the group row is consistent whichever
        // asset turns out to be its last.
        g.nabavna01 = g.nabavna0;
        g.ispravka01 = g.ispravka0 + g.ispravka1;
        g.knvrednost = g.nabavna0 - g.ispravka01;
        g.nazaliha = r.nazaliha;
    }
    return out;
}

// Where the pieces of one asset are, over all dates. It counts in and out as inventory does, but
// differs in two ways: a place without a record is kept with an empty name, and negative sums are
// shown because the HAVING drops zero only.
std::vector<PlaceQuantity> AssetReports::distribution(const QString& kod)
{
    const QByteArray sql =
        "SELECT x.mesto, COALESCE(MAX(o.ime_mesto),''), SUM(x.q) FROM"
        " (SELECT p.mesto1 AS mesto, p.kol1 AS q FROM osn_promet p JOIN osn_dok d ON d.dok=p.dok AND d.mat=1"
        "   WHERE p.knig=? AND p.client=? AND p.kod=?"
        "  UNION ALL SELECT p.mesto2, -p.kol2 FROM osn_promet p JOIN osn_dok d ON d.dok=p.dok AND d.mat=1"
        "   WHERE p.knig=? AND p.client=? AND p.kod=?) x"
        " LEFT JOIN osn_mesto o ON o.knig=? AND o.client=? AND o.mesto=x.mesto"
        " GROUP BY x.mesto HAVING SUM(x.q) <> 0 ORDER BY x.mesto";
    const int k = m_session.knig, c = m_session.client;
    // Key and asset code for each half of the union, then the key once more for the place names.
    data::ResultSet rs = m_conn.query(Sql(sql, {k, c, kod, k, c, kod, k, c}));
    std::vector<PlaceQuantity> out;
    while (rs.next())
        out.push_back({rs.text(0), rs.text(1), rs.value(2).toInt()});
    return out;
}

// ---- layouts' tables

std::shared_ptr<report::MemorySource> AssetReports::cardTable(const std::vector<CardLine>& lines)
{
    // The names pair with the values in appendRow by position, so the two lists must change
    // together. The prefix a_ marks the amounts stored on the asset; nabavna and ispravka without
    // it belong to the movement, and the kum_ columns carry the running totals made in card.
    auto t = std::make_shared<report::MemorySource>(QStringList{
        "grupa", "grupa_opis", "kod", "os_opis", "opis1", "opis2", "opis3", "konto", "konto_d", "inv_broj", "data_nab",
        "nabaven", "stapka", "kolicina", "kol_ott", "kol_otp", "zabeleska", "rezidualna", "a_nabavna", "a_ispravka",
        "a_knvrednost", "data", "opis_dok", "nalog", "broj", "opis", "procent", "nabavna", "ispravka", "mesto1", "kol1",
        "mesto2", "kol2", "kum_nabavna", "kum_ispravka", "kum_vrednost"});
    for (const CardLine& l : lines) {
        const Asset& a = l.asset;
        const Movement& m = l.move;
        // The purchase date goes in as formatted text, empty when invalid, whereas the movement's
        // date further on stays a date value.
        t->appendRow({a.grupa, l.group.grupa_opis, a.kod, a.os_opis, a.opis1, a.opis2, a.opis3, l.group.konto,
                      l.group.konto_d, a.inv_broj, a.data_nab.isValid() ? a.data_nab.toString(QStringLiteral("dd.MM.yyyy")) : QString(), a.nabaven, number(a.stapka), a.kolicina,
                      a.kol_ott, a.kol_otp, a.zabeleska, number(a.rezidualna), number(a.nabavna), number(a.ispravka),
                      number(a.knvrednost), dateOrNull(m.data), l.opis_dok, m.nalog, m.broj, m.opis, number(m.procent),
                      number(m.nabavna), number(m.ispravka), m.mesto1, m.kol1, m.mesto2, m.kol2, number(l.cumNabavna),
                      number(l.cumIspravka), number(l.cumVrednost())});
    }
    return t;
}

std::shared_ptr<report::MemorySource> AssetReports::postingsTable(const std::vector<PostingLine>& lines)
{
    // Fifteen names matched by position with the fifteen values below. The konto column is the
    // group's account, while kod, amounts and quantities come from the movement.
    auto t = std::make_shared<report::MemorySource>(QStringList{"grupa", "grupa_opis", "konto", "kod", "os_opis", "data",
                                                                "nalog", "broj", "opis", "osnovica", "procent",
                                                                "nabavna", "ispravka", "kol1", "kol2"});
    for (const PostingLine& l : lines) {
        const Movement& m = l.move;
        t->appendRow({l.grupa, l.grupa_opis, l.konto, m.kod, l.os_opis, dateOrNull(m.data), m.nalog, m.broj, m.opis,
                      number(m.osnovica), number(m.procent), number(m.nabavna), number(m.ispravka), m.kol1, m.kol2});
    }
    return t;
}

std::shared_ptr<report::MemorySource> AssetReports::groupPostingsTable(const std::vector<GroupPosting>& rows)
{
    // The rows arrive summed and sorted by voucher from postingsByGroup; nothing is added up here.
    auto t = std::make_shared<report::MemorySource>(
        QStringList{"nalog", "grupa", "grupa_opis", "konto", "kol1", "kol2", "nabavna", "ispravka"});
    for (const GroupPosting& r : rows)
        t->appendRow({r.nalog, r.grupa, r.grupa_opis, r.konto, r.kol1, r.kol2, number(r.nabavna), number(r.ispravka)});
    return t;
}

std::shared_ptr<report::MemorySource> AssetReports::listTable(const std::vector<ListRow>& rows)
{
    // One column set takes the rows of both inventory and bookState. Inventory fills the place and
    // its name but no amounts; bookState fills the amounts and leaves mesto and ime_mesto empty,
    // giving the asset's last place in mesto1.
    auto t = std::make_shared<report::MemorySource>(QStringList{
        "mesto", "kol", "ime_mesto", "kod", "inv_broj", "os_opis", "grupa", "grupa_opis", "nabavna0", "ispravka0",
        "stapka", "ispravka1", "ispravka01", "nabavna1", "knvrednost", "nabavna01", "konto", "nazaliha", "mesto1"});
    for (const ListRow& r : rows)
        t->appendRow({r.mesto, r.kol, r.ime_mesto, r.kod, r.inv_broj, r.os_opis, r.grupa, r.grupa_opis,
                      number(r.nabavna0), number(r.ispravka0), number(r.stapka), number(r.ispravka1),
                      number(r.ispravka01), number(r.nabavna1), number(r.knvrednost), number(r.nabavna01), r.konto,
                      r.nazaliha, r.mesto1});
    return t;
}

// ---- workbooks

QString AssetReports::bookStateWorkbook(const std::vector<ListRow>& rows)
{
    // Expects rows sorted by group, since a title is written whenever the group changes; unsorted
    // rows would repeat titles.
    ledger::LedgerWorkbook wb;
    wb.heading(1, 1, QStringLiteral("Листа на основни средства"));
    wb.widths({{1, 10}, {2, 6}, {3, 35}, {4, 12}, {5, 12}, {6, 12}, {7, 12}, {8, 4}, {9, 12}, {10, 12}, {11, 12}});
    int col = 1;
    // Row 4 holds the lower half of the headings. The four texts set in row 3 below are the upper
    // half for columns 6, 9, 10 and 11, so both rows have to be read together.
    for (const char* h : {"Код", "Инв.број", "Име на основното средство", "Количина", "Попис", "Набавна", "Исправка",
                          "Стапка", "година", "исправка", "вредност", "Локација"})
        wb.heading(4, col++, QString::fromUtf8(h));
    wb.heading(3, 6, QStringLiteral("Претходна година"));
    wb.heading(3, 9, QStringLiteral("Исправка тековна"));
    wb.heading(3, 10, QStringLiteral("Вкупно"));
    wb.heading(3, 11, QStringLiteral("Книговодствена"));
    wb.boldRow(3);
    wb.boldRow(4);
    int row = 4;
    QString group;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const ListRow& r = rows[i];
        // The test for i == 0 gives the first row its title even if its group equals the initial
        // value of the variable.
        if (i == 0 || r.grupa != group) {
            group = r.grupa;
            // Leaves one blank row before each title. The first title lands in row 6 and its
            // assets start in row 7; with two assets there, the next title is in row 10.
            row += 2;
            wb.text(row, 1, r.grupa_opis);
            wb.sheet().style(row, 1).bold = true;
        }
        ++row;
        wb.text(row, 1, r.kod);
        wb.text(row, 2, r.inv_broj);
        wb.text(row, 3, r.os_opis);
        // Column 5 gets no value, so the cells under the count heading stay blank.
        wb.number(row, 4, r.nazaliha);
        wb.amount(row, 6, r.nabavna0);
        wb.amount(row, 7, r.ispravka0);
        // Written as a whole number, so a rate with decimals appears rounded in this list.
        wb.number(row, 8, r.stapka.roundToUnits());
        wb.amount(row, 9, r.ispravka1);
        wb.amount(row, 10, r.ispravka01);
        wb.amount(row, 11, r.knvrednost);
        wb.text(row, 12, r.mesto1);
    }
    return wb.save(QStringLiteral("Kovra_Osnovni_sredstva"));
}

QString AssetReports::postingsWorkbook(const std::vector<PostingLine>& lines, const QString& kindName)
{
    // Prints the lines in the order given, one row per movement, with no group titles or totals.
    // kindName ends the title and has no influence on which lines are shown.
    ledger::LedgerWorkbook wb;
    wb.heading(1, 1, QStringLiteral("Листа на пединечни книжења ") + kindName);
    wb.widths({{1, 10}, {2, 10}, {3, 35}, {4, 12}, {5, 12}, {6, 12}, {7, 12}, {8, 12}});
    int col = 1;
    for (const char* h : {"Дата", "Код", "Име на основното средство", "Група", "Основица", "Процент", "Набавка", "Исправка"})
        wb.heading(4, col++, QString::fromUtf8(h));
    wb.boldRow(3);
    wb.boldRow(4);
    int row = 5;
    for (const PostingLine& l : lines) {
        // Set as a date value and not as text, unlike the code and names beside it.
        wb.sheet().setValue(row, 1, l.move.data);
        wb.text(row, 2, l.move.kod);
        wb.text(row, 3, l.os_opis);
        wb.text(row, 4, l.grupa);
        wb.amount(row, 5, l.move.osnovica);
        wb.amount(row, 6, l.move.procent);
        wb.amount(row, 7, l.move.nabavna);
        wb.amount(row, 8, l.move.ispravka);
        ++row;
    }
    return wb.save(QStringLiteral("Kovra_Osnovni_sredstva Knizenja"));
}

// Year, client number and the first 15 characters of the client's name, so files of different
// years or clients can be told apart. For client 7 in 2024 the name begins with "2024 7 ".
QString AssetReports::urnekFileName() const
{
    return QString::number(m_session.godina) + u' ' + QString::number(m_session.client) + u' '
           + clientName().left(15) + QStringLiteral(" Urnek_OS.xlsx");
}

// Fills the first sheet of the template with one row per active asset, saves the result as a
// temporary file and opens it on the desktop before returning its path. An empty result means that
// the template is not in the folder; in that case no query is run.
std::optional<QString> AssetReports::urnekWorkbook(const QString& templatesDir)
{
    const QString templatePath = QDir(templatesDir).filePath(QStringLiteral("Urnek_OS.xlsx"));
    if (!QFileInfo(templatePath).isFile())
        return std::nullopt;
    office::WorkbookTemplate wb = office::WorkbookTemplate::open(templatePath);
    const QString sheet = wb.sheetNames().value(0);

    // The active assets' movements to the end of the session year, group by
    // group in the group list's order, the assets in the list's order.
    const QDate y1(m_session.godina, 1, 1), y2(m_session.godina, 12, 31);
    // The movement columns appended to the sort put an asset's movements in date order. The first
    // and last dates collected below depend on that, as does the latest revaluation rate.
    const QByteArray sql = QByteArray("SELECT m.kod, m.inv_broj, m.os_opis, m.grupa, COALESCE(g.grupa_opis,''),"
                                      " m.stapka, COALESCE(g.kontonab,''), COALESCE(g.konto,''), p.data, p.dok,"
                                      " p.nabavna, p.ispravka, p.procent")
                           + AssetJoin + " WHERE p.knig=? AND p.client=? AND m.aktivno=1 AND p.data<=?"
                           + order(byName()) + ", p.data, p.dok, p.idosn_promet";
    data::ResultSet rs = m_conn.query(Sql(sql, {m_session.knig, m_session.client, y2}));

    // Totals of one asset. The pairs ending in Before and Year are divided at 1 January of the
    // session year, while book and the dates cover both periods.
    struct Sums {
        QString kod, inv_broj, os_opis, grupa2, kontonab, konto;
        Currency stapka, nabBefore, otpBefore, nabYear, otpYear, revNBefore, revIBefore, revNYear, revIYear, lastRev,
            book;
        QDate firstMove, lastNab, lastOut;
    };
    std::vector<Sums> assets;
    while (rs.next()) {
        // Starts a new asset when the code changes. Its first row is its earliest movement, so
        // firstMove can be set right here.
        if (assets.empty() || assets.back().kod != rs.text(0)) {
            Sums s;
            s.kod = rs.text(0);
            s.inv_broj = rs.text(1);
            s.os_opis = rs.text(2);
            s.grupa2 = rs.text(3) + QStringLiteral(" - ") + rs.text(4);
            s.stapka = rs.amount(5);
            s.kontonab = rs.text(6);
            s.konto = rs.text(7);
            s.firstMove = rs.date(8);
            assets.push_back(std::move(s));
        }
        Sums& s = assets.back();
        const QDate d = rs.date(8);
        const QString dok = rs.text(9);
        const Currency n = rs.amount(10), i = rs.amount(11);
        const bool before = d < y1;
        // The kind decides which sum a movement joins: NAB adds cost, OTP adds the written-down
        // amount and REV adds both of its own. Other kinds, such as the AMO rows that
        // postingPreview reads, match no branch and show up in book alone.
        if (dok == u"NAB") {
            (before ? s.nabBefore : s.nabYear) += n;
            // Overwritten by each later purchase, so the latest one remains.
            s.lastNab = d;
        } else if (dok == u"OTP") {
            (before ? s.otpBefore : s.otpYear) += i;
        } else if (dok == u"REV") {
            (before ? s.revNBefore : s.revNYear) += n;
            (before ? s.revIBefore : s.revIYear) += i;
            s.lastRev = rs.amount(12);
        }
        if (dok == u"OTP" || dok == u"OTT")
            s.lastOut = d;
        // Runs for every kind of movement: a cost of 1000 and a later depreciation of 200 leave
        // 800, also when the second has no column of its own.
        s.book += n - i;
    }

    // Row 1 is left as the template has it, and the assets follow from row 2 without gaps.
    int row = 2;
    for (const Sums& s : assets) {
        const auto put = [&](int col, const QVariant& v) { wb.setValue(sheet, row, col, v); };
        // Falls back to the asset code when there is no inventory number, so the first column
        // still identifies the asset.
        put(1, s.inv_broj.isEmpty() ? s.kod : s.inv_broj);
        put(2, s.os_opis);
        put(3, s.grupa2);
        put(4, s.stapka.toDouble());
        // An asset without a purchase movement shows the date of its first movement instead.
        put(5, s.lastNab.isValid() ? s.lastNab : s.firstMove);
        put(7, s.nabBefore.toDouble());
        put(8, s.otpBefore.toDouble());
        put(9, s.nabYear.toDouble());
        put(10, s.otpYear.toDouble());
        const Currency written = s.otpBefore + s.otpYear, cost = s.nabBefore + s.nabYear;
        put(11, written.toDouble());
        // Written-down amount as a percentage of cost: 300 of 1200 gives 300 * 100 / 1200 = 25.
        // Without a positive cost the division is skipped and the cell keeps what the template
        // holds.
        if (cost > Currency())
            put(12, (written * Currency::fromUnits(100) / cost).toDouble());
        put(13, s.revNBefore.toDouble());
        put(14, s.revIBefore.toDouble());
        put(15, s.revNYear.toDouble());
        put(16, s.revIYear.toDouble());
        put(17, (s.revNBefore + s.revNYear).toDouble());
        put(18, (s.revIBefore + s.revIYear).toDouble());
        put(19, s.lastRev.toDouble());
        put(20, s.book.toDouble());
        // The date and the mark in column 25 go together and are written only for assets with an
        // OTP or OTT movement.
        if (s.lastOut.isValid()) {
            put(21, s.lastOut);
            put(25, QStringLiteral("Da"));
        }
        put(22, s.kontonab);
        put(23, s.konto);
        ++row;
    }
    const QString path = core::paths::tempFile(urnekFileName());
    // The file has to be saved before the desktop is asked to open it.
    wb.saveAs(path);
    office::Desktop::instance().openFile(path);
    return path;
}

} // namespace kovra::hr_assets
