// Colours and sizes: the size columns of a size group, the colour rows of
// incoming lines and the stock they make, and the colour/size popup of the
// material-records window taking stock into an outgoing line.

#include "data/editcontext.h"
#include "goods/receipt/colorsize.h"
#include "goods/finance/dm1_matfin.h"
#include "goods/f_vi.h"
#include "goods/goods_fixture.h"
#include "ledger/openitems/dm1_openitems.h"
#include "support/ui_harness.h"

namespace kovra::goods::testing {
namespace {

using core::Currency;

// The visible count is the highest position in use, not the number of sizes: S at 1 and XL at 5
// show five columns, the ones between with empty titles. It stops at 16, so a size at position 20
// opens all columns but gets no title of its own.
TEST(SizeColumns, TitlesAndHowManyShow)
{
    struct Case {
        const char* name;
        std::vector<std::pair<QString, int>> sizes;
        int visible;
        std::vector<std::pair<int, QString>> titles;   // position, title
    };
    const Case cases[] = {
        {"twelve sizes", {{"36", 1}, {"37", 2}, {"38", 3}, {"47", 12}}, 12, {{1, "36"}, {3, "38"}, {4, ""}, {12, "47"}}},
        {"a gap", {{"S", 1}, {"XL", 5}}, 5, {{1, "S"}, {2, ""}, {5, "XL"}}},
        {"last above 16", {{"A", 1}, {"Z", 20}}, 16, {{1, "A"}, {16, ""}}},
        {"no sizes", {}, 0, {{1, ""}}},
    };
    for (const Case& c : cases) {
        const SizeColumns s = sizeColumns(c.sizes);
        EXPECT_EQ(s.visible, c.visible) << c.name;
        // Positions count from 1 and the titles array from 0.
        for (const auto& [position, title] : c.titles)
            EXPECT_EQ(s.titles[size_t(position - 1)], title) << c.name << " " << position;
    }
}

TEST(SizeColumns, DoubleClickTakesOneSizeOrAll)
{
    // Position k holds k, so a value that lands in the wrong place shows which size it came from.
    SizeRow stock{};
    for (int k = 0; k < kSizePositions; ++k)
        stock[size_t(k)] = k + 1;
    struct Case {
        int gridColumn;
        SizeRow expected;
    };
    // Size k sits in grid column k + 1, so column 4 is the third size and column 17 the sixteenth.
    // Taking one size leaves the rest of the row alone, hence the 9 still in the first place.
    // Columns 0 and 1 are not sizes and take the whole stock row, where the 9 becomes 1: values
    // are replaced, not added.
    SizeRow third{9};
    third[2] = 3;
    SizeRow last{9};
    last[15] = 16;
    for (const Case& c : {Case{0, stock}, Case{1, stock}, Case{4, third}, Case{17, last}}) {
        SizeRow row{9};   // k1 held 9 already
        takeSizes(row, stock, c.gridColumn);
        EXPECT_EQ(row, c.expected) << c.gridColumn;
    }
}

// An item with a size group of twelve sizes (one in the register, one not
// kept there), a client that keeps colours, and warehouse M1.
class ColourTest : public GoodsTest {
protected:
    void SetUp() override
    {
        GoodsTest::SetUp();
        uiScope = std::make_unique<test::UiScope>();
        uiScope->dialogs().recordMessages();
        warehouse(QStringLiteral("M1"));
        kinds(QStringLiteral("M1"), {"prd", "isk"});
        db().exec(QStringLiteral("insert into ddvtarifi (ddvt, ddvp) values (1, 18)"));
        db().exec(QStringLiteral("insert into sizes1 (vidsize, descr) values ('EU', 'Чевли')"));
        // Position 1 is size 36 and position 12 is size 47, which are the titles the grid tests
        // look for.
        for (int red = 1; red <= 12; ++red)
            db().exec(data::Sql("insert into sizes2 (vidsize, isize, red) values ('EU', ?, ?)",
                                {QString::number(35 + red), red}));
        // CEVEL belongs to the size group and KAPA has none, so the tests can compare an item with
        // size columns and one without.
        for (auto [itemno, vidsize] : {std::pair{"CEVEL", "EU"}, {"KAPA", ""}})
            db().exec(data::Sql("insert into parts (knig, grupap, itemno, citemno, opis_item, ddvt, vidsize)"
                                " values (?,1,?,?,'Артикал',1,?)",
                                {Knig, QLatin1String(itemno), QStringLiteral("1#1#") + QLatin1String(itemno),
                                 QLatin1String(vidsize)}));
        db().exec(data::Sql("insert into colors (knig, client, icolor, opis_color) values (?,?,'CRV','Црвена')",
                            {Knig, Client}));
        // Set before Qclients opens, so that the row it reads already says that this client keeps
        // colours.
        db().exec(QStringLiteral("update clients set colorsize=1"));
        clients.Qclients.setParam(QStringLiteral("knig"), Knig);
        clients.Qclients.open();
        ASSERT_TRUE(clients.Qclients.locate(QStringLiteral("client"), Client));
        scenario.user(QStringLiteral("u1"), QStringLiteral("Оператор"), {QStringLiteral("f02")});
        goods.vlezSwitches = {true, true};
        goods.izlezSwitches = {true, true};
        db().exec(data::Sql("update comp set user_id='u1', mag_vl='M1', dok_vl='prd', mag_iz='M1', dok_iz='isk'"
                            " where comp_id='ws1'"));
        shell.openQcomp(QStringLiteral("ws1"), QStringLiteral("1"));
        activate();
    }
    void TearDown() override
    {
        // The window goes first because it works on the datasets closed below. In tests that never
        // opened one this does nothing.
        w.reset();
        // Colour rows close before their lines, lines before headers and headers before lists.
        // Closing colour rows also tries to write what is pending and can be refused, so a test
        // that leaves such rows has to cancel them itself.
        for (data::Query* q : {&goods.Qvlez_cs, &goods.Qvlez2, &goods.Qvlez1, &goods.QList_vl, &goods.Qizlez_cs,
                               &goods.Qizlez2, &goods.Qizlez1, &goods.QList_iz, &goods.Qdok_vl, &goods.Qdok_iz,
                               &goods.Qparts, &clients.Qclients})
            q->close();
        uiScope.reset();
        GoodsTest::TearDown();
    }
    // A receipt with one line of `itemno`.
    void receipt(const char* itemno)
    {
        ASSERT_TRUE(goods.QMag_vl.locate(QStringLiteral("mag"), QStringLiteral("M1")));
        ASSERT_TRUE(goods.Qdok_vl.locate(QStringLiteral("dok"), QStringLiteral("prd")));
        goods.openIncoming(QString::number(goods.offerIncomingNumber().broj), true);
        data::Dataset& l = goods.Qvlez2;
        l.append();
        for (auto [name, value] : {std::pair{"itemno", itemno}, {"kol0", "1"}}) {
            // Each value goes in as if typed in a grid: the field is selected first, then set
            // through the control's path. The item comes before the quantity.
            data::setSelectedField(l, QLatin1String(name));
            l.fieldByName(QLatin1String(name))->setValueFromControl(QString::fromLatin1(value));
        }
        l.post();
        // Colour rows belong to a line, so the line has to be ready for them before a test appends
        // any.
        ASSERT_TRUE(goods.lineReadyForDetails());
    }
    qint64 colourStock(const char* column)
    {
        // The column name cannot be a bound parameter, so it is put into the text. No stock row
        // and a stock of zero both give 0 here, so a test that needs to know the row is gone
        // counts the rows instead.
        return db().scalar(QStringLiteral("select coalesce(sum(%1),0) from zaliha_cs where icolor='CRV'")
                               .arg(QLatin1String(column)))
            .toLongLong();
    }
    void openWindow()
    {
        w = std::make_unique<Tf_vi>(shell, clients, ledger, goods, matfin);
        test::showActive(w.get());
    }

