#include "stockreports/coloursizes.h"

#include "data/connection.h"
#include "data/rawnumbers.h"
#include "data/fields.h"
#include "data/memrows.h"
#include "data/memtable.h"
#include "data/sql.h"
#include "goods/reports/dm1_goods_reports.h"

#include <QHash>
#include <QScopeGuard>

#include <algorithm>
#include <array>
#include <charconv>
#include <deque>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace kovra::stockreports {

using core::Currency;
using data::F;

namespace {

constexpr int kSizes = 16;
using Sizes = std::array<qint64, kSizes>;

QString sizeColumns(const char* expression)
{
    QStringList cols;
    for (int i = 1; i <= kSizes; ++i)
        cols << QString::fromLatin1(expression).arg(i);
    return cols.join(u',');
}

// The colour rows' lines: document lines with their header, kind and
// colour/size rows.
const char* const kColourLines = " from dok2 l join dok1 h on (h.dokbroj1=l.dokbroj1) join dok k on (k.dok=h.dok)"
                                 " join sizeskol d on (d.iddok2=l.iddok2)";

// The names of the sizes of every registered size group, columns 1 to 16; a
// size row outside them names no column and is passed over.
QHash<QString, std::array<QString, kSizes>> sizeNames(data::Connection& conn)
{
    QHash<QString, std::array<QString, kSizes>> names;
    auto rs = conn.query(data::Sql("select b.vidsize, b.red, b.isize from sizes2 b join sizes1 a on (a.vidsize=b.vidsize)"
                                   " where (b.red between 1 and 16) order by b.vidsize, b.red"));
    while (rs.next())
        names[rs.text(0)][rs.value(1).toInt() - 1] = rs.text(2);
    return names;
}

// The client's colour names, the first row of a code counting.
QHash<QString, QString> colourNames(data::Connection& conn, const data::Session& s)
{
    QHash<QString, QString> names;
    auto rs = conn.query(
        data::Sql("select icolor, opis_color from colors where (knig=?) and (client=?) order by idcolors", {s.knig, s.client}));
    while (rs.next())
        if (!names.contains(rs.text(0)))
            names.insert(rs.text(0), rs.text(1));
    return names;
}

// The later of the dates a query's rows give each item.
QHash<QString, QDate> latest(data::Query& q)
{
    QHash<QString, QDate> out;
    q.open();
    for (q.first(); !q.eof(); q.next()) {
        const QString k = F(q, "itemno")->asString();
        const QDate d = F(q, "data")->asDate();
        if (d.isValid() && (!out.contains(k) || out.value(k) < d))
            out.insert(k, d);
    }
    q.close();
    return out;
}

struct ColourRow {
    QString itemno, icolor;
    Sizes k{}, n{}, s{};
    QDate data1, data2;
};

// The colour rows into Mcs2 in one step. Mcs2 sums each row's n, k and s
// into kvlez, kizlez and ksaldo as a row is posted; rows handed over whole
// get those sums here.
void writeColours(data::MemTable& Mcs2, const std::vector<const ColourRow*>& rows,
                  const QHash<QString, QString>& names)
{
    data::MemRows out(Mcs2);
    const int itemno = out.column(QLatin1StringView("itemno")), icolor = out.column(QLatin1StringView("icolor")),
              opiscolor = out.column(QLatin1StringView("opiscolor")), data1 = out.column(QLatin1StringView("data1")),
              data2 = out.column(QLatin1StringView("data2")), kvlez = out.column(QLatin1StringView("kvlez")),
              kizlez = out.column(QLatin1StringView("kizlez")), ksaldo = out.column(QLatin1StringView("ksaldo"));
    std::array<int, kSizes> k{}, n{}, sz{};
    for (int i = 0; i < kSizes; ++i) {
        const QByteArray at = QByteArray::number(i + 1);
        k[i] = out.column(QLatin1StringView(QByteArray("k") + at));
        n[i] = out.column(QLatin1StringView(QByteArray("n") + at));
        sz[i] = out.column(QLatin1StringView(QByteArray("s") + at));
    }
    auto total = [](const Sizes& v) {
        int sum = 0;
        for (qint64 q : v)
            sum += int(q);
        return sum;
    };
    for (const ColourRow* row : rows) {
        const ColourRow& r = *row;
        out.setText(itemno, r.itemno);
        out.setText(icolor, r.icolor);
        out.setText(opiscolor, names.value(r.icolor));
        for (int i = 0; i < kSizes; ++i) {
            out.setInteger(k[i], r.k[i]);
            out.setInteger(n[i], r.n[i]);
            out.setInteger(sz[i], r.s[i]);
        }
        out.setInteger(kvlez, total(r.n));
        out.setInteger(kizlez, total(r.k));
        out.setInteger(ksaldo, total(r.s));
        if (r.data1.isValid())
            out.set(data1, r.data1);
        if (r.data2.isValid())
            out.set(data2, r.data2);
        out.appendRow();
    }
    out.moveInto(Mcs2);
}

// Item rows of the stock-list table built whole: the item's fields and the
// names of its sizes (isize1..isize16, all empty for an item without a size
// group); the caller sets the quantities and appends the row.
class ItemRows {
public:
    ItemRows(data::MemTable& table, const QHash<QString, std::array<QString, kSizes>>& sizes)
        : out(table), m_sizes(sizes)
    {
        for (int i = 0; i < kSizes; ++i)
            m_isize[i] = out.column(QLatin1StringView(QByteArray("isize") + QByteArray::number(i + 1)));
    }
    void item(const StockListItem& it)
    {
        out.setText(m_grp, it.grp);
        out.setText(m_grupa, it.grupa_opis);
        out.setText(m_itemno, it.itemno);
        out.setText(m_em, it.em);
        out.setText(m_opis, it.opis_item);
        const auto found = m_sizes.constFind(it.vidsize);
        for (int i = 0; i < kSizes; ++i)
            out.setText(m_isize[i], found == m_sizes.constEnd() ? QString() : (*found)[i]);
    }
    int column(const char* name) const { return out.column(QLatin1StringView(name)); }

