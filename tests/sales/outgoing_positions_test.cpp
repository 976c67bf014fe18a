// Storage positions of issue lines on the real server: the item's stock per
// position pair (cancelled pairs left out, transfers received counted), a
// pair taken into a line with and without splitting it, and the pair given
// to every line whose item lies at one; a warehouse without positions
// changes nothing.

#include "data/fields.h"
#include "goods/dm1_goods.h"
#include "goods/stock.h"
#include "sales/issuelines.h"
#include "sales_lines_fixture.h"

namespace kovra::sales::testing {
namespace {

using core::Currency;

class IssuePositionsTest : public IssueLinesTest {
protected:
    void TearDown() override
    {
        sales.Mitpoz12.close();
        IssueLinesTest::TearDown();
    }
    void positionsKept(bool kept)
    {
        db().exec(data::Sql("update mag set poz=? where mag='M1'", {kept ? 1 : 0}));
        goods.Qmag_iz.close();
    }
    // A receipt into M1 of the lines given (item, poz1, poz2, quantity).
    void received(int broj, const QList<QList<Value>>& lines) { seed("prd", broj, {}, lines); }
    QStringList listed()
    {
        QStringList out;
        data::MemTable& t = sales.Mitpoz12;
        for (t.first(); !t.eof(); t.next())
            out << data::text(t, "poz1") + u'/' + data::text(t, "poz2") + u' ' + quantityText(data::amount(t, "kol"));
        return out;
    }
    // The current issue's lines as written: item, position pair, quantity.
    QStringList written(int broj = 1)
    {
        QStringList out;
        auto rs = db().query(data::Sql("select itemno, poz1, poz2, kol0 from dok2 where dokbroj1=? order by iddok2",
                                       {goods::dokbroj1(kcg(), M1, QStringLiteral("isk"), broj)}));
        while (rs.next())
            out << rs.text(0) + u' ' + rs.text(1) + u'/' + rs.text(2) + u' ' + quantityText(rs.amount(3));
        return out;
    }
    void issueLine(const char* itemno, const char* kol0)
    {
        newLine({{"itemno", itemno}});
        type("kol0", QString::fromLatin1(kol0));
        goods.Qizlez2.post();
        sales.applyIssueLines();
    }
};

TEST_F(IssuePositionsTest, StockPerPairLeavesOutCancelledPairsAndCountsTransfersIn)
{
    received(101, {{{"itemno", "A1"}, {"citemno", "1#1#A1"}, {"poz1", "R1"}, {"poz2", "P1"}, {"kol_vl", "2"}},
                   {{"itemno", "A1"}, {"citemno", "1#1#A1"}, {"poz1", "R2"}, {"kol_vl", "3"}},
                   {{"itemno", "A1"}, {"citemno", "1#1#A1"}, {"kol_vl", "7"}}});
    seed("isk", 102, {}, {{{"itemno", "A1"}, {"citemno", "1#1#A1"}, {"poz1", "R1"}, {"poz2", "P1"}, {"kol_iz", "1.9995"}}});
    // A transfer out of M2 into M1 brings its quantities to their pairs there.
    const QString transfer = goods::dokbroj1(kcg(), QStringLiteral("M2"), QStringLiteral("pprm2"), 1);
    db().exec(data::Sql("insert into dok1 (knig, client, godina, kcg, mag, mag2, dok, broj, dokbroj1, data)"
                        " values (?,?,?,?,'M2','M1','pprm2',1,?,'2025-03-02')",
                        {Knig, Client, Godina, kcg(), transfer}));
    for (const auto& [poz1, kol] : {std::pair{"R2", "1"}, std::pair{"R3", "4"}})
        db().exec(data::Sql("insert into dok2 (dokbroj1, knig, client, godina, mag, dok, itemno, citemno, poz1, kol_iz,"
                            " kol_vl2) values (?,?,?,?,'M2','pprm2','A1','1#1#A1',?,?,?)",
                            {transfer, Knig, Client, Godina, QLatin1String(poz1), QLatin1String(kol), QLatin1String(kol)}));

    positionsKept(true);
    openIssue(QStringLiteral("isk"));
    issueLine("A1", "1");
    sales.refreshPositions();
    EXPECT_EQ(listed(), (QStringList{QStringLiteral("R2/ 4"), QStringLiteral("R3/ 4")}));
    // The sending warehouse keeps what the transfer took out of its pairs.
    EXPECT_EQ(goods::positionStock(db(), kcg(), QStringLiteral("M2"), QStringLiteral("A1")).size(), 2u);

    // Without positions in the warehouse "Рефреш" leaves the list as it is.
    positionsKept(false);
    openIssue(QStringLiteral("isk"), {}, 2);
    issueLine("A1", "1");
    sales.it_poz12(QString(), M1, false);
    sales.refreshPositions();
    EXPECT_TRUE(listed().isEmpty());
}

TEST_F(IssuePositionsTest, TakingAPairSplitsTheLineOnlyWhenNormalising)
{
    received(101, {{{"itemno", "A1"}, {"citemno", "1#1#A1"}, {"poz1", "R1"}, {"poz2", "P1"}, {"kol_vl", "3"}}});
    positionsKept(true);
    openIssue(QStringLiteral("isk"));
    issueLine("A1", "5");
    const QString price = amount("cena02");
    sales.refreshPositions();
    ASSERT_EQ(listed(), QStringList{QStringLiteral("R1/P1 3")});

    ASSERT_TRUE(sales.takePosition(true));
    EXPECT_EQ(written(), (QStringList{QStringLiteral("A1 R1/P1 3"), QStringLiteral("A1 / 2")}));
    EXPECT_EQ(db().scalar(data::Sql("select count(*) from dok2 where dok='isk' and cena02=?", {price})).toInt(), 2);
    EXPECT_EQ(count("select sum(kol_iz) from dok2 where dok='isk'"), 5);
    // What the line took is gone from the pair.
    EXPECT_TRUE(listed().isEmpty());

    // Unticked, a line of more than the pair holds only takes the pair.
    received(102, {{{"itemno", "B2"}, {"citemno", "1#1#B2"}, {"poz1", "R4"}, {"kol_vl", "1"}}});
    openIssue(QStringLiteral("isk"), {}, 2);
    issueLine("B2", "6");
    sales.refreshPositions();
    ASSERT_TRUE(sales.takePosition(false));
    EXPECT_EQ(written(2), QStringList{QStringLiteral("B2 R4/ 6")});

    // A pair gone short (1 in, 6 out) splits no line, even normalising.
    openIssue(QStringLiteral("isk"), {}, 3);
    issueLine("B2", "2");
    sales.refreshPositions();
    ASSERT_EQ(listed(), QStringList{QStringLiteral("R4/ -5")});
    ASSERT_TRUE(sales.takePosition(true));
    EXPECT_EQ(written(3), QStringList{QStringLiteral("B2 R4/ 2")});
}

TEST_F(IssuePositionsTest, EveryLineAtOnePairGetsItUnlessTheWarehouseKeepsNone)
{
    received(101, {{{"itemno", "A1"}, {"citemno", "1#1#A1"}, {"poz1", "R1"}, {"poz2", "P1"}, {"kol_vl", "3"}},
                   {{"itemno", "B2"}, {"citemno", "1#1#B2"}, {"poz1", "R2"}, {"kol_vl", "3"}},
                   {{"itemno", "B2"}, {"citemno", "1#1#B2"}, {"poz1", "R3"}, {"kol_vl", "3"}}});
    positionsKept(false);
    openIssue(QStringLiteral("isk"));
    issueLine("A1", "1");
    issueLine("B2", "1");
    EXPECT_EQ(sales.setPositionsForAll(), 0);
    EXPECT_EQ(written(), (QStringList{QStringLiteral("A1 / 1"), QStringLiteral("B2 / 1")}));

    positionsKept(true);
    openIssue(QStringLiteral("isk"), {}, 2);
    issueLine("A1", "1");
    issueLine("B2", "1");
    ASSERT_TRUE(sales.issuePositionsKept());
    EXPECT_EQ(sales.setPositionsForAll(), 1);
    EXPECT_EQ(written(2), (QStringList{QStringLiteral("A1 R1/P1 1"), QStringLiteral("B2 / 1")}));
}

} // namespace
} // namespace kovra::sales::testing
