// Work orders recalculated after price changes ("Рекалкулирај ги работните
// налози"): 500 queued orders, each with a requisition of two materials for
// its product and 10 receipts from production of that product in its own
// lot; every lot has two later issues, one of them a requisition of
// another order (which the run queues again). Each run costs the 5,000
// receipts, registers the 500 lots and re-prices the 1,000 issue lines by
// the sales repricer, every order in its own unit.
//
//   KOVRA_BENCH_PORT=<loopback port> production_recalc_bench [orders] [runs]

#include "bench_server.h"
#include "production/recalculation.h"
#include "sales/issue_reprice.h"

#include <QCoreApplication>

#include <cstdio>

using namespace kovra;

namespace {

// With 500 orders this makes 5,000 receipts. Their dates count up from 2 March, so more than 18
// would reach the later issues of 20 March.
constexpr int kReceipts = 10;
constexpr int kProducts = 50;

// Both the seeded documents and the queue in main take their codes from here, which keeps them
// matching.
QString orderCode(int i) { return QStringLiteral("%1-25S").arg(i); }

// Each order gets its own lot, and the dates give the documents their sequence: the material
// leaves M1 on 1 March, the product enters M2 from 2 to 11 March, and the lot is issued on 20
// March.
void arrange(data::Connection& c, int orders)
{
    c.exec("INSERT INTO clients (knig, client, cl_ime) VALUES (1, 1, 'Клиент')", {});
    c.exec("INSERT INTO aktivni (knig, client, godina, zk) VALUES (1, 1, 2025, 0)", {});
    // Only M2 has f_lot set: its lines below carry a lot, while the requisition lines in M1 leave
    // it blank.
    c.exec("INSERT INTO mag (knig, client, mag, cmag, vid, cgrupa, f_lot) VALUES (1,1,'M1','1#1#M1','M',1,0),"
           " (1,1,'M2','1#1#M2','M',1,1)",
           {});
    bench::BatchInsert parts(c, "INSERT INTO parts (knig, grupap, kn_pgr, itemno, citemno, opis_item, em) VALUES ");
    for (int i = 0; i < kProducts; ++i)
        parts.add(data::Sql("(1,1,'1#1',?,?,?,'бр.')",
                            {QStringLiteral("P%1").arg(i), QStringLiteral("1#1#P%1").arg(i), QStringLiteral("Производ %1").arg(i)}));
    for (const char* k : {"K1", "K2"})
        parts.add(data::Sql("(1,1,'1#1',?,?,'Материјал','кг')", {QLatin1String(k), QStringLiteral("1#1#") + QLatin1String(k)}));
    parts.finish();

    bench::BatchInsert heads(c, "INSERT INTO dok1 (knig, client, godina, kcg, mag, cmag, dok, broj, dokbroj1, data, orderno,"
                                " pobaruva_m1) VALUES ");
    bench::BatchInsert lines(c, "INSERT INTO dok2 (knig, client, godina, mag, dok, dokbroj1, itemno, citemno, itemno2, lot,"
                                " kol0, kol_vl, kol_iz, cena_m1, pobaruva_m1) VALUES ");
    // Each counter numbers its own series, since the document key is made of warehouse, kind and
    // number. The sale and the later requisition share one counter: order 1 gets issues 1 and 2,
    // order 2 gets 3 and 4.
    int receipt = 0, issue = 0, requisition = 0;
    for (int i = 1; i <= orders; ++i) {
        // With 500 orders ten of them share each product, so the lot is what tells their pieces
        // apart.
        const QString product = QStringLiteral("P%1").arg(i % kProducts);
        const QString lot = QStringLiteral("L%1").arg(i);
        const QString req = QStringLiteral("1#1#2025#M1#trbp#%1").arg(++requisition);
        // The head's 1500 is the sum of its two lines, each 10 at 75, so it must change with them.
        heads.add(data::Sql("(1,1,2025,'1#1#2025','M1','1#1#M1','trbp',?,?,'2025-03-01',?,1500)",
                            {requisition, req, orderCode(i)}));
        for (const char* k : {"K1", "K2"})
            lines.add(data::Sql("(1,1,2025,'M1','trbp',?,?,?,?,'',10,0,10,75,750)",
                                {req, QLatin1String(k), QStringLiteral("1#1#") + QLatin1String(k), product}));
        for (int r = 0; r < kReceipts; ++r) {
            const QString key = QStringLiteral("1#1#2025#M2#prp#%1").arg(++receipt);
            heads.add(data::Sql("(1,1,2025,'1#1#2025','M2','1#1#M2','prp',?,?,?,?,0)",
                                {receipt, key, QDate(2025, 3, 2).addDays(r), orderCode(i)}));
            // Ten receipts of 3 put 30 pieces in the lot against 1,500 of material. Price and
            // value start at 0, and the two later issues take 2 pieces each, so the lot is not
            // used up.
            lines.add(data::Sql("(1,1,2025,'M2','prp',?,?,?,'',?,3,3,0,0,0)",
                                {key, product, QStringLiteral("1#1#") + product, lot}));
        }
        // Later: a sale of the lot and a requisition of another order.
        for (const char* dok : {"isk", "trbp"}) {
            const QString key = QStringLiteral("1#1#2025#M2#%1#%2").arg(QLatin1String(dok)).arg(++issue);
            // Codes above the queued range stand for the other orders: with 500 orders, lot L1
            // goes to 501-25S. The sale carries no order.
            heads.add(data::Sql("(1,1,2025,'1#1#2025','M2','1#1#M2',?,?,?,'2025-03-20',?,0)",
                                {QLatin1String(dok), issue, key,
                                 QLatin1String(dok) == u"trbp" ? orderCode(orders + i) : QString()}));
            lines.add(data::Sql("(1,1,2025,'M2',?,?,?,?,?,?,2,0,2,1,2)",
                                {QLatin1String(dok), key, product, QStringLiteral("1#1#") + product,
                                 QLatin1String(dok) == u"trbp" ? QStringLiteral("X") : QString(), lot}));
        }
    }
    heads.finish();
    lines.finish();
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int orders = argc > 1 ? std::atoi(argv[1]) : 500;
    const int runs = argc > 2 ? std::atoi(argv[2]) : 3;
    auto conn = bench::schemaDatabase(QStringLiteral("kovra_production_recalc_bench"));
    if (!conn)
        return 2;
    data::Connection& c = *conn;
    arrange(c, orders);
    const data::Session s = bench::benchSession({"f02", "f06"});
    // The whole queue is given to each run. The data is arranged only once, so runs after the
    // first work on rows that have already been recalculated.
    QStringList queue;
    for (int i = 1; i <= orders; ++i)
        queue << orderCode(i);

    std::vector<double> times;
    for (int r = 0; r < runs; ++r) {
        int shown = 0;
        double ordersMs = 0;
        QElapsedTimer t;
        t.start();
        const double cpu = bench::cpuMs();
        // The orders' part ends when the first produced lot is reported.
        auto status = [&](const QString&) {
            // With 500 orders this is the 501st text, which relies on one text for each order
            // before the lots begin. If fewer texts come, ordersMs stays 0 and the whole run is
            // printed as issue time.
            if (++shown == orders + 1)
                ordersMs = double(t.nsecsElapsed()) / 1e6;
        };
        // The sales repricer is handed in as a function, and the Recalculation object lives for
        // this one call, so its construction is timed too.
        const production::RecalcOutcome out = production::Recalculation(c, s, &sales::repriceIssueLine).run(queue, status);
        times.push_back(double(t.nsecsElapsed()) / 1e6);
        // The issues' time is not measured by itself: it is the total less the orders' part, so
        // anything after the first lot's text falls into it.
        std::printf("run %d: %d orders, %zu lots, %d issue lines re-priced, %d refused, %lld queued, %zu failed,"
                    " %d status texts: %.0f ms (orders %.0f ms, issues %.0f ms; processor %.0f ms)\n",
                    r + 1, out.orders, out.Mlista_zasred.size(), out.repriced, out.skipped,
                    static_cast<long long>(out.Morder_nesred.size()), out.failed.size(), shown, times.back(), ordersMs,
                    times.back() - ordersMs, bench::cpuMs() - cpu);
    }
    std::printf("median of %d runs over %d orders x %d receipts: %.0f ms (load %s)\n", runs, orders, kReceipts,
                bench::median(times), qPrintable(bench::loadAverage()));
    return 0;
}
