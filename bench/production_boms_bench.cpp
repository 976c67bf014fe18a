// Bills of materials: "Освежи цени" (the unit price of every bill) over
// 5,000 bills of 20 lines drawn from 400 components, and flattening a bill
// of 200 lines of which half are components with a bill of three lines of
// their own. Each run starts from the same bills.
//
//   KOVRA_BENCH_PORT=<loopback port> production_boms_bench [bills] [runs]

#include "bench_server.h"
#include "production/boms.h"

#include <cstdio>

using namespace kovra;

namespace {

// Times two operations on bills of materials: pricing many flat bills, and flattening one bill
// whose components partly have bills of their own. Articles are seeded once, under the prefixes C
// for components, G for priced bills and F for the nested bill. The G bills are priced in repeated
// runs and then deleted, so that the flattening meets just the F bills. Since flattening changes
// the stored lines, the helper here deletes and rebuilds the F bills before each of its runs.
void flatBills(data::Connection& c)
{
    // The pattern covers the main bill F as well as F1 to F200, so nothing from the run before is
    // left to be doubled by the inserts.
    c.exec("DELETE FROM sostav2 WHERE citemno1 LIKE '1#1#F%'", {});
    c.exec("DELETE FROM sostav1 WHERE itemno1 LIKE 'F%'", {});
    bench::BatchInsert heads(c, "INSERT INTO sostav1 (kn_pgr, knig, grupap, itemno1, citemno1, kol1) VALUES ");
    bench::BatchInsert lines(c, "INSERT INTO sostav2 (citemno1, itemno2, citemno2, kol2, mag) VALUES ");
    heads.add(data::Sql("('1#1',1,1,'F','1#1#F',1)"));
    for (int i = 1; i <= 200; ++i) {
        const QString comp = QStringLiteral("F%1").arg(i);
        lines.add(data::Sql("('1#1#F',?,?,?,'M1')", {comp, QStringLiteral("1#1#") + comp, i % 7 + 1}));
        // Even numbers get a bill of their own and odd ones stay plain components. That makes 101
        // headings and 200 + 3 * 100 = 500 lines.
        if (i % 2 == 0) {
            heads.add(data::Sql("('1#1',1,1,?,?,2)", {comp, QStringLiteral("1#1#") + comp}));
            for (int k = 0; k < 3; ++k) {
                // The remainder keeps the part within C0 to C399, the components seeded in main:
                // F2 uses C6, C7 and C8, while F134 wraps round to C2, C3 and C4.
                const QString part = QStringLiteral("C%1").arg((i * 3 + k) % 400);
                lines.add(data::Sql("(?,?,?,3,'M1')", {QStringLiteral("1#1#") + comp, part, QStringLiteral("1#1#") + part}));
            }
        }
    }
    heads.finish();
    lines.finish();
}

} // namespace

