// The item form's tools over many items: folding an item into another,
// deleting unused items, price uplift and copy, the domestic-product rule,
// the joker items, the tariff check, OEM alternatives, the supplier rebuild,
// the workbooks, and the tools panel on the form.

#include "goods/items/dm1_items.h"
#include "goods/registers/dm1_registers.h"
#include "goods/items/f_parts.h"
#include "goods/items/itemtools.h"
#include "goods/goods_fixture.h"
#include "office/sheet_reader.h"
#include "support/ui_harness.h"

#include <QTemporaryDir>

using namespace kovra;
using namespace kovra::goods;
using namespace kovra::goods::testing;

namespace {

// Exercises the tools that work on many items at once, first through ItemTools itself and at the
// end through the item form. Each test starts without items and inserts its own with item() and
// line(), which write to the tables directly and bypass the register's rules. The tools then read
// and change those tables, using items.switches for permission and goods.Qparts for the current
// item. Folding also leaves entries in goods.stock.Mnesred, which queued() reads back. Results are
// mostly checked with stored(), as one string that covers several rows.
class ItemToolsTest : public GoodsTest {
protected:
    void SetUp() override
    {
        GoodsTest::SetUp();
        // Points the program's temporary folder into the scratch directory, which QTemporaryDir
        // deletes together with the fixture. TearDown unsets the variable again, because it would
        // otherwise stay set for later tests in the same process.
        qputenv("KOVRA_TEMPDIR", (scratch.path() + QStringLiteral("/temp")).toUtf8());
        scenario.user(QStringLiteral("u1"), QStringLiteral("Оператор"), {QStringLiteral("f02")});
        db().exec(data::Sql("update comp set user_id='u1' where comp_id='ws1'"));
        shell.openQcomp(QStringLiteral("ws1"), QStringLiteral("1"));
        activate();
        group(QStringLiteral("001"), QStringLiteral("Прва"));
        group(QStringLiteral("002"), QStringLiteral("Втора"));
        ui = std::make_unique<test::UiScope>();
        ui->dialogs().recordMessages();
        // Corrections are allowed and new items are not. Tests that need a refusal switch the
        // first one off.
        items.switches = {true, false};
    }
    void TearDown() override
    {
        // The form holds references to the queries and other objects below, so it goes first,
        // before the queries are closed and the UI scope ends.
        w.reset();
        for (data::Query* q : {&items.Qparts_gr, &items.Qgrupaproizv, &items.Qkolkupg, &items.Qbarcod_cs,
                               &items.Qsupply, &items.Qoem, &tools.Qoemdrugi, &goods.Qparts})
            q->close();
        ui.reset();
        qunsetenv("KOVRA_TEMPDIR");
        GoodsTest::TearDown();
    }
    void group(const QString& grp, const QString& opis)
    {
        db().exec(data::Sql("insert into grupaproizv (knig, grupap, grp, grupa_opis, cgrp) values (1,1,?,?,?)",
                            {grp, opis, QStringLiteral("1#1#") + grp}));
    }
    // An item of a group with some columns set ("cena1=99.5, barkod='1'").
    void item(const QString& itemno, const QString& grp, const QString& set = {})
    {
        // The search text is stored empty on purpose, so that rebuildSearchKeys() has something to
        // fill in.
        db().exec(data::Sql("insert into parts (knig, grupap, kn_pgr, itemno, citemno, opis_item, grp, cgrp, zbirno)"
                            " values (1,1,'1#1',?,?,?,?,?,'')",
                            {itemno, QStringLiteral("1#1#") + itemno, QStringLiteral("Артикал ") + itemno, grp,
                             QStringLiteral("1#1#") + grp}));
        // The assignments go into the statement as SQL text, which lets one string set several
        // columns. Only the item code is bound.
        if (!set.isEmpty())
            db().exec(data::Sql(QStringLiteral("update parts set %1 where itemno=?").arg(set), {itemno}));
    }
    // A receipt line of a client-year, straight into the tables.
    void line(int client, const QString& mag, const QString& itemno, const char* kol0, int firma = 0,
              const char* cena2 = "0", QDate data = QDate(2025, 2, 1), const QString& dok = QStringLiteral("prd"))
    {
        // The counter is static and runs on through all tests of the process. Document keys never
        // repeat within a run, and no test may expect a particular number.
        static int broj = 0;
        ++broj;
        const QString kcgOf = QStringLiteral("1#%1#2025").arg(client);
        const QString key = dokbroj1(kcgOf, mag, dok, broj);
        db().exec(data::Sql("insert into dok1 (knig, client, godina, kcg, mag, dok, broj, dokbroj1, data, firma)"
                            " values (1,?,2025,?,?,?,?,?,?,?)",
                            {client, kcgOf, mag, dok, broj, key, data, firma}));
        // The quantity is written to both kol0 and kol_vl, so each line is a plain receipt of that
        // amount.
        db().exec(data::Sql("insert into dok2 (dokbroj1, knig, client, godina, mag, dok, itemno, citemno, kol0, kol_vl,"
                            " cena2) values (?,1,?,2025,?,?,?,?,?,?,?)",
                            {key, client, mag, dok, itemno, QStringLiteral("1#1#") + itemno, QLatin1String(kol0),
                             QLatin1String(kol0), QLatin1String(cena2)}));
    }
    QString stored(const QString& sql, const QVariantList& values = {})
    {
        // A price read as a column comes back short, as in "109", while one passed through
        // group_concat or concat is text made by the server and keeps its four decimals, as in
        // "109.0000".
        return db().scalar(data::Sql(sql, values)).toString();
    }
    QStringList queued()
    {
        QStringList out;
        // Walking the table leaves its cursor at the end. The entries are sorted, so the order of
        // queuing is not checked.
        data::MemTable& q = goods.stock.Mnesred;
        for (q.first(); !q.eof(); q.next())
            out << q.fieldByName("kcg")->asString() + u'/' + q.fieldByName("mag")->asString() + u'/'
                       + q.fieldByName("itemno")->asString();
        out.sort();
        return out;
    }
    QString temp() { return scratch.path() + QStringLiteral("/temp"); }

