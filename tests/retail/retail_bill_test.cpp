// The retail bill's line rules (price group and discounts, quantities, box
// pieces, codes, the scanned barcode), its totals with the VAT groups, the
// stock check, the guards, and deleting a bill with its lines.

#include "retail_bill_fixture.h"

#include <optional>
#include <vector>

namespace kovra::retail::testing {
namespace {

using core::Currency;

// ---------------------------------------------------------------- line rules

struct PriceCase {
    // Shown by SCOPED_TRACE, so a failing check tells which row of the table it belongs to.
    const char* name;
    // The fixture item to sell. D15 brings a line discount of 15 % of its own, D0 brings none.
    const char* itemno;
    int cgrupa;        // the shop's price group
    // Posted into the bill's header before the item is entered, because the entry of a line takes
    // the discount from there.
    const char* grabat;  // the bill's discount
    const char* rabatp;  // expected line discount
    // The price before any discount, as the price group selects it. The test expects the same
    // value in cena0.
    const char* staracena;
    // The price after the discount, to two decimals: 99.99 x 0.85 = 84.9915 gives 84.99, and 99.99
    // x 0.9 = 89.991 gives 89.99.
    const char* cena3;
};

// Each case sells one item on a bill of its own, so neither the header discount nor a line of one
// case reaches the next. The two discounts are never added up: with 15 % on the item and 10 % on
// the bill the price is 84.99, and rabatp stays 0 when only the bill's discount was applied.
TEST_F(BillTest, ItemEntryTakesTheShopsPriceGroupAndOneDiscount)
{
    const PriceCase cases[] = {
        {"line discount 15 %", "D15", 1, "0", "15", "99.99", "84.99"},
        {"bill discount 10 %", "D0", 1, "10", "0", "99.99", "89.99"},
        {"line discount replaces the bill's", "D15", 1, "10", "15", "99.99", "84.99"},
        {"no discount", "D0", 1, "0", "0", "99.99", "99.99"},
        {"price group 3", "D0", 3, "0", "0", "77.7", "77.7"},
        {"a group outside 0..5 takes price 1", "D0", 7, "0", "0", "99.99", "99.99"},
    };
    // One bill for each case, numbered from 1. A new row in the table gets its bill through
    // std::size without any other change.
    openDay(int(std::size(cases)));
    int pblok = 0;
    for (const PriceCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The price group has to be in place before sell(), since the price is chosen while the
        // item is being entered.
        shop(QStringLiteral("cgrupa=%1").arg(c.cgrupa));
        ASSERT_TRUE(retail.Qdok3.locate(QStringLiteral("pblok"), ++pblok));
        retail.Qdok3.edit();
        header("grabat")->setAsString(QLatin1String(c.grabat));
        // The header is saved before the line is begun, so the new line sees the discount of this
        // case and not the one the bill was opened with.
        retail.Qdok3.post();
        sell(QLatin1String(c.itemno));
        EXPECT_EQ(amount("rabatp"), QLatin1String(c.rabatp));
        EXPECT_EQ(amount("staracena"), QLatin1String(c.staracena));
        EXPECT_EQ(amount("cena0"), QLatin1String(c.staracena));
        EXPECT_EQ(amount("cena3"), QLatin1String(c.cena3));
        // The line starts with quantity 1, so its amount equals its price.
        EXPECT_EQ(amount("iznos3"), QLatin1String(c.cena3));
        // Saves the line and ends its entry before the next case moves to another bill.
        lines().post();
    }
}

// For a shop of vid 'M' the entry still finds the item, as the description shows, but leaves
// staracena at 0. Checking both tells a price that was left alone from an item that was not found.
TEST_F(BillTest, ShopOfAnotherKindKeepsTheListPrice)
{
    shop(QStringLiteral("vid='M'"));
    openDay();
    sell(QStringLiteral("D0"));
    EXPECT_EQ(amount("staracena"), QStringLiteral("0"));
    EXPECT_EQ(line("opis_item")->asString(), QStringLiteral("Чоколадо"));
}

// repriceBillDiscount() goes over lines already saved and rounds their prices to whole denars,
// where the entry of a line keeps two decimals. D0 without a discount of its own takes the bill's
// 10 %: 89.991 becomes 90. D15 keeps its 15 %: 84.99 becomes 85, times 2 is 170. The stored total
// follows, 90 + 170 = 260.
TEST_F(BillTest, BillDiscountBoxPricesEveryLineToWholeDenars)
{
    openDay();
    retail.Qdok3.edit();
    header("grabat")->setAsString(QStringLiteral("10"));
    retail.Qdok3.post();
    sell(QStringLiteral("D0"));
    lines().post();
    sell(QStringLiteral("D15"), QStringLiteral("2"));
    lines().post();
    // The price before the repricing, still with decimals, so the 85 further down can only come
    // from repriceBillDiscount().
    EXPECT_EQ(amount("cena3"), QStringLiteral("84.99"));
    retail.repriceBillDiscount();
    // The repricing may leave any line current, so each line is looked up by its code before its
    // price is read.
    ASSERT_TRUE(lines().locate(QStringLiteral("itemno"), QStringLiteral("D0")));
    EXPECT_EQ(amount("cena3"), QStringLiteral("90"));
    ASSERT_TRUE(lines().locate(QStringLiteral("itemno"), QStringLiteral("D15")));
    EXPECT_EQ(amount("cena3"), QStringLiteral("85"));
    EXPECT_EQ(amount("iznos3"), QStringLiteral("170"));
    EXPECT_EQ(stored("vkupno2"), QStringLiteral("260"));
}

// A discount typed by hand reprices the line only while posPageActive answers true. The price is
// then rounded to tenths: 99.99 x 0.85 = 84.9915 becomes 85.0.
TEST_F(BillTest, LineDiscountTypedOnThePointOfSaleRoundsToTenths)
{
    openDay();
    bool posActive = false;
    // The callback reads the local flag by reference, so the test switches the page by setting
    // posActive, without installing the callback again.
    retail.posPageActive = [&] { return posActive; };
    sell(QStringLiteral("D0"));
    type("rabatp", QStringLiteral("15"));
    EXPECT_EQ(amount("cena3"), QStringLiteral("99.99")) << "elsewhere the discount prices nothing";
    posActive = true;
    // The same 15 is typed a second time. Setting the field must run the rule again even though
    // its value does not change.
    type("rabatp", QStringLiteral("15"));
    EXPECT_EQ(amount("cena3"), QStringLiteral("85"));
    EXPECT_EQ(amount("iznos3"), QStringLiteral("85"));
}

// Each case enters one item, changes its quantity either directly or through the pieces of a box,
// and checks the quantity, the note on the pieces and the amount before saving. All the lines go
// on one bill.
TEST_F(BillTest, QuantityRules)
{
    struct Case {
        const char* name;
        const char* itemno;
        // The prefix only steers the test: what follows it is typed into delkutija, anything
        // without it into kol0.
        const char* typed;   // into the quantity column, or the pieces box for "pieces:"
        const char* kol0;
        // The note on how the quantity came about, "3/12" for 3 pieces out of a box of 12. It is
        // empty when the quantity was typed or the pieces were ignored.
        const char* opis3;
    };
    // 1.23456 is rounded to 1.235. Three pieces of a box of 12 make 3 / 12 = 0.25. With a box of 1
    // there is nothing to divide, so the quantity keeps the 1 it was entered with.
    const Case cases[] = {
        {"three decimals", "D0", "1.23456", "1.235", ""},
        {"whole stays", "D0", "4", "4", ""},
        {"3 of a box of 12", "K12", "pieces:3", "0.25", "3/12"},
        {"a box of 1 ignores the pieces", "V1", "pieces:3", "1", ""},
    };
    openDay();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sell(QLatin1String(c.itemno));
        const QString typed = QLatin1String(c.typed);
        // "pieces:" is seven characters long, which is the offset passed to mid().
        if (typed.startsWith(u"pieces:"))
            type("delkutija", typed.mid(7));
        else
            type("kol0", typed);
        EXPECT_EQ(amount("kol0"), QLatin1String(c.kol0));
        EXPECT_EQ(line("opis3")->asString(), QLatin1String(c.opis3));
        // Compared in Currency and not as text, so the amount must equal the product under the
        // same rounding the type itself applies.
        EXPECT_EQ(line("iznos3")->asCurrency(), line("cena3")->asCurrency() * line("kol0")->asCurrency());
        lines().post();
    }
}

// A scanner types into whatever column has the focus, so a code may land in the quantity. The line
// must keep quantity 1 and its amount, and the code goes to novitemno if it names an item. Saving
// the line then calls newLineWanted once, so that the queued item can get a line of its own.
TEST_F(BillTest, BarcodeScannedIntoTheQuantityQueuesItsItem)
{
    struct Case {
        const char* name;
        const char* typed;
        // The item code expected in the queue: for a barcode the code of its item, not the
        // barcode. Empty when nothing was found.
        const char* novitemno;
        bool unknown;
    };
    // An item whose own code has thirteen digits and looks just like a barcode. It shows that the
    // lookup also accepts item codes.
    db().exec(QStringLiteral("insert into parts (knig, grupap, itemno, citemno, kn_pgr, opis_item, cena1)"
                             " values (1,1,'4000000000001','1#1#4000000000001','1#1','По шифра',5)"));
    const Case cases[] = {
        {"a barcode", "5310000000017", "D0", false},
        {"an item code", "4000000000001", "4000000000001", false},
        {"neither", "9990000000002", "", true},
    };
    openDay();
    int wanted = 0;
    // Only counts the calls. The test does not add the line that is asked for, so the queue stays
    // as the scan left it.
    retail.newLineWanted = [&] { ++wanted; };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dialogs().clearShown();
        // Without this the item queued by the previous case would still stand there, and the
        // unknown code could not be seen to queue nothing.
        retail.novitemno.clear();
        wanted = 0;
        sell(QStringLiteral("D15"));
        type("kol0", QLatin1String(c.typed));
        // The thirteen digits must not stay behind as a quantity. The amount is checked as well,
        // because it is derived from the quantity and could keep a wrong value.
        EXPECT_EQ(amount("kol0"), QStringLiteral("1"));
        EXPECT_EQ(amount("iznos3"), QStringLiteral("84.99"));
        EXPECT_EQ(retail.novitemno, QLatin1String(c.novitemno));
        // Compares the presence of the message with the expectation, so a known code that raises
        // the message fails just like an unknown one that does not.
        EXPECT_EQ(dialogs().messages().contains(QStringLiteral("Таков артикал не постои ") + QLatin1String(c.typed)),
                  c.unknown);
        lines().post();
        EXPECT_EQ(wanted, c.unknown ? 0 : 1) << "the saved line asks for the queued item";
    }
}