// Seeds the articles before the bills that refer to them, then runs the pricing loop and the
// flattening loop. The order of the loops matters, because the bills of the first are deleted
// before the second.
int main(int argc, char** argv)
{
    const int bills = argc > 1 ? std::atoi(argv[1]) : 5000;
    const int runs = argc > 2 ? std::atoi(argv[2]) : 3;
    auto conn = bench::schemaDatabase(QStringLiteral("kovra_production_bench"));
    if (!conn)
        return 2;
    data::Connection& c = *conn;
    c.exec("INSERT INTO clients (knig, client, cl_ime, fl6) VALUES (1, 1, 'Клиент', 1)", {});
    c.exec("INSERT INTO aktivni (knig, client, godina, zk) VALUES (1, 1, 2025, 0)", {});
    {
        bench::BatchInsert rows(c, "INSERT INTO parts (knig, grupap, kn_pgr, itemno, citemno, opis_item, em, cena0) VALUES ");
        // Only these components start with a price, 10 for C0 up to 409 for C399. The G and F
        // articles below start at 0.
        for (int i = 0; i < 400; ++i)
            rows.add(data::Sql("(1,1,'1#1',?,?,?,'кг',?)",
                               {QStringLiteral("C%1").arg(i), QStringLiteral("1#1#C%1").arg(i), QStringLiteral("Сировина %1").arg(i), 10 + i}));
        for (int i = 1; i <= bills; ++i)
            rows.add(data::Sql("(1,1,'1#1',?,?,?,'бр.',0)",
                               {QStringLiteral("G%1").arg(i), QStringLiteral("1#1#G%1").arg(i), QStringLiteral("Производ %1").arg(i)}));
        for (int i = 1; i <= 200; ++i)
            rows.add(data::Sql("(1,1,'1#1',?,?,'Дел','бр.',0)", {QStringLiteral("F%1").arg(i), QStringLiteral("1#1#F%1").arg(i)}));
        rows.add(data::Sql("(1,1,'1#1','F','1#1#F','Склоп','бр.',0)"));
        rows.finish();
    }
    {
        bench::BatchInsert heads(c, "INSERT INTO sostav1 (kn_pgr, knig, grupap, itemno1, citemno1, kol1) VALUES ");
        bench::BatchInsert lines(c, "INSERT INTO sostav2 (citemno1, itemno2, citemno2, kol2, mag) VALUES ");
        for (int i = 1; i <= bills; ++i) {
            const QString key = QStringLiteral("1#1#G%1").arg(i);
            heads.add(data::Sql("('1#1',1,1,?,?,10)", {QStringLiteral("G%1").arg(i), key}));
            for (int k = 0; k < 20; ++k) {
                // 13 has no common factor with 400, so the 20 components of a bill are all
                // different. G1 takes C7, C20 and so on up to C254; quantity times cena0 over its
                // lines comes to 38150, for a kol1 of 10.
                const QString comp = QStringLiteral("C%1").arg((i * 7 + k * 13) % 400);
                lines.add(data::Sql("(?,?,?,?,'M1')", {key, comp, QStringLiteral("1#1#") + comp, k + 1}));
            }
        }
        heads.finish();
        lines.finish();
    }
    const data::Session s = bench::benchSession({"f02"});
    production::BomSwitches sw{true, true};
    production::Boms boms(c, s, sw);

    std::vector<double> prices;
    for (int r = 0; r < runs; ++r) {
        int shown = 0;
        QElapsedTimer t;
        t.start();
        boms.unitPriceAll([&](const QString&, int, int) { ++shown; });
        prices.push_back(double(t.nsecsElapsed()) / 1e6);
        std::printf("unit prices run %d: %.0f ms, %d status texts\n", r + 1, prices.back(), shown);
    }
    // flattenAll is given no bill to work on, so the G bills are taken out first. Otherwise their
    // lines, 100,000 by default, would still be there during the flattening.
    c.exec("DELETE FROM sostav2 WHERE citemno1 LIKE '1#1#G%'", {});
    c.exec("DELETE FROM sostav1 WHERE itemno1 LIKE 'G%'", {});
    std::vector<double> flat;
    for (int r = 0; r < runs; ++r) {
        // Rebuilding comes before the timer starts, so it is not part of the measured time.
        flatBills(c);
        QElapsedTimer t;
        t.start();
        boms.flattenAll();
        flat.push_back(double(t.nsecsElapsed()) / 1e6);
        // The main bill has 200 lines before the call, so the printed count shows what flattening
        // made of it. The query runs after the time is taken.
        std::printf("flatten run %d: %.0f ms, %s lines\n", r + 1, flat.back(),
                    qPrintable(c.scalar("SELECT count(*) FROM sostav2 WHERE citemno1='1#1#F'", {}).toString()));
    }
    std::printf("median: unit prices %.0f ms over %d bills, flatten %.0f ms (load %s)\n", bench::median(prices), bills,
                bench::median(flat), qPrintable(bench::loadAverage()));
    return 0;
}
