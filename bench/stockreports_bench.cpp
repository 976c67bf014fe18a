// The stock reviews on a large client-year: 50,000 items and 2,000,000 document
// lines in 20 warehouses (receipts, issues and transfers). Measures the
// warehouse's stock list with its groups (postavi_lager), the stock-list
// engine with every filter, the full rebuild of every warehouse (then again,
// when it must write nothing) and the warehouses of one item (Qkajgoima);
// then the stock card of an item with 20,000 movements, the opening/in/out
// list of the first warehouse and its workbook.
// Usage: KOVRA_BENCH_PORT=3306 stockreports_bench [lines] [items]
//    or: KOVRA_BENCH_SOCKET=/path/mysqld.sock stockreports_bench ...
// KOVRA_BENCH_REUSE=1 keeps the database a whole earlier run left and times
// only the stock card, the opening/in/out list and its workbook on it.
#include "bench_server.h"
#include "stockreports_seed.h"
#include "data/fields.h"
#include "data/transaction.h"
#include "data/writestamps.h"
#include "goods/dm1_goods.h"
#include "goods/reports/dm1_goods_reports.h"
#include "goods/stock.h"
#include "ledger/dm1_ledger.h"
#include "ledger/openitems/dm1_openitems.h"
#include "shell/clients.h"
#include "shell/dm1shell.h"
#include "stockreports/dm1_stockreports.h"
#include "stockreports/engine.h"
#include "stockreports/stockcard.h"
#include "stockreports/stocklists.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdio>

using namespace kovra;
using bench::item;
using bench::mag;
using bench::Warehouses;

namespace {

// Seeds a stock client or takes over an earlier database, then times the stock reviews on it one
// after another. The rebuilds come first, since they write the zaliha cache; the lists and lookups
// follow, and only then are the hot item's documents added for the stock card. The opening list
// fills goods.Mvlezizlez, from which its workbook is made, so those two steps keep their order. A
// reused database goes straight to the card. The timer's reading becomes fractional milliseconds
// here.
double msSince(const QElapsedTimer& t) { return double(t.nsecsElapsed()) / 1e6; }

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const int lines = argc > 1 ? std::atoi(argv[1]) : 2000000;
    const int items = argc > 2 ? std::atoi(argv[2]) : 50000;
    // Only the presence of KOVRA_BENCH_REUSE counts, so setting it to 0 asks for reuse too.
    const auto conn =
        bench::schemaDatabase(QStringLiteral("kovra_stockreports_bench"), qEnvironmentVariableIsSet("KOVRA_BENCH_REUSE"));
    if (!conn)
        return 2;
    data::Connection& c = *conn;
    // Start of the keys of the hot item's 100 documents, which end in hot0 to hot99. They are
    // committed together, so finding hot99 means that the whole set is there.
    const QString hotKey = QStringLiteral("1#1#2025#") + mag(0) + QStringLiteral("#hot");
    // A whole earlier run ends with the hot item's documents written.
    const bool reused = c.scalar("select count(*) from dok1 where dokbroj1=?", {hotKey + QStringLiteral("99")}).toInt() > 0;
    QElapsedTimer t;
    t.start();
    if (!reused) {
        // One transaction holds the whole seeding. The table statistics are gathered after its
        // commit, so the server plans the later queries with the seeded rows in view.
        data::Transaction seeding(c);
        bench::seedStockClient(c, lines, items);
        seeding.commit();
        c.exec(QStringLiteral("analyze table dok1, dok2, parts, mag"));
        std::printf("seeded %d lines, %d items, %d warehouses in %.1f s (load %s)\n", lines, items, Warehouses,
                    double(t.elapsed()) / 1000, qPrintable(bench::loadAverage()));
    }