    data::MemRows out;

private:
    const QHash<QString, std::array<QString, kSizes>>& m_sizes;
    const int m_grp = column("grp"), m_grupa = column("grupa_opis"), m_itemno = column("itemno"),
              m_em = column("em"), m_opis = column("opis_item");
    std::array<int, kSizes> m_isize{};
};

} // namespace

QString colourModeText(ColourMode mode)
{
    switch (mode) {
    case ColourMode::In:
        return QStringLiteral("Влез");
    case ColourMode::Out:
        return QStringLiteral("Излез");
    case ColourMode::Balance:
        break;
    }
    return QStringLiteral("Состојба");
}

ColourSigns colourSigns(ColourMode mode)
{
    switch (mode) {
    case ColourMode::In:
        return {1, 0, -1};
    case ColourMode::Out:
        return {0, -1, 0};
    case ColourMode::Balance:
        break;
    }
    return {1, -1, -1};
}

ColourSizeLists::ColourSizeLists(data::Connection& conn, goods::Dm1GoodsReports& reports)
    : m_conn(conn), m_reports(reports)
{
    Qdatanab.setConnection(&conn);
    Qdatanab.setReadOnly(true);
    const QString lines = QStringLiteral(" from dok2 l join dok1 h on (h.dokbroj1=l.dokbroj1) join dok k on (k.dok=h.dok)"
                                         " where (h.kcg=:kcg) and (k.mat=1) and (h.data<=:d2) and (l.itemno<>'')");
    Qdatanab.setObjectName(QStringLiteral("Qdatanab"));
    Qdatanab.setSql(QStringList{
        QStringLiteral("select l.itemno, max(h.data) as data") + lines
            + QStringLiteral(" and (h.mag=:mag) and (k.vid in (1,2)) group by l.itemno"),
        QStringLiteral("union all"),
        QStringLiteral("select l.itemno, max(h.data) as data") + lines
            + QStringLiteral(" and (h.mag2=:mag) and (k.vid=2) group by l.itemno"),
        QStringLiteral("order by itemno")});
}

