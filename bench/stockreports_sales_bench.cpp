// The sales analysis of a year with 2,000,000 outgoing lines to 5,000
// buyers (the buyers, the first buyer's items and documents, the regions),
// the value of a warehouse with 500,000 movements day by day, and a fill of
// the monthly sales workbook.
// Usage: KOVRA_BENCH_PORT=3306 stockreports_sales_bench [lines] [buyers] [movements]
//    or: KOVRA_BENCH_SOCKET=/path/mysqld.sock stockreports_sales_bench ...
#include "bench_server.h"

#include "core/currency.h"
#include "data/fields.h"
#include "data/schema.h"
#include "data/session.h"
#include "data/sql.h"
#include "data/transaction.h"
#include "stockreports/monthlysales.h"
#include "stockreports/salesanalysis.h"
#include "stockreports/warehousevalue.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cstdio>

using namespace kovra;

namespace {

// Serves as the year's key in dok1, as the prefix of each document key and as the filter of the
// measured queries. It has to agree with the tenant, client and year set in the session.
const QString Kcg = QStringLiteral("1#1#2025");

// Documents of 200 lines of `dok` in warehouse `mag`, partner by document.
void seedDocuments(data::Connection& c, const QString& mag, const char* dok, int lines, int partners, int first)
{
    // Any kind other than prd is booked as outgoing, so a new incoming kind would have to be added
    // here.
    const bool out = QByteArray(dok) != "prd";
    int doc = first;
    for (int done = 0; done < lines; ++doc) {
        // Partners are numbered from 1 and taken in turn: with 5,000 of them, documents 0 and 5000
        // both go to partner 1. Zero partners gives firma 0 and avoids a division by zero.
        const int firma = partners > 0 ? 1 + doc % partners : 0;
        // Warehouse, kind and number together make the key unique, so separate calls may start
        // from the same number.
        const QString key = Kcg + u'#' + mag + u'#' + QLatin1String(dok) + u'#' + QString::number(doc);
        // The day offset stays below 360, which keeps the dates between 1 January and 26 December
        // and so inside the year that is queried.
        c.exec(data::Sql("insert into dok1 (knig, client, godina, kcg, mag, dok, broj, dokbroj1, data, firma, cfirma,"
                         " dolguva_f, kmc_id) values (1,1,2025,?,?,?,?,?,?,?,?,?,?)",
                         {Kcg, mag, QLatin1String(dok), doc, key, QDate(2025, 1, 1).addDays(doc % 360), firma,
                          QStringLiteral("1#1#%1").arg(firma), 2500, QStringLiteral("K%1").arg(doc % 7)}));
        data::Sql values("insert into dok2 (dokbroj1, knig, client, godina, mag, dok, itemno, kol0, kol_vl, kol_iz,"
                         " iznos1, iznos2, cena02, dolguva_m1, pobaruva_m1) values ");
        for (int l = 0; l < 200 && done < lines; ++l, ++done) {
            const QString kol = QString::number(1 + done % 7);
            // The item number wraps at 5,000, the count of items main inserts, and is written
            // without padding as it is there. Both places must use the same form and count for the
            // lines to find their items.
            values += data::Sql(l == 0 ? "(?,1,1,2025,?,?,?,?,?,?,12.5,12.5,12.5,?,?)"
                                       : ",(?,1,1,2025,?,?,?,?,?,?,12.5,12.5,12.5,?,?)",
                                {key, mag, QLatin1String(dok), QStringLiteral("IT%1").arg((doc * 131 + l) % 5000), kol,
                                 out ? QStringLiteral("0") : kol, out ? kol : QStringLiteral("0"),
                                 out ? QStringLiteral("0") : kol, out ? kol : QStringLiteral("0")});
        }
        c.exec(values);
    }
}

// Keeps the fractions of a millisecond that a whole-millisecond reading would drop.
double msSince(const QElapsedTimer& t) { return double(t.nsecsElapsed()) / 1e6; }

} // namespace

