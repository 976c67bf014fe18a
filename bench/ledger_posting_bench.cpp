// Posting 10,000 two-line documents through their scheme into vouchers
// (fresh:1 into an emptied journal, as a first posting; fresh:0 again over
// the lines the run before wrote, which are replaced), against inserting the
// same journal rows with plain multi-row INSERTs into the same table, with
// its balance triggers (balances:1) and without them (balances:0, the
// triggers dropped for that run and put back). The posting's counters split
// its time into reading the documents and running the scheme (preview_ms)
// and writing the lines (write_ms).
// Usage: KOVRA_BENCH_PORT=<server's loopback port> ledger_posting_bench
// (KOVRA_BENCH_SOCKET instead of the port uses the unix socket).
#include "bench_server.h"
#include "data/connection.h"
#include "data/schema.h"
#include "ledger/posting/schemerun.h"
#include "support/scenario.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdio>
#include <functional>
#include <memory>

using namespace kovra;

namespace {

// The sequence in seed runs to this number, and ten vouchers share it evenly, so a voucher holds
// 1,000 documents. Keep it a multiple of Vouchers if the vouchers are to stay the same size.
constexpr int Documents = 10000;
constexpr int Vouchers = 10;
constexpr int Knig = 1001;
// Knig, client and year joined by '#'. The SQL in seed spells the same key and its parts out as
// literals, so a change here or in Knig has to be made there and in scope() too.
const QString Kcg = QStringLiteral("1001#7#2024");

// Shared by the benchmark functions, which the library calls with nothing but a state. main fills
// it before the benchmarks run and empties it before returning.
std::unique_ptr<data::Connection> g_conn;

// A port wins over a socket, and a KOVRA_BENCH_ variable over its KOVRA_TEST_ counterpart. The
// fallback applies when the first variable is unset; one set to an empty string counts as set, so
// an empty KOVRA_BENCH_PORT leads to the socket branch even with KOVRA_TEST_PORT given.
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

// Turns a zero-based index into the number that seed writes to dok1.nalog: 0 gives "10-0001" and 9
// gives "10-0010". The padding must match the LPAD there, or loadVoucherDocuments is asked for
// vouchers that no document carries.
QString voucher(int i) { return QStringLiteral("10-%1").arg(i + 1, 4, 10, QLatin1Char('0')); }

// Has to name the same knig, client and year as the rows of seed, and kn_kgr the same group as its
// konta rows.
ledger::PostingScope scope()
{
    ledger::PostingScope s;
    s.knig = Knig;
    s.client = 7;
    s.godina = 2024;
    s.kn_kgr = QStringLiteral("1001#000");
    s.kn_fgr = QStringLiteral("1001#1");
    s.userId = QStringLiteral("bench");
    s.rights.set(QStringLiteral("f01"), true);
    return s;
}

// Needs the schema applied first, as it empties and fills existing tables. The rows hang together
// by literal keys: mag_dok leads from warehouse M1 and kind prd to the scheme PRIEM, and the mag
// row carries account 6600, which is also added to konta.
void seed(data::Connection& c)
{
    // Comes before the loop below, whose DELETE on aktivni would fail if the table did not exist.
    c.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS aktivni (idaktivni INT AUTO_INCREMENT PRIMARY KEY, knig INT,"
                          " godina INT, client INT, zk SMALLINT NOT NULL DEFAULT 0)"));
    for (const char* t : {"gkniga", "gkniga2", "gkniga3", "aktivni", "dok", "dok1", "mag", "mag_dok", "ak0", "ak2",
                          "ak3", "sema0"})
        c.exec(QStringLiteral("DELETE FROM %1").arg(QLatin1String(t)));
    c.exec(QStringLiteral("INSERT INTO gkniga3 (knig, grupa_kn, podgrupa_kn) VALUES (1001, 1, '10')"));
    c.exec(QStringLiteral("INSERT INTO aktivni (knig, godina, client) VALUES (1001, 2024, 7)"));
    c.exec(QStringLiteral("INSERT INTO dok (dok, dok_opis, vid, red) VALUES ('prd', 'Приемница', 1, 1)"));
    c.exec(QStringLiteral("INSERT INTO mag (knig, client, mag, cmag, konto) VALUES (1001, 7, 'M1', '1001#7#M1', '6600')"));
    c.exec(QStringLiteral("INSERT INTO mag_dok (knig, client, mag, dok, magdok, vidkn) VALUES (1001, 7, 'M1', 'prd', 'M1#prd', 'PRIEM')"));
    test::addReceiptScheme(c, Knig, QStringLiteral("PRIEM"), QStringLiteral("M1"));
    // The scheme's accounts: the warehouse's and the supplier's.
    c.exec(QStringLiteral("DELETE FROM konta"));
    // Inserted after addReceiptScheme and the DELETE, so konta holds exactly these two accounts
    // whatever the helper added.
    c.exec(QStringLiteral("INSERT INTO konta (knig, kn_kgr, konto, ckonto, konto_ime) VALUES"
                          " (1001, '1001#000', '6600', '1001#000#6600', '-'), (1001, '1001#000', '2200', '1001#000#2200', '-')"));
    // One row per number of MariaDB's sequence table. For seq 10000 the date is 145 days after 1
    // January, 2024-05-25, the firm 1 + 100 = 101, vkup3 100 + 0 = 100 and the voucher 10-0001.
    // The day offset ends at 364, which is 30 December in a leap year, so no document leaves 2024.
    c.exec(QStringLiteral(
        "INSERT INTO dok1 (knig, client, godina, kcg, mag, dok, broj, dokbroj1, data, dfak, firma, cfirma, cmag,"
        " faktura, vkup3, nalog)"
        " SELECT 1001, 7, 2024, '1001#7#2024', 'M1', 'prd', seq, CONCAT('1001#7#2024#M1#prd#', seq),"
        " '2024-01-01' + INTERVAL (seq % 365) DAY, '2024-01-01' + INTERVAL (seq % 365) DAY, 1 + seq % 300,"
        " CONCAT('1001#1#', 1 + seq % 300), '1001#7#M1', CONCAT('F', seq), 100 + seq % 5000,"
        " CONCAT('10-', LPAD(1 + seq % %1, 4, '0')) FROM seq_1_to_%2").arg(Vouchers).arg(Documents));
}

