// "Спроведи Корекција на цена ... ВКУПНО за период" over a month of a shop:
// 3,000 items, a sales day a day of March with its bill lines (30,000 in
// all by default), every third line sold below its booked price. Times the
// run that reads the month's sales at other prices and forms the one price
// correction, a line per item and price pair.
// Usage: KOVRA_BENCH_PORT=3306 [KOVRA_BENCH_HOST=127.0.0.1] retail_corrections_bench [lines]
//    or: KOVRA_BENCH_SOCKET=/path/mysqld.sock retail_corrections_bench ...
#include "bench_server.h"
#include "data/sql.h"
#include "goods/dm1_goods.h"
#include "goods/document.h"
#include "goods/reports/dm1_goods_reports.h"
#include "ledger/dm1_ledger.h"
#include "ledger/openitems/dm1_openitems.h"
#include "retail/corrections.h"
#include "retail/dm1_retail.h"
#include "sales/dm1_sales.h"
#include "shell/clients.h"
#include "shell/dm1shell.h"
#include "support/scenario.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

using namespace kovra;

namespace {

// Seeds a month of shop sales, some below the booked price, and times the single call that turns
// the differences into a price correction. seed() writes items, day documents and bill lines that
// hold both the booked and the sold price. main() builds the data modules in dependency order,
// activates the seeded workstation's session and runs priceCorrections() for all of March. The
// result is then checked against the database, and the exit code tells whether exactly one
// correction document came out.
constexpr int Items = 3000;
constexpr int Days = 31;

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
    // The shop is given both document kinds of this run: DP for the sales days and krcen for the
    // correction to be formed.
    for (const char* dok : {"DP", "krcen"})
        c.exec(data::Sql("insert into mag_dok (knig, client, mag, dok, magdok) values (1,1,'P1',?,?)",
                         {QLatin1String(dok), goods::magdok(QStringLiteral("P1"), QLatin1String(dok))}));
    // Every item below has ddvt 1, which this table maps to 18 percent.
    c.exec(QStringLiteral("insert into ddvtarifi (ddvt, ddvp) values (0, 0), (1, 18), (2, 5), (3, 10)"));
    bench::BatchInsert parts(c, "insert into parts (knig, grupap, itemno, citemno, kn_pgr, opis_item, em, ddvt, cena1)"
                                " values ");
    // Prices run from 20 to 319 and repeat every 300 items. The lowest price stays above the
    // largest reduction of 3, so no sold price reaches zero.
    for (int i = 0; i < Items; ++i)
        parts.add(data::Sql("(1,1,?,?,'1#1',?,'бр.',1,?)",
                            {item(i), QStringLiteral("1#1#") + item(i), QStringLiteral("Артикал %1").arg(i),
                             QVariant::fromValue(core::Currency::fromUnits(20 + i % 300))}));
    parts.finish();
    const QString kcg = QStringLiteral("1#1#2025");
    bench::BatchInsert days(c, "insert into dok1 (knig, client, godina, kcg, mag, dok, broj, dokbroj1, data) values ");
    // Documents 1 to 31 fall on 1 to 31 March, one for each day.
    for (int d = 0; d < Days; ++d)
        days.add(data::Sql("(1,1,2025,?,'P1','DP',?,?,?)",
                           {kcg, d + 1, goods::dokbroj1(kcg, QStringLiteral("P1"), QStringLiteral("DP"), d + 1),
                            QDate(2025, 3, 1).addDays(d)}));
    days.finish();
    bench::BatchInsert bill(c, "insert into dok2 (dokbroj1, knig, client, godina, mag, dok, itemno, citemno, kol0,"
                               " kol_iz, staracena, cena3, pobaruva_m1) values ");
    for (int n = 0; n < lines; ++n) {
        // 3,000 is a multiple of 3, so the reduced lines, those with n divisible by 3, always land
        // on item indexes divisible by 3. That is 1,000 items. Each round of 3,000 lines shifts an
        // item's reduction by one step, so after 9,000 lines each of them has been sold at all
        // three lower prices. The default 30,000 lines therefore hold 10,000 reduced lines but
        // only 3,000 different pairs of item and sold price.
        const int i = (n * 7) % Items;
        const core::Currency booked = core::Currency::fromUnits(20 + i % 300);
        // Every third line sold at one of three other prices.
        const core::Currency sold = n % 3 == 0 ? booked - core::Currency::fromUnits(1 + n % 3 + (n / 3) % 3) : booked;
        bill.add(data::Sql("(?,1,1,2025,'P1','DP',?,?,1,1,?,?,?)",
                           {goods::dokbroj1(kcg, QStringLiteral("P1"), QStringLiteral("DP"), 1 + n % Days), item(i),
                            QStringLiteral("1#1#") + item(i), QVariant::fromValue(booked), QVariant::fromValue(sold),
                            QVariant::fromValue(booked)}));
    }
    bill.finish();
}

} // namespace

int main(int argc, char** argv)
{
    // An application object without a GUI is enough here, since the run opens no window.
    QCoreApplication app(argc, argv);
    // Values below 1 and text that is not a number become 1. Fewer than 9,000 lines do not reach
    // every pair of item and lower price.
    const int lines = argc > 1 ? std::max(1, std::atoi(argv[1])) : 30000;
    const auto conn = bench::schemaDatabase(QStringLiteral("kovra_retail_corrections_bench"));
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
    // Sets the date to 2 April 2025, just after the month being corrected, whatever day the bench
    // is run.
    shell.clock = [] { return QDateTime(QDate(2025, 4, 2), QTime(10, 0)); };
    // Opens the workstation seeded as ws1. The datasets are then reopened for its session, and the
    // corrections object is built only after activation.
    shell.openQcomp(QStringLiteral("ws1"), QStringLiteral("1"));
    shell.activation.reopenDatasets(shell.session());
    shell.activation.runActivationSteps(false);
    retail::RetailCorrections corrections{*conn, shell, goods, reports, sales, retail};
    // The period covers all 31 seeded days, so every reduced line falls within the run.
    const retail::CorrectionChoice choice{QStringLiteral("P1"), QStringLiteral("1"), QDate(2025, 3, 1),
                                          QDate(2025, 3, 31), QString(), false, false};

    const QString loadBefore = bench::loadAverage();
    const double cpuBefore = bench::cpuMs();
    QElapsedTimer t;
    t.start();
    // The only call inside the timing. Seeding, module set-up and the count below stay outside it.
    const retail::CorrectionOutcome out = corrections.priceCorrections(choice, false);
    const double ms = double(t.nsecsElapsed()) / 1e6;
    const double cpu = bench::cpuMs() - cpuBefore;
    // Counts the stored lines in the database instead of relying on the returned outcome. seed()
    // writes only DP lines to dok2, so each krcen line found was formed by this run.
    const qint64 formed = conn->scalar(QStringLiteral("select count(*) from dok2 where dok='krcen'")).toLongLong();
    std::printf("price correction of a month, %d bill lines, %d items: %.0f ms (client CPU %.0f ms);"
                " %lld correction lines in %lld document(s)\n",
                lines, Items, ms, cpu, formed, qint64(out.formed.size()));
    std::printf("load average before: %s, after: %s\n", qPrintable(loadBefore), qPrintable(bench::loadAverage()));
    // Succeeds only with one document formed and no message returned. A run that formed nothing,
    // or split the month over several documents, exits with 1.
    return out.formed.size() == 1 && out.message.isEmpty() ? 0 : 1;
}
