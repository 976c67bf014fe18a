// Recalculating a cash-book sheet of 5,000 entries: numbers of every entry
// given anew after the earlier sheets' highest numbers, the balance brought
// forward, the totals.
// Usage: KOVRA_BENCH_PORT=<server's loopback port> money_cashbook_bench
// (KOVRA_BENCH_SOCKET instead of the port uses the unix socket).
#include "data/connection.h"
#include "data/schema.h"
#include "money/cashbook.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <cstdio>
#include <memory>

using namespace kovra;

namespace {

constexpr int Entries = 5000;
// Opened in main before the benchmark runs and released there while the application object still
// exists.
std::unique_ptr<data::Connection> g_conn;

data::ConnectionParams serverParams()
{
    data::ConnectionParams p;
    p.user = QStringLiteral("root");
    const QString port = qEnvironmentVariable("KOVRA_BENCH_PORT", qEnvironmentVariable("KOVRA_TEST_PORT"));
    if (!port.isEmpty()) {
        p.host = QStringLiteral("127.0.0.1");
        p.port = port.toInt();
    } else {
        p.socket = qEnvironmentVariable("KOVRA_BENCH_SOCKET", qEnvironmentVariable("KOVRA_TEST_SOCKET"));
    }
    return p;
}

// The same knig, client and year as the literals in seed's INSERTs; if they differ, the
// recalculation does not see the seeded entries.
data::Session session()
{
    data::Session s;
    s.knig = 1001;
    s.client = 7;
    s.godina = 2024;
    s.grupaf = 1;
    s.grupak = QStringLiteral("1");
    s.userId = QStringLiteral("bench");
    s.rights.set(QStringLiteral("f05"), true);
    return s;
}

void seed(data::Connection& c)
{
    c.exec(QStringLiteral("DELETE FROM bl_dnevnik"));
    c.exec(QStringLiteral("DELETE FROM bl_mesec"));
    // Must run before the benchmark, which looks up the March sheet and dereferences it unchecked.
    money::CashBook(c, session(), QStringLiteral("DEN")).ensureMonthSheets();
    // February holds numbers up to 40; March is the sheet of 5,000 entries.
    c.exec(QStringLiteral("INSERT INTO bl_dnevnik (knig, client, godina, dev, mes, den, data, tem1, tem2, vlez, izlez)"
                          " SELECT 1001, 7, 2024, 'DEN', 2, 0, '2024-02-10', seq, 0, 100, 0 FROM seq_1_to_40"));
    // Every third entry is an outflow, the others are inflows: seq 3 gives izlez 53 on 4 March,
    // seq 4 gives vlez 104 on 5 March. That makes 3,334 inflows and 1,666 outflows. The day offset
    // is 0 to 30, so the dates stay within March.
    c.exec(QStringLiteral("INSERT INTO bl_dnevnik (knig, client, godina, dev, mes, den, data, opis, vlez, izlez)"
                          " SELECT 1001, 7, 2024, 'DEN', 3, 0, '2024-03-01' + INTERVAL (seq % 31) DAY, 'ставка',"
                          " IF(seq % 3 = 0, 0, 100 + seq % 900), IF(seq % 3 = 0, 50 + seq % 400, 0)"
                          " FROM seq_1_to_%1").arg(Entries));
}

void BM_RecalculateSheet(benchmark::State& state)
{
    data::Connection& c = *g_conn;
    money::CashBook book(c, session(), QStringLiteral("DEN"));
    const int sheet = book.sheet(3, 0)->id;
    for (auto _ : state) {
        state.PauseTiming();
        // Wipes the numbers of the iteration before, outside the timing, so that recalculate has
        // to write them again instead of finding them in place. February keeps its own, as the
        // March numbers follow on from them. The month alone is enough as a filter, since seed
        // leaves one client and year in the table.
        c.exec(QStringLiteral("UPDATE bl_dnevnik SET tem1=0, tem2=0 WHERE mes=3"));
        state.ResumeTiming();
        book.recalculate(sheet);
    }
    // Read after the loop, so the query is not timed and shows what the last iteration left.
    state.counters["entries"] = double(Entries);
    state.counters["last_receipt"] =
        c.scalar(QStringLiteral("SELECT MAX(tem1) FROM bl_dnevnik WHERE mes=3")).toDouble();
}

BENCHMARK(BM_RecalculateSheet)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    data::ConnectionParams p = serverParams();
    if (p.socket.isEmpty() && p.host != QLatin1String("127.0.0.1")) {
        std::fprintf(stderr, "set KOVRA_BENCH_PORT (or KOVRA_BENCH_SOCKET) to the server's\n");
        return 2;
    }
    {
        // Connects without a database, as the target is dropped and created anew here; the data of
        // an earlier run is lost.
        data::Connection admin(p);
        admin.open();
        admin.exec(QStringLiteral("DROP DATABASE IF EXISTS kovra_bench_money"));
        admin.exec(QStringLiteral("CREATE DATABASE kovra_bench_money CHARACTER SET utf8mb4"));
    }
    p.database = QStringLiteral("kovra_bench_money");
    g_conn = std::make_unique<data::Connection>(p);
    g_conn->open();
    // seed needs the tables, so the schema goes first.
    data::SchemaRunner(*g_conn).apply();
    seed(*g_conn);

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_conn.reset();
    return 0;
}
