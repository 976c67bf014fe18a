// The fee calculator's "Рекалк" against a MariaDB server: the counts of a
// client-year of 200,000 journal lines, 50,000 goods lines (in documents of
// ten lines over six kinds and three warehouses) and 12 payrolls of 30
// employees; every count is one query over the period with bound dates.
// Usage: KOVRA_BENCH_SOCKET=/path/mysqld.sock money_feecalc_bench [lines] [goodslines]
//    or: KOVRA_BENCH_PORT=3306 [KOVRA_BENCH_HOST=127.0.0.1] money_feecalc_bench ...
#include "bench_server.h"
#include "data/connection.h"
#include "data/triggerswitch.h"
#include "ledger/journal/balances.h"
#include "money/dm6_money.h"
#include "money/feecalc.h"
#include "shell/dm1shell.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdio>

using namespace kovra;

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int lines = argc > 1 ? std::atoi(argv[1]) : 200000;
    const int goods = argc > 2 ? std::atoi(argv[2]) : 50000;
    // Needs exactly "1". The fill below is then skipped, so the two size arguments have no effect
    // and the counts come from the rows already in the database.
    const bool reuse = qEnvironmentVariable("KOVRA_BENCH_REUSE") == QStringLiteral("1");
    const auto conn = bench::schemaDatabase(QStringLiteral("kovra_feecalc_bench"), reuse);
    if (!conn)
        return 2;
    data::Connection& c = *conn;

    QElapsedTimer t;
    t.start();
    if (!reuse) {
        const int chunk = 50000;
        {
            // The guard lasts for this block, so the balance triggers are off for the bulk journal
            // fill and not for the tables after it.
            const data::TriggersOff off(c, ledger::BalanceTriggersOff);
            // Fills in ranges of 50,000: with 120,000 lines the last one is seq_100000_to_119999.
            // The columns follow from seq. For 1230 they are voucher 10-00012, account 2200, date
            // 2025-05-16, dolguva 100, doleur 2, dokbroj1 ending in isk#123, an empty vvrska and
            // user aa. The first 300 lines go to voucher 00-0001 instead.
            for (int from = 0; from < lines; from += chunk)
                c.exec(QStringLiteral(
                           "insert into gkniga (knig, client, godina, kcg, kcgpn, nalog, red, konto, data, dolguva, "
                           "pobaruva, doleur, pobeur, dokbroj1, vvrska, user_id) "
                           "select 1, 1, 2025, '1#1#2025', concat('1#1#2025#10#', nalog), nalog, seq, "
                           "elt(1 + seq mod 4, '1200', '7600', '2200', '1000'), "
                           "date_add('2025-01-01', interval (seq mod 365) day), if(seq mod 2 = 0, 100, 0), "
                           "if(seq mod 2 = 1, 100, 0), if(seq mod 10 = 0, 2, 0), 0, "
                           "if(seq mod 3 = 0, concat('1#1#2025#01#isk#', seq div 10), ''), "
                           "if(seq mod 7 = 0, concat('Ф-', seq), ''), elt(1 + seq mod 3, 'aa', 'bb', 'cc') "
                           "from (select seq, if(seq < 300, '00-0001', concat('10-', lpad(seq div 100, 5, '0'))) as nalog "
                           "from seq_%1_to_%2) x")
                           .arg(from)
                           .arg(std::min(lines, from + chunk) - 1));
        }
        const int docs = goods / 10;
        // Six is a multiple of three, so a kind stays with one warehouse: prd and prp fall in 01,
        // isk and DP in P1, uvoz and krcen in 02.
        c.exec(QStringLiteral("insert into dok1 (dokbroj1, knig, client, godina, kcg, user_id, mag, dok, data) "
                              "select concat('1#1#2025#', seq), 1, 1, 2025, '1#1#2025', 'aa', elt(1 + seq mod 3, '01', 'P1', '02'), "
                              "elt(1 + seq mod 6, 'prd', 'isk', 'uvoz', 'prp', 'DP', 'krcen'), "
                              "date_add('2025-01-01', interval (seq mod 365) day) from seq_0_to_%1")
                   .arg(docs - 1));
        // Every ninth line has an empty itemno; the rest spread over A0 to A499.
        c.exec(QStringLiteral("insert into dok2 (dokbroj1, knig, client, godina, mag, dok, itemno) "
                              "select concat('1#1#2025#', seq div 10), 1, 1, 2025, '01', 'prd', "
                              "if(seq mod 9 = 0, '', concat('A', seq mod 500)) from seq_0_to_%1")
                   .arg(goods - 1));
        // The key ends in the two-digit month, as in 1#1#2025#2025-01, and ties the plata2 rows to
        // their plata1 row. Day 28 exists in every month.
        for (int m = 1; m <= 12; ++m) {
            const QString vrska = QStringLiteral("1#1#2025#2025-%1").arg(m, 2, 10, QLatin1Char('0'));
            c.exec(data::Sql("insert into plata1 (knig, client, godina, kcg, kn_cli, vrska, datapresm) "
                             "values (1, 1, 2025, '1#1#2025', '1#1', ?, ?)",
                             {vrska, QDate(2025, m, 28)}));
            // Employees 10, 20 and 30 get sif_prom '1', so three of the 30 in a payroll differ
            // from the rest.
            c.exec(data::Sql("insert into plata2 (knig, client, godina, vrska, sif_prom) "
                             "select 1, 1, 2025, ?, if(seq mod 10 = 0, '1', '0') from seq_1_to_30",
                             {vrska}));
        }
        std::printf("fixture: %d journal lines, %d goods lines, 12 payrolls in %.0f ms\n", lines, goods,
                    double(t.nsecsElapsed()) / 1e6);
    }
    // Refreshes the optimizer's statistics after the bulk fill, so the query plans do not rest on
    // those of empty tables. It also runs on a reused database.
    c.exec(QStringLiteral("analyze table gkniga, dok1, dok2, plata1, plata2"));

    // Has to match the 1#1#2025 key of the fixture.
    data::Session s;
    s.knig = 1;
    s.client = 1;
    s.godina = 2025;
    shell::Dm1Shell shell;
    money::Dm6Money dm(c, shell);
    money::FeeCalculator calc(dm, s);
    std::vector<double> runs;
    money::FeeCounts counts;
    for (int i = 0; i < 5; ++i) {
        QElapsedTimer r;
        const double cpu0 = bench::cpuMs();
        r.start();
        // The fixture's day offsets run from 0 to 364, so its dated rows all lie within this
        // period.
        counts = calc.count(QDate(2025, 1, 1), QDate(2025, 12, 31));
        runs.push_back(double(r.nsecsElapsed()) / 1e6);
        std::printf("run %d: %.0f ms, %.0f ms processor\n", i + 1, runs.back(), bench::cpuMs() - cpu0);
    }
    // The median keeps one slow run, such as a first one on cold caches, from shifting the result.
    // The counts printed are those of the last run.
    std::printf("recount of the year: median %.0f ms (fddrk %lld, fddak %lld, fdvrk %lld, fdpif %lld, mat %lld, "
                "plt %lld, fakt %lld, ppr %lld, plvrb %lld); load %s\n",
                bench::median(runs), counts.fddrk, counts.fddak, counts.fdvrk, counts.fdpif, counts.mat, counts.plt,
                counts.fakt, counts.ppr, counts.plvrb, qPrintable(bench::loadAverage()));
    return 0;
}