// The preview of every document of one voucher, through the scheme.
ledger::Preview buildPreview(data::Connection& c, const ledger::Scheme& scheme, const ledger::VariableTable& letters,
                             const QString& nalog)
{
    ledger::Preview preview;
    int cl = 0;
    // The run input points into the loaded documents instead of holding a copy, so it must not
    // outlive the loop.
    for (const auto& doc : ledger::loadVoucherDocuments(c, Kcg, nalog)) {
        ledger::RunInput in;
        in.doc = &doc;
        in.scheme = &scheme;
        in.variables = ledger::withAmounts(letters, doc);
        ledger::RunOptions o;
        // Counts the documents from 1 within a voucher and starts again with the next call.
        o.cl = ++cl;
        // Each document is corrected on its own, as a single posting does.
        ledger::Preview one;
        ledger::runScheme(one, in, o);
        preview.insert(preview.end(), std::make_move_iterator(one.begin()), std::make_move_iterator(one.end()));
    }
    return preview;
}

void BM_PostThroughScheme(benchmark::State& state)
{
    data::Connection& c = *g_conn;
    ledger::PostingService service(c, scope());
    // The result is dereferenced unchecked, so seed must have stored PRIEM for this Knig. Scheme
    // and variables are loaded before the loop and stay out of the measured time.
    const auto scheme = *ledger::SchemeStore(c, Knig).load(QStringLiteral("PRIEM"));
    const auto letters = ledger::loadVariables(c, {1, 2});
    qint64 lines = 0;
    qint64 previewMs = 0;
    qint64 writeMs = 0;
    for (auto _ : state) {
        if (state.range(0) == 1) {
            // An empty journal: the documents' first posting.
            state.PauseTiming();
            // The balances are emptied after the journal, so whatever the balance triggers write
            // while its lines are deleted is cleared as well.
            for (const char* t : {"gkniga", "gkniga2", "gkniga_saldo"})
                c.exec(QStringLiteral("DELETE FROM %1").arg(QLatin1String(t)));
            state.ResumeTiming();
        }
        // Reset per iteration, so the counter reports the lines of one pass. The two millisecond
        // sums run on over the iterations and are divided by their number at the end.
        lines = 0;
        for (int v = 0; v < Vouchers; ++v) {
            // Measures the two phases apart from the library's own clock. elapsed() gives whole
            // milliseconds, so a phase can lose just under 1 ms per voucher, or 10 ms over the
            // ten.
            QElapsedTimer t;
            t.start();
            const ledger::Preview preview = buildPreview(c, scheme, letters, voucher(v));
            previewMs += t.elapsed();
            t.start();
            lines += service.postIntoVoucher(voucher(v), preview).lines;
            writeMs += t.elapsed();
        }
    }
    state.counters["lines"] = double(lines);
    state.counters["documents"] = double(Documents);
    state.counters["preview_ms"] = double(previewMs) / double(state.iterations());
    state.counters["write_ms"] = double(writeMs) / double(state.iterations());
}

// The journal's balance triggers, taken off the table while `work` runs and
// put back as they were: the plain INSERTs without the balances.
void withoutBalanceTriggers(data::Connection& c, const std::function<void()>& work)
{
    QStringList statements;
    for (const char* t : {"gkniga_saldo_insert", "gkniga_saldo_update", "gkniga_saldo_delete"}) {
        {
            // The third column of SHOW CREATE TRIGGER is the full CREATE statement. The inner
            // block ends the result set before the DROP goes out on the same connection.
            auto rs = c.query(QStringLiteral("SHOW CREATE TRIGGER %1").arg(QLatin1String(t)));
            while (rs.next())
                statements << rs.text(2);
        }
        c.exec(QStringLiteral("DROP TRIGGER %1").arg(QLatin1String(t)));
    }
    work();
    for (const QString& s : statements)
        c.exec(s);
}

