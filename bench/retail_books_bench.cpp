// The trade book ET and the book of daily financial reports KDFI of a year
// of a shop: 300 sales days of till 1, ten fiscal bills a day and their
// lines (30,000 by default) over 3,000 items. Times each book opened for
// the whole year (ET with its carried-forward pass) and laid out for the
// preview.
// Usage: KOVRA_BENCH_PORT=3306 [KOVRA_BENCH_HOST=127.0.0.1] retail_books_bench [lines]
//    or: KOVRA_BENCH_SOCKET=/path/mysqld.sock retail_books_bench ...
#include "bench_server.h"
#include "data/sql.h"
#include "goods/dm1_goods.h"
#include "goods/document.h"
#include "goods/reports/dm1_goods_reports.h"
#include "ledger/dm1_ledger.h"
#include "ledger/openitems/dm1_openitems.h"
#include "ledger/reports/reps.h"
#include "retail/dm1_retail.h"
#include "retail/reviews.h"
#include "sales/dm1_sales.h"
#include "shell/clients.h"
#include "shell/dm1shell.h"
#include "support/scenario.h"

#include <QApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>

using namespace kovra;

namespace {

// Seeds a shop's sales year and times two yearly books from opening to laid-out pages. seed()
// writes days to dok1, bills to dok3 and bill lines to dok2, joined by the day key dokbroj1 and
// the bill key dokbroj2. main() then builds the application's data modules, each taking references
// to earlier ones, and activates the session for the seeded workstation before any book is opened.
// For both books the opening call fills the datasets that the print call lays out, so the two must
// stay in that order.
constexpr int Items = 3000;
constexpr int Days = 300;
constexpr int BillsPerDay = 10;

QString item(int i) { return QStringLiteral("%1").arg(10000 + i); }

void seed(data::Connection& c, int lines)
{
    test::Scenario scenario(c);
    scenario.tenant(1).client(1, QStringLiteral("Клиент")).year(2025).active(1, 2025);
    scenario.workstation(QStringLiteral("ws1"), {{QStringLiteral("grupap"), 1},
                                                 {QStringLiteral("grupaf"), 1},
                                                 {QStringLiteral("kcg"), QStringLiteral("1#1#2025")},
                                                 {QStringLiteral("user_id"), QStringLiteral("u1")},
                                                 {QStringLiteral("prod_mp"), QStringLiteral("P1")},
                                                 {QStringLiteral("kasa2"), 1}});
    scenario.user(QStringLiteral("u1"), QStringLiteral("Оператор"), {QStringLiteral("f02")});
    c.exec(data::Sql("insert into mag (knig, client, mag, cmag, vid, cgrupa, f_brzo) values (1,1,'P1',?,'P',1,1)",
                     {goods::cmag(1, 1, QStringLiteral("P1"))}));
    bench::BatchInsert parts(c, "insert into parts (knig, grupap, itemno, citemno, kn_pgr, opis_item, em, ddvt, mk, cena1)"
                                " values ");
    // Tariffs 1, 2 and 3 take turns, every fifth item has mk set, and prices run from 20 to 319
    // and then repeat.
    for (int i = 0; i < Items; ++i)
        parts.add(data::Sql("(1,1,?,?,'1#1',?,'бр.',?,?,?)",
                            {item(i), QStringLiteral("1#1#") + item(i), QStringLiteral("Артикал %1").arg(i), 1 + i % 3,
                             i % 5 == 0 ? 1 : 0, QVariant::fromValue(core::Currency::fromUnits(20 + i % 300))}));
    parts.finish();
    const QString kcg = QStringLiteral("1#1#2025");
    // Takes a zero-based day but numbers documents from 1. Days, bills and lines all build their
    // key here, which keeps them joined.
    auto day = [&kcg](int d) { return goods::dokbroj1(kcg, QStringLiteral("P1"), QStringLiteral("DP"), d + 1); };
    bench::BatchInsert days(c, "insert into dok1 (knig, client, godina, kcg, mag, dok, broj, dokbroj1, data, kasa2)"
                               " values ");
    bench::BatchInsert bills(c, "insert into dok3 (knig, client, godina, kcg, mag, kasa2, data, smena, broj, dokbroj1,"
                                " pblok, dokbroj2, vid, vkupno2, fisk) values ");
    for (int d = 0; d < Days; ++d) {
        // Day 0 is 2 January 2025 and day 299 is 28 October, so all sales days fall inside the
        // period chosen in main().
        const QDate date = QDate(2025, 1, 2).addDays(d);
        days.add(data::Sql("(1,1,2025,?,'P1','DP',?,?,?,1)", {kcg, d + 1, day(d), date}));
        // The bill key is the day key plus the bill number. Every bill carries the fixed total
        // 100, which is not the sum of its lines.
        for (int b = 1; b <= BillsPerDay; ++b)
            bills.add(data::Sql("(1,1,2025,?,'P1',1,?,1,?,?,?,?,'1',100,1)",
                                {kcg, date, d + 1, day(d), b, day(d) + u'#' + QString::number(b)}));
    }
    days.finish();
    bills.finish();
    bench::BatchInsert line(c, "insert into dok2 (dokbroj1, dokbroj2, knig, client, godina, mag, dok, itemno, citemno,"
                               " kol0, kol_iz, cena3, iznos3, izn_ddv3, pobaruva_m1) values ");
    for (int n = 0; n < lines; ++n) {
        // 7 and 3000 share no factor, so any 3,000 lines in a row touch each item once.
        const int i = (n * 7) % Items;
        const int d = n % Days;
        const core::Currency price = core::Currency::fromUnits(20 + i % 300);
        // izn_ddv3 is the 18 percent tax contained in the gross price, so a price of 118 gives 18.
        // The same rate is used for every line, whatever tariff its item has.
        line.add(data::Sql("(?,?,1,1,2025,'P1','DP',?,?,1,1,?,?,?,?)",
                           {day(d), day(d) + u'#' + QString::number(1 + (n / Days) % BillsPerDay), item(i),
                            QStringLiteral("1#1#") + item(i), QVariant::fromValue(price), QVariant::fromValue(price),
                            QVariant::fromValue(price / core::Currency::fromUnits(118) * core::Currency::fromUnits(18)),
                            QVariant::fromValue(price)}));
    }
    line.finish();
}

} // namespace