    // The order of these members matters: matfin takes a reference to openitems, so openitems is
    // built before it and destroyed after it. The window, last, is destroyed before all of them.
    ledger::Dm1OpenItems openitems{test::db()};
    Dm1MatFin matfin{test::db(), shell, openitems};
    std::unique_ptr<test::UiScope> uiScope;
    std::unique_ptr<Tf_vi> w;
};

TEST_F(ColourTest, LineColoursMakeStockAndGoWithTheLine)
{
    receipt("CEVEL");
    data::Query& rows = goods.Qvlez_cs;
    // Creating the receipt may already have opened the colour rows.
    if (!rows.isActive())
        rows.open();
    rows.append();
    // The colour is typed in small Cyrillic letters; the row must end up with the register's code
    // CRV and its name.
    rows.fieldByName(QStringLiteral("icolor"))->setValueFromControl(QStringLiteral("црв"));
    rows.fieldByName(QStringLiteral("k1"))->setValueFromControl(2);
    rows.fieldByName(QStringLiteral("k12"))->setValueFromControl(1);
    rows.post();
    EXPECT_EQ(rows.fieldByName(QStringLiteral("icolor"))->asString(), QStringLiteral("CRV"));
    EXPECT_EQ(rows.fieldByName(QStringLiteral("opis_color"))->asString(), QStringLiteral("Црвена"));
    // The line's fa is the sum over the sizes, 2 + 1 = 3, although its quantity was entered as 1.
    EXPECT_EQ(goods.Qvlez2.fieldByName(QStringLiteral("fa"))->asString(), QStringLiteral("3"));
    EXPECT_EQ(count("select count(*) from sizeskol where (vi=1) and (icolor='CRV')"), 1);   // written at once
    // The colour rows are in sizeskol as soon as they are posted, but the stock in zaliha_cs is
    // checked only after this call, which has to follow each change.
    goods.sredi_nesred();
    EXPECT_EQ(colourStock("k1"), 2);
    EXPECT_EQ(colourStock("k12"), 1);

    // Removing the line takes its colour rows along. After the next update the stock row is gone
    // too, not left behind with zeros.
    goods.Qvlez2.remove();
    EXPECT_EQ(count("select count(*) from sizeskol"), 0);
    goods.sredi_nesred();
    EXPECT_EQ(count("select count(*) from zaliha_cs"), 0);
}

// Colour rows a refused write left pending (the document was posted
// meanwhile on another workstation) close the way they are written, through
// the document's rule: never around it.
TEST_F(ColourTest, PendingColourRowsCloseThroughTheirDocumentsRule)
{
    receipt("CEVEL");
    data::Query& rows = goods.Qvlez_cs;
    if (!rows.isActive())
        rows.open();
    // Posted over a second connection, so the datasets opened here still hold the header as
    // unposted. The refusal therefore has to come from the state in the database at the moment of
    // writing.
    test::newConnection()->exec(QStringLiteral("update dok1 set nalog='00-0001'"));
    rows.append();
    rows.fieldByName(QStringLiteral("icolor"))->setValueFromControl(QStringLiteral("CRV"));
    rows.fieldByName(QStringLiteral("k1"))->setValueFromControl(2);
    // The refused row is not lost: it stays in the dataset as a pending update, which is what the
    // close below runs into.
    EXPECT_THROW(rows.post(), data::Refused);
    ASSERT_TRUE(rows.updatesPending());
    // Closing tries the write again and is refused again, and the table stays empty.
    EXPECT_THROW(rows.close(), data::Refused);
    EXPECT_EQ(count("select count(*) from sizeskol"), 0);
    // Dropping the pending row leaves nothing to write, so this close goes through, and so does
    // the one in TearDown.
    rows.cancelUpdates();
    rows.close();
}

// The issue lines are the sales part's, written its own way (their
// applyBeforeMasterMove): saving the open documents goes that way too.
TEST_F(ColourTest, SavingOpenDocumentsWritesIssueLinesTheirOwnersWay)
{
    document(QStringLiteral("M1"), QStringLiteral("isk"), 1, QDate(2025, 3, 2), {{QStringLiteral("KAPA"), "1"}});
    for (data::Query* q : {&goods.Qmag_iz, &goods.Qdok_iz})
        if (!q->isActive())
            q->open();
    ASSERT_TRUE(goods.Qdok_iz.locate(QStringLiteral("dok"), QStringLiteral("isk")));
    // Opened from the list down to the lines, the reverse of the order in which TearDown closes
    // them.
    for (data::Query* q : {&goods.QList_iz, &goods.Qizlez1, &goods.Qizlez2})
        if (!q->isActive())
            q->open();
    ASSERT_EQ(goods.Qizlez2.recordCount(), 1);
    int ownersWrites = 0;
    // The replacement only counts and writes nothing. If quantity 5 still turned up in dok2,
    // saveOpenDocuments would have written the line by a second way of its own.
    goods.Qizlez2.applyBeforeMasterMove = [&ownersWrites](data::Query&) { ++ownersWrites; };
    goods.Qizlez2.edit();
    goods.Qizlez2.fieldByName(QStringLiteral("kol0"))->setAsCurrency(Currency::fromUnits(5));
    goods.Qizlez2.post();
    goods.saveOpenDocuments();
    EXPECT_EQ(ownersWrites, 1);
    EXPECT_EQ(count("select count(*) from dok2 where kol0=5"), 0);
    // The hook holds a reference to a local variable, so it must be gone before the test returns.
    // The edit was never written, so it is cancelled before TearDown closes the lines.
    goods.Qizlez2.applyBeforeMasterMove = nullptr;
    goods.Qizlez2.cancelUpdates();
}

TEST_F(ColourTest, ColourTabShowsTheSizesOfTheLinesGroup)
{
    // The item without sizes is the first line and CEVEL the second, so CEVEL is current when the
    // window opens and first() goes back to KAPA.
    receipt("KAPA");
    data::Dataset& l = goods.Qvlez2;
    l.append();
    data::setSelectedField(l, QStringLiteral("itemno"));
    l.fieldByName(QStringLiteral("itemno"))->setValueFromControl(QStringLiteral("CEVEL"));
    l.post();
    openWindow();
    w->showColourSizes(3);
    EXPECT_FALSE(w->DBGrid101->isHidden());
    // Columns 2 to 13 carry the twelve sizes and 14 to 17 stay hidden. Asking for size 3 selects
    // column 4 by the same shift.
    for (int k = 1; k <= kSizePositions; ++k)
        EXPECT_EQ(w->DBGrid101->column(k + 1).visible, k <= 12) << k;
    EXPECT_EQ(w->DBGrid101->column(2).title, QStringLiteral("36"));
    EXPECT_EQ(w->DBGrid101->column(13).title, QStringLiteral("47"));
    EXPECT_EQ(w->DBGrid101->selectedColumn(), 4);

    // The line of an item without a size group hides the grid.
    goods.Qvlez2.first();
    // Moving to another line is enough; showColourSizes is not called again.
    EXPECT_TRUE(w->DBGrid101->isHidden());
}

TEST_F(ColourTest, PopupDoubleClickTakesStockIntoTheOutgoingLine)
{
    document(QStringLiteral("M1"), QStringLiteral("isk"), 1, QDate(2025, 3, 2), {{QStringLiteral("CEVEL"), "1"}});
    // The line gets the same citemno as the stock row inserted below.
    db().exec(QStringLiteral("update dok2 set citemno='1#1#CEVEL'"));
    QString cols = QStringLiteral("knig, client, godina, mag, itemno, citemno, icolor");
    QString values = QStringLiteral("1, 1, 2025, 'M1', 'CEVEL', '1#1#CEVEL', 'CRV'");
    // Stock of size k is k pieces, 1 + 2 + ... + 16 = 136 in all. That includes positions 13 to
    // 16, which this size group does not show.
    for (int k = 1; k <= kSizePositions; ++k) {
        cols += QStringLiteral(", k%1").arg(k);
        values += QStringLiteral(", %1").arg(k);
    }
    db().exec(QStringLiteral("insert into zaliha_cs (%1) values (%2)").arg(cols, values));
    openWindow();

    // An item without a size group: only the status text.
    goods.postaviPart(QStringLiteral("KAPA"));
    w->panel9_podesi(QStringLiteral("M1"));
    EXPECT_FALSE(w->Panel9->isVisible());
    EXPECT_EQ(w->StatusBar1->currentMessage(), QStringLiteral("Нема доделено видови на величини во артикли"));

    // The popup puts stock into the current outgoing line, so the window first has to stand on the
    // issue. The item is then set before the panel is opened for it.
    w->lociraj_dokument(dokbroj1(kcg(), QStringLiteral("M1"), QStringLiteral("isk"), 1));
    ASSERT_EQ(w->PG1->currentIndex(), Tf_vi::PageOutgoing);
    goods.postaviPart(QStringLiteral("CEVEL"));
    w->panel9_podesi(QStringLiteral("M1"));
    ASSERT_TRUE(w->Panel9->isVisible());
    EXPECT_EQ(w->DBGrid103->column(13).title, QStringLiteral("47"));
    EXPECT_FALSE(w->DBGrid103->column(14).visible);
    EXPECT_EQ(w->DBGrid105->column(0).title, QStringLiteral("CRV"));

    struct Step {
        int gridColumn;
        qint64 k1, k3, kol0;
    };
    // Column 4 takes size 3 alone: three pieces, and the line's quantity becomes 3. Column 1 takes
    // every size: k3 stays 3 instead of growing to 6, and the quantity is 136, not 139, because a
    // second double click replaces what the first one took.
    for (const Step& s : {Step{4, 0, 3, 3}, Step{1, 1, 3, 136}}) {
        w->DBGrid103->setSelectedColumn(s.gridColumn);
        w->DBGrid103DblClick();
        ASSERT_TRUE(goods.Qizlez_cs.locate(QStringLiteral("icolor"), QStringLiteral("CRV"))) << s.gridColumn;
        EXPECT_EQ(goods.Qizlez_cs.fieldByName(QStringLiteral("k1"))->asInteger(), s.k1) << s.gridColumn;
        EXPECT_EQ(goods.Qizlez_cs.fieldByName(QStringLiteral("k3"))->asInteger(), s.k3) << s.gridColumn;
        EXPECT_EQ(goods.Qizlez2.fieldByName(QStringLiteral("kol0"))->asCurrency(), Currency::fromUnits(s.kol0))
            << s.gridColumn;
    }
    // Outgoing colour rows carry vi = -1, where the receipt's had 1. Size 16 is taken although its
    // column is hidden.
    EXPECT_EQ(count("select count(*) from sizeskol where (vi=-1) and (k16=16)"), 1);

    // Called again with a warehouse it hides.
    w->panel9_podesi(QStringLiteral("M1"));
    EXPECT_FALSE(w->Panel9->isVisible());
}


TEST_F(ColourTest, AnalysisTablesSumAndCount)
{
    // The day counts run up to this clock, so it is fixed to keep the expected numbers from
    // moving.
    shell.clock = [] { return QDateTime(QDate(2025, 3, 15), QTime(18, 0)); };
    data::MemTable& t = goods.Mcs2;
    t.emptyTable();
    t.append();
    // A new row starts with zeros, so sizes the test leaves unset add nothing to the sums.
    EXPECT_EQ(t.fieldByName(QStringLiteral("n16"))->asInteger(), 0);
    for (auto [name, value] : {std::pair{"n1", 4}, {"n16", 1}, {"k1", 3}, {"s1", 1}, {"s16", 1}})
        t.fieldByName(QLatin1String(name))->setAsInteger(value);
    t.fieldByName(QStringLiteral("data1"))->setAsDate(QDate(2025, 3, 5));    // 10.75 days
    t.fieldByName(QStringLiteral("data2"))->setAsDate(QDate(2024, 3, 1));    // over a year
    t.post();
    // Incoming is n1 + n16 = 4 + 1 = 5 and outgoing is k1 = 3. The balance of 2 fits both 5 - 3
    // and s1 + s16. Using the first and last positions shows that the sums reach both ends of the
    // row.
    EXPECT_EQ(t.fieldByName(QStringLiteral("kvlez"))->asInteger(), 5);
    EXPECT_EQ(t.fieldByName(QStringLiteral("kizlez"))->asInteger(), 3);
    EXPECT_EQ(t.fieldByName(QStringLiteral("ksaldo"))->asInteger(), 2);
    // 10.75 days round up to 11, they are not cut to 10. The second date lies 379 days back, and a
    // span over a year gives 0.
    EXPECT_EQ(t.fieldByName(QStringLiteral("den1"))->asInteger(), 11);
    EXPECT_EQ(t.fieldByName(QStringLiteral("den2"))->asInteger(), 0);

    struct Case {
        int kv, ki, kkus, kvis;
    };
    data::MemTable& sb = goods.Msb_vi;
    sb.emptyTable();
    // The difference goes to one side only: 3 against 1 leaves kkus 2, 1 against 4 leaves kvis 3,
    // and equal counts leave both at 0. Neither turns negative.
    for (const Case& c : {Case{3, 1, 2, 0}, Case{1, 4, 0, 3}, Case{2, 2, 0, 0}}) {
        sb.append();
        sb.fieldByName(QStringLiteral("kv"))->setAsInteger(c.kv);
        sb.fieldByName(QStringLiteral("ki"))->setAsInteger(c.ki);
        sb.post();
        EXPECT_EQ(sb.fieldByName(QStringLiteral("kkus"))->asInteger(), c.kkus) << c.kv << "/" << c.ki;
        EXPECT_EQ(sb.fieldByName(QStringLiteral("kvis"))->asInteger(), c.kvis) << c.kv << "/" << c.ki;
    }
}

} // namespace
} // namespace kovra::goods::testing
