// "Освежи состојба за обезбеденост" of a work order of 500 material lines
// over a client-year of 2,000,000 document lines (receipts, issues and
// transfers over 2,000 items and four warehouses, plus the requisitions,
// reservations and purchase orders of 200 work orders), with the stock of
// every (warehouse, item) pair in the cache. The first refresh prices the
// lines that have no price at the warehouse price; later ones keep them.
// KOVRA_BENCH_REUSE=1 keeps the database an earlier run seeded and takes the
// order lines' prices off again, so that the first refresh is measured anew.
// With [entered] > 0 it then writes that many receipt lines into the
// client-year through the goods writer, 20 a document, each document's lines
// in one unit (the upkeep of dok2's keys on a table of this size), and takes
// them out again.
//
//   KOVRA_BENCH_PORT=<loopback port> production_coverage_bench [lines] [runs] [entered]
//
// [runs] -1 leaves the refreshes out (the line entry alone).

#include "bench_server.h"
#include "goods/documents.h"
#include "goods/guards.h"
#include "production/ordermaterials.h"

#include <QElapsedTimer>

#include <cstdio>

using namespace kovra;

namespace {

constexpr int Items = 2000;
constexpr int Warehouses = 4;
constexpr int OrderLines = 500;
const QString Kcg = QStringLiteral("1#1#2025");

QString item(int i) { return QStringLiteral("IT%1").arg(i % Items, 5, 10, QLatin1Char('0')); }
QString mag(int i) { return QStringLiteral("M%1").arg(i % Warehouses + 1); }

void seedDocuments(data::Connection& c, int total)
{
    const char* kinds[] = {"prd", "isk", "pren", "trbp", "rez", "pord"};
    bench::BatchInsert heads(c, "INSERT INTO dok1 (knig, client, godina, kcg, mag, dok, broj, dokbroj1, data, orderno,"
                                " rezerv) VALUES ");
    bench::BatchInsert lines(c, "INSERT INTO dok2 (dokbroj1, knig, client, godina, mag, dok, itemno, itemno2, kol0,"
                                " pobaruva_m1) VALUES ");
    int done = 0;
    for (int doc = 0; done < total; ++doc) {
        // One document in ten belongs to a work order.
        const bool order = doc % 10 == 9;
        const QString dok = QLatin1String(order ? kinds[3 + doc / 10 % 3] : kinds[doc % 3]);
        const QString m = mag(doc);
        const QString key = Kcg + u'#' + m + u'#' + dok + u'#' + QString::number(doc);
        const QString code = order ? QStringLiteral("%1-25S").arg(doc / 10 % 200 + 1) : QString();
        heads.add(data::Sql("(1,1,2025,?,?,?,?,?,?,?,?)", {Kcg, m, dok, doc, key, QDate(2025, 1, 1).addDays(doc % 360),
                                                         code, dok == u"rez" ? 1 : 0}));
        for (int l = 0; l < 20 && done < total; ++l, ++done)
            lines.add(data::Sql("(?,1,1,2025,?,?,?,'GP',?,?)",
                                {key, m, dok, item(doc * 20 + l * 7), 1 + done % 7, 12 * (1 + done % 7)}));
    }
    heads.finish();
    lines.finish();
}

// The client-year: items, the stock cache, the documents and the measured
// order with its lines, none of them priced.
void seed(data::Connection& c, int total)
{
    c.exec("INSERT INTO clients (knig, client, cl_ime, fl6) VALUES (1, 1, 'Клиент', 1)", {});
    c.exec("INSERT INTO aktivni (knig, client, godina, zk) VALUES (1, 1, 2025, 0)", {});
    bench::BatchInsert parts(c, "INSERT INTO parts (knig, grupap, kn_pgr, itemno, citemno, opis_item, em, cena0)"
                                " VALUES ");
    parts.add(data::Sql("(1,1,'1#1','GP','1#1#GP','Производ','бр.',0)"));
    for (int i = 0; i < Items; ++i)
        parts.add(data::Sql("(1,1,'1#1',?,?,?,'кг',?)",
                            {item(i), QStringLiteral("1#1#") + item(i), QStringLiteral("Сировина %1").arg(i), 5 + i % 90}));
    parts.finish();
    bench::BatchInsert stock(c, "INSERT INTO zaliha (knig, client, godina, mag, itemno, kolicina, kcg, kcgmi) VALUES ");
    for (int w = 0; w < Warehouses; ++w)
        for (int i = 0; i < Items; ++i)
            stock.add(data::Sql("(1,1,2025,?,?,?,?,?)",
                                {mag(w), item(i), (i * 13 + w) % 400, Kcg, Kcg + u'#' + mag(w) + u'#' + item(i)}));
    stock.finish();
    seedDocuments(c, total);
    c.exec("INSERT INTO rn_nalog (knig, client, godina, rn_vid, norderno, orderno, corderno, orderno2, itemno,"
           " citemno, plankol, user_id) VALUES (1,1,2025,'S',1,'1-25S','1#1#2025#1-25S','1-25S','GP','1#1#GP',"
           "40,'bench')",
           {});
    bench::BatchInsert ml(c, "INSERT INTO rn_sostav (knig, client, godina, orderno, corderno, red, itemno2, citemno2,"
                             " mag, kcgmi, kol1, rezerva, cel, cena) VALUES ");
    for (int i = 0; i < OrderLines; ++i)
        ml.add(data::Sql("(1,1,2025,'1-25S','1#1#2025#1-25S',?,?,?,?,?,?,5,?,0)",
                         {10 * (i + 1), item(i * 3), QStringLiteral("1#1#") + item(i * 3), mag(i),
                          Kcg + u'#' + mag(i) + u'#' + item(i * 3), QStringLiteral("0.%1").arg(i % 9 + 1), i % 2}));
    ml.finish();
}

// `count` receipt lines written through goods::Documents, 20 a document (the
// headers by SQL beforehand, numbered from 1,000,000 on), then removed; the
// milliseconds the lines took.
double enterLines(data::Connection& c, const data::Session& s, int count)
{
    const int documents = (count + 19) / 20;
    auto key = [](int doc) { return Kcg + u'#' + mag(doc) + QStringLiteral("#prd#") + QString::number(doc); };
    bench::BatchInsert heads(c, "INSERT INTO dok1 (knig, client, godina, kcg, mag, dok, broj, dokbroj1, data) VALUES ");
    for (int d = 0; d < documents; ++d)
        heads.add(data::Sql("(1,1,2025,?,?,'prd',?,?,?)",
                            {Kcg, mag(1000000 + d), 1000000 + d, key(1000000 + d), QDate(2025, 1, 1).addDays(d % 360)}));
    heads.finish();
    QElapsedTimer t;
    t.start();
    int done = 0;
    for (int d = 0; d < documents; ++d) {
        const QString dokbroj1 = key(1000000 + d);
        std::vector<goods::Columns> rows;
        for (int l = 0; l < 20 && done < count; ++l, ++done) {
            const int q = 1 + done % 7;
            rows.push_back({{"knig", 1},         {"client", 1},           {"godina", 2025},
                            {"mag", mag(1000000 + d)}, {"dok", QStringLiteral("prd")},     {"dokbroj1", dokbroj1},
                            {"itemno", item(d * 20 + l * 7)}, {"citemno", QStringLiteral("1#1#") + item(d * 20 + l * 7)},
                            {"kol0", q},         {"kol_vl", q},           {"cena01", 12},
                            {"dolguva_m1", 12 * q}});
        }
        goods::Documents(c, goods::documentRule(s, goods::GuardedTab::Incoming, dokbroj1, false)).addLines(rows);
    }
    const double ms = double(t.nsecsElapsed()) / 1e6;
    c.exec(data::Sql("delete l from dok2 l join dok1 h on (h.dokbroj1=l.dokbroj1) where (h.kcg=?) and (h.broj>=1000000)",
                     {Kcg}));
    c.exec(data::Sql("delete from dok1 where (kcg=?) and (broj>=1000000)", {Kcg}));
    return ms;
}

} // namespace

