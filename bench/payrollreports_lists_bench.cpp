// The labour statistics TRUD-1 (the tables and the extended form laid out)
// and the summary statement of a first-generation payroll of 2,000
// employees, each with a pay row and an additional calculation; every 40th
// starts or ends in the month, every 10th is a woman, every 25th part time.
//
//   KOVRA_BENCH_PORT=<loopback port> payrollreports_lists_bench [employees] [runs]

#include "bench_payroll_month.h"
#include "bench_payrollreports.h"
#include "bench_server.h"
#include "payrollreports/payroll_lists.h"
#include "payrollreports/trud1.h"

#include <QApplication>
#include <QElapsedTimer>

#include <cstdio>

using namespace kovra;

// Times two payroll reports on one seeded month: the statistics with their extended form, and the
// summary statement. The rows are spread by remainders of the employee number, so that sex,
// working time, education and joining or leaving vary in a repeatable way. One desk opened on
// March 2025 serves both report objects. Each run measures the two reports one after the other
// with the same timer and keeps the times in separate lists.
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const int employees = argc > 1 ? std::atoi(argv[1]) : 2000;
    const int runs = argc > 2 ? std::atoi(argv[2]) : 3;
    auto conn = bench::schemaDatabase(QStringLiteral("kovra_lists_bench"));
    if (!conn)
        return 2;
    data::Connection& c = *conn;
    bench::seedPayroll(c, employees);
    const QString n = QString::number(employees);
    // mbroj is put together from a day of 1 to 28, which exists in any month, a month, three
    // digits from 960 to 999 and a fixed ending. Employee 50 gets 2303970450001, and also pol Z,
    // pola 1 and casned 20. The pattern repeats after 840 employees, so numbers 1 and 841 share
    // one mbroj and it cannot serve as a unique key here.
    c.exec(QStringLiteral("update pl_rab set mbroj=concat(lpad(1 + sifra mod 28, 2, '0'), lpad(1 + sifra mod 12, 2, '0'),"
                          " 960 + sifra mod 40, '450001'), pol=if(sifra mod 10 = 0, 'Z', 'M'),"
                          " pola=if(sifra mod 25 = 0, 1, 0), casned=if(sifra mod 25 = 0, 20, 40), st_obraz=sifra mod 10"));
    const QString vrska = QStringLiteral("1#1#2025#03");
    c.exec(data::Sql("INSERT INTO plata1 (knig, client, godina, kcg, kn_cli, mes, godmes, vrska, obvrska, vid_pl, aktiven,"
                     " datapresm, dataispl) VALUES (1, 1, 2025, '1#1#2025', '1#1', '03', '2025-03', ?, '101', '01', 1,"
                     " '2025-04-05', '2025-04-10')",
                     {vrska}));
    // The holiday lies inside the month being reported.
    c.exec(QStringLiteral("insert into praznici (data, opis) values ('2025-03-08', 'празник')"));
    // Of every 40 employees, the first gets sif_prom 1 with pocet 12 and the second gets sif_prom
    // 2; the others have both empty. Employee 41 thus has sif_prom 1, edin 002, cas_r 160 + 41 =
    // 201 and plata_vkup 30000 + 451 = 30451.
    c.exec(data::Sql(QStringLiteral("INSERT INTO plata2 (knig, client, godina, vrska, godmes, sifra, csifra, brpri, vrska2,"
                                    " edin, sif_prom, pocet, cas_r, cas_pr, plata_vkup, dosl, persdan, plata_ef, plataef1,"
                                    " zaisplata) SELECT 1, 1, 2025, ?, '2025-03', seq, concat('1#1#', seq), '1',"
                                    " concat(?, '#', seq, '#1'), if(seq mod 7 = 0, '001', '002'),"
                                    " case seq mod 40 when 1 then '1' when 2 then '2' else '' end,"
                                    " if(seq mod 40 = 1, '12', ''), 160 + seq mod 50, seq mod 9, 30000 + seq * 11,"
                                    " 10000, 2000, 20000 + seq * 7, 20000 + seq * 7, 20000 + seq * 7 FROM seq_1_to_") + n,
                     {vrska, vrska}));
    // mod and * have equal rank and are taken from the left, so seq mod 2 * 8 is 0 or 8 and seq
    // mod 3 * 8 is 0, 8 or 16. vrska2 repeats the key of the plata2 row.
    c.exec(data::Sql(QStringLiteral("INSERT INTO plata5 (knig, client, godina, mes, vrska, sifra, csifra, brpri, vrska2, cas1,"
                                    " izn1, cas3, izn3, cas7, izn7) SELECT 1, 1, 2025, '03', ?, seq, concat('1#1#', seq), '1',"
                                    " concat(?, '#', seq, '#1'), seq mod 9, 900, seq mod 2 * 8, 1200, seq mod 3 * 8, 2000"
                                    " FROM seq_1_to_") + n,
                     {vrska, vrska}));

    bench::PayrollReportsDesk desk(c, 2025, vrska);
    desk.payroll.Qpl_mpar.open();
    payrollreports::Trud1 trud{desk.dm.lists, desk.payroll};
    payrollreports::PayrollLists lists{desk.dm.lists, desk.dm.payslips, desk.payroll};
    std::vector<double> trudMs, summaryMs;
    for (int r = 0; r < runs; ++r) {
        int texts = 0;
        trud.status = [&texts](const QString&) { ++texts; };
        QElapsedTimer t;
        t.start();
        // The figures are computed before the form is laid out, and the two steps count as one
        // time.
        const QString check = trud.compute();
        const report::PreparedReport form = trud.extendedForm();
        trudMs.push_back(double(t.nsecsElapsed()) / 1e6);
        // The timer starts again from zero here, so the summary's time does not include the
        // statistics.
        t.restart();
        const report::PreparedReport summary = lists.prepare(payrollreports::PayrollList::Summary);
        summaryMs.push_back(double(t.nsecsElapsed()) / 1e6);
        std::printf("run %d: TRUD-1 %.0f ms (%d pages, check \"%s\", %d status texts), summary %.0f ms (%d pages)\n", r + 1,
                    trudMs.back(), form.pageCount(), check.toUtf8().constData(), texts, summaryMs.back(),
                    summary.pageCount());
    }
    // The two medians are taken independently and may come from different runs.
    std::printf("median: TRUD-1 %.0f ms, summary statement %.0f ms for %d employees (load %s)\n", bench::median(trudMs),
                bench::median(summaryMs), employees, bench::loadAverage().toUtf8().constData());
    return 0;
}
