// "Export 2 Excel на цела група на влезни документи so seriski broevi" over
// an incoming list of 2,000 receipts of 10 lines (every fifth line with
// three serial numbers): the list's lines and serial numbers read, the rows
// written and the workbook saved, as the incoming tab does it.
// Usage: KOVRA_BENCH_PORT=3306 [KOVRA_BENCH_HOST=127.0.0.1] goods_exports_bench [receipts] [lines]
//    or: KOVRA_BENCH_SOCKET=/path/mysqld.sock goods_exports_bench ...
#include "bench_server.h"
#include "goods/document.h"
#include "goods/exports/exports.h"
#include "office/workbook.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

using namespace kovra;

namespace {

// The lines go round these articles, so a larger list repeats articles and does not add new ones.
constexpr int Items = 500;

QString item(int i) { return QStringLiteral("IT%1").arg(i, 4, 10, QLatin1Char('0')); }

// Keeps the first three fields of the line, the 1, 5 and 15 minute averages. Where the file can't
// be opened, as outside Linux, the result is "?" and the bench still runs.
QString loadAverage()
{
    QFile f(QStringLiteral("/proc/loadavg"));
    return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()).section(u' ', 0, 2) : QStringLiteral("?");
}

// Receipts 1..n of M1 "prd" with their lines; serial rows under every fifth line.
void seed(data::Connection& c, int receipts, int lines)
{
    bench::BatchInsert parts(c, "insert into parts (knig, grupap, itemno, citemno, opis_item, em) values ");
    for (int i = 0; i < Items; ++i)
        parts.add(data::Sql("(1,1,?,?,?,'бр')", {item(i), QStringLiteral("1#1#") + item(i), QStringLiteral("Артикал %1").arg(i)}));
    parts.finish();
    bench::BatchInsert headers(c, "insert into dok1 (knig, client, godina, kcg, mag, dok, broj, cbroj, dokbroj1, data, firma,"
                                  " orderno) values ");
    bench::BatchInsert rows(c, "insert into dok2 (dokbroj1, knig, client, godina, mag, dok, itemno, citemno, kol0, cena01,"
                               " iznos01, ddvp, cena02, iznos02, cena3, cena_m1) values ");
    for (int r = 1; r <= receipts; ++r) {
        // The key ties header, lines and serial numbers together, so it is made once for each
        // receipt and used for both inserts.
        const QString key = goods::dokbroj1(QStringLiteral("1#1#2025"), QStringLiteral("M1"), QStringLiteral("prd"), r);
        // Receipt 7 gets cbroj "00007-25" and orderno "OR7".
        headers.add(data::Sql("(1,1,2025,'1#1#2025','M1','prd',?,?,?,'2025-03-01',55,?)",
                              {r, QStringLiteral("%1-25").arg(r, 5, 10, QLatin1Char('0')), key, QStringLiteral("OR%1").arg(r)}));
        for (int i = 0; i < lines; ++i) {
            // Each receipt goes on where the previous one stopped: with 10 lines, receipt 1 takes
            // IT0010 to IT0019, and receipt 50 wraps round to IT0000.
            const QString code = item((r * lines + i) % Items);
            // Quantities run from 1 to 7. The third line has 3 pieces, so 37.5 at 12.5 and 44.25
            // at 14.75, which is 12.5 with 18 percent added.
            rows.add(data::Sql("(?,1,1,2025,'M1','prd',?,?,?,12.5,?,18,14.75,?,19,12.5)",
                               {key, code, QStringLiteral("1#1#") + code, 1 + i % 7, 12.5 * (1 + i % 7), 14.75 * (1 + i % 7)}));
        }
    }
    headers.finish();
    rows.finish();
    c.exec(QStringLiteral("insert into sbroevi (dokbroj1, iddok2, sbroj, citemno, sbv, kolvl)"
                          " select a.dokbroj1, a.iddok2, concat('SN', a.iddok2, '-', n.k), a.citemno, 1, 1"
                          " from dok2 a join (select 1 as k union all select 2 union all select 3) n"
                          " where a.iddok2 % 5 = 0"));
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int receipts = argc > 1 ? std::atoi(argv[1]) : 2000;
    const int lines = argc > 2 ? std::atoi(argv[2]) : 10;
    const auto conn = bench::schemaDatabase(QStringLiteral("kovra_goods_exports_bench"));
    if (!conn)
        return 2;
    seed(*conn, receipts, lines);
    // The folder and the workbook in it are deleted when this object goes out of scope, so it has
    // to live until the last run has read the file's size.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Kovra_Vlez.xlsx"));

    const QString loadBefore = loadAverage();
    // Every run reads the same rows and saves to the same path, so the second and third runs save
    // over an existing file.
    for (int run = 1; run <= 3; ++run) {
        const double cpu0 = bench::cpuMs();
        QElapsedTimer t;
        t.start();
        const std::vector<goods::ExportLine> list =
            goods::listLines(*conn, QStringLiteral("1#1#2025"), QStringLiteral("M1"), QStringLiteral("prd"));
        // All three times count from the one start, and the phases printed are differences: with
        // read at 100, filled at 160 and the end at 400 ms, the rows took 60 and the save 240.
        const double read = double(t.nsecsElapsed()) / 1e6;
        office::Workbook wb;
        int steps = 0;
        // The callback counts its calls, whatever its arguments, and returns true each time. The
        // counter is made anew in each run, so the figure printed is for one export.
        goods::writeListRows(wb.sheet(1), list, [&steps](int, int) { ++steps; return true; });
        const double filled = double(t.nsecsElapsed()) / 1e6;
        wb.saveAs(path);
        const double ms = double(t.nsecsElapsed()) / 1e6;
        std::printf("run %d: %zu lines exported in %.0f ms (read %.0f, rows %.0f, save %.0f; client CPU %.0f ms;"
                    " %d progress steps; %lld bytes)\n",
                    run, list.size(), ms, read, filled - read, ms - filled, bench::cpuMs() - cpu0, steps,
                    static_cast<long long>(QFile(path).size()));
        // The list must have one entry for each document line, 20,000 by default; a line with
        // three serial numbers may not appear three times. The check follows the print, so the
        // figures of a failed run are still seen.
        if (int(list.size()) != receipts * lines)
            return 1;
    }
    std::printf("load average before: %s, after: %s\n", qPrintable(loadBefore), qPrintable(loadAverage()));
    return 0;
}
