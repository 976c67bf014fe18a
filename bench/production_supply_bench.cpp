// Purchasing a plan of 50 work orders with 40 materials each (2,000
// material lines over 400 materials from 20 suppliers): "Превземи
// сировини" into an empty plan document, then "Генерирај нарачки" (the
// first run makes the orders, later runs update them), and the trims
// workbook of the plan with 4 designs per order (200 rows, a basic
// material with a picture on every row).
//
//   KOVRA_BENCH_PORT=<loopback port> production_supply_bench [runs]

#include "bench_server.h"
#include "office/workbook.h"
#include "production/supplyorders.h"
#include "production/trimsworkbook.h"

#include <QElapsedTimer>
#include <QImage>
#include <QTemporaryDir>

#include <cstdio>

using namespace kovra;

namespace {

// Fills a bench schema and times three steps on it: taking a plan's materials, generating its
// supplier orders, and filling its trims workbook. seed() writes parts, suppliers, work orders and
// the plan header, tied together by the Kcg and Plan keys. main() writes the pictures and the
// workbook template to a temporary folder, which the seeded part rows point into. The take has to
// come before the generation, because the update between them prices the plan lines that the take
// leaves in dok2.
constexpr int Orders = 50;
constexpr int MaterialsPerOrder = 40;
constexpr int Materials = 400;
constexpr int Suppliers = 20;
constexpr int Designs = 4;
const QString Kcg = QStringLiteral("1#1#2025");
const QString Plan = QStringLiteral("1#1#2025#M1#plpor#1");

// The index wraps at Materials, so a sum past the end still names a seeded part: item(407) gives
// MT0007.
QString item(int i) { return QStringLiteral("MT%1").arg(i % Materials, 4, 10, QLatin1Char('0')); }

void seed(data::Connection& c, const QString& pictures)
{
    bench::BatchInsert parts(c, "INSERT INTO parts (knig, grupap, kn_pgr, itemno, citemno, opis_item, em, url) VALUES ");
    // Parts 200 apart share a picture: parts 5 and 205 both point at p5.png. The modulus must
    // match the number of images main() writes.
    for (int i = 0; i < Materials; ++i)
        parts.add(data::Sql("(1,1,'1#1',?,?,?,'м',?)", {item(i), QStringLiteral("1#1#") + item(i),
                                                      QStringLiteral("Материјал %1").arg(i),
                                                      pictures + QStringLiteral("/p%1.png").arg(i % 200)}));
    parts.finish();
    bench::BatchInsert firmi(c, "INSERT INTO firmi (kn_fgr, firma, cfirma, fir_ime, drz_sif) VALUES ");
    // Suppliers 4, 8, 12, 16 and 20 get 276 and the other fifteen get 807, so the data holds two
    // values of drz_sif.
    for (int f = 1; f <= Suppliers; ++f)
        firmi.add(data::Sql("('1#1',?,?,?,?)", {f, QStringLiteral("1#1#%1").arg(f), QStringLiteral("Добавувач %1").arg(f),
                                              f % 4 ? QStringLiteral("807") : QStringLiteral("276")}));
    firmi.finish();
    bench::BatchInsert orders(c, "INSERT INTO rn_nalog (knig, client, godina, rn_vid, norderno, orderno, corderno,"
                                 " plan_broj, opis1, model, data_kraj) VALUES ");
    bench::BatchInsert lines(c, "INSERT INTO rn_sostav (knig, client, godina, corderno, red, itemno2, citemno2, kol1,"
                                " kol2, rezerva, cel, osnoven, contrast, sbf) VALUES ");
    bench::BatchInsert tex(c, "INSERT INTO tex_nalog (knig, client, godina, rn_vid, corderno, nsize) VALUES ");
    bench::BatchInsert designs(c, "INSERT INTO tex_dezeni (knig, client, godina, rn_vid, corderno, ndez, kol0, kol1,"
                                  " kol2, kol3) VALUES ");
    for (int o = 1; o <= Orders; ++o) {
        const QString code = QStringLiteral("%1-25S").arg(o);
        // Order 7 gets the key 1#1#2025#7-25S. Its material lines, tex_nalog row and designs
        // repeat this key as corderno, which is what joins them to the order.
        const QString key = Kcg + u'#' + code;
        orders.add(data::Sql("(1,1,2025,'S',?,?,?,1,?,?,'2025-06-30')",
                             {o, code, key, QStringLiteral("Модел %1").arg(o), QStringLiteral("M%1").arg(o)}));
        tex.add(data::Sql("(1,1,2025,'S',?,3)", {key}));
        for (int d = 1; d <= Designs; ++d)
            designs.add(data::Sql("(1,1,2025,'S',?,?,60,20,20,20)", {key, d}));
        for (int m = 0; m < MaterialsPerOrder; ++m)
            lines.add(data::Sql("(1,1,2025,?,?,?,?,'1.25',?,3,0,?,?,?)",
                                {key, 10 * (m + 1), item(o * 7 + m * 9), QStringLiteral("1#1#") + item(o * 7 + m * 9),
                                 75 + m % 20, m == 0 ? 1 : 0, m == 1 ? 1 : 0,
                                 m == 2 ? QStringLiteral("S") : m == 3 ? QStringLiteral("B") : QString()}));
    }
    orders.finish();
    lines.finish();
    tex.finish();
    designs.finish();
    // The plan header gets no dok2 lines here. Its plan_broj of 1 is the number every seeded order
    // carries.
    c.exec(data::Sql("INSERT INTO dok1 (knig, client, godina, kcg, mag, dok, broj, dokbroj1, rn_vid, plan_broj)"
                     " VALUES (1,1,2025,?,'M1','plpor',1,?,'S',1)",
                     {Kcg, Plan}));
}

} // namespace

