// Posting a later payroll month: 1,000 employee rows with "Нето по
// вработен" (one net line per employee) go through "Контирај" (the preview
// by the payroll schemes) and "Во финансии" (the voucher written in one
// transaction), once into an empty voucher and once more over its lines.
// Usage: KOVRA_BENCH_PORT=3306 [KOVRA_BENCH_HOST=127.0.0.1] payroll_later_posting_bench [employees]
//    or: KOVRA_BENCH_SOCKET=/path/mysqld.sock payroll_later_posting_bench ...
#include "bench_server.h"
#include "data/connection.h"
#include "data/sql.h"
#include "payroll/payroll_posting.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdio>

using namespace kovra;

namespace {

// Works on the posting class alone, without the shell or the payroll datasets: the seed writes the
// accounts, the posting scheme and a calculated month, and main fills the session by hand. Each of
// two runs takes a preview of the month and hands its lines straight to the transfer. The second
// run meets the voucher the first has written, which shows both the cost and the result of posting
// again. The exit code compares the lines stored with the lines previewed.
double ms(const QElapsedTimer& t) { return double(t.nsecsElapsed()) / 1e6; }

// The seven accounts in konta are the same seven that the ak2 scheme names, each under its own
// mag2 code; a scheme row needs its account to exist. The fixed deductions 3,600, 1,460, 100, 240
// and 760 make 6,160, so employee 5 with a gross of 20,005 keeps 13,845, exactly the stored net,
// and the month balances.
void seed(data::Connection& c, int employees)
{
    c.exec(QStringLiteral("insert into clients (knig, client, cl_ime, vid, rab_fir) values (1, 1, 'Клиент', '110', 1)"));
    c.exec(QStringLiteral("insert into aktivni (knig, client, godina) values (1, 1, 2025)"));
    c.exec(QStringLiteral("insert into gkniga3 (knig, grupa_kn, podgrupa_kn, opis_podgr) values (1, 1, '10', 'Плати')"));
    // The first select names the column k and the others follow it. The list feeds both konto and
    // ckonto, so 4200 becomes '1#1#4200'.
    c.exec(QStringLiteral("insert into konta (knig, grupak, kn_kgr, konto, ckonto, konto_ime, konto_vid) select 1, '1',"
                          " '1#1', k, concat('1#1#', k), k, 'A' from (select '4200' k union all select '2400' union all"
                          " select '2340' union all select '2341' union all select '2342' union all select '2343'"
                          " union all select '2344') a"));
    c.exec(QStringLiteral("insert into ak2 (knig, vidkn, red, konto, mag2) values (1,'DOOEL',1,'4200','BT'),"
                          " (1,'DOOEL',2,'2400','NT'), (1,'DOOEL',3,'2340','PD'), (1,'DOOEL',4,'2341','PI'),"
                          " (1,'DOOEL',5,'2342','ZD'), (1,'DOOEL',6,'2343','DZ'), (1,'DOOEL',7,'2344','VR')"));
    // The header carries the voucher number '10-0001' and the payment date. The number begins with
    // the subgroup '10' seeded in gkniga3, and main counts the written lines by it.
    c.exec(QStringLiteral("insert into platan1 (knig, client, godina, mes, godmes, kcg, vrska, kn_cli, obvrska, nalog,"
                          " dataispl) values (1, 1, 2025, '03', '2025-03', '1#1#2025', '1#1#2025#03', '1#1', '101',"
                          " '10-0001', '2025-04-10')"));
    // Gross 20,000 + the code: the net is what the contributions and tax leave.
    c.exec(QStringLiteral("insert into platan2 (knig, client, godina, vrska, sifra, csifra, vrska2, brutopres, pio, fzo,"
                          " pvrd, vrab, pdn, neto, netoefekt) select 1, 1, 2025, '1#1#2025#03', seq, concat('1#1#', seq),"
                          " concat('1#1#2025#03#', seq), 20000 + seq, 3600, 1460, 100, 240, 760, 13840 + seq, 13840 + seq"
                          " from seq_1_to_%1")
               .arg(employees));
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int employees = argc > 1 ? std::atoi(argv[1]) : 1000;
    const auto conn = bench::schemaDatabase(QStringLiteral("kovra_payroll_posting_bench"));
    if (!conn)
        return 2;
    data::Connection& c = *conn;
    seed(c, employees);
    // Stands in for the session a login would give. Its book, client, year and account group
    // repeat the seeded values, and the right f01 is switched on before the posting object is made
    // from it.
    data::Session s;
    s.knig = 1;
    s.client = 1;
    s.godina = 2025;
    s.grupak = QStringLiteral("1");
    s.userId = QStringLiteral("bench");
    s.rights.set(QStringLiteral("f01"), true);
    payroll::LaterPayrollPosting posting(c, s);

    // Index 0 holds the run into the empty voucher, index 1 the run over its lines.
    double previewMs[2] = {0, 0}, transferMs[2] = {0, 0};
    int lines = 0;
    for (int run = 0; run < 2; ++run) {
        QElapsedTimer t;
        t.start();
        // The vrska is that of the seeded header. The preview stays alive through the transfer
        // below, which takes its lines.
        const payroll::PayrollPreview p = posting.preview(QStringLiteral("1#1#2025#03"), {});
        previewMs[run] = ms(t);
        // Overwritten by the second run, so the final check uses the latest preview.
        lines = int(p.lines().size());
        t.restart();
        posting.transfer(p.lines());
        transferMs[run] = ms(t);
    }
    // Read after both runs. Had the second transfer added its lines to the first instead of
    // replacing them, this would be twice the previewed number and the run would fail.
    const qint64 written = c.scalar(QStringLiteral("select count(*) from gkniga where nalog='10-0001'")).toLongLong();
    std::printf("%d employees, %d lines: Контирај %.0f ms, Во финансии %.0f ms (together %.0f ms); again over the"
                " posted lines: %.0f ms + %.0f ms; lines in the voucher %lld\n",
                employees, lines, previewMs[0], transferMs[0], previewMs[0] + transferMs[0], previewMs[1],
                transferMs[1], written);
    return written == lines ? 0 : 1;
}
