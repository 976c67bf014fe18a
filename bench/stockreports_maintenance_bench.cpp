// The stock reviews' maintenance on the large client-year: every card of a
// warehouse of 5,000 items and 500,000 movements into one workbook, and the
// tender list over 20,000 headers.
// Usage: KOVRA_BENCH_PORT=3306 stockreports_maintenance_bench [movements] [items] [headers]
//    or: KOVRA_BENCH_SOCKET=/path/mysqld.sock stockreports_maintenance_bench ...
#include "bench_server.h"
#include "stockreports_seed.h"
#include "data/transaction.h"
#include "goods/dm1_goods.h"
#include "goods/reports/dm1_goods_reports.h"
#include "ledger/dm1_ledger.h"
#include "ledger/openitems/dm1_openitems.h"
#include "office/workbook.h"
#include "shell/clients.h"
#include "shell/dm1shell.h"
#include "stockreports/cardexports.h"
#include "stockreports/dm1_stockreports.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdio>

using namespace kovra;
using bench::item;
using bench::mag;

namespace {

// Reads the timer without restarting it, so two calls after one restart give running totals, not
// separate steps.
double msSince(const QElapsedTimer& t) { return double(t.nsecsElapsed()) / 1e6; }

// `movements` lines of receipts and issues in the first warehouse over its
// first `items` items, 200 a document.
void seedWarehouse(data::Connection& c, int movements, int items)
{
    // One price serves all the lines, and z is the zero written on whichever side, incoming or
    // outgoing, a line does not use.
    const QVariant price = QVariant::fromValue(core::Currency::fromString(QStringLiteral("12.5")));
    const QVariant z = QVariant::fromValue(core::Currency());
    // Counts lines across all documents, so the last document may be short: 450 movements give
    // documents of 200, 200 and 50 lines.
    int done = 0;
    for (int doc = 0; done < movements; ++doc) {
        // Two receipts are followed by one issue: documents 0 and 1 bring goods in, document 2
        // takes them out.
        const bool in = doc % 3 != 2;
        const QString dok = in ? QStringLiteral("prd") : QStringLiteral("isk");
        const QString key = QStringLiteral("1#1#2025#") + mag(0) + QStringLiteral("#w") + QString::number(doc);
        c.exec(data::Sql("insert into dok1 (knig, client, godina, kcg, mag, dok, broj, dokbroj1, data) values"
                         " (1,1,2025,'1#1#2025',?,?,?,?,?)",
                         {mag(0), dok, doc, key, QDate(2025, 1, 1).addDays(doc % 360)}));
        data::Sql values("insert into dok2 (dokbroj1, knig, client, godina, mag, dok, itemno, kol0, cena_m1, kol_vl,"
                         " kol_iz, dolguva_m1, pobaruva_m1) values ");
        for (int l = 0; l < 200 && done < movements; ++l, ++done) {
            const QVariant one = QVariant::fromValue(core::Currency::fromUnits(1 + done % 5));
            const QVariant value = QVariant::fromValue(core::Currency::fromUnits(1 + done % 5) * core::Currency::fromString(QStringLiteral("12.5")));
            // Only the first row goes without a leading comma, which makes the document's lines
            // one insert. The item start moves by 37 per document, so document 1 begins at item 37
            // and the remainder wraps it inside the first `items` items.
            values = values + data::Sql(l == 0 ? "(?,1,1,2025,?,?,?,?,?,?,?,?,?)" : ",(?,1,1,2025,?,?,?,?,?,?,?,?,?)",
                                        {key, mag(0), dok, item((doc * 37 + l) % items), one, price, in ? one : z,
                                         in ? z : one, in ? value : z, in ? z : value});
        }
        c.exec(values);
    }
}

// `headers` tender headers: a tender document and nine deliveries each.
void seedTenders(data::Connection& c, int headers)
{
    // The position in this array is the header number modulo 10, so the tender has to stay first:
    // the amount below is given to position 0 only.
    const char* kinds[] = {"tend", "isk", "isk", "prd", "isk", "povK", "isk", "povd", "isk", "isk"};
    // Headers go in 500 to a statement, which keeps both the round trips and the size of one
    // statement small.
    for (int from = 0; from < headers; from += 500) {
        data::Sql rows("insert into dok1 (knig, client, godina, kcg, mag, dok, broj, dokbroj1, data, orderno, vkup3,"
                       " dolguva_f, pobaruva_f) values ");
        for (int h = from; h < std::min(headers, from + 500); ++h) {
            const QString dok = QLatin1String(kinds[h % 10]);
            // Ten neighbouring headers share an orderno, which ties the deliveries to their
            // tender. Header 23 becomes a prd in M03 with number 500023 and orderno TN-00002, and
            // its vkup3 is 0 because only header 20 carries the 1000.
            rows = rows + data::Sql(h == from ? "(1,1,2025,'1#1#2025',?,?,?,?,?,?,?,?,?)" : ",(1,1,2025,'1#1#2025',?,?,?,?,?,?,?,?,?)",
                                    {mag(h % 3), dok, 500000 + h, QStringLiteral("1#1#2025#T#") + QString::number(h),
                                     QDate(2025, 1, 1).addDays(h % 360), QStringLiteral("TN-%1").arg(h / 10, 5, 10, QLatin1Char('0')),
                                     h % 10 == 0 ? 1000 : 0, 90, 90});
        }
        c.exec(rows);
    }
}

} // namespace