    shell::Dm1Shell shell;
    shell::Dm1Clients clients{shell};
    ledger::Dm1Ledger ledger{shell};
    goods::Dm1Goods goods{c, shell, clients, ledger};
    ledger::Dm1OpenItems openitems{c};
    goods::Dm1GoodsReports reports{c, shell, openitems};
    stockreports::Dm1StockReports dm{c, shell, goods, reports};
    shell.openQcomp(QStringLiteral("bench"), QStringLiteral("1"));
    shell.activation.reopenDatasets(shell.scope());
    shell.activation.runActivationSteps(false);
    data::Session s = shell.scope();
    // Set on the local session, which is the one passed to the rebuild, the lists and the card
    // below.
    s.rights.set(QStringLiteral("f02"), true);

    if (!reused) {
        // The full rebuild of every warehouse, then again with nothing changed.
        for (int run = 1; run <= 2; ++run) {
            // Taken before the rebuild, so the later check on zaliha tells whether this run wrote
            // to the cache.
            const quint64 stamp = data::writes::current();
            int warehouses = 0;
            t.restart();
            // The callback only counts its calls, and that count is printed as the number of
            // warehouses.
            dm.rebuildAllWarehouses(s, QDate(2025, 6, 30), [&warehouses](const QString&) { ++warehouses; });
            const double ms = msSince(t);
            std::printf("full rebuild %d: %d warehouses in %.0f ms, %s\n", run, warehouses, ms,
                        data::writes::unchangedSince(stamp, {QStringLiteral("zaliha")}) ? "nothing written" : "cache written");
        }
        std::printf("cache rows: %lld\n", c.scalar(QStringLiteral("select count(*) from zaliha")).toLongLong());

        std::vector<double> lager, engine, kajgoima;
        // Each pass takes another warehouse, mag(0) to mag(4), and other items, so no pass repeats
        // the request before it.
        for (int run = 0; run < 5; ++run) {
            t.restart();
            dm.postavi_lager(mag(run), item(run * 11));
            lager.push_back(msSince(t));

            stockreports::StockListFilter f;
            f.mag = mag(run);
            f.d1 = QDate(2025, 1, 1);
            f.d2 = QDate(2025, 12, 31);
            f.groups = {QStringLiteral("G01"), QStringLiteral("G02"), QStringLiteral("G17")};
            f.services = false;
            f.zero = false;
            f.vat5 = false;
            // Runs 1 and 3 list by summary name, runs 0, 2 and 4 do not; the engine's median is
            // taken over both kinds.
            f.bySummaryName = run % 2 == 1;
            t.restart();
            const int rows = stockreports::fillStockList(reports, goods.Mvlezizlez, s, f);
            engine.push_back(msSince(t));
            if (run == 0)
                std::printf("engine: %d rows listed\n", rows);

            t.restart();
            // The key joins the client-year and the item with #: for 1#1#2025 it is 1#1#2025#
            // followed by the item.
            data::reopen(goods.Qkajgoima, {{"kcgi", s.kcg() + u'#' + item(run * 13)}});
            kajgoima.push_back(msSince(t));
        }
        // The number of items comes from the last pass, so it is that of mag(4).
        std::printf("postavi_lager: median %.1f ms (%d items in stock)\n", bench::median(lager), dm.Qnazaliha.recordCount());
        std::printf("engine with every filter: median %.1f ms\n", bench::median(engine));
        std::printf("postavi_kajgoima: median %.2f ms\n", bench::median(kajgoima));

        // The stock card of one item moved 20,000 times in the first warehouse.
        {
            // Written after the measurements above, so these lines do not weigh on them, and
            // committed as a whole.
            data::Transaction seeding(c);
            const QString hot = item(items - 1);
            // 100 documents of 200 lines give the 20,000 movements. The dates are three days
            // apart, from 1 January to 25 October 2025 (99 x 3 = 297 days later), all within the
            // card's year.
            for (int d = 0; d < 100; ++d) {
                // Even documents are receipts, odd ones issues. With the same quantity and price
                // on each line, the 10,000 in and 10,000 out cancel each other in both quantity
                // and value.
                const QString dok = d % 2 == 0 ? QStringLiteral("prd") : QStringLiteral("isk");
                const QString key = hotKey + QString::number(d);
                c.exec(data::Sql("insert into dok1 (knig, client, godina, kcg, mag, dok, broj, dokbroj1, data) values"
                                 " (1,1,2025,'1#1#2025',?,?,?,?,?)",
                                 {mag(0), dok, 900000 + d, key, QDate(2025, 1, 1).addDays(d * 3)}));
                data::Sql values("insert into dok2 (dokbroj1, knig, client, godina, mag, dok, itemno, kol0, cena_m1, kol_vl,"
                                 " kol_iz, dolguva_m1, pobaruva_m1) values ");
                const QVariant one = QVariant::fromValue(core::Currency::fromUnits(1));
                const QVariant price = QVariant::fromValue(core::Currency::fromString(QStringLiteral("12.5")));
                const QVariant z = QVariant::fromValue(core::Currency());
                // The 200 rows are joined into one insert, so each document's lines need a single
                // statement. Only the first row goes without a leading comma, and each adds ten
                // values in the order of its placeholders.
                for (int l = 0; l < 200; ++l)
                    values = values + data::Sql(l == 0 ? "(?,1,1,2025,?,?,?,?,?,?,?,?,?)" : ",(?,1,1,2025,?,?,?,?,?,?,?,?,?)",
                                                {key, mag(0), dok, hot, one, price, d % 2 == 0 ? one : z,
                                                 d % 2 == 0 ? z : one, d % 2 == 0 ? price : z, d % 2 == 0 ? z : price});
                c.exec(values);
            }
            seeding.commit();
        }
    }
    stockreports::StockCard card(c, reports);
    std::vector<double> cards;
    for (int run = 0; run < 5; ++run) {
        t.restart();
        // The hot item is the last one, item(items - 1), so a reused database needs the same item
        // count as the run that made it. Opening the card and adding up its totals are measured
        // together.
        card.open(s, mag(0), item(items - 1), 2025, QDate(2025, 1, 1), QDate(2025, 12, 31));
        const stockreports::CardTotals totals = stockreports::cardTotals(card.card());
        cards.push_back(msSince(t));
        if (run == 0)
            std::printf("card: %d rows, balance %s\n", card.card().recordCount(), qPrintable(totals.kolicina().toString(0)));
    }
    std::printf("stock card of 20,000 movements with its sums: median %.1f ms\n", bench::median(cards));
    card.card().close();

