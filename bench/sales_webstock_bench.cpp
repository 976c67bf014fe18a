// The web shop's stock file: 30,000 items over three warehouses, from a
// client-year of 300,000 document lines (receipts, issues, transfers between
// the warehouses and reserving orders), written as the CSV and as the JSON
// lines of the connector's API mode.
// Usage: KOVRA_BENCH_PORT=3306 [KOVRA_BENCH_HOST=127.0.0.1] sales_webstock_bench [lines] [items]
//    or: KOVRA_BENCH_SOCKET=/path/mysqld.sock sales_webstock_bench ...
#include "bench_server.h"
#include "core/paths.h"
#include "data/sql.h"
#include "data/transaction.h"
#include "goods/reports/dm1_goods_reports.h"
#include "ledger/openitems/dm1_openitems.h"
#include "sales/webshop.h"
#include "shell/dm1shell.h"
#include "support/scenario.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>

using namespace kovra;

namespace {

// The task row in main names warehouses 1, 2 and 3 literally, so a change here must be made there
// too.
constexpr int Warehouses = 3;

QString item(int i) { return QStringLiteral("IT%1").arg(i, 6, 10, QLatin1Char('0')); }
// Turns an index from 0 into a warehouse code from 1: mag(0) is "1", mag(2) is "3".
QString mag(int i) { return QStringLiteral("%1").arg(i + 1); }

// Fills the items, then documents whose kind and warehouse both follow from the document number,
// so the same arguments give the same rows on each run.
void seed(data::Connection& c, int lines, int items)
{
    test::Scenario scenario(c);
    scenario.tenant(1).client(1, QStringLiteral("Клиент")).year(2025).active(1, 2025);
    scenario.workstation(QStringLiteral("ws1"), {{QStringLiteral("grupap"), 1},
                                                 {QStringLiteral("grupaf"), 1},
                                                 {QStringLiteral("kcg"), QStringLiteral("1#1#2025")}});
    // Has to follow the scenario, which creates the client; before it there would be no such row
    // to update.
    c.exec(QStringLiteral("update clients set rezerv=1"));
    for (int from = 0; from < items; from += 1000) {
        data::Sql parts("insert into parts (knig, grupap, itemno, citemno, opis_item, cena0, cena1, barkod) values ");
        // The comma in the item name gives the CSV writer a field that holds its own kind of
        // punctuation. cena0 and cena1 differ by one, 15 and 14 for item 5, so the two can be told
        // apart in the output.
        for (int i = from; i < std::min(items, from + 1000); ++i)
            parts = parts + data::Sql(i == from ? "(1,1,?,?,?,?,?,?)" : ",(1,1,?,?,?,?,?,?)",
                                      {item(i), QStringLiteral("1#1#") + item(i), QStringLiteral("Артикал, број %1").arg(i),
                                       QVariant::fromValue(core::Currency::fromUnits(10 + i % 90)),
                                       QVariant::fromValue(core::Currency::fromUnits(9 + i % 90)),
                                       QStringLiteral("531%1").arg(i, 9, 10, QLatin1Char('0'))});
        c.exec(parts);
    }
    const QString kcg = QStringLiteral("1#1#2025");
    // prd stands twice, so two documents in five are receipts. Five kinds against three warehouses
    // share no factor, so 15 documents in a row pair each entry with each warehouse.
    const char* kinds[] = {"prd", "isk", "pren", "prd", "porac"};
    int doc = 0;
    for (int done = 0; done < lines; ++doc) {
        const QString dok = QLatin1String(kinds[doc % 5]);
        const QString m = mag(doc % Warehouses);
        const QString key = kcg + u'#' + m + u'#' + dok + u'#' + QString::number(doc);
        // Only a transfer names a second warehouse, the next one round: document 2 is a pren from
        // "3" to "1".
        c.exec(data::Sql("insert into dok1 (knig, client, godina, kcg, mag, dok, broj, dokbroj1, data, mag2, valuta2) values"
                         " (1,1,2025,?,?,?,?,?,?,?,?)",
                         {kcg, m, dok, doc, key, QDate(2025, 1, 1).addDays(doc % 360),
                          dok == u"pren" ? mag((doc + 1) % Warehouses) : QString(), QDate(2025, 1, 1).addDays(doc % 360)}));
        data::Sql values("insert into dok2 (dokbroj1, knig, client, godina, mag, dok, itemno, kol0, kol_vl, kol_iz, kol_vl2)"
                         " values ");
        // done counts lines over all documents and stops the inner loop early, so the last
        // document may have fewer than 20.
        for (int l = 0; l < 20 && done < lines; ++l, ++done) {
            const bool in = dok == u"prd";
            const bool moves = dok != u"porac";
            const QVariant kol = QVariant::fromValue(core::Currency::fromUnits(1 + done % 7));
            const QVariant z = QVariant::fromValue(core::Currency());
            // kol0 is filled for each kind, the others by direction. For a quantity of 3, prd sets
            // kol_vl to 3, isk sets kol_iz, pren sets both kol_iz and kol_vl2, and porac leaves
            // all three at z.
            values = values + data::Sql(l == 0 ? "(?,1,1,2025,?,?,?,?,?,?,?)" : ",(?,1,1,2025,?,?,?,?,?,?,?)",
                                        {key, m, dok, item((doc * 20 + l * 7) % items), kol, in ? kol : z,
                                         moves && !in ? kol : z, dok == u"pren" ? kol : z});
        }
        c.exec(values);
    }
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int lines = argc > 1 ? std::atoi(argv[1]) : 300000;
    const int items = argc > 2 ? std::atoi(argv[2]) : 30000;
    const auto conn = bench::schemaDatabase(QStringLiteral("kovra_sales_webstock_bench"));
    if (!conn)
        return 2;
    QElapsedTimer t;
    t.start();
    {
        data::Transaction seeding(*conn);
        seed(*conn, lines, items);
        seeding.commit();
    }
    std::printf("seeded %d lines of %d items in %.1f s\n", lines, items, double(t.elapsed()) / 1000);

    // Holds the stock file and is deleted with its contents on return. Being declared before the
    // shell and the shop, it is destroyed after them.
    QTemporaryDir work;
    core::paths::setWorkDir(work.path());
    shell::Dm1Shell shell;
    // Pins the shell's time to noon on 30 June 2025, inside the seeded year, so its clock does not
    // vary with the day the bench is run.
    shell.clock = [] { return QDateTime(QDate(2025, 6, 30), QTime(12, 0)); };
    shell.openQcomp(QStringLiteral("ws1"), QStringLiteral("1"));
    shell.activation.reopenDatasets(shell.session());
    shell.activation.runActivationSteps(false);
    // Each object is passed to a later one, openitems to reports and reports to shop, so this
    // order must stay.
    ledger::Dm1OpenItems openitems{*conn};
    goods::Dm1GoodsReports reports{*conn, shell, openitems};
    sales::WebShop shop{*conn, shell, reports};
    // The tenant and client, and the workstation name, match the session opened above; the file
    // goes into the temporary folder.
    conn->exec(data::Sql("insert into web_task (kn_cli, comp_id, vocas, mag, mag2, mag3, imefajl) values ('1#1', 'ws1',"
                         " '09:00', '1', '2', '3', ?)",
                         {QDir(work.path()).filePath(QStringLiteral("zaliha.csv"))}));
    shop.openTasks();
    for (int api = 0; api <= 1; ++api) {
        conn->exec(data::Sql("update web_task set api=?", {api}));
        // The update goes to the table directly, so the tasks are opened again to read the new api
        // value. That happens before the timer restarts and is not counted.
        shop.openTasks();
        t.restart();
        shop.writeStockFile();
        const double ms = double(t.nsecsElapsed()) / 1e6;
        // Both modes write to the same path, so the size is taken before the next pass. A size of
        // 0 can also mean that no file was there.
        const qint64 size = QFileInfo(QDir(work.path()).filePath(QStringLiteral("zaliha.csv"))).size();
        // The item count is the one asked for on the command line, not one read back from the
        // file.
        std::printf("%s stock file: %d items, %lld bytes in %.0f ms\n", api ? "JSON" : "CSV", items, size, ms);
    }
    return 0;
}