namespace {

// One colour row of the warehouse as read: from its own document (`own`)
// or a transfer in, with its sign, the header's date, the kind's class and
// stock flag, whether it is a retail turnover or dispatch note, its sizes.
struct ColourLine {
    bool own = false, sale = false;
    int vi = 0, vid = 0, mat = 0;
    QDate data;
    Sizes k{};
};

// An item and colour with its sums; n, s, k say which of them a row
// counted towards.
struct ColourEntry {
    QByteArray ikey, ckey;
    ColourRow row;
    bool n = false, s = false, k = false;
};

// A warehouse's entries as read, and the same in the server's order of item
// and colour. An entry is some 500 bytes: they grow in a deque, which does
// not move them (a vector's growth copied them all into fresh memory, each
// page of it faulted in), and the order is kept apart (sorting the entries
// themselves moved each of them a score of times).
struct ColourEntries {
    std::deque<ColourEntry> read;
    std::vector<ColourEntry*> ordered;
};

// Whether a row counts for a mode's signs: an own row of a stock-moving
// kind with sign vi1 or vi2 (each size times its sign), a transfer in with
// sign vi3 (its sizes as they stand).
bool counts(const ColourLine& l, ColourSigns g)
{
    return l.own ? (l.vid == 1 || l.vid == 2) && (l.vi == g.vi1 || l.vi == g.vi2) : l.vi == g.vi3;
}
void add(Sizes& sums, const ColourLine& l)
{
    for (int i = 0; i < kSizes; ++i)
        sums[i] += l.own ? l.k[i] * l.vi : l.k[i];
}

// The colour rows of warehouse `mag` (its own stock-moving documents,
// retail turnovers and dispatch notes, and the transfers in), in `d1`..`d2`
// when given, read once row by row and handed to `take` with the entry of
// their item and colour. Summing here rather than grouping on the server
// spares it a temporary table of every item and colour. Fills `out`, its
// order the server's order of item and colour (by the collation keys it
// returns with each row: codes it takes as one share an entry).
void readColours(data::Connection& conn, const data::Session& s, const QString& mag,
                 const std::optional<std::pair<QDate, QDate>>& period,
                 const std::function<void(ColourEntry&, const ColourLine&)>& take, ColourEntries& out)
{
    const QString dates = period ? QStringLiteral(" and (h.data between :d1 and :d2)") : QString();
    const QString select = QStringLiteral("select weight_string(rtrim(l.itemno)), weight_string(rtrim(d.icolor)),"
                                          " l.itemno, d.icolor, %1, d.vi, h.data, k.vid, k.mat,"
                                          " (h.dok in ('DP','isk')), ")
                           + sizeColumns("d.k%1") + QLatin1String(kColourLines);
    data::Sql sql(select.arg(1)
                  + QStringLiteral(" where (h.kcg=:kcg) and (h.mag=:mag) and (d.icolor>'')"
                                   " and ((k.vid in (1,2)) or (h.dok in ('DP','isk')))")
                  + dates + QStringLiteral(" union all ") + select.arg(0)
                  + QStringLiteral(" where (h.kcg=:kcg) and (h.mag2=:mag) and (k.vid=2) and (d.icolor>'')") + dates);
    sql.bind("kcg", s.kcg()).bind("mag", mag);
    if (period)
        sql.bind("d1", period->first).bind("d2", period->second);
    auto rs = conn.query(sql);

    std::deque<ColourEntry>& entries = out.read;
    entries.clear();
    QHash<QByteArray, ColourEntry*> index;
    // One key buffer for every row: a row copies its keys only when it
    // starts an entry.
    QByteArray both;
    ColourLine l;
    while (rs.next()) {
        const qsizetype ilen = qsizetype(rs.rawLength(0)), clen = qsizetype(rs.rawLength(1));
        char digits[24];
        both.truncate(0);
        both.append(digits, std::to_chars(digits, digits + sizeof digits, ilen).ptr - digits);
        both.append(':');
        both.append(rs.rawData(0), ilen);
        both.append(rs.rawData(1), clen);
        auto found = index.constFind(both);
        if (found == index.constEnd()) {
            ColourEntry& e = entries.emplace_back();
            found = index.insert(both, &e);
            e.ikey = QByteArray(rs.rawData(0), ilen);
            e.ckey = QByteArray(rs.rawData(1), clen);
            e.row.itemno = rs.text(2);
            e.row.icolor = rs.text(3);
        }
        l.own = data::wholeNumber(rs, 4) == 1;
        l.vi = int(data::wholeNumber(rs, 5));
        l.data = rs.date(6);
        l.vid = int(data::wholeNumber(rs, 7));
        l.mat = int(data::wholeNumber(rs, 8));
        l.sale = data::wholeNumber(rs, 9) == 1;
        for (int i = 0; i < kSizes; ++i)
            l.k[i] = data::wholeNumber(rs, 10 + i);
        take(**found, l);
    }
    out.ordered.clear();
    out.ordered.reserve(entries.size());
    for (ColourEntry& e : entries)
        out.ordered.push_back(&e);
    std::sort(out.ordered.begin(), out.ordered.end(), [](const ColourEntry* a, const ColourEntry* b) {
        const int byItem = a->ikey.compare(b->ikey);
        return byItem != 0 ? byItem < 0 : a->ckey < b->ckey;
    });
}

// The analysis' colour rows: per item and colour the intake (n) and the
// balance (s) from `y1` to `d2`, the outgoing quantity of `d1`..`d2` (k,
// positive), data1 the last intake to `d2`, data2 the last retail turnover
// or dispatch note. In the order the runs of intake, balance and outgoing
// quantity, each by item and colour, first name them; data1 on a row with
// intake, data2 on one with a balance. The rows are `entries`'.
std::vector<const ColourRow*> analysisColours(data::Connection& conn, const data::Session& s, const QString& mag,
                                              const QDate& y1, const QDate& d1, const QDate& d2,
                                              ColourEntries& entries)
{
    const ColourSigns in = colourSigns(ColourMode::In), balance = colourSigns(ColourMode::Balance),
                      out = colourSigns(ColourMode::Out);
    auto later = [](QDate& kept, const QDate& d) {
        if (d.isValid() && (!kept.isValid() || kept < d))
            kept = d;
    };
    readColours(
        conn, s, mag, std::nullopt,
        [&](ColourEntry& e, const ColourLine& l) {
            const bool year = l.data >= y1 && l.data <= d2;
            if (year && counts(l, in)) {
                e.n = true;
                add(e.row.n, l);
            }
            if (year && counts(l, balance)) {
                e.s = true;
                add(e.row.s, l);
            }
            if (l.data >= d1 && l.data <= d2 && counts(l, out)) {
                e.k = true;
                add(e.row.k, l);
            }
            if (l.mat == 1 && l.data <= d2 && (!l.own || l.vid == 1))
                later(e.row.data1, l.data);
            if (l.own && l.sale)
                later(e.row.data2, l.data);
        },
        entries);
    std::vector<const ColourRow*> rows;
    rows.reserve(entries.ordered.size());
    auto take = [&rows](ColourEntry& e) {
        if (!e.n)
            e.row.data1 = QDate();
        if (!e.s)
            e.row.data2 = QDate();
        for (qint64& v : e.row.k)
            v = -v;
        rows.push_back(&e.row);
    };
    for (ColourEntry* e : entries.ordered)
        if (e->n)
            take(*e);
    for (ColourEntry* e : entries.ordered)
        if (e->s && !e->n)
            take(*e);
    for (ColourEntry* e : entries.ordered)
        if (e->k && !e->n && !e->s)
            take(*e);
    return rows;
}

} // namespace

