// The stock lists at a finer key than the item on the large client-year of
// the stock reviews (50,000 items; by default 400,000 document lines in 20
// warehouses): the list by serial number of a warehouse holding 200,000
// serial numbers, the list by item and lot of that warehouse, and the
// colour/size matrix and analysis of 5,000 items in 40 colours.
// Usage: KOVRA_BENCH_PORT=3306 stockreports_fine_bench [lines] [items]
// KOVRA_BENCH_REUSE=1 keeps a database seeded by an earlier run.
//    or: KOVRA_BENCH_SOCKET=/path/mysqld.sock stockreports_fine_bench ...
#include "bench_server.h"
#include "stockreports_seed.h"
#include "data/transaction.h"
#include "goods/dm1_goods.h"
#include "goods/reports/dm1_goods_reports.h"
#include "ledger/dm1_ledger.h"
#include "ledger/openitems/dm1_openitems.h"
#include "shell/clients.h"
#include "shell/dm1shell.h"
#include "stockreports/dm1_stockreports.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdio>

using namespace kovra;
using bench::item;
using bench::mag;

namespace {

double msSince(const QElapsedTimer& t) { return double(t.nsecsElapsed()) / 1e6; }

// Receipt `doc` of warehouse M01: `lines` lines of 40 pieces of the items
// from `from` on, each with one of seven lots named after `lot`.
void receipt(data::Connection& c, int doc, int from, int lines, const char* lot)
{
    const QString key = QStringLiteral("1#1#2025#M01#fine#") + QString::number(doc);
    c.exec(data::Sql("insert into dok1 (knig, client, godina, kcg, mag, dok, broj, dokbroj1, data) values"
                     " (1,1,2025,'1#1#2025','M01','prd',?,?,?)",
                     {800000 + doc, key, QDate(2025, 3, 1).addDays(doc % 200)}));
    data::Sql values("insert into dok2 (dokbroj1, knig, client, godina, mag, dok, itemno, kol0, cena_m1, kol_vl,"
                     " dolguva_m1, lot) values ");
    const QVariant price = QVariant::fromValue(core::Currency::fromString(QStringLiteral("12.5")));
    for (int l = 0; l < lines; ++l) {
        const QVariant kol = QVariant::fromValue(core::Currency::fromUnits(40));
        values = values + data::Sql(l == 0 ? "(?,1,1,2025,'M01','prd',?,?,?,?,?,?)" : ",(?,1,1,2025,'M01','prd',?,?,?,?,?,?)",
                                    {key, item(from + l), kol, price, kol,
                                     QVariant::fromValue(core::Currency::fromUnits(500)),
                                     QStringLiteral("%1-%2").arg(QLatin1String(lot)).arg(doc % 7)});
    }
    c.exec(values);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const int lines = argc > 1 ? std::atoi(argv[1]) : 400000;
    const int items = argc > 2 ? std::atoi(argv[2]) : 50000;
    const bool reuse = qEnvironmentVariableIsSet("KOVRA_BENCH_REUSE");
    const auto conn = bench::schemaDatabase(QStringLiteral("kovra_stockreports_fine_bench"), reuse);
    if (!conn)
        return 2;
    data::Connection& c = *conn;
    QElapsedTimer t;
    t.start();
    if (c.scalar(QStringLiteral("select count(*) from dok1")).toLongLong() == 0) {
        data::Transaction seeding(c);
        bench::seedStockClient(c, lines, items);
        c.exec(QStringLiteral("update clients set ima_sb=1"));
        // 5,000 receipts of 40 lines (items 0..4,999 in turn, each item on
        // 40 lines), each line with a lot; 200,000 serial numbers, one per
        // line; a colour of 16 sizes per line, an item's 40 lines in 40
        // colours.
        for (int doc = 0; doc < 5000; ++doc)
            receipt(c, doc, (doc * 40) % 5000, 40, "LOT");
        c.exec(QStringLiteral("insert into sbroevi (dokbroj1, iddok2, sbroj, sbv, klasa, kolvl)"
                              " select l.dokbroj1, l.iddok2, concat('SN', l.iddok2), 1, 1 + l.iddok2 mod 3, 1"
                              " from dok2 l where l.dokbroj1 like '1#1#2025#M01#fine#%'"));
        c.exec(QStringLiteral("insert into sizeskol (dokbroj1, iddok2, vi, icolor, k1, k2, k3, k4, k5, k6, k7, k8, k9, k10,"
                              " k11, k12, k13, k14, k15, k16)"
                              " select l.dokbroj1, l.iddok2, 1, lpad((l.iddok2 div 5000) mod 40, 2, '0'), 1, 2, 3, 4, 5, 6, 7, 8,"
                              " 1, 2, 3, 4, 5, 6, 7, 8 from dok2 l where l.dokbroj1 like '1#1#2025#M01#fine#%'"));
        c.exec(QStringLiteral("insert into sizes1 (vidsize, descr) values ('K16', 'Величини')"));
        for (int r = 1; r <= 16; ++r)
            c.exec(data::Sql("insert into sizes2 (vidsize, isize, red) values ('K16', ?, ?)", {QString::number(34 + r), r}));
        c.exec(QStringLiteral("update parts set vidsize='K16' where itemno < 'IT005000'"));
        for (int k = 0; k < 40; ++k)
            c.exec(data::Sql("insert into colors (knig, client, icolor, opis_color) values (1, 1, ?, ?)",
                             {QStringLiteral("%1").arg(k, 2, 10, QLatin1Char('0')), QStringLiteral("Боја %1").arg(k)}));
        seeding.commit();
        c.exec(QStringLiteral("analyze table dok1, dok2, parts, sbroevi, sizeskol"));
    }
    std::printf("seeded %d + 200,000 lines, %d items in %.1f s (load %s)\n", lines, items, double(t.elapsed()) / 1000,
                qPrintable(bench::loadAverage()));

    shell::Dm1Shell shell;
    shell::Dm1Clients clients{shell};
    ledger::Dm1Ledger ledger{shell};
    goods::Dm1Goods goods{c, shell, clients, ledger};
    ledger::Dm1OpenItems openitems{c};
    goods::Dm1GoodsReports reports{c, shell, openitems};
    stockreports::Dm1StockReports dm{c, shell, goods, reports};
    shell.openQcomp(QStringLiteral("bench"), QStringLiteral("1"));
    static_cast<void>(shell.activation.reopenDatasets(shell.scope()));
    shell.activation.runActivationSteps(false);
    const data::Session s = shell.scope();

    stockreports::StockListFilter f;
    f.mag = mag(0);
    f.d1 = QDate(2025, 1, 1);
    f.d2 = QDate(2025, 12, 31);
    f.me1 = QStringLiteral("01-01-2025");
    f.me2 = QStringLiteral("31-12-2025");
    // Each measure printed as it comes: the colour lists fill many rows.
    for (int run = 1; run <= 3; ++run) {
        int announced = 0;
        t.restart();
        const int serialRows =
            dm.fine.fillSerialList(goods.Mvlezizlez, s, f, {}, [&announced](const QString&) { ++announced; });
        std::printf("run %d: serial list %d rows (%d items announced) %.0f ms", run, serialRows, announced, msSince(t));
        t.restart();
        const int lotRows = dm.fine.fillLotList(goods.Mvlezizlez, s, f, false);
        std::printf("; lot list %d rows %.0f ms", lotRows, msSince(t));
        t.restart();
        const int listed = dm.colours.fillList(goods.Mvlezizlez, goods.Mcs2, s, f, stockreports::ColourMode::Balance, true);
        std::printf("; colour/size matrix %d items, %d colour rows %.0f ms", listed, goods.Mcs2.recordCount(), msSince(t));
        t.restart();
        dm.colours.fillAnalysis(goods.Mvlezizlez, goods.Mcs2, s, f);
        std::printf("; analysis %d colour rows %.0f ms (load %s)\n", goods.Mcs2.recordCount(), msSince(t),
                    qPrintable(bench::loadAverage()));
    }
    return 0;
}
