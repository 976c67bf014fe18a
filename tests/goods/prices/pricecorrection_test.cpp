// Price correction: levelling documents from a receipt, the fixed margin,
// planned prices, the documents without a warehouse price and the quick
// price change of a shop's stock, against the database.

#include "goods/prices/pricecorrection.h"
#include "data/fields.h"
#include "goods/goods_fixture.h"
#include "goods/goods_receipt_fixture.h"
#include "goods/prices/f_vi_prices.h"
#include "ui/dbgrid.h"

#include <map>

namespace kovra::goods::testing {
namespace {

using core::Currency;
using data::F;
using data::text;

// Checks the price functions directly on database rows, then the quick price list through its
// panel on the window. Most tests build a document header with header() and lines with
// storedLine(), call one function with the writer session, and read dok1, dok2 or parts back.
// Levelling takes two steps: levellingFromReceipt works out the rows and writeLevelling turns them
// into a krcen document. What each function touches depends mainly on the warehouse's cgrupa, so
// the tests keep changing it between cases. QuickPriceTest adds a stock cache and separate prices
// for two groups, and follows an edited price from the list into the levelling document.
class PriceCorrectionTest : public GoodsTest {
protected:
    void SetUp() override
    {
        GoodsTest::SetUp();
        goodsOperator();
        for (const char* mag : {"M1", "P1", "P2"})
            warehouse(QLatin1String(mag));
        // M1 serves as the warehouse, P1 and P2 as shops. P2 is left without the krcen kind on
        // purpose, for the case where no levelling document can be made.
        kinds(QStringLiteral("M1"), {"prd", "isk", "krcen"});
        kinds(QStringLiteral("P1"), {"prd", "krcen", "isk"});
        kinds(QStringLiteral("P2"), {"prd"});
        // Group 1 makes cena1 the item price that receipts are compared with. Tests that need
        // another group set it themselves.
        db().exec(QStringLiteral("update mag set cgrupa=1"));
        db().exec(QStringLiteral("insert into ddvtarifi (ddvt, ddvp) values (1, 18)"));
        // A1 alone has a cena0, the planned price of 8 that the planned price test expects to find
        // in the lines. The cena1 values are the retail prices of group 1.
        for (auto [itemno, cena0, cena1] : {std::tuple{"A1", "8", "100"}, {"A2", "0", "40"}, {"A3", "0", "50"}})
            db().exec(data::Sql("insert into parts (knig, itemno, citemno, opis_item, ddvt, grp, cena0, cena1)"
                                " values (?,?,?,?,1,'1',?,?)",
                                {Knig, QLatin1String(itemno), session().citemno(QLatin1String(itemno)),
                                 QLatin1String(itemno), QLatin1String(cena0), QLatin1String(cena1)}));
    }
    const data::Session& s() { return goods.writer(); }
    QDateTime now() { return QDateTime(QDate(2025, 3, 15), QTime(10, 0)); }