// Codes are trimmed and turned from Cyrillic into Latin capitals before the lookup: " д15 " finds
// the item D15. Colour and size follow the same rule, "црн" becoming CRN and "xl " becoming XL.
TEST_F(BillTest, CodesAreStoredInLatinCapitals)
{
    openDay();
    sell(QStringLiteral(" д15 "));
    EXPECT_EQ(line("itemno")->asString(), QStringLiteral("D15"));
    // The full code puts the book and the group before the item code. It has to be built from the
    // converted code, or it would not match the item's citemno.
    EXPECT_EQ(line("citemno")->asString(), QStringLiteral("1#1#D15"));
    EXPECT_EQ(line("opis_item")->asString(), QStringLiteral("Кафе"));
    type("icolor", QStringLiteral("црн"));
    type("isize", QStringLiteral("xl "));
    EXPECT_EQ(line("icolor")->asString(), QStringLiteral("CRN"));
    EXPECT_EQ(line("isize")->asString(), QStringLiteral("XL"));
}

// An unknown code takes away the description left by the previous item and is reported with the
// code typed. An emptied code sets the prices to 0. The line starts from a valid item, so there is
// something to clear.
TEST_F(BillTest, UnknownOrEmptyCode)
{
    openDay();
    sell(QStringLiteral("D0"));
    type("itemno", QStringLiteral("NEMA"));
    EXPECT_TRUE(line("opis_item")->asString().isEmpty());
    EXPECT_TRUE(dialogs().messages().contains(QStringLiteral("Таков артикал не постои NEMA")));
    type("itemno", QString());
    EXPECT_EQ(amount("staracena"), QStringLiteral("0"));
    EXPECT_EQ(amount("cena3"), QStringLiteral("0"));
}

// The stock goes through the stockShown callback as finished text. 1234.6 is rounded to 1235 and
// written "1.235", the dot separating thousands. A stock of -4 is shown as 0.
TEST_F(BillTest, StockOfTheItemIsShownWithoutDecimalsAndNeverNegative)
{
    openDay();
    QString shown;
    retail.stockShown = [&](const QString& t) { shown = t; };
    // The cached figures are set before the item is entered, since the entry is what reads and
    // shows them.
    cachedStock("D0", "1234.6");
    cachedStock("D15", "-4");
    sell(QStringLiteral("D0"));
    EXPECT_EQ(shown, QStringLiteral("1.235"));
    type("itemno", QStringLiteral("D15"));
    EXPECT_EQ(shown, QStringLiteral("0"));
}

// Saving fills columns nobody types. The sale of 2 goes out as kol_iz and leaves kol_vl at 0. The
// value at the discounted price is 2 x 84.99 = 169.98, while iznos2 keeps the amount before the
// discount, 2 x 99.99 = 199.98.
TEST_F(BillTest, SavedLineCarriesItsMovementValuationAndVat)
{
    openDay();
    sell(QStringLiteral("D15"), QStringLiteral("2"));
    lines().post();
    const QString key = bill(1);
    // Reads one column of the stored row, not of the dataset. The column name has to be put into
    // the text because SQL cannot bind names; the bill's key is bound. One value is enough, as the
    // bill holds a single line.
    auto col = [&](const char* c) {
        return plain(db().scalar(data::Sql(QStringLiteral("select %1 from dok2 where dokbroj2=?").arg(QLatin1String(c)), {key}))
                         .value<Currency>());
    };
    EXPECT_EQ(col("kol_iz"), QStringLiteral("2"));
    EXPECT_EQ(col("kol_vl"), QStringLiteral("0"));
    EXPECT_EQ(col("cena_m1"), QStringLiteral("84.99"));
    EXPECT_EQ(col("pobaruva_m1"), QStringLiteral("169.98"));
    EXPECT_EQ(col("iznos2"), QStringLiteral("199.98"));
    // The last digit depends on the step between: 144.0508, the quotient kept to four decimals, x
    // 0.18 = 25.929144, which gives 25.9291. Without that rounding it would be 25.92915 and end as
    // 25.9292.
    EXPECT_EQ(col("izn_ddv3"), QStringLiteral("25.9291"));   // 169.98 / 1.18 x 0.18
    EXPECT_EQ(col("cena02"), QStringLiteral("84.99"));
    EXPECT_EQ(col("iznos02"), QStringLiteral("169.98"));
    EXPECT_EQ(db().scalar(data::Sql("select baraj from dok2 where dokbroj2=?", {key})).toString(), QStringLiteral("D15"));
    // The description is composed of the shift, the bill's number and the time, so this check
    // needs the same time of day on every run.
    EXPECT_EQ(db().scalar(data::Sql("select opis from dok2 where dokbroj2=?", {key})).toString(),
              QStringLiteral("Смена 2  Сметка 1  10:00:00"));
    EXPECT_EQ(db().scalar(data::Sql("select dok from dok2 where dokbroj2=?", {key})).toString(), QStringLiteral("DP"));
    // The save also puts the item, under the key of shop and item code, into Mnesred.
    EXPECT_TRUE(goods.stock.Mnesred.locate(QStringLiteral("magitemno"), P1 + QStringLiteral("#D15")));
}

