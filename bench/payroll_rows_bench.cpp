// Posting every pay row of a 2,000-employee month through the payroll
// rules: each row is appended, keyed by its employee, calculated by the
// before-post dispatcher, mirrored into plata5 and sent in batches of 26
// posts; the month is then posted again (edit, post) as a refresh does.
// Usage: KOVRA_BENCH_PORT=3306 [KOVRA_BENCH_HOST=127.0.0.1] payroll_rows_bench [employees]
//    or: KOVRA_BENCH_SOCKET=/path/mysqld.sock payroll_rows_bench ...
#include "bench_server.h"
#include "data/connection.h"
#include "data/schema.h"
#include "data/sql.h"
#include "payroll/dm2_payroll.h"
#include "shell/clients.h"
#include "shell/dm1shell.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdio>

using namespace kovra;

namespace {

double ms(const QElapsedTimer& t) { return double(t.nsecsElapsed()) / 1e6; }

void seed(data::Connection& c, int employees)
{
    c.exec(QStringLiteral("insert into clients (knig, client, cl_ime) values (1, 1, 'Клиент')"));
    c.exec(QStringLiteral("insert into aktivni (knig, client, godina) values (1, 1, 2025)"));
    c.exec(QStringLiteral("insert into users (knig, user_id, user_ime, f03) values (1, 'bench', 'Платар', 1)"));
    c.exec(QStringLiteral("insert into comp (comp_id, knig, client, godina, user_id, kcg) values "
                          "('benchws', 1, 1, 2025, 'bench', '1#1#2025')"));
    c.exec(QStringLiteral("insert into pl_mpar (godina, mes, godmes, denovi, casovi, mpp, pnz, o_pnz, zdrv, o_zdrv, "
                          "nevrb, o_nevrb, zzdrv, o_zzdrv, pdan, granica1, pdd1, dosl) values "
                          "(2025, '03', '2025-03', 31, 168, 60000, 18.8, 50, 7.5, 50, 1.2, 50, 0.5, 50, 10, 100000, "
                          "18, 10000)"));
    c.exec(QStringLiteral("insert into pl_rab (knig, client, kn_cli, sifra, csifra, ime, prezime, datapoc, godini, "
                          "benstaz) select 1, 1, '1#1', seq, concat('1#1#', seq), concat('Име', seq), 'Презиме', "
                          "date_add('1990-01-01', interval (seq * 37) mod 9000 day), seq mod 7, "
                          "if(seq mod 50 = 0, '3', '0') from seq_1_to_%1")
               .arg(employees));
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int employees = argc > 1 ? std::atoi(argv[1]) : 2000;
    const auto conn = bench::schemaDatabase(QStringLiteral("kovra_payroll_bench"));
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
    dm.Qplata1.append();
    dm.Qplata1.fieldByName(QStringLiteral("mes"))->setAsString(QStringLiteral("03"));
    dm.Qplata1.fieldByName(QStringLiteral("obvrska"))->setAsString(QStringLiteral("101"));
    dm.Qplata1.post();
    for (data::Query* q : {&dm.Qpl_mpar, &dm.Qplata2, &dm.Qplata5})
        q->open();
    dm.mozebrisi = true;

    data::Dataset& rows = dm.Qplata2;
    QElapsedTimer t;
    t.start();
    for (int i = 1; i <= employees; ++i) {
        rows.append();
        rows.fieldByName(QStringLiteral("sifra"))->setAsInteger(i);
        rows.fieldByName(QStringLiteral("plata_vkup"))->setAsCurrency(core::Currency::fromUnits(30000 + 17 * i));
        rows.fieldByName(QStringLiteral("cas_pr"))->setAsCurrency(core::Currency::fromUnits(i % 9));
        rows.post();
    }
    dm.applyMonthDetails();
    const double newMs = ms(t);
    t.restart();
    for (rows.first(); !rows.eof(); rows.next()) {
        rows.edit();
        rows.post();
    }
    dm.applyMonthDetails();
    const double againMs = ms(t);
    const qint64 stored = c.scalar(QStringLiteral("select count(*) from plata2")).toLongLong();
    const qint64 mirrored = c.scalar(QStringLiteral("select count(*) from plata5 where idplata2 > 0")).toLongLong();
    std::printf("%d employees: new rows %.0f ms (%.0f rows/s); posted again %.0f ms (%.0f rows/s); "
                "stored %lld, plata5 linked %lld\n",
                employees, newMs, employees / newMs * 1000, againMs, employees / againMs * 1000, stored, mirrored);
    return stored == employees ? 0 : 1;
}
