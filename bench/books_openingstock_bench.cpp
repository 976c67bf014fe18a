// Opening-stock timings against a MariaDB server: four warehouses of 20,000
// stock rows each in the previous year (one receipt line per item); the
// stock page's transfer of all four (a stocktake per warehouse through the
// goods documents' writer) and the stock cache rebuilt for what it wrote.
// Usage: KOVRA_BENCH_SOCKET=/path/mysqld.sock books_openingstock_bench [items] [warehouses]
//    or: KOVRA_BENCH_PORT=3306 [KOVRA_BENCH_HOST=127.0.0.1] books_openingstock_bench ...
#include "bench_server.h"
#include "books/dm1_books.h"
#include "books/openingstock.h"
#include "data/connection.h"
#include "data/sql.h"
#include "goods/stock.h"
#include "ledger/openitems/dm1_openitems.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdio>

using namespace kovra;

namespace {

// Works from nanoseconds so that times under a millisecond keep their fraction.
double ms(const QElapsedTimer& t) { return double(t.nsecsElapsed()) / 1e6; }

} // namespace

// Seeds 2024, carries it into 2025 and prints the times. The exit status is 2 without a database,
// 1 when the number of lines written is not the number seeded, and 0 otherwise.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // lpad in the fixture cuts numbers longer than five digits, so item numbers stay distinct only
    // up to 99,999.
    const int items = argc > 1 ? std::atoi(argv[1]) : 20000;
    const int warehouses = argc > 2 ? std::atoi(argv[2]) : 4;
    const auto conn = bench::schemaDatabase(QStringLiteral("kovra_books_stock_bench"));
    if (!conn)
        return 2;
    data::Connection& c = *conn;

    QElapsedTimer t;
    t.start();
    c.exec(QStringLiteral("insert into clients (knig, client, cl_ime, grupaf, grupap) values (1, 1, 'Клиент', 1, 1)"));
    c.exec(QStringLiteral("insert into aktivni (knig, client, godina) values (1, 1, 2024), (1, 1, 2025)"));
    c.exec(QStringLiteral("insert ignore into ddvtarifi (ddvt, ddvp) values (1, 18)"));
    // The full key is built from knig, grupap and the item number, so item 1 becomes 1#1#I00001.
    // The stock rows below build the same key, and both must change together.
    c.exec(QStringLiteral("insert into parts (knig, grupap, itemno, citemno, opis_item, ddvt) "
                          "select 1, 1, concat('I', lpad(seq, 5, '0')), concat('1#1#I', lpad(seq, 5, '0')), "
                          "concat('Артикал ', seq), 1 from seq_1_to_%1")
               .arg(items));
    for (int w = 1; w <= warehouses; ++w) {
        const QString mag = QStringLiteral("M%1").arg(w);
        // Ties the receipt's header in dok1 to its lines in dok2. The first warehouse gives
        // 1#1#2024#M1#prd#1.
        const QString key = QStringLiteral("1#1#2024#%1#prd#1").arg(mag);
        c.exec(data::Sql("insert into mag (knig, client, mag, cmag, vid, f_brzo, activ) values (1, 1, ?, ?, 'M', 1, 1)",
                         {mag, QStringLiteral("1#1#") + mag}));
        c.exec(data::Sql("insert into mag_dok (knig, client, mag, dok, magdok) values (1, 1, ?, 'popis', ?)",
                         {mag, mag + QStringLiteral("#popis")}));
        c.exec(data::Sql("insert into dok1 (knig, client, godina, kcg, mag, dok, broj, dokbroj1, data) values "
                         "(1, 1, 2024, '1#1#2024', ?, 'prd', 1, ?, '2024-03-01')",
                         {mag, key}));
        // Quantities run from 1 to 50 and prices from 10 to 106, so no item is left without stock.
        // Item 1 gets 2 pieces at 11, a value of 22.
        c.exec(data::Sql(QStringLiteral("insert into dok2 (knig, client, godina, mag, dok, dokbroj1, itemno, citemno, kol0, "
                                        "kol_vl, dolguva_m1) select 1, 1, 2024, ?, 'prd', ?, concat('I', lpad(seq, 5, '0')), "
                                        "concat('1#1#I', lpad(seq, 5, '0')), 1 + seq mod 50, 1 + seq mod 50, "
                                        "(1 + seq mod 50) * (10 + seq mod 97) from seq_1_to_%1")
                             .arg(items),
                         {mag, key}));
    }
    // Fresh statistics after the bulk fill let the optimizer plan for the real table sizes. This
    // still counts as fixture time.
    c.exec(QStringLiteral("analyze table dok1, dok2, parts"));
    std::printf("fixture: %d warehouses of %d stock rows in %.0f ms\n", warehouses, items, ms(t));

    data::Session s;
    s.knig = 1;
    s.client = 1;
    // The year after the seeded receipts, since the transfer writes into the session's year.
    s.godina = 2025;
    s.grupaf = 1;
    s.grupap = 1;
    s.userId = QStringLiteral("bench");
    s.rights.set(QStringLiteral("f02"), true);
    ledger::Dm1OpenItems openitems(c);
    books::Dm1Books dm(c, openitems);
    goods::StockCache cache(c);

    // Restarting drops the fixture time from the transfer's figure.
    t.restart();
    books::OpeningStock st(dm, s);
    int lines = 0;
    for (int w = 1; w <= warehouses; ++w) {
        const books::WarehouseResult r = st.carry(QStringLiteral("M%1").arg(w), {});
        lines += r.lines;
        // Only queues the place for the cache. The queueing falls within the transfer's time,
        // while the rebuild is timed on its own below.
        for (const goods::StockPlace& p : r.places)
            cache.dodaj_nesred(s, p.mag, p.itemno, 1);
    }
    const double writeMs = ms(t);
    QElapsedTimer r;
    r.start();
    cache.sredi_nesred(s, QDate(2025, 1, 10));
    const double cacheMs = ms(r);
    std::printf("transfer: %d stocktake lines in %.0f ms, stock cache %.0f ms, total %.0f ms\n", lines, writeMs, cacheMs,
                writeMs + cacheMs);
    // One stocktake line is expected per item and warehouse, 20,000 * 4 = 80,000 with the
    // defaults.
    return lines == items * warehouses ? 0 : 1;
}