// The lines of the posting, as the posting stores them, in plain 500-row
// INSERTs into gkniga, its balance triggers on (`state.range(0)` 1) or off (0).
void BM_PlainMultiRowInsert(benchmark::State& state)
{
    data::Connection& c = *g_conn;
    const auto scheme = *ledger::SchemeStore(c, Knig).load(QStringLiteral("PRIEM"));
    const auto letters = ledger::loadVariables(c, {1, 2});
    std::vector<ledger::Preview> previews;
    // Built before the timed loop, so reading documents and running the scheme do not count
    // towards the plain INSERTs.
    for (int v = 0; v < Vouchers; ++v)
        previews.push_back(buildPreview(c, scheme, letters, voucher(v)));
    const QString kcgpn = Kcg + QStringLiteral("#10#");
    qint64 lines = 0;
    // Kept as a lambda so that the same loop can run directly or inside withoutBalanceTriggers.
    // Dropping and restoring the triggers then falls outside the loop and is not timed.
    auto run = [&] {
        for (auto _ : state) {
            state.PauseTiming();
            c.exec(QStringLiteral("DELETE FROM gkniga"));
            state.ResumeTiming();
            lines = 0;
            for (int v = 0; v < Vouchers; ++v) {
                // The rows as the posting stores them: the same 31 columns.
                static const char* const head =
                    "INSERT INTO gkniga (knig, client, godina, podgrupa_kn, nalog, kcg, kcgpn, red, konto, ckonto, firma,"
                    " cfirma, data, dval, valuta, mes, data2, opis, zabeleska, vvrska, dolguva, pobaruva, svaluta, kurs,"
                    " doleur, pobeur, edin, dokbroj1, kod_doks, arhivskibroj, user_id) VALUES ";
                bench::BatchInsert insert(c, head);
                for (const auto& l : previews[v]) {
                    // The month, its first day and the due date are derived from this date, so an
                    // invalid one is replaced first. For 2024-05-25 with dval 30 they become 5,
                    // 2024-05-01 and 2024-06-24.
                    const QDate data = l.data.isValid() ? l.data : QDate(2024, 1, 1);
                    // Three literals and 28 bound values make up the 31 columns, in the order of
                    // head. The increment of lines both counts the row and numbers it: red is 10,
                    // 20, 30 and runs on across the vouchers.
                    insert.add(data::Sql("(?,7,2024,'10',?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)",
                                         {Knig, voucher(v), Kcg, kcgpn + voucher(v), ++lines * 10, l.konto,
                                          QStringLiteral("1001#000#") + l.konto, l.firma,
                                          QStringLiteral("1001#1#") + QString::number(l.firma), data, l.dval,
                                          data.addDays(l.dval), data.month(), QDate(data.year(), data.month(), 1),
                                          l.opis.left(60), l.zabeleska.left(60), l.vvrska.left(20),
                                          QVariant::fromValue(l.dolguva), QVariant::fromValue(l.pobaruva),
                                          QStringLiteral("EUR"), QVariant::fromValue(core::Currency()),
                                          QVariant::fromValue(core::Currency()), QVariant::fromValue(core::Currency()),
                                          l.edin.left(5), l.dokbroj1, l.kod_doks.left(10), l.arhivskibroj,
                                          QStringLiteral("bench")}));
                }
                insert.finish();
            }
        }
    };
    if (state.range(0) == 1)
        run();
    else
        withoutBalanceTriggers(c, run);
    state.counters["lines"] = double(lines);
}

// The iteration count is fixed, so the library does not repeat the runs to find one. These
// benchmarks work on one shared journal, and their order decides what the next one finds in it.
BENCHMARK(BM_PostThroughScheme)->ArgName("fresh")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_PlainMultiRowInsert)->ArgName("balances")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    data::ConnectionParams p = serverParams();
    // serverParams sets the host only along with a port, so an empty socket and another host mean
    // that neither was given.
    if (p.socket.isEmpty() && p.host != QLatin1String("127.0.0.1")) {
        std::fprintf(stderr, "set KOVRA_BENCH_PORT (or KOVRA_BENCH_SOCKET) to the server's\n");
        return 2;
    }
    {
        // p names no database yet, because the one to be used is dropped and created here. The
        // block closes this connection before the working one opens.
        data::Connection admin(p);
        admin.open();
        admin.exec(QStringLiteral("DROP DATABASE IF EXISTS kovra_bench_ledger"));
        admin.exec(QStringLiteral("CREATE DATABASE kovra_bench_ledger CHARACTER SET utf8mb4"));
    }
    p.database = QStringLiteral("kovra_bench_ledger");
    g_conn = std::make_unique<data::Connection>(p);
    g_conn->open();
    // The tables must exist before seed fills them.
    data::SchemaRunner(*g_conn).apply();
    seed(*g_conn);

    // Runs after the seeding, so a call that merely lists the benchmarks rebuilds the database
    // too.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Closes the connection while the QCoreApplication still exists, rather than at static
    // destruction after main.
    g_conn.reset();
    return 0;
}