    // A header of the year, and lines with the columns given.
    QString header(const QString& mag, const QString& dok, int broj, QDate data, const QString& nalog = {})
    {
        // The same key links the header to its lines in dok2, so callers pass the returned value
        // on to storedLine and to the function under test.
        const QString key = dokbroj1(kcg(), mag, dok, broj);
        db().exec(data::Sql("insert into dok1 (knig, client, godina, kcg, mag, dok, broj, cbroj, dokbroj1, data, nalog,"
                            " user_id) values (?,?,?,?,?,?,?,?,?,?,?,'op')",
                            {Knig, Client, Godina, kcg(), mag, dok, broj, QString::number(broj), key, data, nalog}));
        return key;
    }
    // Goes through Currency so that the number of decimals stored in the column does not matter: 8
    // and 8.0000 both read as "8.00".
    QString value(const QString& sql, const QVariantList& v = {})
    {
        return Currency::fromString(db().scalar(data::Sql(sql, v)).toString()).toString(2);
    }
};

TEST_F(PriceCorrectionTest, ReceiptLevelsTheShopPricesThatDifferWithTheStockOfTheDayBefore)
{
    document(QStringLiteral("P1"), QStringLiteral("prd"), 1, QDate(2025, 2, 1), {{QStringLiteral("A1"), "7", "100"}});
    // Received on the receipt's own day: not stock before it.
    document(QStringLiteral("P1"), QStringLiteral("prd"), 2, QDate(2025, 3, 1), {{QStringLiteral("A1"), "5", "100"}});
    const QString key = header(QStringLiteral("P1"), QStringLiteral("prd"), 3, QDate(2025, 3, 1));
    // Of the three lines only A1 qualifies: its price of 120 differs from the item's 100. A2 comes
    // without a price, and A3's 50 equals the item price.
    storedLine(key, QStringLiteral("A1"), {{"kol0", "4"}, {"cena3", "120"}});
    storedLine(key, QStringLiteral("A2"), {{"kol0", "4"}, {"cena3", "0"}});
    storedLine(key, QStringLiteral("A3"), {{"kol0", "4"}, {"cena3", "50"}});

    const std::vector<LevellingRow> rows = levellingFromReceipt(db(), s(), key);
    ASSERT_EQ(rows.size(), 1u);
    const CreatedDocument doc = writeLevelling(db(), s(), now(), QStringLiteral("P1"), rows);
    ASSERT_FALSE(doc.dokbroj1.isEmpty());
    EXPECT_EQ(count("select count(*) from dok1 where dok='krcen'"), 1);
    auto rs = db().query(data::Sql("select itemno, kol0, staracena, cena3, iznos3 from dok2 where dokbroj1=?", {doc.dokbroj1}));
    ASSERT_TRUE(rs.next());
    EXPECT_EQ(rs.text(0), u"A1");
    // Only the 7 received on 1 February are levelled. Neither the 5 received on 1 March nor this
    // receipt's own 4 count as earlier stock.
    EXPECT_EQ(Currency::fromString(rs.text(1)).toString(2), u"7.00");
    EXPECT_EQ(Currency::fromString(rs.text(2)).toString(2), u"100.00");
    EXPECT_EQ(Currency::fromString(rs.text(3)).toString(2), u"120.00");
    // The amount is the quantity times the change in price: 7 * (120 - 100) = 140.
    EXPECT_EQ(Currency::fromString(rs.text(4)).toString(2), u"140.00");
    EXPECT_FALSE(rs.next());
}

TEST_F(PriceCorrectionTest, PriceGroupAndKindDecideWhatIsLevelled)
{
    struct Case {
        const char* shop;
        int cgrupa;
        size_t rows;
        // A price group with no item price compares with 0, so A1 at 120 and A3 at 50 both give a
        // row, while A2 at 0 still gives none. P2 does produce its row, but writeLevelling drops
        // it for want of a krcen kind.
        bool document;
    } cases[] = {
        {"P1", 1, 1, true},    // only the price that differs
        {"P1", 6, 2, true},    // no item price: every price above 0 against 0
        {"P2", 1, 1, false},   // the shop has no levelling kind: nothing, and no message
    };
    int broj = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cgrupa);
        db().exec(data::Sql("update mag set cgrupa=? where mag=?", {c.cgrupa, QLatin1String(c.shop)}));
        // The number rises with each case because the earlier documents stay in the database, and
        // two receipts of one shop must not share a key.
        const QString key = header(QLatin1String(c.shop), QStringLiteral("prd"), broj++, QDate(2025, 3, 1));
        storedLine(key, QStringLiteral("A1"), {{"kol0", "1"}, {"cena3", "120"}});
        storedLine(key, QStringLiteral("A3"), {{"kol0", "1"}, {"cena3", "50"}});
        storedLine(key, QStringLiteral("A2"), {{"kol0", "1"}, {"cena3", "0"}});
        // Levelling documents pile up over the cases, so each case compares with the count just
        // before it.
        const qint64 before = count("select count(*) from dok1 where dok='krcen'");
        const auto rows = levellingFromReceipt(db(), s(), key);
        EXPECT_EQ(rows.size(), c.rows);
        EXPECT_EQ(writeLevelling(db(), s(), now(), QLatin1String(c.shop), rows).dokbroj1.isEmpty(), !c.document);
        EXPECT_EQ(count("select count(*) from dok1 where dok='krcen'"), before + (c.document ? 1 : 0));
    }
    // A receipt whose prices all agree makes no document.
    const QString same = header(QStringLiteral("P1"), QStringLiteral("prd"), broj, QDate(2025, 3, 1));
    // The second case left P1 in group 6, where the price of 50 would be compared with 0 and give
    // a row.
    db().exec(QStringLiteral("update mag set cgrupa=1 where mag='P1'"));
    storedLine(same, QStringLiteral("A3"), {{"kol0", "1"}, {"cena3", "50"}});
    EXPECT_TRUE(levellingFromReceipt(db(), s(), same).empty());
    EXPECT_TRUE(writeLevelling(db(), s(), now(), QStringLiteral("P1"), {}).dokbroj1.isEmpty());
}

