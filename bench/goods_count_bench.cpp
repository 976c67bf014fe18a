// The periodic count's comparison: a count of 5,000 items against a year of
// 200,000 lines of the warehouse (receipts and issues), compared item by
// item as "Кусок Вишок" does. The best of three runs is printed.
// Usage: KOVRA_BENCH_PORT=3306 [KOVRA_BENCH_HOST=127.0.0.1] goods_count_bench [items] [lines]
//    or: KOVRA_BENCH_SOCKET=/path/mysqld.sock goods_count_bench ...
#include "bench_server.h"
#include "data/session.h"
#include "goods/document.h"
#include "goods/inventory/count.h"

#include <cstdio>

using namespace kovra;

namespace {

// Codes have five digits padded with zeros, so item(42) is "IT00042". The lines find their items
// by this text, so parts and dok2 must both take it from here.
QString item(int i) { return QStringLiteral("IT%1").arg(i, 5, 10, QLatin1Char('0')); }

void seed(data::Connection& c, int items, int lines)
{
    c.exec(QStringLiteral("insert into mag (knig, client, mag, cmag, vid, cgrupa) values (1,1,'M1','1#1#M1','M',1)"));
    {
        bench::BatchInsert parts(c, "insert into parts (knig, grupap, itemno, citemno, opis_item, grp) values ");
        for (int i = 0; i < items; ++i)
            parts.add(data::Sql("(1,1,?,?,?,'1')", {item(i), QStringLiteral("1#1#") + item(i), item(i)}));
        parts.finish();
    }
    // Documents of 500 lines, receipts and issues taking turns, through the year.
    const int docs = (lines + 499) / 500;
    bench::BatchInsert headers(c, "insert into dok1 (knig, client, godina, kcg, mag, dok, broj, dokbroj1, data) values ");
    bench::BatchInsert body(c, "insert into dok2 (dokbroj1, knig, client, godina, mag, dok, itemno, citemno, kol0,"
                               " kol_vl, kol_iz, dolguva_m1, pobaruva_m1) values ");
    // The number of documents is rounded up, and the inner loop's second condition cuts the last
    // one short: 1,200 lines give three documents of 500, 500 and 200 lines.
    for (int d = 0; d < docs; ++d) {
        const bool in = d % 2 == 0;
        const QString dok = in ? QStringLiteral("prd") : QStringLiteral("isk");
        const QString key = goods::dokbroj1(QStringLiteral("1#1#2025"), QStringLiteral("M1"), dok, d + 1);
        // The remainder by 360 keeps the dates between 1 January and 26 December 2025, before the
        // count's own date of 31 December; document 361 starts again at 1 January.
        headers.add(data::Sql("(1,1,2025,'1#1#2025','M1',?,?,?,?)", {dok, d + 1, key, QDate(2025, 1, 1).addDays(d % 360)}));
        for (int l = 0; l < 500 && d * 500 + l < lines; ++l) {
            const QString it = item((d * 500 + l) % items);
            const int kol = in ? 5 : 3;
            body.add(data::Sql("(?,1,1,2025,'M1',?,?,?,?,?,?,?,?)",
                               {key, dok, it, QStringLiteral("1#1#") + it, kol, in ? kol : 0, in ? 0 : kol,
                                in ? kol * 10 : 0, in ? 0 : kol * 10}));
        }
    }
    // The count's key is written out by hand here and again in its lines below. The two must stay
    // equal, and the warehouse, kind and date must match what main passes to compareCount.
    headers.add(data::Sql("(1,1,2025,'1#1#2025','M1','popis',1,'1#1#2025#M1#popis#1','2025-12-31')"));
    headers.finish();
    // Each item is counted as 4 in kol0 alone; kol_vl and kol_iz stay zero, so the count's own
    // lines carry no receipt or issue.
    for (int i = 0; i < items; ++i)
        body.add(data::Sql("('1#1#2025#M1#popis#1',1,1,2025,'M1','popis',?,?,4,0,0,0,0)",
                           {item(i), QStringLiteral("1#1#") + item(i)}));
    body.finish();
}

} // namespace

int main(int argc, char** argv)
{
    // The item count must be above zero, because seed takes line numbers modulo it; atoi gives 0
    // for text that is not a number.
    const int items = argc > 1 ? std::atoi(argv[1]) : 5000;
    const int lines = argc > 2 ? std::atoi(argv[2]) : 200000;
    const auto conn = bench::schemaDatabase(QStringLiteral("kovra_goods_count_bench"));
    if (!conn)
        return 2;
    seed(*conn, items, lines);
    data::Session s;
    // These four values must be the ones seed writes into its rows.
    s.knig = 1;
    s.client = 1;
    s.godina = 2025;
    s.grupap = 1;
    size_t rows = 0;
    // The result is built and released inside the timed call, so freeing its rows counts too. The
    // row count printed is that of the last run.
    const double ms = bench::best(3, [&] {
        rows = goods::compareCount(*conn, s, QStringLiteral("M1"), QStringLiteral("popis"), QDate(2025, 12, 31), {})
                   .rows.size();
    });
    std::printf("count of %d items against %d lines: %zu rows, %.0f ms\n", items, lines, rows, ms);
    return 0;
}
