// The shared item search over 100,000 items of one item group, each with a
// stock row in the searched warehouse and a barcode, every tenth with
// colour/size barcodes: a two-word search, an exact code, an item barcode
// and a colour/size barcode, the best of 20 runs each.
// Usage: KOVRA_BENCH_PORT=3306 goods_items_bench [items]
//    or: KOVRA_BENCH_SOCKET=/path/mysqld.sock goods_items_bench [items]
#include "bench_server.h"
#include "data/schema.h"
#include "data/sql.h"
#include "goods/dm1_goods.h"
#include "goods/items/dm1_items.h"
#include "goods/items/items.h"
#include "ledger/dm1_ledger.h"
#include "shell/clients.h"
#include "shell/dm1shell.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdio>

using namespace kovra;

namespace {

// The names are UTF-8 bytes and must go through QString::fromUtf8. There are 16 of them, the
// number by which seed divides when it picks a name.
const char* const kNames[] = {"Болт", "Навртка", "Шраф", "Подлошка", "Клин", "Лежиште", "Ремен", "Филтер",
                              "Црево", "Спојка", "Вентил", "Заптивка", "Пружина", "Осигурач", "Кабел", "Прекинувач"};
// The place in this array also gives the size's order in sizes2, from 1 to 4, and the last digit
// of its barcode, from 0 to 3.
const char* const kSizes[] = {"S", "M", "L", "XL"};

QString code(int i) { return QStringLiteral("%1").arg(i, 6, 10, QLatin1Char('0')); }
QString barcode(int i) { return QStringLiteral("531%1").arg(i, 9, 10, QLatin1Char('0')); }
// For item 40 and size 2 this gives "20000000402", 11 digits, while an item barcode has 12 digits
// and starts with 531, and a code has 6. Below a million items, no typed value can therefore match
// two kinds at once.
QString colourBarcode(int i, int s) { return QStringLiteral("2%1%2").arg(i, 9, 10, QLatin1Char('0')).arg(s); }

void seed(data::Connection& c, int items)
{
    c.exec(QStringLiteral("insert into knig (knig) values (1)"));
    c.exec(QStringLiteral("insert into clients (knig, client, cl_ime, grupap, grupaf, colorsize) values (1,1,'Клиент',1,1,1)"));
    c.exec(QStringLiteral("insert into users (knig, user_id, f02) values (1,'u1',1)"));
    // main opens the workstation by the name 'bench', so the two must agree.
    c.exec(QStringLiteral("insert into comp (comp_id, knig, client, godina, grupap, grupaf, kcg, user_id, prod_mp)"
                          " values ('bench',1,1,2025,1,1,'1#1#2025','u1','P1')"));
    c.exec(QStringLiteral("insert into grupaproizv (knig, grupap, grp, grupa_opis, cgrp) values (1,1,'000','Општа','1#1#000')"));
    c.exec(QStringLiteral("insert into sizes1 (vidsize, descr) values ('OB','Облека')"));
    for (int s = 0; s < 4; ++s)
        c.exec(data::Sql("insert into sizes2 (vidsize, isize, red) values ('OB',?,?)", {QLatin1String(kSizes[s]), s + 1}));
    // One statement for each table carries at most 1,000 items, which bounds its size however many
    // items are asked for. With 2,500 items the last batch holds 500.
    const int batch = 1000;
    for (int from = 0; from < items; from += batch) {
        data::Sql parts("insert into parts (knig, grupap, kn_pgr, itemno, citemno, opis_item, grp, cgrp, numitem,"
                        " barkod, zbirno, vidsize, cena1) values ");
        data::Sql stock("insert into zaliha (knig, client, godina, mag, itemno, kolicina, kcg, kcgm, kcgmi, citemno) values ");
        data::Sql colours("insert into barcod_cs (citemno, icolor, isize, kn_pgr, barcod) values ");
        // The colour rows need a separator flag of their own, since one item adds four rows. The
        // flag also keeps a statement without rows from being sent.
        bool anyColour = false;
        for (int i = from; i < std::min(items, from + batch); ++i) {
            const QString itemno = code(i);
            // The name and the number after М repeat every 16 and 97 items, so a given pair comes
            // back every 1,552 items. "Лежиште" with М17 first occurs at item 405 and 65 times
            // among 100,000.
            const QString name = QStringLiteral("%1 М%2 %3").arg(QString::fromUtf8(kNames[i % 16])).arg(i % 97).arg(i / 16 % 500);
            const QString citemno = QStringLiteral("1#1#") + itemno;
            const char* sep = i == from ? "" : ",";
            parts += data::Sql(QByteArray(sep) + "(1,1,'1#1',?,?,?,'000','1#1#000',?,?,?,?,10)",
                               {itemno, citemno, name, goods::numitemOf(itemno), barcode(i),
                                goods::zbirnoOf(name, itemno, QString(), QString()), i % 10 == 0 ? "OB" : ""});
            // The stock row is in M1, the warehouse that main searches.
            stock += data::Sql(QByteArray(sep) + "(1,1,2025,'M1',?,5,'1#1#2025','1#1#2025#M1',?,?)",
                               {itemno, QStringLiteral("1#1#2025#M1#") + itemno, citemno});
            if (i % 10 == 0)
                for (int s = 0; s < 4; ++s) {
                    colours += data::Sql(QByteArray(anyColour ? "," : "") + "(?,'01',?,'1#1',?)",
                                         {citemno, QLatin1String(kSizes[s]), colourBarcode(i, s)});
                    anyColour = true;
                }
        }
        c.exec(parts);
        c.exec(stock);
        if (anyColour)
            c.exec(colours);
    }
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int items = argc > 1 ? std::atoi(argv[1]) : 100000;
    const auto conn = bench::schemaDatabase(QStringLiteral("kovra_items_bench"));
    if (!conn)
        return 2;
    data::Connection& c = *conn;
    QElapsedTimer t;
    t.start();
    {
        // All the rows go in under one transaction, which spares a commit for each statement. It
        // is closed before the tables are analysed.
        data::Transaction seeding(c);
        seed(c, items);
        seeding.commit();
    }
    // Refreshes the index statistics after the bulk insert, so that the server plans the searches
    // for full tables and not for the empty ones it started with.
    c.exec(QStringLiteral("analyze table parts, zaliha, barcod_cs"));
    std::printf("seeded %d items in %.1f s\n", items, double(t.elapsed()) / 1000);

    // Each object takes references to those above it, so the order of these declarations matters,
    // both here and when they are destroyed in reverse.
    shell::Dm1Shell shell;
    shell::Dm1Clients clients{shell};
    ledger::Dm1Ledger ledger{shell};
    goods::Dm1Goods goods{c, shell, clients, ledger};
    goods::Dm1Items search{c, shell, clients, ledger, goods};
    shell.openQcomp(QStringLiteral("bench"), QStringLiteral("1"));
    shell.activation.reopenDatasets(shell.scope());

    struct Case {
        const char* what;
        QString typed;
    };
    // Rounds the middle down to a multiple of ten, because only those items have colour/size
    // barcodes: 100,000 gives 50,000 and 12,345 gives 6,170. The items 3 and 7 further on are
    // plain ones.
    const int probe = items / 2 / 10 * 10;
    const Case cases[] = {
        {"two words", QStringLiteral("лежиште м17")},
        {"exact code", code(probe + 3)},
        {"item barcode", barcode(probe + 7)},
        {"colour/size barcode", colourBarcode(probe, 2)},
    };
    for (const Case& k : cases) {
        int result = 0;
        const double ms = bench::best(20, [&] { result = search.barajPart(QStringLiteral("M1"), k.typed, 1, QString()); });
        // The rows are counted only when the search ends in a list. For any other result 1 is
        // printed without counting, so the result code, not this figure, tells how the search
        // ended.
        const int rows = result == goods::SeveralByWords ? search.Qnajpart.recordCount() : 1;
        std::printf("%-20s result %d, %3d rows: %7.2f ms\n", k.what, result, rows, ms);
    }
    return 0;
}