int main(int argc, char** argv)
{
    // Must be set before QApplication is built. It replaces the caller's platform, so the run
    // needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // At least one line is seeded: an argument of 0 or one that is not a number becomes 1.
    const int lines = argc > 1 ? std::max(1, std::atoi(argv[1])) : 30000;
    const auto conn = bench::schemaDatabase(QStringLiteral("kovra_retail_books_bench"));
    if (!conn)
        return 2;
    seed(*conn, lines);

    shell::Dm1Shell shell;
    shell::Dm1Clients clients{shell};
    ledger::Dm1Ledger ledger{shell};
    ledger::Dm1OpenItems openitems{*conn};
    goods::Dm1Goods goods{*conn, shell, clients, ledger};
    sales::Dm1Sales sales{*conn, shell, clients, ledger, goods};
    retail::Dm1Retail retail{*conn, shell, clients, ledger, goods, sales};
    goods::Dm1GoodsReports reports{*conn, shell, openitems};
    // Fixes the session's date inside the seeded year, so the result does not depend on the day
    // the bench is run.
    shell.clock = [] { return QDateTime(QDate(2025, 12, 31), QTime(10, 0)); };
    // ws1 is the workstation seed() wrote, with its company, year, user and shop. The datasets are
    // reopened from the session this call establishes, so the order of these steps matters.
    shell.openQcomp(QStringLiteral("ws1"), QStringLiteral("1"));
    shell.activation.reopenDatasets(shell.session());
    shell.activation.runActivationSteps(false);
    // A global form held by a raw pointer. It is deleted by hand at the end of main(), while the
    // application object still exists.
    ledger::f_reps = new ledger::Tf_reps;
    retail.openShops();
    retail::RetailReviews reviews{*conn, shell, retail, goods, reports};
    // The period is given both as dates and as text, and the two must name the same days.
    retail::ReviewChoice choice{QStringLiteral("P1"), QStringLiteral("Продавница"), QDate(2025, 1, 1),
                                QDate(2025, 12, 31), QStringLiteral("01-01-2025"), QStringLiteral("31-12-2025"), true};

    const QString loadBefore = bench::loadAverage();
    auto timed = [](const char* what, const std::function<int()>& run) {
        // Processor time of this process is read beside the wall time; a large gap between them
        // points to waiting, mainly for the database server.
        const double cpuBefore = bench::cpuMs();
        QElapsedTimer t;
        t.start();
        const int pages = run();
        std::printf("%s: %.0f ms (client CPU %.0f ms), %d pages\n", what, double(t.nsecsElapsed()) / 1e6,
                    bench::cpuMs() - cpuBefore, pages);
        return pages;
    };
    const int et = timed("ET of the year, opened and laid out", [&] {
        reviews.tradeBook(choice);
        return reviews.printTradeBook().pageCount();
    });
    const int kdfi = timed("KDFI of the year, opened and laid out", [&] {
        reviews.dailyReportsBook(choice, 0);
        return reviews.printDailyReportsBook().pageCount();
    });
    // The row counts are read from the datasets the two books left open, after the timing has
    // ended.
    std::printf("%d bill lines, %d sales days; ET rows %d, KDFI rows %d\n", lines, Days, reports.Qetm.recordCount(),
                retail.Qdfi.recordCount());
    std::printf("load average before: %s, after: %s\n", qPrintable(loadBefore), qPrintable(bench::loadAverage()));
    delete ledger::f_reps;
    // A book without pages fails the run, so a quick time over empty data does not pass as a
    // result.
    return et > 0 && kdfi > 0 ? 0 : 1;
}
