// The review tab's stock list, groups and commands, and the admin page's
// stock-cache tools, on the material-records window driven headless.

#include "data/fields.h"
#include "goods/f_vi.h"
#include "goods/finance/dm1_matfin.h"
#include "ledger/reports/reps.h"
#include "office/sheet_reader.h"
#include "stockreports/f_vi_stockreviews.h"
#include "stockreports_fixture.h"
#include "support/recording_desktop.h"
#include "support/ui_harness.h"

namespace kovra::stockreports::testing {
namespace {

using core::Currency;
using data::F;

// Drives the review page through its own boxes, grids and buttons, and checks the resulting
// tables, messages, previews and workbooks. choose() makes a warehouse current and loads its stock
// list and groups, so it comes before most commands. The stock list reads the cache table zaliha,
// which starts empty; a test that needs stock rebuilds it first, by rebuild() or by the page's own
// button. The preview form is shared through the global ledger::f_reps, which SetUp() sets and
// TearDown() clears.
class StockReviewsWindowTest : public StockReportsTest {
protected:
    void SetUp() override
    {
        StockReportsTest::SetUp();
        db().exec(QStringLiteral("update mag set mag_opis=concat('Магацин ', mag)"));
        // Fixes the time, so results do not change with the day of the run. It is the day
        // rebuild() uses as well, later than all documents of the fixture.
        shell.clock = [] { return QDateTime(QDate(2025, 3, 15), QTime(10, 0)); };
        uiScope = std::make_unique<test::UiScope>();
        // Messages are recorded instead of waiting for an answer, and a test can then read the
        // last one.
        uiScope->dialogs().recordMessages();
        reps = std::make_unique<ledger::Tf_reps>();
        ledger::f_reps = reps.get();
        w = std::make_unique<goods::Tf_vi>(shell, clients, ledger, goods, matfin);
        page = new StockReviewsPage(*w, dm, goods, reports, shell);
        page->ME1->setText(QStringLiteral("01-01-2025"));
        page->ME2->setText(QStringLiteral("31-12-2025"));
        if (!goods.Qmag.isActive())
            goods.Qmag.open();
    }
    void TearDown() override
    {
        // The window is released before the form and the UI scope it was built with.
        w.reset();
        ledger::f_reps = nullptr;
        reps.reset();
        uiScope.reset();
        StockReportsTest::TearDown();
    }
    void choose(const char* mag)
    {
        ASSERT_TRUE(goods.Qmag.locate(QStringLiteral("mag"), QLatin1String(mag)));
        // Moving Qmag comes first: this call loads the list and the groups for the warehouse that
        // is current at that moment.
        page->postavi_lager();
    }
    // "grp count mark" per row of the group table.
    QStringList groups()
    {
        QStringList rows;
        data::MemTable& g = reports.Qmgrupi;
        // Reads by row number through the grid and leaves the current record alone, because the
        // selection tests go on to check or use that position.
        for (int r = 0; r < g.recordCount(); ++r)
            rows << QStringLiteral("%1 %2 %3")
                        .arg(page->DBGrid60->valueAt(r, QStringLiteral("grp")).toString())
                        .arg(page->DBGrid60->valueAt(r, QStringLiteral("kolku2")).toInt())
                        .arg(page->DBGrid60->valueAt(r, QStringLiteral("dane")).toInt());
        return rows;
    }
    qint64 cacheRows() { return count("select count(*) from zaliha"); }