// Seeds a sales warehouse S and a movement warehouse V, then takes the median of three runs for
// each of the sales analysis, the regions, the warehouse value and the monthly workbook.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const int lines = argc > 1 ? std::atoi(argv[1]) : 2000000;
    const int buyers = argc > 2 ? std::atoi(argv[2]) : 5000;
    const int movements = argc > 3 ? std::atoi(argv[3]) : 500000;
    // With a kept database the three arguments seed nothing and only appear in the printed lines,
    // so they should repeat those of the run that filled it.
    const bool reuse = qEnvironmentVariableIsSet("KOVRA_BENCH_REUSE");
    const auto conn = bench::schemaDatabase(QStringLiteral("kovra_stockreports_sales_bench"), reuse);
    if (!conn)
        return 2;
    data::Connection& c = *conn;
    QElapsedTimer t;
    t.start();
    // An empty dok1 is the sign that seeding is needed; a kept database with documents in it skips
    // the whole block.
    if (c.scalar(QStringLiteral("select count(*) from dok1")).toLongLong() == 0) {
        data::Transaction seeding(c);
        // The schema may already hold these kinds, in which case only vid is set and the existing
        // description stays.
        c.exec(QStringLiteral("insert into dok (dok, dok_opis, vid) values ('isk','Испратница',2),('prd','Приемница',1)"
                              " on duplicate key update vid=values(vid)"));
        // Buyers are numbered from 1, matching the partner numbers in seedDocuments, and sent
        // 1,000 to a statement: 2,500 buyers make batches of 1,000, 1,000 and 500.
        for (int from = 1; from <= buyers; from += 1000) {
            data::Sql firmi("insert into firmi (knig, grupaf, kn_fgr, firma, cfirma, fir_ime, fir_reon, fir_mesto, zbirno)"
                            " values ");
            for (int f = from; f < std::min(buyers + 1, from + 1000); ++f)
                firmi += data::Sql(f == from ? "(1,1,'1#1',?,?,?,?,?,?)" : ",(1,1,'1#1',?,?,?,?,?,?)",
                                   {f, QStringLiteral("1#1#%1").arg(f), QStringLiteral("Купувач %1").arg(f),
                                    QStringLiteral("R%1").arg(f % 30), QStringLiteral("Место %1").arg(f % 90),
                                    QStringLiteral("KUPUVAC %1").arg(f, 5, 10, QLatin1Char('0'))});
            c.exec(firmi);
        }
        // The count is fixed because the seeded lines refer to items 0 to 4,999 whatever the
        // arguments are.
        for (int from = 0; from < 5000; from += 1000) {
            data::Sql parts("insert into parts (knig, grupap, kn_pgr, itemno, citemno, opis_item, grp, cgrp, brend) values ");
            for (int i = from; i < from + 1000; ++i)
                parts += data::Sql(i == from ? "(1,1,'1#1',?,?,?,?,?,?)" : ",(1,1,'1#1',?,?,?,?,?,?)",
                                   {QStringLiteral("IT%1").arg(i), QStringLiteral("1#1#IT%1").arg(i),
                                    QStringLiteral("Производ %1").arg(i), QStringLiteral("G%1").arg(i % 40),
                                    QStringLiteral("1#1#G%1").arg(i % 40), QStringLiteral("B%1").arg(i % 25)});
            c.exec(parts);
        }
        // By default 2,000,000 lines make 10,000 documents, which is two for each of the 5,000
        // buyers.
        seedDocuments(c, QStringLiteral("S"), "isk", lines, buyers, 0);
        seedDocuments(c, QStringLiteral("V"), "prd", movements / 2, 0, 0);
        // Takes what the halving left over, so an odd count is kept whole: 7 movements are 3 in
        // and 4 out. Numbering from 1,000,000 keeps these apart from the receipts of the same
        // warehouse.
        seedDocuments(c, QStringLiteral("V"), "isk", movements - movements / 2, 0, 1000000);
        seeding.commit();
    }
    c.exec(QStringLiteral("analyze table dok1, dok2, firmi"));
    std::printf("seeded %d outgoing lines to %d buyers and %d movements in %.1f s (load %s)\n", lines, buyers,
                movements, double(t.elapsed()) / 1000, qPrintable(bench::loadAverage()));

    // Filled by hand because no shell is started here; the values are those the seeded rows carry.
    data::Session s;
    s.knig = 1;
    s.client = 1;
    s.godina = 2025;
    s.grupap = 1;
    s.grupaf = 1;
    stockreports::SalesAnalysis analysis(c);
    stockreports::SalesFilter f;
    f.kcg = Kcg;
    f.kn_pgr = s.kn_pgr();
    f.knig = 1;
    f.kinds = stockreports::salesKinds(true, true, true, true, false);
    f.d1 = QDate(2025, 1, 1);
    f.d2 = QDate(2025, 12, 31);
    std::vector<double> refresh, regions;
    for (int run = 0; run < 3; ++run) {
        t.restart();
        analysis.openBuyers(f);
        // The buyer's key comes from the row openBuyers leaves current, so that call has to come
        // first. Items and documents are then opened for this one buyer, and all three opens count
        // as one refresh.
        const QString first = data::text(analysis.Mizlezni_fir, "cfirma");
        analysis.openItems(f, first);
        analysis.openDocuments(f, first);
        refresh.push_back(msSince(t));
        t.restart();
        analysis.openRegions(f);
        regions.push_back(msSince(t));
    }
    // The record counts are those of the last run, as the datasets are reopened each time.
    std::printf("sales analysis \"Рефреш\" (%d buyers, the first one's %d items and %d documents): median %.0f ms;"
                " regions %.0f ms (load %s)\n",
                analysis.Mizlezni_fir.recordCount(), analysis.Mizlezni_mat.recordCount(),
                analysis.Mizlezni_doks.recordCount(), bench::median(refresh), bench::median(regions),
                qPrintable(bench::loadAverage()));

    std::vector<double> value;
    int days = 0;
    for (int run = 0; run < 3; ++run) {
        t.restart();
        // Only the number of rows is kept, so the returned values are built within the measured
        // time and then dropped.
        days = int(stockreports::warehouseValue(c, Kcg, QStringLiteral("V"), QDate(2025, 1, 1), QDate(2025, 12, 31),
                                                core::Currency::fromUnits(1))
                       .size());
        value.push_back(msSince(t));
    }
    std::printf("warehouse value of a year with %d movements: median %.0f ms (%d rows) (load %s)\n", movements,
                bench::median(value), days, qPrintable(bench::loadAverage()));

    // The folder and the workbooks in it are deleted when this object goes out of scope, so it has
    // to outlive the fills.
    QTemporaryDir out;
    stockreports::MonthlyJob job;
    job.mag = QStringLiteral("S");
    job.magName = QStringLiteral("Продавница");
    job.clientName = QStringLiteral("Клиент");
    job.year = 2025;
    // Documents whose number modulo 360 is 59 to 89 fall in March, so the month holds roughly
    // 31/360 of the sales lines.
    job.month = 3;
    job.monthName = QStringLiteral("Март");
    job.templatePath = QDir(data::templatesDir()).filePath(QStringLiteral("Analiza na prodazba.xlsx"));
    job.outputFolder = out.path();
    job.eurRate = core::Currency::fromString(QStringLiteral("61.5"));
    // One object serves all three fills, so its construction is not part of the measured time.
    stockreports::MonthlySales sales(c, s);
    std::vector<double> fill;
    for (int run = 0; run < 3; ++run) {
        t.restart();
        stockreports::fillMonthlyWorkbook(sales, job);
        fill.push_back(msSince(t));
    }
    std::printf("monthly sales workbook of March: median %.0f ms (load %s)\n", bench::median(fill),
                qPrintable(bench::loadAverage()));
    return 0;
}
