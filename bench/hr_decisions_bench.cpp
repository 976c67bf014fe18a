// The leave decisions of 500 employees: "Спроведи архивски број почнувајки
// од" numbers the parts starting on one date in one transaction, then
// "Спроведи во архива 0402-011" lays out each decision, writes it as a PDF
// into the employee's folder and registers it, one transaction a decision,
// the status text counted as the window shows it. Each run files again the
// same numbers (the register rows are edited, the files replaced).
//
//   KOVRA_BENCH_PORT=<loopback port> hr_decisions_bench [employees] [runs]

#include "bench_server.h"
#include "core/text.h"
#include "hr_assets/hrdecisions.h"
#include "ledger/reports/reps.h"

#include <QApplication>
#include <QTemporaryDir>

#include <cstdio>

using namespace kovra;

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const int employees = argc > 1 ? std::atoi(argv[1]) : 500;
    const int runs = argc > 2 ? std::atoi(argv[2]) : 3;
    auto conn = bench::schemaDatabase(QStringLiteral("kovra_hr_decisions_bench"));
    if (!conn)
        return 2;
    data::Connection& c = *conn;
    QTemporaryDir dir;
    c.exec("INSERT INTO clients (knig, client, cl_ime, cl_mesto, upravitel) VALUES (1, 1, 'Клиент', 'Скопје', 'Управител')",
           {});
    c.exec(data::Sql("UPDATE clients SET folderkadro=? WHERE knig=1 AND client=1", {dir.path() + QStringLiteral("/arh")}));
    const QDate start(2025, 7, 1);
    {
        bench::BatchInsert rows(c, "INSERT INTO pl_rab (knig, client, kn_cli, sifra, csifra, ime, prezime, mbroj, edin,"
                                   " aktiven) VALUES ");
        bench::BatchInsert list(c, "INSERT INTO pl_obrazec1 (knig, client, godina, sifra, edin, den0, den2, vkup_odmor)"
                                   " VALUES ");
        bench::BatchInsert parts(c, "INSERT INTO pl_obrazec2 (knig, client, godina, sifra, kod_doks, nobr, data1, data2,"
                                    " data3, denovi) VALUES ");
        for (int i = 1; i <= employees; ++i) {
            const QString edin = core::nulinapred(i % 7, 3);
            rows.add(data::Sql("(1,1,'1#1',?,?,'Име','Презиме','0101985450001',?,1)",
                               {i, QStringLiteral("1#1#%1").arg(i), edin}));
            list.add(data::Sql("(1,1,2025,?,?,20,2,22)", {i, edin}));
            parts.add(data::Sql("(1,1,2025,?,'0402-011',1,'2025-03-03','2025-03-07','2025-03-10',5)", {i}));
            parts.add(data::Sql("(1,1,2025,?,'0402-011',2,?,'2025-07-14','2025-07-15',10)", {i, start}));
        }
        rows.finish();
        list.finish();
        parts.finish();
    }
    data::Session s;
    s.knig = 1;
    s.client = 1;
    s.godina = 2025;
    s.userId = QStringLiteral("bench");
    s.rights.set(QStringLiteral("f07"), true);
    s.rights.set(QStringLiteral("f08"), true);
    hr_assets::Selection all;
    all.mode = hr_assets::Selection::Mode::All;
    ledger::Tf_reps reps;

    std::vector<double> numberMs, fileMs;
    for (int r = 0; r < runs; ++r) {
        QElapsedTimer t;
        t.start();
        const auto numbered =
            hr_assets::numberDocuments(c, s, hr_assets::HrDocument::Leave, all, start, QStringLiteral("1"), true);
        numberMs.push_back(double(t.nsecsElapsed()) / 1e6);
        int shown = 0;
        t.restart();
        const auto filed = hr_assets::fileDocuments(c, reps, s, hr_assets::HrDocument::Leave, all, start, false,
                                                    QStringLiteral("30.06.2025"), true, [&](int, int) { ++shown; });
        fileMs.push_back(double(t.nsecsElapsed()) / 1e6);
        std::printf("run %d: numbered %d in %.0f ms, filed %d in %.0f ms (%lld refused), %d status texts\n", r + 1,
                    numbered.changed, numberMs.back(), filed.filed, fileMs.back(), qlonglong(filed.refused.size()),
                    shown);
    }
    std::printf("median: numbering %.0f ms, filing %.0f ms over %d employees (load %s)\n", bench::median(numberMs),
                bench::median(fileMs), employees, qPrintable(bench::loadAverage()));
    return 0;
}
