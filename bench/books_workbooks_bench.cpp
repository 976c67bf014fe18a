// The overviews window's workbooks against a MariaDB server: a client-year
// of 200,000 journal lines (and as many the year before) over 600 accounts
// and 2,000 partners. "FINANSISKI IZVESTAI 3.xls" (both years by synthetic
// and full account into a template of 3,000 keyed rows a sheet) and the VAT
// records workbook "Пополни образец" over the whole year (hand postings of
// VAT on 220/130 and 120/230, from "Тест" to the saved copy).
// Usage: KOVRA_BENCH_SOCKET=/path/mysqld.sock books_workbooks_bench [lines]
//    or: KOVRA_BENCH_PORT=3306 [KOVRA_BENCH_HOST=127.0.0.1] books_workbooks_bench ...
#include "bench_server.h"
#include "books/statementworkbooks.h"
#include "books/vatrecords.h"
#include "core/paths.h"
#include "data/connection.h"
#include "ledger/reports/analytic.h"
#include "ledger/reports/reps.h"
#include "ledger/reports/trialbalance.h"
#include "office/workbook.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cstdio>

using namespace kovra;

namespace {
// Reads the running timer as fractional milliseconds without stopping it.
double ms(const QElapsedTimer& t) { return double(t.nsecsElapsed()) / 1e6; }
}

