// The HR records' two bulk runs: "Освежи годишна листа" over 1,000 active
// employees of the client's current payroll (one transaction, each
// employee's entitlement from its years of service, the status text of
// every employee counted as the window shows it; the list is emptied before
// each run), and linking a scan folder of 500 files, each named by the code
// of one of the employees (each file copied, compared, made read-only and
// registered in its own transaction, the scan deleted; the folder is filled
// again before each run).
//
//   KOVRA_BENCH_PORT=<loopback port> hr_records_bench [employees] [files] [runs]

#include "bench_server.h"
#include "core/text.h"
#include "hr_assets/annualleave.h"
#include "hr_assets/hrarchive.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>

using namespace kovra;

int main(int argc, char** argv)
{
    const int employees = argc > 1 ? std::atoi(argv[1]) : 1000;
    const int files = argc > 2 ? std::atoi(argv[2]) : 500;
    const int runs = argc > 3 ? std::atoi(argv[3]) : 3;
    auto conn = bench::schemaDatabase(QStringLiteral("kovra_hr_bench"));
    if (!conn)
        return 2;
    data::Connection& c = *conn;
    QTemporaryDir dir;
    const QString scan = dir.path() + QStringLiteral("/scan");
    QDir().mkpath(scan);
    c.exec("INSERT INTO clients (knig, client, cl_ime, plata_vrska) VALUES (1, 1, 'Клиент', 'P1')", {});
    c.exec(data::Sql("UPDATE clients SET folderkadro=? WHERE knig=1 AND client=1", {dir.path() + QStringLiteral("/arh")}));
    c.exec("INSERT INTO vid_doks (knig, kod_doks, opis_doks, ime_doks, rok, rab) VALUES (1,'0402-005','Уверение','Uverenie',2,1)",
           {});
    {
        bench::BatchInsert rows(c, "INSERT INTO pl_rab (knig, client, kn_cli, sifra, csifra, ime, prezime, edin, aktiven,"
                                   " datapoc, godini, pola, casned) VALUES ");
        bench::BatchInsert pay(c, "INSERT INTO plata2 (vrska, sifra) VALUES ");
        for (int i = 1; i <= employees; ++i) {
            rows.add(data::Sql("(1,1,'1#1',?,?,'Име','Презиме',?,1,?,?,?,?)",
                               {i, QStringLiteral("1#1#%1").arg(i), core::nulinapred(i % 7, 3),
                                QDate(1985 + i % 38, 1 + i % 12, 1), i % 5, i % 4 == 0 ? 1 : 0, i % 4 == 0 ? 30 : 40}));
            pay.add(data::Sql("('P1',?)", {i}));
        }
        rows.finish();
        pay.finish();
    }
    data::Session s;
    s.knig = 1;
    s.client = 1;
    s.godina = 2025;
    s.userId = QStringLiteral("bench");
    s.rights.set(QStringLiteral("f07"), true);
    hr_assets::Selection all;
    all.mode = hr_assets::Selection::Mode::All;

    std::vector<double> listMs, linkMs;
    for (int r = 0; r < runs; ++r) {
        c.exec("DELETE FROM pl_obrazec1", {});
        int shown = 0;
        QElapsedTimer t;
        t.start();
        const int added = hr_assets::AnnualLeave(c, s).refreshList(all, QDate(2025, 6, 15), [&](int) { ++shown; });
        listMs.push_back(double(t.nsecsElapsed()) / 1e6);
        std::printf("list run %d: %.0f ms, %d rows added, %d status texts\n", r + 1, listMs.back(), added, shown);

        for (int f = 1; f <= files; ++f) {
            QFile file(scan + QStringLiteral("/%1.pdf").arg(core::nulinapred(1 + f % employees, 5)));
            if (file.exists())
                file.setFileName(scan + QStringLiteral("/%1 b.pdf").arg(core::nulinapred(1 + f % employees, 5)));
            (void)file.open(QIODevice::WriteOnly);
            file.write(QByteArray(60000, char('a' + f % 26)));
        }
        hr_assets::LinkRequest common;
        common.scanFolder = scan;
        common.kind = QStringLiteral("0402-005");
        common.data = QDate(2025, 3, 1).addDays(r);
        shown = 0;
        t.restart();
        const hr_assets::FolderRun run = hr_assets::linkScanFolder(c, s, common, [&](int, int, const QString&) { ++shown; });
        linkMs.push_back(double(t.nsecsElapsed()) / 1e6);
        std::printf("link run %d: %.0f ms, %lld linked, %lld skipped, %lld failed, %d status texts\n", r + 1,
                    linkMs.back(), qlonglong(run.linked.size()), qlonglong(run.skipped.size()),
                    qlonglong(run.failed.size()), shown);
    }
    std::printf("median: list %.0f ms over %d employees, link %.0f ms over %d files (load %s)\n",
                bench::median(listMs), employees, bench::median(linkMs), files, qPrintable(bench::loadAverage()));
    return 0;
}
