// The bulk daily depreciation run over 5,000 active assets of 20 movements
// each (an acquisition before the year, three depreciation rows of the
// year's quarters, sixteen further acquisitions of the year), to 31
// December: each asset in its own unit (guard, the asset locked, its rows of
// the date removed, its movements read, the new rows and its totals
// written), with the status text of every asset counted as the window shows
// it. The run is repeated: each replaces the rows of the one before.
//
//   KOVRA_BENCH_PORT=<loopback port> hr_assets_depreciation_bench [assets] [runs]

#include "bench_server.h"
#include "hr_assets/fixedassets.h"

#include <cstdio>

using namespace kovra;

int main(int argc, char** argv)
{
    const int assets = argc > 1 ? std::atoi(argv[1]) : 5000;
    const int runs = argc > 2 ? std::atoi(argv[2]) : 3;
    auto conn = bench::schemaDatabase(QStringLiteral("kovra_assets_bench"));
    if (!conn)
        return 2;
    data::Connection& c = *conn;
    c.exec("INSERT INTO clients (knig, client, cl_ime) VALUES (1, 1, 'Клиент')", {});
    c.exec("INSERT INTO aktivni (knig, client, godina, zk) VALUES (1, 1, 2025, 0)", {});
    c.exec("INSERT INTO osn_grupi (knig, grupa, grupa_opis, stapka) VALUES (1,'01','Опрема',10), (1,'02','Возила',20)", {});
    {
        bench::BatchInsert rows(c, "INSERT INTO osn_maticna (knig, client, kod, nkod, grupa, kolicina, stapka, nabavna,"
                                   " ispravka, knvrednost) VALUES ");
        for (int i = 1; i <= assets; ++i)
            rows.add(data::Sql("(1,1,?,?,?,1,?,?,0,?)",
                               {QString::number(i), i, i % 2 ? QStringLiteral("01") : QStringLiteral("02"),
                                i % 2 ? 10 : 20, 1000000, 1000000}));
        rows.finish();
    }
    {
        bench::BatchInsert rows(c, "INSERT INTO osn_promet (knig, client, kod, data, dok, mesto1, kol1, nabavna,"
                                   " ispravka, nalog) VALUES ");
        for (int i = 1; i <= assets; ++i) {
            const QString kod = QString::number(i);
            rows.add(data::Sql("(1,1,?,'2023-02-01','NAB','000',1,?,0,'')", {kod, 500000}));
            for (int q = 1; q <= 3; ++q)
                rows.add(data::Sql("(1,1,?,?,'AMO','',0,0,?,'10-0005')", {kod, QDate(2025, 3 * q, 28), 5000}));
            for (int k = 0; k < 16; ++k)
                rows.add(data::Sql("(1,1,?,?,'NAB','000',1,?,0,'')", {kod, QDate(2025, 1 + k % 11, 2 + k), 31250}));
        }
        rows.finish();
    }
    data::Session s;
    s.knig = 1;
    s.client = 1;
    s.godina = 2025;
    s.userId = QStringLiteral("bench");
    s.rights.set(QStringLiteral("f04"), true);
    hr_assets::FixedAssets fa(c, s);
    std::vector<double> ms;
    for (int r = 0; r < runs; ++r) {
        int shown = 0;
        QElapsedTimer t;
        t.start();
        const hr_assets::BulkResult res =
            fa.depreciateAll(QDate(2025, 12, 31), QStringLiteral("10-0005"), [&](const QString&) { ++shown; });
        ms.push_back(double(t.nsecsElapsed()) / 1e6);
        std::printf("run %d: %.0f ms, %d assets, %d rows written, %d status texts\n", r + 1, ms.back(), res.assets,
                    res.rows, shown);
    }
    std::printf("median %.0f ms over %d assets (load %s)\n", bench::median(ms), assets,
                qPrintable(bench::loadAverage()));
    return 0;
}
