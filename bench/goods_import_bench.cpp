// "Калкулирај" over one supplier invoice of 10 import receipts of 500 lines
// each (5,000 lines over 20 customs tariffs and the three VAT tariffs): the
// receipts, their customs rows and a cost row read, every line costed and
// written, each receipt's header totals written, in one transaction; then
// again on the costed lines.
// Usage: KOVRA_BENCH_PORT=3306 [KOVRA_BENCH_HOST=127.0.0.1] goods_import_bench [receipts] [lines]
//    or: KOVRA_BENCH_SOCKET=/path/mysqld.sock goods_import_bench ...
#include "bench_server.h"
#include "data/session.h"
#include "data/sql.h"
#include "goods/document.h"
#include "goods/import/costing.h"
#include "support/scenario.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>

#include <cstdio>

using namespace kovra;

namespace {

constexpr int Items = 500;
// Twenty divides the 500 items evenly, so each tariff has 25 items.
constexpr int Tariffs = 20;

QString item(int i) { return QStringLiteral("IT%1").arg(i, 4, 10, QLatin1Char('0')); }
// The remainder is taken here, so callers may pass any item number from zero up: 3 and 23 both
// give "8503".
QString tariff(int i) { return QStringLiteral("85%1").arg(i % Tariffs, 2, 10, QLatin1Char('0')); }

// Gives the three load averages, or "?" where /proc can't be read, so that a missing file does not
// stop the measurement.
QString loadAverage()
{
    QFile f(QStringLiteral("/proc/loadavg"));
    return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()).section(u' ', 0, 2) : QStringLiteral("?");
}

// Wraps the amount so that it is bound as the program's currency type and not as a plain integer.
QVariant money(qint64 units) { return QVariant::fromValue(core::Currency::fromUnits(units)); }

