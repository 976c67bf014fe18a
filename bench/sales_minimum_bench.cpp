// The minimum stock list of one warehouse: 20,000 items with a minimum, the
// stock cache of the warehouse (most items above their minimum, some below,
// some without a row), over a client-year of 300,000 document lines; the
// list opened and read whole, without and with the price-group condition.
// Usage: KOVRA_BENCH_PORT=3306 [KOVRA_BENCH_HOST=127.0.0.1] sales_minimum_bench [lines] [items]
//    or: KOVRA_BENCH_SOCKET=/path/mysqld.sock sales_minimum_bench ...
#include "bench_server.h"
#include "data/sql.h"
#include "data/transaction.h"
#include "sales/minimum.h"
#include "shell/dm1shell.h"
#include "support/scenario.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdio>

using namespace kovra;

namespace {

// Pads the number to six digits, so item(7) is IT000007 and the codes sort as text in number order
// up to 999999.
QString item(int i) { return QStringLiteral("IT%1").arg(i, 6, 10, QLatin1Char('0')); }

// Fills items and stock first, then the documents. The zaliha quantities are set directly and not
// summed from the dok2 lines, so more lines add volume without changing the quantities written to
// the cache here.
void seed(data::Connection& c, int lines, int items)
{
    test::Scenario scenario(c);
    scenario.tenant(1).client(1, QStringLiteral("Клиент")).year(2025).active(1, 2025);
    scenario.workstation(QStringLiteral("ws1"), {{QStringLiteral("grupap"), 1},
                                                 {QStringLiteral("grupaf"), 1},
                                                 {QStringLiteral("kcg"), QStringLiteral("1#1#2025")}});
    // cgrupa 3 goes with the cena3 column filled below and with the 3 main puts in its Warehouse;
    // change them together.
    c.exec(QStringLiteral("insert into mag (knig, client, mag, cmag, vid, cgrupa) values (1,1,'M1','1#1#M1','M',3)"));
    const QString kcg = QStringLiteral("1#1#2025");
    // At most 1,000 items go into one statement: with 2,500 items the last pass covers 2000 to
    // 2499.
    for (int from = 0; from < items; from += 1000) {
        data::Sql parts("insert into parts (knig, grupap, kn_pgr, itemno, citemno, opis_item, grp, zbirno, minkol, cena3)"
                        " values ");
        data::Sql stock("insert into zaliha (knig, client, godina, kcg, kcgm, mag, itemno, kcgmi, kolicina) values ");
        // Decides whether a comma is due. It follows the rows written, not the item number,
        // because some items are skipped.
        bool firstStock = true;
        for (int i = from; i < std::min(items, from + 1000); ++i) {
            // The minimum runs from 5 to 24, and cena3 is 0 for one item in ten: item 20 gets
            // minimum 5 and price 0, item 21 minimum 6 and price 100.
            parts = parts + data::Sql(i == from ? "(1,1,'1#1',?,?,?,?,?,?,?)" : ",(1,1,'1#1',?,?,?,?,?,?,?)",
                                      {item(i), QStringLiteral("1#1#") + item(i), QStringLiteral("Артикал %1").arg(i),
                                       QStringLiteral("%1").arg(i % 40, 3, 10, QLatin1Char('0')),
                                       QStringLiteral("ARTIKAL %1").arg(i),
                                       QVariant::fromValue(core::Currency::fromUnits(5 + i % 20)),
                                       QVariant::fromValue(core::Currency::fromUnits(i % 10 == 0 ? 0 : 100))});
            // One item in ten has no stock row; one in five is below its minimum.
            if (i % 10 == 3)
                continue;
            // Stock 1 is under the smallest minimum, 5, and stock 50 is over the largest, 24, so i
            // % 5 alone decides the side: item 25 has 1 against 10, item 26 has 50 against 11.
            stock = stock + data::Sql(firstStock ? "(1,1,2025,?,?,'M1',?,?,?)" : ",(1,1,2025,?,?,'M1',?,?,?)",
                                      {kcg, kcg + QStringLiteral("#M1"), item(i), kcg + QStringLiteral("#M1#") + item(i),
                                       QVariant::fromValue(core::Currency::fromUnits(i % 5 == 0 ? 1 : 50))});
            firstStock = false;
        }
        c.exec(parts);
        // The list has at least one row: a batch starts at a multiple of 1,000, which the skip
        // above does not touch.
        c.exec(stock);
    }
    int doc = 0;
    // The inner loop advances done, so the last document takes what is left: 45 lines make
    // documents of 20, 20 and 5.
    for (int done = 0; done < lines; ++doc) {
        const QString dok = doc % 2 ? QStringLiteral("isk") : QStringLiteral("prd");
        // Written to the header and to its lines, this key ties them together; the running number
        // keeps it distinct, as in 1#1#2025#M1#prd#0.
        const QString key = kcg + QStringLiteral("#M1#") + dok + u'#' + QString::number(doc);
        c.exec(data::Sql("insert into dok1 (knig, client, godina, kcg, mag, dok, broj, dokbroj1, data) values"
                         " (1,1,2025,?,'M1',?,?,?,?)",
                         {kcg, dok, doc, key, QDate(2025, 1, 1).addDays(doc % 360)}));
        data::Sql values("insert into dok2 (dokbroj1, knig, client, godina, mag, dok, itemno, citemno, kol0) values ");
        for (int l = 0; l < 20 && done < lines; ++l, ++done) {
            // Steps of 7 spread a document over the items: with the default count, document 1
            // takes items 20, 27, 34 and so on up to 153.
            const QString it = item((doc * 20 + l * 7) % items);
            values = values + data::Sql(l == 0 ? "(?,1,1,2025,'M1',?,?,?,?)" : ",(?,1,1,2025,'M1',?,?,?,?)",
                                        {key, dok, it, QStringLiteral("1#1#") + it,
                                         QVariant::fromValue(core::Currency::fromUnits(1 + done % 7))});
        }
        c.exec(values);
    }
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int lines = argc > 1 ? std::atoi(argv[1]) : 300000;
    const int items = argc > 2 ? std::atoi(argv[2]) : 20000;
    const auto conn = bench::schemaDatabase(QStringLiteral("kovra_sales_minimum_bench"));
    if (!conn)
        return 2;
    QElapsedTimer t;
    t.start();
    {
        // One commit covers the whole seed, and it comes before the shell below opens its
        // datasets.
        data::Transaction seeding(*conn);
        seed(*conn, lines, items);
        seeding.commit();
    }
    std::printf("seeded %d lines of %d items in %.1f s\n", lines, items, double(t.elapsed()) / 1000);

    shell::Dm1Shell shell;
    // The name must be the workstation seed wrote. This comes before reopenDatasets, which is
    // given the shell's session.
    shell.openQcomp(QStringLiteral("ws1"), QStringLiteral("1"));
    shell.activation.reopenDatasets(shell.session());
    shell.activation.runActivationSteps(false);
    sales::MinimumStock minimum{*conn, shell};
    // Both passes share one MinimumStock, and the second runs after the first has already read the
    // list, so the two times do not start from equally cold server caches.
    for (int priced = 0; priced <= 1; ++priced) {
        sales::MinimumStock::Warehouse w{QStringLiteral("M1"), priced, 3};
        t.restart();
        minimum.postavi_minimalna(w);
        qint64 read = 0;
        // The walk to the end is inside the timed part, so the figure covers fetching the rows as
        // well as opening the list.
        for (minimum.Qminimalna.first(); !minimum.Qminimalna.eof(); minimum.Qminimalna.next())
            ++read;
        const double ms = double(t.nsecsElapsed()) / 1e6;
        std::printf("%s: %lld items listed in %.0f ms\n", priced ? "priced in group 3" : "every item", read, ms);
    }
    return 0;
}
