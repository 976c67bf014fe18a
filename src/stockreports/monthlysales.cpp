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

namespace kovra::stockreports {

using core::Currency;
using data::Sql;

namespace {

const char* const kKinds = "('isk','izvoz','DP','is2k','OdKns')";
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

QList<RankedSales> MonthlySales::ranked(const char* select, const char* join, const char* groupBy, const QString& mag,
                                        const QDate& d1, const QDate& d2, int limit)
{
    Sql s(QStringLiteral("select %1, sum(b.kol_iz) as kol_iz, sum(b.iznos2) as iznos2"
                         " from dok1 a join dok2 b on (b.dokbroj1=a.dokbroj1)"
                         " join parts p on (p.citemno=concat(:kn_pgr,'#',b.itemno)) %2"
                         " where (a.kcg=:kcg) and (a.mag=:mag) and (a.dok in %3) and (a.data between :d1 and :d2)"
                         " group by %4 order by kol_iz desc, %4 limit %5")
              .arg(QLatin1String(select), QLatin1String(join), QLatin1String(kKinds), QLatin1String(groupBy))
              .arg(limit));
    s.bind("kn_pgr", m_session.kn_pgr())
        .bind("kcg", m_session.kcg())
        .bind("mag", mag)
        .bind("d1", d1)
        .bind("d2", d2);
    if (s.text().contains(":knig"))
        s.bind("knig", m_session.knig).bind("grupap", m_session.grupap);
    QList<RankedSales> out;
    auto rs = m_conn.query(s);
    while (rs.next())
        out.append({rs.text(0), rs.text(1), rs.amount(2), rs.amount(3)});
    return out;
}

QList<RankedSales> MonthlySales::items(const QString& mag, const QDate& d1, const QDate& d2)
{
    return ranked("b.itemno, min(coalesce(g.grupa_opis,''))", "left outer join grupaproizv g on (g.cgrp=p.cgrp)",
                  "b.itemno", mag, d1, d2, kItemRows);
}

QList<RankedSales> MonthlySales::brands(const QString& mag, const QDate& d1, const QDate& d2)
{
    return ranked("p.brend, min(coalesce(r.ime_brend,''))",
                  "left outer join brendovi r on (r.knig=:knig and r.grupap=:grupap and r.brend=p.brend)", "p.brend",
                  mag, d1, d2, kPairs);
}

QList<RankedSales> MonthlySales::groups(const QString& mag, const QDate& d1, const QDate& d2)
{
    return ranked("p.grp, min(coalesce(g.grupa_opis,''))", "left outer join grupaproizv g on (g.cgrp=p.cgrp)", "p.grp",
                  mag, d1, d2, kPairs);
}

QList<SizeTally> MonthlySales::sizes(const QString& mag, const QDate& d1, const QDate& d2)
{
    QString sums;
    for (int j = 1; j <= 16; ++j)
        sums += QStringLiteral(", sum(z.k%1)").arg(j);
    Sql s(QStringLiteral("select p.vidsize, p.grp, min(coalesce(g.grupa_opis,''))%1"
                         " from dok1 a join dok2 b on (b.dokbroj1=a.dokbroj1)"
                         " join sizeskol z on (z.iddok2=b.iddok2 and z.icolor<>'')"
                         " join parts p on (p.citemno=concat(:kn_pgr,'#',b.itemno))"
                         " join sizes1 s on (s.vidsize=p.vidsize)"
                         " left outer join grupaproizv g on (g.cgrp=p.cgrp)"
                         " where (a.kcg=:kcg) and (a.mag=:mag) and (a.dok in %2) and (a.data between :d1 and :d2)"
                         " group by p.vidsize, p.grp order by p.vidsize, p.grp")
              .arg(sums, QLatin1String(kKinds)));
    s.bind("kn_pgr", m_session.kn_pgr()).bind("kcg", m_session.kcg()).bind("mag", mag).bind("d1", d1).bind("d2", d2);
    QHash<QString, QHash<int, QString>> names;   // scheme -> position -> size name
    {
        auto rs = m_conn.query(Sql("select vidsize, red, isize from sizes2"));
        while (rs.next())
            names[rs.text(0)].insert(rs.value(1).toInt(), rs.text(2));
    }
    QList<SizeTally> tally;
    auto rs = m_conn.query(s);
    while (rs.next()) {
        const QHash<int, QString>& scheme = names[rs.text(0)];
        for (int j = 1; j <= 16; ++j) {
            const qint64 q = rs.amount(2 + j).roundToUnits();
            if (q == 0)
                continue;
            const QString isize = scheme.value(j, QString::number(j));
            auto at = std::find_if(tally.begin(), tally.end(), [&](const SizeTally& t) {
                return t.isize == isize && t.grp == rs.text(1);
            });
            if (at == tally.end())
                tally.append({isize, rs.text(1), rs.text(2), q});
            else
                at->kol += q;
        }
    }
    std::stable_sort(tally.begin(), tally.end(), [](const SizeTally& a, const SizeTally& b) { return a.kol > b.kol; });
    return tally;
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
    for (const SalesPeriod& p : monthPeriods(job.year, job.month)) {
        QHash<int, QHash<int, QVariant>> cells;
        // Every cell of the block is written: a month with fewer rows than
        // the last run leaves none of its values behind.
        for (int i = 1; i <= kItemRows; ++i)
            for (int col : {B, C, D, E, G, H, J, K, M})
                cells[p.r0 + i][col] = QVariant();
        const QList<RankedSales> items = sales.items(job.mag, p.d1, p.d2);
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
        pairs(sales.brands(job.mag, p.d1, p.d2), E, G);
        pairs(sales.groups(job.mag, p.d1, p.d2), K, M);
        const QList<SizeTally> sizes = sales.sizes(job.mag, p.d1, p.d2);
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
