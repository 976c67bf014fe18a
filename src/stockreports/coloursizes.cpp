#include "stockreports/coloursizes.h"

#include "data/connection.h"
#include "data/fields.h"
#include "data/memrows.h"
#include "data/memtable.h"
#include "data/sql.h"
#include "goods/reports/dm1_goods_reports.h"

#include <QHash>
#include <QScopeGuard>

#include <array>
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

QString key(const QString& itemno, const QString& icolor) { return itemno + QChar(0x1f) + icolor; }

// The later of the dates a query's rows give each key (its first columns).
QHash<QString, QDate> latest(data::Query& q, bool byColour)
{
    QHash<QString, QDate> out;
    q.open();
    for (q.first(); !q.eof(); q.next()) {
        const QString k = byColour ? key(F(q, "itemno")->asString(), F(q, "icolor")->asString())
                                   : F(q, "itemno")->asString();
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

// The colour rows in order of appearance, found by item and colour.
class ColourRows {
public:
    ColourRow& row(const QString& itemno, const QString& icolor)
    {
        const QString k = key(itemno, icolor);
        auto it = m_index.constFind(k);
        if (it != m_index.constEnd())
            return m_rows[*it];
        m_index.insert(k, m_rows.size());
        ColourRow row;
        row.itemno = itemno;
        row.icolor = icolor;
        m_rows.push_back(row);
        return m_rows.back();
    }
    const std::vector<ColourRow>& rows() const { return m_rows; }

private:
    QHash<QString, size_t> m_index;
    std::vector<ColourRow> m_rows;
};

// The colour rows into Mcs2 in one step. Mcs2 sums each row's n, k and s
// into kvlez, kizlez and ksaldo as a row is posted; rows handed over whole
// get those sums here.
void writeColours(data::MemTable& Mcs2, const ColourRows& rows, const QHash<QString, QString>& names)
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
    for (const ColourRow& r : rows.rows()) {
        out.set(itemno, r.itemno);
        out.set(icolor, r.icolor);
        out.set(opiscolor, names.value(r.icolor));
        for (int i = 0; i < kSizes; ++i) {
            out.set(k[i], r.k[i]);
            out.set(n[i], r.n[i]);
            out.set(sz[i], r.s[i]);
        }
        out.set(kvlez, total(r.n));
        out.set(kizlez, total(r.k));
        out.set(ksaldo, total(r.s));
        if (r.data1.isValid())
            out.set(data1, r.data1);
        if (r.data2.isValid())
            out.set(data2, r.data2);
        out.appendRow();
    }
    out.moveInto(Mcs2);
}

// The columns isize1..isize16: an item's size names (all empty for an item
// without a size group).
std::array<data::Field*, kSizes> sizeNameFields(const data::Dataset& ds)
{
    std::array<data::Field*, kSizes> fields{};
    for (int i = 0; i < kSizes; ++i)
        fields[i] = ds.fieldByName(QStringLiteral("isize%1").arg(i + 1));
    return fields;
}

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
    for (data::Query* q : {&Qpromet_cs, &Qdatanab, &Qdatanab2, &Qdataprod}) {
        q->setConnection(&conn);
        q->setReadOnly(true);
    }
    const QString where = QStringLiteral(" where (h.kcg=:kcg) and (h.data between :d1 and :d2) and (d.icolor>'')");
    Qpromet_cs.setObjectName(QStringLiteral("Qpromet_cs"));
    Qpromet_cs.setSql(QStringList{
        QStringLiteral("select l.itemno, d.icolor, ") + sizeColumns("sum(d.k%1*d.vi) as k%1") + QLatin1String(kColourLines)
            + where + QStringLiteral(" and (h.mag=:mag) and (k.vid in (1,2)) and ((d.vi=:vi1) or (d.vi=:vi2))"),
        QStringLiteral("group by l.itemno, d.icolor"), QStringLiteral("union all"),
        QStringLiteral("select l.itemno, d.icolor, ") + sizeColumns("sum(d.k%1) as k%1") + QLatin1String(kColourLines)
            + where + QStringLiteral(" and (h.mag2=:mag) and (k.vid=2) and (d.vi=:vi3)"),
        QStringLiteral("group by l.itemno, d.icolor"), QStringLiteral("order by itemno, icolor")});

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
    const QString colourLines = QLatin1String(kColourLines)
                                + QStringLiteral(" where (h.kcg=:kcg) and (k.mat=1) and (h.data<=:d2) and (d.icolor>'')");
    Qdatanab2.setObjectName(QStringLiteral("Qdatanab2"));
    Qdatanab2.setSql(QStringList{
        QStringLiteral("select l.itemno, d.icolor, max(h.data) as data") + colourLines
            + QStringLiteral(" and (h.mag=:mag) and (k.vid=1) group by l.itemno, d.icolor"),
        QStringLiteral("union all"),
        QStringLiteral("select l.itemno, d.icolor, max(h.data) as data") + colourLines
            + QStringLiteral(" and (h.mag2=:mag) and (k.vid=2) group by l.itemno, d.icolor"),
        QStringLiteral("order by itemno, icolor")});
    Qdataprod.setObjectName(QStringLiteral("Qdataprod"));
    Qdataprod.setSql(QStringList{
        QStringLiteral("select l.itemno, d.icolor, max(h.data) as data") + QLatin1String(kColourLines),
        "where (h.kcg=:kcg) and (h.mag=:mag) and (h.dok in ('DP','isk')) and (d.icolor>'')",
        "group by l.itemno, d.icolor", "order by itemno, icolor"});
}