    QTemporaryDir scratch;
    Dm1Items items{db(), shell, clients, ledger, goods};
    // tools keeps working with items, so items has to be declared before it: members are
    // constructed in this order and destroyed in reverse.
    ItemTools tools{db(), shell, clients, goods, items};
    Dm1GoodsRegisters registers{db(), shell};
    std::unique_ptr<test::UiScope> ui;
    std::unique_ptr<Tf_parts> w;
};

TEST_F(ItemToolsTest, FoldingMovesLinesOfEveryClientAndQueuesBothCodes)
{
    scenario.client(2, QStringLiteral("Втор клиент"));
    item(QStringLiteral("OLD"), QStringLiteral("001"));
    item(QStringLiteral("KR1"), QStringLiteral("001"));
    // Two clients with two warehouses each, to show that the fold reaches beyond the client of the
    // session.
    for (auto [client, mag, kol] : {std::tuple{1, "M1", "5"}, {1, "M2", "3"}, {2, "M1", "4"}, {2, "M2", "1"}})
        line(client, QLatin1String(mag), QStringLiteral("OLD"), kol);
    // Barcode 222 is on both items. Moving it from OLD must not leave KR1 with it twice, so the
    // check below expects 111 and 222 once each.
    db().exec(QStringLiteral("insert into barcod_cs (citemno, kn_pgr, barcod) values"
                             " ('1#1#OLD','1#1','111'),('1#1#OLD','1#1','222'),('1#1#KR1','1#1','222')"));
    db().exec(QStringLiteral("insert into sostav2 (itemno2, citemno2) values ('OLD','1#1#OLD')"));
    db().exec(QStringLiteral("insert into oem (kn_pgr, itemno, citemno, oem, coem) values ('1#1','OLD','1#1#OLD','X','1#1#X')"));
    // The item folded away is the current one; fold() receives only the target.
    goods.postaviPart(QStringLiteral("OLD"));

    // The target as typed in lower case names the item.
    EXPECT_EQ(tools.fold(QStringLiteral(" kr1 ")), ItemTools::Fold::Done);
    // A single distinct pair for four lines shows that both the code and its key were rewritten in
    // each line.
    EXPECT_EQ(stored("select group_concat(distinct concat(citemno,'/',itemno)) from dok2"), QStringLiteral("1#1#KR1/KR1"));
    EXPECT_EQ(count("select count(*) from dok2"), 4);
    EXPECT_EQ(stored("select concat(itemno2,'/',citemno2) from sostav2"), QStringLiteral("KR1/1#1#KR1"));
    EXPECT_EQ(count("select count(*) from parts where itemno='OLD'"), 0);
    // OEM numbers of the folded item are deleted with it, whereas its barcodes and its place in
    // sostav2 pass to the target.
    EXPECT_EQ(count("select count(*) from oem"), 0);
    EXPECT_EQ(stored("select group_concat(barcod order by barcod) from barcod_cs"), QStringLiteral("111,222"));
    EXPECT_EQ(stored("select group_concat(distinct citemno) from barcod_cs"), QStringLiteral("1#1#KR1"));
    // Two clients, two warehouses and two codes make eight entries. The old code is queued beside
    // the new one, since the stock of both changes.
    EXPECT_EQ(queued(), (QStringList{"1#1#2025/M1/KR1", "1#1#2025/M1/OLD", "1#1#2025/M2/KR1", "1#1#2025/M2/OLD",
                                     "1#2#2025/M1/KR1", "1#2#2025/M1/OLD", "1#2#2025/M2/KR1", "1#2#2025/M2/OLD"}));
    EXPECT_EQ(goods.Qparts.fieldByName("itemno")->asString(), QStringLiteral("KR1"));
}

TEST_F(ItemToolsTest, FoldingIntoNothingOrItselfChangesNothing)
{
    item(QStringLiteral("OLD"), QStringLiteral("001"));
    item(QStringLiteral("KR1"), QStringLiteral("002"));
    line(1, QStringLiteral("M1"), QStringLiteral("OLD"), "2");
    // An empty or blank target asks for the form to be closed. "old" becomes OLD, the item itself,
    // and NEMA names no item, so both are bad targets. KR1 is a good target and is refused only
    // because corrections are switched off.
    struct Case {
        const char* target;
        ItemTools::Fold outcome;
        bool korekcija;
    } cases[] = {
        {"", ItemTools::Fold::CloseForm, true},     {"   ", ItemTools::Fold::CloseForm, true},
        {"old", ItemTools::Fold::BadTarget, true},  {"NEMA", ItemTools::Fold::BadTarget, true},
        {"KR1", ItemTools::Fold::Refused, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        // The source is opened again for each case so that no case depends on what the one before
        // left current.
        goods.postaviPart(QStringLiteral("OLD"));
        items.switches = {c.korekcija, false};
        EXPECT_EQ(tools.fold(QLatin1String(c.target)), c.outcome);
        EXPECT_EQ(stored("select citemno from dok2"), QStringLiteral("1#1#OLD"));
        EXPECT_EQ(count("select count(*) from parts"), 2);
        // Nothing may be queued for stock work when no line has moved.
        EXPECT_EQ(goods.stock.Mnesred.recordCount(), 0);
    }
}

TEST_F(ItemToolsTest, PriceUpliftRoundsToWholeDenarsAndCopyCopies)
{
    item(QStringLiteral("A"), QStringLiteral("001"), QStringLiteral("cena1=99.5, cena5=7.1234"));
    item(QStringLiteral("B"), QStringLiteral("002"), QStringLiteral("cena1=100.5, cena5=0"));
    // A starts at 99.5 and B at 100.5. The order of the cases matters: the last one writes over
    // cena1, from which the earlier ones calculate.
    struct Case {
        int from, to;
        const char* percent;
        const char* a;
        const char* b;
    } cases[] = {
        {1, 5, "10", "109", "111"},   // 109.45 and 110.55
        {1, 2, "0", "100", "100"},    // halves to the even number
        {1, 1, "-50", "50", "50"},    // 49.75 and 50.25: a group's own prices
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.percent);
        ASSERT_TRUE(tools.priceUplift(c.from, c.to, core::Currency::fromString(QLatin1String(c.percent))));
        const QString col = priceColumnOf(c.to);
        EXPECT_EQ(stored(QStringLiteral("select %1 from parts where itemno='A'").arg(col)), QLatin1String(c.a));
        EXPECT_EQ(stored(QStringLiteral("select %1 from parts where itemno='B'").arg(col)), QLatin1String(c.b));
    }
    // The source is price 5 as the first case left it, 109 and 111, not the values the items were
    // inserted with.
    ASSERT_TRUE(tools.priceCopy(5, 0));
    EXPECT_EQ(stored("select group_concat(cena0 order by itemno) from parts"), QStringLiteral("109.0000,111.0000"));

    // Without "Може корекција" the first item stops the run.
    items.switches = {false, false};
    // Price 3 was never set, so a single value other than 0 would show that the run went on after
    // the refusal.
    EXPECT_FALSE(tools.priceCopy(1, 3));
    EXPECT_EQ(count("select count(*) from parts where cena3<>0"), 0);
}

TEST_F(ItemToolsTest, DomesticRuleNormaliseAndDeleteUnused)
{
    item(QStringLiteral("X1"), QStringLiteral("001"), QStringLiteral("barkod='5310000000011'"));
    // This code and the next begin with the same digits and differ in length, eight characters
    // against nine. Only the longer one is marked as domestic.
    item(QStringLiteral("53100000"), QStringLiteral("001"));        // 8 characters
    item(QStringLiteral("531000000"), QStringLiteral("002"));       // 9 characters
    item(QStringLiteral("X2"), QStringLiteral("002"), QStringLiteral("barkod=' 3870001 ', ctarifa='8501 '"));
    // The two marked items are X1, through its barcode, and 531000000, through its own code. The
    // barcode of X2 begins differently and leaves it unmarked.
    EXPECT_EQ(tools.domesticRule(), 2);
    EXPECT_EQ(stored("select group_concat(itemno order by itemno) from parts where mk=1"),
              QStringLiteral("531000000,X1"));

    ASSERT_TRUE(tools.normalise());
    // Blanks around the barcode and after the tariff number are gone. The bar between them in the
    // query would reveal one left at the inner ends.
    EXPECT_EQ(stored("select concat(barkod,'|',ctarifa) from parts where itemno='X2'"), QStringLiteral("3870001|8501"));

    ASSERT_TRUE(tools.rebuildSearchKeys());
    EXPECT_EQ(stored("select zbirno from parts where itemno='X2'"), zbirnoOf(QStringLiteral("Артикал X2"),
                                                                            QStringLiteral("X2"), {}, {}));

    // One document line is enough to keep X2; the other three items have none and are deleted.
    line(1, QStringLiteral("M1"), QStringLiteral("X2"), "1");
    EXPECT_EQ(tools.deleteUnused(), 3);
    EXPECT_EQ(stored("select group_concat(itemno) from parts"), QStringLiteral("X2"));
}

TEST_F(ItemToolsTest, JokerItemsAreMadeOnce)
{
    db().exec(QStringLiteral("insert into ddvtarifi (ddvt, ddvp) values (0,0),(1,18),(2,5),(3,10)"));
    // The fixture's groups are removed so that the tool has to make group 000 itself.
    db().exec(QStringLiteral("delete from grupaproizv"));
    // The second run must find the group and the items of the first and add nothing.
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        ASSERT_TRUE(tools.jokerItems());
        EXPECT_EQ(count("select count(*) from grupaproizv where grp='000'"), 1);
        // There is one item per tariff, with the tariff number as its code and the percentage in
        // its name: tariff 1 at 18 gives item 1, "Артикал 18%". They are made although the switch
        // for new items is off in this fixture.
        EXPECT_EQ(stored("select group_concat(concat(itemno,':',ddvt,':',em,':',opis_item) order by itemno)"
                         " from parts where grp='000'"),
                  QStringLiteral("0:0:бр:Артикал 0%,1:1:бр:Артикал 18%,2:2:бр:Артикал 5%,3:3:бр:Артикал 10%"));
    }
}