// ---------------------------------------------------------------- totals

TEST_F(BillTest, TotalsAndVatGroups)
{
    // A line reduced to what the totals need. The item decides the VAT group through its ddvt,
    // iznos3 is the amount to pay.
    struct Line {
        const char* itemno;
        const char* iznos3;
    };
    struct Case {
        const char* name;
        QList<Line> lines;
        // Pairs of a header column and its expected value. A case lists only the columns it is
        // about.
        QList<std::pair<const char*, const char*>> expected;
    };
    // One item for each VAT code. Codes 1, 2 and 3 stand for 18, 5 and 10 %, 0 for exempt, and 7
    // has no group at all.
    db().exec(QStringLiteral("insert into parts (knig, grupap, itemno, citemno, kn_pgr, ddvt) values"
                             " (1,1,'T0','1#1#T0','1#1',0), (1,1,'T1','1#1#T1','1#1',1), (1,1,'T2','1#1#T2','1#1',2),"
                             " (1,1,'T3','1#1#T3','1#1',3), (1,1,'T7','1#1#T7','1#1',7)"));
    // Each line is rounded before it joins its group, while vkupno2 rounds the sum: three times
    // 0.40 leaves vk1 at 0 but vkupno2 at 1, from 1.20. Base and tax add up to the group: 52.60
    // counts as 53, 53 / 1.05 gives 50, and 3 remains. The 10 % group of code 3 sits in the
    // columns ending in 5. 20.50 counts as 20 and 130.50 as 130. A code without a group counts in
    // the total only.
    const Case cases[] = {
        {"18 % and 5 %",
         {{"T1", "118.40"}, {"T2", "52.60"}},
         {{"vk1", "118"}, {"osn1", "100"}, {"ddv1", "18"}, {"vk2", "53"}, {"osn2", "50"}, {"ddv2", "3"}, {"vkupno2", "171"}}},
        {"each line rounds apart", {{"T1", "0.40"}, {"T1", "0.40"}, {"T1", "0.40"}}, {{"vk1", "0"}, {"vkupno2", "1"}}},
        {"10 % and exempt",
         {{"T3", "110"}, {"T0", "20.50"}},
         {{"vk5", "110"}, {"osn5", "100"}, {"ddv5", "10"}, {"osn0", "20"}, {"vkupno2", "130"}}},
        {"a code outside 0..3", {{"T7", "50"}}, {{"vkupno2", "50"}, {"vk1", "0"}, {"vk2", "0"}, {"vk5", "0"}, {"osn0", "0"}}},
        {"no lines",
         {},
         {{"vkupno1", "0"}, {"vkupno2", "0"}, {"popust", "0"}, {"osn0", "0"}, {"vk1", "0"}, {"osn1", "0"}, {"ddv1", "0"}}},
    };
    openDay(int(std::size(cases)));
    int pblok = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ++pblok;
        // Whatever stood in the header before is overwritten.
        db().exec(data::Sql("update dok3 set vk1=99, vkupno1=99, popust=99 where dokbroj2=?", {bill(pblok)}));
        // The lines are written by plain SQL, past the events of the dataset, so the totals
        // checked below come from Qpblok_total() alone.
        for (const Line& l : c.lines)
            db().exec(data::Sql("insert into dok2 (dokbroj1, dokbroj2, knig, client, godina, mag, dok, itemno, citemno,"
                                " kol0, iznos3, iznos2, staracena, cena3) values (?,?,1,1,2025,?,'DP',?,?,1,?,?,?,?)",
                                {day(), bill(pblok), P1, QLatin1String(l.itemno), QStringLiteral("1#1#") + QLatin1String(l.itemno),
                                 QLatin1String(l.iznos3), QLatin1String(l.iznos3), QLatin1String(l.iznos3),
                                 QLatin1String(l.iznos3)}));
        // The order matters: the header is read again and put on this case's bill, then the lines
        // of that bill are read, and only then are they totalled.
        retail.Qdok3.refresh();
        ASSERT_TRUE(retail.Qdok3.locate(QStringLiteral("pblok"), pblok));
        retail.Qpblok.refresh();
        retail.Qpblok_total();
        for (const auto& [column, value] : c.expected)
            EXPECT_EQ(stored(column, pblok), QLatin1String(value)) << column;
    }
}

// Follows one bill through two saved lines, a payment and a deleted line. No total is asked for by
// the test; each must come from saving or deleting a line.
TEST_F(BillTest, TotalsFollowEverySavedAndDeletedLine)
{
    openDay();
    retail.Qdok3.edit();
    header("grabat")->setAsString(QStringLiteral("10"));
    retail.Qdok3.post();
    sell(QStringLiteral("D0"), QStringLiteral("2"));   // 99.99 less 10 %: 89.99
    lines().post();
    // 2 x 99.99 = 199.98 rounds to 200 and 2 x 89.99 = 179.98 to 180. The discount is the
    // difference, 20.
    EXPECT_EQ(stored("vkupno1"), QStringLiteral("200"));
    EXPECT_EQ(stored("vkupno2"), QStringLiteral("180"));
    EXPECT_EQ(stored("popust"), QStringLiteral("20"));
    sell(QStringLiteral("S1"));
    lines().post();
    EXPECT_EQ(stored("vkupno2"), QStringLiteral("225"));
    // While nothing is entered as paid, the cash part follows the total of the bill.
    EXPECT_EQ(header("platgot")->asCurrency(), Currency::fromUnits(225));
    retail.Qdok3.edit();
    header("platil")->setAsString(QStringLiteral("300"));
    header("platviza")->setAsString(QStringLiteral("25"));
    // 25 of the 225 is paid by card, which leaves 200 in cash. Out of the 300 handed over, 100 is
    // change.
    EXPECT_EQ(plain(header("platgot")->asCurrency()), QStringLiteral("200"));
    EXPECT_EQ(plain(header("ostatok")->asCurrency()), QStringLiteral("100"));
    retail.Qdok3.post();
    // The line just saved, S1, is still the current one, so this takes off its 45 and leaves the
    // 180 of D0.
    lines().remove();
    EXPECT_EQ(stored("vkupno2"), QStringLiteral("180"));
    EXPECT_EQ(stored("vk1"), QStringLiteral("180"));
}

