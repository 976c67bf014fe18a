// "Освежи ја целата пресметка" of the first-generation payroll window on a
// 1,000-row month: the automatic instalments undone, every pay row and
// plata5 row posted (passes 1 and 2), the deductions-only pass 3, each
// row's status reported, the rows sent in batches of 26 posts.
// Usage: KOVRA_BENCH_PORT=3306 [KOVRA_BENCH_HOST=127.0.0.1] payroll_refresh_bench [employees]
//    or: KOVRA_BENCH_SOCKET=/path/mysqld.sock payroll_refresh_bench ...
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
    const int employees = argc > 1 ? std::atoi(argv[1]) : 1000;
    const auto conn = bench::schemaDatabase(QStringLiteral("kovra_payroll_refresh_bench"));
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
    for (data::Query* q : {&dm.Qpl_mpar, &dm.Qplata2, &dm.Qplata5, &dm.Qpl_odbitok1, &dm.Qpl_odbitok2})
        q->open();
    data::Dataset& rows = dm.Qplata2;
    for (int i = 1; i <= employees; ++i) {
        rows.append();
        rows.fieldByName(QStringLiteral("sifra"))->setAsInteger(i);
        rows.fieldByName(QStringLiteral("plata_vkup"))->setAsCurrency(core::Currency::fromUnits(30000 + 17 * i));
        rows.post();
    }
    dm.applyMonthDetails();

    int reported = 0;
    QElapsedTimer t;
    t.start();
    dm.refreshPayroll([&](const QString&) {
        ++reported;
        QCoreApplication::processEvents();
    });
    const double refreshMs = ms(t);
    const qint64 settled = c.scalar(QStringLiteral("select count(*) from plata2 where zaisplata > 0")).toLongLong();
    std::printf("%d rows: whole refresh %.0f ms (%d status lines); rows paid %lld\n", employees, refreshMs, reported,
                settled);
    return settled == employees ? 0 : 1;
}