int main(int argc, char** argv)
{
    const int runs = argc > 1 ? std::atoi(argv[1]) : 3;
    auto conn = bench::schemaDatabase(QStringLiteral("kovra_production_supply_bench"));
    if (!conn)
        return 2;
    data::Connection& c = *conn;
    // Holds the pictures, the template and the output. The folder is deleted when this object goes
    // out of scope, so it must outlive every fill().
    QTemporaryDir dir;
    for (int p = 0; p < 200; ++p) {
        QImage image(240, 160, QImage::Format_RGB32);
        image.fill(QColor::fromHsv(p % 360, 180, 220));
        image.save(dir.filePath(QStringLiteral("p%1.png").arg(p)));
    }
    office::Workbook wb;
    wb.sheet(1).cell(1, 1) = QStringLiteral("Master for Fabric Trims");
    const QString templatePath = dir.filePath(production::TrimsWorkbook::templateName());
    wb.saveAs(templatePath);
    seed(c, dir.path());

    const data::Session s = bench::benchSession({"f02", "f06"});
    production::SupplyOrders supply(c, s);
    QElapsedTimer t;
    t.start();
    const int taken = supply.takeMaterials(Plan, QStringLiteral("S"));
    // Every material to order from its supplier at a price.
    c.exec(data::Sql("UPDATE dok2 SET kol_por=kol0, cena01=2.5, nb2=1+iddok2 % ? WHERE dokbroj1=?", {Suppliers, Plan}));
    // The reading covers the take and the update together. The update spreads lines over suppliers
    // 1 to 20 by row id: id 20 gives 1 and id 41 gives 2.
    const double takeMs = double(t.nsecsElapsed()) / 1e6;
    std::vector<double> generate;
    // Makes one pass more than runs, because the first generation is reported apart. With the
    // default of 3 there are four passes, and the median is taken over the last three.
    for (int r = 0; r <= runs; ++r) {
        t.restart();
        const production::SupplyOrders::Generated g = supply.generateOrders(Plan);
        const double ms = double(t.nsecsElapsed()) / 1e6;
        std::printf("generate %d: %.0f ms, %d orders (%d new), %d lines\n", r + 1, ms, g.orders, g.created, g.lines);
        generate.push_back(ms);
    }
    std::printf("take %d materials of %d order lines: %.0f ms; first generation %.0f ms, later median %.0f ms\n", taken,
                Orders * MaterialsPerOrder, takeMs, generate.front(),
                bench::median(std::vector<double>(generate.begin() + 1, generate.end())));

    std::vector<double> trims;
    for (int r = 0; r < runs; ++r) {
        t.restart();
        int reached = 0;
        // Each run builds a new TrimsWorkbook and writes to the same output name. The callback
        // only counts its calls, which gives the "orders shown" figure.
        const production::TrimsWorkbook::Result res = production::TrimsWorkbook(c, s).fill(
            Plan, templatePath, dir.filePath(production::TrimsWorkbook::outputName(1)), [&](const QString&) { ++reached; });
        const double ms = double(t.nsecsElapsed()) / 1e6;
        std::printf("trims %d: %.0f ms, %d rows, %d pictures, %d orders shown\n", r + 1, ms, res.rows, res.pictures,
                    reached);
        trims.push_back(ms);
    }
    std::printf("median trims workbook: %.0f ms (load %s)\n", bench::median(trims), qPrintable(bench::loadAverage()));
    return 0;
}