// The totals a bill's scans, quantity changes and voids leave, each time
// against a count over every line read again, and after another bill was
// current in between.
TEST_F(BillTest, TotalsKeptAsLinesChangeEqualACount)
{
    // All the header columns that are compared: the totals before and after the discount, the
    // discount itself, and amount, base and tax of the groups.
    const char* const columns[] = {"vkupno1", "vkupno2", "popust", "osn0", "vk1", "vk2", "vk5",
                                   "osn1", "osn2", "osn5", "ddv1", "ddv2", "ddv5"};
    openDay(2);
    retail.Qdok3.edit();
    header("grabat")->setAsString(QStringLiteral("10"));
    retail.Qdok3.post();
    // Notes the stored totals as the last change left them, has the whole bill counted anew, and
    // compares column by column. The count overwrites the same columns, so the noted values must
    // be copied first.
    auto agreesWithACount = [&](const char* step) {
        SCOPED_TRACE(step);
        std::vector<QString> kept;
        for (const char* c : columns)
            kept.push_back(stored(c));
        lines().refresh();   // rows read again: the totals count every line
        retail.Qpblok_total();
        for (size_t i = 0; i < std::size(columns); ++i)
            EXPECT_EQ(kept[i], stored(columns[i])) << columns[i];
    };
    sell(QStringLiteral("D0"), QStringLiteral("3"));
    lines().post();
    sell(QStringLiteral("D15"));
    lines().post();
    sell(QStringLiteral("S1"), QStringLiteral("2"));
    lines().post();
    agreesWithACount("three scans");
    // Equal columns would prove nothing if both ways left zeros, so the total must be a real one.
    ASSERT_NE(stored("vkupno2"), QStringLiteral("0"));

    // Saving leaves the last line current. The quantity is changed on an earlier one, so the
    // totals must replace that line's old share and not add a new one.
    ASSERT_TRUE(lines().locate(QStringLiteral("itemno"), QStringLiteral("D15")));
    type("kol0", QStringLiteral("4"));
    lines().post();
    agreesWithACount("a quantity changed");

    ASSERT_TRUE(lines().locate(QStringLiteral("itemno"), QStringLiteral("D0")));
    lines().remove();
    agreesWithACount("a line voided");

    // A line on the second bill puts another bill's totals in between. If they were carried over,
    // the next line on bill 1 would be added to the wrong sums.
    ASSERT_TRUE(retail.Qdok3.locate(QStringLiteral("pblok"), 2));
    sell(QStringLiteral("D0"));
    lines().post();
    // The 10 % discount was given to bill 1 only, so here 99.99 rounds to 100.
    EXPECT_EQ(stored("vkupno2", 2), QStringLiteral("100"));
    ASSERT_TRUE(retail.Qdok3.locate(QStringLiteral("pblok"), 1));
    sell(QStringLiteral("D0"));
    lines().post();
    agreesWithACount("back on the first bill");
}

// ---------------------------------------------------------------- stock check

TEST_F(BillTest, StockCheckBeforeTheLineIsSaved)
{
    // Each case tries to sell 5 pieces against a given stock. The table sets what the shop checks
    // and what must be left of the 5.
    struct Case {
        const char* name;
        // Written into the shop's settings: kontrola1 only warns, kontrola2 cuts the quantity to
        // the stock.
        const char* shopFlags;
        const char* itemno;
        const char* stock;
        // Switches the check off for the moment, whatever the shop's settings say.
        bool bezKontrola;
        const char* saved;
        const char* shown;   // the stock in both messages; empty: no check
    };
    // With a stock of 2, kontrola2 saves 2 of the 5 and kontrola1 saves all 5, both with a
    // message. A stock of -3 counts as 0, so the line is saved with quantity 0. A stock equal to
    // the quantity is enough. A service is never checked, and bez_kontrola overrides even both
    // settings together.
    const Case cases[] = {
        {"kontrola2 cuts", "kontrola1=0, kontrola2=1", "D0", "2", false, "2", "2"},
        {"kontrola1 warns", "kontrola1=1, kontrola2=0", "D0", "2", false, "5", "2"},
        {"negative stock counts as 0", "kontrola1=0, kontrola2=1", "D0", "-3", false, "0", "0"},
        {"enough stock", "kontrola1=0, kontrola2=1", "D0", "5", false, "5", ""},
        {"a service", "kontrola1=0, kontrola2=1", "S1", "0", false, "5", ""},
        {"no check in the shop", "kontrola1=0, kontrola2=0", "D0", "0", false, "5", ""},
        {"during a fiscal receipt", "kontrola1=1, kontrola2=1", "D0", "0", true, "5", ""},
    };
    openDay(int(std::size(cases)));
    int pblok = 0;
    int cut = 0;
    // Told only when the quantity was really reduced, not when there was just a warning.
    retail.quantityCut = [&] { ++cut; };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        shop(QLatin1String(c.shopFlags));
        cachedStock(c.itemno, c.stock);
        // Set in every case, false included, because the flag stays on the retail object between
        // cases.
        retail.bez_kontrola = c.bezKontrola;
        dialogs().clearShown();
        statusTexts.clear();
        cut = 0;
        ASSERT_TRUE(retail.Qdok3.locate(QStringLiteral("pblok"), ++pblok));
        sell(QLatin1String(c.itemno), QStringLiteral("5"));
        lines().post();
        EXPECT_EQ(plain(db().scalar(data::Sql("select kol0 from dok2 where dokbroj2=?", {bill(pblok)})).value<Currency>()),
                  QLatin1String(c.saved));
        // The outgoing quantity is derived from kol0. It has to be worked out after the cut,
        // otherwise 5 pieces would leave the stock for 2 on the bill.
        EXPECT_EQ(plain(db().scalar(data::Sql("select kol_iz from dok2 where dokbroj2=?", {bill(pblok)})).value<Currency>()),
                  QLatin1String(c.saved));
        const QString shown = QLatin1String(c.shown);
        // No check means no dialog at all. Otherwise there must be exactly one, with the same
        // stock figure as the status text.
        if (shown.isEmpty()) {
            EXPECT_TRUE(dialogs().messages().isEmpty()) << dialogs().messages().join(u'|').toStdString();
        } else {
            EXPECT_EQ(dialogs().messages(), QStringList{QStringLiteral("На залиха има само ") + shown});
            EXPECT_TRUE(statusTexts.contains(QStringLiteral("На залиха ") + shown));
        }
        EXPECT_EQ(cut, QLatin1String(c.saved) != QStringLiteral("5") ? 1 : 0);
    }
}

// The stock shown at entry is not the one that decides. It says 10 while the item is entered, but
// 3 when the line is written, so the 5 pieces are cut to 3 and the total is 3 x 99.99 = 299.97,
// rounded to 300.
TEST_F(BillTest, StockCheckReadsTheCacheAsTheLineIsWritten)
{
    shop(QStringLiteral("kontrola2=1"));
    cachedStock("D0", "10");
    openDay();
    QString shown;
    retail.stockShown = [&](const QString& t) { shown = t; };
    sell(QStringLiteral("D0"), QStringLiteral("5"));
    EXPECT_EQ(shown, QStringLiteral("10"));
    cachedStock("D0", "3");   // another till sold meanwhile, the cache rebuilt
    lines().post();
    // The dataset must show the reduced quantity too, not only the table, or the screen would
    // differ from what was stored.
    EXPECT_EQ(amount("kol0"), QStringLiteral("3"));
    EXPECT_EQ(plain(db().scalar(data::Sql("select kol0 from dok2 where dokbroj2=?", {bill(1)})).value<Currency>()),
              QStringLiteral("3"));
    EXPECT_EQ(stored("vkupno2"), QStringLiteral("300"));
}

