// The yearly audit export of a client of 2,000 employees paid every month
// of the year (24,000 pay rows, each with its additional calculation; every
// 5th employee pays a union fee and a loan), written into the audit
// template and saved.
//
//   KOVRA_BENCH_PORT=<loopback port> payrollreports_audit_bench [employees] [runs]

#include "bench_payroll_month.h"
#include "bench_payrollreports.h"
#include "bench_server.h"
#include "core/settings.h"
#include "office/sheet_reader.h"
#include "office/workbook.h"
#include "payrollreports/audit_export.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>

#include <cstdio>

using namespace kovra;

// Times an export of a year's payroll to a spreadsheet, run several times over one seeded data
// set. It fills a database with employees, twelve monthly headings and their pay, additional and
// deduction rows, which are tied together by text keys built from the month. It then opens a desk
// on December, puts a small template into a temporary folder and points the settings there before
// the first export. Each run notes its time before the written file is read back for the row
// count, and the median closes the output. The process ends with 2 when no database can be had.
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const int employees = argc > 1 ? std::atoi(argv[1]) : 2000;
    const int runs = argc > 2 ? std::atoi(argv[2]) : 3;
    auto conn = bench::schemaDatabase(QStringLiteral("kovra_audit_bench"));
    if (!conn)
        return 2;
    data::Connection& c = *conn;
    bench::seedPayroll(c, employees);
    const QString n = QString::number(employees);
    // lpad fills the number up to six digits, so mbroj has 13 characters: employee 42 gets
    // 0101990000042.
    c.exec(QStringLiteral("update pl_rab set mbroj=concat('0101990', lpad(sifra, 6, '0')), rabotno_mesto='Референт',"
                          " stepensp='VII', bod=212.5"));
    // The month is padded to two digits because it goes into the keys: March gives mes 03, godmes
    // 2025-03 and vrska 1#1#2025#03. The rows inserted below carry that same vrska.
    for (int m = 1; m <= 12; ++m) {
        const QString mes = QStringLiteral("%1").arg(m, 2, 10, QLatin1Char('0'));
        const QString vrska = QStringLiteral("1#1#2025#") + mes;
        c.exec(data::Sql("INSERT INTO plata1 (knig, client, godina, kcg, kn_cli, mes, godmes, kroz, vrska, obvrska, aktiven)"
                         " VALUES (1, 1, 2025, '1#1#2025', '1#1', ?, ?, '', ?, '101', 1)",
                         {mes, QStringLiteral("2025-") + mes, vrska}));
        // seq_1_to_N is a table of MariaDB's sequence engine that yields 1 to N. The count is part
        // of the table's name, so it is appended to the text and cannot be bound as a parameter.
        // The amounts vary by divisibility: employee 55, a multiple of both 11 and 5, gets
        // nad_iznos 3000, zadrski 2300 and zaisplata 20910 + 55 - 2300 = 18665.
        c.exec(data::Sql(QStringLiteral("INSERT INTO plata2 (knig, client, godina, vrska, godmes, sifra, csifra, brpri, vrska2,"
                                        " nad_cas, nad_proc, nad_iznos, plata_vkup, pio1, zdrav1, persdan, plataef1, zadrski,"
                                        " zaisplata) SELECT 1, 1, 2025, ?, ?, seq, concat('1#1#', seq), '1',"
                                        " concat(?, '#', seq, '#1'), if(seq mod 11 = 0, 16, 0), if(seq mod 11 = 0, 80, 0),"
                                        " if(seq mod 11 = 0, 3000, 0), 30000 + seq, 5640, 2250, 1200, 20910 + seq,"
                                        " if(seq mod 5 = 0, 2300, 0), 20910 + seq - if(seq mod 5 = 0, 2300, 0)"
                                        " FROM seq_1_to_") + n,
                         {vrska, QStringLiteral("2025-") + mes, vrska}));
        // vrska2 is built exactly as in plata2, for example 1#1#2025#03#55#1, so the two rows of
        // an employee's month share one key.
        c.exec(data::Sql(QStringLiteral("INSERT INTO plata5 (knig, client, godina, mes, vrska, sifra, csifra, brpri, vrska2,"
                                        " cas0, izn0, cas1, izn1) SELECT 1, 1, 2025, ?, ?, seq, concat('1#1#', seq), '1',"
                                        " concat(?, '#', seq, '#1'), 160, 28000, seq mod 9, 900 FROM seq_1_to_") + n,
                         {mes, vrska, vrska}));
        for (int broj : {1, 2})
            c.exec(data::Sql("INSERT INTO pl_odbitok1 (knig, client, godina, mes, vrska, broj, vrska2, sind) VALUES"
                             " (1, 1, 2025, ?, ?, ?, ?, ?)",
                             {mes, vrska, broj, vrska + QStringLiteral("#%1").arg(broj), broj == 1 ? 1 : 0}));
        // The join with seq_1_to_2 gives every fifth employee one row under each of the two
        // headings above. Their 300 and 2000 add up to the 2300 put into zadrski, so a change to
        // one place needs the other. With 2,000 employees this makes 800 rows a month.
        c.exec(data::Sql(QStringLiteral("INSERT INTO pl_odbitok2 (knig, client, godina, mes, vrska, vrska2, sifra, csifra, brpri,"
                                        " iznos) SELECT 1, 1, 2025, ?, ?, concat(?, '#', b.seq), a.seq, concat('1#1#', a.seq),"
                                        " '1', if(b.seq = 1, 300, 2000) FROM seq_1_to_") + n
                             + QStringLiteral(" a join seq_1_to_2 b WHERE a.seq mod 5 = 0"),
                         {mes, vrska, vrska}));
    }

    bench::PayrollReportsDesk desk(c, 2025, QStringLiteral("1#1#2025#12"));
    QTemporaryDir templates;
    core::Settings::instance().setValue(QStringLiteral("folders.templates"), templates.path());
    office::Workbook book;
    book.sheet(1).setValue(1, 1, QStringLiteral("Месец"));
    book.saveAs(QDir(templates.path()).filePath(QStringLiteral("Dulm -bazi - plati.xlsx")));

    payrollreports::AuditExport audit{desk.dm};
    std::vector<double> ms;
    for (int r = 0; r < runs; ++r) {
        int texts = 0;
        // The callback holds a reference to this run's counter, so it is replaced at the start of
        // each run before the export can call it.
        audit.status = [&texts](const QString&) { ++texts; };
        QElapsedTimer t;
        t.start();
        const QString path = audit.Label81Click();
        // The time is taken before the file is opened again, which keeps the reading back out of
        // the figure.
        ms.push_back(double(t.nsecsElapsed()) / 1e6);
        const office::SheetReader written = office::SheetReader::open(path);
        std::printf("run %d: %.0f ms, %d rows, %lld bytes, %d status texts\n", r + 1, ms.back(), written.rowCount() - 2,
                    static_cast<long long>(QFileInfo(path).size()), texts);
    }
    std::printf("median: audit export %.0f ms for %d employees x 12 months (load %s)\n", bench::median(ms), employees,
                bench::loadAverage().toUtf8().constData());
    // The temporary folder is removed when main returns, so the shared settings must not go on
    // naming it.
    core::Settings::instance().setValue(QStringLiteral("folders.templates"), QString());
    return 0;
}
