// The stock of a warehouse by colour and size, by serial number and by lot:
// their rows, the analysis, the prints, the serial workbook and the
// commands of the review page.

#include "core/formats.h"
#include "data/fields.h"
#include "data/memtable.h"
#include "goods/f_vi.h"
#include "goods/finance/dm1_matfin.h"
#include "goods/items/dm1_items.h"
#include "ledger/reports/reps.h"
#include "office/sheet_reader.h"
#include "stockreports/coloursizes.h"
#include "stockreports/f_vi_finelists.h"
#include "stockreports/f_vi_stockcard.h"
#include "stockreports/f_vi_stockreviews.h"
#include "stockreports/finelists.h"
#include "stockreports/stocklists.h"
#include "goods/serialstock.h"
#include "stockreports_fixture.h"
#include "support/recording_desktop.h"
#include "support/ui_harness.h"

namespace kovra::stockreports::testing {
namespace {

using core::Currency;
using data::F;

// Drives the stock lists over a small test database and, where a test asks for it, through the
// real review window. The plain tests call the fill methods of dm.colours and dm.fine, which write
// into goods' in-memory tables, and compare those tables as short texts. The window tests first
// call window(), then click the page's commands and read the preview, the status bar or the
// recorded messages. Derived fixtures add their own items and documents after this SetUp, since
// lastLine() and serial() act on the line written last. TearDown takes the window apart before the
// things it was built on.
class FineListsTest : public StockReportsTest {
protected:
    void SetUp() override
    {
        StockReportsTest::SetUp();
        // Day counts in the analysis run to this clock, so it is fixed: a movement of 15 February
        // is 10 days old and one of 10 February 15 days.
        shell.clock = [] { return QDateTime(QDate(2025, 2, 25), QTime(10, 0)); };
    }
    void TearDown() override
    {
        // The window goes first, while the report form and the UI scope it was built under still
        // exist. The raw page pointers must not be used after this.
        w.reset();
        // The global is cleared before the form it points at is destroyed, so it does not dangle
        // between the two lines.
        ledger::f_reps = nullptr;
        reps.reset();
        uiScope.reset();
        // These queries sit in data modules that outlive the window, so resetting it does not
        // close them. They are closed before the base fixture takes its own state down.
        for (data::Query* q : {&colours.Qdatanab,
                               &lists.Qvlezizl_lot, &lists.Qlot2, &lists.QLotvoFA})
            q->close();
        StockReportsTest::TearDown();
    }
    // The dates go in twice, as dates and as texts, and both come from the same arguments so that
    // they cannot disagree. The warehouse is fixed to A, so documents of B matter to a list only
    // where they carry goods into A.
    StockListFilter period(QDate d1, QDate d2)
    {
        StockListFilter f;
        f.mag = QStringLiteral("A");
        f.d1 = d1;
        f.d2 = d2;
        f.me1 = core::dateText(d1);
        f.me2 = core::dateText(d2);
        return f;
    }
    StockListFilter year() { return period(QDate(2025, 1, 1), QDate(2025, 12, 31)); }
    // The last line written gets `column` = `value`.
    void lastLine(const char* column, const QVariant& value)
    {
        // A placeholder can stand for a value but not for a column name, so the name is spliced in
        // and the value is bound. The line is found by the highest iddok2, which means the call
        // must follow its document() before another line is written.
        db().exec(data::Sql(QStringLiteral("update dok2 set %1=? where iddok2=(select max(iddok2) from dok2)")
                                .arg(QLatin1String(column)),
                            {value}));
    }
    qint64 lastLineId() { return count(QStringLiteral("select max(iddok2) from dok2")); }
    // A serial number on the last line: times in and out, class.
    void serial(const char* sbroj, int sbv, int sbi, int klasa)
    {
        const qint64 id = lastLineId();
        // The document key and the line id are copied from the line itself, so the serial number
        // cannot point at another document. The times in and out are also written as the
        // quantities kolvl and koliz, which is why sbv and sbi are bound twice.
        db().exec(data::Sql("insert into sbroevi (dokbroj1, iddok2, sbroj, sbv, sbi, klasa, kolvl, koliz)"
                            " select dokbroj1, iddok2, ?, ?, ?, ?, ?, ? from dok2 where iddok2=?",
                            {QLatin1String(sbroj), sbv, sbi, klasa, sbv, sbi, id}));
    }
    // Rows of a table as "field field ..." texts.
    static QStringList rows(data::MemTable& t, std::initializer_list<const char*> fields)
    {
        QStringList out;
        for (t.first(); !t.eof(); t.next()) {
            QStringList row;
            for (const char* f : fields) {
                data::Field* field = F(t, f);
                row << (field->dataType() == data::FieldType::Currency ? field->asCurrency().toString(0)
                                                                        : field->asString());
            }
            out << row.join(u' ');
        }
        return out;
    }
    void window()
    {
        // The workbook title and the prints show the warehouse's name, so the names are set before
        // Qmag is opened below.
        db().exec(QStringLiteral("update mag set mag_opis=concat('Магацин ', mag)"));
        // The UI scope must exist before the first form is made. Messages are recorded instead of
        // shown, so a refused command does not wait for an answer and the test can read its text.
        uiScope = std::make_unique<test::UiScope>();
        uiScope->dialogs().recordMessages();
        reps = std::make_unique<ledger::Tf_reps>();
        ledger::f_reps = reps.get();
        w = std::make_unique<goods::Tf_vi>(shell, clients, ledger, goods, matfin);
        // The order is fixed by the constructors: the card page takes the review page, and the
        // lists page takes both.
        reviews = new StockReviewsPage(*w, dm, goods, reports, shell);
        card = new StockCardPage(*w, *reviews, goods, reports, shell, &items);
        page = new FineListsPage(*w, *reviews, *card, dm, goods, shell, &items);
        reviews->ME1->setText(QStringLiteral("01-01-2025"));
        reviews->ME2->setText(QStringLiteral("31-12-2025"));
        // The prints are shown only while this tab is in front; the matrix test switches to
        // another tab to prove it.
        w->PG1->setCurrentWidget(w->TabSheet4);
        if (!goods.Qmag.isActive())
            goods.Qmag.open();
        // The commands work on the warehouse that is current in Qmag, so the cursor is put on A,
        // the same one the filters name.
        ASSERT_TRUE(goods.Qmag.locate(QStringLiteral("mag"), QStringLiteral("A")));
    }
    // Gives the first page of the last preview, or an empty text if nothing was previewed. A
    // command that shows nothing therefore leaves the earlier text in place.
    QString previewText()
    {
        return reps->lastPreview() ? reps->lastPreview()->report().pageText(0).join(u'\n') : QString();
    }

