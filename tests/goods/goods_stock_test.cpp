/*
 * Checks how the stock cache in zaliha follows the documents. A test writes documents, queues
 * warehouse and item pairs with dodaj_nesred, and lets sredi_nesred work the queue off; the
 * helpers then read the cached row and the queue back. The order matters: documents come before
 * the rebuild, and a pair must be queued again for each further rebuild, because a successful one
 * empties the queue. The cases cover queue rules, sums, reservations, colours, a change of client
 * and a failed rebuild.
 */
#include "data/writestamps.h"
#include "goods_fixture.h"

using namespace kovra;
using namespace kovra::goods;
using namespace kovra::goods::testing;
using core::Currency;

namespace {

class StockTest : public GoodsTest {
protected:
    void SetUp() override
    {
        GoodsTest::SetUp();
        goodsOperator();
        // Two warehouses are needed because a transfer takes stock out of one and puts it into the
        // other.
        for (const char* mag : {"M1", "M2"})
            warehouse(QLatin1String(mag));
    }
    struct Row {
        Currency kolicina, iznos, rezerv;
        QDate data;
        // Tells a missing cache row from a row whose figures are all zero; a default Row looks the
        // same otherwise.
        bool found = false;
    };
    // The key is client-year, warehouse and item joined by #, for example 1#1#2025#M2#A1. An empty
    // ofKcg means the client-year open now; pass one to read a row of a client that is no longer
    // open.
    Row cached(const QString& mag, const QString& itemno, const QString& ofKcg = {})
    {
        Row r;
        auto rs = db().query(data::Sql("select kolicina, iznos, rezerv, data from zaliha where kcgmi=?",
                                       {(ofKcg.isEmpty() ? kcg() : ofKcg) + u'#' + mag + u'#' + itemno}));
        if (rs.next()) {
            r.found = true;
            r.kolicina = rs.value(0).value<Currency>();
            r.iznos = rs.value(1).value<Currency>();
            r.rezerv = rs.value(2).value<Currency>();
            r.data = rs.value(3).toDate();
        }
        return r;
    }
    QStringList queue()
    {
        QStringList rows;
        const int item = goods.stock.Mnesred.fieldByName("magitemno")->index();
        for (int r = 0; r < goods.stock.Mnesred.rowCount(); ++r)
            rows << goods.stock.Mnesred.valueAt(r, item).toString();
        return rows;
    }
    static Currency c(const char* text) { return Currency::fromString(QString::fromLatin1(text)); }
};

TEST_F(StockTest, QueueKeepsOneRowPerPairOfStockedWarehouses)
{
    goods.dodaj_nesred(QStringLiteral("M1"), QStringLiteral("A1"), 1);
    goods.dodaj_nesred(QStringLiteral("M1"), QStringLiteral("A1"), 1);
    // A third argument of 0 keeps the pair out of the queue, so A2 is missing from the expected
    // list. The blank warehouse and the blank item below are dropped as well.
    goods.dodaj_nesred(QStringLiteral("M1"), QStringLiteral("A2"), 0);
    goods.dodaj_nesred(QString(), QStringLiteral("A3"), 1);
    goods.dodaj_nesred(QStringLiteral("M1"), QStringLiteral("  "), 1);
    // The code is trimmed and its Cyrillic letters become the Latin SK1, so the next call is a
    // duplicate and adds no second row.
    goods.dodaj_nesred(QStringLiteral("M1"), QStringLiteral(" шк1 "), 1);
    goods.dodaj_nesred(QStringLiteral("M1"), QStringLiteral("SK1"), 1);
    EXPECT_EQ(queue(), (QStringList{"M1#A1", "M1#SK1"}));

    // The queue row carries the client-year it was made under, which lets a later rebuild find the
    // right documents after a switch of client.
    const QString before = goods.stock.Mnesred.fieldByName("kcg")->asString();
    EXPECT_EQ(before, kcg());
}

TEST_F(StockTest, RebuildSumsReceiptsIssuesAndTransfers)
{
    // Worked sums for A1: 10 received, 4 issued and 1.5 moved to M2 leave 4.5 in M1, worth 4.5 ×
    // 2.5 = 11.25. M2 gets 1.5, worth 3.75. The last movement, the transfer of 5 March, gives both
    // rows their date.
    document(QStringLiteral("M1"), QStringLiteral("prd"), 1, QDate(2025, 2, 1), {{"A1", "10", "2.5"}, {"B1", "1", "7"}});
    document(QStringLiteral("M1"), QStringLiteral("isk"), 1, QDate(2025, 3, 1), {{"A1", "4", "2.5"}});
    document(QStringLiteral("M1"), QStringLiteral("pren"), 2, QDate(2025, 3, 5), {{"A1", "1.5", "2.5"}},
             QStringLiteral("M2"));
    document(QStringLiteral("M1"), QStringLiteral("popis"), 1, QDate(2025, 1, 1), {{"A1", "0", "0"}});
    // Kinds that move nothing, and another year's receipt, count nothing.
    document(QStringLiteral("M1"), QStringLiteral("fink"), 1, QDate(2025, 3, 2), {{"A1", "100", "1"}});
    document(QStringLiteral("M1"), QStringLiteral("prd"), 9, QDate(2024, 4, 1), {{"A1", "100", "1"}}, {},
             QStringLiteral("1#1#2024"));
    for (const char* mag : {"M1", "M2"})
        for (const char* item : {"A1", "C9"})
            goods.dodaj_nesred(QLatin1String(mag), QLatin1String(item), 1);
    QStringList status;
    goods.stockStatus = [&status](const QString& s) { status << s; };
    goods.sredi_nesred();

    const Row a1 = cached(QStringLiteral("M1"), QStringLiteral("A1"));
    EXPECT_EQ(a1.kolicina, c("4.5"));
    EXPECT_EQ(a1.iznos, c("11.25"));
    EXPECT_EQ(a1.data, QDate(2025, 3, 5));
    const Row inB = cached(QStringLiteral("M2"), QStringLiteral("A1"));
    EXPECT_EQ(inB.kolicina, c("1.5"));
    EXPECT_EQ(inB.iznos, c("3.75"));
    EXPECT_EQ(inB.data, QDate(2025, 3, 5));
    // A queued pair without documents still gets a row, with zero figures and 30 December 1899,
    // day zero of OLE dates, in place of a last movement.
    const Row none = cached(QStringLiteral("M1"), QStringLiteral("C9"));
    ASSERT_TRUE(none.found);
    EXPECT_EQ(none.kolicina, Currency());
    EXPECT_EQ(none.iznos, Currency());
    EXPECT_EQ(none.data, QDate(1899, 12, 30));
    EXPECT_FALSE(cached(QStringLiteral("M1"), QStringLiteral("B1")).found);   // never queued
    // All four link columns are built from the same parts: the first two carry the year, while
    // citemno and cmag leave it out.
    EXPECT_EQ(db().scalar(QStringLiteral("select concat(kcgm,'|',kcgi,'|',citemno,'|',cmag) from zaliha where kcgmi='1#1#2025#M2#A1'"))
                  .toString(),
              QStringLiteral("1#1#2025#M2|1#1#2025#A1|1#1#A1|1#1#M2"));
    EXPECT_TRUE(queue().isEmpty());
    // Four pairs are queued, so the first one done reports 25%. The empty text at the end clears
    // the message.
    EXPECT_EQ(status.first(), QStringLiteral("Почекајте за момент, средување на залиха 25%"));
    EXPECT_EQ(status.last(), QString());

    // Nothing changed: the second rebuild writes no row.
    for (const char* item : {"A1", "C9"})
        goods.dodaj_nesred(QStringLiteral("M1"), QLatin1String(item), 1);
    // Taken after queueing and right before the rebuild, so that the check covers only what the
    // rebuild itself writes to the two cache tables.
    const quint64 stamp = data::writes::current();
    goods.sredi_nesred();
    EXPECT_TRUE(data::writes::unchangedSince(stamp, {QStringLiteral("zaliha"), QStringLiteral("zaliha_cs")}));
}

TEST_F(StockTest, ReservationsCountFromTheClientsOptionUntilTheirLastDay)
{
    const QDate today = shell.clock().date();
    // Three orders of 2 pieces, due today, tomorrow and yesterday. The last day still counts, so
    // the first two reserve 2 + 2 = 4 and the third has lapsed.
    for (auto [broj, due] : {std::pair{1, today}, std::pair{2, today.addDays(1)}, std::pair{3, today.addDays(-1)}}) {
        document(QStringLiteral("M1"), QStringLiteral("porac"), broj, today, {{"A1", "2"}});
        db().exec(data::Sql("update dok1 set valuta2=? where broj=? and dok='porac'", {due, broj}));
    }
    struct Case {
        int rezerv;
        const char* reserved;
    } cases[] = {{0, "0"}, {1, "4"}};
    for (const Case& k : cases) {
        db().exec(data::Sql("update clients set rezerv=?", {k.rezerv}));
        // Changing the client's option does not queue the pair, so each case queues it itself
        // before rebuilding.
        goods.dodaj_nesred(QStringLiteral("M1"), QStringLiteral("A1"), 1);
        goods.sredi_nesred();
        EXPECT_EQ(cached(QStringLiteral("M1"), QStringLiteral("A1")).rezerv, c(k.reserved)) << k.rezerv;
    }
}

TEST_F(StockTest, ColourStockFollowsTheLinesColours)
{
    db().exec(QStringLiteral("update clients set colorsize=1"));
    // T1 uses the size range OBL with three sizes, S, M and L. Their order gives the columns k1 to
    // k3, and k4 stays 0.
    db().exec(QStringLiteral("insert into parts (knig, grupap, itemno, citemno, vidsize) values (1, 1, 'T1', '1#1#T1', 'OBL')"));
    db().exec(QStringLiteral("insert into sizes2 (vidsize, isize, red) values ('OBL','S',1), ('OBL','M',2), ('OBL','L',3)"));
    document(QStringLiteral("M1"), QStringLiteral("prd"), 1, QDate(2025, 2, 1),
             {{"T1", "6", "1", "CRV", {1, 2, 3}}, {"T1", "2", "1", "SIN", {0, 2}}});
    // One piece of CRV in size M goes out: 1,2,3 less 0,1 leaves 1,1,3, read back as 1130. SIN
    // keeps its two pieces of M, 0200.
    document(QStringLiteral("M1"), QStringLiteral("isk"), 1, QDate(2025, 2, 2), {{"T1", "1", "1", "CRV", {0, 1}}});
    goods.dodaj_nesred(QStringLiteral("M1"), QStringLiteral("T1"), 1);
    goods.sredi_nesred();
    auto sizes = [this] {
        QStringList rows;
        auto rs = db().query(QStringLiteral("select concat(icolor,':',k1,k2,k3,k4) from zaliha_cs order by icolor"));
        while (rs.next())
            rows << rs.text(0);
        return rows;
    };
    EXPECT_EQ(sizes(), (QStringList{"CRV:1130", "SIN:0200"}));

    // The line of SIN stays in the document and only its colour record goes. The rebuild must then
    // remove the colour's cache row as well, not leave the old figures.
    db().exec(QStringLiteral("delete s from sizeskol s where s.icolor='SIN'"));
    goods.dodaj_nesred(QStringLiteral("M1"), QStringLiteral("T1"), 1);
    goods.sredi_nesred();
    EXPECT_EQ(sizes(), (QStringList{"CRV:1130"}));
}

TEST_F(StockTest, PairIsRebuiltForTheClientYearItWasQueuedUnder)
{
    const QString first = kcg();
    document(QStringLiteral("M1"), QStringLiteral("prd"), 1, QDate(2025, 2, 1), {{"A1", "3"}});
    goods.dodaj_nesred(QStringLiteral("M1"), QStringLiteral("A1"), 1);

    scenario.client(2, QStringLiteral("Друг клиент")).active(2, Godina);
    db().exec(QStringLiteral("update comp set client=2 where comp_id='ws1'"));
    shell.openQcomp(QStringLiteral("ws1"), QStringLiteral("1"));
    // Without a real change of client-year the rest of the test would prove nothing, so it stops
    // here.
    ASSERT_NE(kcg(), first);
    goods.sredi_nesred();
    EXPECT_EQ(cached(QStringLiteral("M1"), QStringLiteral("A1"), first).kolicina, c("3"));
    EXPECT_EQ(count("select count(*) from zaliha where client=2"), 0);
}

TEST_F(StockTest, FailedRebuildKeepsTheQueue)
{
    document(QStringLiteral("M1"), QStringLiteral("prd"), 1, QDate(2025, 2, 1), {{"A1", "3"}});
    goods.dodaj_nesred(QStringLiteral("M1"), QStringLiteral("A1"), 1);
    // With the table renamed the rebuild must throw. EXPECT_THROW does not end the test, so the
    // name is always put back before the later reads.
    db().exec(QStringLiteral("rename table zaliha to zaliha_off"));
    EXPECT_THROW(goods.sredi_nesred(), data::DbError);
    db().exec(QStringLiteral("rename table zaliha_off to zaliha"));
    EXPECT_EQ(queue(), QStringList{"M1#A1"});
    // The pair is not queued again here: the row kept from the failed attempt is enough for the
    // retry.
    goods.sredi_nesred();
    EXPECT_EQ(cached(QStringLiteral("M1"), QStringLiteral("A1")).kolicina, c("3"));
}

} // namespace
