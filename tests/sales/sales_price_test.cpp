// The price chain of an issue line, typed column by column into Qizlez2 on
// the real server: the factors, every entry point, the rounding of each
// stored value, and the selected column as the only trigger.

#include "sales_lines_fixture.h"

namespace kovra::sales::testing {
namespace {

// One row of the table below: a document of kind dok with the header assignments applied, a line
// holding the before values, then one typed value. Only the fields listed in expected are
// compared, and as text, so the number of decimals matters too.
struct ChainCase {
    const char* name;
    const char* dok;
    const char* header;          // header assignments
    QList<Value> before;         // the line as code left it
    const char* field;           // what is typed
    const char* value;
    const char* column;          // the selected column (the field's own when null)
    QList<Value> expected;
};

class IssuePriceTest : public IssueLinesTest {};

// The typed field decides the direction: gross values are divided down to net ones, net values
// multiplied up to gross ones. A free line shows the difference: rabatp2 100 makes the factor 0,
// so typing cena01 gives a gross price of 0, while typing cena02 divides by 1 in its place and 59
// / 1.18 = 50.
TEST_F(IssuePriceTest, EachEditedColumnRecomputesTheLineFromIt)
{
    // With rabatp 10 and grabat 5, H is 0.9 * 0.95 = 0.855, so a retail price of 100 gives 85.5
    // gross and 85.5 / 1.18 = 72.4576 net. Prices are rounded before the amounts: 1.0001 * 0.855
    // is stored as 0.8551 and 7 * 0.8551 = 5.9857, where the unrounded price would give 5.9856.
    // 0.0375 * 1.18 = 0.04425 is a tie and goes to 0.0442.
    const ChainCase cases[] = {
        {"retail price 118 at 18 %", "isk", "", {{"kol0", "2"}, {"ddvp", "18"}}, "cena0", "118", nullptr,
         {{"cena02", "118"}, {"iznos02", "236"}, {"cena01", "100"}, {"iznos01", "200"}}},
        {"exempt by article: V is 1", "isk", "fl6=1", {{"kol0", "2"}, {"ddvp", "18"}}, "cena0", "118", nullptr,
         {{"cena02", "118"}, {"cena01", "118"}, {"iznos01", "236"}}},
        {"first and document discount: H 0.855, the second ignored", "isk", "grabat=5",
         {{"kol0", "1"}, {"ddvp", "18"}, {"rabatp", "10"}, {"rabatp2", "10"}}, "cena0", "100", nullptr,
         {{"cena02", "85.5"}, {"iznos02", "85.5"}, {"cena01", "72.4576"}}},
        {"second discount on the net price", "isk", "",
         {{"kol0", "1"}, {"ddvp", "18"}, {"rabatp2", "10"}}, "cena01", "100", nullptr,
         {{"iznos01", "100"}, {"cena02", "106.2"}, {"iznos02", "106.2"}}},
        {"a free line from the net price", "isk", "", {{"kol0", "1"}, {"ddvp", "18"}, {"rabatp2", "100"}}, "cena01",
         "100", nullptr, {{"cena02", "0"}, {"iznos02", "0"}, {"iznos01", "100"}}},
        {"a free line from the gross price divides by 1", "isk", "",
         {{"kol0", "2"}, {"ddvp", "18"}, {"rabatp2", "100"}}, "cena02", "59", nullptr,
         {{"iznos02", "118"}, {"iznos01", "100"}, {"cena01", "50"}}},
        {"gross amount without a quantity", "isk", "",
         {{"kol0", "0"}, {"ddvp", "18"}, {"cena02", "7"}, {"cena01", "5"}}, "iznos02", "118", nullptr,
         {{"iznos01", "100"}, {"cena02", "7"}, {"cena01", "5"}}},
        {"credit note by its pob", "crdnt", "", {{"kol0", "2"}}, "cena01", "100", nullptr,
         {{"iznos01", "-200"}, {"iznos02", "-200"}, {"cena02", "100"}}},
        {"credit note quantity: both amounts by its pob", "crdnt", "",
         {{"cena01", "100"}, {"cena02", "100"}}, "kol0", "2", nullptr,
         {{"iznos01", "-200"}, {"iznos02", "-200"}}},
        {"amounts from the rounded price", "isk", "grabat=5",
         {{"kol0", "7"}, {"ddvp", "18"}, {"rabatp", "10"}}, "cena0", "1.0001", nullptr,
         {{"cena02", "0.8551"}, {"iznos02", "5.9857"}}},
        {"halves to the even neighbour", "isk", "", {{"kol0", "1"}, {"ddvp", "18"}}, "cena01", "0.0375", nullptr,
         {{"cena02", "0.0442"}, {"iznos02", "0.0442"}}},
        {"first discount taken back: net values by V only", "isk", "grabat=10",
         {{"kol0", "1"}, {"ddvp", "18"}, {"cena0", "118"}}, "rabatp", "0", nullptr,
         {{"cena02", "118"}, {"cena01", "100"}}},
        {"second discount typed: net values times V, H and G", "isk", "grabat=5",
         {{"kol0", "1"}, {"ddvp", "18"}, {"cena01", "100"}, {"iznos01", "100"}}, "rabatp2", "10", nullptr,
         {{"cena02", "100.89"}, {"iznos02", "100.89"}, {"cena01", "100"}}},
        {"first discount without a retail price: from the gross amount", "isk", "",
         {{"kol0", "2"}, {"ddvp", "18"}, {"iznos02", "236"}}, "rabatp", "10", nullptr,
         {{"iznos01", "200"}, {"cena02", "118"}, {"cena01", "100"}, {"iznos02", "236"}}},
        {"another column selected: nothing follows", "isk", "",
         {{"kol0", "2"}, {"ddvp", "18"}, {"cena02", "7"}, {"iznos01", "3"}}, "cena01", "100", "opis",
         {{"cena02", "7"}, {"iznos01", "3"}, {"iznos02", "0"}}},
    };
    int broj = 0;
    for (const ChainCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new number per row gives it a document of its own, so a header discount such as
        // grabat=5 does not carry into the next row.
        openIssue(QLatin1String(c.dok), QLatin1String(c.header), ++broj);
        newLine(c.before);
        // A null column selects the typed field's own column, which sets off the chain; the last
        // row selects opis and expects the old amounts to stay.
        type(c.field, QLatin1String(c.value), c.column);
        for (const Value& v : c.expected)
            EXPECT_EQ(amount(v.field), QLatin1String(v.value)) << v.field;
        // The line was not posted, so cancelling leaves no open edit behind for the next
        // openIssue.
        goods.Qizlez2.cancel();
    }
}

// The packages column carries the package price on into the amounts.
TEST_F(IssuePriceTest, PackagesSetPriceAndQuantityAsTyped)
{
    clientOption("mat_modeli", 1);
    openIssue(QStringLiteral("isk"));
    // The package price is split by the package size, 708 / 6 = 118, and two packages make 2 * 6 =
    // 12 pieces. From there 12 * 118 = 1416 gross and 1416 / 1.18 = 1200 net.
    newLine({{"ddvp", "18"}, {"packunit", "кутија"}, {"pack_kol", "6"}, {"cena4", "708"}});
    type("pack_num", QStringLiteral("2"));
    EXPECT_EQ(amount("cena0"), "118");
    EXPECT_EQ(amount("kol0"), "12");
    EXPECT_EQ(amount("cena02"), "118");
    EXPECT_EQ(amount("iznos02"), "1416");
    EXPECT_EQ(amount("iznos01"), "1200");
}

} // namespace
} // namespace kovra::sales::testing
