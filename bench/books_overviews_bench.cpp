// The open-items overview of the additional-overviews window against a
// MariaDB server: a client-year of 200,000 journal lines with 4,000 partners
// on paired accounts; "Отворени ставки" over every partner from the engine's
// run to the prepared pages of the list (frxRotvoreni), and "Доспевање
// кумулативно" from the ageing run through the sums per partner to the
// prepared pages of frxRdosp2, as the window shows them in its preview.
// Usage: KOVRA_BENCH_SOCKET=/path/mysqld.sock books_overviews_bench [lines] [partners]
//    or: KOVRA_BENCH_PORT=3306 [KOVRA_BENCH_HOST=127.0.0.1] books_overviews_bench ...
#include "bench_server.h"
#include "books/maturity.h"
#include "books/partneroverviews.h"
#include "data/connection.h"
#include "ledger/openitems/dm1_openitems.h"
#include "goods/reports/dm1_goods_reports.h"
#include "ledger/reports/reps.h"
#include "shell/dm1shell.h"

#include <QApplication>
#include <QElapsedTimer>

#include <cstdio>

using namespace kovra;

namespace {
// Gives fractional milliseconds, and leaves the timer running so one timer can yield both a part
// time and the total.
double ms(const QElapsedTimer& t) { return double(t.nsecsElapsed()) / 1e6; }
}

// Seeds the year unless it is reused, then times two lists three times each. Only a failed
// database gives a non-zero status, so the printed row and page counts are what shows whether a
// run did its full work.
int main(int argc, char** argv)
{
    // Qt picks its platform plugin when QApplication is constructed, so the variable has to be set
    // before that. A value already in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // In the first document account 1200 is debited 100 at seq 0 and credited 100 + 3 - 50 = 53 at
    // seq 3, so 47 of the invoice stays open.
    const int lines = argc > 1 ? std::atoi(argv[1]) : 200000;
    // All four lines of a document share one partner, because the number comes from seq div 4.
    // With the defaults 50,000 documents fall on 4,000 partners, 12 or 13 each.
    const int partners = argc > 2 ? std::atoi(argv[2]) : 4000;
    // Only the exact value 1 reuses the database. The two arguments then have no effect on the
    // data, which keeps the size of the run that seeded it.
    const bool reuse = qEnvironmentVariable("KOVRA_BENCH_REUSE") == QStringLiteral("1");
    const auto conn = bench::schemaDatabase(QStringLiteral("kovra_overviews_bench"), reuse);
    if (!conn)
        return 2;
    data::Connection& c = *conn;

    QElapsedTimer t;
    t.start();
    if (!reuse) {
        c.exec(QStringLiteral("insert into clients (knig, client, cl_ime, grupaf, f_otvoreni) values (1, 1, 'Клиент', 1, 0)"));
        // Pairs receivable account 1200 with payable account 2200, the two partner accounts the
        // documents post to.
        c.exec(QStringLiteral("insert into konta120220 (knig, k120, k220, den, dev) values (1, '1200', '2200', 1, 1)"));
        c.exec(QStringLiteral("insert into firmi (knig, grupaf, kn_fgr, firma, cfirma, fir_ime, fir_mesto, zbirno) "
                              "select 1, 1, '1#1', seq, concat('1#1#', seq), concat('Фирма ', seq), 'Скопје', "
                              "concat('FIRMA ', seq) from seq_1_to_%1")
                   .arg(partners));
        // Documents of four lines: an invoice and, for most of them, its
        // payment, on the receivable or the payable side, over the year.
        c.exec(QStringLiteral(
                   "insert into gkniga (knig, client, godina, kcg, kcgpn, nalog, red, konto, firma, cfirma, data, valuta, "
                   "opis, vvrska, dolguva, pobaruva, svaluta) "
                   "select 1, 1, 2025, '1#1#2025', concat('1#1#2025#10#10-', lpad(1 + (seq div 400), 4, '0')), "
                   "concat('10-', lpad(1 + (seq div 400), 4, '0')), 10 * (seq mod 400), "
                   "elt(1 + seq mod 4, '1200', '7400', if(seq mod 8 < 4, '1000', '2200'), if(seq mod 8 < 4, '1200', '1000')), "
                   "1 + (seq div 4) mod %2, concat('1#1#', 1 + (seq div 4) mod %2), "
                   "date_add('2025-01-01', interval (seq div 4) mod 360 day), "
                   "date_add('2025-01-01', interval (seq div 4) mod 360 + 30 day), "
                   "concat('Фактура ', seq div 4), '', "
                   "if(seq mod 4 in (0, 2), 100 + seq mod 900, 0), "
                   "if(seq mod 4 in (1, 3), 100 + seq mod 900 - (seq mod 16 = 3) * 50, 0), "
                   "'MKD' from seq_0_to_%1")
                   .arg(lines - 1)
                   .arg(partners));
        std::printf("fixture: %d lines, %d partners in %.0f ms\n", lines, partners, ms(t));
        // Runs after the fixture time is printed, so it is not part of that figure.
        c.exec(QStringLiteral("analyze table gkniga, firmi"));
    }

    data::Session s;
    s.knig = 1;
    s.client = 1;
    s.godina = 2025;
    // Must match the grupaf the partners were seeded with.
    s.grupaf = 1;
    s.clientName = QStringLiteral("Клиент");
    ledger::Dm1OpenItems dm(c);
    ledger::Tf_reps reps;
    books::PageChoices choices;
    choices.onePartner = false;
    // Posting dates end on 26 December 2025, so this date takes in the whole year, while the due
    // dates 30 days later run on into January 2026.
    choices.stateDate = QStringLiteral("31-12-25");
    // The heading is plain text that does not follow the state date above, so change both
    // together.
    books::OverviewPrint print{QStringLiteral("состојба до 31-12-25"), QStringLiteral("Денарски дел")};

    for (int run = 1; run <= 3; ++run) {
        QElapsedTimer total;
        total.start();
        // Leaves its rows in QMFtemp1, which the report reads next, so the two calls must stay in
        // this order.
        books::openItems(dm, s, choices);
        // A reading midway. The time printed first covers the pages as well.
        const double engineMs = ms(total);
        const report::PreparedReport pages =
            books::overviewReport(QStringLiteral("frxRotvoreni"), dm.QMFtemp1, reps, {}, print, c, s);
        std::printf("run %d: open items of every partner to the prepared list: %.0f ms (engine and list %.0f ms; "
                    "%d rows, %d pages)\n",
                    run, ms(total), engineMs, dm.QMFtemp1.recordCount(), pages.pageCount());
    }

    // The window's data parts are built once, outside the timed runs.
    shell::Dm1Shell shell;
    goods::Dm1GoodsReports goodsReports(c, shell, dm);
    data::MemQuery& sums = goodsReports.Qmisp3;
    for (int run = 1; run <= 3; ++run) {
        QElapsedTimer total;
        total.start();
        books::maturityRows(dm, s, choices);
        // Closed and opened again after each ageing run, so that the sums are taken from the rows
        // just produced and not kept from the run before.
        sums.close();
        sums.open();
        const double engineMs = ms(total);
        const report::PreparedReport pages = books::overviewReport(QStringLiteral("frxRdosp2"), sums, reps, {}, print, c, s);
        std::printf("run %d: maturity per partner to the prepared list: %.0f ms (ageing and sums %.0f ms; "
                    "%d ageing rows, %d partner lines, %d pages)\n",
                    run, ms(total), engineMs, dm.Misp3.recordCount(), sums.recordCount(), pages.pageCount());
    }
    return 0;
}
