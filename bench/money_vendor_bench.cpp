// The vendor overview's "refresh" against a MariaDB server: 300 customer
// firms of the vendor (tenant 1001, firm 2) with ten lines each on 1200,
// their own books spread over the channels 1 to 3 (stand-in tenants in the
// same database, reached over a connection of their own per channel, as
// the program reaches the channels' servers) and the second books.
// Usage: KOVRA_BENCH_PORT=3306 [KOVRA_BENCH_HOST=127.0.0.1] money_vendor_bench [firms]
//    or: KOVRA_BENCH_SOCKET=/path/mysqld.sock money_vendor_bench [firms]
#include "bench_server.h"
#include "money/vendor.h"

#include <QCoreApplication>

#include <cstdio>

using namespace kovra;

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int firms = argc > 1 ? std::atoi(argv[1]) : 300;
    const auto conn = bench::schemaDatabase(QStringLiteral("kovra_vendor_bench"));
    if (!conn)
        return 2;
    data::Connection& c = *conn;
    c.exec(QStringLiteral("insert into firmi (knig, grupaf, kn_fgr, firma, cfirma, fir_ime, zbirno, activ, kn_i5, cl_i5, "
                          "fir_i5, ko_i5, maticna) select 1001, 2, '1001#2', seq, concat('1001#2#', seq), "
                          "concat('Фирма ', seq), concat('FIRMA ', seq), 1, 1000 * (1 + seq mod 3) + seq, 1, 7, "
                          "'2200', seq from seq_1_to_%1")
               .arg(firms));
    c.exec(QStringLiteral("insert into obvrski (knig, client, firma, cfirma, knig2) select 1001, 2, seq, "
                          "concat('1001#2#', seq), 1000 * (1 + seq mod 3) + seq from seq_1_to_%1")
               .arg(firms));
    // Ten lines per firm in the vendor's books, the customer's own books and the second books.
    c.exec(QStringLiteral("insert into gkniga (kcg, konto, firma, data, dolguva, pobaruva) "
                          "select '1001#2#2026', '1200', 1 + seq mod %1, date_add('2026-01-01', interval seq mod 360 day), "
                          "100, 40 from seq_0_to_%2")
               .arg(firms)
               .arg(firms * 10 - 1));
    c.exec(QStringLiteral("insert into gkniga (kcg, konto, firma, data, dolguva, pobaruva) "
                          "select concat(1000 * (1 + f mod 3) + f, '#1#2026'), '2200', 7, '2026-03-01', 40, 100 from "
                          "(select 1 + seq mod %1 as f from seq_0_to_%2) x")
               .arg(firms)
               .arg(firms * 10 - 1));
    c.exec(QStringLiteral("insert into gkniga (kcg, konto, firma, data, dolguva, pobaruva) "
                          "select '1007#2#2026', '1200', 1 + seq mod %1, '2026-03-01', 100, 40 from seq_0_to_%2")
               .arg(firms)
               .arg(firms * 10 - 1));

    data::Session s;
    s.knig = 1001;
    s.client = 2;
    s.grupaf = 2;
    s.godina = 2026;
    money::VendorOverview overview(c, s, money::VendorSettings());
    const data::ConnectionParams params = c.params();
    int connections = 0;
    std::vector<money::OverviewRow> rows;
    const double ms = bench::best(3, [&] {
        rows = overview.refresh(2026, false, [&](int) {
            ++connections;
            auto channel = std::make_unique<data::Connection>(params);
            channel->open();
            return channel;
        });
    });
    std::printf("refresh of %zu firms over 3 channels: %.0f ms (%d channel connections in 3 runs)\n", rows.size(), ms,
                connections);
    return rows.size() == size_t(firms) ? 0 : 1;
}
