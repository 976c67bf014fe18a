/*
 * Tests the warehouse window over the same goods module that it shares with the fixture. Showing
 * the window claims ownership of the warehouses, which lets its buttons and grids change them, and
 * closing it gives ownership back and refreshes the lists used elsewhere. The handlers act on the
 * current rows of Qmag and Qdok, so tests position those datasets first.
 */
#include "goods/registers/f_mag.h"
#include "goods/registers/warehouses.h"
#include "goods/goods_fixture.h"
#include "support/ui_harness.h"

using namespace kovra;
using namespace kovra::goods;
using namespace kovra::goods::testing;

namespace {

class MagWindowTest : public GoodsTest {
protected:
    void SetUp() override
    {
        GoodsTest::SetUp();
        goodsOperator();
        uiScope = std::make_unique<test::UiScope>();
        // Messages are recorded from before the window is built, so that none has to be expected
        // one by one.
        uiScope->dialogs().recordMessages();
        w = std::make_unique<Tf_mag>(goods, clients);
        w->show();
    }
    void TearDown() override
    {
        // The window goes before the UI scope it was created under, and both go before the base
        // fixture's data.
        w.reset();
        uiScope.reset();
        GoodsTest::TearDown();
    }
    QString kinds(const char* mag)
    {
        return db().scalar(data::Sql("select group_concat(dok order by dok) from mag_dok where mag=?", {QLatin1String(mag)}))
            .toString();
    }
    std::unique_ptr<test::UiScope> uiScope;
    std::unique_ptr<Tf_mag> w;
};

TEST_F(MagWindowTest, OpenWindowOwnsWarehousesAndItsButtonsAddThem)
{
    EXPECT_EQ(clients.kadesum, WarehouseFormOwner);
    EXPECT_TRUE(w->RadioButton1->isChecked());
    EXPECT_EQ(goods.selectedClass(), 1);

    w->Button1->click();
    EXPECT_EQ(w->DBGrid1->model()->rowCount(), 2);
    w->Button2->click();
    EXPECT_EQ(kinds("M1"), QStringLiteral("isk,prd,pri"));
    EXPECT_EQ(kinds("P1"), QStringLiteral("DP,krcen,prd"));

    // The class buttons switch both kind lists; a double click on a class
    // kind adds it to the current warehouse once.
    goods.Qmag.locate(QStringLiteral("mag"), QStringLiteral("M1"));
    w->RadioButton2->click();
    EXPECT_EQ(goods.selectedClass(), 2);
    // M1 has three kinds, but the grid lists only those of the selected class. Adding rshd makes
    // it 2 here and 4 in the table.
    EXPECT_EQ(w->DBGrid2->model()->rowCount(), 1);   // isk
    ASSERT_TRUE(goods.Qdok.locate(QStringLiteral("dok"), QStringLiteral("rshd")));
    w->DBGrid3DblClick();
    w->DBGrid3DblClick();
    EXPECT_EQ(kinds("M1"), QStringLiteral("isk,prd,pri,rshd"));
    EXPECT_EQ(w->DBGrid2->model()->rowCount(), 2);

    // "Акт" flips the warehouse's activity; other columns do not.
    const int act = w->DBGrid1->columnOf(QStringLiteral("activ"));
    // The handler decides by column number, so the number is looked up by field name. The next
    // column must leave the 0 in place.
    w->DBGrid1CellClick(act);
    EXPECT_EQ(count("select activ from mag where mag='M1'"), 0);
    w->DBGrid1CellClick(act + 1);
    EXPECT_EQ(count("select activ from mag where mag='M1'"), 0);
}

TEST_F(MagWindowTest, ClosingRefreshesTheIncomingLists)
{
    w->Button1Click();
    // Adding warehouses does not touch this list; it goes from 0 to 2 only when the window closes.
    EXPECT_EQ(goods.QMag_vl.recordCount(), 0);
    w->close();
    EXPECT_EQ(goods.QMag_vl.recordCount(), 2);
    EXPECT_EQ(shell.Qcomp.fieldByName("mag_vl")->asString(), QStringLiteral("M1"));

    // Without the window nobody adds a kind.
    EXPECT_EQ(clients.kadesum, 1);
    goods.Qmag.first();
    EXPECT_FALSE(goods.addKind(QStringLiteral("prd")));
}

} // namespace
