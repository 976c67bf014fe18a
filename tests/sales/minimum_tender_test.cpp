// Minimum stock lists and purchases, and the tender balance taken into an
// issue.

#include "data/fields.h"
#include "forming_fixture.h"
#include "sales/issuetender.h"
#include "sales/minimum.h"

namespace kovra::sales::testing {
namespace {

// Covers two ways of filling a document from a list: minimum-stock items and earlier purchases
// copied into an issue or an order, and the rest of a tender taken into an issue. The tests seed
// items, stock and documents, refresh the list, add from it, and then apply the pending lines so
// that the stored rows can be counted. The datasets are closed before the base fixture is torn
// down, because the object holding them is a member and outlives TearDown.
class MinimumStockTest : public FormingTest {
protected:
    void SetUp() override
    {
        FormingTest::SetUp();
        db().exec(QStringLiteral("update parts set kn_pgr='1#1'"));
    }
    void TearDown() override
    {
        minimum.Qminimalna.close();
        minimum.Qnabaveno.close();
        FormingTest::TearDown();
    }
    QStringList listed()
    {
        QStringList out;
        for (int r = 0; r < minimum.Qminimalna.rowCount(); ++r)
            out << minimum.Qminimalna.valueAt(r, minimum.Qminimalna.fieldByName(QStringLiteral("itemno"))->index())
                       .toString();
        return out;
    }

    MinimumStock minimum{test::db(), shell};
};

TEST_F(MinimumStockTest, ListsItemsWithoutStockOrBelowTheirMinimum)
{
    // A1 has no stock, B2 has exactly its minimum of 10 and S1 has 4.5 against 5. A1 and S1 are
    // listed, so a stock equal to the minimum is enough.
    db().exec(QStringLiteral("update parts set minkol=10 where itemno in ('A1','B2')"));
    db().exec(QStringLiteral("update parts set minkol=5 where itemno='S1'"));
    stock("B2", "10");
    stock("S1", "4.5");
    minimum.postavi_minimalna(minimum.warehouse(M1));
    EXPECT_EQ(listed(), (QStringList{QStringLiteral("A1"), QStringLiteral("S1")}));

    // Only the items priced in the warehouse's price group 3.
    db().exec(data::Sql("update mag set f_imacena=1, cgrupa=3 where mag=?", {M1}));
    db().exec(QStringLiteral("update parts set cena3=0 where itemno='A1'"));
    db().exec(QStringLiteral("update parts set cena3=30 where itemno='S1'"));
    // The warehouse is fetched again after each update so that the list is built with the new flag
    // and group.
    minimum.postavi_minimalna(minimum.warehouse(M1));
    EXPECT_EQ(listed(), QStringList{QStringLiteral("S1")});
    // Without f_imacena the group's price does not count.
    db().exec(data::Sql("update mag set f_imacena=0 where mag=?", {M1}));
    minimum.postavi_minimalna(minimum.warehouse(M1));
    EXPECT_EQ(listed().size(), 2);
}

TEST_F(MinimumStockTest, AllListedItemsAddNoDuplicates)
{
    db().exec(QStringLiteral("update parts set minkol=10 where itemno in ('A1','B2')"));
    openIssue(QStringLiteral("isk"), QStringLiteral("firma=15"));
    minimum.postavi_minimalna(minimum.warehouse(M1));
    EXPECT_EQ(minimum.addListed(goods.Qizlez2, true), 2);
    sales.applyIssueLines();
    // The first round has been applied, so both items are already lines of the issue and the
    // second call has nothing to add.
    EXPECT_EQ(minimum.addListed(goods.Qizlez2, true), 0);
    sales.applyIssueLines();
    EXPECT_EQ(storedLines(goods::dokbroj1(kcg(), M1, QStringLiteral("isk"), 1), QStringLiteral("kol0")).size(), 2);
}

TEST_F(MinimumStockTest, PurchasesNeedAPartnerAndCopyNewItemsOnly)
{
    seed("prd", 1, QStringLiteral("firma=15"), {{{"itemno", "A1"}, {"kol0", "4"}, {"cena02", "90"}},
                                                 {{"itemno", "B2"}, {"kol0", "2"}, {"cena02", "40"}}});
    // This purchase is from another partner, so its item must not appear among the two rows for
    // partner 15.
    seed("prd", 2, QStringLiteral("firma=57"), {{{"itemno", "S1"}, {"kol0", "1"}}});
    EXPECT_TRUE(minimum.refreshPurchases(15, M1));
    EXPECT_EQ(minimum.Qnabaveno.rowCount(), 2);
    // Without a partner the list stays as it was.
    EXPECT_FALSE(minimum.refreshPurchases(0, M1));
    EXPECT_EQ(minimum.Qnabaveno.rowCount(), 2);

    // The order already holds A1. Of the two purchase rows chosen below just B2 is new, which
    // gives 1 added and 2 stored lines.
    order(QStringLiteral("prof"), 1, {{"A1", "1", "100", "0", "118", "118"}});
    openOrder(QStringLiteral("prof"), 1);
    EXPECT_EQ(minimum.addPurchases(offers.Qprof2, {0, 1}), 1);
    offers.applyOfferLines();
    EXPECT_EQ(storedLines(orderKey(QStringLiteral("prof"), 1), QStringLiteral("kol0")).size(), 2);
}

// ---------------------------------------------------------------- tenders

TEST_F(FormingTest, TenderRestIsTakenIntoTheIssueAtTheTenderPrice)
{
    seed("tend", 1, QStringLiteral("orderno='T-7', firma=15"),
         {{{"itemno", "A1"}, {"kol0", "5"}, {"cena02", "120"}, {"iznos02", "600"}},
          {{"itemno", "B2"}, {"kol0", "2"}, {"cena02", "50"}, {"iznos02", "100"}}});
    // An earlier issue under the same tender number has used up B2: 2 tendered less 2 issued
    // leaves 0. The item still has a row in the balance.
    seed("isk", 9, QStringLiteral("orderno='T-7', firma=15"), {{{"itemno", "B2"}, {"kol0", "2"}, {"iznos02", "100"}}});
    openIssue(QStringLiteral("isk"), QStringLiteral("orderno='T-7', firma=15"));
    refreshIssueTender(goods);
    data::MemTable& balance = goods.Mvlezizlez;
    ASSERT_EQ(balance.rowCount(), 2);
    ASSERT_TRUE(balance.locate(QStringLiteral("itemno"), QStringLiteral("B2")));
    EXPECT_EQ(balance.fieldByName(QStringLiteral("ksaldo"))->asCurrency(), Currency());
    // Leaves the balance on A1, of which nothing has been issued. The issue then gets all 5 at the
    // tender's 120.
    ASSERT_TRUE(balance.locate(QStringLiteral("itemno"), QStringLiteral("A1")));
    EXPECT_TRUE(takeTenderRest(sales, goods));
    EXPECT_EQ(storedLines(goods::dokbroj1(kcg(), M1, QStringLiteral("isk"), 1), QStringLiteral("kol0, cena02")),
              QStringList{QStringLiteral("A1 5.0000 120.0000")});

    // "Рефреш" follows the issue's tender number.
    db().exec(data::Sql("update dok1 set orderno='' where dokbroj1=?", {goods::dokbroj1(kcg(), M1, QStringLiteral("isk"), 1)}));
    // The header was changed by SQL, so the open dataset still holds the old tender number until
    // it is refreshed. The balance is refilled from that dataset and comes out empty.
    goods.Qizlez1.refresh();
    refreshIssueTender(goods);
    EXPECT_EQ(balance.rowCount(), 0);
}

} // namespace
} // namespace kovra::sales::testing