void seed(data::Connection& c, int receipts, int lines)
{
    test::Scenario scenario(c);
    scenario.tenant(1).client(1, QStringLiteral("Клиент")).year(2025).active(1, 2025);
    // The operator and the f02 right given here are repeated by hand in main's session, so a
    // change to one needs the same change to the other.
    scenario.user(QStringLiteral("u1"), QStringLiteral("Оператор"), {QStringLiteral("f02")});
    // The items below use tariffs 1 to 3 in turn: item 0 gets 18 percent, item 1 gets 5, item 2
    // gets 10 and item 3 gets 18 again. Tariff 0 is given to none of them.
    c.exec(QStringLiteral("insert into ddvtarifi (ddvt, ddvp) values (0, 0), (1, 18), (2, 5), (3, 10)"));
    data::Sql parts("insert into parts (knig, grupap, itemno, citemno, opis_item, ddvt, ctarifa) values ");
    for (int i = 0; i < Items; ++i)
        parts = parts + data::Sql(i == 0 ? "(1,1,?,?,?,?,?)" : ",(1,1,?,?,?,?,?)",
                                  {item(i), QStringLiteral("1#1#") + item(i), QStringLiteral("Артикал %1").arg(i),
                                   1 + i % 3, tariff(i)});
    c.exec(parts);
    // Each receipt is number 1 in a warehouse of its own, M1, M2 and so on. What they share is
    // firma 55 and faktura INV-1, which makes them one supplier invoice.
    for (int r = 1; r <= receipts; ++r) {
        const QString mag = QStringLiteral("M%1").arg(r);
        c.exec(data::Sql("insert into mag (knig, client, mag, cmag, vid, f_brzo) values (1,1,?,?,'M',0)",
                         {mag, goods::cmag(1, 1, mag)}));
        const QString key = goods::dokbroj1(QStringLiteral("1#1#2025"), mag, QStringLiteral("uvoz"), 1);
        // iznosdev equals the sum of the lines, each of which has 10 in iznos01: 500 lines give
        // 5,000. The three cost amounts stand on the first receipt alone and are zero on the
        // others.
        c.exec(data::Sql("insert into dok1 (knig, client, godina, kcg, mag, dok, broj, dokbroj1, data, firma, faktura,"
                         " kurs, iznosdev, tros1, tros5, tros8, user_id) values"
                         " (1,1,2025,'1#1#2025',?,'uvoz',1,?,'2025-03-01',55,'INV-1',61.5,?,?,?,?,'u1')",
                         {mag, key, money(lines * 10), money(r == 1 ? 25000 : 0), money(r == 1 ? 4500 : 0),
                          money(r == 1 ? 300 : 0)}));
        // The amount is fixed at 10 while the quantity runs from 1 to 7, so the price of a piece
        // differs from line to line. At least one line is needed, or the statement would end after
        // "values".
        data::Sql rows("insert into dok2 (dokbroj1, knig, client, godina, mag, dok, itemno, citemno, kol0, iznos01)"
                       " values ");
        for (int i = 0; i < lines; ++i)
            rows = rows + data::Sql(i == 0 ? "(?,1,1,2025,?,'uvoz',?,?,?,10)" : ",(?,1,1,2025,?,'uvoz',?,?,?,10)",
                                    {key, mag, item(i % Items), QStringLiteral("1#1#") + item(i % Items), 1 + i % 7});
        // The lines must be stored before the customs rows, which are summed from them by tariff.
        // With 500 lines a tariff has 25 lines, so iznoseur is 250, carina is 1,537.5 before
        // rounding, ddv is 3,000 and ddv5 is 750.
        c.exec(rows);
        // The tariffs' customs rows, as the refresh keeps them.
        c.exec(data::Sql("insert into uvoz2 (knig, client, godina, dokbroj1, vid, ctarifa, iznoseur, carina, ddv, ddv5)"
                         " select 1, 1, 2025, a.dokbroj1, 1, p.ctarifa, sum(a.iznos01), round(sum(a.iznos01) * 6.15),"
                         " round(sum(a.iznos01) * 12), round(sum(a.iznos01) * 3)"
                         " from dok2 a join parts p on (p.citemno=a.citemno) where a.dokbroj1=? group by p.ctarifa",
                         {key}));
    }
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int receipts = argc > 1 ? std::atoi(argv[1]) : 10;
    const int lines = argc > 2 ? std::atoi(argv[2]) : 500;
    const auto conn = bench::schemaDatabase(QStringLiteral("kovra_goods_import_bench"));
    if (!conn)
        return 2;
    seed(*conn, receipts, lines);

    data::Rights rights(QHash<QString, int>{{QStringLiteral("f02"), 1}});
    // The session is filled by hand, with no login, so its numbers and user must be those that
    // seed stored.
    data::Session s;
    s.knig = 1;
    s.client = 1;
    s.godina = 2025;
    s.userId = QStringLiteral("u1");
    s.rights = rights;
    s.liveServer = true;
    // Only the first receipt's key is passed to the costing; the others have to be found from it.
    // The arguments must match those seed used for receipt 1.
    const QString first = goods::dokbroj1(QStringLiteral("1#1#2025"), QStringLiteral("M1"), QStringLiteral("uvoz"), 1);

    const QString loadBefore = loadAverage();
    // Nothing is seeded again between the rounds, so the second one works on lines that already
    // hold the first one's results.
    for (const char* round : {"first", "again"}) {
        const double cpu0 = bench::cpuMs();
        QElapsedTimer t;
        t.start();
        const goods::CostingRun run = goods::costImport(*conn, s, first);
        const double ms = double(t.nsecsElapsed()) / 1e6;
        std::printf("%s: %d receipts, %d lines costed in %.0f ms (client CPU %.0f ms)\n", round, run.receipts,
                    run.lines, ms, bench::cpuMs() - cpu0);
        // A full run reports 10 times 500, or 5,000 lines. Fewer would mean that some receipts of
        // the invoice were not reached from the first; the bench then ends with 1 and skips the
        // second round.
        if (run.lines != receipts * lines)
            return 1;
    }
    std::printf("load average before: %s, after: %s\n", qPrintable(loadBefore), qPrintable(loadAverage()));
    return 0;
}
