// Trial balances against a large journal: 3,000,000 lines over 10 client-years,
// the reported client-year 300,000 lines on 400 accounts and 5,000 partners.
// Times "ББ", "ф" and "Синтетики" from the query to filled rows, "ББ" and
// "Синтетики" both from the journal's balances (as the program reads them)
// and from the lines, and in the same run a plain GROUP BY konto of the same
// client-year through the connection. Best of five runs each. With a
// reported client-year of its own size, "ББ" and "Синтетики" from the
// balances of that year and of one of the others, in turn.
// Usage: KOVRA_BENCH_SOCKET=/path/mysqld.sock ledger_reports_bench [lines per client-year [lines of the reported one]]
//    or: KOVRA_BENCH_PORT=3306 [KOVRA_BENCH_HOST=127.0.0.1] ledger_reports_bench ...
// KOVRA_BENCH_KEEP=1 reuses the database of an earlier run.
#include "bench_ledger_journal.h"
#include "bench_server.h"
#include "data/connection.h"
#include "ledger/reports/reps.h"
#include "ledger/reports/trialbalance.h"

#include <QApplication>

#include <algorithm>
#include <cstdio>

using namespace kovra;
using bench::best;

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    const int perYear = argc > 1 ? std::atoi(argv[1]) : 300000;
    const int reported = argc > 2 ? std::atoi(argv[2]) : 0;
    data::ConnectionParams p;
    if (!bench::serverParams(p))
        return 2;
    bench::ledgerBenchDatabase(p, QStringLiteral("kovra_reports_bench"), perYear, reported);
    data::Connection c(p);
    c.open();
    const data::Session s = bench::ledgerBenchSession();
    ledger::ReportContext ctx{2025, QDate(2025, 1, 1), QDate(2025, 12, 31), s.kcg()};
    const ledger::ReportFilter filter;
    ledger::Dm1Reports reports(c);
    ledger::Tf_reps reps;
    const int runs = 5;

    int rows = 0;
    const double plain = best(runs, [&] {
        auto r = c.query(data::Sql("select konto, sum(dolguva), sum(pobaruva) from gkniga where kcg=? group by konto",
                                   {s.kcg()}));
        rows = 0;
        while (r.next())
            ++rows;
    });
    std::printf("plain GROUP BY konto of the client-year: %.0f ms (%d rows)\n", plain, rows);

    auto trial = [&](ledger::TrialBalanceKind kind, const char* what) {
        const double ms = best(runs, [&] {
            data::Query& q = reports.openTrialBalance(kind, s, ctx, filter);
            ledger::fillTrialBalance(q, kind, reps.Mpregled2, 0);
        });
        std::printf("%s: %.0f ms (%d rows), %.2fx the plain GROUP BY\n", what, ms, reps.Mpregled2.recordCount(),
                    ms / plain);
    };
    trial(ledger::TrialBalanceKind::Accounts, "BB (accounts)");
    trial(ledger::TrialBalanceKind::Partners, "f (accounts and partners)");
    trial(ledger::TrialBalanceKind::Synthetic, "S (synthetic accounts)");
    auto synthetic = [&](const char* what) {
        const double sin = best(runs, [&] {
            reports.openSynthetic(s, ctx, filter);
            reports.syntheticHasCurrency();
        });
        std::printf("Sintetiki (with the currency variant)%s: %.0f ms (%d + %d rows)\n", what, sin,
                    reports.Qknsin.recordCount(), reports.QDEVknsin.recordCount());
    };
    synthetic("");
    std::printf("lines of the client-year: %lld, balance rows: %lld\n",
                c.scalar(data::Sql("select count(*) from gkniga where kcg=?", {s.kcg()})).toLongLong(),
                c.scalar(data::Sql("select count(*) from gkniga_saldo where kcg=?", {s.kcg()})).toLongLong());

    // With a reported client-year of its own size: the same two reports
    // from the balances of a client-year of `perYear` lines (client 1 in
    // 2025), taken in turn with the reported one's, five pairs.
    if (reported > 0) {
        data::Session other = s;
        other.client = 1;
        const ledger::ReportContext otherCtx{2025, QDate(2025, 1, 1), QDate(2025, 12, 31), other.kcg()};
        double bb[2] = {1e9, 1e9}, sin[2] = {1e9, 1e9};
        for (int run = 0; run < runs; ++run)
            for (int i = 0; i < 2; ++i) {
                const data::Session& who = i == 0 ? s : other;
                const ledger::ReportContext& when = i == 0 ? ctx : otherCtx;
                bb[i] = std::min(bb[i], best(1, [&] {
                    data::Query& q = reports.openTrialBalance(ledger::TrialBalanceKind::Accounts, who, when, filter);
                    ledger::fillTrialBalance(q, ledger::TrialBalanceKind::Accounts, reps.Mpregled2, 0);
                }));
                sin[i] = std::min(sin[i], best(1, [&] {
                    reports.openSynthetic(who, when, filter);
                    reports.syntheticHasCurrency();
                }));
            }
        std::printf("from the balances, %d lines against %d lines: BB %.1f / %.1f ms (%.2fx),"
                    " Sintetiki %.1f / %.1f ms (%.2fx)\n",
                    reported, perYear, bb[0], bb[1], bb[0] / bb[1], sin[0], sin[1], sin[0] / sin[1]);
    }

    // The same reports from the lines, as a period that cuts a month reads them.
    reports.readBalances = false;
    trial(ledger::TrialBalanceKind::Accounts, "BB (accounts) from the lines");
    synthetic(" from the lines");

    return 0;
}
