#include "stockreports/monthlysales.h"

#include "core/errors.h"
#include "core/text.h"
#include "data/connection.h"
#include "data/sql.h"
#include "office/filenames.h"
#include "office/workbook_template.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <algorithm>
#include <array>
#include <vector>

namespace kovra::stockreports {

using core::Currency;
using data::Sql;

namespace {

constexpr int kItemRows = 12;
constexpr int kPairs = 6;
constexpr int kSummarySheet = 13;

// Columns of a block (1-based).
enum Col { B = 2, C, D, E, F, G, H, I, J, K, L, M };

QString latinLower(const QString& text) { return core::mb_en2(text).toUpper().toLower(); }

} // namespace

QList<SalesPeriod> monthPeriods(int year, int month)
{
    const QDate first(year, month, 1);
    const QDate last(year, month, first.daysInMonth());
    return {{first, QDate(year, month, 7), 5},
            {QDate(year, month, 8), QDate(year, month, 14), 20},
            {QDate(year, month, 15), QDate(year, month, 22), 35},
            {QDate(year, month, 23), last, 50},
            {first, last, 65}};
}

constexpr int kSizeColumns = 16;

// A part's sums of one item, and of one size scheme and item group.
struct MonthItemPart {
    int part = 0;
    QString itemno, brend, grp, grupaOpis, brendName;
    Currency kol, iznos;
    qint64 itemRank = 0, brandRank = 0, groupRank = 0;
};

struct MonthSizePart {
    int part = 0;
    QString vidsize, grp, grupaOpis;
    std::array<Currency, kSizeColumns> k{};
    qint64 rank = 0;
};

namespace {

// The selling lines of a warehouse in d1..d2, in up to four parts: a line
// is in the first part whose last day (:e1, :e2, :e3, else d2) is not
// before its date. Summed per part and item on the server, the item's
// master, group and brand name joined after; the ranks give each item,
// brand and group its place in the server's order of those codes, so that
// ties are broken as an "order by" of the codes breaks them.
const char* const kItemParts =
    "select x.sales_part, x.itemno, p.brend, p.grp, coalesce(g.grupa_opis,''), coalesce(r.ime_brend,''), x.kol_iz,"
    " x.iznos2, dense_rank() over (order by x.itemno), dense_rank() over (order by p.brend),"
    " dense_rank() over (order by p.grp)"
    " from (select case when a.data<=:e1 then 1 when a.data<=:e2 then 2 when a.data<=:e3 then 3 else 4 end as sales_part,"
    " b.itemno, sum(b.kol_iz) as kol_iz, sum(b.iznos2) as iznos2"
    " from dok1 a join dok2 b on (b.dokbroj1=a.dokbroj1)"
    " where (a.kcg=:kcg) and (a.mag=:mag) and (a.dok in ('isk','izvoz','DP','is2k','OdKns'))"
    " and (a.data between :d1 and :d2) group by sales_part, b.itemno) x"
    " join parts p on (p.citemno=concat(:kn_pgr,'#',x.itemno))"
    " left outer join grupaproizv g on (g.cgrp=p.cgrp)"
    " left outer join (select brend, min(ime_brend) as ime_brend from brendovi where (knig=:knig) and (grupap=:grupap)"
    " group by brend) r on (r.brend=p.brend)";

// The colour/size quantities of those lines per part, size scheme and item
// group, in the order of scheme and group; the rank is that order.
const char* const kSizeParts =
    "select case when a.data<=:e1 then 1 when a.data<=:e2 then 2 when a.data<=:e3 then 3 else 4 end as sales_part,"
    " p.vidsize, p.grp, min(coalesce(g.grupa_opis,'')),"
    " sum(z.k1), sum(z.k2), sum(z.k3), sum(z.k4), sum(z.k5), sum(z.k6), sum(z.k7), sum(z.k8),"
    " sum(z.k9), sum(z.k10), sum(z.k11), sum(z.k12), sum(z.k13), sum(z.k14), sum(z.k15), sum(z.k16),"
    " dense_rank() over (order by p.vidsize, p.grp)"
    " from dok1 a join dok2 b on (b.dokbroj1=a.dokbroj1)"
    " join sizeskol z on (z.iddok2=b.iddok2 and z.icolor<>'')"
    " join parts p on (p.citemno=concat(:kn_pgr,'#',b.itemno))"
    " join sizes1 s on (s.vidsize=p.vidsize)"
    " left outer join grupaproizv g on (g.cgrp=p.cgrp)"
    " where (a.kcg=:kcg) and (a.mag=:mag) and (a.dok in ('isk','izvoz','DP','is2k','OdKns'))"
    " and (a.data between :d1 and :d2)"
    " group by sales_part, p.vidsize, p.grp order by sales_part, p.vidsize, p.grp";

// Sums of the parts in `parts` (bit p-1 for part p) by the key `rankOf`
// gives, largest quantity first and the lower rank first among equals;
// the first `limit`. The code and name are the first row's and the least.
QList<RankedSales> rankParts(const std::vector<MonthItemPart>& rows, unsigned parts, int limit,
                             qint64 (*rankOf)(const MonthItemPart&), QString (*codeOf)(const MonthItemPart&),
                             QString (*nameOf)(const MonthItemPart&))
{
    struct Sum {
        RankedSales sales;
        qint64 rank = 0;
    };
    QHash<qint64, int> at;
    std::vector<Sum> sums;
    for (const MonthItemPart& r : rows) {
        if (!(parts & (1u << (r.part - 1))))
            continue;
        const qint64 rank = rankOf(r);
        auto found = at.constFind(rank);
        if (found == at.constEnd()) {
            found = at.insert(rank, int(sums.size()));
            sums.push_back({{codeOf(r), nameOf(r), {}, {}}, rank});
        }
        Sum& sum = sums[size_t(*found)];
        sum.sales.kol += r.kol;
        sum.sales.iznos += r.iznos;
        sum.sales.name = std::min(sum.sales.name, nameOf(r));
    }
    std::sort(sums.begin(), sums.end(), [](const Sum& x, const Sum& y) {
        return x.sales.kol != y.sales.kol ? x.sales.kol > y.sales.kol : x.rank < y.rank;
    });
    QList<RankedSales> out;
    for (size_t i = 0; i < sums.size() && int(i) < limit; ++i)
        out.append(sums[i].sales);
    return out;
}

// The size tally of the parts in `parts`: per scheme and group (in their
// order) the rounded quantity of each position under its size name (its
// number when the scheme names none), added per size name and group;
// largest first, equal ones in the order first met.
QList<SizeTally> tallyParts(const std::vector<MonthSizePart>& rows, unsigned parts,
                            const QHash<QString, QHash<int, QString>>& names)
{
    std::vector<MonthSizePart> groups;
    QHash<qint64, int> at;
    for (const MonthSizePart& r : rows) {
        if (!(parts & (1u << (r.part - 1))))
            continue;
        auto found = at.constFind(r.rank);
        if (found == at.constEnd()) {
            found = at.insert(r.rank, int(groups.size()));
            MonthSizePart first = r;
            first.k = {};
            groups.push_back(first);
        }
        MonthSizePart& g = groups[size_t(*found)];
        g.grupaOpis = std::min(g.grupaOpis, r.grupaOpis);
        for (int j = 0; j < kSizeColumns; ++j)
            g.k[j] += r.k[j];
    }
    std::sort(groups.begin(), groups.end(), [](const MonthSizePart& x, const MonthSizePart& y) { return x.rank < y.rank; });
    QList<SizeTally> tally;
    for (const MonthSizePart& g : groups) {
        const QHash<int, QString> scheme = names.value(g.vidsize);
        for (int j = 1; j <= kSizeColumns; ++j) {
            const qint64 q = g.k[j - 1].roundToUnits();
            if (q == 0)
                continue;
            const QString isize = scheme.value(j, QString::number(j));
            auto same = std::find_if(tally.begin(), tally.end(),
                                     [&](const SizeTally& t) { return t.isize == isize && t.grp == g.grp; });
            if (same == tally.end())
                tally.append({isize, g.grp, g.grupaOpis, q});
            else
                same->kol += q;
        }
    }
    std::stable_sort(tally.begin(), tally.end(), [](const SizeTally& a, const SizeTally& b) { return a.kol > b.kol; });
    return tally;
}

qint64 itemRank(const MonthItemPart& r) { return r.itemRank; }
qint64 brandRank(const MonthItemPart& r) { return r.brandRank; }
qint64 groupRank(const MonthItemPart& r) { return r.groupRank; }
QString itemCode(const MonthItemPart& r) { return r.itemno; }
QString brandCode(const MonthItemPart& r) { return r.brend; }
QString groupCode(const MonthItemPart& r) { return r.grp; }
QString groupName(const MonthItemPart& r) { return r.grupaOpis; }
QString brandName(const MonthItemPart& r) { return r.brendName; }

} // namespace

struct MonthlySales::Parts {
    std::vector<MonthItemPart> items;
    std::vector<MonthSizePart> sizes;
    QHash<QString, QHash<int, QString>> sizeNames;   // scheme -> position -> size name
};

MonthlySales::Parts MonthlySales::read(const QString& mag, const QDate& d1, const QDate& d2, const QDate& e1,
                                       const QDate& e2, const QDate& e3, bool items, bool sizes)
{
    Parts parts;
    auto bound = [&](const char* text) {
        Sql s(text);
        s.bind("kn_pgr", m_session.kn_pgr())
            .bind("kcg", m_session.kcg())
            .bind("mag", mag)
            .bind("d1", d1)
            .bind("d2", d2)
            .bind("e1", e1)
            .bind("e2", e2)
            .bind("e3", e3);
        return s;
    };
    if (items) {
        Sql s = bound(kItemParts);
        s.bind("knig", m_session.knig).bind("grupap", m_session.grupap);
        auto rs = m_conn.query(s);
        while (rs.next())
            parts.items.push_back({rs.value(0).toInt(), rs.text(1), rs.text(2), rs.text(3), rs.text(4), rs.text(5),
                                   rs.amount(6), rs.amount(7), rs.value(8).toLongLong(), rs.value(9).toLongLong(),
                                   rs.value(10).toLongLong()});
    }
    if (sizes) {
        {
            auto rs = m_conn.query(Sql("select vidsize, red, isize from sizes2"));
            while (rs.next())
                parts.sizeNames[rs.text(0)].insert(rs.value(1).toInt(), rs.text(2));
        }
        auto rs = m_conn.query(bound(kSizeParts));
        while (rs.next()) {
            MonthSizePart r;
            r.part = rs.value(0).toInt();
            r.vidsize = rs.text(1);
            r.grp = rs.text(2);
            r.grupaOpis = rs.text(3);
            for (int j = 0; j < kSizeColumns; ++j)
                r.k[j] = rs.amount(4 + j);
            r.rank = rs.value(4 + kSizeColumns).toLongLong();
            parts.sizes.push_back(r);
        }
    }
    return parts;
}

QList<RankedSales> MonthlySales::items(const QString& mag, const QDate& d1, const QDate& d2)
{
    return rankParts(read(mag, d1, d2, d2, d2, d2, true, false).items, 1, kItemRows, itemRank, itemCode, groupName);
}

QList<RankedSales> MonthlySales::brands(const QString& mag, const QDate& d1, const QDate& d2)
{
    return rankParts(read(mag, d1, d2, d2, d2, d2, true, false).items, 1, kPairs, brandRank, brandCode, brandName);
}

QList<RankedSales> MonthlySales::groups(const QString& mag, const QDate& d1, const QDate& d2)
{
    return rankParts(read(mag, d1, d2, d2, d2, d2, true, false).items, 1, kPairs, groupRank, groupCode, groupName);
}

QList<SizeTally> MonthlySales::sizes(const QString& mag, const QDate& d1, const QDate& d2)
{
    const Parts parts = read(mag, d1, d2, d2, d2, d2, false, true);
    return tallyParts(parts.sizes, 1, parts.sizeNames);
}

QList<PeriodSales> MonthlySales::month(const QString& mag, int year, int month)
{
    const QList<SalesPeriod> periods = monthPeriods(year, month);
    // The four weeks are the parts; the whole month all four.
    const Parts parts = read(mag, periods[0].d1, periods[3].d2, periods[0].d2, periods[1].d2, periods[2].d2, true, true);
    QList<PeriodSales> out;
    for (int p = 0; p < periods.size(); ++p) {
        const unsigned mask = p < 4 ? 1u << p : 0xFu;
        out.append({rankParts(parts.items, mask, kItemRows, itemRank, itemCode, groupName),
                    rankParts(parts.items, mask, kPairs, brandRank, brandCode, brandName),
                    rankParts(parts.items, mask, kPairs, groupRank, groupCode, groupName),
                    tallyParts(parts.sizes, mask, parts.sizeNames)});
    }
    return out;
}

QString monthlyWorkbookPath(const MonthlyJob& job)
{
    const QString year = QString::number(job.year);
    return office::pathUnder(QDir(job.outputFolder).filePath(year),
                             QStringLiteral("Analiza na prodazba %1 %2 %3 - %4.xlsx")
                                 .arg(year, latinLower(job.clientName), job.mag, latinLower(job.magName)));
}

MonthlyResult fillMonthlyWorkbook(MonthlySales& sales, const MonthlyJob& job)
{
    if (job.month < 1 || job.month > 12)
        return {{}, QStringLiteral("Селектирај месец")};
    const QString output = monthlyWorkbookPath(job);
    const bool exists = QFileInfo::exists(output);
    if (!exists && !QFileInfo::exists(job.templatePath))
        return {{}, QStringLiteral("Не постои модел ") + job.templatePath};
    office::WorkbookTemplate book = office::WorkbookTemplate::open(exists ? output : job.templatePath);
    const QStringList sheets = book.sheetNames();
    if (sheets.size() < kSummarySheet)
        return {{}, QStringLiteral("Не постои модел ") + job.templatePath};
    const QString month = sheets.at(job.month - 1), summary = sheets.at(kSummarySheet - 1);
    auto text = [](const QString& t) { return QVariant(QStringLiteral("'") + t); };
    auto whole = [](Currency v) { return QVariant(double(v.roundToUnits())); };
    auto euros = [&job](Currency v) { return QVariant((v / job.eurRate).toDouble()); };
    book.setValue(month, 2, J, job.monthName + QStringLiteral(", ") + QString::number(job.year));
    book.setValue(month, 2, 15, job.mag + QStringLiteral(" - ") + job.magName);
    // The whole-month block, kept for the summary.
    QHash<int, QHash<int, QVariant>> monthBlock;
    const QList<SalesPeriod> periods = monthPeriods(job.year, job.month);
    const QList<PeriodSales> sold = sales.month(job.mag, job.year, job.month);
    for (int at = 0; at < periods.size(); ++at) {
        const SalesPeriod& p = periods[at];
        QHash<int, QHash<int, QVariant>> cells;
        // Every cell of the block is written: a month with fewer rows than
        // the last run leaves none of its values behind.
        for (int i = 1; i <= kItemRows; ++i)
            for (int col : {B, C, D, E, G, H, J, K, M})
                cells[p.r0 + i][col] = QVariant();
        const QList<RankedSales>& items = sold[at].items;
        for (int i = 0; i < items.size(); ++i) {
            const int r = p.r0 + i + 1;
            cells[r][B] = text(items[i].code);
            cells[r][C] = text(items[i].name);
            cells[r][D] = whole(items[i].kol);
        }
        auto pairs = [&](const QList<RankedSales>& rows, int nameCol, int valueCol) {
            for (int i = 0; i < rows.size() && i < kPairs; ++i) {
                const int r = p.r0 + 2 * i + 1;
                cells[r][nameCol] = text(rows[i].name);
                cells[r][valueCol] = whole(rows[i].kol);
                cells[r + 1][valueCol] = euros(rows[i].iznos);
            }
        };
        pairs(sold[at].brands, E, G);
        pairs(sold[at].groups, K, M);
        const QList<SizeTally>& sizes = sold[at].sizes;
        for (int i = 0; i < sizes.size() && i < kPairs; ++i) {
            const int r = p.r0 + 2 * i + 1;
            cells[r][H] = text(sizes[i].isize);
            cells[r][J] = text(sizes[i].grupaopis);
            cells[r + 1][J] = QVariant(double(sizes[i].kol));
        }
        for (auto row = cells.cbegin(); row != cells.cend(); ++row)
            for (auto cell = row->cbegin(); cell != row->cend(); ++cell)
                book.setValue(month, row.key(), cell.key(), cell.value());
        if (p.r0 == 65)
            monthBlock = cells;
    }
    // The month's band of the summary: the whole-month block's rows.
    const int band = (job.month - 1) * 15 + 5;
    for (int g = 1; g <= kItemRows; ++g) {
        const QHash<int, QVariant>& row = monthBlock[65 + g];
        for (auto cell = row.cbegin(); cell != row.cend(); ++cell)
            book.setValue(summary, band + g, cell.key(), cell.value());
    }
    QDir().mkpath(QFileInfo(output).absolutePath());
    // The workbook read is the output itself from the second month on: the
    // fill is written beside it and then takes its place.
    const QString written = output + QStringLiteral(".part");
    QFile::remove(written);
    book.saveAs(written);
    QFile::remove(output);
    if (!QFile::rename(written, output))
        throw core::FileError(QStringLiteral("%1 cannot be replaced").arg(output));
    return {output, {}};
}

} // namespace kovra::stockreports
