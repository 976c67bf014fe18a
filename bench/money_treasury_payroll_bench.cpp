// "Пренос од плата" of a month of 1,000 employees into a treasury list
// (contributions per program, income tax per municipality, one net order per
// employee, saved as one batch) and the bank's payment-order file of the
// list's orders built and saved, against a MariaDB server.
// Usage: KOVRA_BENCH_SOCKET=/path/mysqld.sock money_treasury_payroll_bench [employees]
//    or: KOVRA_BENCH_PORT=3306 [KOVRA_BENCH_HOST=127.0.0.1] money_treasury_payroll_bench ...
#include "bench_server.h"
#include "data/connection.h"
#include "ledger/dm1_ledger.h"
#include "money/dm2_money.h"
#include "money/treasury_payroll.h"
#include "payroll/dm2_payroll.h"
#include "shell/clients.h"
#include "shell/dm1shell.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cstdio>

using namespace kovra;

namespace {

double ms(const QElapsedTimer& t) { return double(t.nsecsElapsed()) / 1e6; }

// The rows are tied by composed text keys. The payroll key 1#1#2025#031 is the year key 1#1#2025,
// then month 03 and run 1; plata1 and plata2 must hold the same one, and the treasury list names
// the same month and run as 2025-031.
void seed(data::Connection& c, int employees)
{
    c.exec(QStringLiteral("insert into clients (knig, client, cl_ime, grupaf, cl_edb) values (1, 1, 'Клиент', 1, "
                          "'MK4030000000001')"));
    c.exec(QStringLiteral("insert into aktivni (knig, client, godina) values (1, 1, 2025)"));
    c.exec(QStringLiteral("insert into users (knig, user_id, user_ime, f09, f01) values (1, 'bench', 'Трезор', 1, 1)"));
    // main opens this row by its name 'benchws'; it selects the client, year and user for the run.
    c.exec(QStringLiteral("insert into comp (comp_id, knig, client, godina, user_id, kcg, grupaf) values "
                          "('benchws', 1, 1, 2025, 'bench', '1#1#2025', 1)"));
    c.exec(QStringLiteral("insert into firmi (knig, grupaf, kn_fgr, firma, cfirma, fir_ime, fir_smetka1, raskonto, "
                          "prkonto) select 1, 1, '1#1', seq, concat('1#1#', seq), concat('Фонд ', seq), "
                          "concat('1000000000', lpad(seq, 5, '0')), '401', '721110' from seq_1_to_5"));
    // Each of the five codes points to the firm with the same number, inserted just above.
    c.exec(QStringLiteral("insert into tris_prid (kn_cli, broj, opis, firma) select '1#1', seq, concat('Код ', seq), "
                          "seq from seq_1_to_5"));
    c.exec(QStringLiteral("insert into plata1 (knig, client, godina, kcg, kn_cli, mes, godmes, kroz, vrska, folio1, "
                          "aktiven) values (1, 1, 2025, '1#1#2025', '1#1', '03', '2025-03', '1', '1#1#2025#031', "
                          "'F-12', 1)"));
    // Programs are 10, 11 and 12 by seq mod 3, and municipalities 01 to 05 by seq mod 5: employee
    // 7 gets program 11 and municipality 03. As 3 and 5 share no factor, the first 15 employees
    // cover all 15 pairs, which the count checked at the end relies on.
    c.exec(QStringLiteral("insert into pl_rab (knig, client, kn_cli, sifra, csifra, ime, prezime, mbroj, transakciona, "
                          "konto, programa, opstina, benstaz) select 1, 1, '1#1', seq, concat('1#1#', seq), "
                          "concat('Име', seq), 'Презиме', concat('01019904', lpad(seq, 5, '0')), "
                          "concat('2100000000', lpad(seq, 5, '0')), '401', concat('1', seq mod 3), "
                          "lpad(1 + seq mod 5, 2, '0'), '0' from seq_1_to_%1")
               .arg(employees));
    // Every employee has the same figures, and they add up: 50,000 less 9,400, 3,750, 250 and 600
    // is 36,000, and less 2,721 is the 33,279 stored as paid out.
    c.exec(QStringLiteral("insert into plata2 (knig, client, godina, vrska, godmes, sifra, csifra, vrska2, plata_vkup, "
                          "pio1, zdrav1, dzdrav1, nevrab1, persdan, plataef1, zaisplata) select 1, 1, 2025, "
                          "'1#1#2025#031', '2025-03', seq, concat('1#1#', seq), concat('1#1#2025#031#', seq, '#1'), "
                          "50000, 9400, 3750, 250, 600, 2721, 33279, 33279 from seq_1_to_%1")
               .arg(employees));
    c.exec(QStringLiteral("insert into tris_podsm (knig, client, kn_cli, podsmetka, smetka, benstaz) values "
                          "(1, 1, '1#1', '300000000012345', '100000000063095', '0')"));
    // The empty list that the transfer fills with orders; its date is the one main sets as today.
    c.exec(QStringLiteral("insert into tris_trans1 (knig, client, godina, kcg, broj, vrska, data, valuta, cikl, godmes)"
                          " values (1, 1, 2025, '1#1#2025', 1, '1#1#2025#1', '2025-03-05', '2025-03-06', 1, '2025-031')"));
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int employees = argc > 1 ? std::atoi(argv[1]) : 1000;
    const auto conn = bench::schemaDatabase(QStringLiteral("kovra_treasury_payroll_bench"));
    if (!conn)
        return 2;
    data::Connection& c = *conn;
    seed(c, employees);
    QTemporaryDir temp;
    // Set before the modules are constructed, so it is in place for whatever reads it. The
    // directory is declared ahead of them and is therefore removed after they are destroyed.
    qputenv("KOVRA_TEMPDIR", temp.path().toUtf8());

    // The order of these declarations is fixed: each module takes references to the ones before
    // it, and destruction runs the other way round.
    shell::Dm1Shell shell;
    shell::Dm1Clients clients{shell};
    ledger::Dm1Ledger ledger{shell};
    payroll::Dm2Payroll payroll{c, shell, clients};
    money::Dm2Money dm{c, shell, clients, ledger, payroll};
    // The workstation row comes first, as the session used to reopen the datasets depends on it.
    // The client list is opened next and placed on client 1, whose cl_edb is needed for the bank
    // file.
    shell.openQcomp(QStringLiteral("benchws"), QStringLiteral("1"));
    shell.activation.reopenDatasets(shell.session());
    clients.Qclients.open();
    clients.Qclients.locate(QStringLiteral("client"), 1);
    dm.openLists();

    money::PayrollTransfers transfers(dm, clients, shell.scope());
    QStringList said;
    // Messages are collected instead of shown, so nothing waits for a user, and they are printed
    // after the timings.
    transfers.message = [&](const QString& t) { said << t; };
    // A fixed day keeps the run independent of the calendar and equal to the date of the seeded
    // list.
    transfers.today = [] { return QDate(2025, 3, 5); };
    QElapsedTimer t;
    t.start();
    transfers.fromPayroll({});
    // Taken before the count below, so that query is not part of the transfer time.
    const double transferMs = ms(t);
    const qint64 orders = c.scalar(QStringLiteral("select count(*) from tris_trans2")).toLongLong();

    // The clock starts again here, so the bank file is timed without the transfer or the count.
    t.restart();
    const QStringList files = dm.writeBankFiles(clients.clientText(QStringLiteral("cl_edb")), QString());
    const double fileMs = ms(t);
    std::printf("%d employees: transfer from payroll %.0f ms (%lld orders stored); bank file %.0f ms (%s); "
                "together %.0f ms\n",
                employees, transferMs, orders, fileMs, qPrintable(files.join(u' ')), transferMs + fileMs);
    for (const QString& s : said)
        std::printf("message: %s\n", qPrintable(s));
    // With 1,000 employees this expects 1,027 orders. Fewer than 15 employees leave some pairs of
    // program and municipality without anyone, so the sum holds from 15 upwards.
    return orders == employees + 12 + 15 ? 0 : 1;  // 4 contributions and 5 municipalities of 3 programs
}
