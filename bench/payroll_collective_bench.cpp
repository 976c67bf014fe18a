// The collective return of a group client: 20 subsidiaries with 2,000 pay
// rows in the month, the subsidiaries listed and summed, then the whole
// return text built (every row read with its employee) and saved.
// Usage: KOVRA_BENCH_PORT=3306 [KOVRA_BENCH_HOST=127.0.0.1] payroll_collective_bench [subsidiaries] [rows]
//    or: KOVRA_BENCH_SOCKET=/path/mysqld.sock payroll_collective_bench ...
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

// Seeds a group client with subsidiaries, a pay header for each and an even share of the pay rows,
// then times Dm2Payroll in two steps: the collective list with its totals, and the return text
// with its saving. Both steps take the month as '2025-03', the godmes stored in the headers and
// pay rows. The return folder setting points at a temporary directory while the return is made.
// The exit code depends on the two times together, so a slow run fails even when its output is
// complete.
double ms(const QElapsedTimer& t) { return double(t.nsecsElapsed()) / 1e6; }

// Client 1 is the group and the subsidiaries are clients 2 and up, hence the seq + 1 in their
// keys. With 20 subsidiaries the last is client 21, with vrska '1#21#2025#03'.
void seed(data::Connection& c, int subsidiaries, int rows)
{
    c.exec(QStringLiteral("insert into clients (knig, client, cl_ime, superclient, cl_edb, vid) values "
                          "(1, 1, 'Група', 1, 'MK4030999100011', '110')"));
    c.exec(QStringLiteral("insert into aktivni (knig, client, godina) values (1, 1, 2025)"));
    c.exec(QStringLiteral("insert into users (knig, user_id, user_ime, f03) values (1, 'bench', 'Платар', 1)"));
    c.exec(QStringLiteral("insert into comp (comp_id, knig, client, godina, user_id, kcg) values "
                          "('benchws', 1, 1, 2025, 'bench', '1#1#2025')"));
    c.exec(QStringLiteral("insert into pl_mpar (godina, mes, godmes, denovi, casovi, mpp, pnz, o_pnz, zdrv, o_zdrv, "
                          "nevrb, o_nevrb, zzdrv, o_zzdrv, pdan, granica1, pdd1, dosl) values "
                          "(2025, '03', '2025-03', 31, 168, 60000, 18.8, 50, 7.5, 50, 1.2, 50, 0.5, 50, 10, 100000, "
                          "18, 10000)"));
    c.exec(QStringLiteral("insert into clients (knig, client, cl_ime, superclient) "
                          "select 1, seq + 1, concat('Подружница ', seq), 0 from seq_1_to_%1")
               .arg(subsidiaries));
    // Each subsidiary has one header for March, and isplata cycles through 1, 2 and 0 so that the
    // headers are not all alike.
    c.exec(QStringLiteral("insert into plata1 (knig, client, godina, mes, godmes, kcg, vrska, aktiven, isplata) "
                          "select 1, seq + 1, 2025, '03', '2025-03', concat('1#', seq + 1, '#2025'), "
                          "concat('1#', seq + 1, '#2025#03'), 1, seq mod 3 from seq_1_to_%1")
               .arg(subsidiaries));
    // Integer division: 2,000 rows over 20 subsidiaries give 100 each. An even division keeps
    // every employee within the seeded clients.
    const int each = rows / subsidiaries;
    // Employees fall to the subsidiaries in blocks: with 100 each, 1 to 100 go to client 2, 101 to
    // 200 to client 3, and 2,000 to client 21. The first arg fills every %1 with the block size,
    // the second fills %2 with the row count. Every 40th employee gets benstaz '2', which makes 50
    // of 2,000.
    c.exec(QStringLiteral("insert into pl_rab (knig, client, kn_cli, sifra, csifra, ime, prezime, mbroj, benstaz, "
                          "transakciona) select 1, 2 + (seq - 1) div %1, concat('1#', 2 + (seq - 1) div %1), seq, "
                          "concat('1#', 2 + (seq - 1) div %1, '#', seq), concat('Име', seq), 'Презиме', "
                          "lpad(seq, 13, '0'), if(seq mod 40 = 0, '2', '0'), '300000000123456' from seq_1_to_%2")
               .arg(each)
               .arg(rows));
    // The same block formula as for the employees has to stand here, or a pay row's csifra would
    // not match its employee. Only plata_vkup varies, 30,001 for the first row and 32,000 for the
    // 2,000th; the other amounts are the same in every row.
    c.exec(QStringLiteral("insert into plata2 (knig, client, godina, godmes, vrska, sifra, csifra, brpri, vrska2, st_den, "
                          "cas_r, plata_ef, plata_vkup, pio1, zdrav1, dzdrav1, nevrab1, persdan, zaisplata, benstaz) "
                          "select 1, 2 + (seq - 1) div %1, 2025, '2025-03', concat('1#', 2 + (seq - 1) div %1, '#2025#03'), "
                          "seq, concat('1#', 2 + (seq - 1) div %1, '#', seq), '1', concat('x', seq), 31, 168, 21000, "
                          "30000 + seq, 5640, 2250, 150, 360, 1500, 21000, 600 from seq_1_to_%2")
               .arg(each)
               .arg(rows));
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int subsidiaries = argc > 1 ? std::atoi(argv[1]) : 20;
    const int rows = argc > 2 ? std::atoi(argv[2]) : 2000;
    const auto conn = bench::schemaDatabase(QStringLiteral("kovra_payroll_collective_bench"));
    if (!conn)
        return 2;
    data::Connection& c = *conn;
    seed(c, subsidiaries, rows);
    QTemporaryDir out;
    // Set before the path is asked for, so that the file lands in the temporary directory, which
    // is deleted with its contents when main ends.
    core::Settings::instance().setValue(QStringLiteral("folders.mpin_returns"), out.path());

    shell::Dm1Shell shell;
    shell::Dm1Clients clients{shell};
    payroll::Dm2Payroll dm{c, shell, clients};
    shell.openQcomp(QStringLiteral("benchws"), QStringLiteral("1"));
    shell.activation.reopenDatasets(shell.session());
    shell.activation.runActivationSteps(false);
    clients.Qclients.open();
    clients.Qclients.locate(QStringLiteral("client"), 1);
    for (data::Query* q : {&dm.Qpl_god, &dm.Qplata1})
        q->open();
    // Places the year list on 2025, the year of the seeded headers and pay rows.
    dm.Qpl_god.locate(QStringLiteral("godina"), 2025);

    const QString godmes = QStringLiteral("2025-03");
    QElapsedTimer t;
    t.start();
    // The list is opened before it is summed, and both calls fall within the first time.
    dm.openCollective(godmes);
    dm.collectiveTotals();
    const double listMs = ms(t);
    t.restart();
    const QString path = dm.collectiveReturnPath(godmes, QStringLiteral("101"));
    const payroll::MpinTextWriter w = dm.collectiveReturn(godmes, QStringLiteral("101"));
    w.save(path);
    const double fileMs = ms(t);
    // Cleared while the temporary directory still exists, so the setting does not go on naming a
    // deleted folder.
    core::Settings::instance().setValue(QStringLiteral("folders.mpin_returns"), QString());
    std::printf("%d subsidiaries, %d rows: listed and summed %.1f ms; return of %d lines built and saved %.1f ms\n",
                subsidiaries, rows, listMs, int(w.lines().size()), fileMs);
    // Both times count together against one second: 300 ms and 600 ms pass, while exactly 1,000 ms
    // fails.
    return fileMs + listMs < 1000 ? 0 : 1;
}