TEST_F(ItemToolsTest, TariffCheckStopsAtTheFirstItemWithoutATariff)
{
    item(QStringLiteral("A"), QStringLiteral("001"), QStringLiteral("ddvt=1"));
    item(QStringLiteral("B"), QStringLiteral("001"), QStringLiteral("ddvt=5"));
    item(QStringLiteral("C"), QStringLiteral("002"), QStringLiteral("ddvt=7"));
    // C would fail as well, so getting B shows that the check goes through the items in order and
    // stops. B is also left current, ready to be corrected.
    EXPECT_EQ(tools.tariffCheck(), QStringLiteral("B"));
    EXPECT_EQ(goods.Qparts.fieldByName("itemno")->asString(), QStringLiteral("B"));
    db().exec(QStringLiteral("update parts set ddvt=0 where itemno in ('B','C')"));
    // An empty string means that no item failed; tariff number 0 is accepted.
    EXPECT_EQ(tools.tariffCheck(), QString());
}

TEST_F(ItemToolsTest, OemAlternativesBindEveryNumber)
{
    for (const char* code : {"X", "Y", "Z", "W"})
        item(QLatin1String(code), QStringLiteral("001"));
    // X shares A-1 with Y and O'1 with Z, while the number of W is its own. The apostrophe would
    // end a quoted text if the numbers were pasted into the query.
    for (auto [code, oem] : {std::pair{"X", "A-1"}, {"X", "O'1"}, {"Y", "A-1"}, {"Z", "O'1"}, {"W", "C-3"}, {"X", ""}})
        db().exec(data::Sql("insert into oem (kn_pgr, itemno, citemno, oem, coem) values ('1#1',?,?,?,?)",
                            {QLatin1String(code), QStringLiteral("1#1#") + QLatin1String(code), QLatin1String(oem),
                             QStringLiteral("1#1#") + QLatin1String(oem)}));
    goods.postaviPart(QStringLiteral("X"));
    ASSERT_TRUE(tools.otherOemItems());
    QStringList found;
    for (tools.Qoemdrugi.first(); !tools.Qoemdrugi.eof(); tools.Qoemdrugi.next())
        found << tools.Qoemdrugi.fieldByName("itemno")->asString();
    found.sort();
    // X is in its own list, because the search goes by number and does not leave out the current
    // item.
    EXPECT_EQ(found, (QStringList{"X", "Y", "Z"}));
    goods.postaviPart(QStringLiteral("W"));
    db().exec(QStringLiteral("delete from oem where itemno='W'"));
    // W is still an existing item, but without any OEM number there is nothing to search by and
    // the result is false.
    EXPECT_FALSE(tools.otherOemItems());
}

