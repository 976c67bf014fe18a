// The annual return per employee's gathering from the payrolls: twelve
// months (December of the year before to November) of a client with 2,000
// employees, each paid once a month, into kind "01" in one transaction. The
// kind's rows of those months are replaced, so every run writes the same
// 24,000 rows; the progress steps the window's status bar would show are
// counted.
//
//   KOVRA_BENCH_PORT=<loopback port> payrollreports_gather_bench [employees] [runs]

#include "bench_server.h"
#include "payroll/dm2_payroll.h"
#include "payrollreports/annualreturn.h"
#include "payrollreports/dm2_payrollreports.h"
#include "shell/clients.h"
#include "shell/dm1shell.h"

#include <cstdio>

using namespace kovra;

// Times the gathering of twelve months of pay rows into an annual return, repeated over one seeded
// database. Employees, month headings and pay rows are written in batches first. The shell,
// payroll and report objects are then built on one another and opened for a session in 2024. Each
// run refreshes the list of months and gathers from them within one measured span, and the median
// is printed at the end.
int main(int argc, char** argv)
{
    const int employees = argc > 1 ? std::atoi(argv[1]) : 2000;
    const int runs = argc > 2 ? std::atoi(argv[2]) : 3;
    auto conn = bench::schemaDatabase(QStringLiteral("kovra_pddgi_bench"));
    if (!conn)
        return 2;
    data::Connection& c = *conn;
    c.exec("INSERT INTO clients (knig, client, cl_ime) VALUES (1, 1, 'Клиент')", {});
    c.exec("INSERT INTO pdd_givid (knig, vid, opis, kod) VALUES (1, '01', 'Редовна плата', '01')", {});
    {
        bench::BatchInsert rows(c, "INSERT INTO pl_rab (knig, client, kn_cli, sifra, csifra, mbroj, ime, prezime, aktiven) VALUES ");
        for (int i = 1; i <= employees; ++i)
            rows.add(data::Sql("(1,1,'1#1',?,?,?,'Име','Презиме',1)",
                               {i, QStringLiteral("1#1#%1").arg(i), QStringLiteral("0101985%1").arg(i, 6, 10, QLatin1Char('0'))}));
        rows.finish();
        // Headings and pay rows are collected side by side in two batches, and both are finished
        // after the loop, once their last row has been added.
        bench::BatchInsert months(c, "INSERT INTO plata1 (knig, client, godina, kcg, kn_cli, mes, godmes, kroz, vrska, obvrska,"
                                     " vid_pl, aktiven) VALUES ");
        bench::BatchInsert pay(c, "INSERT INTO plata2 (vrska, sifra, csifra, brpri, plata_vkup, vk_odbit, dosl, persdan,"
                                  " plata_ef) VALUES ");
        for (int m = 0; m < 12; ++m) {
            // Month 0 stands for December of the year before: m = 0 gives 2023 and 12, m = 1 gives
            // 2024 and 01, and m = 11 ends at November 2024.
            const int godina = m == 0 ? 2023 : 2024;
            const QString mes = QStringLiteral("%1").arg(m == 0 ? 12 : m, 2, 10, QLatin1Char('0'));
            // The key is P with year and month, such as P202312, and it is what ties the pay rows
            // to their heading.
            const QString vrska = QStringLiteral("P%1%2").arg(godina).arg(mes);
            months.add(data::Sql("(1,1,?,?,'1#1',?,?,'1',?,'101','01',1)",
                                 {godina, QStringLiteral("1#1#%1").arg(godina), mes,
                                  QStringLiteral("%1-%2").arg(godina).arg(mes), vrska}));
            // The amounts agree with each other: 30000 - 8400 - 8788 leaves 12812, a tenth of
            // which is 1281 when rounded, and 30000 - 8400 - 1281 gives 20319. Change them
            // together.
            for (int i = 1; i <= employees; ++i)
                pay.add(data::Sql("(?,?,?,'1',30000,8400,8788,1281,20319)", {vrska, i, QStringLiteral("1#1#%1").arg(i)}));
        }
        months.finish();
        pay.finish();
    }
    data::Session s;
    s.knig = 1;
    s.client = 1;
    s.godina = 2024;
    s.userId = QStringLiteral("bench");
    s.rights.set(QStringLiteral("f03"), true);
    // Each object takes references to the ones before it, so the order of these declarations
    // matters, and they are destroyed in reverse.
    shell::Dm1Shell shell;
    shell::Dm1Clients clients{shell};
    payroll::Dm2Payroll payroll{c, shell, clients};
    payrollreports::Dm2PayrollReports dm{c, shell, payroll};
    payrollreports::AnnualReturn ret{dm};
    (void)shell.activation.reopenDatasets(s);
    // Answers yes at once, so a run needs nobody at the keyboard. It is set before the datasets
    // are opened and the gathering starts.
    dm.mayChange = [] { return true; };
    dm.reopenAll();

    std::vector<double> ms;
    for (int r = 0; r < runs; ++r) {
        int steps = 0;
        // Set anew for each run, because it refers to a counter that ends with the run.
        ret.progress = [&steps](int, int) { ++steps; };
        QElapsedTimer t;
        t.start();
        ret.refreshMonths();
        const int rows = ret.gatherFromPayroll();
        ms.push_back(double(t.nsecsElapsed()) / 1e6);
        std::printf("run %d: %.0f ms, %d rows, %d progress steps\n", r + 1, ms.back(), rows, steps);
    }
    std::printf("median: %.0f ms for 12 months of %d employees (load %s)\n", bench::median(ms), employees,
                qPrintable(bench::loadAverage()));
    return 0;
}