    // The opening/in/out list of the first warehouse for April to June, then its workbook.
    stockreports::StockListFilter f;
    // The period is given twice, as dates in d1 and d2 and as texts in me1 and me2; a change to
    // one pair has to be made in the other.
    f.mag = mag(0);
    f.d1 = QDate(2025, 4, 1);
    f.d2 = QDate(2025, 6, 30);
    f.me1 = QStringLiteral("01-04-2025");
    f.me2 = QStringLiteral("30-06-2025");
    int announced = 0;
    t.restart();
    // Leaves its rows in goods.Mvlezizlez for the workbook below, which gets the same filter.
    const int rows = stockreports::fillOpeningList(reports, goods.Mvlezizlez, s, f, [&announced](const QString&) { ++announced; });
    std::printf("opening/in/out list: %d rows in %.0f ms (%d progress texts)\n", rows, msSince(t), announced);
    t.restart();
    // Timed alone, since the timer restarts after the list is filled. The callback returns each
    // text unchanged.
    const QString path = stockreports::stockListWorkbook(goods.Mvlezizlez, stockreports::StockListKind::Opening, f,
                                                         mag(0), [](const QString& x) { return x; }, false);
    std::printf("its workbook in %.0f ms (%s)\n", msSince(t), qPrintable(path));
    return 0;
}
