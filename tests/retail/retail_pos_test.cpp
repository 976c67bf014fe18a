// The point of sale driven as the till operator drives it: keys and the
// Enter walk of the entry grid, codes typed into its first column, closing
// bills with and without a receipt, bills on hold, prices and the step back.

#include "retail_bill_fixture.h"

#include "data/fields.h"
#include "devices/fiscal_library.h"
#include "goods/dm1_goods.h"

#include <QTest>

namespace kovra::retail::testing {
namespace {

using data::text;

struct Register : devices::FiscalLibrary {
    devices::Answer answer = devices::Answer::ok();
    int receipts = 0;
    devices::Answer Redovna_smetka(int, core::Currency, core::Currency, const devices::FiskStavki&,
                                   const QString&) override
    {
        ++receipts;
        return answer;
    }
    devices::Answer Storno_smetka(int, const devices::FiskStavki&, const QString&) override
    {
        return devices::Answer::ok();
    }
    devices::Answer command(int, const QString&) override { return devices::Answer::ok(); }
    devices::LastReceipt lastReceipt(int) override { return {}; }
};

class PosTest : public BillTest {
protected:
    void SetUp() override
    {
        BillTest::SetUp();
        tab->setFiscalLibrary(&fiscalRegister);
        db().exec(QStringLiteral("update comp set vidfisk='S', port=1 where comp_id='ws1'"));
        shell.Qcomp.refresh();
        vi->show();
        vi->PG1->setCurrentIndex(goods::Tf_vi::PageRetail);
    }
    void TearDown() override
    {
        tab->setFiscalLibrary(nullptr);
        BillTest::TearDown();
    }