TEST_F(ItemToolsTest, SupplierRebuildKeepsOneRowWithTheNewestPrice)
{
    item(QStringLiteral("A"), QStringLiteral("001"));
    // The three receipts from firm 55 are inserted out of date order, with the newest in the
    // middle, so that the price has to be chosen by date: 12.5 from March.
    line(1, QStringLiteral("M1"), QStringLiteral("A"), "1", 55, "10", QDate(2025, 1, 5));
    line(1, QStringLiteral("M1"), QStringLiteral("A"), "1", 55, "12.5", QDate(2025, 3, 5));
    line(1, QStringLiteral("M1"), QStringLiteral("A"), "1", 55, "11", QDate(2025, 2, 5));
    // The document of firm 66 is newer than the receipts but of kind popis, and it adds no
    // supplier.
    line(1, QStringLiteral("M1"), QStringLiteral("A"), "1", 66, "9", QDate(2025, 4, 5), QStringLiteral("popis"));
    line(1, QStringLiteral("M1"), QStringLiteral("A"), "1", 77, "200", QDate(2025, 4, 6), QStringLiteral("uvoz"));
    // Firm 77 is already a supplier of the item. Its stored price of 1 has to outlast the later
    // line at 200.
    db().exec(QStringLiteral("insert into supply (knig, itemno, citemno, firma, cena1) values (1,'A','1#1#A',77,1)"));
    // The result counts the rows added, here just firm 55. A second run finds both firms present
    // and returns 0.
    EXPECT_EQ(tools.supplierRebuild(), 1);
    EXPECT_EQ(stored("select group_concat(concat(firma,':',cena1,':',cena2) order by firma) from supply"),
              QStringLiteral("55:12.5000:0.0000,77:1.0000:0.0000"));
    EXPECT_EQ(tools.supplierRebuild(), 0);
}

