// The top list of a warehouse: the six measures by items and by groups,
// the partner filter, the average purchase price and the shares.

#include "books/dm6_books.h"
#include "core/paths.h"
#include "data/fields.h"
#include "goods/goods_fixture.h"
#include "goods/reports/dm1_goods_reports.h"
#include "ledger/openitems/dm1_openitems.h"
#include "stockreports/dm1_stockreports.h"
#include "stockreports/dm3_stockreports.h"
#include "stockreports/toplist.h"
#include "core/settings.h"
#include "goods/f_vi.h"
#include "goods/finance/dm1_matfin.h"
#include "goods/reports/dm1_goods_invoices.h"
#include "stockreports/f_vi_analysis.h"
#include "support/ui_harness.h"

#include <QTemporaryDir>

namespace kovra::stockreports::testing {
namespace {

using core::Currency;
using data::F;

// Fixture for the top list. The helpers write warehouses, items, document headers and lines
// straight into the test database; run() computes one measure into goods.Mvlezizlez, and rows()
// turns that table into text to compare. A header has to be written before its lines, because
// doc() returns the key that line(), in() and out() take.
class TopListTest : public goods::testing::GoodsTest {
protected:
    void SetUp() override
    {
        GoodsTest::SetUp();
        goodsOperator();
        // The insert ignores a duplicate, so a kind 'isMP' that is already in dok keeps its stored
        // row.
        db().exec(QStringLiteral("insert ignore into dok (dok, dok_opis, vid, red) values ('isMP', 'Испратница во МП', 2, 30)"));
        // part() gives its items ddvt 1, so this tariff of 18 percent is the VAT behind the
        // expected figures below.
        scenario.vatTariff(1, QStringLiteral("18"));
        db().exec(data::Sql("insert into grupaproizv (knig, grupap, grp, grupa_opis, cgrp) values (1, 1, 'G1', 'Пијалоци', '1#1#G1'),"
                            " (1, 1, 'G2', 'Храна', '1#1#G2')"));
    }
    void TearDown() override
    {
        // The data modules are members and outlive this method, so queries a test left open are
        // closed by hand before the base fixture tears down.
        for (data::Query* q : {&reports.Qvlezizlez, &dm.analyses.Q_real1, &dm.analyses.Q_nabp2, &dm3.Qvlezni_matf,
                               &dm3.Qizlezni_matf, &books.Q_nabp1})
            q->close();
        GoodsTest::TearDown();
    }
    void shop(const QString& mag, const char* procm)
    {
        // warehouse() has to come first: the update changes procm on an existing row and would
        // touch nothing without it.
        warehouse(mag);
        db().exec(data::Sql("update mag set procm=? where mag=?", {QLatin1String(procm), mag}));
    }
    void part(const char* itemno, const char* grp, const char* brend = "", const char* cena1 = "0")
    {
        // cgrp is put together as '1#1#' plus grp, so "G1" gives '1#1#G1', the same cgrp as the
        // group row inserted in SetUp. A new group used in a test needs its own row there.
        db().exec(data::Sql("insert into parts (knig, grupap, kn_pgr, itemno, citemno, opis_item, em, grp, cgrp, ddvt,"
                            " brend, cena1, activ) values (1, 1, '1#1', ?, ?, ?, 'ком', ?, ?, 1, ?, ?, 1)",
                            {QLatin1String(itemno), QStringLiteral("1#1#") + QLatin1String(itemno),
                             QStringLiteral("Артикал ") + QLatin1String(itemno), QLatin1String(grp),
                             QStringLiteral("1#1#") + QLatin1String(grp), QLatin1String(brend), QLatin1String(cena1)}));
    }
    // A document header, then its lines with the columns given.
    QString doc(const QString& mag, const QString& dok, int broj, QDate data, int firma = 0, const QString& mag2 = {},
                const QString& kcgOf = {})
    {
        // The header is written without its partner; firma and cfirma follow in the update, which
        // finds the row by its key.
        document(mag, dok, broj, data, {}, mag2, kcgOf);
        // The key must use the same kcg as the header. An empty kcgOf means the session's own;
        // "1#1#2024" puts the document into another business year.
        const QString key = goods::dokbroj1(kcgOf.isEmpty() ? kcg() : kcgOf, mag, dok, broj);
        db().exec(data::Sql("update dok1 set firma=?, cfirma=? where dokbroj1=?", {firma, session().cfirma(firma), key}));
        return key;
    }
    void line(const QString& key, const char* itemno, const std::map<QString, QString>& values)
    {
        storedLine(key, QLatin1String(itemno), values);
    }
    // A receipt line of quantity and value.
    void in(const QString& key, const char* itemno, const char* kol, const char* value, bool purchase = true)
    {
        // dolguva_m1 carries the value into stock and iznos1 the purchase value. With purchase
        // false iznos1 is "0", so the item has stock but nothing to average a purchase price from.
        line(key, itemno, {{"kol0", kol}, {"kol_vl", kol}, {"dolguva_m1", value}, {"iznos1", purchase ? value : "0"}});
    }
    void out(const QString& key, const char* itemno, const char* kol, const char* value)
    {
        // Cost and turnover get the same value, so a line written here has no price difference.
        // Tests that need one write the columns through line().
        line(key, itemno, {{"kol0", kol}, {"kol_iz", kol}, {"pobaruva_m1", value}, {"iznos1", value}, {"iznos2", value}});
    }
    Currency run(const TopWarehouse& wh, TopMeasure m, bool byGroups = false, int supplier = 0, int buyer = 0)
    {
        // Several tests run more than one measure; emptying the table first keeps the rows of the
        // earlier run out of the later one.
        goods.Mvlezizlez.emptyTable();
        TopChoice c;
        c.measure = m;
        c.byGroups = byGroups;
        // The period is the whole of 2025, so documents dated in that year count and the one from
        // 2024 in the partner test falls outside.
        c.d1 = QDate(2025, 1, 1);
        c.d2 = QDate(2025, 12, 31);
        c.supplier = supplier;
        c.buyer = buyer;
        return top.run(session(), wh, c, goods.Mvlezizlez);
    }
    // Warehouse M: A in 10 for 1,000.00 and out 4 for 400.00, B in 2 for 300.00.
    void aAndB()
    {
        // What stays in stock is A 6 for 600.00 and B 2 for 300.00, together 900.00. The window
        // tests below rely on the same total.
        warehouse(QStringLiteral("M"));
        part("A", "G1");
        part("B", "G1");
        const QString prd = doc(QStringLiteral("M"), QStringLiteral("prd"), 1, QDate(2025, 2, 1));
        in(prd, "A", "10", "1000");
        in(prd, "B", "2", "300");
        out(doc(QStringLiteral("M"), QStringLiteral("isk"), 1, QDate(2025, 2, 5)), "A", "4", "400");
    }
    // "itemno q p v %" per row, in the table's order; % empty when not written.
    QStringList rows()
    {
        // A share that was not written leaves the row ending in a blank, which tells it apart from
        // a written share of 0.00.
        QStringList out;
        data::MemTable& M = goods.Mvlezizlez;
        for (M.first(); !M.eof(); M.next())
            out << QStringLiteral("%1 %2 %3 %4 %5")
                       .arg(F(M, "itemno")->asString(), F(M, "ksaldo")->asCurrency().toString(2),
                            F(M, "cena")->asCurrency().toString(2), F(M, "saldo")->asCurrency().toString(2),
                            F(M, "procent")->isNull() ? QString() : F(M, "procent")->asCurrency().toString(2));
        return out;
    }