int ColourSizeLists::fillList(data::MemTable& Mvlezizlez, data::MemTable& Mcs2, const data::Session& s,
                              const StockListFilter& f, ColourMode mode, bool onlyMoving)
{
    const auto sizes = sizeNames(m_conn);
    Mcs2.disableControls();
    const auto enable = qScopeGuard([&Mcs2] { Mcs2.enableControls(); });
    Mcs2.emptyTable();

    StockListFilter items = f;
    items.applyServices = false;
    items.applySign = false;
    Mvlezizlez.disableControls();
    const auto enableItems = qScopeGuard([&Mvlezizlez] { Mvlezizlez.enableControls(); });
    ItemRows out(Mvlezizlez, sizes);
    const int brend = out.column("brend"), ddvt = out.column("ddvt"), tezina = out.column("tezina"),
              kvlez = out.column("kvlez"), kizlez = out.column("kizlez"), ksaldo = out.column("ksaldo"),
              dolguva = out.column("dolguva"), pobaruva = out.column("pobaruva"), saldo = out.column("saldo"),
              cena = out.column("cena");
    int rows = 0;
    walkStockList(m_reports, s, items, [&](const StockListItem& it) {
        const Currency q = mode == ColourMode::In ? it.kvlez : mode == ColourMode::Out ? it.kizlez : it.ksaldo();
        if ((onlyMoving && q == Currency()) || !signPasses(f, q))
            return;
        out.item(it);
        out.out.set(brend, it.brend);
        out.out.set(ddvt, it.ddvt);
        out.out.setAmount(tezina, it.tezina);
        out.out.setAmount(kvlez, it.kvlez);
        out.out.setAmount(kizlez, it.kizlez);
        out.out.setAmount(ksaldo, q);
        out.out.setAmount(dolguva, it.dolguva);
        out.out.setAmount(pobaruva, it.pobaruva);
        out.out.setAmount(saldo, it.saldo());
        out.out.setAmount(cena, it.cena);
        out.out.appendRow();
        ++rows;
    });
    out.out.moveInto(Mvlezizlez);

    const ColourSigns signs = colourSigns(mode);
    ColourEntries entries;
    readColours(
        m_conn, s, f.mag, std::pair{f.d1, f.d2},
        [signs](ColourEntry& e, const ColourLine& l) {
            if (!counts(l, signs))
                return;
            e.k = true;
            add(e.row.k, l);
        },
        entries);
    std::vector<const ColourRow*> colours;
    colours.reserve(entries.ordered.size());
    for (ColourEntry* e : entries.ordered)
        if (e->k) {
            // Issues shown positive.
            if (mode == ColourMode::Out)
                for (qint64& v : e->row.k)
                    v = -v;
            colours.push_back(&e->row);
        }
    writeColours(Mcs2, colours, colourNames(m_conn, s));
    return rows;
}