TEST_F(ItemToolsTest, WorkbooksReadBack)
{
    // The leading zero of the barcode shows whether the workbook keeps it as text or turns it into
    // a number.
    item(QStringLiteral("A1"), QStringLiteral("001"), QStringLiteral("cena1=10.5, barkod='0123', mk=1"));
    item(QStringLiteral("B1"), QStringLiteral("002"));
    db().exec(QStringLiteral("insert into colors (knig, client, icolor, opis_color) values (1,1,'7','Црвена')"));
    db().exec(QStringLiteral("insert into barcod_cs (citemno, icolor, isize, kn_pgr, barcod) values"
                             " ('1#1#A1','7','M','1#1','777M'),('1#1#A1','7','L','1#1','777L')"));

    // The headings are in row 4 and the items start in row 5. The price is read as a number and
    // the barcode as text.
    office::SheetReader list = office::SheetReader::open(tools.exportItemList());
    EXPECT_EQ(list.text(4, 3), QStringLiteral("Код"));
    EXPECT_EQ(list.text(4, 16), QStringLiteral("МК"));
    EXPECT_EQ(list.text(5, 2), QStringLiteral("Прва"));
    EXPECT_EQ(list.text(5, 3), QStringLiteral("A1"));
    EXPECT_EQ(list.number(5, 7), 10.5);
    EXPECT_EQ(list.text(5, 13), QStringLiteral("0123"));
    EXPECT_EQ(list.text(6, 3), QStringLiteral("B1"));

    // Two colour/size barcodes: three rows, the last empty.
    office::SheetReader codes = office::SheetReader::open(tools.exportBarcodes());
    EXPECT_EQ(codes.text(4, 13), QStringLiteral("Barcode"));
    EXPECT_EQ(codes.text(5, 10), QStringLiteral("0123"));
    // L comes before M although it was inserted second, so the export sorts the barcodes of an
    // item.
    EXPECT_EQ(codes.text(5, 11) + u'/' + codes.text(5, 12) + u'/' + codes.text(5, 13), QStringLiteral("Црвена/L/777L"));
    EXPECT_EQ(codes.text(6, 3) + u'/' + codes.text(6, 13), QStringLiteral("A1/777M"));
    EXPECT_TRUE(codes.isEmpty(7, 3));
    // Row 7 stays empty after the two barcodes of A1, which moves B1 down to row 8.
    EXPECT_EQ(codes.text(8, 3), QStringLiteral("B1"));

    const QString path = tools.exportForImport();
    EXPECT_EQ(QFileInfo(path).fileName(), QStringLiteral("Kovra_Artikli_za_Import.xlsx"));
    // This workbook has its headings in row 1 and one row per item. The barcodes of A1 stand side
    // by side from column 28, so row 3 already belongs to B1, which has none.
    office::SheetReader imp = office::SheetReader::open(path);
    EXPECT_EQ(imp.text(1, 1), QStringLiteral("Код"));
    EXPECT_EQ(imp.text(2, 1), QStringLiteral("A1"));
    EXPECT_EQ(imp.number(2, 6), 10.5);
    EXPECT_EQ(imp.text(2, 28) + u',' + imp.text(2, 29), QStringLiteral("777L,777M"));
    EXPECT_TRUE(imp.isEmpty(3, 28));
    // Each of the three exports opened its file, and the UI scope recorded the requests.
    EXPECT_EQ(ui->desktop().opened.size(), 3);
}

