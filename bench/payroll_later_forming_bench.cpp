// Forming a month of the later payroll from the previous one: 1,000
// employees of March, each with a whole-month effective-work period (every
// tenth also another payer's period to the month's end, every twentieth
// having left on day 20), carried into April with a fresh period each and
// calculated (NormalnaPlata2(0)).
// Usage: KOVRA_BENCH_PORT=3306 [KOVRA_BENCH_HOST=127.0.0.1] payroll_later_forming_bench [employees]
//    or: KOVRA_BENCH_SOCKET=/path/mysqld.sock payroll_later_forming_bench ...
#include "bench_payroll_month.h"
#include "bench_server.h"
#include "data/connection.h"
#include "data/fields.h"
#include "data/sql.h"
#include "payroll/dm2_later.h"
#include "payroll/dm2_payroll.h"
#include "shell/clients.h"
#include "shell/dm1shell.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdio>

using namespace kovra;

namespace {

// Seeds a March payroll whose periods fall into three cases (a whole month, an employment ending
// on day 20, a second payer) and has Dm2LaterPayroll form April from it. Dm2LaterPayroll is built
// on Dm2Payroll and works with the same connection, shell and client list, so main makes these
// first and places them on client 1 and year 2025. The result is then read back from the tables by
// SQL, not from the open datasets. The exit code checks the number of rows carried and calculated,
// while the time is only printed.
double ms(const QElapsedTimer& t) { return double(t.nsecsElapsed()) / 1e6; }

// The common payroll seed runs first, because the update below needs its employees. Where the
// number of employees is bound as a parameter, the sequence table has a fixed upper end of
// 100,000, which is therefore the largest month these inserts can make.
void seed(data::Connection& c, int employees)
{
    bench::seedPayroll(c, employees);
    c.exec(QStringLiteral("update pl_rab set bod=400"));
    // April needs its own parameter row, with 30 days and 176 hours, before a month can be
    // calculated in it.
    c.exec(QStringLiteral("insert into pl_mpar (godina, mes, godmes, denovi, casovi, mpp, pnz, o_pnz, zdrv, o_zdrv,"
                          " nevrb, o_nevrb, zzdrv, o_zzdrv, pdan, granica1, pdd1, dosl) values"
                          " (2025, '04', '2025-04', 30, 176, 60000, 18.8, 50, 7.5, 50, 1.2, 50, 0.5, 50, 10, 100000, 18,"
                          " 10000)"));
    // The periods seeded below use '1'/'001' and '3'/'140' from this list, so those pairs must
    // stay in step with it.
    c.exec(QStringLiteral("insert into pln_tiprabcas (knig, stip, tiprcas, opis, vocas, procent, vostaz) values"
                          " (1,'1','001','Редовна работа',1,100,1), (1,'1','037','Минат труд',0,100,0),"
                          " (1,'2','125','Боледување',1,70,1), (1,'3','140','Друг',1,100,0)"));
    // The source month. Its vrska '1#1#2025#03' ties the header to its platan2 and platan3 rows;
    // the counts in main look for the same key ending in 04.
    c.exec(QStringLiteral("insert into platan1 (knig, client, godina, mes, godmes, kcg, vrska, kn_cli, obvrska, cenabod)"
                          " values (1, 1, 2025, '03', '2025-03', '1#1#2025', '1#1#2025#03', '1#1', '101', 100)"));
    // One row per employee with keys only and no amounts. Its vrska2, such as '1#1#2025#03#20', is
    // what the employee's periods refer to.
    c.exec(data::Sql("insert into platan2 (knig, client, godina, vrska, sifra, csifra, vrska2) select 1, 1, 2025,"
                     " '1#1#2025#03', seq, concat('1#1#', seq), concat('1#1#2025#03#', seq)"
                     " from seq_1_to_100000 where seq<=?",
                     {employees}));
    // A whole month's work, or (every 20th) work to day 20 ending employment.
    c.exec(data::Sql("insert into platan3 (knig, client, godina, vrska, vrska2, sifra, stip, tiprcas, sifdviz, vidstaz,"
                     " den1, den2, denovi, brojdogovor) select 1, 1, 2025, '1#1#2025#03', concat('1#1#2025#03#', seq),"
                     " seq, '1', '001', if(seq mod 20 = 0, '2', '1'), '0050', 1, if(seq mod 20 = 0, 20, 31),"
                     " if(seq mod 20 = 0, 20, 31), '1' from seq_1_to_100000 where seq<=?",
                     {employees}));
    // Every 10th also paid by another payer to the month's end.
    c.exec(data::Sql("insert into platan3 (knig, client, godina, vrska, vrska2, sifra, stip, tiprcas, sifdviz, vidstaz,"
                     " den1, den2, denovi, brojdogovor) select 1, 1, 2025, '1#1#2025#03', concat('1#1#2025#03#', seq),"
                     " seq, '3', '140', '1', '0050', 1, 31, 31, concat('D', seq)"
                     " from seq_1_to_100000 where seq<=? and seq mod 10 = 0",
                     {employees}));
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int employees = argc > 1 ? std::atoi(argv[1]) : 1000;
    const auto conn = bench::schemaDatabase(QStringLiteral("kovra_payroll_forming_bench"));
    if (!conn)
        return 2;
    data::Connection& c = *conn;
    seed(c, employees);

    shell::Dm1Shell shell;
    shell::Dm1Clients clients{shell};
    payroll::Dm2Payroll dm{c, shell, clients};
    // Takes dm by reference along with the others, so it is declared last and destroyed first.
    payroll::Dm2LaterPayroll later{c, shell, clients, dm};
    shell.openQcomp(QStringLiteral("benchws"), QStringLiteral("1"));
    (void)shell.activation.reopenDatasets(shell.session());
    shell.activation.runActivationSteps(false);
    clients.Qclients.open();
    clients.Qclients.locate(QStringLiteral("client"), 1);
    for (data::Query* q : {&dm.Qpl_rab, &dm.Qpl_edin, &dm.Qpl_god})
        q->open();
    dm.Qpl_god.locate(QStringLiteral("godina"), 2025);
    // Some of these may already be active after the steps above, so only the closed ones are
    // opened.
    for (data::Query* q : {&later.Qplatan1, &later.Qpln_mpar, &later.Qplatan2, &later.Qplatan3ef, &later.Qplatan3drorg})
        if (!q->isActive())
            q->open();
    // The working-time types, as the payroll window's session start opens them.
    for (data::Query* q : {&later.Qpln_rabcas, &later.Qpln_nadom, &later.Qpln_drug})
        data::reopen(*q, {{"knig", 1}});

    // The source and the target share the year 2025; a run from December into January would need
    // the two years set apart.
    payroll::Dm2LaterPayroll::NewMonth m;
    m.sourceYear = m.year = 2025;
    m.sourceMes = QStringLiteral("03");
    m.mes = QStringLiteral("04");
    m.obvrska = QStringLiteral("101");
    QElapsedTimer t;
    t.start();
    // Times the carrying over and the calculation as one piece, since both happen inside this
    // call.
    const auto result = later.formMonth(m);
    const double formMs = ms(t);
    // The text goes through Latin-1, which is enough because the queries passed to it are plain
    // ASCII.
    auto countOf = [&](const char* sql) { return c.scalar(QString::fromLatin1(sql)).toLongLong(); };
    const qint64 rows = countOf("select count(*) from platan2 where vrska='1#1#2025#04'");
    // Counts by kind of period: '1'/'001' is the effective work that each carried employee should
    // get afresh. This count and the next are printed for the reader and do not affect the exit
    // code.
    const qint64 fresh = countOf("select count(*) from platan3 where vrska='1#1#2025#04' and stip='1' and tiprcas='001'");
    const qint64 others = countOf("select count(*) from platan3 where vrska='1#1#2025#04' and stip='3'");
    const qint64 netted = countOf("select count(*) from platan2 where vrska='1#1#2025#04' and neto > 0");
    std::printf("%d employees: formMonth with NormalnaPlata2(0) %.0f ms; carried %lld, fresh periods %lld,"
                " other payers' periods %lld, rows with a net %lld\n",
                employees, formMs, rows, fresh, others, netted);
    // Every 20th employee left in March and must not reach April: 1,000 gives 950. Integer
    // division matches the seed's seq mod 20 = 0 for uneven numbers too, so 1,015 employees lose
    // 50 and leave 965. Employee 20 also has another payer's period to the month's end, yet he
    // still counts among those left behind.
    const qint64 expected = employees - employees / 20;
    // Three conditions must hold: the month was created, the right number of rows was carried, and
    // each of those rows ended with a net above zero.
    return result == payroll::Dm2Payroll::NewMonthResult::Created && rows == expected && netted == expected ? 0 : 1;
}