    ui::DBGrid* grid() { return tab->DBGrid30; }
    int column() { return grid()->selectedColumn(); }
    // Text typed into the first column of the current line, then the
    // column left for the next one, as Enter leaves it.
    void scan(const QString& typed)
    {
        grid()->setSelectedColumn(RetailTab::kColSearch);
        if (lines().state() == data::DatasetState::Browse)
            lines().edit();
        line("baraj")->setAsString(typed);
        QTest::keyClick(grid(), Qt::Key_Return);
    }
    // A saved line of `itemno` (and quantity) as typed.
    void sold(const QString& itemno, const QString& kol0 = {})
    {
        sell(itemno, kol0);
        lines().post();
    }
    QString storedLines(const char* columns, int pblok = 1)
    {
        return db()
            .scalar(data::Sql(QStringLiteral("select group_concat(concat_ws('|', %1) order by iddok2 separator ';')"
                                             " from dok2 where dokbroj2=?")
                                  .arg(QLatin1String(columns)),
                              {bill(pblok)}))
            .toString();
    }
    int currentBill() { return header("pblok")->asInteger(); }
    // A whole-number column of the stored bill `pblok`.
    int flag(const char* column, int pblok = 1)
    {
        return db()
            .scalar(data::Sql(QStringLiteral("select %1 from dok3 where dokbroj2=?").arg(QLatin1String(column)), {bill(pblok)}))
            .toInt();
    }
    Register fiscalRegister;
};

TEST_F(PosTest, EnterWalksTheEditableColumnsAndAppendsALine)
{
    openDay();
    sold(QStringLiteral("A1"));
    grid()->setSelectedColumn(RetailTab::kColSearch);
    QTest::keyClick(grid(), Qt::Key_Return);
    EXPECT_EQ(column(), RetailTab::kColQuantity);   // name, unit: read only; description, colours: hidden
    QTest::keyClick(grid(), Qt::Key_Return);
    EXPECT_EQ(column(), RetailTab::kColSearch);
    EXPECT_EQ(lines().rowCount(), 2);
    EXPECT_EQ(lines().currentRow(), 1);

    // With "Може рабат" the quantity leads on to the discount and the price.
    lines().cancel();
    lines().first();
    tab->CheckBox7->setChecked(true);
    tab->CheckBox7Click();
    EXPECT_FALSE(tab->Panel6->isHidden());
    grid()->setSelectedColumn(RetailTab::kColQuantity);
    QTest::keyClick(grid(), Qt::Key_Return);
    EXPECT_EQ(column(), RetailTab::kColDiscount);
    QTest::keyClick(grid(), Qt::Key_Return);
    EXPECT_EQ(column(), RetailTab::kColPrice);
    QTest::keyClick(grid(), Qt::Key_Return);
    EXPECT_EQ(column(), RetailTab::kColSearch);
    EXPECT_EQ(lines().rowCount(), 2);
    // Shift+Enter goes back, from the first column to the previous line's last.
    QTest::keyClick(grid(), Qt::Key_Return, Qt::ShiftModifier);
    EXPECT_EQ(lines().currentRow(), 0);
    EXPECT_EQ(column(), 9);
}

// A scale's label: "22", the item code, the grams and a check digit.
TEST_F(PosTest, WeightBarcodes)
{
    db().exec(data::Sql("insert into parts (knig, grupap, itemno, citemno, kn_pgr, opis_item, ddvt, cena1)"
                        " values (?,1,'123','1#1#123',?,'Сирење',2,400)",
                        {Knig, kn_pgr()}));
    openDay();
    newLine();
    scan(QStringLiteral("2200123012347"));
    EXPECT_EQ(storedLines("itemno, kol0"), QStringLiteral("123|1.2340"));
    EXPECT_EQ(lines().rowCount(), 2);
    EXPECT_EQ(lines().currentRow(), 1);
    EXPECT_EQ(column(), RetailTab::kColSearch);
    EXPECT_TRUE(dialogs().messages().isEmpty());

    // Seven characters are no scale label, and a label of an unknown item
    // goes to the item search like any other text.
    for (const char* typed : {"2200123", "2209999012347"}) {
        SCOPED_TRACE(typed);
        dialogs().clearShown();
        scan(QLatin1String(typed));
        EXPECT_EQ(dialogs().messages(), QStringList{QStringLiteral("Нема избор")});
        EXPECT_EQ(line("itemno")->asString(), QString());
        EXPECT_EQ(line("baraj")->asString(), QString());
    }
    EXPECT_EQ(storedLines("itemno"), QStringLiteral("123;"));
}

TEST_F(PosTest, TypedCodeFindsItsItemOnceAndTheSameCodeLooksNothingUp)
{
    openDay();
    newLine();
    scan(QStringLiteral("5310000000017"));   // D0's barcode
    EXPECT_EQ(storedLines("itemno, baraj"), QStringLiteral("D0|D0"));
    lines().first();
    dialogs().clearShown();
    scan(QStringLiteral("D0"));
    EXPECT_TRUE(dialogs().messages().isEmpty());
    EXPECT_EQ(storedLines("itemno"), QStringLiteral("D0"));
}

// A barcode scanned into the quantity column: one piece of the line's item,
// and the scanned item on a line of its own 200 ms after the save.
TEST_F(PosTest, BarcodeInTheQuantityColumnAddsItsLineAfterTheSave)
{
    openDay();
    sold(QStringLiteral("A1"), QStringLiteral("5310000000017"));
    EXPECT_TRUE(tab->Timer2->isActive());
    ASSERT_TRUE(test::waitUntil([this] { return !tab->Timer2->isActive(); }));
    EXPECT_EQ(storedLines("itemno, kol0"), QStringLiteral("A1|1.0000;D0|1.0000"));
    EXPECT_EQ(column(), RetailTab::kColQuantity);
    EXPECT_TRUE(retail.novitemno.isEmpty());
}

TEST_F(PosTest, NewBillWithoutTotalReusesTheBillHalfASecondLater)
{
    openDay();
    db().exec(data::Sql("update dok3 set firma=56, cfirma='1#1#56', platviza=10, vreme1='09:00:00' where dokbroj2=?",
                        {bill(1)}));
    retail.Qdok3.refresh();
    tab->Button41Click();
    EXPECT_TRUE(tab->Timer3->isActive());
    EXPECT_FALSE(tab->Button114->isEnabled());
    awaitNextBill();
    EXPECT_EQ(currentBill(), 1);
    EXPECT_EQ(flag("firma"), 0);
    EXPECT_EQ(stored("platviza"), QStringLiteral("0"));
    EXPECT_EQ(db().scalar(data::Sql("select vreme1 from dok3 where dokbroj2=?", {bill(1)})).toString().left(8),
              QStringLiteral("09:00:00"));
    EXPECT_EQ(count(QStringLiteral("select count(*) from dok3")), 1);
}

TEST_F(PosTest, FiscalReceiptMarksTheBillOnlyWhenTheRegisterTookIt)
{
    openDay();
    sold(QStringLiteral("B2"), QStringLiteral("2"));
    ASSERT_EQ(stored("vkupno2"), QStringLiteral("236"));

    // Over the cash limit: only the message; the stock check is on again.
    db().exec(data::Sql("update dok3 set vkupno2=70000 where dokbroj2=?", {bill(1)}));
    retail.Qdok3.refresh();
    tab->Button42Click();
    EXPECT_EQ(dialogs().messages(), QStringList{RetailTab::kCashLimit});
    EXPECT_EQ(flag("fisk"), 0);
    EXPECT_FALSE(retail.bez_kontrola);
    EXPECT_FALSE(tab->Timer3->isActive());
    EXPECT_EQ(fiscalRegister.receipts, 0);

    // Refused by the register: its message, the bill open and current.
    db().exec(data::Sql("update dok3 set vkupno2=236 where dokbroj2=?", {bill(1)}));
    retail.Qdok3.refresh();
    dialogs().clearShown();
    fiscalRegister.answer = devices::Answer::refused(QStringLiteral("Хартијата е потрошена"));
    tab->Button42Click();
    EXPECT_EQ(fiscalRegister.receipts, 1);
    ASSERT_EQ(dialogs().messages().size(), 1);
    EXPECT_EQ(flag("fisk"), 0);
    EXPECT_FALSE(tab->Timer3->isActive());
    EXPECT_EQ(currentBill(), 1);

    // Taken: marked, and the next bill current half a second later.
    fiscalRegister.answer = devices::Answer::ok();
    tab->Button42Click();
    EXPECT_EQ(db().scalar(data::Sql("select concat_ws('|', fisk, onwait, vreme1) from dok3 where dokbroj2=?",
                                    {bill(1)}))
                  .toString(),
              QStringLiteral("1|0|10:00:00"));
    EXPECT_TRUE(tab->Button114->isEnabled());
    awaitNextBill();
    EXPECT_EQ(currentBill(), 2);
}

TEST_F(PosTest, KeysOfTheGridAndTheCloseButtons)
{
    openDay();
    sold(QStringLiteral("A1"));
    grid()->setFocus();
    QTest::keyClick(grid(), Qt::Key_Plus, Qt::KeypadModifier);
    EXPECT_EQ(storedLines("kol0"), QStringLiteral("2.0000"));
    // F7 on the focused close button works as in the grid.
    QTest::keyClick(tab->Button42, Qt::Key_F7);
    EXPECT_TRUE(tab->Timer3->isActive());
    awaitNextBill();
    EXPECT_EQ(currentBill(), 2);
}

TEST_F(PosTest, TakingUpAHeldBillParksTheBillBeingTyped)
{
    openDay(5, 5);
    db().exec(data::Sql("update dok3 set onwait=1, vkupno2=50, masa='T3' where dokbroj2=?", {bill(3)}));
    db().exec(data::Sql("insert into dok2 (dokbroj1, dokbroj2, knig, client, godina, mag, dok, itemno, citemno, kol0,"
                        " cena3, iznos3) values (?,?,?,?,?,?,'DP','A1','1#1#A1',1,50,50)",
                        {day(), bill(3), Knig, Client, Godina, P1}));
    retail.Qonwait.open();
    sold(QStringLiteral("B2"));
    ASSERT_EQ(stored("vkupno2", 5), QStringLiteral("118"));
    ASSERT_TRUE(retail.Qonwait.locate(QStringLiteral("pblok"), 3));
    tab->DBGrid85CellClick();
    ASSERT_TRUE(test::waitUntil([this] { return !tab->Timer6->isActive(); }));
    EXPECT_EQ(flag("onwait", 5), 1);
    EXPECT_EQ(flag("onwait", 3), 0);
    EXPECT_EQ(currentBill(), 3);
    EXPECT_EQ(storedLines("itemno", 3), QStringLiteral("A1;"));   // a blank line to type on
    retail.Qonwait.refresh();
    EXPECT_EQ(test::gridRows(tab->DBGrid85).size(), 1);
}

TEST_F(PosTest, TheMarkBoxPutsOnlyABillWithATotalOnHold)
{
    openDay();
    newLine();
    lines().post();
    tab->DBEdit64Exit();
    ASSERT_TRUE(test::waitUntil([this] { return !tab->Timer5->isActive(); }));
    EXPECT_EQ(flag("onwait"), 0);
    EXPECT_FALSE(tab->Timer3->isActive());

    sold(QStringLiteral("A1"));
    tab->DBEdit64Exit();
    EXPECT_EQ(flag("onwait"), 1);
    ASSERT_TRUE(test::waitUntil([this] { return !tab->Timer5->isActive(); }));
    EXPECT_TRUE(tab->Timer3->isActive());   // on hold: the next bill follows
    awaitNextBill();
    EXPECT_EQ(currentBill(), 2);
}

TEST_F(PosTest, HoldBoxActsOnlyWithThePointerOnIt)
{
    openDay();
    sold(QStringLiteral("A1"));
    retail.Qdok3.edit();
    header("onwait")->setAsInteger(1);
    tab->holdPointer = false;
    tab->DBCheckBox23Click();
    ASSERT_TRUE(test::waitUntil([this] { return !tab->Timer5->isActive(); }));
    EXPECT_EQ(flag("onwait"), 0);
    EXPECT_FALSE(tab->Timer3->isActive());

    tab->holdPointer = true;
    tab->DBCheckBox23Click();
    ASSERT_TRUE(test::waitUntil([this] { return !tab->Timer5->isActive(); }));
    EXPECT_EQ(flag("onwait"), 1);
    EXPECT_TRUE(tab->Timer3->isActive());
}

TEST_F(PosTest, PriceGroupButtonsAndTheStarKeepWhatHasNoPrice)
{
    db().exec(data::Sql("insert into parts (knig, grupap, itemno, citemno, kn_pgr, opis_item, ddvt, cena1, cena3)"
                        " values (?,1,'Z3','1#1#Z3',?,'Без цена 3',1,60,0)",
                        {Knig, kn_pgr()}));
    openDay();
    sold(QStringLiteral("D0"));
    sold(QStringLiteral("Z3"));
    tab->postavi_ceni_dp(3);
    EXPECT_EQ(storedLines("itemno, cena3"), QStringLiteral("D0|77.7000;Z3|60.0000"));

    // "*": only the line priced 0 is priced again from its item.
    db().exec(data::Sql("update dok2 set cena3=0 where itemno='D0' and dokbroj2=?", {bill(1)}));
    db().exec(data::Sql("update dok2 set cena3=50 where itemno='Z3' and dokbroj2=?", {bill(1)}));
    lines().refresh();
    tab->Label496Click();
    EXPECT_EQ(storedLines("itemno, cena3"), QStringLiteral("D0|99.9900;Z3|50.0000"));

    // A price of the item box on a line without an item.
    newLine();
    lines().post();
    tab->priceClick(2);
    EXPECT_EQ(dialogs().messages(), QStringList{QStringLiteral("Прво изберете артикал !")});
}

TEST_F(PosTest, StepBackNeedsTheRightAndEnablesTheFiscalMark)
{
    openDay(2, 2);
    tab->Button114->setEnabled(true);
    tab->Button114Click();   // a cashier without the right: nothing
    EXPECT_EQ(currentBill(), 2);
    EXPECT_TRUE(tab->Button114->isEnabled());

    db().exec(QStringLiteral("update users set f_afis=1 where user_id='u1'"));
    tab->Button114Click();
    EXPECT_EQ(currentBill(), 1);
    EXPECT_FALSE(tab->Button114->isEnabled());
    EXPECT_FALSE(tab->DBCheckBox11->isLocked());
    // Bill 1 has none before it: it stays, the box is enabled all the same.
    tab->DBCheckBox11->setLocked(true);
    tab->Button114Click();
    EXPECT_EQ(currentBill(), 1);
    EXPECT_FALSE(tab->DBCheckBox11->isLocked());
}

TEST_F(PosTest, DeletingTheWholeBillReusesItAsTheNextOne)
{
    openDay();
    sold(QStringLiteral("A1"));
    sold(QStringLiteral("B2"));
    tab->BitBtn5Click();
    EXPECT_EQ(storedLines("itemno"), QString());
    awaitNextBill();
    EXPECT_EQ(currentBill(), 1);
    EXPECT_EQ(lines().rowCount(), 1);   // its blank line
}

// "Барај артикал" only shows what it finds; a partner's short code becomes
// the bill's partner; "Пренеси артикал" and "Најбарани" carry an item in.
TEST_F(PosTest, ItemBoxShowsAndCarriesItems)
{
    scenario.partner(56, QStringLiteral("Марко Петров"), {{QStringLiteral("kod"), QStringLiteral("MP7")}});
    openDay();
    sold(QStringLiteral("A1"));
    auto search = [this](const QString& typed) {
        tab->Edit12->setText(typed);
        tab->Edit12Exit();
    };
    search(QStringLiteral("MP7"));
    EXPECT_EQ(flag("firma"), 56);

    search(QStringLiteral("5310000000017"));
    EXPECT_EQ(text(goods.Qparts, "itemno"), QStringLiteral("D0"));
    EXPECT_EQ(storedLines("itemno"), QStringLiteral("A1"));   // shown, not added
    tab->Button55Click();
    EXPECT_EQ(storedLines("itemno"), QStringLiteral("A1;D0"));

    search(QStringLiteral("нема такво"));
    EXPECT_EQ(dialogs().messages(), QStringList{QStringLiteral("Нема избор")});

    // The most-requested items of the group, by search rate; a row's rate
    // rises only when the item box already stands on its item.
    db().exec(QStringLiteral("update parts set searchrate=(itemno='D15')"));
    tab->Label534Click();
    ASSERT_FALSE(tab->DBGrid154->isHidden());
    ASSERT_EQ(text(retail.Qnajbarani, "itemno"), QStringLiteral("D15"));
    tab->DBGrid154CellClick();
    tab->DBGrid154CellClick();
    EXPECT_EQ(storedLines("itemno"), QStringLiteral("A1;D0;D15;D15"));
    EXPECT_EQ(db().scalar(QStringLiteral("select searchrate from parts where itemno='D15'")).toInt(), 2);
}

TEST_F(PosTest, SellerIsKeptForTheFollowingBills)
{
    scenario.user(QStringLiteral("u2"), QStringLiteral("Продавач Два"), {});
    db().exec(QStringLiteral("update users set r10=1, grus2='' where user_id in ('u1', 'u2')"));
    openDay();
    retail.openSellers();
    EXPECT_EQ(retail.Qprodavac.recordCount(), 2);
    retail.Qdok3.edit();
    header("user_id")->setAsString(QStringLiteral("u2"));
    tab->DBLookupListBox1Click();
    EXPECT_EQ(db().scalar(QStringLiteral("select user_id from comp where comp_id='ws1'")).toString(), QStringLiteral("u2"));
    EXPECT_EQ(db().scalar(data::Sql("select user_id from dok3 where dokbroj2=?", {bill(1)})).toString(),
              QStringLiteral("u2"));
}

} // namespace
} // namespace kovra::retail::testing