TEST_F(ItemToolsTest, ToolsPanelNeedsTheWholeDocumentPermission)
{
    item(QStringLiteral("OLD"), QStringLiteral("001"));
    item(QStringLiteral("KR1"), QStringLiteral("001"));
    items.lookUpColourNames(registers.Qcolors);
    w = std::make_unique<Tf_parts>(shell, clients, ledger, goods, items);
    goods.postaviPart(QStringLiteral("OLD"));
    w->showOnCurrentItem();
    w->CheckBox5->click();
    // A tick that is refused is taken back, so the box goes on showing whether the panel is open.
    EXPECT_FALSE(w->CheckBox5->isChecked());
    EXPECT_FALSE(w->Panel1->isVisible());
    EXPECT_EQ(w->StatusBar1->currentMessage(), QStringLiteral("Потребна е дозвола за корекција на цел документ"));

    shell.setWholeDocument(true);
    w->CheckBox5->click();
    EXPECT_TRUE(w->Panel1->isVisible());
    EXPECT_TRUE(w->Button13->isVisible());
    // The panel takes the current item as the one to fold away.
    EXPECT_EQ(w->Edit4->text(), QStringLiteral("OLD"));
    w->CheckBox1->click();
    w->Edit5->setText(QStringLiteral("NEMA"));
    // An unknown target gives a message but keeps the panel open, so the corrected code can be
    // tried right away.
    w->Button12->click();
    EXPECT_EQ(ui->dialogs().messages().last(), kFoldTargetText);
    w->Edit5->setText(QStringLiteral("KR1"));
    w->Button12->click();
    EXPECT_FALSE(w->Panel1->isVisible());
    EXPECT_FALSE(w->CheckBox5->isChecked());
    EXPECT_EQ(w->StatusBar1->currentMessage(), kDoneText);
    // KR1 alone remains, so the button really carried out the fold and did not only close the
    // panel.
    EXPECT_EQ(count("select count(*) from parts"), 1);

    // The tariff check says so and stands on the item.
    db().exec(QStringLiteral("update parts set ddvt=9"));
    // The panel is hidden again after the fold, but click() in Qt works on a hidden button as long
    // as it is enabled.
    w->Button18->click();
    EXPECT_EQ(ui->dialogs().messages().last(), kNoTariffText);
    EXPECT_EQ(w->Edit1->text(), QStringLiteral("KR1"));

    // An empty target closes the form.
    w->Edit5->clear();
    // This is the CloseForm outcome of fold() as seen by the user; the form itself hides and no
    // message is needed.
    w->Button12->click();
    EXPECT_FALSE(w->isVisible());
}

} // namespace
