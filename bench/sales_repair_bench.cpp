// "Рекалку- лирај ги излезните цени" over a month of issues: 1,000 unposted
// issues of 10 lines each in warehouse M1 (price basis 1), over 200 items
// priced in group 1, every line's warehouse price computed and written, one
// transaction per document, as the outgoing tab's walk from the first
// document of the list does.
// Usage: KOVRA_BENCH_PORT=3306 [KOVRA_BENCH_HOST=127.0.0.1] sales_repair_bench [documents] [lines]
//    or: KOVRA_BENCH_SOCKET=/path/mysqld.sock sales_repair_bench ...
#include "bench_server.h"
#include "data/session.h"
#include "data/sql.h"
#include "data/transaction.h"
#include "sales/price_repair.h"
#include "support/scenario.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdio>

using namespace kovra;

namespace {

// Has no factor in common with the step of 7 used in seed, so a document of up to 200 lines has no
// item twice.
const int kItems = 200;
// Tenant, client and year, as set up by the scenario in seed; it is also the start of each
// document key.
const QString kKcg = QStringLiteral("1#1#2025");

QString item(int i) { return QStringLiteral("IT%1").arg(i, 4, 10, QLatin1Char('0')); }

// Returns the document keys in the order they were inserted, which is the order main hands them to
// the repricing. Needs at least one line a document, since the dok2 statement would otherwise end
// after "values".
QStringList seed(data::Connection& c, int documents, int lines)
{
    test::Scenario scenario(c);
    scenario.tenant(1).client(1, QStringLiteral("Клиент")).year(2025).active(1, 2025);
    // cgrupa 1 goes with cena1, the one price column filled for the items below.
    c.exec(QStringLiteral("insert into mag (knig, client, mag, cmag, vid, cgrupa) values (1,1,'M1','1#1#M1','M','1')"));
    data::Sql parts("insert into parts (knig, grupap, kn_pgr, itemno, citemno, opis_item, cena1) values ");
    for (int i = 0; i < kItems; ++i)
        parts = parts + data::Sql(i == 0 ? "(1,1,'1#1',?,?,?,?)" : ",(1,1,'1#1',?,?,?,?)",
                                  {item(i), QStringLiteral("1#1#") + item(i), QStringLiteral("Артикал %1").arg(i),
                                   QVariant::fromValue(core::Currency::fromUnits(10 + i % 50))});
    c.exec(parts);
    QStringList keys;
    for (int d = 1; d <= documents; ++d) {
        const QString key = kKcg + QStringLiteral("#M1#isk#") + QString::number(d);
        keys << key;
        // Dates stay within 1 to 30 March: document 29 falls on the 30th and document 30 is back
        // on the 1st.
        c.exec(data::Sql("insert into dok1 (knig, client, godina, kcg, mag, cmag, dok, broj, dokbroj1, data) values"
                         " (1,1,2025,?,'M1','1#1#M1','isk',?,?,?)",
                         {kKcg, d, key, QDate(2025, 3, 1).addDays(d % 30)}));
        // No price column is named here, so the lines start without a price from the seed and the
        // timed call has them to compute.
        data::Sql values("insert into dok2 (dokbroj1, knig, client, godina, mag, dok, itemno, citemno, kol0, kol_iz)"
                         " values ");
        for (int l = 0; l < lines; ++l) {
            // With 10 lines, document 1 takes items 10, 17, 24 up to 73 and document 2 starts at
            // 20; the remainder wraps past item 199.
            const QString it = item((d * lines + l * 7) % kItems);
            values = values + data::Sql(l == 0 ? "(?,1,1,2025,'M1','isk',?,?,2,2)" : ",(?,1,1,2025,'M1','isk',?,?,2,2)",
                                        {key, it, QStringLiteral("1#1#") + it});
        }
        c.exec(values);
    }
    return keys;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int documents = argc > 1 ? std::atoi(argv[1]) : 1000;
    const int lines = argc > 2 ? std::atoi(argv[2]) : 10;
    const auto conn = bench::schemaDatabase(QStringLiteral("kovra_sales_repair_bench"));
    if (!conn)
        return 2;
    // Declared outside the block because the keys outlive the seeding transaction.
    QStringList keys;
    {
        data::Transaction seeding(*conn);
        keys = seed(*conn, documents, lines);
        seeding.commit();
    }
    // The session comes straight from the bench helper, so seed writes no workstation record and
    // no shell is started.
    const data::Session s = bench::benchSession({"f02"});
    // Started after the seeding and the session, so only the repricing is measured.
    QElapsedTimer t;
    t.start();
    const sales::RepairOutcome out = sales::repriceDocuments(*conn, s, keys, sales::RepairScope::AllLines);
    // The first two numbers are what was asked for, the next three what the call reports;
    // comparing them shows whether the whole list was repriced.
    std::printf("%d documents of %d lines: %d written, %d lines priced, %d skipped in %.2f s\n", documents, lines,
                out.documents, out.lines, out.skipped, double(t.nsecsElapsed()) / 1e9);
    return 0;
}
