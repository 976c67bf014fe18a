// The VAT return's "recalculate all" of a quarterly return over a large
// year: the period's turnover per account read in one grouped statement,
// then the 39 positions of the return evaluated from it (prefixes of 1 to 4
// characters with d/p, exact accounts with D/P, balances, numbers) and
// written in one transaction under the write guard.
//
//   statutory_ddv04_bench [reportedLines]
// (default 500,000: the reported client-year 3/2025 holds them, the year
// before 1,000; the journal's other clients are left out).

#include "bench_ledger_journal.h"
#include "bench_server.h"
#include "statutory/ddv04.h"

#include <cstdio>

using namespace kovra;

int main(int argc, char** argv)
{
    const int reported = argc > 1 ? std::atoi(argv[1]) : 500000;
    data::ConnectionParams p;
    if (!bench::serverParams(p))
        return 2;
    bench::ledgerBenchDatabase(p, QStringLiteral("kovra_ddv04_bench"), 1000, reported, true);
    data::Connection c(p);
    c.open();
    data::Session s = bench::ledgerBenchSession();
    s.rights.set(QStringLiteral("f01"), true);
    c.exec(QStringLiteral("delete from aktivni where knig=1 and client=3 and godina=2025"));
    c.exec(QStringLiteral("insert into aktivni (knig, client, godina, zk) values (1, 3, 2025, 0)"));
    c.exec(QStringLiteral("delete from obrazcik0"));
    c.exec(QStringLiteral("delete from obrazcik1"));
    c.exec(data::Sql("insert into obrazcik0 (knig, client, godina, obrazec, no, data1, data2) values"
                     " (1, 3, 2025, 'DDV-04', 2, '2025-04-01', '2025-06-30')"));
    const int id = int(c.lastInsertId());
    const QStringList codes = statutory::ddvCodes();
    for (int i = 0; i < codes.size(); ++i) {
        const QString a = QStringLiteral("%1%2").arg(i % 10).arg((i * 7) % 40, 2, 10, QLatin1Char('0'));
        QString f;
        switch (i % 5) {
        case 0: f = a + QStringLiteral("0p/0.18"); break;
        case 1: f = a + QStringLiteral("0d+") + a.left(2) + QStringLiteral("p"); break;
        case 2: f = a + QStringLiteral("0D-") + a + QStringLiteral("0P"); break;
        case 3: f = a.left(1) + QStringLiteral("d*0,05"); break;
        default: f = QStringLiteral("[") + a + QStringLiteral("]+1"); break;
        }
        c.exec(data::Sql("insert into obrazcik1 (knig, obrazec, kod, formula) values (1, 'DDV-04', ?, ?)", {codes[i], f}));
    }
    statutory::Ddv04Returns returns(c, [&s] { return data::WriteRule(s, data::Right("f01"), data::WriteScope::Year); });
    std::vector<double> runs;
    for (int run = 0; run < 5; ++run) {
        QElapsedTimer t;
        t.start();
        if (!returns.recalculateAll(id, false))
            return 1;
        runs.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    std::printf("lines of the client-year: %lld, of the quarter: %lld\n",
                c.scalar(data::Sql("select count(*) from gkniga where kcg=?", {s.kcg()})).toLongLong(),
                c.scalar(data::Sql("select count(*) from gkniga where kcg=? and data between '2025-04-01' and '2025-06-30'",
                                   {s.kcg()}))
                    .toLongLong());
    std::printf("recalculate all (39 positions): median %.0f ms, min %.0f ms (pole31 %lld); load %s\n",
                bench::median(runs), *std::min_element(runs.begin(), runs.end()),
                c.scalar(data::Sql("select pole31 from obrazcik0 where idobrazcik0=?", {id})).toLongLong(),
                qPrintable(bench::loadAverage()));
    return 0;
}