TEST_F(PriceCorrectionTest, FixedMarginSetsTheRetailPrice)
{
    // 99.99 * 1.25 = 124.9875, which is rounded to whole units.
    EXPECT_EQ(marginPrice(Currency::fromString(QStringLiteral("99.99")), 25).toString(2), u"125.00");
    struct Case {
        const char* margin;
        const char* cena3;   // after
        // The margin is added to cena02, not to cena01: 25 percent on 84.74 would give about 106.
        // The cases "0" and "-1" both end at 100.00 by different routes, the first by rounding
        // 99.99 and the second by taking A1's cena1.
        bool error;
    } cases[] = {
        {"25", "125.00", false},
        {"0", "100.00", false},    // 99.99 in whole units
        {"-1", "100.00", false},   // the item's group price
        {"x", "7.00", true},       // does not read: nothing changes
        {"2.5", "7.00", true},     // not a whole number
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.margin);
        // Each case writes receipt 1 again under the same key, so the previous one has to go
        // first.
        db().exec(QStringLiteral("delete from dok1"));
        db().exec(QStringLiteral("delete from dok2"));
        const QString key = header(QStringLiteral("M1"), QStringLiteral("prd"), 1, QDate(2025, 3, 1));
        // The starting cena3 of 7 matches none of the computed prices, so a refused margin shows
        // as an untouched 7.00.
        storedLine(key, QStringLiteral("A1"), {{"kol0", "2"}, {"cena01", "84.74"}, {"cena02", "99.99"}, {"cena3", "7"}});
        const MarginOutcome out = fixedMargin(db(), s(), key, QLatin1String(c.margin));
        EXPECT_EQ(!out.error.isEmpty(), c.error);
        EXPECT_EQ(value("select cena3 from dok2 where dokbroj1=?", {key}), QLatin1String(c.cena3));
    }
}