namespace {

// Qpromet_cs for a warehouse, a period and a mode, each run of item and
// colour summed into the row `rows` gives it; `negate` for issues.
void colourRuns(data::Query& q, const data::Session& s, const QString& mag, const QDate& d1, const QDate& d2,
                ColourMode mode, const std::function<void(const QString&, const QString&, const Sizes&)>& run)
{
    const ColourSigns signs = colourSigns(mode);
    q.close();
    q.setParam(QStringLiteral("kcg"), s.kcg());
    q.setParam(QStringLiteral("mag"), mag);
    q.setParam(QStringLiteral("d1"), d1);
    q.setParam(QStringLiteral("d2"), d2);
    q.setParam(QStringLiteral("vi1"), signs.vi1);
    q.setParam(QStringLiteral("vi2"), signs.vi2);
    q.setParam(QStringLiteral("vi3"), signs.vi3);
    q.open();
    std::array<data::Field*, kSizes> fields{};
    for (int i = 0; i < kSizes; ++i)
        fields[i] = q.fieldByName(QStringLiteral("k%1").arg(i + 1));
    q.first();
    while (!q.eof()) {
        const QString itemno = F(q, "itemno")->asString();
        const QString icolor = F(q, "icolor")->asString();
        Sizes sums{};
        while (!q.eof() && F(q, "itemno")->asString() == itemno && F(q, "icolor")->asString() == icolor) {
            for (int i = 0; i < kSizes; ++i)
                sums[i] += fields[i]->asCurrency().roundToUnits();
            q.next();
        }
        if (mode == ColourMode::Out)
            for (qint64& v : sums)
                v = -v;
        run(itemno, icolor, sums);
    }
    q.close();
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
    data::Field* const ksaldo = F(Mvlezizlez, "ksaldo");
    const std::array<data::Field*, kSizes> sizeFields = sizeNameFields(Mvlezizlez);
    const int rows = fillStockList(m_reports, Mvlezizlez, s, items, [&](const StockListItem& it, data::MemTable&) {
        const Currency q = mode == ColourMode::In ? it.kvlez : mode == ColourMode::Out ? it.kizlez : it.ksaldo();
        if (onlyMoving && q == Currency())
            return false;
        if (!signPasses(f, q))
            return false;
        ksaldo->setAsCurrency(q);
        auto found = sizes.constFind(it.vidsize);
        for (int i = 0; i < kSizes; ++i)
            sizeFields[i]->setAsString(found == sizes.constEnd() ? QString() : (*found)[i]);
        return true;
    });

    ColourRows colours;
    colourRuns(Qpromet_cs, s, f.mag, f.d1, f.d2, mode,
               [&colours](const QString& itemno, const QString& icolor, const Sizes& sums) {
                   colours.row(itemno, icolor).k = sums;
               });
    writeColours(Mcs2, colours, colourNames(m_conn, s));
    Mvlezizlez.first();
    return rows;
}

int ColourSizeLists::fillAnalysis(data::MemTable& Mvlezizlez, data::MemTable& Mcs2, const data::Session& s,
                                  const StockListFilter& f)
{
    const QDate yearStart(s.godina, 1, 1);
    const auto sizes = sizeNames(m_conn);
    auto open = [&](data::Query& q, bool withDate) {
        q.close();
        q.setParam(QStringLiteral("kcg"), s.kcg());
        q.setParam(QStringLiteral("mag"), f.mag);
        if (withDate)
            q.setParam(QStringLiteral("d2"), f.d2);
    };
    open(Qdatanab, true);
    const QHash<QString, QDate> itemDates = latest(Qdatanab, false);
    open(Qdatanab2, true);
    const QHash<QString, QDate> intakeDates = latest(Qdatanab2, true);
    open(Qdataprod, false);
    const QHash<QString, QDate> saleDates = latest(Qdataprod, true);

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
    walk(yearStart, [&](const StockListItem& it) {
        ItemRow& r = itemRow(it);
        r.kvlez = it.kvlez;
        r.ksaldo = it.ksaldo();
        r.data = itemDates.value(it.itemno);
    });

    ColourRows colours;
    colourRuns(Qpromet_cs, s, f.mag, yearStart, f.d2, ColourMode::In,
               [&](const QString& itemno, const QString& icolor, const Sizes& sums) {
                   ColourRow& r = colours.row(itemno, icolor);
                   r.n = sums;
                   r.data1 = intakeDates.value(key(itemno, icolor));
               });
    colourRuns(Qpromet_cs, s, f.mag, yearStart, f.d2, ColourMode::Balance,
               [&](const QString& itemno, const QString& icolor, const Sizes& sums) {
                   ColourRow& r = colours.row(itemno, icolor);
                   r.s = sums;
                   const auto sale = saleDates.constFind(key(itemno, icolor));
                   if (sale != saleDates.constEnd())
                       r.data2 = *sale;
               });
    walk(f.d1, [&](const StockListItem& it) { itemRow(it).kizlez = it.kizlez; });
    colourRuns(Qpromet_cs, s, f.mag, f.d1, f.d2, ColourMode::Out,
               [&](const QString& itemno, const QString& icolor, const Sizes& sums) {
                   colours.row(itemno, icolor).k = sums;
               });

    Mvlezizlez.disableControls();
    const auto enableItems = qScopeGuard([&Mvlezizlez] { Mvlezizlez.enableControls(); });
    data::MemRows out(Mvlezizlez);
    const int grp = out.column(QLatin1StringView("grp")), grupa = out.column(QLatin1StringView("grupa_opis")),
              itemno = out.column(QLatin1StringView("itemno")), em = out.column(QLatin1StringView("em")),
              opis = out.column(QLatin1StringView("opis_item")), kvlez = out.column(QLatin1StringView("kvlez")),
              kizlez = out.column(QLatin1StringView("kizlez")), ksaldo = out.column(QLatin1StringView("ksaldo")),
              data = out.column(QLatin1StringView("data"));
    std::array<int, kSizes> isize{};
    for (int i = 0; i < kSizes; ++i)
        isize[i] = out.column(QLatin1StringView(QByteArray("isize") + QByteArray::number(i + 1)));
    for (const ItemRow& r : items) {
        out.set(grp, r.item.grp);
        out.set(grupa, r.item.grupa_opis);
        out.set(itemno, r.item.itemno);
        out.set(em, r.item.em);
        out.set(opis, r.item.opis_item);
        out.setAmount(kvlez, r.kvlez);
        out.setAmount(kizlez, r.kizlez);
        out.setAmount(ksaldo, r.ksaldo);
        if (r.data.isValid())
            out.set(data, r.data);
        auto found = sizes.constFind(r.item.vidsize);
        for (int i = 0; i < kSizes; ++i)
            out.set(isize[i], found == sizes.constEnd() ? QString() : (*found)[i]);
        out.appendRow();
    }
    out.moveInto(Mvlezizlez);

    Mcs2.disableControls();
    const auto enable = qScopeGuard([&Mcs2] { Mcs2.enableControls(); });
    writeColours(Mcs2, colours, colourNames(m_conn, s));
    return int(items.size());
}

} // namespace kovra::stockreports