    ColourSizeLists& colours = dm.colours;
    FineLists& lists = dm.fine;
    // The order of these members matters: matfin takes openitems2 in its constructor, so
    // openitems2 has to be declared above it.
    ledger::Dm1OpenItems openitems2{test::db()};
    goods::Dm1MatFin matfin{test::db(), shell, openitems2};
    goods::Dm1Items items{test::db(), shell, clients, ledger, goods};
    std::unique_ptr<test::UiScope> uiScope;
    std::unique_ptr<ledger::Tf_reps> reps;
    std::unique_ptr<goods::Tf_vi> w;
    StockReviewsPage* reviews = nullptr;
    StockCardPage* card = nullptr;
    FineListsPage* page = nullptr;
};

// ---------------------------------------------------------------- colours

class ColourSizeTest : public FineListsTest {
protected:
    void SetUp() override
    {
        FineListsTest::SetUp();
        // C1: size group ODJ (S, M, and a row 17 that names no column),
        // colour 01 "Црна": received 5/3, issued 2/0, carried in 0/4.
        // C2: no size group, colour 02 not in the client's list.
        item("C1", "G1", 1, 0, "0", "0");
        item("C2", "G1", 1, 0, "0", "0");
        // C2 is left without a size group on purpose, so that the size names can be checked for an
        // item that has none.
        db().exec(QStringLiteral("update parts set vidsize='ODJ' where itemno='C1'"));
        db().exec(QStringLiteral("insert into sizes1 (vidsize, descr) values ('ODJ', 'Облека')"));
        // The number in red chooses the size column: 1 gives isize1 and 2 gives isize2. The
        // columns end at 16, so 17 has nowhere to go.
        db().exec(QStringLiteral("insert into sizes2 (vidsize, isize, red) values ('ODJ','S',1), ('ODJ','M',2),"
                                 " ('ODJ','XXL',17)"));
        db().exec(QStringLiteral("insert into colors (knig, client, icolor, opis_color) values (1, 1, '01', 'Црна')"));
        // The quantities in braces are per size and add up to the line's quantity, 5 + 3 = 8 for
        // C1. The check that colour rows sum to the item's quantity depends on this.
        document(QStringLiteral("A"), QStringLiteral("prd"), 2, QDate(2025, 2, 1),
                 {{"C1", "8", "10", QStringLiteral("01"), {5, 3}}, {"C2", "3", "10", QStringLiteral("02"), {3}}});
        document(QStringLiteral("A"), QStringLiteral("isk"), 2, QDate(2025, 2, 10),
                 {{"C1", "2", "10", QStringLiteral("01"), {2, 0}}});
        // A transfer written on B with A as its target is intake for A. C1 thus has S 5 in and 2
        // out, M 3 + 4 in and none out: 12 in, 2 out, balance 10.
        document(QStringLiteral("B"), QStringLiteral("pren"), 1, QDate(2025, 2, 15),
                 {{"C1", "4", "10", QStringLiteral("01"), {0, 4}}}, QStringLiteral("A"));
    }
    // Σ of an item's colour rows' k.
    qint64 colourSum(const QString& itemno, const char* prefix)
    {
        qint64 sum = 0;
        data::MemTable& t = goods.Mcs2;
        for (t.first(); !t.eof(); t.next())
            if (F(t, "itemno")->asString() == itemno)
                for (int i = 1; i <= 16; ++i)
                    sum += t.fieldByName(QString::fromLatin1(prefix) + QString::number(i))->asInteger();
        return sum;
    }
    // Tells an item that is listed with a balance of 0 ("0") from one that is not listed ("-").
    // The Z1 cases depend on the difference.
    QString quantity(const char* itemno)
    {
        data::MemTable& t = goods.Mvlezizlez;
        return t.locate(QStringLiteral("itemno"), QLatin1String(itemno)) ? F(t, "ksaldo")->asCurrency().toString(0)
                                                                           : QStringLiteral("-");
    }
};

TEST_F(ColourSizeTest, ModesSignsAndFilters)
{
    struct Case {
        const char* name;
        ColourMode mode;
        bool onlyMoving;
        QString c1;              // the item's quantity
        QStringList colours;     // itemno icolor opiscolor k1 k2
        QString z1;              // Z1 (in 2, out 2): listed or "-"
    };
    // C1's rows follow from the documents of SetUp. Intake is 5 and 3 + 4, so "5 7"; issues are "2
    // 0"; the balance is 5 - 2 and 7 - 0, so "3 7". C2 has no issue and drops out of the second
    // case. Z1 received 2 and issued 2, so it shows 2, 2 and 0, and vanishes when only moving
    // items are asked for.
    const Case cases[] = {
        {"in: a transfer in counts", ColourMode::In, false, QStringLiteral("12"),
         {QStringLiteral("C1 01 Црна 5 7"), QStringLiteral("C2 02  3 0")}, QStringLiteral("2")},
        {"out: issues positive", ColourMode::Out, false, QStringLiteral("2"), {QStringLiteral("C1 01 Црна 2 0")},
         QStringLiteral("2")},
        {"balance", ColourMode::Balance, false, QStringLiteral("10"),
         {QStringLiteral("C1 01 Црна 3 7"), QStringLiteral("C2 02  3 0")}, QStringLiteral("0")},
        {"only moving leaves out a balance of 0 with \"0\" ticked", ColourMode::Balance, true, QStringLiteral("10"),
         {QStringLiteral("C1 01 Црна 3 7"), QStringLiteral("C2 02  3 0")}, QStringLiteral("-")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        colours.fillList(goods.Mvlezizlez, goods.Mcs2, session(), year(), c.mode, c.onlyMoving);
        EXPECT_EQ(quantity("C1"), c.c1);
        EXPECT_EQ(quantity("Z1"), c.z1);
        EXPECT_EQ(quantity("T4"), QStringLiteral("-"));   // tariff class 4
        // The colour rows are compared as a whole, order included. Colour 02 is missing from the
        // client's colour list, so its name is empty but its row and quantities stay.
        EXPECT_EQ(rows(goods.Mcs2, {"itemno", "icolor", "opiscolor", "k1", "k2"}), c.colours);
        // Every line carries colour rows: they add up to the item's quantity.
        EXPECT_EQ(QString::number(colourSum(QStringLiteral("C1"), "k")), c.c1);
    }
    // Size names from the item's size group; row 17 names no column; C2 has none.
    colours.fillList(goods.Mvlezizlez, goods.Mcs2, session(), year(), ColourMode::In, false);
    ASSERT_TRUE(goods.Mvlezizlez.locate(QStringLiteral("itemno"), QStringLiteral("C1")));
    EXPECT_EQ(F(goods.Mvlezizlez, "isize1")->asString(), QStringLiteral("S"));
    EXPECT_EQ(F(goods.Mvlezizlez, "isize2")->asString(), QStringLiteral("M"));
    // The last column stays empty, which shows that row 17 of the size group was dropped and not
    // pressed into column 16.
    EXPECT_EQ(F(goods.Mvlezizlez, "isize16")->asString(), QString());
    ASSERT_TRUE(goods.Mvlezizlez.locate(QStringLiteral("itemno"), QStringLiteral("C2")));
    EXPECT_EQ(F(goods.Mvlezizlez, "isize1")->asString(), QString());
}

TEST_F(ColourSizeTest, AnalysisYearToDateAndPeriod)
{
    // The period starts after the intake of 1 February, yet that intake must still count, because
    // kvlez and ksaldo run from 1 January. Only kizlez is held to the period.
    colours.fillAnalysis(goods.Mvlezizlez, goods.Mcs2, session(), period(QDate(2025, 2, 5), QDate(2025, 3, 31)));
    // Items: intake and balance since 1 January, issues of the period; N1 only went out.
    EXPECT_EQ(rows(goods.Mvlezizlez, {"itemno", "kvlez", "kizlez", "ksaldo"}),
              (QStringList{"C1 12 2 10", "C2 3 0 3", "T4 1 0 1", "X1 10 5 5", "S1 1 0 1", "Z1 2 2 0", "N1 0 1 -1"}));
    ASSERT_TRUE(goods.Mvlezizlez.locate(QStringLiteral("itemno"), QStringLiteral("C1")));
    // C1's documents are of 1, 10 and 15 February; the date shown is that of the transfer in, the
    // latest of them.
    EXPECT_EQ(F(goods.Mvlezizlez, "data")->asDate(), QDate(2025, 2, 15));

    data::MemTable& c = goods.Mcs2;
    // With no fields named, rows() still gives one empty text per row, so its size is the row
    // count: C1 in colour 01 and C2 in colour 02.
    EXPECT_EQ(rows(c, {}).size(), 2);
    ASSERT_TRUE(c.locate(QStringLiteral("itemno;icolor"), QVariantList{QStringLiteral("C1"), QStringLiteral("01")}));
    // Writes size columns 1 and 2 of a family as "5/7". The families are n for intake, k for
    // issues and s for the balance, so for each size n - k = s here: 5 - 2 = 3 and 7 - 0 = 7.
    auto sizes = [&c](const char* prefix) {
        return QString::number(c.fieldByName(QString::fromLatin1(prefix) + u'1')->asInteger()) + u'/'
               + QString::number(c.fieldByName(QString::fromLatin1(prefix) + u'2')->asInteger());
    };
    EXPECT_EQ(sizes("n"), QStringLiteral("5/7"));
    EXPECT_EQ(sizes("k"), QStringLiteral("2/0"));
    EXPECT_EQ(sizes("s"), QStringLiteral("3/7"));
    // Totals by the table's rule; the dates and the days to "now".
    EXPECT_EQ(F(c, "kvlez")->asInteger(), 12);
    EXPECT_EQ(F(c, "kizlez")->asInteger(), 2);
    EXPECT_EQ(F(c, "ksaldo")->asInteger(), 10);
    // Of C1's two intakes, 1 and 15 February, data1 holds the later one; data2 is the date of the
    // issue. With the clock at 25 February that gives 10 and 15 days.
    EXPECT_EQ(F(c, "data1")->asDate(), QDate(2025, 2, 15));
    EXPECT_EQ(F(c, "data2")->asDate(), QDate(2025, 2, 10));
    EXPECT_EQ(F(c, "den1")->asInteger(), 10);
    EXPECT_EQ(F(c, "den2")->asInteger(), 15);
    // C2's colour: no sale, so no date and 0 days; 400 days on, 0 too.
    ASSERT_TRUE(c.locate(QStringLiteral("itemno;icolor"), QVariantList{QStringLiteral("C2"), QStringLiteral("02")}));
    EXPECT_TRUE(F(c, "data2")->isNull());
    EXPECT_EQ(F(c, "den2")->asInteger(), 0);
    // From 15 February 2025 to 22 March 2026 is 400 days, and den1 then shows 0 instead of the
    // count. The table is not filled again, so the value has to follow the clock; the cursor is
    // moved away and back so that the row is read anew.
    shell.clock = [] { return QDateTime(QDate(2026, 3, 22), QTime(10, 0)); };
    c.first();
    ASSERT_TRUE(c.locate(QStringLiteral("itemno;icolor"), QVariantList{QStringLiteral("C1"), QStringLiteral("01")}));
    EXPECT_EQ(F(c, "den1")->asInteger(), 0);
}

TEST_F(ColourSizeTest, AnalysisFromJanuaryTakesTheYearsPassAndALaterStartItsOwn)
{
    struct Case {
        QDate d1;
        QStringList items;   // itemno kvlez kizlez ksaldo
        QString c1k;         // C1 colour 01: k1/k2
    };
    // Both periods end on 31 March and differ in their start. The issue of 10 February lies before
    // 15 February, so C1 turns from "12 2 10" into "12 0 10": intake and balance keep the year's
    // figures while issues follow the period. In the second case intake less issues therefore does
    // not equal the balance. X1 keeps 2 of its 5 issued for the same reason.
    const Case cases[] = {
        {QDate(2025, 1, 1), {"C1 12 2 10", "C2 3 0 3", "T4 1 0 1", "X1 10 5 5", "S1 1 0 1", "Z1 2 2 0", "N1 0 1 -1"},
         QStringLiteral("2/0")},
        {QDate(2025, 2, 15), {"C1 12 0 10", "C2 3 0 3", "T4 1 0 1", "X1 10 2 5", "S1 1 0 1", "Z1 2 0 0", "N1 0 0 -1"},
         QStringLiteral("0/0")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.d1.toString(Qt::ISODate).toStdString());
        colours.fillAnalysis(goods.Mvlezizlez, goods.Mcs2, session(), period(c.d1, QDate(2025, 3, 31)));
        EXPECT_EQ(rows(goods.Mvlezizlez, {"itemno", "kvlez", "kizlez", "ksaldo"}), c.items);
        data::MemTable& t = goods.Mcs2;
        ASSERT_TRUE(t.locate(QStringLiteral("itemno;icolor"), QVariantList{QStringLiteral("C1"), QStringLiteral("01")}));
        EXPECT_EQ(QString::number(F(t, "k1")->asInteger()) + u'/' + QString::number(F(t, "k2")->asInteger()), c.c1k);
        // Intake 5 + 7 = 12 and balance 3 + 7 = 10 are the same in both cases, because a later
        // start must change the k columns alone.
        EXPECT_EQ(F(t, "n1")->asInteger() + F(t, "n2")->asInteger(), 12);
        EXPECT_EQ(F(t, "s1")->asInteger() + F(t, "s2")->asInteger(), 10);
    }
}

TEST_F(ColourSizeTest, MatrixPrintsOnTheReviewTabOnly)
{
    window();
    // This choice sets the matrix to intake, which the print's second heading, opis2, confirms
    // below.
    page->RadioButton19->setChecked(true);
    page->Button179Click();
    const QString text = previewText();
    EXPECT_TRUE(text.contains(QStringLiteral("Влез - излез за магацин"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Црна")));
    EXPECT_TRUE(text.contains(QStringLiteral("Меѓузбир:")));
    EXPECT_EQ(F(reps->Mtemp, "opis2")->asString(), QStringLiteral("Влез"));
    page->Button194Click();
    EXPECT_TRUE(previewText().contains(QStringLiteral("Анализа на влез, излез и состојба")));
    // Another tab in front: the tables fill, nothing new is shown.
    w->PG1->setCurrentWidget(w->TabSheet2);
    page->Button179Click();
    EXPECT_TRUE(previewText().contains(QStringLiteral("Анализа на влез, излез и состојба")));
    EXPECT_GT(goods.Mcs2.recordCount(), 0);

    // A period box without a date: the message, nothing refilled.
    uiScope->dialogs().clearShown();
    // 31 February has the form of a date but is none. Mcs2 is emptied first, so that a count of 0
    // afterwards proves that the refused commands did not fill it.
    reviews->ME1->setText(QStringLiteral("31-02-2025"));
    goods.Mcs2.emptyTable();
    page->Button194Click();
    // The lot command reads the same period boxes, so it refuses too: two clicks, two messages.
    page->Button120Click();
    EXPECT_EQ(uiScope->dialogs().messages(),
              (QStringList{QStringLiteral("Невалиден датум !"), QStringLiteral("Невалиден датум !")}));
    EXPECT_EQ(goods.Mcs2.recordCount(), 0);
}

// ---------------------------------------------------------------- serials

class SerialListTest : public FineListsTest {
protected:
    void SetUp() override
    {
        FineListsTest::SetUp();
        // The second flag makes the client one that keeps serial numbers; with 0 the list comes
        // out empty, as the window test shows at its end.
        clientFlags(0, 1);
        // SB1: three serial numbers received, classes 1, 2, 2.
        // SB2: received and issued (in = out), its number still counts 1.
        // SB3: one number issued without being received (-1).
        item("SB1", "G1", 1, 0, "0", "0");
        item("SB2", "G1", 1, 0, "0", "0");
        item("SB3", "G2", 1, 0, "0", "0");
        document(QStringLiteral("A"), QStringLiteral("prd"), 3, QDate(2025, 3, 1), {{"SB1", "3", "100"}});
        serial("S-001", 1, 0, 1);
        serial("S-002", 1, 0, 2);
        serial("S-003", 1, 0, 2);
        document(QStringLiteral("A"), QStringLiteral("prd"), 4, QDate(2025, 3, 1), {{"SB2", "1", "50"}});
        serial("S-020", 1, 0, 1);
        // No serial() follows this issue, so S-020 keeps a balance of 1 although SB2's quantity is
        // back to 0.
        document(QStringLiteral("A"), QStringLiteral("isk"), 3, QDate(2025, 3, 2), {{"SB2", "1", "50"}});
        document(QStringLiteral("A"), QStringLiteral("isk"), 4, QDate(2025, 3, 2), {{"SB3", "1", "7"}});
        serial("S-030", 0, 1, 1);
    }
};

TEST_F(SerialListTest, FiltersAndTheItemsFirstRow)
{
    struct Case {
        const char* name;
        SerialFilter sf;
        QStringList expected;   // itemno sbroj sbk klasa zbr ksaldo
    };
    // SB1 has three numbers, so its first row carries zbr 3 and ksaldo 3, and its later rows leave
    // itemno and zbr empty and ksaldo 0. With class 2 the first row moves to S-002 and zbr drops
    // to 2, while ksaldo stays the item's whole quantity. SB2 has a balance of 0 and is not
    // listed. S-030 was stored with class 1 but had no intake, and shows class 0.
    const Case cases[] = {
        {"every class; the item's fields on its first row", {},
         {"SB1 S-001 1 1 3 3", " S-002 1 2  0", " S-003 1 2  0", "SB3 S-030 -1 0 -1 -1"}},
        {"class 2 only, zbr counts them", {2, true, true, true}, {"SB1 S-002 1 2 2 3", " S-003 1 2  0"}},
        {"\"=1\" unticked: only the negative number", {0, false, true, true}, {"SB3 S-030 -1 0 -1 -1"}},
        {"nothing passes", {0, false, false, true}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        lists.fillSerialList(goods.Mvlezizlez, session(), year(), c.sf);
        EXPECT_EQ(rows(goods.Mvlezizlez, {"itemno", "sbroj", "sbk", "klasa", "zbr", "ksaldo"}), c.expected);
    }
    // The class box: a number, else every class.
    EXPECT_EQ(serialClass(QStringLiteral(" 2 ")), 2);
    EXPECT_EQ(serialClass(QStringLiteral("x")), 0);
}

TEST_F(SerialListTest, OneGroupedPassGivesWhatTheItemRefillGives)
{
    // One query pass collects the serial balances of the whole warehouse, keyed by item. The loop
    // below asks for the same items one at a time over the same dates, so the two ways can be
    // compared.
    const auto stock = goods::warehouseSerialStock(db(), kcg(), session().kn_pgr(), QStringLiteral("A"),
                                                   QDate(2025, 1, 1), QDate(2025, 12, 31));
    for (const char* itemno : {"SB1", "SB2", "SB3"}) {
        goods.serialBalances(QLatin1String(itemno), QStringLiteral("A"), QDate(2025, 1, 1), QDate(2025, 12, 31));
        QStringList single;
        for (goods.Mvi_sb.first(); !goods.Mvi_sb.eof(); goods.Mvi_sb.next())
            single << F(goods.Mvi_sb, "sbroj")->asString() + u' ' + F(goods.Mvi_sb, "kol")->asCurrency().toString(0)
                          + u' ' + F(goods.Mvi_sb, "klasa")->asString();
        QStringList grouped;
        for (const goods::SerialBalance& b : stock.value(QLatin1String(itemno)))
            grouped << b.sbroj + u' ' + b.kol.toString(0) + u' ' + QString::number(b.klasa);
        // Number, quantity, class and order must all agree. SB3 brings in a negative quantity, and
        // SB2 a number that outlives its item's stock.
        EXPECT_EQ(grouped, single) << itemno;
    }
}

TEST_F(SerialListTest, WindowPrintsExportsSearchesAndKnowsClientsWithoutSerials)
{
    window();
    // S-003 has class 2 and S-001 class 1, so the class box decides which of them reaches the
    // print.
    page->Edit77->setText(QStringLiteral("2"));
    page->Button86Click();
    QString text = previewText();
    EXPECT_TRUE(text.contains(QStringLiteral("Залиха по сериски броеви"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("S-003")));
    EXPECT_FALSE(text.contains(QStringLiteral("S-001")));

    // "во Excel": the workbook read back.
    test::RecordingDesktop desktop;
    office::ScopedDesktop scoped(desktop);
    // Class 0 brings back all classes, otherwise S-001 would be missing from the workbook's first
    // row.
    page->Edit77->setText(QStringLiteral("0"));
    // The same button now writes a workbook instead of a print, and the status bar then holds the
    // file's path.
    reviews->CheckBox34->setChecked(true);
    page->Button86Click();
    const QString path = w->StatusBar1->currentMessage();
    ASSERT_TRUE(path.endsWith(QStringLiteral("Kovra_VlezIzlez_SB.xlsx"))) << path.toStdString();
    office::SheetReader sheet = office::SheetReader::fromXlsx(path);
    EXPECT_EQ(sheet.text(1, 2), QStringLiteral("ВЛЕЗ ИЗЛЕЗ за магацин A Магацин A"));
    EXPECT_EQ(sheet.text(2, 2), QStringLiteral("01-01-2025 31-12-2025"));
    EXPECT_EQ(sheet.text(4, 8), QStringLiteral("Сериски број"));
    // Headings stand in row 4 and data starts in row 5. SB1 takes rows 5 to 7 with its three
    // numbers, so SB3 with its -1 is in row 8.
    EXPECT_EQ(sheet.text(5, 1), QStringLiteral("SB1"));
    EXPECT_EQ(sheet.text(5, 8), QStringLiteral("S-001"));
    EXPECT_DOUBLE_EQ(sheet.number(5, 4), 3.0);
    EXPECT_DOUBLE_EQ(sheet.number(8, 12), -1.0);
    reviews->CheckBox34->setChecked(false);

    // The search: no hit, a message and no grid.
    uiScope->dialogs().clearShown();
    page->Edit17->setText(QStringLiteral("NEMA"));
    page->Edit17Exit();
    EXPECT_EQ(uiScope->dialogs().messages(), QStringList{QStringLiteral("Nema izbor !")});
    EXPECT_TRUE(w->DBGrid59->isHidden());

    // A client that keeps no serial numbers: an empty list, said so.
    clientFlags(0, 0);
    page->Button86Click();
    // The earlier fill left rows in this table. The command must clear them, or the old list would
    // look like the answer for a client without serial numbers.
    EXPECT_EQ(goods.Mvlezizlez.recordCount(), 0);
    EXPECT_EQ(w->StatusBar1->currentMessage(), QStringLiteral("Клиентот не води сериски броеви"));
}

// ---------------------------------------------------------------- lots

class LotListTest : public FineListsTest {
protected:
    void SetUp() override
    {
        FineListsTest::SetUp();
        // L1 (18%): lot L1 received 10 and issued 4 (4 into work order RN-1);
        // lot L2 only carried in from B; lot L3 received 2 and issued 2.
        item("L1", "G1", 1, 0, "0", "0");
        document(QStringLiteral("A"), QStringLiteral("prd"), 5, QDate(2025, 4, 1), {{"L1", "10", "2"}});
        lastLine("lot", QStringLiteral("L1"));
        lastLine("ec", QStringLiteral("2026-01"));
        document(QStringLiteral("A"), QStringLiteral("isk"), 5, QDate(2025, 4, 2), {{"L1", "4", "2"}});
        lastLine("lot", QStringLiteral("L1"));
        // The order number is put on the document's head after it is written; the print of lots
        // used in work orders finds RN-1 through this issue.
        db().exec(QStringLiteral("update dok1 set orderno='RN-1' where (dok='isk') and (broj=5)"));
        document(QStringLiteral("B"), QStringLiteral("pren"), 5, QDate(2025, 4, 3), {{"L1", "3", "2"}},
                 QStringLiteral("A"));
        lastLine("lot", QStringLiteral("L2"));
        document(QStringLiteral("A"), QStringLiteral("prd"), 6, QDate(2025, 4, 4), {{"L1", "2", "2"}});
        lastLine("lot", QStringLiteral("L3"));
        document(QStringLiteral("A"), QStringLiteral("isk"), 6, QDate(2025, 4, 5), {{"L1", "2", "2"}});
        lastLine("lot", QStringLiteral("L3"));
    }
    QStringList lotRows()
    {
        QStringList out;
        // The base fixture's items are in the list too, so the rows are held to item L1. The space
        // in the prefix ends the item code, so that a longer code starting with L1 does not match.
        for (const QString& r : rows(goods.Mvlezizlez, {"itemno", "lot", "kvlez", "kizlez", "ksaldo", "saldo"}))
            if (r.startsWith(QStringLiteral("L1 ")))
                out << r;
        return out;
    }
};

TEST_F(LotListTest, RunsZeroRuleAndFilters)
{
    StockListFilter noVat18 = year();
    noVat18.vat18 = false;
    struct Case {
        const char* name;
        // All cases write into the same table, so a fill is stored as a function and run just
        // before its own comparison.
        std::function<void()> fill;
        QStringList expected;   // itemno lot in out balance value
    };
    // The price is 2, so lot L1 is 10 - 4 = 6 worth 12, L2 is 3 worth 6, and L3 is 2 - 2 = 0. Both
    // ends of the period count: the transfer of 3 April stays in a list up to that day, and L3, of
    // 4 and 5 April, falls out. A later start cuts intake and balance as well, unlike in the
    // colour analysis, so from 4 April just L3 is left.
    const Case cases[] = {
        {"by item and lot; a lot carried in is intake",
         [&] { lists.fillLotList(goods.Mvlezizlez, session(), year(), false); },
         {"L1 L1 10 4 6 12", "L1 L2 3 0 3 6", "L1 L3 2 2 0 0"}},
        {"\"#0\" leaves out a lot fully issued",
         [&] { lists.fillLotList(goods.Mvlezizlez, session(), year(), true); }, {"L1 L1 10 4 6 12", "L1 L2 3 0 3 6"}},
        {"VAT class 18% unticked", [&] { lists.fillLotList(goods.Mvlezizlez, session(), noVat18, false); }, {}},
        {"a period to 3 April: the documents and the transfer in of later days left out",
         [&] { lists.fillLotList(goods.Mvlezizlez, session(), period(QDate(2025, 1, 1), QDate(2025, 4, 3)), false); },
         {"L1 L1 10 4 6 12", "L1 L2 3 0 3 6"}},
        {"a period from 4 April: the earlier documents and the transfer in left out",
         [&] { lists.fillLotList(goods.Mvlezizlez, session(), period(QDate(2025, 4, 4), QDate(2025, 12, 31)), false); },
         {"L1 L3 2 2 0 0"}},
        {"\"Лот\" with no lot: every lot",
         [&] { lists.fillLotsByLot(goods.Mvlezizlez, session(), year(), QString(), false); },
         {"L1 L1 10 4 6 12", "L1 L2 3 0 3 6", "L1 L3 2 2 0 0"}},
        {"\"Лот\" with a lot typed",
         [&] { lists.fillLotsByLot(goods.Mvlezizlez, session(), year(), QStringLiteral("L2"), false); },
         {"L1 L2 3 0 3 6"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.fill();
        EXPECT_EQ(lotRows(), c.expected);
    }
    // The lot typed is a value, never SQL.
    EXPECT_EQ(lists.fillLotsByLot(goods.Mvlezizlez, session(), year(), QStringLiteral("L1' or '1'='1"), false), 0);
    // A run with four zero amounts is hidden even with the zero filter off. That differs from lot
    // L3, whose balance is 0 but which had 2 in and 2 out and is shown.
    EXPECT_FALSE(lotRunShown(Currency(), Currency(), Currency(), Currency(), false));
}

TEST_F(LotListTest, WindowPrintsTheLotListsAndTheWorkOrders)
{
    window();
    page->Button120Click();
    QString text = previewText();
    EXPECT_TRUE(text.contains(QStringLiteral("Влез - излез за магацин по лотови"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("L2")));
    EXPECT_TRUE(text.contains(QStringLiteral("Вкупно:")));

    page->Edit34->setText(QStringLiteral("L1"));
    // With a lot typed the list shrinks to that lot, so the whole table has one row and the title
    // names it.
    page->Label232Click();
    EXPECT_EQ(goods.Mvlezizlez.recordCount(), 1);
    EXPECT_TRUE(previewText().contains(QStringLiteral("Лот: L1")));

    page->Label494Click();
    text = previewText();
    EXPECT_TRUE(text.contains(QStringLiteral("УПОТРЕБЕН ЛОТ ВО РАБОТНИ НАЛОЗИ"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("RN-1")));
}

// ---------------------------------------------------------------- positions

TEST_F(FineListsTest, PositionsWithinATinyBalanceAreLeftOut)
{
    // P1 received on A (5) and on B (0.0005); the other items have no position.
    item("P1", "G1", 1, 0, "0", "0");
    document(QStringLiteral("A"), QStringLiteral("prd"), 7, QDate(2025, 5, 1), {{"P1", "5", "1"}});
    lastLine("poz1", QStringLiteral("A"));
    // The item has two positions, and 0.0005 on B is not zero but small enough to be taken as
    // rounding, so B must not appear.
    document(QStringLiteral("A"), QStringLiteral("prd"), 8, QDate(2025, 5, 1), {{"P1", "0.0005", "1"}});
    lastLine("poz1", QStringLiteral("B"));
    // Gives all lines a citemno such as "1#1#P1". It runs after the last document, so that the new
    // lines get theirs too.
    db().exec(QStringLiteral("update dok2 set citemno=concat('1#1#', itemno)"));
    // The two orders sort the same rows, and the tiny balance has to be dropped in both, so one
    // expected list serves for both.
    for (PositionOrder order : {PositionOrder::ByItem, PositionOrder::ByPosition}) {
        fillPositionList(db(), goods.Mvlezizlez, session(), QStringLiteral("A"), QDate(2025, 1, 1),
                         QDate(2025, 12, 31), order);
        QStringList positions;
        for (const QString& r : rows(goods.Mvlezizlez, {"itemno", "poz1", "ksaldo"}))
            if (r.startsWith(QStringLiteral("P1 ")))
                positions << r;
        EXPECT_EQ(positions, QStringList{QStringLiteral("P1 A 5")});
    }
}

} // namespace
} // namespace kovra::stockreports::testing