TEST_F(PriceCorrectionTest, PlannedPricesOnlyInAPlannedWarehouseAndOnlyUnposted)
{
    std::vector<qint64> repriced;
    // Stands in for the real repricing of issues: it only records which line ids it was handed and
    // reports success, so the issue lines themselves keep their prices.
    const IssueRepricer reprice = [&](data::Connection&, const data::Session&, qint64 iddok2) {
        repriced.push_back(iddok2);
        return true;
    };
    const QString open = header(QStringLiteral("M1"), QStringLiteral("prd"), 1, QDate(2025, 3, 1));
    storedLine(open, QStringLiteral("A1"), {{"kol0", "2"}, {"cena01", "5"}, {"iznos01", "10"}, {"cena_m1", "5"}});
    // Identical to the open receipt except for its voucher number, so the number alone explains
    // why it keeps 5.00.
    const QString posted = header(QStringLiteral("M1"), QStringLiteral("prd"), 2, QDate(2025, 3, 1), QStringLiteral("10-0001"));
    storedLine(posted, QStringLiteral("A1"), {{"kol0", "2"}, {"cena01", "5"}, {"iznos01", "10"}, {"cena_m1", "5"}});
    const QString issue = header(QStringLiteral("M1"), QStringLiteral("isk"), 1, QDate(2025, 3, 2));
    // This issue line carries 5 against the planned 8 and must be handed to the callback. The next
    // one already stands at 8 and must not be.
    const qint64 off = storedLine(issue, QStringLiteral("A1"), {{"kol0", "1"}, {"cena_m1", "5"}, {"pobaruva_m1", "5"}});
    storedLine(issue, QStringLiteral("A1"), {{"kol0", "1"}, {"cena_m1", "8"}, {"pobaruva_m1", "8"}});

    // M1 is still in group 1 here. The refusal has to come before any line is handed over, which
    // the empty list confirms.
    const PassOutcome refused = plannedPrices(db(), s(), QStringLiteral("M1"), reprice);
    EXPECT_EQ(refused.error, kNotPlanned);
    EXPECT_TRUE(repriced.empty());

    // Group 0 is what marks a warehouse as running on planned prices.
    db().exec(QStringLiteral("update mag set cgrupa=0 where mag='M1'"));
    const PassOutcome out = plannedPrices(db(), s(), QStringLiteral("M1"), reprice);
    EXPECT_TRUE(out.error.isEmpty());
    EXPECT_EQ(value("select cena01 from dok2 where dokbroj1=?", {open}), u"8.00");
    // The amount follows the new price: 2 * 8 = 16.
    EXPECT_EQ(value("select iznos01 from dok2 where dokbroj1=?", {open}), u"16.00");
    EXPECT_EQ(value("select cena_m1 from dok2 where dokbroj1=?", {open}), u"8.00");
    EXPECT_EQ(value("select cena01 from dok2 where dokbroj1=?", {posted}), u"5.00");
    EXPECT_EQ(repriced, std::vector<qint64>{off});
}

TEST_F(PriceCorrectionTest, LineRetailPricesGoIntoTheItemPriceOfTheGroup)
{
    struct Case {
        const char* mag;
        int cgrupa;
        bool retailShown;
        bool right;
        // Where nothing should be written, this names a column to check for the untouched 40.00.
        const char* column;   // the item price written
        int items;
    } cases[] = {
        {"P1", 2, false, true, "cena2", 1},    // a shop: its group
        {"P1", 0, false, true, "cena1", 0},    // a shop on planned prices: nothing
        {"P1", 6, false, true, "cena1", 0},    // no item price for the group
        {"M1", 3, true, true, "cena1", 1},     // a warehouse: always the first price
        {"M1", 3, false, true, "cena1", 0},    // only while the grid shows the retail price
        {"P1", 2, false, false, "cena2", 0},   // no item right: refused
    };
    scenario.user(QStringLiteral("ro"), QStringLiteral("Гледач"));
    // Changes the user of workstation ws1 in the table, then reads the workstation again and
    // activates, so that the session carries the new user's rights. Changing the row alone would
    // leave the old session in place.
    auto login = [&](const char* user) {
        db().exec(data::Sql("update comp set user_id=? where comp_id='ws1'", {QLatin1String(user)}));
        shell.openQcomp(QStringLiteral("ws1"), QStringLiteral("1"));
        activate();
    };
    int broj = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(broj);
        // Both price columns go back to 40, so a 55.50 can only come from the current case.
        db().exec(QStringLiteral("update parts set cena1=40, cena2=40 where itemno='A2'"));
        login(c.right ? "op" : "ro");
        db().exec(data::Sql("update mag set cgrupa=? where mag=?", {c.cgrupa, QLatin1String(c.mag)}));
        const QString key = header(QLatin1String(c.mag), QStringLiteral("prd"), broj++, QDate(2025, 3, 1));
        storedLine(key, QStringLiteral("A2"), {{"kol0", "1"}, {"cena3", "55.5"}});
        storedLine(key, QStringLiteral("A3"), {{"kol0", "1"}, {"cena3", "0"}});   // no price: left alone
        storedLine(key, QStringLiteral("ZZ"), {{"kol0", "1"}, {"cena3", "9"}});   // no such item
        const ItemPriceOutcome out =
            linePricesIntoItems(db(), s(), ItemSwitches{true, false}, key, c.retailShown);
        // Counts items actually written. Only A2 can count, since A3's line has no price and ZZ is
        // not in parts.
        EXPECT_EQ(out.items, c.items);
        EXPECT_EQ(out.refused.has_value(), !c.right);
        EXPECT_EQ(value(QStringLiteral("select %1 from parts where itemno='A2'").arg(QLatin1String(c.column))),
                  QLatin1String(c.items ? "55.50" : "40.00"));
        EXPECT_EQ(value("select cena1 from parts where itemno='A3'"), u"50.00");
        // A line for an unknown item must not create that item.
        EXPECT_EQ(count("select count(*) from parts where itemno='ZZ'"), 0);
    }
    // The item form's switch not ticked: refused as well.
    login("op");
    // P1 is still in group 2 from the last case, so a wrongly accepted call would put 70 into
    // cena2.
    const QString key = header(QStringLiteral("P1"), QStringLiteral("prd"), broj, QDate(2025, 3, 1));
    storedLine(key, QStringLiteral("A2"), {{"kol0", "1"}, {"cena3", "70"}});
    // The user has the right again, so the refusal comes from the default switches alone.
    EXPECT_TRUE(linePricesIntoItems(db(), s(), ItemSwitches{}, key, false).refused.has_value());
    EXPECT_EQ(value("select cena2 from parts where itemno='A2'"), u"40.00");
}

