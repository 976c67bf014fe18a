// The periodic count against the book stock, the shortage and surplus
// documents it writes, and the tools that prepare a count document.

#include "goods/inventory/count.h"
#include "goods/inventory/dm1_count.h"
#include "goods/prices/documentpass.h"
#include "goods/goods_fixture.h"

#include <map>

namespace kovra::goods::testing {
namespace {

using core::Currency;

// Runs the periodic count against a test database: receipts, issues and count documents are stored
// directly, then the count functions are called and their result or the rows they wrote are
// compared with worked figures. Documents are a header in dok1 and lines in dok2, tied by the key
// the header helper returns, so a header is made before its lines. The tests cover the comparison,
// the difference documents generated from it, and the tools that settle, fill and price a count.
// The later pricing tests add documents of the previous year as their source.
const QDate CountDay(2025, 6, 30);

// Each test starts from two warehouses and seven items without any documents; what a test needs in
// stock it stores itself.
class CountTest : public GoodsTest {
protected:
    void SetUp() override
    {
        // The base fixture comes first, since everything below writes through its database and
        // session.
        GoodsTest::SetUp();
        goodsOperator();
        warehouse(QStringLiteral("M1"));
        warehouse(QStringLiteral("M2"));
        kinds(QStringLiteral("M1"), {"prd", "isk", "popis", "kusok", "visok"});
        // M2 gets neither kusok nor visok, which the surplus test relies on to see the generation
        // refused.
        kinds(QStringLiteral("M2"), {"prd", "popis"});
        db().exec(QStringLiteral("update mag set cgrupa=1"));
        // All items below carry tariff 1, so their VAT is 18; the test of prices from last year's
        // stock expects that rate on its lines.
        db().exec(QStringLiteral("insert into ddvtarifi (ddvt, ddvp) values (1, 18)"));
        // The citemno is taken from the session here and again for the serial rows, so both carry
        // the same key for an item.
        for (const char* itemno : {"A1", "A2", "A3", "A4", "A5", "A6", "S1"})
            db().exec(data::Sql("insert into parts (knig, itemno, citemno, opis_item, ddvt, grp) values (?,?,?,?,1,'1')",
                                {Knig, QLatin1String(itemno), session().citemno(QLatin1String(itemno)),
                                 QLatin1String(itemno)}));
    }
    const data::Session& s() { return goods.writer(); }
    // A day after the count day, so a generated document dated CountDay shows that its date comes
    // from the count and not from the clock.
    QDateTime now() { return QDateTime(QDate(2025, 7, 1), QTime(10, 0)); }

