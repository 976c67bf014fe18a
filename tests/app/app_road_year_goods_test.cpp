// The year of a small firm with a warehouse, on the installation a first
// start makes: flour and sugar bought at changing prices over the year, sold
// on dispatch notes, a buyer's return, a transfer to a second warehouse, and
// biscuits made of both by a work order from their bill of materials (the
// raw materials issued by the requisition pulled from the bill in the
// material-records window, the biscuits received at the cost the
// requisition gives). Then the in/out lists of the year's end and of
// mid-year, the opening/in/out lists of the year's second part, the
// warehouses' financial cards and the stock cards, through the services and
// through the window (its workbooks read back, the card's print), the
// production calculation printed, the cached stock, the postings of the
// production documents with the stock account against the lists, and the
// stock carried into the next year. Every figure is checked against the
// calculation written beside it.
//
// The warehouse values at moving average cost, in date order:
//
//   A1 flour (M1)                    quantity  value    average
//   15-01 receipt 100 × 20.00          100     2000.00   20.00
//   10-02 invoice  40 × 20.00           60     1200.00   20.00
//   05-04 receipt  60 × 26.00          120     2760.00   23.00
//   20-05 requisition 20 × 23.00       100     2300.00   23.00
//   01-07 invoice  30 × 23.00           70     1610.00   23.00
//   10-07 return    5 × 23.00           75     1725.00   23.00
//   01-09 transfer 25 × 23.00 to M3     50     1150.00   23.00
//   15-10 receipt  50 × 25.00          100     2400.00   24.00
//   20-11 invoice  60 × 24.00           40      960.00   24.00
//
//   A2 sugar (M1)
//   15-01 receipt  50 × 40.00           50     2000.00   40.00
//   03-03 receipt  30 × 48.00           80     3440.00   43.00
//   20-05 requisition 8 × 43.00         72     3096.00   43.00
//   15-08 invoice  32 × 43.00           40     1720.00   43.00
//
//   B1 biscuits (M2): 40 received on 20-05 at the materials issued for them,
//   460.00 + 344.00 = 804.00, 20.10 each; 15 sold on 10-06 at 20.10.

#include "app/bootstrap.h"
#include "app/datamodules.h"
#include "app/installdata.h"
#include "books/openingstock.h"
#include "core/formats.h"
#include "data/editcontext.h"
#include "data/fields.h"
#include "goods/f_vi.h"
#include "goods/posting/posting.h"
#include "ledger/reports/reps.h"
#include "ledger/journal/posting.h"
#include "ledger/posting/scheme.h"
#include "office/desktop.h"
#include "office/sheet_reader.h"
#include "production/boms.h"
#include "production/f_vi_production.h"
#include "production/ordermaterials.h"
#include "production/workorders.h"
#include "report/preview.h"
#include "shell/glaven0.h"
#include "stockreports/engine.h"
#include "stockreports/f_vi_stockcard.h"
#include "stockreports/f_vi_stockreviews.h"
#include "stockreports/stockcard.h"
#include "stockreports/stocklists.h"
#include "support/program_run.h"
#include "support/qt_print.h"
#include "support/recording_desktop.h"
#include "support/scenario.h"
#include "support/testdb.h"
#include "support/written_workbook.h"
#include "support/ui_harness.h"
#include "road_start.h"
#include "road_support.h"

#include <QTabBar>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

using namespace kovra;
using core::Currency;

namespace {

using namespace test::road;

constexpr int Year = 2026;   // the business year of the first start

class RoadYearGoodsTest : public test::road::RoadStartTest {
protected:
    QString text(const char* sql, const QVariantList& values = {})
    {
        return conn().scalar(data::Sql(sql, values)).toString();
    }

    // A first start: the installation's data, tenant 1 with its first
    // client, the administrator logged in. The warehouse M1 of flour A1
    // (18 %) and sugar A2 (5 %), the goods warehouse M2 of biscuits B1
    // (18 %), received from production at the cost of their materials
    // (price basis 1, which the costing needs; the biscuits have no price
    // of group 1, so they leave at average cost), and the second warehouse
    // M3; the supplier 55 and the buyer 56.
    void SetUp() override
    {
        RoadStartTest::SetUp();
        firstStart(Year);
        if (HasFatalFailure())
            return;
        test::Scenario(conn(), s)
            .warehouse(QStringLiteral("M1"), {QStringLiteral("prd"), QStringLiteral("povd"), QStringLiteral("isk"),
                                              QStringLiteral("pren"), QStringLiteral("trbp"), QStringLiteral("popis")})
            .warehouse(QStringLiteral("M2"), {QStringLiteral("prp"), QStringLiteral("isk"), QStringLiteral("popis")})
            .warehouse(QStringLiteral("M3"), {QStringLiteral("popis")})
            .partner(55, QStringLiteral("Добавувач"), {{"fir_smetka1", SupplierAccount}})
            .partner(56, QStringLiteral("Купувач"), {{"fir_smetka1", BuyerAccount}})
            .item(QStringLiteral("A1"), QStringLiteral("Брашно"), 1)
            .item(QStringLiteral("A2"), QStringLiteral("Шеќер"), 2)
            .item(QStringLiteral("B1"), QStringLiteral("Бисквит"), 1);
        conn().exec(QStringLiteral("update mag set mag_opis=concat('Магацин ', mag), cgrupa=if(mag='M2', 1, 0)"));
        conn().exec(QStringLiteral("update mag_dok set vidkn=upper(dok) where dok in ('prd', 'isk')"));
        // The warehouses' list read again, as the window reads it when it opens.
        app::DM1->goods.Qmag.close();
        app::DM1->goods.Qmag.open();
        app::DM1->goods.vlezSwitches = {true, true};
        app::DM1->goods.izlezSwitches = {true, true};
    }

    void expectFigures(const QString& dokbroj1, std::initializer_list<Figure> figures)
    {
        test::road::expectFigures(conn(), dokbroj1, figures);
    }
    // A document's lines as "item quantity warehouse-price value-in value-out".
    QStringList documentLines(const QString& dokbroj1)
    {
        QStringList out;
        auto rs = conn().query(data::Sql("select itemno, kol0, cena_m1, dolguva_m1, pobaruva_m1 from dok2 where dokbroj1=?"
                                         " order by iddok2",
                                         {dokbroj1}));
        while (rs.next())
            out << QStringLiteral("%1 %2 %3 %4 %5")
                       .arg(rs.text(0), rs.amount(1).toString(2), rs.amount(2).toString(2), rs.amount(3).toString(2),
                            rs.amount(4).toString(2));
        return out;
    }

