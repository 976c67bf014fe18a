// The analytic summaries against the large journal of the ledger report
// benchmarks (3,000,000 lines over 10 client-years, the reported client-year
// 300,000 lines on 400 accounts and 5,000 partners, a fifth of them with
// currency amounts): "Аналит.+фирма" and "Аналитики" from binding to the
// shown dataset opened (the currency test, then the currency dataset), and
// the denar form of a client with `denonly`; best of five runs each.
// Usage: KOVRA_BENCH_SOCKET=/path/mysqld.sock ledger_analytic_bench [lines per client-year]
//    or: KOVRA_BENCH_PORT=3306 [KOVRA_BENCH_HOST=127.0.0.1] ledger_analytic_bench ...
// KOVRA_BENCH_KEEP=1 reuses the database of an earlier run; KOVRA_BENCH_COMPARE=1
// also times the summaries without the index gkniga_analytic (dropped and
// made again).
#include "bench_ledger_journal.h"
#include "bench_server.h"
#include "data/connection.h"
#include "ledger/reports/analytic.h"
#include "ledger/reports/trialbalance.h"

#include <QApplication>

#include <cstdio>

using namespace kovra;
using bench::best;

namespace {

void explain(data::Connection& c, data::Query& q, const data::Session& s, const ledger::ReportContext& ctx,
             const ledger::ReportFilter& filter)
{
    data::Sql sql(QStringLiteral("explain ") + q.sql().join(u' '));
    sql.bind("kcg", ctx.i_kcg)
        .bind("k1", filter.odkonto)
        .bind("k2", filter.dokonto)
        .bind("d1", ctx.i_oddata)
        .bind("d2", ctx.i_dodata)
        .bind("mes1", filter.mes1)
        .bind("mes2", filter.mes2)
        .bind("kn_kgr", s.kn_kgr())
        .bind("kn_fgr", s.kn_fgr())
        .bind("lng", 0);
    auto r = c.query(sql);
    std::printf("EXPLAIN %s:\n", qPrintable(q.objectName()));
    while (r.next()) {
        QStringList cols;
        for (int i = 0; i < r.columnCount(); ++i)
            cols << r.text(i);
        std::printf("  %s\n", qPrintable(cols.join(QStringLiteral(" | "))));
    }
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    const int perYear = argc > 1 ? std::atoi(argv[1]) : 300000;
    data::ConnectionParams p;
    if (!bench::serverParams(p))
        return 2;
    bench::ledgerBenchDatabase(p, QStringLiteral("kovra_analytic_bench"), perYear);
    data::Connection c(p);
    c.open();
    const data::Session s = bench::ledgerBenchSession();
    const ledger::ReportContext ctx{2025, QDate(2025, 1, 1), QDate(2025, 12, 31), s.kcg()};
    const ledger::ReportFilter filter;
    ledger::Dm1Reports reports(c);
    ledger::Dm1Analytic analytic(c, reports);
    const ledger::AnalyticOptions opt;
    const int runs = 5;

    auto run = [&](const char* label) {
        ledger::AnalyticOptions denars;
        denars.denonly = true;
        for (const ledger::AnalyticOptions& o : {opt, denars}) {
            const char* form = o.denonly ? "denar form (denonly)" : "as decided";
            ledger::CardForm shown;
            double ms = best(runs, [&] { shown = analytic.openByAccountPartner(s, ctx, filter, o); });
            std::printf("%s Analit.+firma, %s: %.0f ms (%d rows, %s form)\n", label, form, ms,
                        shown.dataset->recordCount(), shown.currency ? "currency" : "denar");
            ms = best(runs, [&] { shown = analytic.openByAccount(s, ctx, filter, o); });
            std::printf("%s Analitiki, %s: %.0f ms (%d rows, %s form)\n", label, form, ms, shown.dataset->recordCount(),
                        shown.currency ? "currency" : "denar");
        }
    };
    run("with gkniga_analytic:");
    explain(c, analytic.Qknanfir, s, ctx, filter);
    explain(c, analytic.QDEVknanfir, s, ctx, filter);

    if (qEnvironmentVariable("KOVRA_BENCH_COMPARE") == QStringLiteral("1")) {
        c.exec(QStringLiteral("alter table gkniga drop index gkniga_analytic"));
        run("without it:");
        explain(c, analytic.Qknanfir, s, ctx, filter);
        c.exec(QStringLiteral("alter table gkniga add index gkniga_analytic (kcg, konto, firma, svaluta, edin, data,"
                              " mes, dolguva, pobaruva, doleur, pobeur)"));
    }
    return 0;
}
