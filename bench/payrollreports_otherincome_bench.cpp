// The return for other recipients: the take-over from a ledger of 500,000
// lines (5,000 partners; nine lines in ten carry income code 501)
// into the client-year's rows, then the three files of the resulting 5,000
// rows. A second run replaces the amounts of the rows the first one made.
// The progress steps the window's status bar would show are counted.
//
//   KOVRA_BENCH_PORT=<loopback port> payrollreports_otherincome_bench [lines] [partners] [runs]

#include "bench_server.h"
#include "core/paths.h"
#include "payroll/dm2_payroll.h"
#include "payrollreports/dm2_payrollreports.h"
#include "payrollreports/otherincome.h"
#include "shell/clients.h"
#include "shell/dm1shell.h"

#include <QTemporaryDir>

#include <cstdio>

using namespace kovra;

int main(int argc, char** argv)
{
    const int lines = argc > 1 ? std::atoi(argv[1]) : 500000;
    const int partners = argc > 2 ? std::atoi(argv[2]) : 5000;
    const int runs = argc > 3 ? std::atoi(argv[3]) : 3;
    auto conn = bench::schemaDatabase(QStringLiteral("kovra_pddgiozp_bench"));
    if (!conn)
        return 2;
    data::Connection& c = *conn;
    QTemporaryDir work;
    core::paths::setWorkDir(work.path());
    c.exec("INSERT INTO clients (knig, client, cl_ime, cl_edb) VALUES (1, 1, 'Клиент', 'МК4030999123456')", {});
    {
        bench::BatchInsert firmi(c, "INSERT INTO firmi (kn_fgr, firma, fir_ime, fir_edb, fir_adresa, fir_mesto, zbirno) VALUES ");
        for (int i = 1; i <= partners; ++i)
            firmi.add(data::Sql("('1#1',?,?,?,'Улица 1','Скопје',?)",
                                {i, QStringLiteral("Откупувач %1").arg(i), QStringLiteral("0101970%1").arg(i, 6, 10, QLatin1Char('0')),
                                 QStringLiteral("OTKUPUVAC %1").arg(i)}));
        firmi.finish();
        bench::BatchInsert gk(c, "INSERT INTO gkniga (knig, client, godina, kcg, firma, cozp, konto, dolguva) VALUES ");
        for (int i = 0; i < lines; ++i)
            gk.add(data::Sql("(1,1,2024,'1#1#2024',?,?,'2200',?)",
                             {i % partners + 1, i % 10 == 9 ? QString() : QStringLiteral("501"),
                              QStringLiteral("%1.50").arg(100 + i % 900)}));
        gk.finish();
    }
    data::Session s;
    s.knig = 1;
    s.client = 1;
    s.godina = 2024;
    s.userId = QStringLiteral("bench");
    s.rights.set(QStringLiteral("f03"), true);
    shell::Dm1Shell shell;
    shell::Dm1Clients clients{shell};
    payroll::Dm2Payroll payroll{c, shell, clients};
    payrollreports::Dm2PayrollReports dm{c, shell, payroll};
    (void)shell.activation.reopenDatasets(s);
    dm.other.mayChange = [] { return true; };
    dm.other.reopenAll();
    payrollreports::OtherIncome service{dm.other, dm};

    std::vector<double> ms;
    for (int r = 0; r < runs; ++r) {
        int steps = 0;
        service.progress = [&steps](int, int) { ++steps; };
        QElapsedTimer t;
        t.start();
        const int sums = service.takeFromLedger();
        const qint64 take = t.nsecsElapsed();
        service.writeFiles();
        service.writeXml(QDateTime::currentDateTime());
        ms.push_back(double(t.nsecsElapsed()) / 1e6);
        std::printf("run %d: %.0f ms (take-over %.0f ms, %d sums, %d progress steps)\n", r + 1, ms.back(),
                    double(take) / 1e6, sums, steps);
    }
    std::printf("median: %.0f ms for %d ledger lines and the files of %d rows (load %s)\n", bench::median(ms), lines,
                partners, qPrintable(bench::loadAverage()));
    return 0;
}