    // Members are built in the order they are declared, and the later ones take the earlier ones
    // as arguments: reports needs openitems, dm needs reports, and top needs reports, dm and dm3.
    // Keep this order when adding a module.
    ledger::Dm1OpenItems openitems{test::db()};
    goods::Dm1GoodsReports reports{test::db(), shell, openitems};
    Dm1StockReports dm{test::db(), shell, goods, reports};
    Dm3StockReports dm3{test::db(), shell};
    books::Dm6Books books{test::db(), shell};
    // The function hands the top list the purchases of one warehouse up to d2. It reopens the same
    // query on each call, so a result from an earlier call is replaced.
    TopList top{reports, dm.analyses, dm3, [this](const QString& mag, const QDate& d2) -> data::Query& {
                    data::reopen(books.Q_nabp1, {{"kcg", kcg()}, {"mag", mag}, {"d2", d2}});
                    return books.Q_nabp1;
                }};
};

TEST_F(TopListTest, StockValueOfAWarehouseWithSharesAndTotal)
{
    aAndB();

    // A has 10 - 4 = 6 pieces for 1000 - 400 = 600, that is 100 each; B has 2 for 300, that is 150
    // each. The shares are 600 / 900 = 66.67 and 300 / 900 = 33.33.
    const Currency total = run({QStringLiteral("M"), QStringLiteral("M"), QStringLiteral("0"), {}}, TopMeasure::StockValue);
    EXPECT_EQ(total, Currency::fromUnits(900));
    EXPECT_EQ(rows(), (QStringList{QStringLiteral("A 6.00 100.00 600.00 66.67"), QStringLiteral("B 2.00 150.00 300.00 33.33")}));
}

TEST_F(TopListTest, AveragePurchasePriceWithTransfersInAndTheMarginFallback)
{
    // The shop has a margin of 18, which only matters for C, the item without a purchase value.
    shop(QStringLiteral("P1"), "18");
    warehouse(QStringLiteral("M"));
    part("A", "G1");
    part("C", "G1", "", "139.24");
    part("D", "G1");
    const QString p1 = doc(QStringLiteral("P1"), QStringLiteral("prd"), 1, QDate(2025, 2, 1));
    in(p1, "A", "3", "300");
    in(p1, "A", "7", "910");
    // Received without a purchase value: no purchase to average.
    in(p1, "C", "1", "139.24", false);
    // One transfer line carries both sides: 5 pieces for 600 leave M in kol_iz and pobaruva_m1,
    // and the same enter P1 in kol_vl2 and dolguva_m2.
    line(doc(QStringLiteral("M"), QStringLiteral("isMP"), 1, QDate(2025, 2, 2), 0, QStringLiteral("P1")), "A",
         {{"kol0", "5"}, {"kol_iz", "5"}, {"pobaruva_m1", "600"}, {"kol_vl2", "5"}, {"dolguva_m2", "600"}});

    // Vrati_pc answers for the warehouse and date prepared last, so this call has to come before
    // it and again for each other warehouse.
    top.preparePurchases(session(), QStringLiteral("P1"), QDate(2025, 12, 31));
    // The average covers both receipts and the transfer in: (300 + 910 + 600) / (3 + 7 + 5) = 1810
    // / 15 = 120.6667.
    EXPECT_EQ(top.Vrati_pc(QStringLiteral("A")), Currency::fromString(QStringLiteral("120.6667")));
    // C was received with iznos1 zero, so there is no purchase price and the result is zero. The
    // margin fallback shows only in the run below.
    EXPECT_EQ(top.Vrati_pc(QStringLiteral("C")), Currency());
    // Where the item was never bought, the purchases of every warehouse.
    top.preparePurchases(session(), QStringLiteral("M"), QDate(2025, 12, 31));
    // M never bought A, so the receipts of P1 are used: (300 + 910) / 10 = 121. The transfer is
    // not a purchase and does not count here.
    EXPECT_EQ(top.Vrati_pc(QStringLiteral("A")), Currency::fromString(QStringLiteral("121")));

    // The shop's stock at cost: C priced from its selling price without
    // margin and VAT; in a shop without a margin it has no price and is
    // not listed.
    run({QStringLiteral("P1"), QStringLiteral("P"), QStringLiteral("1"), Currency::fromUnits(18)}, TopMeasure::ShopStockAtCost);
    // 139.24 / 1.18 = 118 without VAT, and 118 / 1.18 = 100 without the margin. A adds 15 pieces
    // for 1810, so the share of C is 100 / 1910 = 5.24.
    EXPECT_TRUE(rows().contains(QStringLiteral("C 1.00 100.00 100.00 5.24"))) << rows().join(u'|').toStdString();
    shop(QStringLiteral("P2"), "0");
    // D has 4 pieces but no purchase value, and P2 has margin 0, so neither way of finding a price
    // works and the total stays zero.
    in(doc(QStringLiteral("P2"), QStringLiteral("prd"), 1, QDate(2025, 2, 1)), "D", "4", "0", false);
    EXPECT_EQ(run({QStringLiteral("P2"), QStringLiteral("P"), QStringLiteral("1"), {}}, TopMeasure::ShopStockAtCost), Currency());
    EXPECT_TRUE(rows().isEmpty());
}

TEST_F(TopListTest, ShopPriceDifferenceStripsVatFromTheTurnover)
{
    shop(QStringLiteral("P1"), "0");
    part("A", "G1");
    // The purchase price is 750 / 5 = 150, so the 5 pieces sold below cost 750.
    in(doc(QStringLiteral("P1"), QStringLiteral("prd"), 1, QDate(2025, 2, 1)), "A", "5", "750");
    // In the shop the line's pobaruva_m1 of 1180 is not taken as the cost; the expected 750 comes
    // from the average purchase price.
    line(doc(QStringLiteral("P1"), QStringLiteral("isk"), 1, QDate(2025, 3, 1)), "A",
         {{"kol0", "5"}, {"kol_iz", "5"}, {"pobaruva_m1", "1180"}, {"iznos2", "1180"}, {"ddvp", "18"}});

    const Currency total =
        run({QStringLiteral("P1"), QStringLiteral("P"), QStringLiteral("1"), {}}, TopMeasure::PriceDifference);
    // The turnover without 18 percent VAT is 1180 / 1.18 = 1000, and 1000 - 750 leaves 250.
    EXPECT_EQ(total, Currency::fromUnits(250));
    // The fields are read without moving the cursor, which works because the run lists a single
    // item.
    EXPECT_EQ(F(goods.Mvlezizlez, "saldo")->asCurrency(), Currency::fromUnits(250));
    EXPECT_EQ(F(goods.Mvlezizlez, "pobaruva")->asCurrency(), Currency::fromUnits(750));
}

TEST_F(TopListTest, StockMeasuresListOnlyPositiveQuantitiesAndValues)
{
    warehouse(QStringLiteral("M"));
    // The three items differ in one thing each: A has quantity and value, Z has 3 pieces worth
    // nothing, and N is sold out at 1 - 1 = 0 pieces.
    part("A", "G1", "", "20");
    part("Z", "G1", "", "15");
    part("N", "G1", "", "30");
    const QString prd = doc(QStringLiteral("M"), QStringLiteral("prd"), 1, QDate(2025, 2, 1));
    in(prd, "A", "2", "30");
    in(prd, "Z", "3", "0");
    in(prd, "N", "1", "10");
    out(doc(QStringLiteral("M"), QStringLiteral("isk"), 1, QDate(2025, 2, 5)), "N", "1", "10");
    const TopWarehouse m{QStringLiteral("M"), QStringLiteral("M"), QStringLiteral("-1"), {}};

    run(m, TopMeasure::StockValue);
    // Z drops out for its zero value and N for its zero quantity, so A holds the whole total.
    EXPECT_EQ(rows(), QStringList{QStringLiteral("A 2.00 15.00 30.00 100.00")});
    // At selling prices (price group -1: cena1) the zero-value item counts.
    EXPECT_EQ(run(m, TopMeasure::StockAtSelling), Currency::fromUnits(85));
    // 2 x 20 = 40 and 3 x 15 = 45 make 85, with shares of 47.06 and 52.94. Z comes after A
    // although it is larger: the table itself is not sorted by value.
    EXPECT_EQ(rows(), (QStringList{QStringLiteral("A 2.00 20.00 40.00 47.06"), QStringLiteral("Z 3.00 15.00 45.00 52.94")}));
}

TEST_F(TopListTest, GroupsCountPerBrandRunAndTurnoverNeedsBothFigures)
{
    warehouse(QStringLiteral("M"));
    // The brands run X, Y, X within G1, while both items of G2 share brand X, so a change of brand
    // and a change of group are both covered.
    part("A1", "G1", "X");
    part("A2", "G1", "Y");
    part("A3", "G1", "X");
    part("B1", "G2", "X");
    part("B2", "G2", "X");
    const QString prd = doc(QStringLiteral("M"), QStringLiteral("prd"), 1, QDate(2025, 2, 1));
    for (const char* it : {"A1", "A2", "A3", "B1", "B2"})
        in(prd, it, "1", "10");
    const QString isk = doc(QStringLiteral("M"), QStringLiteral("isk"), 1, QDate(2025, 2, 5));
    out(isk, "B1", "1", "25");
    // Moved but sold for nothing: listed by items, not counted in its group.
    line(isk, "B2", {{"kol0", "1"}, {"kol_iz", "1"}, {"pobaruva_m1", "7"}});
    const TopWarehouse m{QStringLiteral("M"), QStringLiteral("M"), QStringLiteral("0"), {}};

    // Group G1 alternates brands in code order: three runs, three rows.
    run(m, TopMeasure::StockValue, true);
    // In a group row the item code is "# " and the number of items counted, and quantity and price
    // stay zero. Each run holds one item worth 10 of 30 in all, hence 33.33.
    const QString row = QStringLiteral("# 1 0.00 0.00 10.00 33.33");
    EXPECT_EQ(rows(), (QStringList{row, row, row}));
    QStringList brands;
    for (goods.Mvlezizlez.first(); !goods.Mvlezizlez.eof(); goods.Mvlezizlez.next())
        brands << F(goods.Mvlezizlez, "grp")->asString() + F(goods.Mvlezizlez, "brend")->asString();
    // G1X appears twice: a row closes when the brand changes, and a later run of the same brand is
    // not added to the earlier one.
    EXPECT_EQ(brands, (QStringList{"G1X", "G1Y", "G1X"}));

    run(m, TopMeasure::SalesValue);
    EXPECT_EQ(rows(), (QStringList{QStringLiteral("B1 1.00 25.00 25.00 100.00"), QStringLiteral("B2 1.00 0.00 0.00 0.00")}));
    // The group's purchase cost sums every item that passed, counted or not.
    run(m, TopMeasure::SalesValue, true);
    EXPECT_EQ(rows(), QStringList{QStringLiteral("# 1 0.00 0.00 25.00 100.00")});
    // B1 cost 25 and B2 cost 7, so the group shows 32 although only B1 is in its count and its
    // turnover.
    EXPECT_EQ(F(goods.Mvlezizlez, "pobaruva")->asCurrency(), Currency::fromUnits(32));
}

TEST_F(TopListTest, PartnerFilterCoversTheBusinessYearOnly)
{
    warehouse(QStringLiteral("M"));
    scenario.partner(9, QStringLiteral("Купувач"));
    part("A", "G1");
    part("B", "G1");
    const QString prd = doc(QStringLiteral("M"), QStringLiteral("prd"), 1, QDate(2025, 2, 1), 5);
    in(prd, "A", "5", "50");
    in(prd, "B", "5", "50");
    out(doc(QStringLiteral("M"), QStringLiteral("isk"), 1, QDate(2025, 3, 1), 9), "A", "1", "10");
    // This sale to partner 9 belongs to 2024 by its date and its key. B has stock in any case, so
    // only the partner filter can drop it.
    out(doc(QStringLiteral("M"), QStringLiteral("isk"), 1, QDate(2024, 3, 1), 9, {}, QStringLiteral("1#1#2024")), "B",
        "1", "10");
    const TopWarehouse m{QStringLiteral("M"), QStringLiteral("M"), QStringLiteral("0"), {}};

    struct Case {
        int supplier, buyer;
        QStringList items;
    };
    // Zero means no filter on that side. Buyer 9 leaves only A, since B was sold to it in 2024;
    // with both partners set an item must pass both, and supplier 6 delivered nothing.
    const Case cases[] = {{0, 0, {"A", "B"}}, {5, 0, {"A", "B"}}, {0, 9, {"A"}}, {5, 9, {"A"}}, {6, 0, {}}};
    for (const Case& c : cases) {
        run(m, TopMeasure::StockValue, false, c.supplier, c.buyer);
        QStringList items;
        for (goods.Mvlezizlez.first(); !goods.Mvlezizlez.eof(); goods.Mvlezizlez.next())
            items << F(goods.Mvlezizlez, "itemno")->asString();
        // The test is about which items pass, so the list is sorted to keep the row order out of
        // the comparison.
        items.sort();
        EXPECT_EQ(items, c.items) << c.supplier << '/' << c.buyer;
    }
}

TEST_F(TopListTest, NegativeTotalWritesNoShares)
{
    warehouse(QStringLiteral("M"));
    part("A", "G1");
    // The warehouse takes the turnover from iznos1: 40 - 50 = -10, or -5 a piece. With iznos2 the
    // result would have been -2.80.
    line(doc(QStringLiteral("M"), QStringLiteral("isk"), 1, QDate(2025, 3, 1)), "A",
         {{"kol0", "2"}, {"kol_iz", "2"}, {"pobaruva_m1", "50"}, {"iznos1", "40"}, {"iznos2", "47.2"}});
    const Currency total = run({QStringLiteral("M"), QStringLiteral("M"), QStringLiteral("0"), {}}, TopMeasure::PriceDifference);
    EXPECT_EQ(total, Currency::fromUnits(-10));
    // The total is below zero, so procent stays null and the row ends in a blank.
    EXPECT_EQ(rows(), QStringList{QStringLiteral("A 2.00 -5.00 -10.00 ")});
}

TEST_F(TopListTest, EveryStockedItemIsListedLargestFirst)
{
    warehouse(QStringLiteral("M"));
    const QString prd = doc(QStringLiteral("M"), QStringLiteral("prd"), 1, QDate(2025, 2, 1));
    QStringList parts, lines;
    for (int i = 1; i <= 500; ++i) {
        const QString it = QStringLiteral("I%1").arg(i, 3, 10, QLatin1Char('0'));
        parts << QStringLiteral("(1, 1, '1#1', '%1', '1#1#%1', 'Артикал', 'G1', '1#1#G1', 1)").arg(it);
        // The first arg fills the key and the code, the second both value columns. As 37 and 500
        // have no common factor, the 500 items get each value from 1 to 500 exactly once; item 1
        // gets 38.
        lines << QStringLiteral("('%1', 1, 1, 2025, 'M', 'prd', '%2', 1, 1, %3, %3)").arg(prd, it).arg((i * 37) % 500 + 1);
    }
    db().exec(QStringLiteral("insert into parts (knig, grupap, kn_pgr, itemno, citemno, opis_item, grp, cgrp, activ) values ")
              + parts.join(u','));
    db().exec(QStringLiteral("insert into dok2 (dokbroj1, knig, client, godina, mag, dok, itemno, kol0, kol_vl, dolguva_m1,"
                             " iznos1) values ")
              + lines.join(u','));

    run({QStringLiteral("M"), QStringLiteral("M"), QStringLiteral("0"), {}}, TopMeasure::StockValue);
    EXPECT_EQ(goods.Mvlezizlez.recordCount(), 500);
    // The largest-first order belongs to this view, not to the table behind it, so it is reopened
    // after the run to take in the new rows.
    data::MemQuery& view = dm.analyses.MQvlezizlez1;
    view.close();
    view.open();
    ASSERT_EQ(view.recordCount(), 500);
    // The start value lies above the largest possible 500, so the first row passes the comparison
    // too.
    Currency last = Currency::fromUnits(1000000);
    for (view.first(); !view.eof(); view.next()) {
        const Currency v = F(view, "saldo")->asCurrency();
        EXPECT_LE(v, last);
        last = v;
    }
    view.first();
    EXPECT_EQ(F(view, "saldo")->asCurrency(), Currency::fromUnits(500));
}

// The page "Анализа" on the material-records window driven headless.
class AnalysisWindowTest : public TopListTest {
protected:
    // Builds the window and its analysis page on the data of TopListTest. The scripted dialogs are
    // in place before the window exists, and the tests read messages back from them.
    void SetUp() override
    {
        TopListTest::SetUp();
        shell.clock = [] { return QDateTime(QDate(2025, 3, 15), QTime(10, 0)); };
        uiScope = std::make_unique<test::UiScope>();
        uiScope->dialogs().recordMessages();
        w = std::make_unique<goods::Tf_vi>(shell, clients, ledger, goods, matfin);
        // The page gets dm3 and the books module through functions that return the fixture's own
        // members, so the window and the plain tests work on the same modules.
        page = new AnalysisPage(*w, dm, goods, reports, shell,
                                {&invoices, &ledger, [this]() -> Dm3StockReports& { return dm3; },
                                 [this]() -> books::Dm6Books& { return books; }});
        aAndB();
        // M was inserted after the modules were set up, so the query is reopened before M can be
        // found and made the current warehouse.
        goods.Qmag.close();
        goods.Qmag.open();
        EXPECT_TRUE(goods.Qmag.locate(QStringLiteral("mag"), QStringLiteral("M")));
    }
    void TearDown() override
    {
        dm.analyses.MQvlezizlez1.close();
        for (data::Query* q : {&invoices.Qizlezni_f, &invoices.Qizlezni_fm})
            q->close();
        // The window goes before the scripted dialogs, and both go before the base fixture, whose
        // data the window uses.
        w.reset();
        uiScope.reset();
        TopListTest::TearDown();
    }

