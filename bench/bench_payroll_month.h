#pragma once
// The payroll benches' database: tenant 1, client 1, year 2025 with an
// operator holding the payroll right, March 2025's parameters and
// `employees` employees; and the payroll part on it with March's empty
// regular month open.

#include "bench_server.h"
#include "data/connection.h"
#include "payroll/dm2_payroll.h"
#include "shell/clients.h"
#include "shell/dm1shell.h"

#include <QElapsedTimer>
#include <QString>

#include <memory>

namespace kovra::bench {

inline void seedPayroll(data::Connection& c, int employees)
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

inline double ms(const QElapsedTimer& t) { return double(t.nsecsElapsed()) / 1e6; }

// The bench's own database `name` with the schema and seedPayroll's rows;
// none without a server.
inline std::unique_ptr<data::Connection> payrollDatabase(const QString& name, int employees)
{
    auto conn = schemaDatabase(name);
    if (conn)
        seedPayroll(*conn, employees);
    return conn;
}

struct PayrollMonthDesk {
    shell::Dm1Shell shell;
    shell::Dm1Clients clients{shell};
    payroll::Dm2Payroll dm;

    explicit PayrollMonthDesk(data::Connection& c) : dm(c, shell, clients)
    {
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
    }
};

// A pay row for each of employees 1..n, gross 30,000 + 17 x code and the
// month's hours, posted, then sent.
inline void appendPayRows(payroll::Dm2Payroll& dm, int employees)
{
    data::Dataset& rows = dm.Qplata2;
    for (int i = 1; i <= employees; ++i) {
        rows.append();
        rows.fieldByName(QStringLiteral("sifra"))->setAsInteger(i);
        rows.fieldByName(QStringLiteral("plata_vkup"))->setAsCurrency(core::Currency::fromUnits(30000 + 17 * i));
        rows.post();
    }
    dm.applyMonthDetails();
}

} // namespace kovra::bench