TEST_F(PriceCorrectionTest, ItemsWithoutPriceTakeTheLastCountReceiptOrLevellingPrice)
{
    // The new items are given no cena1; they read as 0.00 below and so qualify for a price.
    db().exec(QStringLiteral("insert into parts (knig, itemno, citemno, opis_item, ddvt, grp) values"
                             " (1, 'A4', '1#1#A4', 'A4', 1, '1'), (1, 'A5', '1#1#A5', 'A5', 1, '1')"));
    const QDate d1(2025, 1, 1), d2(2025, 3, 31);
    // A2: receipt, then a levelling; an issue and a receipt after the period do not count.
    document(QStringLiteral("P1"), QStringLiteral("prd"), 1, QDate(2025, 2, 1), {{QStringLiteral("A2"), "5", "30"}});
    // The later document wins: the levelling of 1 March at 35 replaces the receipt of 1 February
    // at 30.
    document(QStringLiteral("P1"), QStringLiteral("krcen"), 1, QDate(2025, 3, 1), {{QStringLiteral("A2"), "5", "35"}});
    document(QStringLiteral("P1"), QStringLiteral("isk"), 1, QDate(2025, 3, 2), {{QStringLiteral("A2"), "1", "99"}});
    document(QStringLiteral("P1"), QStringLiteral("prd"), 2, QDate(2025, 4, 1), {{QStringLiteral("A2"), "1", "77"}});
    // A1 has a price of its own: kept.
    document(QStringLiteral("P1"), QStringLiteral("prd"), 3, QDate(2025, 2, 1), {{QStringLiteral("A1"), "1", "12"}});
    // A4: only a receipt without price; A5: only a receipt in another shop.
    document(QStringLiteral("P1"), QStringLiteral("prd"), 4, QDate(2025, 2, 1), {{QStringLiteral("A4"), "1", "0"}});
    document(QStringLiteral("P2"), QStringLiteral("prd"), 1, QDate(2025, 2, 1), {{QStringLiteral("A5"), "1", "20"}});
    // A2 starts with a price of 40 and would be skipped; at zero it becomes the one item that can
    // be filled.
    db().exec(QStringLiteral("update parts set cena1=0 where itemno='A2'"));

    QStringList shown;
    const ItemPriceOutcome out = lastPriceIntoZeroItems(db(), s(), ItemSwitches{true, false}, QStringLiteral("P1"),
                                                        d1, d2, [&](const QString& t) { shown << t; });
    EXPECT_FALSE(out.refused.has_value());
    EXPECT_EQ(out.items, 1);
    // A1 keeps 100 although a receipt at 12 exists. A4 stays at zero because its receipt has no
    // price, and A5 because its receipt belongs to P2.
    const std::map<QString, QString> expected{
        {"A1", "100.00"}, {"A2", "35.00"}, {"A3", "50.00"}, {"A4", "0.00"}, {"A5", "0.00"}};
    for (const auto& [itemno, price] : expected)
        EXPECT_EQ(value("select cena1 from parts where itemno=?", {itemno}), price) << itemno.toStdString();
    // The callback receives one text per step; the item and its new price must be among them.
    EXPECT_TRUE(shown.contains(QStringLiteral("A2 35.00")));

    // A warehouse whose group names no item price changes nothing.
    db().exec(QStringLiteral("update mag set cgrupa=6 where mag='P1'"));
    // The first call filled A2 with 35, so it is emptied again; otherwise the item would be
    // skipped whatever the group is.
    db().exec(QStringLiteral("update parts set cena1=0 where itemno='A2'"));
    EXPECT_EQ(lastPriceIntoZeroItems(db(), s(), ItemSwitches{true, false}, QStringLiteral("P1"), d1, d2).items, 0);
    EXPECT_EQ(value("select cena1 from parts where itemno='A2'"), u"0.00");
}

