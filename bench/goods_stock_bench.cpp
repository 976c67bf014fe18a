// Rebuilding the stock cache: 1,000 queued (warehouse, item) pairs over a
// client-year of 200,000 document lines, then the same pairs again with
// nothing changed (that rebuild must write no row).
// Usage: KOVRA_BENCH_PORT=3306 [KOVRA_BENCH_HOST=127.0.0.1] goods_stock_bench [lines] [pairs]
//    or: KOVRA_BENCH_SOCKET=/path/mysqld.sock goods_stock_bench ...
#include "bench_server.h"
#include "data/connection.h"
#include "data/schema.h"
#include "data/sql.h"
#include "data/writestamps.h"
#include "goods/stock.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdio>

using namespace kovra;

namespace {

// Item numbers are taken modulo this, in the seeded lines and in the queued pairs alike.
constexpr int Items = 2000;
constexpr int Warehouses = 4;

// item(7) is IT00007. mag() counts from zero but names from one, so mag(0) is M1 and mag(3) is M4.
QString item(int i) { return QStringLiteral("IT%1").arg(i, 5, 10, QLatin1Char('0')); }
QString mag(int i) { return QStringLiteral("M%1").arg(i + 1); }

// Documents of 20 lines each: receipts, issues and transfers between the
// warehouses, spread over the year.
void seed(data::Connection& c, int lines)
{
    const QString kcg = QStringLiteral("1#1#2025");
    c.exec(QStringLiteral("insert into clients (knig, client, cl_ime, rezerv) values (1, 1, 'Клиент', 1)"));
    const char* kinds[] = {"prd", "isk", "pren"};
    int doc = 0;
    // The outer loop counts documents and the inner one counts lines, so the last document may be
    // short: 45 lines give documents of 20, 20 and 5.
    for (int done = 0; done < lines; ++doc) {
        // Three kinds against four warehouses: each combination comes up once in every 12
        // documents.
        const QString dok = QLatin1String(kinds[doc % 3]);
        const QString m = mag(doc % Warehouses);
        const QString key = kcg + u'#' + m + u'#' + dok + u'#' + QString::number(doc);
        // Only transfers name a second warehouse, the next one round: document 11 moves goods from
        // M4 to M1. The dates cover 360 days, from 1 January to 26 December.
        c.exec(data::Sql("insert into dok1 (knig, client, godina, kcg, mag, dok, broj, dokbroj1, data, mag2) values"
                         " (1,1,2025,?,?,?,?,?,?,?)",
                         {kcg, m, dok, doc, key, QDate(2025, 1, 1).addDays(doc % 360),
                          dok == u"pren" ? mag((doc + 1) % Warehouses) : QString()}));
        data::Sql values("insert into dok2 (dokbroj1, knig, client, godina, mag, dok, itemno, kol0, cena_m1, cena_m2,"
                         " kol_vl, kol_iz, kol_vl2, kol_iz2, dolguva_m1, pobaruva_m1, dolguva_m2) values ");
        for (int l = 0; l < 20 && done < lines; ++l, ++done) {
            const bool in = dok == u"prd";
            const bool transfer = dok == u"pren";
            const core::Currency kol = core::Currency::fromUnits(1 + done % 7);
            const core::Currency price = core::Currency::fromString(QStringLiteral("12.5"));
            const QVariant z = QVariant::fromValue(core::Currency());
            // Step 7 gives a full document 20 different items: document 0 takes 0, 7, up to 133,
            // and document 1 starts at 20. One hundred full documents touch each of the 2,000
            // items once. A transfer fills the issue columns as an issue does, and also kol_vl2
            // and dolguva_m2 for the receiving warehouse.
            values = values + data::Sql(l == 0 ? "(?,1,1,2025,?,?,?,?,?,?,?,?,?,?,?,?,?)" : ",(?,1,1,2025,?,?,?,?,?,?,?,?,?,?,?,?,?)",
                                        {key, m, dok, item((doc * 20 + l * 7) % Items), QVariant::fromValue(kol),
                                         QVariant::fromValue(price), QVariant::fromValue(price),
                                         in ? QVariant::fromValue(kol) : z, in ? z : QVariant::fromValue(kol),
                                         transfer ? QVariant::fromValue(kol) : z, z,
                                         in ? QVariant::fromValue(kol * price) : z,
                                         in ? z : QVariant::fromValue(kol * price),
                                         transfer ? QVariant::fromValue(kol * price) : z});
        }
        // One insert per document. The inner loop runs at least once whenever the outer one does,
        // so the values list is not empty.
        c.exec(values);
    }
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int lines = argc > 1 ? std::atoi(argv[1]) : 200000;
    const int pairs = argc > 2 ? std::atoi(argv[2]) : 1000;
    const auto conn = bench::schemaDatabase(QStringLiteral("kovra_goods_bench"));
    if (!conn)
        return 2;
    data::Connection& c = *conn;
    QElapsedTimer t;
    t.start();
    {
        data::Transaction seeding(c);
        seed(c, lines);
        seeding.commit();
    }
    std::printf("seeded %d lines in %.1f s\n", lines, double(t.elapsed()) / 1000);

    data::Session s;
    s.knig = 1;
    s.client = 1;
    s.godina = 2025;
    s.grupap = 1;
    s.rights.set(QStringLiteral("f02"), true);
    goods::StockCache cache(c);
    // Pairs are distinct up to 1,000. At i = 1000 the item wraps to 0 and the warehouse is M1
    // again, which repeats the first pair.
    auto queue = [&] {
        for (int i = 0; i < pairs; ++i)
            cache.dodaj_nesred(s, mag(i % Warehouses), item(i * 2 % Items), 1);
    };
    // The same pairs are queued before each rebuild. Between the two rebuilds no document changes,
    // so the second should find the cache already right.
    for (int run = 1; run <= 2; ++run) {
        queue();
        // Taken after queue(), so the writes that fill the queue are not counted as writes of the
        // rebuild.
        const quint64 stamp = data::writes::current();
        t.restart();
        cache.sredi_nesred(s, QDate(2025, 6, 30));
        const double ms = double(t.nsecsElapsed()) / 1e6;
        // Looks only at the two cache tables; writes to other tables do not show in the result.
        const bool wrote = !data::writes::unchangedSince(stamp, {QStringLiteral("zaliha"), QStringLiteral("zaliha_cs")});
        // pairs / ms * 1000 turns the time into a rate: 1,000 pairs in 250 ms are 4,000 pairs a
        // second.
        std::printf("rebuild %d: %d pairs in %.0f ms, %.0f pairs/s, %s\n", run, pairs, ms, pairs / ms * 1000,
                    wrote ? "cache written" : "nothing written");
    }
    return 0;
}