// ---------------------------------------------------------------- guards

TEST_F(BillTest, GuardsRefuseAndChangeNothing)
{
    // The three states in which the till must not write. Each is set up by a different means, so
    // they are told apart by this value.
    enum Refusal { LockedYear, ViewOnly, BackupServer };
    struct Case {
        const char* name;
        Refusal refusal;
        const char* status;   // empty: refused without a word
    };
    const Case cases[] = {
        {"locked year", LockedYear, "Годината е заклучена !"},
        {"view only", ViewOnly, "Годината е заклучена !"},
        {"backup server", BackupServer, ""},
    };
    // Everything a user can start on a bill. Each refusal is tried against each of these.
    enum Op { InsertLine, EditLine, DeleteLine, DeleteBill };
    openDay();
    // One saved line, so that editing and deleting have something to refuse and the counts below
    // can show a loss.
    sell(QStringLiteral("D0"));
    lines().post();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        switch (c.refusal) {
        case LockedYear: lockYear(true); break;
        case ViewOnly: shell.samodagleda = true; break;
        case BackupServer: shell.liveServer = [] { return false; }; break;
        }
        for (Op op : {InsertLine, EditLine, DeleteLine, DeleteBill}) {
            SCOPED_TRACE(int(op));
            statusTexts.clear();
            switch (op) {
            case InsertLine: lines().append(); break;
            case EditLine: lines().edit(); break;
            case DeleteLine: lines().remove(); break;
            case DeleteBill: retail.deleteBill(); break;
            }
            // Deleting a bill is stopped on the header dataset, the other three on the lines.
            EXPECT_TRUE(op == DeleteBill ? retail.Qdok3.lastOperationAborted() : lines().lastOperationAborted());
            // A refused insert or edit must not leave the lines half open, or the next operation
            // would start from the wrong state.
            EXPECT_EQ(lines().state(), data::DatasetState::Browse);
            const QStringList expected =
                *c.status ? QStringList{QString::fromUtf8(c.status)} : QStringList{};
            // Compares the whole list: the reason is given once, and the backup server refuses in
            // silence.
            EXPECT_EQ(statusTexts, expected);
        }
        EXPECT_EQ(db().scalar(QStringLiteral("select count(*) from dok2")).toLongLong(), 1);
        EXPECT_EQ(db().scalar(QStringLiteral("select count(*) from dok3")).toLongLong(), 1);
        // Takes back all three states whichever was set, so the next case meets its own refusal
        // and no other.
        lockYear(false);
        shell.samodagleda = false;
        shell.liveServer = [] { return true; };
    }
}

// The till is worked with the goods module's change right or a
// salesperson's r10; the view right alone writes nothing. A year another
// workstation locked after this one read its lists refuses the write itself.
TEST_F(BillTest, TillWritesNeedTheTillsRightAndTheYearOpenOnTheServer)
{
    // There are two places that can refuse. The entry guard stops append() and leaves a status
    // text; the write itself throws data::Refused. The table tells for each case which of the two
    // must speak.
    struct Case {
        const char* name;
        const char* rights;   // of u1, as "f02=1, r02=0, r10=0"
        // The year is locked through a second connection once the lists are read, so this
        // workstation still takes it for open.
        bool lockedElsewhere;
        bool written;
        QString refusal;      // what the write throws
        QStringList status;   // what the entry guard tells
    };
    const Case cases[] = {
        {"the goods module's change right", "f02=1, r02=0, r10=0", false, true, {}, {}},
        {"a salesperson", "f02=0, r02=0, r10=1", false, true, {}, {}},
        {"the view right alone", "f02=0, r02=1, r10=0", false, false, {},
         {data::Refused::messageFor(data::Refusal::NoRight)}},
        {"the year locked elsewhere after the lists were read", "f02=1, r02=0, r10=0", true, false,
         data::Refused::messageFor(data::Refusal::YearLocked), {}},
    };
    openDay();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case starts without lines and with the year open, since the one before may have
        // saved a line or locked the year.
        db().exec(QStringLiteral("delete from dok2"));
        db().exec(QStringLiteral("update aktivni set zk=0"));
        db().exec(QStringLiteral("update users set %1 where user_id='u1'").arg(QLatin1String(c.rights)));
        activate();   // the rights as read at login
        // Must come after activate(). Locked any earlier, the year would be read as locked and the
        // entry guard would refuse instead of the write.
        if (c.lockedElsewhere)
            test::newConnection()->exec(QStringLiteral("update aktivni set zk=1"));
        lines().refresh();
        statusTexts.clear();
        QString refusal;
        try {
            lines().append();
            // An aborted append leaves no line to fill, so the entry goes on only when the guard
            // let it through.
            if (!lines().lastOperationAborted()) {
                type("itemno", QStringLiteral("D0"));
                lines().post();
            }
        } catch (const data::Refused& e) {
            refusal = e.text();
        }
        // A write that throws leaves the new line open. It is cancelled so that the next case
        // finds the dataset in Browse.
        if (lines().state() != data::DatasetState::Browse)
            lines().cancel();
        EXPECT_EQ(refusal, c.refusal);
        EXPECT_EQ(statusTexts, c.status);
        EXPECT_EQ(db().scalar(QStringLiteral("select count(*) from dok2")).toLongLong(), c.written ? 1 : 0);
    }
}

// A line and the bill's totals its save changes are stored together, the
// year's lock read first: another workstation locking the year between the
// two waits for both; a failure of the totals leaves neither, and the bill
// shows what is stored.
TEST_F(BillTest, ALineAndTheBillsTotalsAreStoredTogether)
{
    // Uses the header's beforeEdit event as a window into the save: it runs after the line is
    // written and before the totals are. The first half tries to lock the year from there, the
    // second makes the totals fail.
    openDay();
    auto other = test::newConnection();
    // The attempt to lock is meant to be blocked. With a limit of one second it gives up quickly
    // instead of waiting out the server's longer default.
    other->exec(QStringLiteral("set session innodb_lock_wait_timeout=1"));
    const QString linesStored = QStringLiteral("select count(*) from dok2");
    // Counts the bills whose total differs from the rounded sum of their lines, so 0 means that
    // they agree. coalesce makes a bill without lines count as 0 instead of NULL, which would
    // never compare as different.
    const QString totalsAgree = QStringLiteral("select count(*) from dok3 b where b.vkupno2 <>"
                                               " (select round(coalesce(sum(l.iznos3), 0)) from dok2 l"
                                               " where l.dokbroj2=b.dokbroj2)");
    // The handler already installed is kept, called from the replacement, and put back after the
    // failure.
    const data::Dataset::Event totals = retail.Qdok3.beforeEdit;
    bool armed = false, between = false;
    retail.Qdok3.beforeEdit = [&](data::Dataset& ds) {
        // Acts once, and only during the post. The flag is set before the attempt, and later shows
        // that the handler ran at all.
        if (armed && !between) {
            between = true;   // the line written, the totals next
            // The open transaction holds the year's row, so the update of the other connection
            // runs into its time limit and throws.
            EXPECT_THROW(other->exec(QStringLiteral("update aktivni set zk=1")), data::DbError);
        }
        if (totals)
            totals(ds);
    };
    sell(QStringLiteral("D0"), QStringLiteral("2"));
    // Set only after the entry, so an edit of the header while the item is typed in is not taken
    // for the one within the save.
    armed = true;
    lines().post();
    EXPECT_TRUE(between);
    EXPECT_EQ(db().scalar(linesStored).toLongLong(), 1);
    EXPECT_EQ(db().scalar(totalsAgree).toLongLong(), 0);
    EXPECT_NE(stored("vkupno2"), QStringLiteral("0"));

    const QString before = stored("vkupno2");
    // Fails at the point where the line is already written but not yet committed. The insert must
    // be rolled back with it.
    retail.Qdok3.beforeEdit = [](data::Dataset&) { throw core::KovraError(QStringLiteral("the totals failed")); };
    sell(QStringLiteral("D0"), QStringLiteral("1"));
    EXPECT_THROW(lines().post(), core::KovraError);
    retail.Qdok3.beforeEdit = totals;
    EXPECT_EQ(db().scalar(linesStored).toLongLong(), 1);
    EXPECT_EQ(stored("vkupno2"), before);
    // The dataset must drop the failed line as well and the header must show the old total.
    // Rolling back the tables alone would leave both wrong on the screen.
    EXPECT_EQ(lines().recordCount(), 1);
    EXPECT_EQ(plain(header("vkupno2")->asCurrency()), before);
}