TEST_F(PriceCorrectionTest, DocumentsWithoutPriceListGoodsLinesWithAQuantityAndNoPrice)
{
    db().exec(QStringLiteral("update parts set usluga=1 where itemno='A3'"));
    const QString a = header(QStringLiteral("M1"), QStringLiteral("prd"), 1, QDate(2025, 3, 1));
    storedLine(a, QStringLiteral("A1"), {{"kol0", "2"}, {"cena_m1", "0"}});
    const QString b = header(QStringLiteral("M1"), QStringLiteral("prd"), 2, QDate(2025, 3, 1));
    // Each line of the second receipt misses one condition: this one has a price, A3 is a service
    // and A2 has no quantity. The document therefore stays out, and only receipt 1 is listed.
    storedLine(b, QStringLiteral("A1"), {{"kol0", "2"}, {"cena_m1", "4"}});
    storedLine(b, QStringLiteral("A3"), {{"kol0", "2"}, {"cena_m1", "0"}});   // a service
    storedLine(b, QStringLiteral("A2"), {{"kol0", "0"}, {"cena_m1", "0"}});   // no quantity
    const auto rows = unpricedDocuments(db(), s(), QStringLiteral("M1"), QStringLiteral("prd"));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].broj, 1);
}

// The shop P1 prices by group 2; its stock cache holds A1..A3, M1's holds A1.
class QuickPriceTest : public ReceiptTest {
protected:
    void SetUp() override
    {
        ReceiptTest::SetUp();
        db().exec(QStringLiteral("update mag set cgrupa=2 where mag='P1'"));
        // The two columns differ for each item, so a price read from the wrong group shows up at
        // once: A1 would give 90 instead of 100.
        for (auto [itemno, cena1, cena2] : {std::tuple{"A1", "90", "100"}, {"A2", "30", "40"}, {"A3", "45", "50"}})
            db().exec(data::Sql("update parts set cena1=?, cena2=? where itemno=?",
                                {QLatin1String(cena1), QLatin1String(cena2), QLatin1String(itemno)}));
        // M1 holds 9 of A1 against 3 in P1. A list that mixed the warehouses would show a wrong
        // quantity.
        for (auto [mag, itemno, kol] : {std::tuple{"P1", "A1", "3"}, {"P1", "A2", "7"}, {"P1", "A3", "2"},
                                        {"M1", "A1", "9"}})
            db().exec(data::Sql("insert into zaliha (knig, client, godina, mag, itemno, kolicina, kcg, kcgm, kcgi, kcgmi)"
                                " values (?,?,?,?,?,?,?,?,?,?)",
                                {Knig, Client, Godina, QLatin1String(mag), QLatin1String(itemno), QLatin1String(kol),
                                 kcg(), kcg() + u'#' + QLatin1String(mag), kcg() + u'#' + QLatin1String(itemno),
                                 kcg() + u'#' + QLatin1String(mag) + u'#' + QLatin1String(itemno)}));
    }
    // "itemno kol0 staracena cena3" of every line of `key`, by item.
    QStringList lines(const QString& key)
    {
        // Whole units keep the expected texts short, and the order by item makes them independent
        // of the order of insertion.
        QStringList out;
        auto rs = db().query(
            data::Sql("select itemno, kol0, staracena, cena3 from dok2 where dokbroj1=? order by itemno", {key}));
        while (rs.next())
            out << rs.text(0) + u' ' + Currency::fromString(rs.text(1)).toString(0) + u' '
                       + Currency::fromString(rs.text(2)).toString(0) + u' ' + Currency::fromString(rs.text(3)).toString(0);
        return out;
    }
};

