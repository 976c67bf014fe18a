// Payslips of a first-generation payroll as a PDF per employee into the temp
// folder ("Сите исплатни листи во PDF"): 1,000 employees with a pay row, an
// additional calculation, an allowance and two deductions each. The status
// texts the payroll window's status bar would show are counted.
//
//   KOVRA_BENCH_PORT=<loopback port> payrollreports_payslips_bench [employees] [runs]

#include "bench_payroll_month.h"
#include "bench_payrollreports.h"
#include "bench_server.h"
#include "payrollreports/payslips.h"

#include <QApplication>
#include <QElapsedTimer>

#include <cstdio>

using namespace kovra;

// Times the making of one PDF payslip per employee for a single month, repeated over the same
// seeded rows. The month's heading is written first, then pay rows, additional rows, one allowance
// and two deductions, linked through vrska and vrska2. A desk opened on that month hands its
// payslip data and payroll module to the service, whose bulk call is the measured part. The
// summary it returns supplies the number of files printed for each run.
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const int employees = argc > 1 ? std::atoi(argv[1]) : 1000;
    const int runs = argc > 2 ? std::atoi(argv[2]) : 3;
    auto conn = bench::schemaDatabase(QStringLiteral("kovra_payslips_bench"));
    if (!conn)
        return 2;
    data::Connection& c = *conn;
    bench::seedPayroll(c, employees);
    const QString vrska = QStringLiteral("1#1#2025#03");
    c.exec(data::Sql("INSERT INTO plata1 (knig, client, godina, kcg, kn_cli, mes, godmes, vrska, obvrska, vid_pl, aktiven)"
                     " VALUES (1, 1, 2025, '1#1#2025', '1#1', '03', '2025-03', ?, '101', '01', 1)",
                     {vrska}));
    const QString n = QString::number(employees);
    // Everybody gets the same amounts, so the work per payslip is even. zaisplata is 30000 less
    // the two deductions of 500 inserted below, which gives 29000.
    c.exec(data::Sql(QStringLiteral("INSERT INTO plata2 (knig, client, godina, vrska, godmes, sifra, csifra, brpri, vrska2,"
                                    " plata_bod, plata_vkup, pio1, zdrav1, persdan, plata_ef, plataef1, zaisplata)"
                                    " SELECT 1, 1, 2025, ?, '2025-03', seq, concat('1#1#', seq), '1',"
                                    " concat(?, '#', seq, '#1'), 45000, 45000, 8460, 3375, 2800, 30000, 30000, 29000"
                                    " FROM seq_1_to_") + n,
                     {vrska, vrska}));
    // izn0 and izn1 add up to 45000, the plata_bod of the pay row with the same vrska2.
    c.exec(data::Sql(QStringLiteral("INSERT INTO plata5 (knig, client, godina, mes, vrska, sifra, csifra, brpri, vrska2, cas0,"
                                    " izn0, cas1, izn1) SELECT 1, 1, 2025, '03', ?, seq, concat('1#1#', seq), '1',"
                                    " concat(?, '#', seq, '#1'), 160, 40000, 8, 5000 FROM seq_1_to_") + n,
                     {vrska, vrska}));
    c.exec(data::Sql("INSERT INTO pl_dodatok1 (knig, client, godina, mes, vrska, broj, vrska2, opis) VALUES"
                     " (1, 1, 2025, '03', ?, 1, ?, 'Топол оброк')",
                     {vrska, vrska + QStringLiteral("#1")}));
    // Here vrska2 is the key of the allowance heading, 1#1#2025#03#1, and not the employee's own
    // key as in plata2 and plata5. The employee is found through sifra, csifra and brpri.
    c.exec(data::Sql(QStringLiteral("INSERT INTO pl_dodatok2 (knig, client, godina, mes, vrska, vrska2, sifra, csifra, brpri,"
                                    " iznos) SELECT 1, 1, 2025, '03', ?, ?, seq, concat('1#1#', seq), '1', 1000"
                                    " FROM seq_1_to_") + n,
                     {vrska, vrska + QStringLiteral("#1")}));
    // The two deductions differ on purpose: the first has narati 0 and obvrska 0, the second
    // narati 1 and obvrska 6000. Both take 500 from every employee.
    for (int broj : {1, 2}) {
        const QString kind = vrska + QStringLiteral("#%1").arg(broj);
        c.exec(data::Sql("INSERT INTO pl_odbitok1 (knig, client, godina, mes, vrska, broj, vrska2, opis, narati) VALUES"
                         " (1, 1, 2025, '03', ?, ?, ?, 'Одбиток', ?)",
                         {vrska, broj, kind, broj == 2 ? 1 : 0}));
        // kind is bound as vrska2, so these rows hang on the heading inserted just before them.
        // With 1,000 employees the two passes give 2,000 rows.
        c.exec(data::Sql(QStringLiteral("INSERT INTO pl_odbitok2 (knig, client, godina, mes, vrska, vrska2, sifra, csifra,"
                                        " brpri, kcbf, partija, obvrska, iznos) SELECT 1, 1, 2025, '03', ?, ?, seq,"
                                        " concat('1#1#', seq), '1', '1#1#9', 'P1', ?, 500 FROM seq_1_to_") + n,
                         {vrska, kind, broj == 2 ? 6000 : 0}));
    }

    bench::PayrollReportsDesk desk(c, 2025, vrska);
    payrollreports::Payslips slips{desk.dm.payslips, desk.payroll};
    std::vector<double> ms;
    for (int r = 0; r < runs; ++r) {
        int texts = 0;
        // The counter belongs to this run, so the callback is bound again before each bulk call.
        slips.status = [&texts](const QString&) { ++texts; };
        QElapsedTimer t;
        t.start();
        const payrollreports::Payslips::BulkSummary s = slips.pdfAll();
        ms.push_back(double(t.nsecsElapsed()) / 1e6);
        // The cast makes the list's size match %lld whatever integer type the container uses for
        // it.
        std::printf("run %d: %.0f ms, %lld files, %d status texts\n", r + 1, ms.back(), qlonglong(s.files.size()), texts);
    }
    // The median keeps one slow run, such as a cold first one, from deciding the result.
    std::printf("median: %.0f ms for the payslip PDFs of %d employees (load %s)\n", bench::median(ms), employees,
                bench::loadAverage().toUtf8().constData());
    return 0;
}