// A bill whose pblok is 0 does not count as open. Its lines cannot be edited, and the status text
// says why.
TEST_F(BillTest, EditingNeedsAnOpenBill)
{
    openDay();
    sell(QStringLiteral("D0"));
    lines().post();
    db().exec(data::Sql("update dok3 set pblok=0 where dokbroj2=?", {bill(1)}));
    // The number was changed by plain SQL, so the header has to be read again before the guard can
    // see it.
    retail.Qdok3.refresh();
    lines().edit();
    EXPECT_TRUE(lines().lastOperationAborted());
    EXPECT_EQ(statusTexts, QStringList{QStringLiteral("Продажбата не е активирана")});
}

// ---------------------------------------------------------------- deleting

TEST_F(BillTest, DeletingABillTakesItsLinesAndColourRowsAndQueuesTheItems)
{
    // Two bills, with the second one current. It gets a line of its own to prove that deleting the
    // first leaves it alone.
    openDay(2, 2);
    sell(QStringLiteral("D15"));
    lines().post();   // bill 2 stays
    ASSERT_TRUE(retail.Qdok3.locate(QStringLiteral("pblok"), 1));
    sell(QStringLiteral("D0"));
    lines().post();
    sell(QStringLiteral("K12"));
    lines().post();
    // Taken while K12 is the current line. The colour row hangs on this key and is looked for by
    // it once the line is gone.
    const qint64 iddok2 = line("iddok2")->asLargeInt();
    db().exec(data::Sql("insert into sizeskol (iddok2, dokbroj1, icolor, vi, k1) values (?,?,'C1',-1,1)", {iddok2, day()}));
    // Saving the lines queued their items already. Emptied here, the queue shows only what the
    // deletion puts in.
    goods.stock.Mnesred.emptyTable();
    retail.deleteBill();
    EXPECT_FALSE(retail.Qdok3.lastOperationAborted());
    EXPECT_EQ(db().scalar(data::Sql("select count(*) from dok3 where dokbroj2=?", {bill(1)})).toInt(), 0);
    EXPECT_EQ(db().scalar(data::Sql("select count(*) from dok2 where dokbroj2=?", {bill(1)})).toInt(), 0);
    EXPECT_EQ(db().scalar(data::Sql("select count(*) from sizeskol where iddok2=?", {iddok2})).toInt(), 0);
    EXPECT_EQ(db().scalar(data::Sql("select count(*) from dok2 where dokbroj2=?", {bill(2)})).toInt(), 1);
    // The queue is read to its end and sorted, as the order of deletion does not matter. D0 and
    // K12 must both be there, and D15 of the other bill must not.
    QStringList queued;
    for (goods.stock.Mnesred.first(); !goods.stock.Mnesred.eof(); goods.stock.Mnesred.next())
        queued << goods.stock.Mnesred.fieldByName(QStringLiteral("magitemno"))->asString();
    queued.sort();
    EXPECT_EQ(queued, (QStringList{QStringLiteral("P1#D0"), QStringLiteral("P1#K12")}));
    EXPECT_EQ(retail.Qdok3.recordCount(), 1);
}

// The same rule for a single line: its row in sizeskol goes with it, so no quantity by colour is
// left without a line.
TEST_F(BillTest, DeletingALineTakesItsColourRow)
{
    openDay();
    sell(QStringLiteral("D0"));
    lines().post();
    const qint64 iddok2 = line("iddok2")->asLargeInt();
    db().exec(data::Sql("insert into sizeskol (iddok2, dokbroj1, icolor, vi, k1) values (?,?,'C1',-1,1)", {iddok2, day()}));
    lines().remove();
    EXPECT_EQ(db().scalar(data::Sql("select count(*) from dok2 where iddok2=?", {iddok2})).toInt(), 0);
    EXPECT_EQ(db().scalar(data::Sql("select count(*) from sizeskol where iddok2=?", {iddok2})).toInt(), 0);
}


// ---------------------------------------------------------------- colours and sizes

TEST_F(BillTest, SavedLineKeepsOneColourRowWithItsSize)
{
    // Switches on what the colour rows depend on. The end of the test sets both flags to 0 and
    // expects no rows.
    clientFlags(1, 0);
    db().exec(QStringLiteral("insert into sizes1 (vidsize, descr) values ('OB', 'Обувки')"));
    // red is the place of a size in its list and picks the column of the colour row: S goes to k1,
    // M to k2, L to k3. L is in another list than S and M, which the item without a list needs
    // below.
    db().exec(QStringLiteral("insert into sizes2 (vidsize, isize, red) values ('OB','S',1), ('OB','M',2), ('KO','L',3)"));
    db().exec(QStringLiteral("insert into parts (knig, grupap, itemno, citemno, kn_pgr, ddvt, cena1, vidsize) values"
                             " (1,1,'C1','1#1#C1','1#1',1,10,'OB'), (1,1,'C2','1#1#C2','1#1',1,10,'')"));
    openDay();
    // Writes each colour row of a line as one text, with colour, vi, the three quantities, the day
    // and the item. "day" stands for the current day's key and "?" for any other, so the expected
    // texts need not contain the key.
    auto rows = [&](qint64 iddok2) {
        QStringList out;
        auto rs = db().query(data::Sql("select icolor, vi, k1, k2, k3, dokbroj1, citemno from sizeskol where iddok2=?"
                                       " order by icolor", {iddok2}));
        while (rs.next())
            out << QStringLiteral("%1 %2 %3/%4/%5 %6 %7")
                       .arg(rs.text(0), rs.text(1), rs.text(2), rs.text(3), rs.text(4), rs.text(5) == day() ? "day" : "?",
                            rs.text(6));
        return out;
    };
    sell(QStringLiteral("C1"), QStringLiteral("3"));
    type("icolor", QStringLiteral("crn"));
    // M is second in the list OB, so the quantity 3 goes to k2: "0/3/0".
    type("isize", QStringLiteral("m"));
    lines().post();
    const qint64 first = line("iddok2")->asLargeInt();
    EXPECT_EQ(rows(first), QStringList{QStringLiteral("CRN -1 0/3/0 day 1#1#C1")});
    // Changes colour and quantity of the same line. Its key stays the same, so the CRN row must be
    // replaced and not joined by a second one.
    type("icolor", QStringLiteral("bel"));
    type("kol0", QStringLiteral("2"));
    lines().post();
    EXPECT_EQ(rows(first), QStringList{QStringLiteral("BEL -1 0/2/0 day 1#1#C1")}) << "the other colour's row goes";
    // No warning so far, which shows that the one checked for C2 comes from the missing size list
    // and not from an ordinary save.
    EXPECT_TRUE(statusTexts.isEmpty());

    // Without a size system of its own the item's size is read where it is.
    sell(QStringLiteral("C2"));
    type("icolor", QStringLiteral("crn"));
    type("isize", QStringLiteral("L"));
    lines().post();
    EXPECT_EQ(rows(line("iddok2")->asLargeInt()), QStringList{QStringLiteral("CRN -1 0/0/1 day 1#1#C2")});
    EXPECT_TRUE(statusTexts.contains(QStringLiteral("Нема доделено видови на величини во артикли")));

    sell(QStringLiteral("C1"));
    type("icolor", QStringLiteral("crn"));
    // The line itself is saved, but without a place for the size there is no column to put the
    // quantity in, so no colour row is written.
    type("isize", QStringLiteral("XXL"));
    lines().post();
    EXPECT_TRUE(rows(line("iddok2")->asLargeInt()).isEmpty()) << "a size no list holds";

    // With the flags off even a size that C1's list holds writes no row.
    clientFlags(0, 0);
    sell(QStringLiteral("C1"));
    type("icolor", QStringLiteral("crn"));
    type("isize", QStringLiteral("S"));
    lines().post();
    EXPECT_TRUE(rows(line("iddok2")->asLargeInt()).isEmpty()) << "a client without colours and sizes";
}