TEST_F(QuickPriceTest, NewPricesEditOrAddLevellingLinesOnly)
{
    // A1 already has a line in the document, so its price is changed there; A2 has none, so a line
    // is added with quantity 7 and the old price 40.
    QuickPriceRow edited{.itemno = QStringLiteral("A1"), .kvlez = Currency::fromUnits(3), .cena = Currency::fromUnits(100),
                         .cena2 = Currency::fromUnits(120)};
    QuickPriceRow added{.itemno = QStringLiteral("A2"), .kvlez = Currency::fromUnits(7), .cena = Currency::fromUnits(40),
                        .cena2 = Currency::fromUnits(45)};
    QuickPriceRow unchanged{.itemno = QStringLiteral("A3"), .kvlez = Currency::fromUnits(2),
                            .cena = Currency::fromUnits(50), .cena2 = Currency::fromUnits(50)};
    // No cena2 is given, which counts as no new price. A3 appears twice, once with an equal price
    // and once without any, and neither may add a line.
    QuickPriceRow zero{.itemno = QStringLiteral("A3"), .kvlez = Currency::fromUnits(2), .cena = Currency::fromUnits(50)};
    const std::vector<QuickPriceRow> rows{edited, added, unchanged, zero};
    struct Case {
        const char* dok;
        int written;
        QStringList lines;
    } cases[] = {
        {"krcen", 2, {QStringLiteral("A1 3 100 120"), QStringLiteral("A2 7 40 45")}},
        {"prd", 0, {QStringLiteral("A1 3 100 100")}},   // not a levelling: nothing
    };
    open(QStringLiteral("P1"), QStringLiteral("krcen"));
    int broj = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dok);
        // The line starts with old and new price both at 100, so the prd case can show that it is
        // left exactly as it was.
        const QString key = receipt(QStringLiteral("P1"), QLatin1String(c.dok),
                                    {{"A1", {{"kol0", "3"}, {"staracena", "100"}, {"cena3", "100"}}}}, {}, broj++);
        EXPECT_EQ(applyQuickPrices(db(), goods.writer(), key, rows), c.written);
        EXPECT_EQ(lines(key), c.lines);
    }
}

