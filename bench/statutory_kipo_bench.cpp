// The quarterly report of claims and liabilities abroad over a client-year
// whose journal lines all carry currency amounts: the grouped read (opening,
// movements and old items per account, partner and currency; the year's
// accounts in spans read at once on connections of their own), the rows per
// kind, currency and country, and the two result tables. In turns with each
// run, the same read as one statement on the one connection, for the
// comparison; both must give the same groups.
//
//   statutory_kipo_bench [reportedLines]
// (default 1,000,000 lines in client-year 3/2025; partners in ten countries
// with kinds 1..9, every account of the chart in the report).

#include "bench_ledger_journal.h"
#include "bench_server.h"
#include "statutory/kipo.h"

#include <algorithm>
#include <cstdio>

using namespace kovra;

int main(int argc, char** argv)
{
    const int reported = argc > 1 ? std::atoi(argv[1]) : 1000000;
    data::ConnectionParams p;
    if (!bench::serverParams(p))
        return 2;
    const bool keep = qEnvironmentVariable("KOVRA_BENCH_KEEP") == QStringLiteral("1");
    bench::ledgerBenchDatabase(p, QStringLiteral("kovra_kipo_bench"), 1000, reported, true);
    data::Connection c(p);
    c.open();
    const data::Session s = bench::ledgerBenchSession();
    if (!keep) {
        c.exec(QStringLiteral("update konta set klasa=left(konto,1), sintetika=left(konto,3)"));
        c.exec(QStringLiteral("update firmi set drz_sif=lpad(firma mod 10, 3, '0'), kipo=firma mod 10"));
        c.exec(QStringLiteral("insert into drzavi (ime_mak, drz_sif) select concat('Држава ', seq), lpad(seq, 3, '0')"
                              " from seq_0_to_9"));
        c.exec(QStringLiteral("insert into knbm0 (oznaka, valuta) values ('EUR', '978'), ('USD', '840')"));
        // Every line's currency amounts and due date: without the journal's
        // secondary indexes and balance triggers (each line's entries would
        // move in six indexes, its balances row be written again), the
        // balances summed afresh after it.
        bench::withoutSecondaryIndexes(c, QStringLiteral("gkniga"), [&] {
            const data::TriggersOff off(c, ledger::BalanceTriggersOff);
            c.exec(data::Sql("update gkniga set doleur=round(dolguva/61.5, 2), pobeur=round(pobaruva/61.5, 2),"
                             " valuta=date_sub(data, interval 200 day) where kcg=?",
                             {s.kcg()}));
        });
        ledger::rebuildBalances(c, s.kcg());
        c.exec(QStringLiteral("analyze table gkniga, gkniga_saldo"));
    }
    const statutory::KipoQuarter q = statutory::kipoQuarter(QStringLiteral("4"), 2025);
    std::vector<double> runs, whole;
    size_t groups = 0, claims = 0, liabilities = 0;
    bool same = true;
    const auto timed = [&](qint64 linesPerRead, std::vector<double>& times) {
        QElapsedTimer t;
        t.start();
        std::vector<statutory::KipoGroup> g = statutory::readKipoGroups(c, s, q, linesPerRead);
        const statutory::KipoResult r = statutory::kipoResult(statutory::kipoRows(g, statutory::KipoOptions{false, false, false}));
        times.push_back(double(t.nsecsElapsed()) / 1e6);
        claims = r.claims.size();
        liabilities = r.liabilities.size();
        return g;
    };
    for (int run = 0; run < 5; ++run) {
        const std::vector<statutory::KipoGroup> spans = timed(statutory::KipoLinesPerRead, runs);
        // One span: the one statement.
        const std::vector<statutory::KipoGroup> one = timed(qint64(1) << 40, whole);
        groups = spans.size();
        same = same && spans == one;
    }
    std::sort(whole.begin(), whole.end());
    std::sort(runs.begin(), runs.end());
    std::printf("lines of the client-year: %lld; groups %zu, claims %zu, liabilities %zu\n",
                c.scalar(data::Sql("select count(*) from gkniga where kcg=? and firma>0 and (doleur<>0 or pobeur<>0)",
                                   {s.kcg()}))
                    .toLongLong(),
                groups, claims, liabilities);
    std::printf("fourth quarter: median %.0f ms (min %.0f, max %.0f)\n", runs[runs.size() / 2], runs.front(), runs.back());
    std::printf("as one statement, in turns: median %.0f ms (min %.0f, max %.0f); the same groups: %s\n",
                whole[whole.size() / 2], whole.front(), whole.back(), same ? "yes" : "NO");
    return same ? 0 : 1;
}