// ---------------------------------------------------------------- header

TEST_F(BillTest, NewBillTakesTheDayAndTheWorkstation)
{
    // Each case opens a day, adds a bill to it and checks what the header is filled with. Only 14
    // March goes without the marker for another date; a day before it and a day after it both show
    // it.
    struct Case {
        QDate day;
        bool marker;
    };
    // Empty means that the callback was not called at all, which a plain bool could not tell from
    // a call with false.
    std::optional<bool> marker;
    retail.otherDateShown = [&](bool on) { marker = on; };
    for (const Case& c : {Case{QDate(2025, 3, 14), false}, Case{QDate(2025, 3, 13), true}, Case{QDate(2025, 3, 17), true}}) {
        SCOPED_TRACE(c.day.toString().toStdString());
        // The day and bills of the previous case are removed, so each date starts with nothing but
        // what openDay() creates.
        db().exec(QStringLiteral("delete from dok1"));
        db().exec(QStringLiteral("delete from dok3"));
        openDay(1, 1, c.day);
        // Opening the day may call the callback too. Cleared here, the value can only come from
        // append().
        marker.reset();
        retail.Qdok3.append();
        ASSERT_FALSE(retail.Qdok3.lastOperationAborted());
        EXPECT_EQ(marker, c.marker);
        EXPECT_EQ(header("mag")->asString(), P1);
        EXPECT_EQ(header("kasa2")->asInteger(), 1);
        EXPECT_EQ(header("vid")->asString(), QStringLiteral("1"));
        EXPECT_EQ(header("data")->asDate(), c.day);
        EXPECT_EQ(header("smena")->asInteger(), 2);
        EXPECT_EQ(header("broj")->asInteger(), Broj);
        EXPECT_EQ(header("dokbroj1")->asString(), day());
        EXPECT_EQ(header("kcg")->asString(), kcg());
        EXPECT_EQ(header("godina")->asInteger(), Godina);
        // Bill 1 came with the day, so the new one gets number 2. Setting the number must build
        // the bill's key at once, before the post.
        header("pblok")->setAsInteger(2);
        EXPECT_EQ(header("dokbroj2")->asString(), bill(2));
        retail.Qdok3.post();
        EXPECT_EQ(db().scalar(data::Sql("select count(*) from dok3 where dokbroj2=?", {bill(2)})).toInt(), 1);
    }
    // The callback refers to a local variable of this test and must not outlive it.
    retail.otherDateShown = nullptr;
}

TEST_F(BillTest, PartnerOfTheBill)
{
    // The partner has to exist before its number is typed, as the code and the name are looked up
    // from it.
    scenario.partner(15, QStringLiteral("Купувач"));
    openDay(3, 3);
    retail.Qdok3.edit();
    // Setting the number fills the partner's code and name and the bill's description, and also
    // moves the list of partners to this one. All of it happens before the post.
    header("firma")->setAsInteger(15);
    EXPECT_EQ(header("cfirma")->asString(), session().cfirma(15));
    EXPECT_EQ(header("fir_ime")->asString(), QStringLiteral("Купувач"));
    EXPECT_EQ(header("opis")->asString(), QStringLiteral("3 с-ка 3"));
    EXPECT_EQ(ledger.Qfirmi.fieldByName(QStringLiteral("firma"))->asInteger(), 15);
    retail.Qdok3.post();
    EXPECT_EQ(db().scalar(data::Sql("select cfirma from dok3 where dokbroj2=?", {bill(3)})).toString(),
              session().cfirma(15));
}

// ---------------------------------------------------------------- loyalty card

TEST_F(BillTest, CardTurnoverFollowsTheTotalsOfACardBill)
{
    // Changes the client's setting for loyalty cards and opens the list of clients again. The
    // setting is read from the current row there, so the update alone would not be noticed.
    auto cards = [&](int on) {
        db().exec(data::Sql("update clients set ima_kart=?", {on}));
        data::Query& q = clients.Qclients;
        q.close();
        q.setParam(QStringLiteral("knig"), Knig);
        q.setParam(QStringLiteral("ifclient"), 1);
        q.setParam(QStringLiteral("grcl2"), QString());
        q.open();
        q.locate(QStringLiteral("client"), Client);
    };
    // A bill of the card in an earlier year, and one of another card.
    db().exec(QStringLiteral("insert into dok3 (knig, client, godina, vid, vid_kart, broj_kart, vkupno2) values"
                             " (1,1,2024,'1','ZL',7,250), (1,1,2025,'1','ZL',8,1000)"));
    openDay();
    data::Query& real = dm6.Qkart_real;
    // The card is put on the bill by SQL, past the header's events, and the header is read again
    // so the next saved line finds it.
    db().exec(data::Sql("update dok3 set vid_kart='ZL', broj_kart=7 where dokbroj2=?", {bill(1)}));
    retail.Qdok3.refresh();
    cards(0);
    // The bill carries a card, but the client does not use them: the turnover query must stay
    // closed.
    sell(QStringLiteral("D0"));
    lines().post();
    EXPECT_FALSE(real.isActive()) << "a client without loyalty cards";
    cards(1);
    sell(QStringLiteral("D0"));
    lines().post();
    ASSERT_TRUE(real.isActive());
    // Two lines of 99.99 make this bill 200, and the card's bill of the earlier year adds 250. The
    // 1000 of card 8 is left out.
    EXPECT_EQ(plain(real.fieldByName(QStringLiteral("realizacija"))->asCurrency()), QStringLiteral("450"));
    // Called with an empty first argument it closes the query, so no turnover of an earlier card
    // stays on show.
    tab->realizacija_karticka(QString(), 7);
    EXPECT_FALSE(real.isActive());
}

// ---------------------------------------------------------------- the entry grid