TEST_F(QuickPriceTest, TheShopStockListIsPricedAndCarriedOutOnceUntilTheTitleIsClicked)
{
    // A2's purchases: the latest one's price with VAT, in whole units.
    receipt(QStringLiteral("M1"), QStringLiteral("prd"), {{"A2", {{"kol_vl", "5"}, {"cena2", "10"}}}}, {}, 1,
            QDate(2025, 2, 1));
    // The later purchase decides: 36.6 becomes 37.00 in the list, and the 10 paid on 1 February is
    // ignored.
    receipt(QStringLiteral("M1"), QStringLiteral("prd"), {{"A2", {{"kol_vl", "5"}, {"cena2", "36.6"}}}}, {}, 2,
            QDate(2025, 2, 20));
    const QString key = receipt(QStringLiteral("P1"), QStringLiteral("krcen"),
                                {{"A1", {{"kol0", "3"}, {"staracena", "100"}, {"cena3", "120"}}}});
    open(QStringLiteral("P1"), QStringLiteral("krcen"));
    window();
    PriceCorrectionPanel* panel = PriceCorrectionPanel::of(*w);
    ASSERT_NE(panel, nullptr);
    data::MemTable& list = goods.Mvlezizlez;

    // Opens the list and fills it on first use. Quantities come from P1's stock cache, and a new
    // price starts as the current one unless the levelling document already has a line for the
    // item.
    panel->Label363Click();
    EXPECT_TRUE(!panel->DBGrid124->isHidden());
    QStringList shown;
    for (list.first(); !list.eof(); list.next())
        shown << QStringList{text(list, "itemno"), F(list, "kvlez")->asCurrency().toString(0),
                             F(list, "cena0")->asCurrency().toString(2), F(list, "cena")->asCurrency().toString(0),
                             F(list, "cena2")->asCurrency().toString(0)}
                     .join(u' ');
    // A1's new price is the levelling line's price (a shop).
    EXPECT_EQ(shown, (QStringList{QStringLiteral("A1 3 0.00 100 120"), QStringLiteral("A2 7 37.00 40 40"),
                                  QStringLiteral("A3 2 0.00 50 50")}));

    ASSERT_TRUE(list.locate(QStringLiteral("itemno"), QStringLiteral("A3")));
    list.edit();
    // Changes only the list in memory; nothing reaches dok2 until Label364Click.
    F(list, "cena2")->setAsCurrency(Currency::fromUnits(55));
    list.post();
    panel->Label364Click();
    // The button stays disabled after carrying out, so the same list cannot be carried out twice
    // in a row.
    EXPECT_FALSE(panel->Label364->isEnabled());
    // A2 gets no line because its new price still equals the current 40, and A1's line already
    // holds 120.
    EXPECT_EQ(lines(key), (QStringList{QStringLiteral("A1 3 100 120"), QStringLiteral("A3 2 50 55")}));

    // Closing by the title enables the button again and hides the grid, but keeps the rows.
    panel->DBGrid124TitleClick();
    EXPECT_TRUE(panel->Label364->isEnabled());
    EXPECT_TRUE(panel->DBGrid124->isHidden());
    // A double click drops the list; the next opening builds it again.
    panel->Label363Click();
    ASSERT_TRUE(list.locate(QStringLiteral("itemno"), QStringLiteral("A3")));
    EXPECT_EQ(F(list, "cena2")->asCurrency(), Currency::fromUnits(55));   // kept between openings
    ASSERT_TRUE(list.locate(QStringLiteral("itemno"), QStringLiteral("A2")));
    list.edit();
    // This 41 is never carried out, so it must be gone once the list is built again.
    F(list, "cena2")->setAsCurrency(Currency::fromUnits(41));
    list.post();
    panel->DBGrid124DblClick();
    EXPECT_TRUE(list.isEmpty());
    panel->Label363Click();
    ASSERT_TRUE(list.locate(QStringLiteral("itemno"), QStringLiteral("A2")));
    // Back to the shop price, since no levelling line exists for A2.
    EXPECT_EQ(F(list, "cena2")->asCurrency(), Currency::fromUnits(40));
    ASSERT_TRUE(list.locate(QStringLiteral("itemno"), QStringLiteral("A3")));
    EXPECT_EQ(F(list, "cena2")->asCurrency(), Currency::fromUnits(55));   // now the levelling line's price
}

} // namespace
} // namespace kovra::goods::testing
