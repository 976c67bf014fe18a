// The stock-list engine: the filters of the review tab, the price rule and
// the header line over the movement sums of a warehouse.

#include "data/fields.h"
#include "stockreports/engine.h"
#include "stockreports_fixture.h"

namespace kovra::stockreports::testing {
namespace {

using core::Currency;

// Fills the shared table goods.Mvlezizlez through fillStockList and compares the rows left there,
// as text, with expected lists in table order. year() makes a filter with nothing but a warehouse
// and the dates of 2025 set, a case changes it, and run() fills the table and reads it back. Since
// all fills go to the same table, a result must be read before the next fill. The plain tests at
// the end need no database: they check the header texts, the choice of price column and the
// average cost from values alone.
class StockListEngineTest : public StockReportsTest {
protected:
    // "item ksaldo saldo cena" per listed row.
    QStringList run(const StockListFilter& f)
    {
        fillStockList(reports, goods.Mvlezizlez, session(), f);
        QStringList rows;
        data::MemTable& t = goods.Mvlezizlez;
        for (t.first(); !t.eof(); t.next())
            rows << QStringLiteral("%1 %2 %3 %4")
                        .arg(data::F(t, "itemno")->asString(), data::F(t, "ksaldo")->asCurrency().toString(4),
                             data::F(t, "saldo")->asCurrency().toString(4), data::F(t, "cena")->asCurrency().toString(4));
        return rows;
    }
    StockListFilter year(const char* mag)
    {
        // All other options keep the filter's own defaults, and the "defaults" case below rests on
        // that.
        StockListFilter f;
        f.mag = QLatin1String(mag);
        f.d1 = QDate(2025, 1, 1);
        f.d2 = QDate(2025, 12, 31);
        return f;
    }
};

TEST_F(StockListEngineTest, FiltersAndPricesOfTheReviewTab)
{
    // The shop holds X1 and an item sold out at its selling prices.
    document(QStringLiteral("P1"), QStringLiteral("prd"), 1, QDate(2025, 3, 1), {{"X1", "4", "60"}, {"Z1", "1", "1"}});
    // One in and one out at the same price bring both quantity and value of Z1 to 0. The row still
    // lists while zero balances are wanted, and its price is 0 even in the shop, whatever the
    // price group.
    document(QStringLiteral("P1"), QStringLiteral("isk"), 1, QDate(2025, 3, 2), {{"Z1", "1", "1"}});

    struct Case {
        const char* name;
        // In A and B the price is value divided by quantity. In P1 it comes from the item's price
        // columns: X1 has 240 / 4 = 60 by its sums, yet lists 130 (cena3) for group 3 and 100
        // (cena1) otherwise.
        const char* mag;
        std::function<void(StockListFilter&)> choose;
        // The order counts: rows come by group, and within G2 the service S1 stands before Z1.
        QStringList expected;
    };
    // X1 in A is 10 received - 3 issued - 2 carried to B = 5, worth 5 x 12.3456 = 61.7280. N1 was
    // issued without stock, so -6 / -1 gives a positive price of 6. T4 is missing from each list
    // because of its tariff class.
    const Case cases[] = {
        {"defaults: no services, no tariff class 4", "A", [](StockListFilter&) {},
         {"X1 5.0000 61.7280 12.3456", "Z1 0.0000 0.0000 0.0000", "N1 -1.0000 -6.0000 6.0000"}},
        {"services ticked", "A", [](StockListFilter& f) { f.services = true; },
         {"X1 5.0000 61.7280 12.3456", "S1 1.0000 70.0000 70.0000", "Z1 0.0000 0.0000 0.0000",
          "N1 -1.0000 -6.0000 6.0000"}},
        {"only +", "A", [](StockListFilter& f) { f.zero = f.minus = false; }, {"X1 5.0000 61.7280 12.3456"}},
        {"only 0", "A", [](StockListFilter& f) { f.plus = f.minus = false; }, {"Z1 0.0000 0.0000 0.0000"}},
        {"only -", "A", [](StockListFilter& f) { f.plus = f.zero = false; }, {"N1 -1.0000 -6.0000 6.0000"}},
        {"18% unticked", "A", [](StockListFilter& f) { f.vat18 = false; },
         {"Z1 0.0000 0.0000 0.0000", "N1 -1.0000 -6.0000 6.0000"}},
        {"only 5%", "A", [](StockListFilter& f) { f.vat0 = f.vat18 = f.vat10 = false; }, {"N1 -1.0000 -6.0000 6.0000"}},
        {"one group marked", "A", [](StockListFilter& f) { f.groups = {QStringLiteral("G2")}; },
         {"Z1 0.0000 0.0000 0.0000"}},
        {"a marked group without stock here", "B", [](StockListFilter& f) { f.groups = {QStringLiteral("G3")}; }, {}},
        {"all with a group marked", "A",
         [](StockListFilter& f) {
             // The mark on G2 alone would leave just Z1; allGroups overrides it and all three rows
             // return.
             f.groups = {QStringLiteral("G2")};
             f.allGroups = true;
         },
         {"X1 5.0000 61.7280 12.3456", "Z1 0.0000 0.0000 0.0000", "N1 -1.0000 -6.0000 6.0000"}},
        {"transfer sums only", "B", [](StockListFilter&) {}, {"X1 2.0000 24.6912 12.3456"}},
        {"period before the transfer", "B", [](StockListFilter& f) { f.d2 = QDate(2025, 2, 19); }, {}},
        {"shop at price group 3", "P1", [](StockListFilter& f) { f.cgrupa = QStringLiteral("3"); },
         {"X1 4.0000 240.0000 130.0000", "Z1 0.0000 0.0000 0.0000"}},
        {"shop at price group 0", "P1", [](StockListFilter& f) { f.cgrupa = QStringLiteral("0"); },
         {"X1 4.0000 240.0000 100.0000", "Z1 0.0000 0.0000 0.0000"}},
        {"shop without price group", "P1", [](StockListFilter& f) { f.cgrupa.clear(); },
         {"X1 4.0000 240.0000 100.0000", "Z1 0.0000 0.0000 0.0000"}},
        {"shop at a group naming no column", "P1", [](StockListFilter& f) { f.cgrupa = QStringLiteral("6"); },
         {"X1 4.0000 240.0000 100.0000", "Z1 0.0000 0.0000 0.0000"}},
    };
    for (const Case& k : cases) {
        // Each case starts from a new filter, so a box unticked in one case cannot carry over to
        // the next.
        StockListFilter f = year(k.mag);
        k.choose(f);
        EXPECT_EQ(run(f), k.expected) << k.name;
    }
}

TEST_F(StockListEngineTest, RowCarriesTheItemAndItsSums)
{
    db().exec(QStringLiteral("update parts set tezina=0.25, brend='BR' where itemno='X1'"));
    StockListFilter f = year("A");
    f.groups = {QStringLiteral("G1")};
    // Asserted, not just expected, because the checks below read the current row without moving to
    // it. G1 also holds T4, but class 4 is left out, so one row remains.
    ASSERT_EQ(fillStockList(reports, goods.Mvlezizlez, session(), f), 1);
    data::MemTable& t = goods.Mvlezizlez;
    EXPECT_EQ(data::F(t, "grp")->asString(), QStringLiteral("G1"));
    EXPECT_EQ(data::F(t, "grupa_opis")->asString(), QStringLiteral("Пијалоци"));
    EXPECT_EQ(data::F(t, "opis_item")->asString(), QStringLiteral("Артикал X1"));
    EXPECT_EQ(data::F(t, "brend")->asString(), QStringLiteral("BR"));
    EXPECT_EQ(data::F(t, "ddvt")->asInteger(), 1);
    EXPECT_EQ(data::F(t, "kvlez")->asCurrency(), c("10"));
    // Issues and transfers out count together: 3 + 2 = 5.
    EXPECT_EQ(data::F(t, "kizlez")->asCurrency(), c("5"));
    EXPECT_EQ(data::F(t, "dolguva")->asCurrency(), c("123.456"));
    EXPECT_EQ(data::F(t, "pobaruva")->asCurrency(), c("61.728"));
    // The weight follows the received quantity, 10 x 0.25 = 2.5, not the balance, which would give
    // 1.25.
    EXPECT_EQ(data::F(t, "tvlez")->asCurrency(), c("2.5"));

    // A list's own rule refuses an item after the engine's filters.
    f.groups.clear();
    // With no group marked, X1, Z1 and N1 pass the filters. The callback turns Z1 down, and the
    // returned count covers the accepted rows only.
    const int rows = fillStockList(reports, goods.Mvlezizlez, session(), f,
                                   [](const StockListItem& it, data::MemTable&) { return it.itemno != u"Z1"; });
    EXPECT_EQ(rows, 2);
    // The refused item must be gone from the table as well, not merely left out of the count.
    EXPECT_FALSE(t.locate(QStringLiteral("itemno"), QStringLiteral("Z1")));
}

TEST(StockListHeader, PeriodInventoryAndVatClasses)
{
    struct Case {
        const char* name;
        std::function<void(StockListFilter&)> choose;
        // When false, the header is the bare period, even if the filter asks for an inventory or
        // has a VAT box unticked.
        bool full;
        const char* opis1;
        // Becomes 1 when inventory and withQuantities are both set; an inventory alone leaves it
        // at 0.
        int ima;
    } cases[] = {
        {"all four VAT boxes", [](StockListFilter&) {}, true, "01.01.25  31.12.25", 0},
        {"18% unticked", [](StockListFilter& f) { f.vat18 = false; }, true, "01.01.25  31.12.25  0%  5%  10%", 0},
        {"only 10%", [](StockListFilter& f) { f.vat0 = f.vat5 = f.vat18 = false; }, true, "01.01.25  31.12.25  10%", 0},
        {"inventory with quantities",
         [](StockListFilter& f) {
             f.inventory = true;
             f.withQuantities = true;
         },
         true, "на дата 31.12.25", 1},
        {"inventory, 0% unticked",
         [](StockListFilter& f) {
             f.inventory = true;
             // One unticked box is enough to have the remaining classes named. They follow the
             // fixed order 0%, 5%, 18%, 10%, not the numeric one.
             f.vat0 = false;
         },
         true, "на дата 31.12.25  5%  18%  10%", 0},
        {"a list with the period only",
         [](StockListFilter& f) {
             f.vat18 = false;
             f.inventory = true;
         },
         false, "01.01.25  31.12.25", 0},
    };
    for (const Case& k : cases) {
        StockListFilter f;
        // The header prints these texts as they stand; d1 and d2 stay unset here, so it cannot
        // depend on them.
        f.me1 = QStringLiteral("01.01.25");
        f.me2 = QStringLiteral("31.12.25");
        k.choose(f);
        const StockListHeader h = stockListHeader(f, k.full);
        EXPECT_EQ(h.opis1, QString::fromUtf8(k.opis1)) << k.name;
        EXPECT_EQ(h.ima, k.ima) << k.name;
    }
}

TEST(StockListRules, PriceColumnsOfPriceGroups)
{
    struct Case {
        const char* group;
        const char* column;
        const char* listColumn;   // the price list's box
    } cases[] = {{"1", "cena1", "cena1"}, {"3", "cena3", "cena3"}, {"5", "cena5", "cena5"}, {"6", "cena1", "cena1"},
                 {"0", "cena1", "cena1"}, {"", "cena1", "cena1"},      {"12", "cena1", "cena1"}, {"x", "cena1", "cena1"}};
    // A group that names no price column, be it empty, "0", "6", "12" or a letter, falls back to
    // cena1 in both functions.
    for (const Case& k : cases) {
        EXPECT_EQ(priceColumn(QLatin1String(k.group)), QLatin1String(k.column)) << k.group;
        EXPECT_EQ(priceListColumn(QLatin1String(k.group)), QLatin1String(k.listColumn)) << k.group;
    }
    EXPECT_EQ(averageCost(Currency::fromString(QStringLiteral("61.728")), Currency::fromUnits(5)),
              Currency::fromString(QStringLiteral("12.3456")));
    // A zero quantity gives a zero cost instead of a division by zero.
    EXPECT_EQ(averageCost(Currency::fromUnits(7), Currency()), Currency());
}

} // namespace
} // namespace kovra::stockreports::testing
