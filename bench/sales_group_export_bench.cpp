// "Export 2 Excel на група" over a year of issues: 2,000 issues of 10 lines
// each in warehouse M1 over 200 items, the list walked by period and number
// range, every line of every counted issue written to one workbook with its
// header's values, and the workbook saved, as the outgoing tab's bulk tool
// does.
// Usage: KOVRA_BENCH_PORT=3306 [KOVRA_BENCH_HOST=127.0.0.1] sales_group_export_bench [documents] [lines]
//    or: KOVRA_BENCH_SOCKET=/path/mysqld.sock sales_group_export_bench ...
#include "bench_server.h"
#include "data/query.h"
#include "data/session.h"
#include "data/sql.h"
#include "data/transaction.h"
#include "office/workbook.h"
#include "sales/exportdocs.h"
#include "support/scenario.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cstdio>

using namespace kovra;

namespace {

// Seeded items are numbered from 0 to kItems - 1, and the lines wrap round at this number, so
// every line's item exists in parts.
const int kItems = 200;
// Starts every document key in seed() and is also the value the list is filtered by in main(), so
// the two cannot drift apart.
const QString kKcg = QStringLiteral("1#1#2025");

QString item(int i) { return QStringLiteral("IT%1").arg(i, 4, 10, QLatin1Char('0')); }

// Writes the items in one statement, then for each document a header and one insert holding all of
// its lines.
void seed(data::Connection& c, int documents, int lines)
{
    test::Scenario scenario(c);
    scenario.tenant(1).client(1, QStringLiteral("Клиент")).year(2025).active(1, 2025);
    c.exec(QStringLiteral("insert into mag (knig, client, mag, cmag, vid, cgrupa) values (1,1,'M1','1#1#M1','M','1')"));
    c.exec(QStringLiteral("insert ignore into dok (dok, dok_opis, vid) values ('isk', 'Испратница', 2)"));
    // The statement grows by one value group an item, its parameters carried along with the text;
    // every group but the first starts with a comma.
    data::Sql parts("insert into parts (knig, grupap, kn_pgr, itemno, citemno, opis_item, em) values ");
    for (int i = 0; i < kItems; ++i)
        parts = parts + data::Sql(i == 0 ? "(1,1,'1#1',?,?,?,'бр.')" : ",(1,1,'1#1',?,?,?,'бр.')",
                                  {item(i), QStringLiteral("1#1#") + item(i), QStringLiteral("Артикал %1").arg(i)});
    c.exec(parts);
    for (int d = 1; d <= documents; ++d) {
        // Document 7 gets the key "1#1#2025#M1#isk#7", which its header and lines share.
        const QString key = kKcg + QStringLiteral("#M1#isk#") + QString::number(d);
        // The dates stay within 2025 for any number of documents: d = 359 gives 26 December and d
        // = 360 is back at 1 January. Dates therefore don't rise with the numbers once there are
        // 360 documents.
        c.exec(data::Sql("insert into dok1 (knig, client, godina, kcg, mag, cmag, dok, broj, dokbroj1, data, firma,"
                         " faktura, orderno, datafak) values (1,1,2025,?,'M1','1#1#M1','isk',?,?,?,5,?,'RN-1','/25')",
                         {kKcg, d, key, QDate(2025, 1, 1).addDays(d % 360), QStringLiteral("%1-25").arg(d)}));
        data::Sql values("insert into dok2 (dokbroj1, knig, client, godina, mag, dok, itemno, citemno, kol0, kol_iz,"
                         " cena01, iznos01, cena02, iznos02, ddvp, itemno2) values ");
        for (int l = 0; l < lines; ++l) {
            // Steps of 7 share no factor with 200, so a document repeats an item only after 200
            // lines. Document 1 with 10 lines takes items 10, 17, 24 and so on up to 73.
            const QString it = item((d * lines + l * 7) % kItems);
            values = values + data::Sql(l == 0 ? "(?,1,1,2025,'M1','isk',?,?,2,2,10,20,11.8,23.6,18,'M')"
                                               : ",(?,1,1,2025,'M1','isk',?,?,2,2,10,20,11.8,23.6,18,'M')",
                                        {key, it, QStringLiteral("1#1#") + it});
        }
        c.exec(values);
    }
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int documents = argc > 1 ? std::atoi(argv[1]) : 2000;
    const int lines = argc > 2 ? std::atoi(argv[2]) : 10;
    const auto conn = bench::schemaDatabase(QStringLiteral("kovra_sales_group_export_bench"));
    if (!conn)
        return 2;
    {
        // One transaction for the whole seeding, as a commit after each of the two inserts a
        // document would make it much slower. The block ends it before the timed part begins.
        data::Transaction seeding(*conn);
        seed(*conn, documents, lines);
        seeding.commit();
    }
    const data::Session s = bench::benchSession({"f02"});
    // Removes the folder, and the saved workbook with it, when main() returns.
    QTemporaryDir out;
    QElapsedTimer t;
    // Seeding is left out; opening the list, walking it, building the workbook and saving it all
    // count.
    t.start();
    // The outgoing list as the tab reads it, walked over the whole year.
    data::Query list;
    list.setConnection(conn.get());
    list.setSql(QStringList{"select dokbroj1, broj, data, nfakt from dok1",
                            "where (kcg=:kcg) and (mag='M1') and (dok='isk') and (dokbroj1>'') order by broj"});
    list.setReadOnly(true);
    list.setParam(QStringLiteral("kcg"), kKcg);
    list.open();
    // Both limits are wide enough to take in every seeded document: the whole year, and numbers up
    // to 99999.
    const sales::BulkRange range{QDate(2025, 1, 1), QDate(2025, 12, 31), 0, 99999};
    QStringList keys;
    // The column is looked up by name once, not again for every row.
    const int key = list.fieldByName(QStringLiteral("dokbroj1"))->index();
    // The chosen rows are turned into document keys, in the order of the walk, because the
    // workbook is built from keys and not from the list itself.
    for (int row : sales::bulkRows(list, range, "broj", false))
        keys << list.valueAt(row, key).toString();
    int shown = 0;
    // The callback counts its calls for the printed number of documents. Since the count is at
    // least 1 after the increment, it returns true each time.
    const office::Workbook wb = sales::groupWorkbook(*conn, s, QStringLiteral("M1"), QStringLiteral("isk"), range, keys,
                                                     {}, [&](qint64) { return ++shown > 0; });
    wb.saveAs(out.filePath(sales::groupWorkbookName()));
    // The clock is read here, after saveAs(), so writing the file is part of the time.
    std::printf("%d documents of %d lines: %lld documents written to %s in %.2f s\n", documents, lines,
                static_cast<long long>(shown), qPrintable(sales::groupWorkbookName()), double(t.nsecsElapsed()) / 1e9);
    return 0;
}