    // The rows of the stock-list table: "item in out balance debit credit
    // value price", with the opening quantity and value in front for the
    // opening/in/out list.
    static QStringList stockRows(bool opening = false)
    {
        QStringList out;
        data::MemTable& t = app::DM1->goods.Mvlezizlez;
        for (t.first(); !t.eof(); t.next()) {
            QStringList row{data::F(t, "itemno")->asString()};
            QList<const char*> fields{"kvlez", "kizlez", "ksaldo", "dolguva", "pobaruva", "saldo", "cena"};
            if (opening) {
                fields.prepend("kdolguva0");
                fields.prepend("kvlez0");
            }
            for (const char* f : fields)
                row << data::F(t, f)->asCurrency().toString(2);
            out << row.join(u' ');
        }
        return out;
    }
    stockreports::StockListFilter filter(const char* mag, QDate d1, QDate d2)
    {
        stockreports::StockListFilter f;
        f.mag = QLatin1String(mag);
        f.d1 = d1;
        f.d2 = d2;
        f.me1 = core::dateText(d1);
        f.me2 = core::dateText(d2);
        return f;
    }
    // The card's rows as "date kind in out other-warehouse value-in
    // value-out price".
    static QStringList cardRows(data::Dataset& card)
    {
        QStringList rows;
        for (card.first(); !card.eof(); card.next())
            rows << QStringLiteral("%1 %2 %3 %4 %5 %6 %7 %8")
                        .arg(data::F(card, "data")->asDate().toString(QStringLiteral("dd-MM")),
                             data::F(card, "dok")->asString(), data::F(card, "vlez")->asCurrency().toString(2),
                             data::F(card, "izlez")->asCurrency().toString(2), data::F(card, "mag2")->asString(),
                             data::F(card, "dolguva")->asCurrency().toString(2),
                             data::F(card, "pobaruva")->asCurrency().toString(2),
                             data::F(card, "cena")->asCurrency().toString(2));
        return rows;
    }

    // A click on the row of a list that shows `value` in its column `column`.
    static void pick(ui::DBGrid* grid, const QString& value, int column = 0)
    {
        const QStringList rows = test::gridRows(grid);
        for (int r = 0; r < rows.size(); ++r)
            if (rows[r].section(u'|', column, column).trimmed() == value) {
                test::clickCell(grid, r, column);
                return;
            }
        ADD_FAILURE() << "no row " << qPrintable(value) << " in " << qPrintable(rows.join(u'\n'));
    }
    // A click on the tab `page` of `tabs`.
    static void openTab(QTabWidget* tabs, int page)
    {
        QTabBar* bar = tabs->tabBar();
        QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->tabRect(page).center());
        test::processEvents();
        ASSERT_EQ(tabs->currentIndex(), page);
    }
    // A box: everything in it replaced by `text`, then left with Tab.
    static void fill(QWidget* box, const QString& text)
    {
        test::focus(box);
        test::pressKey(box, Qt::Key_A, Qt::ControlModifier);
        test::typeInto(box, text);
        test::leave(box);
    }

    // The text lines of the last preview of the report form, page by page.
    static QStringList previewLines()
    {
        QStringList lines;
        const report::PreviewWindow* preview = ledger::f_reps ? ledger::f_reps->lastPreview() : nullptr;
        for (int i = 0; preview && i < preview->report().pageCount(); ++i)
            lines += preview->report().pageText(i);
        return lines;
    }
    // Whether `lines` hold `run` one after another.
    static bool holds(const QStringList& lines, const QStringList& run)
    {
        for (qsizetype i = 0; i + run.size() <= lines.size(); ++i)
            if (lines.mid(i, run.size()) == run)
                return true;
        return false;
    }

};