int main(int argc, char** argv)
{
    const int total = argc > 1 ? std::atoi(argv[1]) : 2000000;
    const int runs = argc > 2 ? std::atoi(argv[2]) : 3;
    const int entered = argc > 3 ? std::atoi(argv[3]) : 0;
    const bool reuse = qEnvironmentVariable("KOVRA_BENCH_REUSE") == QStringLiteral("1");
    auto conn = bench::schemaDatabase(QStringLiteral("kovra_production_coverage_bench"), reuse);
    if (!conn)
        return 2;
    data::Connection& c = *conn;
    QElapsedTimer t;
    t.start();
    if (reuse)
        c.exec("update rn_sostav set cena=0, iznos=0 where (corderno='1#1#2025#1-25S')", {});
    else
        seed(c, total);
    std::printf("%s %d document lines and %d order lines in %.1f s\n", reuse ? "reused" : "seeded", total, OrderLines,
                double(t.elapsed()) / 1000);

    const data::Session s = bench::benchSession({"f06", "f02"});
    production::ChangeSwitches sw;
    sw.mozePromeni = true;
    production::OrderMaterials materials(c, s, sw);
    std::vector<double> times;
    for (int r = 0; r < runs + 1; ++r) {
        int shown = 0;
        t.restart();
        materials.refresh(QStringLiteral("1#1#2025#1-25S"), [&](int, int) { ++shown; });
        const double ms = double(t.nsecsElapsed()) / 1e6;
        std::printf("refresh %d%s: %.0f ms, %d progress steps\n", r + 1, r == 0 ? " (prices the lines)" : "", ms, shown);
        if (r > 0)
            times.push_back(ms);
    }
    if (runs >= 0)
        std::printf("median refresh of %d lines over %d document lines: %.0f ms (load %s)\n", OrderLines, total,
                    bench::median(times), qPrintable(bench::loadAverage()));
    if (entered > 0) {
        const double ms = enterLines(c, s, entered);
        std::printf("%d receipt lines through the goods writer, 20 a document: %.1f s, %.0f lines/s (load %s)\n", entered,
                    ms / 1000, entered / (ms / 1000), qPrintable(bench::loadAverage()));
    }
    return 0;
}