    goods::Dm1GoodsInvoices invoices{test::db(), shell};
    ledger::Dm1OpenItems openitems2{test::db()};
    goods::Dm1MatFin matfin{test::db(), shell, openitems2};
    std::unique_ptr<test::UiScope> uiScope;
    std::unique_ptr<goods::Tf_vi> w;
    AnalysisPage* page = nullptr;
};

TEST_F(AnalysisWindowTest, VoucherAndPeriodBoxes)
{
    EXPECT_EQ(page->MaskEdit1->text(), QStringLiteral("01-01-2025"));
    EXPECT_EQ(page->MaskEdit2->text(), QStringLiteral("31-12-2025"));
    EXPECT_EQ(page->Edit78->text(), QStringLiteral("0"));
    EXPECT_EQ(page->Edit79->text(), QStringLiteral("99999999"));
    // Typed Cyrillic or lower case becomes the Latin code at once, and the
    // last voucher follows the first.
    for (const auto& [typed, latin] : {std::pair{"аб-0005", "AB-0005"}, std::pair{" 10-0005", "10-0005"}}) {
        // Setting the text is enough: no exit or key event is needed for the correction or for the
        // copy into Edit25. The second case also shows the leading blank being dropped.
        page->Edit24->setText(QString::fromUtf8(typed));
        EXPECT_EQ(page->Edit24->text(), QString::fromUtf8(latin));
        EXPECT_EQ(page->Edit25->text(), QString::fromUtf8(latin));
    }
    // The click resets the range to its widest: an empty first voucher and 99-99999 as the last.
    page->Label190Click();
    EXPECT_EQ(page->Edit24->text(), QString());
    EXPECT_EQ(page->Edit25->text(), QStringLiteral("99-99999"));
}

TEST_F(AnalysisWindowTest, ABurstOfChoicesRefreshesOnceAndShowsTheTotal)
{
    page->RadioButton10->click();
    page->RadioButton9->click();
    // This is the third choice in a row. Each only leaves Timer7 running, so no refresh has
    // happened yet.
    page->DBGrid91->onCellClick(0);
    EXPECT_TRUE(page->Timer7->isActive());
    EXPECT_EQ(page->refreshes(), 0);
    // The handler is called directly instead of waiting for the timer; it stops the timer and
    // refreshes once for all three choices.
    page->Timer7Timer();
    EXPECT_FALSE(page->Timer7->isActive());
    EXPECT_EQ(page->refreshes(), 1);
    EXPECT_EQ(page->Label268->text(), QStringLiteral("900"));
    EXPECT_EQ(w->StatusBar1->currentMessage(), QStringLiteral("Ok"));
    // The grid shows the largest value first; a click makes its item current.
    EXPECT_EQ(page->DBGrid92->valueAt(0, QStringLiteral("itemno")).toString(), QStringLiteral("A"));
    page->DBGrid92CellClick();
    EXPECT_EQ(F(goods.Qparts, "itemno")->asString(), QStringLiteral("A"));

    // A period that is no date runs nothing.
    page->CheckBox36->setChecked(true);
    page->MaskEdit1->setText(QStringLiteral("31-02-2025"));
    page->Button162Click();
    EXPECT_EQ(uiScope->dialogs().messages().last(), QStringLiteral("Невалиден датум !"));
    // The label still shows the total of the earlier run, which proves that the refused date did
    // not start a new one.
    EXPECT_EQ(page->Label268->text(), QStringLiteral("900"));
}

TEST_F(AnalysisWindowTest, MissingTransferTemplateIsNamedAndNothingWritten)
{
    QTemporaryDir empty;
    // The settings are shared by the whole process, so the folder has to be reset below; otherwise
    // later tests would look for templates in a folder that is gone.
    core::Settings::instance().setValue(QStringLiteral("folders.templates"), empty.path());
    // A file left by an earlier run would make the last check fail, so it is removed first.
    QFile::remove(core::paths::tempFile(QStringLiteral("Transfer Fakturi.xlsx")));
    page->CheckBox113->setChecked(true);
    page->Button127Click();
    core::Settings::instance().setValue(QStringLiteral("folders.templates"), QString());
    EXPECT_EQ(uiScope->dialogs().messages().last(),
              QStringLiteral("Потребен е фајлот ") + QDir(empty.path()).filePath(QStringLiteral("Transfer Fakturi.xlsx")));
    EXPECT_FALSE(QFile::exists(core::paths::tempFile(QStringLiteral("Transfer Fakturi.xlsx"))));
}

TEST_F(AnalysisWindowTest, PartnerSearchPicksIntoTheFilterBoxes)
{
    scenario.partner(21, QStringLiteral("Трговија Алфа")).partner(22, QStringLiteral("Трговија Бета"));
    // A partner number typed into the search only clears it.
    page->Edit91->setText(QStringLiteral("21"));
    page->Edit91Exit();
    EXPECT_EQ(page->Edit91->text(), QString());
    EXPECT_EQ(page->Edit89->text(), QString());
    EXPECT_TRUE(w->DBGrid7->isHidden());

    // Words give the pick list in the supplier's or the buyer's mode.
    page->Edit92->setText(QStringLiteral("трговија"));
    page->Edit92Exit();
    ASSERT_FALSE(w->DBGrid7->isHidden());
    // The list DBGrid7 belongs to the window, and kadebaraj tells it which search opened it; with
    // 90 the picked number lands in Edit90 and Edit89 stays empty.
    EXPECT_EQ(goods.kadebaraj, 90);
    w->DBGrid7CellClick();
    EXPECT_TRUE(w->DBGrid7->isHidden());
    const QString picked = page->Edit90->text();
    // Both partners match the word and their order in the list is not fixed here, so either number
    // is accepted.
    EXPECT_TRUE(picked == u"21" || picked == u"22") << picked.toStdString();
    EXPECT_EQ(page->Edit89->text(), QString());

    page->Edit91->setText(QStringLiteral("непостоечка"));
    page->Edit91Exit();
    EXPECT_EQ(uiScope->dialogs().messages().last(), QStringLiteral("Не постои избор"));
    page->Label521Click();
    EXPECT_EQ(page->Edit90->text(), QString());
}

TEST(TopListKinds, TurnoverKindsFillSevenPlaces)
{
    EXPECT_EQ(turnoverKinds(TopMeasure::SalesValue, false),
              (QStringList{"isk", "povK", "DP", "is2k", "OdKns", "fnod", "fnzdi"}));
    // Five kinds are filled up with "###" to seven, so the list has the same length for each
    // measure.
    EXPECT_EQ(turnoverKinds(TopMeasure::PurchaseValue, false), (QStringList{"prd", "povd", "otkb", "pr2d", "fnzd", "###", "###"}));
    EXPECT_EQ(turnoverKinds(TopMeasure::PriceDifference, true), (QStringList{"izvoz", "###", "###", "###", "###", "###", "###"}));
    // Text that is not a whole number gives 0, which the partner filter takes as no partner;
    // blanks around a number are ignored.
    EXPECT_EQ(partnerBox(QStringLiteral("12a")), 0);
    EXPECT_EQ(partnerBox(QStringLiteral(" 42 ")), 42);
}

} // namespace
} // namespace kovra::stockreports::testing