    // Stores a document header alone and returns its key, which the callers pass on to store lines
    // under it. The number is part of the key, so two documents of one kind in a warehouse need
    // different numbers.
    QString header(const QString& mag, const QString& dok, int broj, QDate data)
    {
        const QString key = dokbroj1(kcg(), mag, dok, broj);
        db().exec(data::Sql("insert into dok1 (knig, client, godina, kcg, mag, dok, broj, cbroj, dokbroj1, data, user_id)"
                            " values (?,?,?,?,?,?,?,?,?,?,'op')",
                            {Knig, Client, Godina, kcg(), mag, dok, broj, QString::number(broj), key, data}));
        return key;
    }
    // A receipt line gives quantity and total value, not a price: 10 for 100 makes a price of 10.
    void in(const QString& key, const char* itemno, const char* kol, const char* value)
    {
        storedLine(key, itemno, {{"kol0", kol}, {"kol_vl", kol}, {"dolguva_m1", value}});
    }
    // The same for an issue, with quantity and value on the outgoing side; the balance is what
    // came in less what went out.
    void out(const QString& key, const char* itemno, const char* kol, const char* value)
    {
        storedLine(key, itemno, {{"kol0", kol}, {"kol_iz", kol}, {"pobaruva_m1", value}});
    }
    // The count lines as counted: quantity and warehouse price, moving in
    // as the counting kind does (the count is no part of its own book).
    void counted(const QString& key, const char* itemno, const char* kol, const char* cena)
    {
        storedLine(key, itemno, {{"kol0", kol}, {"kol_vl", kol}, {"cena_m1", cena}});
    }
    // Reads one figure and formats it through Currency with two decimals, so even a count(*) of 2
    // comes back as 2.00.
    QString value(const QString& sql, const QVariantList& v = {})
    {
        return Currency::fromString(db().scalar(data::Sql(sql, v)).toString()).toString(2);
    }
    static QString q(Currency c) { return c.toString(2); }
    // The pointer leads into the rows of the comparison passed in, so that comparison must outlive
    // it; an item that is not listed gives nullptr.
    static const CountRow* find(const CountComparison& c, const char* itemno)
    {
        for (const CountRow& r : c.rows)
            if (r.itemno == QLatin1String(itemno))
                return &r;
        return nullptr;
    }
    // The example stock and count of the comparison tests.
    void seed()
    {
        // The book on the count day becomes A1 10, A2 0.05, A4 5, A5 -3 and A6 6; A3 has no
        // movement at all.
        const QString prd = header(QStringLiteral("M1"), QStringLiteral("prd"), 1, QDate(2025, 1, 10));
        in(prd, "A1", "10", "100");
        in(prd, "A2", "3", "30");
        in(prd, "A4", "5", "25");
        in(prd, "A6", "6", "60");
        const QString isk = header(QStringLiteral("M1"), QStringLiteral("isk"), 1, QDate(2025, 2, 10));
        // Leaves 0.05 of A2 worth 5. Dividing these would give a price of 100, while the receipt's
        // 30 / 3 gives the 10 the comparison test expects.
        out(isk, "A2", "2.95", "25");
        // A5 goes out without ever coming in, so its book stock is negative, and counting 0 of it
        // makes a surplus of 3.
        out(isk, "A5", "3", "0");
        // After the count date: not in the book.
        const QString late = header(QStringLiteral("M1"), QStringLiteral("prd"), 2, QDate(2025, 7, 5));
        in(late, "A1", "50", "500");
        const QString p1 = header(QStringLiteral("M1"), QStringLiteral("popis"), 1, CountDay);
        counted(p1, "A1", "8", "10");
        // A counted zero is still a count line, unlike A4, which has none; the partial option
        // tells the two apart.
        counted(p1, "A2", "0", "10");
        counted(p1, "A3", "4", "7");
        counted(p1, "A5", "0", "0");
        counted(p1, "A6", "3", "10");
        // A second count document of the day with the same item at another price.
        const QString p2 = header(QStringLiteral("M1"), QStringLiteral("popis"), 2, CountDay);
        // Together with the first document 5 of A6 are counted against 6 in the book. The price
        // stays the book's 60 / 6 = 10, neither line's own price being averaged in.
        counted(p2, "A6", "2", "12");
    }
    // Compares M1 on the count day; the default options keep every row.
    CountComparison compare(CountOptions o = {})
    {
        return compareCount(db(), s(), QStringLiteral("M1"), QStringLiteral("popis"), CountDay, o);
    }
};

// Checks each item of the seeded stock with its price, value and differences. For A1 the book
// holds 10 and 8 are counted: value 8 x 10 = 80, short 2, worth 20.
TEST_F(CountTest, ComparisonPricesAndDifferencesPerItem)
{
    seed();
    const CountComparison c = compare();
    struct Row {
        const char* itemno;
        const char* ksaldo;
        const char* kvlez;
        const char* cena;
        const char* dolguva;
        const char* kusok;
        const char* ikusok;
        const char* visok;
        const char* ivisok;
    } rows[] = {
        {"A1", "10.00", "8.00", "10.00", "80.00", "2.00", "20.00", "0.00", "0.00"},
        // 0.05 for 5: too little to price by value; the price of what came in
        {"A2", "0.05", "0.00", "10.00", "0.00", "0.05", "0.50", "0.00", "0.00"},
        // counted, never moved: its count line's price
        {"A3", "0.00", "4.00", "7.00", "28.00", "0.00", "0.00", "4.00", "28.00"},
        // not counted: the whole stock short
        {"A4", "5.00", "0.00", "5.00", "0.00", "5.00", "25.00", "0.00", "0.00"},
        {"A5", "-3.00", "0.00", "0.00", "0.00", "0.00", "0.00", "3.00", "0.00"},
        // counted at two prices: the sum counts
        {"A6", "6.00", "5.00", "10.00", "50.00", "1.00", "10.00", "0.00", "0.00"},
    };
    // The loop reads the result by the index of the expected row, so a different size has to stop
    // the test here. Rows are expected in item order.
    ASSERT_EQ(c.rows.size(), std::size(rows));
    for (size_t i = 0; i < std::size(rows); ++i) {
        const Row& e = rows[i];
        const CountRow& r = c.rows[i];
        SCOPED_TRACE(e.itemno);
        EXPECT_EQ(r.itemno, QLatin1String(e.itemno));
        EXPECT_EQ(q(r.ksaldo), QLatin1String(e.ksaldo));
        EXPECT_EQ(q(r.kvlez), QLatin1String(e.kvlez));
        EXPECT_EQ(q(r.cena), QLatin1String(e.cena));
        EXPECT_EQ(q(r.dolguva), QLatin1String(e.dolguva));
        EXPECT_EQ(q(r.kusok), QLatin1String(e.kusok));
        EXPECT_EQ(q(r.ikusok), QLatin1String(e.ikusok));
        EXPECT_EQ(q(r.visok), QLatin1String(e.visok));
        EXPECT_EQ(q(r.ivisok), QLatin1String(e.ivisok));
    }
    // The mark stands on an item that has a count line and is empty on A4, which was not counted.
    EXPECT_EQ(find(c, "A1")->ec, u"*");
    EXPECT_TRUE(find(c, "A4")->ec.isEmpty());
}

// Shortage and surplus each narrow the list to their own rows, and setting both gives the same
// list as setting neither. The partial option drops A4, the item in stock without a count line.
TEST_F(CountTest, CheckBoxesKeepTheRowsTheyName)
{
    seed();
    struct Case {
        bool kusok, visok, partial;
        // Expected items in the order of the comparison, which is checked along with the
        // membership.
        QStringList items;
    } cases[] = {
        {false, false, false, {"A1", "A2", "A3", "A4", "A5", "A6"}},
        {true, true, false, {"A1", "A2", "A3", "A4", "A5", "A6"}},
        {true, false, false, {"A1", "A2", "A4", "A6"}},
        {false, true, false, {"A3", "A5"}},
        {false, false, true, {"A1", "A2", "A3", "A5", "A6"}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.items.join(u' ').toStdString());
        CountOptions o;
        o.kusok = k.kusok;
        o.visok = k.visok;
        o.partial = k.partial;
        QStringList items;
        for (const CountRow& r : compare(o).rows)
            items << r.itemno;
        EXPECT_EQ(items, k.items);
    }
}

// The first run writes the shortage of 2. That document moves the 2 out of the book, so the book
// then equals the 8 counted and a second run finds nothing to write.
TEST_F(CountTest, ShortageDocumentOnceThenNothingLeft)
{
    const QString prd = header(QStringLiteral("M1"), QStringLiteral("prd"), 1, QDate(2025, 1, 10));
    in(prd, "A1", "10", "100");
    counted(header(QStringLiteral("M1"), QStringLiteral("popis"), 1, CountDay), "A1", "8", "10");

    const GeneratedDifference g = generateDifference(db(), s(), now(), Difference::Shortage, QStringLiteral("M1"),
                                                     QStringLiteral("popis"), CountDay, {});
    // An empty message means a document was written; only then is its key used below.
    ASSERT_TRUE(g.message.isEmpty()) << g.message.toStdString();
    EXPECT_EQ(g.lines, 1);
    {
        auto h = db().query(data::Sql("select dok, data from dok1 where dokbroj1=?", {g.dokbroj1}));
        ASSERT_TRUE(h.next());
        EXPECT_EQ(h.text(0), u"kusok");
        EXPECT_EQ(h.value(1).toDate(), CountDay);
    }
    {
        // The columns are the item, quantity, price, amount and outgoing quantity, in that order.
        auto l = db().query(data::Sql("select itemno, kol0, cena01, iznos01, kol_iz from dok2 where dokbroj1=?",
                                      {g.dokbroj1}));
        ASSERT_TRUE(l.next());
        EXPECT_EQ(l.text(0), u"A1");
        // The installed shortage kind moves out of the warehouse: 2 out at 10.
        EXPECT_EQ(q(Currency::fromString(l.text(1))), u"2.00");
        EXPECT_EQ(q(Currency::fromString(l.text(2))), u"10.00");
        EXPECT_EQ(q(Currency::fromString(l.text(3))), u"20.00");
        EXPECT_EQ(q(Currency::fromString(l.text(4))), u"2.00");
        EXPECT_FALSE(l.next());
    }

    const GeneratedDifference again = generateDifference(db(), s(), now(), Difference::Shortage, QStringLiteral("M1"),
                                                         QStringLiteral("popis"), CountDay, {});
    // The refusal must also leave no second header behind, which the count of kusok documents
    // confirms.
    EXPECT_EQ(again.message, kNoShortage);
    EXPECT_EQ(count("select count(*) from dok1 where dok='kusok'"), 1);
    // The same count has no surplus either, and no empty visok document may be created for it.
    const GeneratedDifference surplus = generateDifference(db(), s(), now(), Difference::Surplus, QStringLiteral("M1"),
                                                           QStringLiteral("popis"), CountDay, {});
    EXPECT_EQ(surplus.message, kNoSurplus);
    EXPECT_EQ(count("select count(*) from dok1 where dok='visok'"), 0);
}

// An item counted but never moved is all surplus, priced from its count line: 4 x 7 = 28 comes in.
// The second half asks for the same in a warehouse that has no visok kind.
TEST_F(CountTest, SurplusDocumentAndAWarehouseWithoutTheKind)
{
    counted(header(QStringLiteral("M1"), QStringLiteral("popis"), 1, CountDay), "A3", "4", "7");
    const GeneratedDifference g = generateDifference(db(), s(), now(), Difference::Surplus, QStringLiteral("M1"),
                                                     QStringLiteral("popis"), CountDay, {});
    ASSERT_TRUE(g.message.isEmpty());
    EXPECT_EQ(value("select sum(kol_vl) from dok2 where dokbroj1=?", {g.dokbroj1}), u"4.00");
    EXPECT_EQ(value("select sum(dolguva_m1) from dok2 where dokbroj1=?", {g.dokbroj1}), u"28.00");

    // One piece is counted in M2 without stock, so there is a real surplus and the message can
    // only come from the undefined kind.
    counted(header(QStringLiteral("M2"), QStringLiteral("popis"), 1, CountDay), "A3", "1", "7");
    const GeneratedDifference none = generateDifference(db(), s(), now(), Difference::Surplus, QStringLiteral("M2"),
                                                        QStringLiteral("popis"), CountDay, {});
    EXPECT_EQ(none.message, u"Во магацин M2 не е дефиниран документ за Вишок");
    EXPECT_EQ(count("select count(*) from dok1 where mag='M2' and dok='visok'"), 0);
}

// Two pieces are received and one is counted, so the missing serial number has to appear in the
// comparison and then on the shortage document.
TEST_F(CountTest, SerialInTheBookButNotCountedIsShortOnTheDocument)
{
    clientFlags(0, 1);
    db().exec(QStringLiteral("update parts set imasb=1 where itemno='S1'"));
    const QString prd = header(QStringLiteral("M1"), QStringLiteral("prd"), 1, QDate(2025, 1, 10));
    // The line ids are kept because every serial row names its line as well as its document.
    const qint64 l1 = storedLine(prd, "S1", {{"kol0", "2"}, {"kol_vl", "2"}, {"dolguva_m1", "200"}});
    const QString pop = header(QStringLiteral("M1"), QStringLiteral("popis"), 1, CountDay);
    const qint64 l2 = storedLine(pop, "S1", {{"kol0", "1"}, {"cena_m1", "100"}});
    // The receipt's pieces come in; the counted one is only counted.
    auto serial = [&](const QString& key, qint64 iddok2, const char* sbroj, int sbv) {
        db().exec(data::Sql("insert into sbroevi (dokbroj1, iddok2, sbroj, csbroj, citemno, sbv, kolvl) values (?,?,?,?,?,?,1)",
                            {key, iddok2, QLatin1String(sbroj), QStringLiteral("1#1#") + QLatin1String(sbroj),
                             session().citemno(QStringLiteral("S1")), sbv}));
    };
    serial(prd, l1, "SB1", 1);
    serial(prd, l1, "SB2", 1);
    serial(pop, l2, "SB1", 0);

    CountOptions o;
    // Serial numbers are compared when this option is set and the balances are passed in; the
    // generation below gets the same pair.
    o.serials = true;
    const CountComparison c = compareCount(db(), s(), QStringLiteral("M1"), QStringLiteral("popis"), CountDay, o,
                                           serialBalancesOf(goods));
    // Keyed by serial number, each with its book and counted quantity: SB1 is in both, SB2 in the
    // book alone.
    std::map<QString, std::pair<qint64, qint64>> serials;
    for (const CountSerial& sn : c.serials)
        serials[sn.sbroj] = {sn.kv, sn.ki};
    EXPECT_EQ(serials[QStringLiteral("SB1")], std::make_pair(qint64(1), qint64(1)));
    EXPECT_EQ(serials[QStringLiteral("SB2")], std::make_pair(qint64(1), qint64(0)));
    // The internal marks must not come out as serial numbers. Asking with count() matters, since
    // reading through the index operator would insert the key.
    EXPECT_EQ(serials.count(kBookMark), 0u);
    EXPECT_EQ(serials.count(kCountMark), 0u);

    const GeneratedDifference g = generateDifference(db(), s(), now(), Difference::Shortage, QStringLiteral("M1"),
                                                     QStringLiteral("popis"), CountDay, o, serialBalancesOf(goods));
    ASSERT_TRUE(g.message.isEmpty());
    // SB1 balances out, so one row is expected: SB2 with a quantity of -1, taking it out of stock.
    auto rs = db().query(data::Sql("select sbroj, kolvl, sbi from sbroevi where dokbroj1=?", {g.dokbroj1}));
    ASSERT_TRUE(rs.next());
    EXPECT_EQ(rs.text(0), u"SB2");
    EXPECT_EQ(rs.value(1).toInt(), -1);
    EXPECT_EQ(rs.value(2).toInt(), 1);
    EXPECT_FALSE(rs.next());
}

// The rule is tested first on plain lists of lines, then on a stored document, where lines settled
// to zero are also deleted.
TEST_F(CountTest, SettlingNegativeLinesTakesFromThePositiveOnes)
{
    // Numbers the lines from 1 in the order given and returns the settled quantities in the order
    // settleNegative leaves them.
    auto settled = [](std::initializer_list<const char*> kol) {
        std::vector<LotLine> lines;
        qint64 id = 1;
        for (const char* k : kol)
            lines.push_back({id++, Currency::fromString(QLatin1String(k))});
        QStringList out;
        for (const LotLine& l : settleNegative(lines))
            out << l.kol0.toString(2);
        return out.join(u' ');
    };
    // The 3 is used up first and leaves -2, which the 4 covers with 2 to spare.
    EXPECT_EQ(settled({"-5", "3", "4"}), u"0.00 0.00 2.00");
    // When the positive lines do not suffice, the rest stays negative on its line.
    EXPECT_EQ(settled({"-5", "3"}), u"-2.00 0.00");
    EXPECT_EQ(settled({"-1", "-1", "3"}), u"0.00 0.00 1.00");
    EXPECT_EQ(settled({"2", "3"}), u"2.00 3.00");

    const QString pop = header(QStringLiteral("M1"), QStringLiteral("popis"), 1, CountDay);
    storedLine(pop, "A1", {{"kol0", "3"}, {"lot", "L1"}});
    // The negative line lies between the positive ones, so settling must draw on lines before and
    // after it: 3 - 5 + 4 leaves 2.
    storedLine(pop, "A1", {{"kol0", "-5"}, {"lot", "L2"}});
    storedLine(pop, "A1", {{"kol0", "4"}, {"lot", "L3"}});
    storedLine(pop, "A2", {{"kol0", "1"}});
    const SettleOutcome o = settleCountLots(db(), s(), pop);
    // Two of the three A1 lines end at zero and go; the line holding 2 and the single A2 line,
    // which had nothing to settle, remain.
    EXPECT_EQ(o.deleted, 2);
    EXPECT_EQ(value("select count(*) from dok2 where dokbroj1=?", {pop}), u"2.00");
    EXPECT_EQ(value("select kol0 from dok2 where (dokbroj1=?) and (itemno='A1')", {pop}), u"2.00");
}

// The first flag is the permission, without which the filling is refused. The second leaves out
// items whose stock is zero, as A2 is here after 3 in and 3 out.
TEST_F(CountTest, FillingWithStockNeedsThePermissionAndAnEmptyDocument)
{
    const QString prd = header(QStringLiteral("M1"), QStringLiteral("prd"), 1, QDate(2025, 1, 10));
    in(prd, "A1", "10", "100");
    in(prd, "A2", "3", "30");
    const QString isk = header(QStringLiteral("M1"), QStringLiteral("isk"), 1, QDate(2025, 1, 11));
    out(isk, "A2", "3", "30");
    const QString pop = header(QStringLiteral("M1"), QStringLiteral("popis"), 1, CountDay);

    EXPECT_EQ(fillCountWithStock(db(), s(), pop, false, true).status, kNeedsWholeDocument);
    // A refused filling writes no lines.
    EXPECT_EQ(count("select count(*) from dok2 where dok='popis'"), 0);

    const FillOutcome filled = fillCountWithStock(db(), s(), pop, true, true);
    EXPECT_EQ(filled.lines, 1);
    EXPECT_EQ(value("select kol0 from dok2 where (dokbroj1=?) and (itemno='A1')", {pop}), u"10.00");
    EXPECT_EQ(fillCountWithStock(db(), s(), pop, true, false).lines, 2);   // its one line replaced, zeros kept
    EXPECT_EQ(value("select kol0 from dok2 where (dokbroj1=?) and (itemno='A1')", {pop}), u"10.00");
    // The document now has two lines, and that is refused, while the single line before was
    // replaced.
    EXPECT_EQ(fillCountWithStock(db(), s(), pop, true, false).message, kHasLines);
}

// Last year's receipts give the purchase price, and the amounts with VAT are worked out from the
// line's rate. Clearing then sets all the price and amount columns back to zero.
TEST_F(CountTest, PurchasePricesFromLastYearAndCleared)
{
    // The key is built with last year's kcg, so the receipt belongs to that year and not to the
    // current one.
    const QString lani = dokbroj1(session().kcgOf(Godina - 1), QStringLiteral("M1"), QStringLiteral("prd"), 1);
    db().exec(data::Sql("insert into dok1 (knig, client, godina, kcg, mag, dok, broj, dokbroj1, data)"
                        " values (?,?,?,?,'M1','prd',1,?,?)",
                        {Knig, Client, Godina - 1, session().kcgOf(Godina - 1), lani, QDate(2024, 5, 1)}));
    // 8 pieces for 1000 make 125 each.
    db().exec(data::Sql("insert into dok2 (dokbroj1, knig, client, godina, mag, dok, itemno, kol_vl, iznos1)"
                        " values (?,?,?,?,'M1','prd','A1',8,1000)",
                        {lani, Knig, Client, Godina - 1}));
    const QString pop = header(QStringLiteral("M1"), QStringLiteral("popis"), 1, CountDay);
    storedLine(pop, "A1", {{"kol0", "3"}, {"ddvp", "18"}});
    storedLine(pop, "A2", {{"kol0", "1"}, {"ddvp", "18"}, {"cena01", "4"}});

    // One line is priced, A1; A2 has no receipt last year and keeps its 4.00.
    EXPECT_EQ(countPricesFromLastYear(db(), s(), pop), 1);
    QStringList got;
    {
        auto rs = db().query(data::Sql("select cena01, iznos01, cena02, iznos02, cena1, iznos2 from dok2"
                                       " where (dokbroj1=?) and (itemno='A1')",
                                       {pop}));
        ASSERT_TRUE(rs.next());
        for (int i = 0; i < 6; ++i)
            got << Currency::fromString(rs.text(i)).toString(2);
    }
    // 3 x 125 = 375 without VAT; 125 x 1.18 = 147.50 and 3 x 147.50 = 442.50 with it.
    EXPECT_EQ(got.join(u' '), u"125.00 375.00 147.50 442.50 125.00 442.50");
    EXPECT_EQ(value("select cena01 from dok2 where (dokbroj1=?) and (itemno='A2')", {pop}), u"4.00");

    EXPECT_EQ(clearCountPrices(db(), s(), pop), 2);
    // Absolute values are summed so that figures of opposite sign cannot cancel to zero.
    EXPECT_EQ(value("select sum(abs(cena01)+abs(iznos01)+abs(cena02)+abs(iznos02)+abs(cena1)+abs(iznos1)+abs(cena2)"
                    "+abs(iznos2)) from dok2 where dokbroj1=?",
                    {pop}),
              u"0.00");
}

// The price is the value left in last year's stock divided by the quantity left. Where that gives
// no usable price, the average of the receipts takes its place, and an item without movement gets
// zero.
TEST_F(CountTest, CountPricesFromLastYearsStock)
{
    const QString lastKcg = session().kcgOf(Godina - 1);
    int broj = 1;
    // Creates a header of last year and returns its key. One running number serves all warehouses
    // and kinds; the key is built before it is raised, so key and header carry the same number.
    auto lastYear = [&](const char* mag, const char* dok) {
        const QString key = dokbroj1(lastKcg, QLatin1String(mag), QLatin1String(dok), broj);
        db().exec(data::Sql("insert into dok1 (knig, client, godina, kcg, mag, dok, broj, dokbroj1, data)"
                            " values (?,?,?,?,?,?,?,?,?)",
                            {Knig, Client, Godina - 1, lastKcg, QLatin1String(mag), QLatin1String(dok), broj++, key,
                             QDate(2024, 5, 1)}));
        return key;
    };
    const QString prd = lastYear("M1", "prd");
    in(prd, "A1", "10", "150");
    in(prd, "A2", "2", "10");
    in(prd, "A3", "2", "4");
    const QString isk = lastYear("M1", "isk");
    out(isk, "A1", "2", "30");    // 8 left worth 120: 15
    out(isk, "A2", "2", "20");    // none left: the receipts' average
    out(isk, "A3", "1", "10");    // a negative value: the receipts' average
    // The receipts' average spans both warehouses: A2 came in for 10 + 20 over 2 + 3 pieces, which
    // is 6, whereas M1 alone would give 5.
    in(lastYear("M2", "prd"), "A2", "3", "20");
    // Lots of M2 last year.
    const QString lots = lastYear("M2", "prd");
    storedLine(lots, "A5", {{"kol0", "2"}, {"kol_vl", "2"}, {"dolguva_m1", "20"}, {"lot", "L1"}});
    storedLine(lots, "A5", {{"kol0", "2"}, {"kol_vl", "2"}, {"dolguva_m1", "60"}, {"lot", "L2"}});

    const QString pop = header(QStringLiteral("M1"), QStringLiteral("popis"), 1, CountDay);
    for (const char* itemno : {"A1", "A2", "A3", "A4"})
        storedLine(pop, itemno, {{"kol0", "2"}});
    // All four lines are counted as written, including A4, which ends with a zero price.
    EXPECT_EQ(countPricesFromLastYearStock(db(), s(), pop), 4);
    // Price and amount for a quantity of 2 in both column pairs; A3 takes 4 / 2 = 2 because its
    // remaining value is 4 - 10.
    const std::map<QString, QString> expected{{"A1", "15.00 30.00 15.00 30.00"},
                                              {"A2", "6.00 12.00 6.00 12.00"},
                                              {"A3", "2.00 4.00 2.00 4.00"},
                                              {"A4", "0.00 0.00 0.00 0.00"}};
    for (const auto& [itemno, prices] : expected) {
        auto rs = db().query(data::Sql("select cena01, iznos01, cena1, iznos1, ddvp from dok2 where (dokbroj1=?) and (itemno=?)",
                                       {pop, itemno}));
        ASSERT_TRUE(rs.next());
        QStringList got;
        for (int i = 0; i < 4; ++i)
            got << Currency::fromString(rs.text(i)).toString(2);
        EXPECT_EQ(got.join(u' '), prices) << itemno.toStdString();
        EXPECT_EQ(Currency::fromString(rs.text(4)).toString(2), u"18.00");   // the item's VAT
    }

    // A warehouse keeping lots prices the line's lot only.
    struct Case {
        int f_lot;
        const char* price;
    } cases[] = {{1, "30.00"}, {0, "20.00"}};
    // L2 alone gives 60 / 2 = 30; with lots off both receipts count, 80 / 4 = 20.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.f_lot);
        db().exec(data::Sql("update mag set f_lot=? where mag='M2'", {c.f_lot}));
        // The previous case's count goes first, header and lines, because the next one uses the
        // same number and the check below expects a single line.
        db().exec(QStringLiteral("delete from dok1 where (mag='M2') and (dok='popis')"));
        db().exec(QStringLiteral("delete from dok2 where (mag='M2') and (dok='popis')"));
        const QString m2 = header(QStringLiteral("M2"), QStringLiteral("popis"), 1, CountDay);
        // The lot is stored with a leading space and must still match L2.
        storedLine(m2, "A5", {{"kol0", "1"}, {"lot", " L2"}});
        countPricesFromLastYearStock(db(), s(), m2);
        EXPECT_EQ(value("select cena01 from dok2 where dokbroj1=?", {m2}), QLatin1String(c.price));
    }