TEST_F(BillTest, EntryGridAndBillControls)
{
    // Checks the till page through its controls: the columns of the entry grid, the stock label,
    // the box for pieces and the texts as the user sees them.
    openDay(2);
    ui::DBGrid& grid = *tab->DBGrid30;
    QStringList titles;
    for (int i = 0; i < grid.columnCountDefined(); ++i)
        titles << grid.column(i).title;
    EXPECT_EQ(titles, (QStringList{"шифра, бар-код, име", "Артикал", "Дополнителен опис", "ед.м.", "Боја", "Велич.",
                                   "Количина", "Попуст", "Цена", "Износ"}));
    // These columns are filled from the item or calculated: name, unit, discount, price and
    // amount. Code, description, colour, size and quantity are not in the list.
    for (int col : {1, 3, 7, 8, 9})
        EXPECT_TRUE(grid.column(col).readOnly) << col;
    cachedStock("K12", "40");
    sell(QStringLiteral("K12"));
    EXPECT_EQ(vi->Label335->text(), QStringLiteral("40"));
    // Asked relative to the page, because isVisible() is false as long as the window itself is not
    // shown. The box for pieces appears for K12, sold from a box of 12, and goes away for D0.
    EXPECT_TRUE(tab->DBEdit81->isVisibleTo(tab->subPages[RetailTab::kSubPos]));
    // 6 of 12 pieces make 0.5, which the grid shows with a decimal comma and three places.
    type("delkutija", QStringLiteral("6"));
    lines().post();
    EXPECT_EQ(grid.cellText(0, 6), QStringLiteral("0,500"));
    EXPECT_EQ(tab->DBText67->text(), QStringLiteral("65,00"));
    sell(QStringLiteral("D0"));
    EXPECT_FALSE(tab->DBEdit81->isVisibleTo(tab->subPages[RetailTab::kSubPos]));
    // The line of D0 was needed only to see the box for pieces disappear, so it is dropped
    // unsaved.
    lines().cancel();

    // The description column follows the bill's "Опис+".
    db().exec(data::Sql("update dok3 set imaopis=1 where dokbroj2=?", {bill(2)}));
    retail.Qdok3.refresh();
    ASSERT_TRUE(retail.Qdok3.locate(QStringLiteral("pblok"), 2));
    EXPECT_TRUE(grid.column(2).visible);
    ASSERT_TRUE(retail.Qdok3.locate(QStringLiteral("pblok"), 1));
    EXPECT_FALSE(grid.column(2).visible);
}


// ---------------------------------------------------------------- lists

TEST_F(BillTest, OnHoldGroupedLinesAndDeferredBalances)
{
    // Three bills cover the filter: on hold with a total, on hold with 0, and not on hold. Only
    // the first may be listed.
    openDay(3);
    db().exec(data::Sql("update dok3 set onwait=1, vkupno2=120, masa='M5' where dokbroj2=?", {bill(1)}));
    db().exec(data::Sql("update dok3 set onwait=1, vkupno2=0 where dokbroj2=?", {bill(2)}));
    db().exec(data::Sql("update dok3 set onwait=0, vkupno2=70 where dokbroj2=?", {bill(3)}));
    retail.Qonwait.close();
    retail.Qonwait.open();
    ASSERT_EQ(retail.Qonwait.recordCount(), 1) << "only bills on hold with a total";
    EXPECT_EQ(retail.Qonwait.fieldByName(QStringLiteral("masa"))->asString(), QStringLiteral("M5"));

    // Three lines of the same item at the same price. Grouped they make one row with 1 + 1.5 + 0 =
    // 2.5 pieces for 25, the line with quantity 0 adding nothing.
    for (const char* kol0 : {"1", "1.5", "0"})
        db().exec(data::Sql("insert into dok2 (dokbroj1, dokbroj2, itemno, citemno, kol0, cena3, iznos3) values"
                            " (?,?,'D0','1#1#D0',?,10,?)",
                            {day(), bill(1), QLatin1String(kol0), QString::number(QString::fromLatin1(kol0).toDouble() * 10)}));
    data::Query& grouped = retail.Qpbsmet2;
    grouped.close();
    grouped.setParam(QStringLiteral("dokbroj2"), bill(1));
    grouped.open();
    ASSERT_EQ(grouped.recordCount(), 1);
    EXPECT_EQ(plain(grouped.fieldByName(QStringLiteral("kol0"))->asCurrency()), QStringLiteral("2.5"));
    EXPECT_EQ(plain(grouped.fieldByName(QStringLiteral("iznos3"))->asCurrency()), QStringLiteral("25"));
    EXPECT_EQ(grouped.fieldByName(QStringLiteral("opis2"))->asString(), QStringLiteral("Чоколадо"));

    // A deferred bill adds to a partner's debt, a direct charge too, and
    // what was paid on them takes off.
    scenario.partner(15, QStringLiteral("Купувач"));
    scenario.partner(16, QStringLiteral("Платил"));
    const QString c15 = session().cfirma(15);
    const QString c16 = session().cfirma(16);
    // Partner 15 gets a deferred bill of 300 with 100 paid, a charge of 50, and a bill of 999 that
    // is not deferred and must not count. Partner 16 has paid the whole 40.
    db().exec(data::Sql("insert into dok3 (knig, client, godina, mag, vid, firma, cfirma, odlozeno, vkupno2, platil, data)"
                        " values (1,1,2025,?,'1',15,?,1,300,100,'2025-03-01'), (1,1,2025,?,'2',15,?,1,50,0,'2025-03-02'),"
                        " (1,1,2025,?,'1',15,?,0,999,0,'2025-03-03'), (1,1,2025,?,'1',16,?,1,40,40,'2025-03-04')",
                        {P1, c15, P1, c15, P1, c15, P1, c16}));
    data::Query& fin1 = retail.Qdok3fin1;
    fin1.close();
    for (const auto& [name, value] : {std::pair<const char*, QVariant>{"knig", Knig}, {"client", Client}, {"mag", P1}, {"firma", 15}})
        fin1.setParam(QLatin1String(name), value);
    fin1.open();
    // The deferred bill and the direct charge; the 999 is missing. The bill of 300 comes first.
    ASSERT_EQ(fin1.recordCount(), 2);
    EXPECT_EQ(plain(fin1.fieldByName(QStringLiteral("vkupno2"))->asCurrency()), QStringLiteral("300"));
    EXPECT_EQ(plain(fin1.fieldByName(QStringLiteral("platil"))->asCurrency()), QStringLiteral("100"));
    data::Query& fin2 = retail.Qdok3fin2;
    fin2.close();
    for (const auto& [name, value] :
         {std::pair<const char*, QVariant>{"knig", Knig}, {"client", Client}, {"mag", P1}, {"f1", 1}, {"f2", 100}})
        fin2.setParam(QLatin1String(name), value);
    fin2.open();
    ASSERT_EQ(fin2.recordCount(), 1) << "a partner whose balance is 0 is left out";
    EXPECT_EQ(fin2.fieldByName(QStringLiteral("firma"))->asInteger(), 15);
    // 300 - 100 + 50 = 250, over both kinds of entry.
    EXPECT_EQ(plain(fin2.fieldByName(QStringLiteral("saldo"))->asCurrency()), QStringLiteral("250"));
    EXPECT_EQ(fin2.fieldByName(QStringLiteral("fir_ime"))->asString(), QStringLiteral("Купувач"));
}

} // namespace
} // namespace kovra::retail::testing
