// Commands of the additional-calculation window over the month's plata5
// rows: the regular hours from the rest, the refresh of every row, the
// minimum regular amount search and the hours import.

#include "payroll/dm2_payroll.h"

#include "core/errors.h"
#include "core/paths.h"
#include "data/fields.h"
#include "office/sheet_reader.h"
#include "shell/clients.h"
#include "shell/dm1shell.h"

#include <QDir>
#include <QScopeGuard>

#include <vector>

namespace kovra::payroll {

using data::Dataset;
using data::amount;
using data::F;
using data::hasRows;
using data::putChanged;
using data::startEdit;

namespace {

// Joins a stem and a number into a field name, so "cas" and 3 give "cas3". The array is returned
// by value: a QLatin1String or constData() taken from it is good only until the end of the same
// expression.
QByteArray col(const char* stem, int i)
{
    return QByteArray(stem) + QByteArray::number(i);
}

// Visits the rows by bookmark: a row's save may move the cursor (the pay
// rows' rules look their companions up).
template <class Visit>
void eachPlata5(Dataset& ds, const std::function<void(int, int)>& progress, Visit visit)
{
    // The list is complete before the first visit, so rows that a visit adds are not visited. A
    // row that has gone by its turn fails bookmarkValid and is skipped, yet it still counts in the
    // progress.
    std::vector<Dataset::Bookmark> rows;
    const Dataset::Bookmark here = ds.bookmark();
    for (ds.first(); !ds.eof(); ds.next())
        rows.push_back(ds.bookmark());
    int done = 0;
    for (const Dataset::Bookmark b : rows) {
        if (progress)
            progress(done, int(rows.size()));
        ++done;
        if (!ds.bookmarkValid(b))
            continue;
        ds.gotoBookmark(b);
        visit();
    }
    if (progress)
        progress(done, int(rows.size()));
    if (here && ds.bookmarkValid(here))
        ds.gotoBookmark(here);
}

} // namespace

// Sets cas0 to the month's hours less the hours of columns 2 to 11 whose definition counts them.
// With 176 hours in the month and counted hours of 8 in cas3 and 16 in cas9, cas0 becomes 152.
// Without a plata5 row it does nothing.
void Dm2Payroll::regularFromRest()
{
    Dataset& ds = Qplata5;
    if (!hasRows(ds))
        return;
    // The month is asked for before the row goes into edit, so a missing month throws while the
    // row is still untouched.
    const MonthParams m = requireMonth();
    const ColumnDefs d = columnDefs();
    Currency flagged;
    for (int i = 2; i < 12; ++i)
        if (d.counts[size_t(i)])
            flagged += ds.fieldByName(QLatin1String(col("cas", i)))->asCurrency();
    if (!startEdit(ds))
        return;
    putChanged(ds, "cas0", m.casovi - flagged);
    ds.post();
}

// Works the hourly rate out again on each row, then the amounts of columns 0 to 9, and saves the
// row. The save runs plata5BeforePost, which renews vkneto and vkc, and plata5AfterPost, which
// carries the figures on to the pay row.
void Dm2Payroll::refreshAll(const std::function<void(int done, int of)>& progress)
{
    Dataset& ds = Qplata5;
    if (!hasRows(ds))
        return;
    eachPlata5(ds, progress, [&] {
        if (!startEdit(ds))
            return;
        Qplata5PremIznos1();
        // Rows with ucinok 1 take their amount from the piece-rate entries, so just the rate is
        // renewed for them. The other rows have their amounts worked out directly, without relying
        // on the change handler of iznos1.
        if (F(ds, "ucinok")->asInteger() != 1)
            for (int i = 0; i < 10; ++i)
                Qplata5iznosodcas(QString::number(i));
        ds.post();
    });
}

// Bisects on plata_vkup of the pay row until izn0 of the plata5 row equals cas0 times the minimum
// hourly amount. Each trial is a real save of the pay row, and the search depends on that save
// bringing izn0 up to date. The last amount tried therefore stays in the pay row whether the
// result is Reached or NotReached.
Dm2Payroll::MinimumSearch Dm2Payroll::minimumSearch()
{
    Dataset& p5 = Qplata5;
    if (!hasRows(p5) || !Qplata2.isActive())
        return MinimumSearch::NotRun;
    // For employees paid by points izn0 is worked out from hours and rate, so a trial total in the
    // pay row would not steer it.
    const Employee e = employee(F(p5, "csifra")->asString());
    if (clientOptions().paysByPoints() && e.bod > Currency())
        return MinimumSearch::NotRun;
    const QString vrska2 = F(p5, "vrska2")->asString();
    if (!Qplata2.locate(QStringLiteral("vrska2"), vrska2))
        return MinimumSearch::NotRun;
    const MonthParams m = requireMonth();
    const MonthFigures f = monthFigures(m, m_clients.clientText(QStringLiteral("pl_min")));
    const qint64 target = (Exact(amount(p5, "cas0")) * Exact(f.mincas)).round();
    if (target <= 0)
        return MinimumSearch::NotRun;
    // Whole amounts bound the search. With a target of 100 and an upper bound of 200 the first
    // trial is 150; if izn0 then comes out above 100, high becomes 150 and the next trial is 125.
    // While the bounds are at least 2 apart the rounded middle lies strictly between them, so the
    // loop ends. If mpp is not more than 1 above the target, no trial is made and the result is
    // NotReached.
    qint64 low = target;
    qint64 high = (Exact(m.mpp)).round();
    bool reached = false;
    while (high - low > 1) {
        const qint64 g = (Exact(low + high) / Exact(2)).round();
        // Both cursors are set again by vrska2 on every pass, because saving the pay row may move
        // them.
        if (!Qplata2.locate(QStringLiteral("vrska2"), vrska2) || !startEdit(Qplata2))
            break;
        F(Qplata2, "plata_vkup")->setAsCurrency(denars(g));
        Qplata2.post();
        if (!p5.locate(QStringLiteral("vrska2"), vrska2))
            break;
        const qint64 izn0 = Exact(amount(p5, "izn0")).round();
        if (izn0 > target) {
            high = g;
        } else if (izn0 < target) {
            low = g;
        } else {
            reached = true;
            break;
        }
    }
    return reached ? MinimumSearch::Reached : MinimumSearch::NotReached;
}

QString Dm2Payroll::hoursWorkbook()
{
    return QDir(core::paths::importDir()).filePath(QStringLiteral("Plata casovi.xlsx"));
}

// Builds the error without throwing it, so the caller decides where to throw. The reason goes in
// last: a "%1" inside a cell's text is then not taken for a placeholder.
PayrollError Dm2Payroll::sheetError(int row, int column, const QString& why)
{
    return PayrollError(QStringLiteral("Ред %1, колона %2: %3").arg(row).arg(column).arg(why));
}

// Reads a cell as a number, with an empty cell as 0. Text is accepted with a decimal comma or
// point, so "7,5" gives 7.5, but "1.234,5" turns into "1.234.5" and is refused with the cell's row
// and column.
Currency Dm2Payroll::sheetNumber(const office::SheetReader& r, int row, int column)
{
    if (r.isEmpty(row, column))
        return Currency();
    bool ok = false;
    const QVariant v = r.value(row, column);
    double x = v.toDouble(&ok);
    if (v.typeId() == QMetaType::QString) {
        QString t = v.toString().trimmed();
        t.replace(u',', u'.');
        x = t.toDouble(&ok);
    }
    if (!ok)
        throw sheetError(row, column, QStringLiteral("\"%1\" не е број").arg(r.text(row, column)));
    return Currency::fromDouble(x);
}

// Reads and checks the whole sheet, then writes line by line and returns the number of lines
// written. If a row cannot be appended or edited, it stops there and returns the count of lines
// before it. A bad cell or an unknown employee throws before the first write.
int Dm2Payroll::importHours(const QString& path, const std::function<void(int done, int of)>& progress)
{
    struct Line {
        int sifra = 0;
        Currency procent;
        std::array<Currency, 12> cas{};
    };
    office::SheetReader r = office::SheetReader::open(path);
    if (r.sheetNames().contains(QStringLiteral("Sheet1")))
        r.selectSheet(QStringLiteral("Sheet1"));
    auto refuse = [](int row, int column, const QString& why) { throw sheetError(row, column, why); };
    auto number = [&](int row, int column) { return sheetNumber(r, row, column); };
    // The whole sheet first: nothing is written from a file with a bad cell.
    std::vector<Line> lines;
    // Data starts in row 3: column 1 holds the employee's code, column 4 the percent, columns 5 to
    // 14 cas0 to cas9, and column 16 cas11. Hours are rounded to whole numbers.
    for (int row = 3;; ++row) {
        const QString code = r.text(row, 1).trimmed();
        // This is a text comparison and marks the end of the list. An empty cell, "0" or "-5" ends
        // the reading, while a word such as "Total" sorts after "0", goes on to the number check
        // and refuses the file.
        if (code.isEmpty() || !(code > QStringLiteral("0")))
            break;
        bool whole = false;
        const int sifra = code.toInt(&whole);
        if (!whole || sifra <= 0)
            refuse(row, 1, QStringLiteral("шифрата \"%1\" не е цел број").arg(code));
        if (!Qpl_rab.lookup(QStringLiteral("sifra"), sifra, QStringLiteral("sifra")).isValid())
            refuse(row, 1, QStringLiteral("Не постои вработен со таа шифра !"));
        Line line;
        line.sifra = sifra;
        line.procent = number(row, 4);
        for (int i = 0; i < 10; ++i)
            line.cas[size_t(i)] = denars(Exact(number(row, 5 + i)).round());
        line.cas[11] = denars(Exact(number(row, 16)).round());
        lines.push_back(line);
    }
    if (lines.empty())
        return 0;
    Dataset& ds = Qplata5;
    // While this is set, plata5AfterPost neither counts the saves nor applies the month in
    // between. The scope guard clears it on the early returns and on exceptions too.
    m_holdPlata5 = true;
    const auto release = qScopeGuard([this] { m_holdPlata5 = false; });
    int done = 0;
    for (const Line& line : lines) {
        if (progress)
            progress(done, int(lines.size()));
        ++done;
        // Rows are matched by sifra alone, and the locate is spared when the cursor already stands
        // right. A code repeated lower in the sheet meets the row of its first line and overwrites
        // those figures.
        if (!hasRows(ds) || F(ds, "sifra")->asInteger() != line.sifra) {
            if (!ds.locate(QStringLiteral("sifra"), line.sifra)) {
                ds.append();
                if (ds.lastOperationAborted())
                    return done - 1;
                F(ds, "sifra")->setAsInteger(line.sifra);
                ds.post();
            }
        }
        if (!startEdit(ds))
            return done - 1;
        putChanged(ds, "procent", line.procent);
        // Column 10 is not read from the sheet and its slot in the line stays 0, so writing it
        // would wipe the hours already in the row.
        for (int i = 0; i < 12; ++i)
            if (i != 10)
                putChanged(ds, col("cas", i).constData(), line.cas[size_t(i)]);
        ds.post();
    }
    if (progress)
        progress(done, int(lines.size()));
    // The hold ends before the two calls below, so saves made by SrediPlata52 are counted as
    // usual. The month is applied first because SrediPlata52 passes over rows that have no
    // idplata5 yet.
    m_holdPlata5 = false;
    m_plata5Posts = 0;
    applyMonth(Qplata5);
    SrediPlata52();
    return int(lines.size());
}

} // namespace kovra::payroll