    // A shop's count keeps its prices.
    warehouse(QStringLiteral("P1"));
    kinds(QStringLiteral("P1"), {"popis"});
    const QString shop = header(QStringLiteral("P1"), QStringLiteral("popis"), 1, CountDay);
    // A1 does have a price from last year in M1, so the unchanged 4 shows that the shop's document
    // was left alone.
    storedLine(shop, "A1", {{"kol0", "2"}, {"cena01", "4"}, {"iznos01", "8"}});
    countPricesFromLastYearStock(db(), s(), shop);
    EXPECT_EQ(value("select cena01 from dok2 where dokbroj1=?", {shop}), u"4.00");
}

// The warehouse's cgrupa picks which of the item's prices becomes the retail price, and the amount
// follows from the quantity. Documents that are not a shop's count stay untouched.
TEST_F(CountTest, ShopCountTakesTheGroupPriceAsRetailPrice)
{
    warehouse(QStringLiteral("P1"));
    kinds(QStringLiteral("P1"), {"popis", "prd"});
    // The two prices differ so that the result shows which one was picked: 3 x 80 = 240 for group
    // 2, 3 x 100 = 300 for the fallback.
    db().exec(QStringLiteral("update parts set cena1=100, cena2=80 where itemno='A1'"));
    struct Case {
        const char* mag;
        const char* dok;
        const char* cgrupa;
        int lines;
        const char* cena3;
        const char* iznos3;
    } cases[] = {
        {"P1", "popis", "2", 1, "80.00", "240.00"},   // the shop's group
        {"P1", "popis", "7", 1, "100.00", "300.00"},  // no item price for the group: the first
        {"P1", "prd", "2", 0, "5.00", "0.00"},        // not a count
        {"M1", "popis", "2", 0, "5.00", "0.00"},      // not a shop
    };
    // Raised for every case, since two of them store a popis in P1 and would otherwise share a
    // key.
    int broj = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(broj);
        db().exec(data::Sql("update mag set cgrupa=? where mag=?", {QLatin1String(c.cgrupa), QLatin1String(c.mag)}));
        const QString key = header(QLatin1String(c.mag), QLatin1String(c.dok), broj++, CountDay);
        // Starts with a price of 5 and no amount, so an untouched line reads 5.00 and 0.00.
        storedLine(key, "A1", {{"kol0", "3"}, {"cena3", "5"}});
        EXPECT_EQ(countRetailPrices(db(), s(), key), c.lines);
        EXPECT_EQ(value("select cena3 from dok2 where dokbroj1=?", {key}), QLatin1String(c.cena3));
        EXPECT_EQ(value("select iznos3 from dok2 where dokbroj1=?", {key}), QLatin1String(c.iznos3));
    }
}

} // namespace
} // namespace kovra::goods::testing
