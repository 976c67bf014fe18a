// "Рефреш белешки" over a large journal: the notes of 11 notes with 200
// rows of amounts (notes 7-9 with five formulas each, notes 10-20 with one
// formula for both years), after a "Прв рефреш" of the 450 set's 378
// positions that reads the year's balances; the first refresh of a
// client-year runs that first calculation itself. Then the 450 set's
// workbook: the positions taken from the calculation as "Excel" takes them
// and a template of the set's three position sheets, every row marked,
// filled and saved.
//
//   statutory_notes_bench [linesPerYear] [reportedLines]
// (defaults 300,000 and 3,000,000, as the first-calculation benchmark).

#include "bench_ledger_journal.h"
#include "bench_server.h"
#include "bench_statutory_desk.h"
#include "data/fields.h"
#include "money/dm3_money.h"
#include "office/workbook.h"
#include "shell/dm1shell.h"
#include "statutory/annual.h"
#include "statutory/annualworkbooks.h"
#include "statutory/dm3_statutory.h"
#include "statutory/notes.h"

#include <QApplication>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

using namespace kovra;

// Fills a journal database with generated positions and note formulas, then times the refresh of
// the notes and the filling of the workbook over it. The position and note tables are written
// before the data modules are built on the same connection. Accounts and notes share one dm, and
// the workbook part reads its positions from dm.Qxml02, so it comes after the refreshes. The
// progress callbacks only count their calls, and the results are printed together at the end.
int main(int argc, char** argv)
{
    // Qt picks its platform plugin while QApplication is constructed, so the variable has to be
    // set before that. A value already given is kept; unset or empty becomes offscreen, which
    // needs no display.
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    const int perYear = argc > 1 ? std::atoi(argv[1]) : 300000;
    const int reported = argc > 2 ? std::atoi(argv[2]) : 3000000;
    data::ConnectionParams p;
    if (!bench::serverParams(p))
        return 2;
    bench::ledgerBenchDatabase(p, QStringLiteral("kovra_statutory_bench"), perYear, reported, true);
    data::Connection c(p);
    c.open();
    data::Connection::setMain(&c);
    const data::Session s = bench::ledgerBenchSession();

    // The set's three position sheets: balance (form 36), income (37) and
    // the others (38), as many positions as the template has rows.
    struct Sheet {
        int sheet;
        const char* vid;
        // Positions are numbered without gaps from firstAop, so 201 with a count of 110 runs to
        // 310. numberCol is the template column that holds the number.
        int firstAop, count, numberCol;
    };
    // The ranges 1-124, 201-310 and 401-544 do not overlap, and 124 + 110 + 144 gives the 378
    // positions.
    const Sheet sheets[] = {{1, "36", 1, 124, 3}, {2, "37", 201, 110, 3}, {3, "38", 401, 144, 4}};
    // Old positions go first, so the set holds just the ones made here. Each formula is a
    // three-digit account: i = 57 gives 7 and 17, so "717".
    c.exec(QStringLiteral("delete from xml00 where obrazec=450 and godina=2025"));
    for (const Sheet& sh : sheets)
        for (int i = 0; i < sh.count; ++i)
            c.exec(data::Sql("insert into xml00 (obrazec, godina, vid, aop, nivo, opis, formula, caop) values (450, 2025, ?, ?, 1, ?, ?, ?)",
                             {QLatin1String(sh.vid), sh.firstAop + i, QStringLiteral("Позиција %1").arg(sh.firstAop + i),
                              QStringLiteral("%1%2").arg(i % 10).arg(i % 40, 2, 10, QLatin1Char('0')), QString::number(sh.firstAop + i)}));
    c.exec(QStringLiteral("delete from beleski00"));
    c.exec(QStringLiteral("delete from beleski1"));
    c.exec(QStringLiteral("delete from beleski2"));
    int rows = 0;
    // Row 0 of each note is its heading; rows counts only those with formulas: 3 x 20 + 11 x 13 =
    // 203.
    for (int grp = 7; grp <= 20; ++grp) {
        c.exec(data::Sql("insert into beleski00 (grp, red, opis, vid) values (?, 0, 'Наслов', 'A')", {grp}));
        for (int red = 1; red <= (grp <= 9 ? 20 : 13); ++red, ++rows) {
            // Note 7, row 3 gives 10 % 10 = 0 and 21, so "021". As 3 divides by three, its formula
            // becomes "021+02*0.5"; rows not divisible by three keep the bare account.
            const QString a = QStringLiteral("%1%2").arg((grp + red) % 10).arg((red * 7) % 40, 2, 10, QLatin1Char('0'));
            const QString f = red % 3 ? a : a + QStringLiteral("+") + a.left(2) + QStringLiteral("*0.5");
            c.exec(data::Sql("insert into beleski00 (grp, red, opis, vid, formula01) values (?, ?, 'Ред [T]', 'V', ?)", {grp, red, f}));
            c.exec(data::Sql("insert into beleski1 (knig, grp, red, formula1, formula2, formula3, formula4, formula5)"
                             " values (?, ?, ?, ?, ?, ?, ?, ?)",
                             {s.knig, grp, red, f, grp <= 9 ? f : QString(), grp <= 9 ? a : QString(), grp <= 9 ? f : QString(),
                              grp <= 9 ? a.left(2) : QString()}));
        }
    }
    bench::statutoryBenchDesk(c);
    shell::Dm1Shell shellPart;
    shellPart.openQcomp(QStringLiteral("bench"), QStringLiteral("1"));
    (void)shellPart.activation.reopenDatasets(shellPart.session());
    statutory::Dm3Statutory dm(c, shellPart);
    money::Dm3Money locks(c, shellPart);
    dm.attachNotesLocks(locks);
    statutory::AnnualAccounts accounts(c, dm);
    statutory::AnnualNotes notes(c, dm, accounts);

    // Counts over the untimed-apart first refresh and the five repeats alike, hence the division
    // by 6 when printed.
    int marks = 0;
    const auto status = [&marks](const QString&) { ++marks; };
    QElapsedTimer t;
    t.start();
    // Timed apart from the repeats, so the first calculation does not enter their median.
    notes.refresh(status);
    const double first = double(t.nsecsElapsed()) / 1e6;
    std::vector<double> refreshes;
    for (int run = 0; run < 5; ++run) {
        t.restart();
        notes.refresh(status);
        refreshes.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    QTemporaryDir dir;
    const QString templateFile = dir.filePath(QStringLiteral("450.xlsx"));
    {
        // The template is made and saved once, outside the timed loop.
        office::Workbook tpl;
        for (int i = 2; i <= 4; ++i)
            tpl.addSheet(QStringLiteral("Sheet%1").arg(i));
        for (const Sheet& sh : sheets)
            for (int i = 0; i < sh.count; ++i) {
                // Rows start at 26: the last position of form 38 has i = 143 and lands in row 169
                // with number 544 in column 4.
                tpl.sheet(sh.sheet).setValue(26 + i, 7, 1);
                tpl.sheet(sh.sheet).setValue(26 + i, sh.numberCol, sh.firstAop + i);
                tpl.sheet(sh.sheet).setValue(26 + i, 2, QStringLiteral("Позиција %1").arg(sh.firstAop + i));
            }
        tpl.saveAs(templateFile);
    }
    std::vector<double> fills;
    std::size_t positions = 0;
    int fillMarks = 0;
    for (int run = 0; run < 5; ++run) {
        t.restart();
        // A new input for each run keeps in.values from growing across runs; collecting the
        // positions is part of the measured time.
        statutory::AnnualWorkbookInput in;
        in.godina = 2025;
        in.periodFrom = QStringLiteral("01.01.2025");
        in.periodTo = QStringLiteral("31.12.2025");
        data::eachRow(dm.Qxml02, [&](data::Dataset& ds) {
            in.values.push_back({data::F(ds, "aop")->asInteger(), data::F(ds, "isp")->asString(), data::F(ds, "vid")->asString(),
                                 data::F(ds, "tekovna3")->asLargeInt(), data::F(ds, "minata3")->asLargeInt()});
        });
        // Each run reads the same template and saves under its own name, out0.xlsx to out4.xlsx,
        // in the temporary directory, which is removed when main ends.
        statutory::annualAccountsWorkbook(450, in, templateFile, dir.filePath(QStringLiteral("out%1.xlsx").arg(run)),
                                          [&fillMarks](const QString&) { ++fillMarks; });
        fills.push_back(double(t.nsecsElapsed()) / 1e6);
        positions = in.values.size();
    }
    std::printf("lines of the client-year: %lld\n",
                c.scalar(data::Sql("select count(*) from gkniga where kcg=?", {s.kcg()})).toLongLong());
    std::printf("note rows with amounts: %d, status marks per refresh: %d\n", rows, marks / 6);
    std::printf("first \"Рефреш белешки\" (with the first calculation): %.0f ms\n", first);
    std::printf("\"Рефреш белешки\": median %.0f ms; load %s\n", bench::median(refreshes), qPrintable(bench::loadAverage()));
    std::printf("450 workbook: %zu positions, %d status marks a fill, median %.0f ms (%.0f-%.0f); load %s\n", positions,
                fillMarks / 5, bench::median(fills), *std::min_element(fills.begin(), fills.end()),
                *std::max_element(fills.begin(), fills.end()), qPrintable(bench::loadAverage()));
    return 0;
}