int ColourSizeLists::fillAnalysis(data::MemTable& Mvlezizlez, data::MemTable& Mcs2, const data::Session& s,
                                  const StockListFilter& f)
{
    const QDate yearStart(s.godina, 1, 1);
    const auto sizes = sizeNames(m_conn);
    Qdatanab.close();
    Qdatanab.setParam(QStringLiteral("kcg"), s.kcg());
    Qdatanab.setParam(QStringLiteral("mag"), f.mag);
    Qdatanab.setParam(QStringLiteral("d2"), f.d2);
    const QHash<QString, QDate> itemDates = latest(Qdatanab);

    // Item rows: the year to the period's end, then the period's items.
    struct ItemRow {
        StockListItem item;
        Currency kvlez, kizlez, ksaldo;
        QDate data;
    };
    std::vector<ItemRow> items;
    QHash<QString, size_t> byItem;
    StockListFilter groupsOnly = f;
    groupsOnly.applyServices = false;
    groupsOnly.applySign = false;
    groupsOnly.applyVat = false;
    auto walk = [&](const QDate& d1, const std::function<void(const StockListItem&)>& take) {
        StockListFilter range = groupsOnly;
        range.d1 = d1;
        walkStockList(m_reports, s, range, take);
    };
    auto itemRow = [&](const StockListItem& it) -> ItemRow& {
        auto found = byItem.constFind(it.itemno);
        if (found == byItem.constEnd()) {
            found = byItem.insert(it.itemno, items.size());
            ItemRow row;
            row.item = it;
            items.push_back(row);
        }
        return items[*found];
    };
    // A period from 1 January is the year's pass: its outgoing quantities
    // come with it.
    const bool fromYearStart = f.d1 == yearStart;
    walk(yearStart, [&](const StockListItem& it) {
        ItemRow& r = itemRow(it);
        r.kvlez = it.kvlez;
        r.ksaldo = it.ksaldo();
        r.data = itemDates.value(it.itemno);
        if (fromYearStart)
            r.kizlez = it.kizlez;
    });
    if (!fromYearStart)
        walk(f.d1, [&](const StockListItem& it) { itemRow(it).kizlez = it.kizlez; });
    ColourEntries entries;
    const std::vector<const ColourRow*> colours = analysisColours(m_conn, s, f.mag, yearStart, f.d1, f.d2, entries);

    Mvlezizlez.disableControls();
    const auto enableItems = qScopeGuard([&Mvlezizlez] { Mvlezizlez.enableControls(); });
    ItemRows out(Mvlezizlez, sizes);
    const int kvlez = out.column("kvlez"), kizlez = out.column("kizlez"), ksaldo = out.column("ksaldo"),
              data = out.column("data");
    for (const ItemRow& r : items) {
        out.item(r.item);
        out.out.setAmount(kvlez, r.kvlez);
        out.out.setAmount(kizlez, r.kizlez);
        out.out.setAmount(ksaldo, r.ksaldo);
        if (r.data.isValid())
            out.out.set(data, r.data);
        out.out.appendRow();
    }
    out.out.moveInto(Mvlezizlez);

    Mcs2.disableControls();
    const auto enable = qScopeGuard([&Mcs2] { Mcs2.enableControls(); });
    writeColours(Mcs2, colours, colourNames(m_conn, s));
    return int(items.size());
}

} // namespace kovra::stockreports