// Seeds two years of journal, writes two template workbooks to a temporary folder, then times the
// filling of each three times. A run that saves nothing is marked in its printed line and does not
// change the exit status.
int main(int argc, char** argv)
{
    // Has to come before QApplication, which loads the platform plugin. A platform set by the
    // caller is respected.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int lines = argc > 1 ? std::atoi(argv[1]) : 200000;
    // With reuse the journal is left as found, so the lines argument changes nothing. The
    // templates are still written anew.
    const bool reuse = qEnvironmentVariable("KOVRA_BENCH_REUSE") == QStringLiteral("1");
    const auto conn = bench::schemaDatabase(QStringLiteral("kovra_workbooks_bench"), reuse);
    if (!conn)
        return 2;
    data::Connection& c = *conn;

    QElapsedTimer t;
    t.start();
    if (!reuse) {
        c.exec(QStringLiteral("insert into clients (knig, client, cl_ime, grupaf) values (1, 1, 'Клиент', 1)"));
        // The 2,000 is repeated in the journal's partner formula, 1 + (seq div 3) mod 2000.
        // Raising it only there would post to partners that have no row here.
        c.exec(QStringLiteral("insert into firmi (knig, grupaf, kn_fgr, firma, cfirma, fir_ime, fir_mesto, fir_edb) "
                              "select 1, 1, '1#1', seq, concat('1#1#', seq), concat('Фирма ', seq), 'Скопје', "
                              "lpad(seq, 13, '0') from seq_1_to_2000"));
        // Postings of three lines: a partner line, a VAT line and a revenue
        // or expense line, over the year; accounts spread over 600 others.
        for (const int year : {2024, 2025})
            c.exec(QStringLiteral(
                       "insert into gkniga (knig, client, godina, kcg, kcgpn, nalog, red, konto, firma, cfirma, data, "
                       "valuta, opis, dolguva, pobaruva, svaluta) "
                       "select 1, 1, %2, '1#1#%2', concat('1#1#%2#10#10-', lpad(1 + (seq div 300), 4, '0')), "
                       "concat('10-', lpad(1 + (seq div 300), 4, '0')), seq mod 300, "
                       "elt(1 + seq mod 6, '2200', '1300', concat('4', lpad(seq mod 300, 3, '0')), '1200', '2300', "
                       "concat('7', lpad(seq mod 300, 3, '0'))), "
                       "1 + (seq div 3) mod 2000, concat('1#1#', 1 + (seq div 3) mod 2000), "
                       "date_add('%2-01-01', interval (seq div 3) mod 360 day), "
                       "date_add('%2-01-01', interval (seq div 3) mod 360 day), "
                       "concat('Фактура ', seq div 3), "
                       "if(seq mod 6 in (1, 2, 3), elt(1 + seq mod 3, 0, 180, 1000, 1180), 0), "
                       "if(seq mod 6 in (0, 4, 5), elt(1 + seq mod 3, 1180, 0, 0), 0) + if(seq mod 6 = 4, 180, 0) "
                       "+ if(seq mod 6 = 5, 1000, 0), 'MKD' from seq_0_to_%1")
                       .arg(lines - 1)
                       .arg(year));
        // The time covers both years, though the count printed is for one.
        std::printf("fixture: %d lines a year in %.0f ms\n", lines, ms(t));
        c.exec(QStringLiteral("analyze table gkniga, firmi"));
    }

    data::Session s;
    s.knig = 1;
    s.client = 1;
    s.godina = 2025;
    s.grupaf = 1;
    // Deletes itself and its contents when main ends, so it is declared outside the block below:
    // the templates must still be there during the timed runs.
    QTemporaryDir folder;
    // The statements template: every synthetic and full account keyed on
    // sheets 7 and 8.
    {
        office::Workbook wb;
        // A new workbook already has sheet 1, so only sheets 2 to 8 are added.
        for (int i = 1; i <= 8; ++i) {
            office::Sheet& sheet = i == 1 ? wb.sheet(1) : wb.addSheet(QStringLiteral("L%1").arg(i));
            // The first six sheets stay empty and exist only to give the keyed ones positions 7
            // and 8.
            if (i < 7)
                continue;
            // The two classes take two rows for each of 300 accounts, rows 4 to 1203, and the four
            // partner and VAT accounts follow in rows 1204 to 1207.
            int row = 4;
            for (const char* cls : {"4", "7"})
                for (int n = 0; n < 300 && row <= 3000; ++n) {
                    // The number is padded to three digits, so class 4 with n = 7 gives 4007.
                    const QString konto = QLatin1String(cls) + QStringLiteral("%1").arg(n, 3, 10, QLatin1Char('0'));
                    // The synthetic key comes first, then the full account. As ten accounts share
                    // their first three digits, 400 is written ten times, for 4000 to 4009.
                    sheet.setValue(row++, 1, konto.left(3));
                    sheet.setValue(row++, 1, konto);
                }
            for (const char* k : {"1200", "1300", "2200", "2300"})
                sheet.setValue(row++, 1, QLatin1String(k));
        }
        wb.saveAs(QDir(folder.path()).filePath(QStringLiteral("Finansiski izvestai 3.xlsx")));
        office::Workbook vatTemplate;
        // The names are Cyrillic.
        for (const char* name : {"Влезни", "Извоз"})
            vatTemplate.addSheet(QString::fromUtf8(name)).setValue(8, 2, QStringLiteral("ЕДБ"));
        vatTemplate.saveAs(QDir(folder.path()).filePath(QStringLiteral("ДДВ евиденции.xlsx")));
    }

    ledger::Dm1Reports reports(c);
    ledger::Dm1Analytic analytic(c, reports);
    ledger::Tf_reps reps;
    books::StatementWorkbooks workbooks(c, reports, analytic, reps.Mpregled2);
    // Set before the first run, because yearStatements is passed only the session and has no other
    // argument to learn the folder from.
    workbooks.folder = folder.path();
    for (int run = 1; run <= 3; ++run) {
        QElapsedTimer total;
        total.start();
        // Reads 2024 as well as the session's 2025, which is why the fixture seeds both.
        const books::WorkbookRun r = workbooks.yearStatements(s);
        // A time marked "nothing saved" is not that of a finished workbook and should not be
        // compared with the others.
        std::printf("run %d: FINANSISKI IZVESTAI 3 (two years, synthetic and full accounts): %.0f ms%s\n", run,
                    ms(total), r.saved.isEmpty() ? " (nothing saved)" : "");
    }

    books::VatRecords vat(c);
    for (int run = 1; run <= 3; ++run) {
        QElapsedTimer total;
        total.start();
        // Test and fill get the same dates and run in the order the operator uses them. The one
        // timer covers both.
        vat.test(s, QDate(2025, 1, 1), QDate(2025, 12, 31), true);
        // The folder is passed as an argument here, unlike the statements workbook, which takes it
        // from a member.
        const books::WorkbookRun r = vat.fill(s, QDate(2025, 1, 1), QDate(2025, 12, 31), books::VatSources{},
                                              {QStringLiteral("0001"), QStringLiteral("Клиент"), {}, {}}, folder.path());
        std::printf("run %d: VAT records workbook from \"Тест\" to the saved copy: %.0f ms%s\n", run, ms(total),
                    r.saved.isEmpty() ? " (nothing saved)" : "");
    }
    return 0;
}
