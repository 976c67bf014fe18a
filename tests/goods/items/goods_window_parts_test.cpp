// The item form driven headless: its switches, the code box, "+1", the
// search box and the refusal texts it shows.

#include "goods/items/dm1_items.h"
#include "goods/registers/dm1_registers.h"
#include "goods/items/f_parts.h"
#include "goods/goods_fixture.h"
#include "support/ui_harness.h"

using namespace kovra;
using namespace kovra::goods;
using namespace kovra::goods::testing;

namespace {

// Holds one item, 000123, in one group, and a form already showing it. The user starts with the
// right f02; tests that need other rights change the users table.
class PartsWindowTest : public GoodsTest {
protected:
    void SetUp() override
    {
        GoodsTest::SetUp();
        scenario.user(QStringLiteral("u1"), QStringLiteral("Оператор"), {QStringLiteral("f02")});
        // The workstation gets its user before openQcomp reads its row, and activate() follows
        // once both are in place.
        db().exec(data::Sql("update comp set user_id='u1' where comp_id='ws1'"));
        shell.openQcomp(QStringLiteral("ws1"), QStringLiteral("1"));
        activate();
        db().exec(data::Sql("insert into grupaproizv (knig, grupap, grp, grupa_opis, cgrp) values (1,1,'000','Општа','1#1#000')"));
        // The numeric part 123 is stored beside the code 000123, and "+1" counts on from it.
        // citemno and cgrp repeat the group key '1#1', so the item belongs to the group inserted
        // just before.
        db().exec(data::Sql("insert into parts (knig, grupap, kn_pgr, itemno, citemno, opis_item, grp, cgrp, numitem, zbirno)"
                            " values (1,1,'1#1','000123','1#1#000123','Болт','000','1#1#000','123','BOLT#000123##')"));
        ui = std::make_unique<test::UiScope>();
        ui->dialogs().recordMessages();
        items.lookUpColourNames(registers.Qcolors);
        w = std::make_unique<Tf_parts>(shell, clients, ledger, goods, items);
        w->setColourList(&registers.DQcolors);
        // The item must be current before showOnCurrentItem, which fills the form from it.
        goods.postaviPart(QStringLiteral("000123"));
        w->showOnCurrentItem();
    }
    // The form goes first because it shows these queries; they are then closed while the database
    // is still up, and the base class ends last.
    void TearDown() override
    {
        w.reset();
        for (data::Query* q : {&items.Qparts_gr, &items.Qgrupaproizv, &items.Qkolkupg, &items.Qbarcod_cs,
                               &registers.Qcolors, &goods.Qparts})
            q->close();
        ui.reset();
        GoodsTest::TearDown();
    }
    // An empty query has no row to read a field from, so it gives an empty string.
    QString current() { return goods.Qparts.isEmpty() ? QString() : goods.Qparts.fieldByName("itemno")->asString(); }

    Dm1Items items{db(), shell, clients, ledger, goods};
    Dm1GoodsRegisters registers{db(), shell};
    std::unique_ptr<test::UiScope> ui;
    std::unique_ptr<Tf_parts> w;
};

TEST_F(PartsWindowTest, SwitchesCodeBoxAndPlusOne)
{
    EXPECT_EQ(w->Edit2->text(), QStringLiteral("000123"));
    EXPECT_FALSE(w->Button1->isEnabled());
    // "Може нов" ticks "Може корекција" and enables "+1"; unticking
    // "Може корекција" unticks both.
    w->CheckBox2->click();
    EXPECT_TRUE(w->CheckBox1->isChecked());
    EXPECT_TRUE(w->Button1->isEnabled());
    // Counting goes on from the number, not the text: 123 gives 124 without the leading zeros, and
    // the next click makes 125 the current item.
    w->Button1->click();
    EXPECT_EQ(w->Edit1->text(), QStringLiteral("124"));
    w->Button1->click();
    EXPECT_EQ(current(), QStringLiteral("125"));
    w->CheckBox1->click();
    EXPECT_FALSE(w->CheckBox2->isChecked());
    EXPECT_FALSE(w->Button1->isEnabled());

    // A typed code without "Може нов" creates nothing.
    w->Edit1->setText(QStringLiteral("нов1"));
    // The exit handler is called directly, so the test does not depend on keyboard focus moving in
    // a headless run. The typed code is Cyrillic, while the table is searched for Latin capitals.
    w->Edit1Exit();
    EXPECT_EQ(count("select count(*) from parts where itemno='NOV1'"), 0);
    // The refused code is also cleared from the box.
    EXPECT_EQ(w->Edit1->text(), QString());
}

TEST_F(PartsWindowTest, RefusalsAndSearchShowTheirTexts)
{
    db().exec(data::Sql("update users set f02=0"));
    // The right is taken away in the table first, then activate() runs again so the shell works
    // with the changed user. The correction box is ticked next, so the refusal comes from the
    // missing right and not from the switch.
    activate();
    w->CheckBox1->click();
    w->Button2->click();
    EXPECT_EQ(w->StatusBar1->currentMessage(), QStringLiteral("Немате овластување за промена"));
    EXPECT_EQ(count("select count(*) from parts"), 1);

    w->Edit2->setText(QStringLiteral("ништо"));
    w->Edit2Exit();
    // A search without a match reports in a message box, unlike the refused change above, which
    // uses the status bar.
    EXPECT_EQ(ui->dialogs().messages().last(), QStringLiteral("Нема избор"));

    // The brand register is for administrators only.
    bool opened = false;
    // The callback stands in for opening the register and only records that it was called.
    w->openBrandRegister = [&opened] { opened = true; };
    w->Button8->click();
    EXPECT_EQ(ui->dialogs().messages().last(), QStringLiteral("Nemate administratorski prava"));
    // No activate() follows here: the administrator right must already count on the next click.
    db().exec(data::Sql("update users set f00=1"));
    w->Button8->click();
    EXPECT_TRUE(opened);
}

TEST_F(PartsWindowTest, ColourListNamesTheColoursOfTheBarcodes)
{
    // Both colours are used by barcodes of the same item, but colour 2 belongs to client 2.
    db().exec(data::Sql("insert into colors (knig, client, icolor, opis_color) values (1,1,'1','Црна'),(1,2,'2','туѓа')"));
    db().exec(data::Sql("insert into barcod_cs (citemno, icolor, isize, kn_pgr, barcod)"
                        " values ('1#1#000123','1','M','1#1','5551'),('1#1#000123','2','L','1#1','5552')"));
    // Closed so that the next opening reads the colours just inserted.
    registers.Qcolors.close();
    w->showOnCurrentItem();
    items.Qbarcod_cs.open();
    EXPECT_EQ(test::gridRows(w->DBGrid14), QStringList{QStringLiteral("1|Црна")});
    QStringList names;
    // Barcodes with an unknown colour keep their row and only lack the name, so two entries are
    // expected here while the colour grid shows one.
    for (items.Qbarcod_cs.first(); !items.Qbarcod_cs.eof(); items.Qbarcod_cs.next())
        names << items.Qbarcod_cs.fieldByName("icolor")->asString() + u'=' +
                     items.Qbarcod_cs.fieldByName("opis_color")->asString();
    // Another client's colour names nothing.
    EXPECT_EQ(names, (QStringList{QStringLiteral("1=Црна"), QStringLiteral("2=")}));
}

} // namespace