TEST_F(RoadYearGoodsTest, AYearOfAWarehouseWithAWorkOrderToItsStockListsAndCards)
{
    goods::Dm1Goods& goods = app::DM1->goods;
    goods::Tf_vi* vi = goods::f_vi;
    ASSERT_NE(vi, nullptr);
    shell::Glaven0->moduleButton(QStringLiteral("B_materijalno"))->click();
    test::showActive(vi);

    // ---- January to April: both materials bought at their first prices,
    // flour sold, then sugar and flour bought again at higher prices.
    const QString r1 = enterReceipt(QStringLiteral("M1"), QStringLiteral("prd"), QDate(Year, 1, 15),
                                    {55, QStringLiteral("ВФ-1")}, {{"A1", "100", "20"}, {"A2", "50", "40"}});
    expectFigures(r1, {{"osn1", "2000"},          // 100 × 20.00
                       {"ddv1", "360"},           // 18 % of 2000
                       {"osn2", "2000"},          // 50 × 40.00
                       {"ddv2", "100"},           // 5 % of 2000
                       {"dolguva_m1", "4000"},    // into stock at purchase price: 2000 + 2000
                       {"pobaruva_f", "4460"}});  // owed to the supplier: 4000 + 360 + 100
    // 40 × A1 at 35.40 with VAT, 30.00 without.
    const QString i1 = enterIssue(QStringLiteral("M1"), QStringLiteral("isk"), QDate(Year, 2, 10), {56},
                                  {{"A1", "40", "35.40"}});
    expectFigures(i1, {{"osn1", "1200"},          // 40 × 30.00
                       {"ddv1", "216"},           // 18 % of 1200
                       {"dolguva_f", "1416"},     // the buyer owes 1200 + 216
                       {"pobaruva_m1", "800"}});  // out at the average 20.00: 40 × 20.00
    const QString r2 = enterReceipt(QStringLiteral("M1"), QStringLiteral("prd"), QDate(Year, 3, 3),
                                    {55, QStringLiteral("ВФ-2")}, {{"A2", "30", "48"}});
    expectFigures(r2, {{"dolguva_m1", "1440"}, {"pobaruva_f", "1512"}});   // 30 × 48.00; + 5 % 72
    const QString r3 = enterReceipt(QStringLiteral("M1"), QStringLiteral("prd"), QDate(Year, 4, 5),
                                    {55, QStringLiteral("ВФ-3")}, {{"A1", "60", "26"}});
    // 60 × 26.00; its VAT 18 % of 1560 = 280.80 in whole denars, as the
    // header keeps its totals.
    expectFigures(r3, {{"dolguva_m1", "1560"}, {"ddv1", "281"}, {"pobaruva_f", "1841"}});

    // ---- The biscuits' bill: a batch of 10 takes 5 kg of flour and 2 kg
    // of sugar from M1; per biscuit 0.5 and 0.2.
    const production::BomSwitches bomWindow{true, false};   // its window's "Може промени"
    production::Boms boms(conn(), s, bomWindow);
    const qint64 bill = boms.addHead(QStringLiteral("B1"), QString(), Currency::fromUnits(10));
    for (auto [component, kol2] : {std::pair{"A1", "5"}, {"A2", "2"}}) {
        production::BomLine l;
        l.itemno2 = QLatin1String(component);
        l.kol2 = cur(kol2);
        boms.saveLine(bill, l);
    }
    // Its unit price at the warehouse's prices of 20 May: (5 × 23.00 +
    // 2 × 43.00) / 10 = (115.00 + 86.00) / 10.
    EXPECT_EQ(boms.unitPrice(bill, QDate(Year, 5, 20)), cur("20.10"));

    // ---- The work order for 40 biscuits, its materials taken from the
    // bill: 40 × 0.5 = 20 kg of flour and 40 × 0.2 = 8 kg of sugar.
    production::ChangeSwitches may;
    may.mozePromeni = may.mozeNov = true;
    production::NewOrder order;
    order.rn_vid = QStringLiteral("S");
    order.itemno = QStringLiteral("B1");
    order.plankol = Currency::fromUnits(40);
    const QString corderno = production::WorkOrders(conn(), s, may).create(order);
    const QString orderno = text("select orderno from rn_nalog where corderno=?", {corderno});
    EXPECT_EQ(orderno, QStringLiteral("1-26S"));
    production::OrderMaterials materials(conn(), s, may);
    EXPECT_EQ(materials.fromBom(corderno), QString());
    auto orderLines = [&] {
        QStringList out;
        auto rs = conn().query(data::Sql("select itemno2, mag, kol1, kol, cena, iznos from rn_sostav where corderno=?"
                                         " order by red",
                                         {corderno}));
        while (rs.next())
            out << QStringLiteral("%1 %2 %3 %4 %5 %6")
                       .arg(rs.text(0), rs.text(1), rs.amount(2).toString(2), rs.amount(3).toString(2),
                            rs.amount(4).toString(2), rs.amount(5).toString(2));
        return out;
    };
    EXPECT_EQ(orderLines(), (QStringList{"A1 M1 0.50 20.00 0.00 0.00", "A2 M1 0.20 8.00 0.00 0.00"}));

    // ---- 20 May: the 40 biscuits received into M2 on the order, then, in
    // the window's "Производство" of the receipts tab, "Може промени",
    // "Земи колку има" unticked and "Повлечи сировини од составници": the
    // requisition from the bill and the receipt's cost from it.
    const QString made = enterReceipt(QStringLiteral("M2"), QStringLiteral("prp"), QDate(Year, 5, 20),
                                      {0, {}, orderno}, {{"B1", "40"}});
    auto* pages = production::ProductionPages::of(*vi);
    ASSERT_NE(pages, nullptr);
    openTab(vi->PG1, goods::Tf_vi::PageIncoming);
    openTab(vi->PageControl2, 1);
    if (!vi->CheckBox3->isChecked())
        test::click(vi->CheckBox3);
    test::click(pages->CheckBox47);
    ASSERT_TRUE(pages->Button11->isEnabled());
    test::click(pages->Button11);
    EXPECT_TRUE(dialogs().messages().isEmpty()) << qPrintable(dialogs().messages().join(u'\n'));
    const QString requisition =
        text("select dokbroj1 from dok1 where dok='trbp' and orderno=? and kcg=?", {orderno, s.kcg()});
    ASSERT_FALSE(requisition.isEmpty());
    EXPECT_EQ(text("select concat_ws(' ', mag, data) from dok1 where dokbroj1=?", {requisition}),
              QStringLiteral("M1 2026-05-20"));   // from the bill's warehouse, dated as the receipt
    // Raw materials down by 40 × norm at their average prices.
    EXPECT_EQ(documentLines(requisition), (QStringList{"A1 20.00 23.00 0.00 460.00",     // 20 × 23.00
                                                       "A2 8.00 43.00 0.00 344.00"}));   // 8 × 43.00
    EXPECT_EQ(test::gridRows(pages->DBGrid23).size(), 1);
    EXPECT_EQ(pages->Label93->text(), QStringLiteral("804,00"));   // 460 + 344
    // The product up by 40 at the cost of what was issued for it: 804 / 40.
    EXPECT_EQ(documentLines(made), (QStringList{"B1 40.00 20.10 804.00 0.00"}));
    expectFigures(made, {{"dolguva_m1", "804"}});
    EXPECT_EQ(text("select format(cena01, 2) from dok2 where dokbroj1=?", {made}), QStringLiteral("20.10"));
    // "Повлечи од требовници": the order's lines take what was issued.
    EXPECT_EQ(materials.fromRequisitions(corderno), 2);
    EXPECT_EQ(orderLines(), (QStringList{"A1 M1 0.50 20.00 23.00 460.00", "A2 M1 0.20 8.00 43.00 344.00"}));
    EXPECT_EQ(text("select vr_materijal from rn_nalog where corderno=?", {corderno}), QStringLiteral("804"));
    // "Печати произв. калкулација": the receipt with its cost, per product
    // the raw materials issued for it with their norm (issued / received),
    // price and value, and the requisition.
    test::click(pages->Button32);
    const QStringList calculation = previewLines();
    for (const QStringList& run : {QStringList{"Работен налог 1-26S", "Маг. M2", "Број 1"},
                                   QStringList{"20.05.2026", "Вкупно 804,00"},
                                   QStringList{"B1", "Бисквит", "", "", "", "40", "бр.", "20,10", "804,00"},
                                   QStringList{"M1", "A1", "Брашно ", "", "20", "бр.", "0,5", "23,00", "460,00"},
                                   QStringList{"M1", "A2", "Шеќер ", "", "8", "бр.", "0,2", "43,00", "344,00"},
                                   QStringList{"Требовница", "Маг. M1", "Број 1", "20.05.2026", "Вкупно 804,00"}})
        EXPECT_TRUE(holds(calculation, run)) << qPrintable(run.join(u'|')) << '\n' << qPrintable(calculation.join(u'|'));
    // "материј. потреб. требув.": per material the need of the 40 received
    // (40 × 5 / 10 and 40 × 2 / 10), what was requisitioned and the
    // difference.
    test::click(pages->Label298);
    const QStringList needs = previewLines();
    for (const QStringList& run : {QStringList{"B1", "Бисквит", "", "M1", "A1", "Брашно", "40", "20", "20", "0"},
                                   QStringList{"B1", "Бисквит", "", "M1", "A2", "Шеќер", "40", "8", "8", "0"}})
        EXPECT_TRUE(holds(needs, run)) << qPrintable(run.join(u'|')) << '\n' << qPrintable(needs.join(u'|'));

    // ---- June to November: biscuits sold, flour sold, returned,
    // transferred and bought at its third price, sugar sold.
    const QString i2 = enterIssue(QStringLiteral("M2"), QStringLiteral("isk"), QDate(Year, 6, 10), {56},
                                  {{"B1", "15", "47.20"}});
    // 15 × 20.10 = 301.50 out of stock; the header keeps it in whole
    // denars.
    EXPECT_EQ(documentLines(i2), QStringList{"B1 15.00 20.10 0.00 301.50"});
    expectFigures(i2, {{"osn1", "600"}, {"pobaruva_m1", "302"}});   // 15 × 40.00
    const QString i3 = enterIssue(QStringLiteral("M1"), QStringLiteral("isk"), QDate(Year, 7, 1), {56},
                                  {{"A1", "30", "35.40"}});
    expectFigures(i3, {{"pobaruva_m1", "690"}});      // 30 × 23.00
    // The buyer returns 5 kg at the price they left at.
    const QString back = enterReceipt(QStringLiteral("M1"), QStringLiteral("povd"), QDate(Year, 7, 10), {56},
                                      {{"A1", "5", "23"}});
    expectFigures(back, {{"dolguva_m1", "115"}});     // 5 × 23.00
    const QString i4 = enterIssue(QStringLiteral("M1"), QStringLiteral("isk"), QDate(Year, 8, 15), {56},
                                  {{"A2", "32", "63"}});
    expectFigures(i4, {{"osn2", "1920"},              // 32 × 60.00
                       {"ddv2", "96"},                // 5 % of 1920
                       {"pobaruva_m1", "1376"}});     // 32 × 43.00
    const QString moved = enterIssue(QStringLiteral("M1"), QStringLiteral("pren"), QDate(Year, 9, 1),
                                     {0, {}, {}, QStringLiteral("M3")}, {{"A1", "25"}});
    // Out of M1 and into M3 at the average 23.00.
    EXPECT_EQ(text("select concat_ws(' ', format(pobaruva_m1, 2), format(cena_m2, 2), format(dolguva_m2, 2))"
                   " from dok2 where dokbroj1=?",
                   {moved}),
              QStringLiteral("575.00 23.00 575.00"));
    const QString r4 = enterReceipt(QStringLiteral("M1"), QStringLiteral("prd"), QDate(Year, 10, 15),
                                    {55, QStringLiteral("ВФ-4")}, {{"A1", "50", "25"}});
    expectFigures(r4, {{"dolguva_m1", "1250"}});      // 50 × 25.00
    const QString i5 = enterIssue(QStringLiteral("M1"), QStringLiteral("isk"), QDate(Year, 11, 20), {56},
                                  {{"A1", "60", "35.40"}});
    expectFigures(i5, {{"pobaruva_m1", "1440"}});     // 60 × 24.00: (1150 + 1250) / (50 + 50)
    EXPECT_TRUE(dialogs().messages().isEmpty()) << qPrintable(dialogs().messages().join(u'\n'));

    // ---- At the year's end the order's receipt shown again and its
    // materials pulled once more ("Земи колку има" ticked and unticked):
    // the requisition is formed anew at the prices of 20 May, whatever came
    // after, and the cost stays 804.00.
    goods.lociraj_dokument(made);
    openTab(vi->PG1, goods::Tf_vi::PageIncoming);
    openTab(vi->PageControl2, 1);
    test::click(pages->CheckBox47);
    test::click(pages->CheckBox47);
    ASSERT_TRUE(pages->Button11->isEnabled());
    test::click(pages->Button11);
    EXPECT_TRUE(dialogs().messages().isEmpty()) << qPrintable(dialogs().messages().join(u'\n'));
    EXPECT_EQ(text("select group_concat(dokbroj1) from dok1 where dok='trbp' and orderno=? and kcg=?", {orderno, s.kcg()}),
              requisition);   // number 1 again, the earlier one deleted
    EXPECT_EQ(documentLines(requisition), (QStringList{"A1 20.00 23.00 0.00 460.00", "A2 8.00 43.00 0.00 344.00"}));
    EXPECT_EQ(documentLines(made), (QStringList{"B1 40.00 20.10 804.00 0.00"}));

    // ---- The in/out list of each warehouse for the year.
    goods::Dm1GoodsReports& reports = app::DM1->goodsreports;
    const QDate jan1(Year, 1, 1), jun30(Year, 6, 30), jul1(Year, 7, 1), dec31(Year, 12, 31);
    struct List {
        const char* mag;
        QDate d1, d2;
        QStringList rows;
    };
    const List lists[] = {
        // item in out balance debit credit value price
        {"M1", jan1, dec31,
         {// in 100 + 60 + 5 + 50; out 40 + 20 + 30 + 25 + 60; debit 2000 + 1560 + 115 + 1250;
          // credit 800 + 460 + 690 + 575 + 1440; 960 / 40
          "A1 215.00 175.00 40.00 4925.00 3965.00 960.00 24.00",
          // in 50 + 30; out 8 + 32; debit 2000 + 1440; credit 344 + 1376; 1720 / 40
          "A2 80.00 40.00 40.00 3440.00 1720.00 1720.00 43.00"}},
        // Mid-year: flour 100 + 60 in, 40 + 20 out; sugar 50 + 30 in, 8 out.
        {"M1", jan1, jun30,
         {"A1 160.00 60.00 100.00 3560.00 1260.00 2300.00 23.00", "A2 80.00 8.00 72.00 3440.00 344.00 3096.00 43.00"}},
        // The biscuits: 40 at 804.00 in, 15 at 301.50 out.
        {"M2", jan1, dec31, {"B1 40.00 15.00 25.00 804.00 301.50 502.50 20.10"}},
        // The transfer is M3's intake.
        {"M3", jan1, dec31, {"A1 25.00 0.00 25.00 575.00 0.00 575.00 23.00"}},
    };
    for (const List& l : lists) {
        stockreports::fillStockList(reports, goods.Mvlezizlez, s, filter(l.mag, l.d1, l.d2));
        EXPECT_EQ(stockRows(), l.rows) << l.mag << ' ' << qPrintable(core::dateText(l.d2));
    }

    // ---- The opening/in/out lists of the year's second part: the opening
    // is the balance the day before.
    const List openingLists[] = {
        // item opening-quantity opening-value in out balance debit credit value price.
        // Flour: opening 100 at 2300; in 5 + 50 at 115 + 1250; out 30 + 25 + 60 at 690 + 575 +
        // 1440; closing 100 + 55 − 115 = 40 at 2300 + 1365 − 2705 = 960. Sugar: opening 72 at
        // 3096; out 32 at 1376; closing 40 at 1720.
        {"M1", jul1, dec31,
         {"A1 100.00 2300.00 55.00 115.00 40.00 1365.00 2705.00 960.00 24.00",
          "A2 72.00 3096.00 0.00 32.00 40.00 0.00 1376.00 1720.00 43.00"}},
        // The biscuits from June: the 40 received in May open it, 15 sold.
        {"M2", QDate(Year, 6, 1), dec31, {"B1 40.00 804.00 0.00 15.00 25.00 0.00 301.50 502.50 20.10"}},
        // From the transfer's day: nothing before it, the transfer's 25 in.
        {"M3", QDate(Year, 9, 1), dec31, {"A1 0.00 0.00 25.00 0.00 25.00 575.00 0.00 575.00 23.00"}},
    };
    for (const List& l : openingLists) {
        stockreports::fillOpeningList(reports, goods.Mvlezizlez, s, filter(l.mag, l.d1, l.d2));
        EXPECT_EQ(stockRows(true), l.rows) << l.mag;
    }

    // ---- "Фин.кар.": each warehouse's documents of the year with their
    // values and the running balance, which ends at the lists' value.
    struct Listing {
        const char* mag;
        QStringList rows;   // date kind other-warehouse debit credit balance
    };
    for (const Listing& l :
         {Listing{"M1",
                  {"15-01 prd  4000.00 0.00 4000.00", "10-02 isk  0.00 800.00 3200.00",
                   "03-03 prd  1440.00 0.00 4640.00", "05-04 prd  1560.00 0.00 6200.00",
                   "20-05 trbp  0.00 804.00 5396.00",   // the requisition's 460 + 344
                   "01-07 isk  0.00 690.00 4706.00", "10-07 povd  115.00 0.00 4821.00",
                   "15-08 isk  0.00 1376.00 3445.00", "01-09 pren M3 0.00 575.00 2870.00",
                   "15-10 prd  1250.00 0.00 4120.00",
                   "20-11 isk  0.00 1440.00 2680.00"}},   // 960 + 1720
          {"M2", {"20-05 prp  804.00 0.00 804.00", "10-06 isk  0.00 301.50 502.50"}},
          {"M3", {"01-09 pren M1 575.00 0.00 575.00"}}}) {   // the sending warehouse
        app::DM1->stockreports.fillFinancialListing(QLatin1String(l.mag), jan1, dec31);
        data::MemTable& fin = app::DM1->stockreports.Mvlezizlez_fin;
        QStringList rows;
        for (fin.first(); !fin.eof(); fin.next())
            rows << QStringLiteral("%1 %2 %3 %4 %5 %6")
                        .arg(data::F(fin, "data")->asDate().toString(QStringLiteral("dd-MM")),
                             data::F(fin, "dok")->asString(), data::F(fin, "mag12")->asString(),
                             data::F(fin, "dolguva")->asCurrency().toString(2),
                             data::F(fin, "pobaruva")->asCurrency().toString(2),
                             data::F(fin, "saldo")->asCurrency().toString(2));
        EXPECT_EQ(rows, l.rows) << l.mag;
    }

    // ---- The stock cards of both materials in M1 for the year, and their
    // totals.
    stockreports::StockCard card(conn(), reports);
    card.open(s, QStringLiteral("M1"), QStringLiteral("A1"), Year, jan1, dec31);
    EXPECT_EQ(cardRows(card.card()), (QStringList{"15-01 prd 100.00 0.00  2000.00 0.00 20.00",
                                                  "10-02 isk 0.00 40.00  0.00 800.00 20.00",
                                                  "05-04 prd 60.00 0.00  1560.00 0.00 26.00",
                                                  "20-05 trbp 0.00 20.00  0.00 460.00 23.00",
                                                  "01-07 isk 0.00 30.00  0.00 690.00 23.00",
                                                  "10-07 povd 5.00 0.00  115.00 0.00 23.00",
                                                  "01-09 pren 0.00 25.00 M3 0.00 575.00 23.00",
                                                  "15-10 prd 50.00 0.00  1250.00 0.00 25.00",
                                                  "20-11 isk 0.00 60.00  0.00 1440.00 24.00"}));
    stockreports::CardTotals totals = stockreports::cardTotals(card.card());
    EXPECT_EQ(totals.kolicina(), cur("40"));
    EXPECT_EQ(totals.saldo(), cur("960"));
    EXPECT_EQ(totals.cena(), cur("24"));
    card.open(s, QStringLiteral("M1"), QStringLiteral("A2"), Year, jan1, dec31);
    EXPECT_EQ(cardRows(card.card()), (QStringList{"15-01 prd 50.00 0.00  2000.00 0.00 40.00",
                                                  "03-03 prd 30.00 0.00  1440.00 0.00 48.00",
                                                  "20-05 trbp 0.00 8.00  0.00 344.00 43.00",
                                                  "15-08 isk 0.00 32.00  0.00 1376.00 43.00"}));
    totals = stockreports::cardTotals(card.card());
    EXPECT_EQ(totals.kolicina(), cur("40"));
    EXPECT_EQ(totals.saldo(), cur("1720"));
    EXPECT_EQ(totals.cena(), cur("43"));
    // The biscuits' card in M2: received at their cost, sold at it.
    card.open(s, QStringLiteral("M2"), QStringLiteral("B1"), Year, jan1, dec31);
    EXPECT_EQ(cardRows(card.card()), (QStringList{"20-05 prp 40.00 0.00  804.00 0.00 20.10",
                                                  "10-06 isk 0.00 15.00  0.00 301.50 20.10"}));
    EXPECT_EQ(stockreports::cardTotals(card.card()).cena(), cur("20.10"));   // 502.50 / 25
    // The receiving warehouse's card: the transfer from M1.
    card.open(s, QStringLiteral("M3"), QStringLiteral("A1"), Year, jan1, dec31);
    EXPECT_EQ(cardRows(card.card()), QStringList{"01-09 pren 25.00 0.00 M1 575.00 0.00 23.00"});
    card.card().close();

    // ---- The same in the window: "Прегледи", each warehouse clicked, then
    // M1, the period typed, "во Excel" ticked; "Влез - Излез" for the year,
    // with "Попис" the inventory list, "поч - вл - изл" for the second half,
    // then the flour clicked and "Картица", to the workbook and printed.
    test::RecordingDesktop desktop;
    office::ScopedDesktop scoped(desktop);
    auto* reviews = stockreports::StockReviewsPage::of(*vi);
    auto* cards = stockreports::StockCardPage::of(*vi);
    ASSERT_NE(reviews, nullptr);
    ASSERT_NE(cards, nullptr);
    openTab(vi->PG1, goods::Tf_vi::PageReviews);
    // Each warehouse clicked shows its items in stock as the stock cache
    // holds them: the year's closing quantities.
    for (auto [mag, stock] : {std::pair{"M2", QStringList{"Општа група|B1|Бисквит|25|"}},
                              {"M3", QStringList{"Општа група|A1|Брашно|25|"}},
                              {"M1", QStringList{"Општа група|A1|Брашно|40|", "Општа група|A2|Шеќер|40|"}}}) {
        pick(reviews->DBGrid11, QLatin1String(mag));
        EXPECT_EQ(test::gridRows(reviews->DBGrid12), stock) << mag;
    }
    // The cache's values are the lists' closing values.
    QStringList cached;
    auto rs = conn().query(data::Sql("select mag, itemno, kolicina, iznos from zaliha where kcg=? order by mag, itemno",
                                     {s.kcg()}));
    while (rs.next())
        cached << QStringLiteral("%1 %2 %3 %4").arg(rs.text(0), rs.text(1), rs.amount(2).toString(2), rs.amount(3).toString(2));
    EXPECT_EQ(cached, (QStringList{"M1 A1 40.00 960.00", "M1 A2 40.00 1720.00", "M2 B1 25.00 502.50",
                                   "M3 A1 25.00 575.00"}));
    auto period = [&](const QString& from, const QString& to) {
        fill(reviews->ME1, from);
        fill(reviews->ME2, to);
    };
    period(QStringLiteral("01-01-2026"), QStringLiteral("31-12-2026"));
    test::click(reviews->CheckBox34);
    test::click(cards->Button13);
    QString path = vi->StatusBar1->currentMessage();
    ASSERT_TRUE(path.endsWith(QStringLiteral("Kovra_VlezIzlez.xlsx"))) << qPrintable(path);
    {
        const office::SheetReader sheet = office::SheetReader::fromXlsx(path);
        EXPECT_EQ(sheet.text(1, 2), QStringLiteral("ВЛЕЗ ИЗЛЕЗ за магацин M1 Магацин M1"));
        EXPECT_EQ(sheet.text(2, 2), QStringLiteral("01-01-2026 31-12-2026"));
        const QStringList titles{"Код",     "Опис на артиклот", "ем",       "Кол.влез", "Кол.излез", "Состојба", "Цена",
                                 "Долгува", "Побарува",         "Салдо",    "",         "",          "Kg/1",     "Kg влез",
                                 "Kg Излез", "Brend"};
        for (int c = 1; c <= titles.size(); ++c)
            EXPECT_EQ(sheet.text(4, c), titles[c - 1]) << c;
        // Row 5 empty, row 6 the items' group in bold, then the items.
        EXPECT_EQ(sheet.text(5, 1), QString());
        const test::WrittenSheet cells = test::WrittenSheet::open(path, QStringLiteral("Sheet1"));
        EXPECT_TRUE(cells.bold(4, 1));
        EXPECT_TRUE(cells.bold(4, 10));
        EXPECT_TRUE(cells.bold(6, 1));
        EXPECT_FALSE(cells.bold(7, 1));
        struct Row {
            const char *itemno, *name;
            double in, out, balance, price, debit, credit, value;
            int ddvt;
        };
        const Row rows[] = {{"A1", "Брашно", 215, 175, 40, 24, 4925, 3965, 960, 1},
                            {"A2", "Шеќер", 80, 40, 40, 43, 3440, 1720, 1720, 2}};
        for (int i = 0; i < 2; ++i) {
            const Row& r = rows[i];
            const int row = 7 + i;
            EXPECT_EQ(sheet.text(row, 1), QLatin1String(r.itemno));
            EXPECT_EQ(sheet.text(row, 2), QString::fromUtf8(r.name));
            const double values[] = {r.in, r.out, r.balance, r.price, r.debit, r.credit, r.value};
            for (int c = 4; c <= 10; ++c)
                EXPECT_DOUBLE_EQ(sheet.number(row, c), values[c - 4]) << r.itemno << ' ' << c;
            EXPECT_DOUBLE_EQ(sheet.number(row, 12), r.ddvt) << r.itemno;
        }
        EXPECT_EQ(sheet.rowCount(), 8);
    }
    // "Попис": the inventory list of the year's end, quantity and price
    // with their product as a formula.
    test::click(reviews->CheckBox32);
    test::click(cards->Button13);
    path = vi->StatusBar1->currentMessage();
    ASSERT_TRUE(path.endsWith(QStringLiteral("Kovra_VlezIzlez.xlsx"))) << qPrintable(path);
    {
        const test::WrittenSheet sheet = test::WrittenSheet::open(path, QStringLiteral("Sheet1"));
        EXPECT_EQ(sheet.values().text(1, 2), QStringLiteral("ПОПИСНА ЛИСТА за магацин M1 Магацин M1"));
        EXPECT_EQ(sheet.values().text(2, 2), QStringLiteral("31-12-2026"));
        struct Row {
            const char* itemno;
            double balance, price, value;
        };
        const Row rows[] = {{"A1", 40, 24, 960}, {"A2", 40, 43, 1720}};
        for (int i = 0; i < 2; ++i) {
            const int row = 7 + i;
            EXPECT_EQ(sheet.values().text(row, 1), QLatin1String(rows[i].itemno));
            EXPECT_DOUBLE_EQ(sheet.values().number(row, 6), rows[i].balance);
            EXPECT_DOUBLE_EQ(sheet.values().number(row, 7), rows[i].price);
            // The value the formula gives: 40 × 24.00 and 40 × 43.00.
            EXPECT_EQ(sheet.formula(row, 10), QStringLiteral("F%1*G%1").arg(row));
            EXPECT_DOUBLE_EQ(sheet.values().number(row, 6) * sheet.values().number(row, 7), rows[i].value);
            for (int c : {4, 5, 8, 9})
                EXPECT_EQ(sheet.values().text(row, c), QString()) << rows[i].itemno << ' ' << c;
        }
    }
    test::click(reviews->CheckBox32);
    period(QStringLiteral("01-07-2026"), QStringLiteral("31-12-2026"));
    test::click(cards->Button259);
    path = vi->StatusBar1->currentMessage();
    ASSERT_TRUE(path.endsWith(QStringLiteral("Kovra_VlezIzlez.xlsx"))) << qPrintable(path);
    {
        const office::SheetReader sheet = office::SheetReader::fromXlsx(path);
        EXPECT_EQ(sheet.text(2, 2), QStringLiteral("01-07-2026 31-12-2026"));
        const QStringList titles{"Код",     "Опис на артиклот", "ем",       "Почетна", "Кол.влез", "Кол.излез",
                                 "Состојба", "Цена",            "Почетна",  "Долгува", "Побарува", "Салдо",
                                 "",        "тарифа",           "Kg/1",     "Kg влез", "Kg Излез", "Brend"};
        for (int c = 1; c <= titles.size(); ++c)
            EXPECT_EQ(sheet.text(4, c), titles[c - 1]) << c;
        // D opening, E in, F out, G balance, H price, I opening value, J debit, K credit, L value.
        const double a1[] = {100, 55, 115, 40, 24, 2300, 1365, 2705, 960};
        const double a2[] = {72, 0, 32, 40, 43, 3096, 0, 1376, 1720};
        for (int c = 4; c <= 12; ++c) {
            EXPECT_DOUBLE_EQ(sheet.number(7, c), a1[c - 4]) << c;
            EXPECT_DOUBLE_EQ(sheet.number(8, c), a2[c - 4]) << c;
        }
        EXPECT_EQ(sheet.text(7, 1), QStringLiteral("A1"));
        EXPECT_EQ(sheet.text(8, 1), QStringLiteral("A2"));
    }

    // The flour's card of the whole year: its running balances line by line.
    period(QStringLiteral("01-01-2026"), QStringLiteral("31-12-2026"));
    pick(reviews->DBGrid12, QStringLiteral("A1"), 1);
    test::click(cards->Button14);
    path = vi->StatusBar1->currentMessage();
    ASSERT_TRUE(path.endsWith(QStringLiteral("Kovra_MatKartica.xlsx"))) << qPrintable(path);
    {
        const office::SheetReader sheet = office::SheetReader::fromXlsx(path);
        EXPECT_EQ(sheet.text(1, 1), QStringLiteral("Материјална картица "));
        const test::WrittenSheet cells = test::WrittenSheet::open(path, QStringLiteral("Sheet1"));
        EXPECT_TRUE(cells.bold(1, 1));
        EXPECT_TRUE(cells.bold(6, 1));
        EXPECT_TRUE(cells.bold(6, 15));
        EXPECT_FALSE(cells.bold(7, 1));
        for (auto [row, caption, code, name] : {std::tuple{2, "Магацин", "M1", "Магацин M1"}, {3, "Артикал", "A1", "Брашно"}}) {
            EXPECT_EQ(sheet.text(row, 1), QString::fromUtf8(caption));
            EXPECT_EQ(sheet.text(row, 2), QLatin1String(code));
            EXPECT_EQ(sheet.text(row, 3), QString::fromUtf8(name));
        }
        EXPECT_EQ(sheet.date(4, 3), jan1);
        EXPECT_EQ(sheet.date(4, 4), dec31);
        const QStringList titles{"Дата",  "Документ", "Број",  "Кн.Налог", "Од-Во",   "Ф#",    "Фирма",
                                 "Раб.Налог", "Влез", "Излез", "Состојба", "Цена",    "Долгува", "Побарува",
                                 "Салдо", "Лот"};
        for (int c = 1; c <= titles.size(); ++c)
            EXPECT_EQ(sheet.text(6, c), titles[c - 1]) << c;
        struct Line {
            QDate data;
            const char* kind;
            int firma;
            double in, out, quantity, price, debit, credit, value;
        };
        // The moving balances of the table at the top of this file.
        const char *receipt = "Приемница", *invoice = "Испратница";
        const Line lines[] = {{QDate(Year, 1, 15), receipt, 55, 100, 0, 100, 20, 2000, 0, 2000},
                              {QDate(Year, 2, 10), invoice, 56, 0, 40, 60, 20, 0, 800, 1200},
                              {QDate(Year, 4, 5), receipt, 55, 60, 0, 120, 26, 1560, 0, 2760},
                              {QDate(Year, 5, 20), "Требовница во производство", 0, 0, 20, 100, 23, 0, 460, 2300},
                              {QDate(Year, 7, 1), invoice, 56, 0, 30, 70, 23, 0, 690, 1610},
                              {QDate(Year, 7, 10), "Поврат од купувач", 56, 5, 0, 75, 23, 115, 0, 1725},
                              {QDate(Year, 9, 1), "Преносница", 0, 0, 25, 50, 23, 0, 575, 1150},
                              {QDate(Year, 10, 15), receipt, 55, 50, 0, 100, 25, 1250, 0, 2400},
                              {QDate(Year, 11, 20), invoice, 56, 0, 60, 40, 24, 0, 1440, 960}};
        for (int i = 0; i < 9; ++i) {
            const int row = 7 + i;
            EXPECT_EQ(sheet.date(row, 1), lines[i].data) << "line " << i + 1;
            EXPECT_EQ(sheet.text(row, 2), QString::fromUtf8(lines[i].kind)) << "line " << i + 1;
            EXPECT_DOUBLE_EQ(sheet.number(row, 6), lines[i].firma) << "line " << i + 1;
            const double values[] = {lines[i].in, lines[i].out, lines[i].quantity, lines[i].price,
                                     lines[i].debit, lines[i].credit, lines[i].value};
            for (int c = 9; c <= 15; ++c)
                EXPECT_NEAR(sheet.number(row, c), values[c - 9], 1e-9) << "line " << i + 1 << " column " << c;
        }
        EXPECT_EQ(sheet.text(7 + 3, 8), orderno);   // the requisition names its work order
        EXPECT_EQ(sheet.text(7 + 6, 5), QStringLiteral("M3"));
        EXPECT_EQ(sheet.rowCount(), 15);
    }
    // Printed ("во Excel" unticked): the card's sums and the average price
    // under "Вкупно:": in 215, out 175, balance 40, value in 4925, out
    // 3965, balance 960, average 960 / 40.
    test::click(reviews->CheckBox34);
    test::click(cards->Button14);
    const QStringList printed = previewLines();
    const qsizetype total = printed.indexOf(QStringLiteral("Вкупно:"));
    ASSERT_GE(total, 0) << qPrintable(printed.join(u'\n'));
    EXPECT_EQ(printed.mid(total + 1, 7),
              (QStringList{"215,00", "175,00", "40,00", "4.925,00", "3.965,00", "960,00", "24,0000"}));

    // ---- The postings. The installation brings no posting kinds for
    // production; the firm's bookkeeper adds them: the requisition moves
    // the materials' value from the stock into production in progress, the
    // receipt from production moves it on into finished goods.
    ledger::SchemeStore schemes(conn(), s);
    schemes.addKind(QStringLiteral("TRBP"), QStringLiteral("Требовница во производство"));
    schemes.addKind(QStringLiteral("PRP"), QStringLiteral("Приемница од производство"));
    for (auto [vidkn, konto, dolguva, pobaruva] :
         {std::tuple{"TRBP", "6000", "i", ""}, {"TRBP", "6600", "", "i"}, {"PRP", "6300", "A", ""}, {"PRP", "6000", "", "A"}}) {
        ledger::SchemeRow row;
        row.konto = QLatin1String(konto);
        row.dolguva = QLatin1String(dolguva);
        row.pobaruva = QLatin1String(pobaruva);
        schemes.addRow(QLatin1String(vidkn), row);
    }
    conn().exec(QStringLiteral("update mag_dok set vidkn=upper(dok) where dok in ('trbp', 'prp')"));
    // Each of M1's receipts and invoices and both production documents into
    // a voucher of its own.
    ledger::PostingService service(conn(), ledger::PostingScope::fromSession(s));
    int voucherNumber = 0;
    auto post = [&](const QString& dokbroj1) {
        const QString nalog = sub + QStringLiteral("-%1").arg(++voucherNumber, 4, 10, QLatin1Char('0'));
        goods::postDocument(service, dokbroj1, nalog, {});
        return nalog;
    };
    for (const QString& d : {r1, i1, r2, r3, i3, i4, r4, i5})
        post(d);
    EXPECT_EQ(voucherLines(conn(), post(requisition)), (QStringList{"6000 0 804.00 0.00", "6600 0 0.00 804.00"}));
    EXPECT_EQ(voucherLines(conn(), post(made)), (QStringList{"6300 0 804.00 0.00", "6000 0 0.00 804.00"}));
    auto balance = [&](const char* konto) {
        return Currency::fromString(text("select coalesce(sum(dolguva)-sum(pobaruva),0) from gkniga where kcg=? and konto=?",
                                         {s.kcg(), QLatin1String(konto)}));
    };
    EXPECT_EQ(balance("6000"), Currency());       // production in progress: 804 in, 804 out
    EXPECT_EQ(balance("6300"), cur("804"));       // the biscuits received
    // The stock account: the receipts 4000 + 1440 + 1560 + 1250 = 8250, less
    // the cost of the invoices 800 + 690 + 1376 + 1440 and the requisition
    // 804. It is M1's stock value at the year's end, 960 + 1720 = 2680, and
    // the two documents whose kinds post nothing: the transfer's 575 still
    // in it, the return's 115 not yet.
    EXPECT_EQ(balance("6600"), cur("3140"));      // 8250 − 5110 = 2680 + 575 − 115

    // ---- The stock carried into the next year: each warehouse's opening
    // stocktake dated 1 January at the year's closing quantity and average
    // price.
    test::Scenario(conn(), s).year(Year + 1).active(s.client, Year + 1);
    data::Session next = s;
    next.godina = Year + 1;
    books::OpeningStock opening(app::DM1->books, next);
    struct Carried {
        const char* mag;
        const char* value;
        QStringList lines;   // item quantity price value
    };
    for (const Carried& c : {Carried{"M1", "2680", {"A1 40.00 24.00 960.00", "A2 40.00 43.00 1720.00"}},
                             {"M2", "502.50", {"B1 25.00 20.10 502.50"}},
                             {"M3", "575", {"A1 25.00 23.00 575.00"}}}) {
        const books::WarehouseResult r = opening.carry(QLatin1String(c.mag), {});
        EXPECT_EQ(r.outcome, books::StockOutcome::Written) << c.mag;
        EXPECT_EQ(r.value, cur(c.value)) << c.mag;
        QStringList lines;
        auto rs = conn().query(data::Sql("select itemno, kol0, cena01, iznos01 from dok2 where dokbroj1=? order by iddok2",
                                         {r.dokbroj1}));
        while (rs.next())
            lines << QStringLiteral("%1 %2 %3 %4").arg(rs.text(0), rs.amount(1).toString(2), rs.amount(2).toString(2),
                                                       rs.amount(3).toString(2));
        EXPECT_EQ(lines, c.lines) << c.mag;
    }
    // The next year's opening/in/out list of M1 from 1 January: the
    // stocktake of that day is its opening, nothing moved since.
    stockreports::fillOpeningList(reports, goods.Mvlezizlez, next,
                                  filter("M1", QDate(Year + 1, 1, 1), QDate(Year + 1, 12, 31)));
    EXPECT_EQ(stockRows(true), (QStringList{"A1 40.00 960.00 0.00 0.00 40.00 0.00 0.00 960.00 24.00",
                                            "A2 40.00 1720.00 0.00 0.00 40.00 0.00 0.00 1720.00 43.00"}));
}

} // namespace