    ledger::Dm1OpenItems openitems2{test::db()};
    goods::Dm1MatFin matfin{test::db(), shell, openitems2};
    std::unique_ptr<test::UiScope> uiScope;
    std::unique_ptr<ledger::Tf_reps> reps;
    std::unique_ptr<goods::Tf_vi> w;
    StockReviewsPage* page = nullptr;
};

TEST_F(StockReviewsWindowTest, FullRebuildNeedsTheWholeDocumentPermission)
{
    shell.setWholeDocument(false);
    page->Button6Click();
    EXPECT_EQ(w->StatusBar1->currentMessage(), QStringLiteral("Потребна е дозвола за корекција на цел документ"));
    // A refusal must come before any work: the cache is as empty as at the start.
    EXPECT_EQ(cacheRows(), 0);

    shell.setWholeDocument(true);
    page->Button6Click();
    // Z1 has no row because its balance is 0, and S1 none because it is a service.
    EXPECT_EQ(cacheRows(), 4);   // A: X1, T4, N1; B: X1
    // The rebuild walks through the warehouses and stops past the last one, so the test has to
    // choose A again before it goes on.
    EXPECT_TRUE(goods.Qmag.eof());

    // The deletion of the current warehouse's rows asks the same.
    choose("A");
    shell.setWholeDocument(false);
    page->Button27Click();
    EXPECT_EQ(cacheRows(), 4);
    shell.setWholeDocument(true);
    page->Button27Click();
    EXPECT_EQ(count("select count(*) from zaliha where mag='A'"), 0);
    // The deletion is limited to the current warehouse.
    EXPECT_EQ(count("select count(*) from zaliha where mag='B'"), 1);
    // The list on screen is emptied too, not just the table behind it.
    EXPECT_FALSE(data::hasRows(dm.Qnazaliha));
}

TEST_F(StockReviewsWindowTest, StockListAndGroupSelection)
{
    rebuild(QStringLiteral("A"));
    rebuild(QStringLiteral("B"));
    // Set before the warehouse is chosen, so that the loaded list can open on this item.
    goods.postaviPart(QStringLiteral("N1"));
    choose("A");
    EXPECT_EQ(F(dm.Qnazaliha, "itemno")->asString(), QStringLiteral("N1"));   // on the current item
    EXPECT_EQ(F(dm.Qnazaliha, "grupa_opis")->asString(), QStringLiteral("Резервни"));
    // G1 counts X1 and T4: tariff class 4 is included here, unlike in the list over the movement
    // sums. G2 is missing since neither of its items has a cached row.
    EXPECT_EQ(groups(), (QStringList{"G1 2 0", "G3 1 0"}));

    // A click on the selection column marks the row; the list goes to the
    // group's first item.
    reports.Qmgrupi.setRecNo(2);
    // Row 2 is G3. The click marks it, and the grid then reports column 2 as selected.
    page->DBGrid60CellClick(3);
    EXPECT_EQ(groups(), (QStringList{"G1 2 0", "G3 1 1"}));
    EXPECT_EQ(page->DBGrid60->selectedColumn(), 2);
    reports.Qmgrupi.setRecNo(1);
    // A click on another column moves the stock list to G1 but leaves the marks as they were.
    page->DBGrid60CellClick(1);
    EXPECT_EQ(groups(), (QStringList{"G1 2 0", "G3 1 1"}));
    EXPECT_EQ(F(dm.Qnazaliha, "grp")->asString(), QStringLiteral("G1"));

    // Title clicks: one marked clears all, then all are marked.
    page->DBGrid60TitleClick();
    EXPECT_EQ(groups(), (QStringList{"G1 2 0", "G3 1 0"}));
    page->DBGrid60TitleClick();
    EXPECT_EQ(groups(), (QStringList{"G1 2 1", "G3 1 1"}));
    EXPECT_EQ(reports.Qmgrupi.recNo(), 1);

    // Another warehouse: its groups, none marked.
    choose("B");
    EXPECT_EQ(groups(), QStringList{"G1 1 0"});
}

TEST_F(StockReviewsWindowTest, PriceListByTheBoxesPriceGroup)
{
    // No rebuild is needed: the price list takes prices from the items, so S1 is listed although
    // the cache is empty.
    choose("A");
    struct Case {
        const char* edit26;
        QStringList marked;
        QStringList expected;
    } cases[] = {
        {"1", {}, {"X1 100.00", "T4 50.00", "S1 70.00", "N1 40.00"}},   // Z1 at 0 left out
        {"3", {}, {"X1 130.00"}},
        {"6", {}, {"X1 100.00", "T4 50.00", "S1 70.00", "N1 40.00"}},
        {"1", {"G2"}, {"S1 70.00"}},
    };
    for (const Case& k : cases) {
        // Writes the mark of each row anew, so that marks from the case before do not stay.
        for (reports.Qmgrupi.first(); !reports.Qmgrupi.eof(); reports.Qmgrupi.next()) {
            reports.Qmgrupi.edit();
            F(reports.Qmgrupi, "dane")->setAsInteger(k.marked.contains(F(reports.Qmgrupi, "grp")->asString()) ? 1 : 0);
            reports.Qmgrupi.post();
        }
        // The groups come from cached stock, so G2 may have no row to mark and gets one for the
        // case.
        if (!k.marked.isEmpty() && !reports.Qmgrupi.locate(QStringLiteral("grp"), k.marked.first())) {
            reports.Qmgrupi.append();   // a group without stock here, marked for the case
            F(reports.Qmgrupi, "grp")->setAsString(k.marked.first());
            F(reports.Qmgrupi, "dane")->setAsInteger(1);
            reports.Qmgrupi.post();
        }
        page->Edit26->setText(QLatin1String(k.edit26));
        page->Label230Click();
        QStringList rows;
        for (goods.Mvlezizlez.first(); !goods.Mvlezizlez.eof(); goods.Mvlezizlez.next())
            rows << F(goods.Mvlezizlez, "itemno")->asString() + u' ' + F(goods.Mvlezizlez, "cena")->asCurrency().toString(2);
        // Only X1 has a price in cena3, so group 3 lists one item. Group 6 names no column and
        // gives the same list as group 1.
        EXPECT_EQ(rows, k.expected) << k.edit26;
    }
    // The preview is that of the last case, with G2 marked, which is why the text is searched for
    // S1.
    ASSERT_NE(reps->lastPreview(), nullptr);
    const QString text = reps->lastPreview()->report().pageText(0).join(u'\n');
    EXPECT_TRUE(text.contains(QStringLiteral("Ценовник")));
    EXPECT_TRUE(text.contains(QStringLiteral("Артикал S1")));
}

TEST_F(StockReviewsWindowTest, FinancialCardOfTheWarehouse)
{
    // Separate warehouses keep the fixture's February documents out of the card.
    warehouse(QStringLiteral("F"));
    warehouse(QStringLiteral("G"));
    // SetUp() named the warehouses before F and G existed. The name is built from mag, so running
    // this twice does not double the prefix.
    db().exec(QStringLiteral("update mag set mag_opis=concat('Магацин ', mag)"));
    // Reopened so that the query holds the two new rows with their names.
    goods.Qmag.close();
    goods.Qmag.open();
    document(QStringLiteral("F"), QStringLiteral("prd"), 1, QDate(2025, 4, 1), {{"X1", "1", "1000"}});
    document(QStringLiteral("F"), QStringLiteral("isk"), 1, QDate(2025, 4, 2), {{"X1", "1", "400.40"}});
    document(QStringLiteral("F"), QStringLiteral("pren"), 1, QDate(2025, 4, 3), {{"X1", "1", "100"}}, QStringLiteral("G"));
    document(QStringLiteral("F"), QStringLiteral("prd"), 2, QDate(2025, 4, 4), {{"X1", "1", "0"}});   // no value
    auto listing = [this] {
        QStringList rows;
        data::MemTable& t = dm.Mvlezizlez_fin;
        for (t.first(); !t.eof(); t.next())
            rows << QStringLiteral("%1 %2 %3 %4 %5")
                        .arg(F(t, "dok")->asString(), F(t, "mag12")->asString(),
                             F(t, "dolguva")->asCurrency().toString(2), F(t, "pobaruva")->asCurrency().toString(2),
                             F(t, "saldo")->asCurrency().toString(2));
        return rows;
    };

    choose("F");
    page->Label366Click();
    // The balance runs from row to row: 1000 - 400.40 = 599.60, then 599.60 - 100 = 499.60. A
    // transfer names the other warehouse, and the document without value gets no row.
    EXPECT_EQ(listing(), (QStringList{"prd  1000.00 0.00 1000.00", "isk  0.00 400.40 599.60", "pren G 0.00 100.00 499.60"}));
    ASSERT_NE(reps->lastPreview(), nullptr);
    const QString text = reps->lastPreview()->report().pageText(0).join(u'\n');
    EXPECT_TRUE(text.contains(QStringLiteral("Финансиски влез - излез за магацин")));
    EXPECT_TRUE(text.contains(QStringLiteral("499.60")) || text.contains(QStringLiteral("499,60")));

    choose("G");
    page->Label366Click();
    // The same transfer seen from the receiver: a debit of 100, with F as the other side.
    EXPECT_EQ(listing(), QStringList{"pren F 100.00 0.00 100.00"});

    // To the workbook: whole numbers.
    test::RecordingDesktop desktop;
    office::ScopedDesktop scoped(desktop);
    choose("F");
    page->CheckBox34->setChecked(true);
    page->Label366Click();
    const QString path = w->StatusBar1->currentMessage();
    ASSERT_TRUE(path.endsWith(QStringLiteral("Kovra_Magacinska_finansiska_kartica.xlsx"))) << path.toStdString();
    office::SheetReader sheet = office::SheetReader::fromXlsx(path);
    EXPECT_EQ(sheet.text(1, 2), QStringLiteral("ВЛЕЗ ИЗЛЕЗ за магацин F Магацин F"));
    EXPECT_EQ(sheet.text(4, 8), QStringLiteral("Долгува"));
    EXPECT_EQ(sheet.text(5, 8), QStringLiteral("1000"));
    // 400.40 is written without its decimals.
    EXPECT_EQ(sheet.text(6, 9), QStringLiteral("400"));
    EXPECT_EQ(sheet.text(7, 9), QStringLiteral("100"));
    // The three documents fill rows 5 to 7; the one without value is left out here too.
    EXPECT_TRUE(sheet.isEmpty(8, 1));

    // A period box without a date runs nothing.
    page->CheckBox34->setChecked(false);
    page->ME1->setText(QStringLiteral("32-13-2025"));
    page->Label366Click();
    EXPECT_EQ(uiScope->dialogs().messages().last(), QStringLiteral("Невалиден датум !"));
    // The three rows of the previous run for F are still there, so the invalid date stopped the
    // command before the table was touched.
    EXPECT_EQ(listing().size(), 3);
}

TEST_F(StockReviewsWindowTest, WarehousesThatHoldTheCurrentItem)
{
    rebuild(QStringLiteral("A"));
    rebuild(QStringLiteral("B"));
    // Only reserved in P1: not listed.
    db().exec(data::Sql("insert into zaliha (knig, client, godina, mag, itemno, kolicina, rezerv, kcg, kcgm, kcgi, kcgmi, cmag)"
                        " values (1, 1, 2025, 'P1', 'X1', 0, 3, ?, ?, ?, ?, '1#1#P1')",
                        {kcg(), kcg() + QStringLiteral("#P1"), kcg() + QStringLiteral("#X1"), kcg() + QStringLiteral("#P1#X1")}));
    choose("A");
    // The click below acts on the current row of the stock list, so that has to be X1.
    ASSERT_TRUE(dm.Qnazaliha.locate(QStringLiteral("itemno"), QStringLiteral("X1")));
    page->DBGrid12CellClick();   // the panel collapsed: nothing open
    // The click makes X1 the current item even though the panel is collapsed.
    EXPECT_EQ(goods.Qparts.fieldByName(QStringLiteral("itemno"))->asString(), QStringLiteral("X1"));
    EXPECT_FALSE(goods.Qkajgoima.isActive());
    // Opening the panel runs the query for the current item; closing it at the end of the test
    // closes the query again.
    page->CategoryPanel2->setChecked(true);
    QStringList mags;
    for (goods.Qkajgoima.first(); !goods.Qkajgoima.eof(); goods.Qkajgoima.next())
        mags << F(goods.Qkajgoima, "mag")->asString();
    EXPECT_EQ(mags, (QStringList{"A", "B"}));

    // "R": the item rebuilt in the warehouses that hold it.
    document(QStringLiteral("B"), QStringLiteral("prd"), 1, QDate(2025, 3, 1), {{"X1", "3", "1"}});
    page->Button108Click();
    // The rebuild has to leave the query open for this search.
    ASSERT_TRUE(goods.Qkajgoima.locate(QStringLiteral("mag"), QStringLiteral("B")));
    // B held 2 from the transfer; with the 3 just received the rebuilt quantity is 5.
    EXPECT_EQ(F(goods.Qkajgoima, "kolicina")->asCurrency(), c("5"));
    page->CategoryPanel2->setChecked(false);
    EXPECT_FALSE(goods.Qkajgoima.isActive());
}

} // namespace
} // namespace kovra::stockreports::testing
