// The additional calculation of a 1,000-employee month of a client paying
// by points: "Освежи ја целата пресметка" (every row's hourly rate and
// column amounts, each row saved and its pay row kept in step, then sent),
// and the import of a 1,000-row hours workbook (read and checked whole,
// written, then the rows synced into the pay rows).
// Usage: KOVRA_BENCH_PORT=3306 [KOVRA_BENCH_HOST=127.0.0.1] payroll_additional_bench [employees]
//    or: KOVRA_BENCH_SOCKET=/path/mysqld.sock payroll_additional_bench ...
#include "bench_server.h"
#include "data/connection.h"
#include "data/sql.h"
#include "office/workbook.h"
#include "payroll/dm2_payroll.h"
#include "shell/clients.h"
#include "shell/dm1shell.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cstdio>

using namespace kovra;

namespace {

// Seeds one client, its employees and their hour rows by SQL, then drives Dm2Payroll over them in
// two timed stretches: the refresh with its two apply calls, and the import of a workbook written
// to a temporary directory. Both stretches use the same employees, so the import runs over rows
// the refresh has already worked on. The shell session and the client list are put on client 1
// before main opens the payroll queries. The exit code comes from row counts, not from the
// timings, which are only printed.
double ms(const QElapsedTimer& t) { return double(t.nsecsElapsed()) / 1e6; }

// The text keys repeat the separate columns joined with "#", and the two must agree: employee 7
// gets csifra '1#1#7' and, in plata5, vrska2 '1#1#2025#03#7#1', whose last part is his brpri.
void seed(data::Connection& c, int employees)
{
    c.exec(QStringLiteral("insert into clients (knig, client, cl_ime, pl_vobruto) values (1, 1, 'Клиент', 1)"));
    c.exec(QStringLiteral("insert into aktivni (knig, client, godina) values (1, 1, 2025)"));
    c.exec(QStringLiteral("insert into users (knig, user_id, user_ime, f03) values (1, 'bench', 'Платар', 1)"));
    c.exec(QStringLiteral("insert into comp (comp_id, knig, client, godina, user_id, kcg) values "
                          "('benchws', 1, 1, 2025, 'bench', '1#1#2025')"));
    c.exec(QStringLiteral("insert into pl_mpar (godina, mes, godmes, denovi, casovi, mpp, pnz, o_pnz, zdrv, o_zdrv, "
                          "nevrb, o_nevrb, zzdrv, o_zzdrv, pdan, granica1, pdd1, dosl) values "
                          "(2025, '03', '2025-03', 31, 168, 60000, 18.8, 50, 7.5, 50, 1.2, 50, 0.5, 50, 10, 100000, "
                          "18, 10000)"));
    // seq_1_to_N is a table of MariaDB's sequence engine with one row per number, so one statement
    // makes the whole staff. The mod terms spread the values: employee 100 gets 80 points (40 +
    // 40), 2 years and a start date 3,700 days after 1990-01-01.
    c.exec(QStringLiteral("insert into pl_rab (knig, client, kn_cli, sifra, csifra, ime, prezime, datapoc, godini, "
                          "bod) select 1, 1, '1#1', seq, concat('1#1#', seq), concat('Име', seq), 'Презиме', "
                          "date_add('1990-01-01', interval (seq * 37) mod 9000 day), seq mod 7, 40 + seq mod 60 "
                          "from seq_1_to_%1")
               .arg(employees));
    // Hours taken from cas0 go into cas7, so the two add up to 160 in every row. Employee 5 gets
    // cas0 144, cas1 5, cas4 8 and cas7 16.
    c.exec(QStringLiteral("insert into plata5 (knig, client, godina, mes, vrska, sifra, csifra, brpri, vrska2, cas0, "
                          "cas1, cas4, cas7) select 1, 1, 2025, '03', '1#1#2025#03', seq, concat('1#1#', seq), '1', "
                          "concat('1#1#2025#03#', seq, '#1'), 160 - 8 * (seq mod 3), seq mod 9, 8 * (seq mod 2), "
                          "8 * (seq mod 3) from seq_1_to_%1")
               .arg(employees));
}

// Employee i goes to row i + 2, below the title in row 1 and an empty row 2. Employee 4 stands in
// row 6 with 156 in column 5, 4 in column 6 and 16 in column 12.
QString workbook(const QString& dir, int employees)
{
    office::Workbook wb;
    office::Sheet& s = wb.sheet();
    s.setValue(1, 1, QStringLiteral("Часови"));
    for (int i = 1; i <= employees; ++i) {
        const int r = i + 2;
        s.setValue(r, 1, i);
        s.setValue(r, 4, 100);
        s.setValue(r, 5, 152 + i % 9);
        s.setValue(r, 6, i % 5);
        s.setValue(r, 9, 8.5);
        s.setValue(r, 12, i % 4 == 0 ? 16 : 0);
    }
    const QString path = dir + QStringLiteral("/Plata casovi.xlsx");
    wb.saveAs(path);
    return path;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int employees = argc > 1 ? std::atoi(argv[1]) : 1000;
    const auto conn = bench::schemaDatabase(QStringLiteral("kovra_payroll_additional_bench"));
    if (!conn)
        return 2;
    data::Connection& c = *conn;
    seed(c, employees);

    shell::Dm1Shell shell;
    shell::Dm1Clients clients{shell};
    payroll::Dm2Payroll dm{c, shell, clients};
    shell.openQcomp(QStringLiteral("benchws"), QStringLiteral("1"));
    shell.activation.reopenDatasets(shell.session());
    shell.activation.runActivationSteps(false);
    clients.Qclients.open();
    clients.Qclients.locate(QStringLiteral("client"), 1);
    for (data::Query* q : {&dm.Qpl_rab, &dm.Qpl_edin, &dm.Qpl_god, &dm.Qplata1})
        q->open();
    // The pay header is made through the dataset instead of SQL, and its month 03 is the one the
    // seeded plata5 rows carry in their vrska.
    dm.Qplata1.append();
    dm.Qplata1.fieldByName(QStringLiteral("mes"))->setAsString(QStringLiteral("03"));
    dm.Qplata1.fieldByName(QStringLiteral("obvrska"))->setAsString(QStringLiteral("101"));
    dm.Qplata1.fieldByName(QStringLiteral("cenabod"))->setAsCurrency(core::Currency::fromUnits(100));
    dm.Qplata1.post();
    for (data::Query* q : {&dm.Qpl_mpar, &dm.Qplata2, &dm.Qplata5})
        q->open();
    // The pay rows the additional rows keep in step.
    dm.Qpl_rab.first();
    dm.SrediPlata52();

    QElapsedTimer t;
    t.start();
    // The two apply calls belong to the measured work, because the refresh counts as done only
    // once the changed hour rows and pay rows are sent.
    dm.refreshAll();
    dm.applyPlata5();
    dm.applyPayRows();
    const double refreshMs = ms(t);

    QTemporaryDir dir;
    const QString path = workbook(dir.path(), employees);
    // Restarting after the workbook is saved keeps the cost of writing it out of the import time.
    t.restart();
    const int imported = dm.importHours(path);
    const double importMs = ms(t);
    // The inner join drops a pay row without a matching plata5 row and counts a doubled one twice,
    // so either fault moves the number away from the employee count.
    const qint64 linked = c.scalar(QStringLiteral("select count(*) from plata2 a join plata5 b on "
                                                  "b.idplata5=a.idplata5")).toLongLong();
    std::printf("%d employees: refresh %.0f ms (%.0f rows/s); import %d rows %.0f ms (%.0f rows/s); "
                "pay rows linked %lld\n",
                employees, refreshMs, employees / refreshMs * 1000, imported, importMs, imported / importMs * 1000,
                linked);
    return imported == employees && linked == employees ? 0 : 1;
}
