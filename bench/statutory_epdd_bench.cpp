// Advance income-tax calculation timings against a MariaDB server over
// loopback: "од плата" filling a calculation with the holiday allowance of
// every employee of a 2,000-employee payroll (each line through the line
// rules: the employee, the codes, the net converted to the gross, in one
// transaction), and the year's overview of 500 calculations of 4 lines each
// read for its print. Best of 3 each.
// Usage: KOVRA_BENCH_PORT=3306 statutory_epdd_bench [employees] [calculations]
//    or: KOVRA_BENCH_SOCKET=/path/mysqld.sock statutory_epdd_bench ...
#include "bench_server.h"
#include "data/fields.h"
#include "data/sql.h"
#include "shell/dm1shell.h"
#include "statutory/dm6_statutory.h"
#include "statutory/epddtab.h"

#include <QCoreApplication>

#include <cstdio>

using namespace kovra;

namespace {

// Lets the server generate the bulk rows from MariaDB's seq_1_to_N sequence tables, all under knig
// 1, client 1 and, where a year applies, 2025. Nothing is deleted first, so it counts on tables
// that do not yet hold these rows.
void seed(data::Connection& c, int employees, int calculations)
{
    c.exec(QStringLiteral("insert into knig (knig) values (1)"));
    c.exec(QStringLiteral("insert into clients (knig, client, cl_ime, grupap, grupaf) values (1,1,'Клиент',1,1)"));
    c.exec(QStringLiteral("insert into aktivni (knig, client, godina, zk) values (1, 1, 2025, 0)"));
    c.exec(QStringLiteral("insert into users (knig, user_id, f01) values (1,'u1',1)"));
    c.exec(QStringLiteral("insert into comp (comp_id, knig, client, godina, grupaf, kcg, user_id)"
                          " values ('bench',1,1,2025,1,'1#1#2025','u1')"));
    c.exec(QStringLiteral("insert into podprihodi (prihod_kodc, podprih_kod, podprih_kodc, podpr_opis, procent, vazi)"
                          " values ('T1', 117, 'S1.7.', 'Регрес', 10, 1), ('A', 101, 'A10', 'Хонорар', 10, 1)"));
    // The mbroj is 7 fixed digits plus the number padded to 6, so employee 7 gets 0101990000007.
    // Because lpad also cuts longer values, numbers would repeat from 1,000,000 employees on.
    // Every fourth employee has pola 1.
    c.exec(QStringLiteral("insert into pl_rab (knig, client, kn_cli, sifra, csifra, mbroj, ime, prezime, opstina,"
                          " transakciona, aktiven, pola, casned)"
                          " select 1, 1, '1#1', seq, concat('1#1#', seq), concat('0101990', lpad(seq, 6, '0')),"
                          " concat('Име', seq), concat('Презиме', seq), '7', '210000000000123', 1, seq % 4 = 0, 20"
                          " from seq_1_to_%1")
               .arg(employees));
    // The vrska PL6 is the one main passes to fromPayroll, and csifra is built as in pl_rab so
    // that the join finds the employee. A plata_vkup of 30000 passes the query's "greater than 0"
    // condition.
    c.exec(QStringLiteral("insert into plata2 (vrska, sifra, csifra, brpri, plata_vkup, zaisplata)"
                          " select 'PL6', seq, concat('1#1#', seq), '1', 30000, 20000 from seq_1_to_%1")
               .arg(employees));
    // The remainder keeps the dates within 2025: the offset is at most 359 days, and calculation
    // 360 starts again at 1 January.
    c.exec(QStringLiteral("insert into epdd1 (knig, client, godina, broj, data)"
                          " select 1, 1, 2025, seq, date_add('2025-01-01', interval seq % 360 day) from seq_1_to_%1")
               .arg(calculations));
    // Counting from 0 gives each calculation exactly four lines: seq 0 to 3 belong to broj 1 and
    // seq 4 to 7 to broj 2. With 500 calculations the last seq is 1999, in broj 500. The amounts
    // follow the 10 percent seeded for A10: 10000 less 1000 leaves 9000.
    c.exec(QStringLiteral("insert into epdd2 (knig, client, godina, broj, embg, ime, prezime, podprih_kod, podprih_kodc,"
                          " neto, bruto, pdd) select 1, 1, 2025, 1 + seq div 4, concat('0101990', lpad(seq % 300, 6, '0')),"
                          " 'Име', 'Презиме', 101, 'A10', 9000, 10000, 1000 from seq_0_to_%1")
               .arg(calculations * 4 - 1));
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int employees = argc > 1 ? std::atoi(argv[1]) : 2000;
    const int calculations = argc > 2 ? std::atoi(argv[2]) : 500;
    const auto conn = bench::schemaDatabase(QStringLiteral("kovra_epdd_bench"));
    if (!conn)
        return 2;
    data::Connection& c = *conn;
    seed(c, employees, calculations);

    shell::Dm1Shell shell;
    // The seed has to run first, as it stores the comp row with this id and its user.
    shell.openQcomp(QStringLiteral("bench"), QStringLiteral("1"));
    // Each message returned is printed and the run goes on, so look at these lines before relying
    // on the timings.
    for (const QString& why : shell.activation.reopenDatasets(shell.session()))
        std::printf("%s\n", qPrintable(why));
    shell.setWholeDocument(true);
    statutory::Dm6Statutory dm(c, shell);
    statutory::EpddTab tab(c, dm, shell);
    dm.Qvidprihodi.open();
    dm.Qepdd1.open();
    data::Query plata12;
    plata12.setConnection(&c);
    // Grouping by sifra yields one row per employee even if the payroll holds several, which is
    // why the other columns are aggregates. The outer join keeps payroll rows with no match in
    // pl_rab, with null pola and casned. The vrska parameter is not set here.
    plata12.setSql(QStringList{"select a.sifra, max(b.pola) as pola, max(b.casned) as casned, min(a.brpri) as brpri from plata2 a",
                               "left outer join pl_rab b on (b.csifra=a.csifra)", "where (a.vrska=:vrska) and (a.plata_vkup>0)",
                               "group by a.sifra", "order by a.sifra"});
    plata12.setReadOnly(true);

    int lines = 0;
    const double fillMs = bench::best(3, [&] {
        // Each run fills a new calculation of its own, so creating it and counting its lines are
        // part of the measured time.
        tab.newCalculation();
        tab.fromPayroll(QStringLiteral("6000"), plata12, QStringLiteral("PL6"));
        lines = dm.Qepdd2.recordCount();
    });
    int rows = 0;
    // Runs after the fills, so the tables also hold the calculations those added to the seeded
    // ones.
    const double yearMs = bench::best(3, [&] {
        const data::Session s = dm.session();
        data::reopen(dm.Qepddgod, {{"knig", s.knig}, {"client", s.client}, {"godina", s.godina}});
        rows = dm.Qepddgod.recordCount();
    });
    // The line count is that of the last fill, while the time is the best of the three.
    std::printf("\"од плата\" for %d employees (%d lines): %.0f ms\n", employees, lines, fillMs);
    std::printf("yearly overview of %d calculations (%d lines): %.0f ms; load %s\n", calculations, rows, yearMs,
                qPrintable(bench::loadAverage()));
    return 0;
}