// Seeds the warehouse and the tenders, builds the application's modules around the connection,
// then measures the cards once and the tender list five times. Without a connection it ends with
// status 2 before anything is timed.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const int movements = argc > 1 ? std::atoi(argv[1]) : 500000;
    const int items = argc > 2 ? std::atoi(argv[2]) : 5000;
    const int headers = argc > 3 ? std::atoi(argv[3]) : 20000;
    const auto conn = bench::schemaDatabase(QStringLiteral("kovra_stockreports_maintenance_bench"));
    if (!conn)
        return 2;
    data::Connection& c = *conn;
    QElapsedTimer t;
    t.start();
    {
        // One transaction around all the seeding spares a commit for each insert; the block ends
        // it before the tables are analysed.
        data::Transaction seeding(c);
        // With 0 lines this writes only the master data. It creates 50,000 items although the
        // movements use the first `items` of them, so that argument should stay at or below 50,000
        // for each movement to have its item row.
        bench::seedStockClient(c, 0, 50000);
        seedWarehouse(c, movements, items);
        seedTenders(c, headers);
        seeding.commit();
    }
    // Refreshes the index statistics after the bulk load, so that the server plans the measured
    // queries on the real table sizes.
    c.exec(QStringLiteral("analyze table dok1, dok2, parts, mag"));
    std::printf("seeded %d movements of %d items, %d tender headers in %.1f s (load %s)\n", movements, items, headers,
                double(t.elapsed()) / 1000, qPrintable(bench::loadAverage()));

    // The order of these objects matters: the later ones take references to earlier ones, and as
    // locals they are destroyed in reverse.
    shell::Dm1Shell shell;
    shell::Dm1Clients clients{shell};
    ledger::Dm1Ledger ledger{shell};
    goods::Dm1Goods goods{c, shell, clients, ledger};
    ledger::Dm1OpenItems openitems{c};
    goods::Dm1GoodsReports reports{c, shell, openitems};
    stockreports::Dm1StockReports dm{c, shell, goods, reports};
    // The name matches the comp row that seedStockClient inserts. The scope is read after this
    // call, and the final copy in s only once the activation steps have run.
    shell.openQcomp(QStringLiteral("bench"), QStringLiteral("1"));
    (void)shell.activation.reopenDatasets(shell.scope());
    shell.activation.runActivationSteps(false);
    const data::Session s = shell.scope();

    // Every card of the warehouse into one workbook, saved: the items, the
    // warehouse's lines in one statement written card by card, the file.
    {
        const QDate d1(2025, 1, 1), d2(2025, 12, 31);
        t.restart();
        office::Workbook book;
        office::Sheet& sheet = book.sheet(1);
        stockreports::writeCardsHeading(sheet, mag(0), [](const QString& x) { return x; });
        // This list hides the integer argument `items` inside the block; the card count printed
        // below is its size.
        const std::vector<stockreports::StockListItem> items =
            stockreports::cardItems(reports, goods, s, mag(0), d1, d2, false);
        // The timer runs on from here, so the three figures are cumulative: listed at 100 ms and
        // filled at 900 ms means the filling itself took 800 ms.
        const double listed = msSince(t);
        // The cards start at row 5, below the heading, and the same 5 is subtracted in the
        // printout to get the number of rows. Change both together.
        const int row = stockreports::writeWarehouseCards(sheet, 5, c, s, mag(0), d1, d2, items);
        const double filled = msSince(t);
        const QString path = book.saveToTemp(stockreports::cardsWorkbookName(mag(0)), office::Workbook::Open::No);
        std::printf("all cards: %d cards, %d rows; items listed in %.0f ms, filled in %.0f ms, saved in %.0f ms total"
                    " (%s; load %s)\n",
                    int(items.size()), row - 5, listed, filled, msSince(t), qPrintable(path),
                    qPrintable(bench::loadAverage()));
    }

    // The tender list, every tender and only the active ones.
    std::vector<double> all, active;
    int listed = 0;
    // The two variants alternate within each run, so a change in server load touches both, and the
    // median keeps one slow run, such as a cold first one, from deciding the result.
    for (int run = 0; run < 5; ++run) {
        t.restart();
        listed = dm.tenders.refresh(s, QString(), false, false);
        all.push_back(msSince(t));
        t.restart();
        dm.tenders.refresh(s, QString(), false, true);
        active.push_back(msSince(t));
    }
    std::printf("tender list: %d tenders, median %.0f ms (active only %.0f ms)\n", listed, bench::median(all),
                bench::median(active));
    return 0;
}
