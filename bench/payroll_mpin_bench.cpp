// The payroll window's return and its import: a payroll of 2,000 rows
// written to its file, then twelve returns of 500 rows imported into an
// empty client, one transaction each.
// Usage: KOVRA_BENCH_PORT=3306 [KOVRA_BENCH_HOST=127.0.0.1] payroll_mpin_bench [rows] [files] [rows per file]
//    or: KOVRA_BENCH_SOCKET=/path/mysqld.sock payroll_mpin_bench ...
#include "bench_server.h"
#include "core/settings.h"
#include "data/connection.h"
#include "data/sql.h"
#include "payroll/dm2_payroll.h"
#include "shell/clients.h"
#include "shell/dm1shell.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cstdio>

using namespace kovra;

namespace {

// Measures the two directions of the return file: Dm2Payroll writes it from client 1, then reads a
// series of such files into client 2, which starts without employees or pay rows. The files come
// from one seeded payroll that is moved from month to month and written out each time. Between the
// two halves the workstation's record is switched to client 2 and the session is opened again,
// since the import works for the current client. The exit code depends on time limits; the number
// of imported rows is only printed.
double ms(const QElapsedTimer& t) { return double(t.nsecsElapsed()) / 1e6; }

// Client 1 gets everything: the header, the employees and the pay rows. Client 2 gets only its own
// record and a year, so whatever it holds later came from the import.
void seed(data::Connection& c, int rows)
{
    c.exec(QStringLiteral("insert into clients (knig, client, cl_ime, cl_edb, vid) values "
                          "(1, 1, 'Фирма', 'MK4030999100011', '110'), (1, 2, 'Нова', '', '110')"));
    c.exec(QStringLiteral("insert into aktivni (knig, client, godina) values (1, 1, 2025), (1, 2, 2025)"));
    c.exec(QStringLiteral("insert into users (knig, user_id, user_ime, f03) values (1, 'bench', 'Платар', 1)"));
    c.exec(QStringLiteral("insert into comp (comp_id, knig, client, godina, user_id, kcg) values "
                          "('benchws', 1, 1, 2025, 'bench', '1#1#2025')"));
    // Makes all twelve months of 2025 at once, '2025-01' to '2025-12', because each return is
    // written and imported in its own month. This is also why the number of files should not
    // exceed 12.
    c.exec(QStringLiteral("insert into pl_mpar (godina, mes, godmes, denovi, casovi, mpp, pnz, zdrv, nevrb, zzdrv, pdan,"
                          " dosl) select 2025, lpad(seq, 2, '0'), concat('2025-', lpad(seq, 2, '0')), 30, 168, 60000,"
                          " 18.8, 7.5, 1.2, 0.5, 10, 8788 from seq_1_to_12"));
    c.exec(QStringLiteral("insert into plata1 (knig, client, godina, mes, godmes, kcg, kn_cli, vrska, obvrska) values "
                          "(1, 1, 2025, '03', '2025-03', '1#1#2025', '1#1', '1#1#2025#03', '101')"));
    // Every 40th employee has benstaz '3' and the others '0', so 2,000 rows hold 50 of them. lpad
    // gives each a distinct 13-digit mbroj: employee 40 gets '0000000000040'.
    c.exec(QStringLiteral("insert into pl_rab (knig, client, kn_cli, sifra, csifra, ime, prezime, mbroj, benstaz, edin,"
                          " transakciona) select 1, 1, '1#1', seq, concat('1#1#', seq), concat('Име', seq), 'Презиме',"
                          " lpad(seq, 13, '0'), if(seq mod 40 = 0, '3', '0'), '01', '300000000123456' from seq_1_to_%1")
               .arg(rows));
    // The pay rows start in March, like the header. plata_vkup grows with the code, 30,001 for the
    // first, while the other amounts stay the same.
    c.exec(QStringLiteral("insert into plata2 (knig, client, godina, godmes, vrska, sifra, csifra, brpri, vrska2, st_den,"
                          " cas_r, plata_ef, plata_vkup, pio1, zdrav1, dzdrav1, nevrab1, persdan, plataef1, zaisplata,"
                          " benstaz) select 1, 1, 2025, '2025-03', '1#1#2025#03', seq, concat('1#1#', seq), '1',"
                          " concat('1#1#2025#03#', seq, '#1'), 30, 168, 21000, 30000 + seq, 5640, 2250, 150, 360, 1500,"
                          " 21000, 21000, 600 from seq_1_to_%1")
               .arg(rows));
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int rows = argc > 1 ? std::atoi(argv[1]) : 2000;
    const int files = argc > 2 ? std::atoi(argv[2]) : 12;
    const int perFile = argc > 3 ? std::atoi(argv[3]) : 500;
    const auto conn = bench::schemaDatabase(QStringLiteral("kovra_payroll_mpin_bench"));
    if (!conn)
        return 2;
    data::Connection& c = *conn;
    // Seeds for the larger of the two sizes; the deletes further down then cut the pay rows to the
    // number each part needs. By default that is 2,000 rows for the single return and 500 for the
    // monthly ones.
    seed(c, std::max(rows, perFile));
    QTemporaryDir out;
    // Each return takes its path from this folder, so it has to be set before the first
    // payrollReturn.
    core::Settings::instance().setValue(QStringLiteral("folders.mpin_returns"), out.path());

    shell::Dm1Shell shell;
    shell::Dm1Clients clients{shell};
    payroll::Dm2Payroll dm{c, shell, clients};
    shell.openQcomp(QStringLiteral("benchws"), QStringLiteral("1"));
    shell.activation.reopenDatasets(shell.session());
    shell.activation.runActivationSteps(false);
    clients.Qclients.open();
    clients.Qclients.locate(QStringLiteral("client"), 1);
    for (data::Query* q : {&dm.Qpl_rab, &dm.Qpl_god, &dm.Qplata1})
        q->open();
    dm.Qpl_god.locate(QStringLiteral("godina"), 2025);
    // payrollReturn works on the current header, so the list must stand on the month before the
    // call.
    dm.Qplata1.locate(QStringLiteral("vrska"), QStringLiteral("1#1#2025#03"));
    dm.Qpl_mpar.open();

    // The return of the whole payroll.
    c.exec(data::Sql("delete from plata2 where sifra>?", {rows}));
    QElapsedTimer t;
    t.start();
    // Gives both the text and the path for it; saving is a separate step, and the time covers the
    // two.
    payroll::Dm2Payroll::PayrollReturn r = dm.payrollReturn();
    r.text.save(r.path);
    const double returnMs = ms(t);

    // Twelve returns of perFile rows, one per month, into client 2.
    c.exec(data::Sql("delete from plata2 where sifra>?", {perFile}));
    QStringList paths;
    for (int m = 1; m <= files; ++m) {
        // Pads the month to two digits, so 3 becomes "03" and the vrska becomes "1#1#2025#03", the
        // form the parameter rows and keys use.
        const QString mes = QStringLiteral("%1").arg(m, 2, 10, QLatin1Char('0'));
        c.exec(data::Sql("update plata1 set mes=?, godmes=?, vrska=? where client=1",
                         {mes, QStringLiteral("2025-") + mes, QStringLiteral("1#1#2025#") + mes}));
        // Has no client condition because at this point only client 1 has pay rows. Run after an
        // import, it would move the imported rows as well.
        c.exec(data::Sql("update plata2 set vrska=?, godmes=?", {QStringLiteral("1#1#2025#") + mes,
                                                                 QStringLiteral("2025-") + mes}));
        // The header was changed by SQL behind the dataset's back. Without the refresh the list
        // would still hold the previous month and the search for the new vrska would find nothing.
        dm.Qplata1.refresh();
        dm.Qplata1.locate(QStringLiteral("vrska"), QStringLiteral("1#1#2025#") + mes);
        payroll::Dm2Payroll::PayrollReturn month = dm.payrollReturn();
        month.text.save(month.path);
        paths << month.path;
    }
    // client and kcg change together, as kcg repeats the client. The session is then reopened from
    // this record, and only after that is the client list moved to client 2.
    c.exec(QStringLiteral("update comp set client=2, kcg='1#2#2025' where comp_id='benchws'"));
    shell.openQcomp(QStringLiteral("benchws"), QStringLiteral("1"));
    shell.activation.reopenDatasets(shell.session());
    shell.activation.runActivationSteps(false);
    clients.Qclients.locate(QStringLiteral("client"), 2);
    // Switching the client closes the client's lists; they open on client 2.
    for (data::Query* q : {&dm.Qpl_rab, &dm.Qplata1})
        q->isActive() ? q->refresh() : q->open();
    // Stays on for the whole series of imports and is switched off right after it.
    dm.flagimport = true;
    // Started once for all files, so the time printed after each file is the running total: three
    // files of 200 ms each show 200, 400 and 600.
    t.restart();
    for (int i = 0; i < paths.size(); ++i) {
        dm.Importiraj_plata(paths[i]);
        std::printf("  file %d of %d: %.0f ms\n", i + 1, int(paths.size()), ms(t));
    }
    const double importMs = ms(t);
    dm.flagimport = false;
    // Client 2 began without pay rows, so this counts exactly what the imports left there; by
    // default twelve files of 500 rows amount to 6,000.
    const int imported = c.scalar(QStringLiteral("select count(*) from plata2 where client=2")).toInt();
    core::Settings::instance().setValue(QStringLiteral("folders.mpin_returns"), QString());
    std::printf("return of %d rows (%d lines) built and saved %.1f ms; %d files of %d rows imported (%d rows) %.1f ms\n",
                rows, int(r.text.lines().size()), returnMs, files, perFile, imported, importMs);
    // The return must take less than one second and all the imports together less than ten.
    return returnMs < 1000 && importMs < 10000 ? 0 : 1;
}
