// The sales analysis, the purchase analysis and the value over time on the
// material-records window, driven headless.

#include "books/dm6_books.h"
#include "goods/f_vi.h"
#include "goods/finance/dm1_matfin.h"
#include "goods/reports/dm1_goods_invoices.h"
#include "goods/reports/dm1_goods_reports.h"
#include "ledger/openitems/dm1_openitems.h"
#include "salesanalysis_fixture.h"
#include "stockreports/dm1_stockreports.h"
#include "stockreports/dm3_stockreports.h"
#include "stockreports/f_vi_analysis.h"
#include "stockreports/f_vi_salesanalysis.h"
#include "support/ui_harness.h"
#include "ui/chartview.h"

#include <QHeaderView>

namespace kovra::stockreports::testing {
namespace {

// The pages on the material-records window driven headless.
class SalesWindowTest : public SalesAnalysisTest {
protected:
    void SetUp() override
    {
        SalesAnalysisTest::SetUp();
        // The scope exists before the window, and messages are recorded so that a test can read
        // their text.
        uiScope = std::make_unique<test::UiScope>();
        uiScope->dialogs().recordMessages();
        w = std::make_unique<goods::Tf_vi>(shell, clients, ledger, goods, matfin);
        // The page works on this fixture's data modules. Dm3 and the books are passed as
        // functions, so they are fetched when asked for.
        analysisPage = new AnalysisPage(*w, dm, goods, reports, shell,
                                        {&invoices, &ledger, [this]() -> Dm3StockReports& { return dm3; },
                                         [this]() -> books::Dm6Books& { return books; }});
        // The sales page is looked up on the window after the analysis page has been built there.
        // The result can be null, so the first test asserts it.
        page = SalesAnalysisPage::of(*w);
        // Closing and opening reads the warehouse list afresh from the database. The chart test
        // later has to find M in it.
        goods.Qmag.close();
        goods.Qmag.open();
    }
    // The window goes first, while the data modules and the dialog scope it works with still
    // exist. The base fixture is torn down last.
    void TearDown() override
    {
        w.reset();
        uiScope.reset();
        SalesAnalysisTest::TearDown();
    }

    // Members are built in the order of declaration, and each module here takes references to
    // earlier ones: reports needs openitems, and dm needs reports. Moving them would pass on
    // objects that are not yet built.
    ledger::Dm1OpenItems openitems{test::db()};
    goods::Dm1GoodsReports reports{test::db(), shell, openitems};
    Dm1StockReports dm{test::db(), shell, goods, reports};
    Dm3StockReports dm3{test::db(), shell};
    books::Dm6Books books{test::db(), shell};
    goods::Dm1GoodsInvoices invoices{test::db(), shell};
    ledger::Dm1OpenItems openitems2{test::db()};
    goods::Dm1MatFin matfin{test::db(), shell, openitems2};
    std::unique_ptr<test::UiScope> uiScope;
    std::unique_ptr<goods::Tf_vi> w;
    // Plain pointers that nothing here deletes. They belong to the window's pages and must not be
    // used once w has been reset.
    AnalysisPage* analysisPage = nullptr;
    SalesAnalysisPage* page = nullptr;
};

TEST_F(SalesWindowTest, BusinessUnitClickNarrowsDetailAndRefreshKeepsIt)
{
    sales();
    ASSERT_NE(page, nullptr);
    page->Button157Click();
    EXPECT_EQ(rows(page->lists.Mizlezni_fir, {"fir_ime"}), (QStringList{"Алфа", "Бета", "Гама"}));
    // click() sends the signals that a user's click would send, so the unit list is opened and
    // shown by the page itself.
    page->CheckBox84->click();
    EXPECT_FALSE(page->DBGrid143->isHidden());
    EXPECT_EQ(rows(page->lists.Mizlezni_ded, {"firdel"}), (QStringList{"1", "2"}));
    // The handler works from the current record, so the table is first moved to unit 2, whose only
    // item is C.
    page->lists.Mizlezni_ded.last();
    page->DBGrid143CellClick();
    EXPECT_EQ(rows(page->lists.Mizlezni_mat, {"itemno"}), QStringList{"C"});
    // The unit narrows the details only, and the list of buyers stays whole.
    EXPECT_EQ(page->lists.Mizlezni_fir.recordCount(), 3);
    // "Рефреш" keeps the unit while its box stays ticked.
    page->Button157Click();
    EXPECT_EQ(rows(page->lists.Mizlezni_mat, {"itemno"}), QStringList{"C"});
    EXPECT_EQ(rows(page->lists.Mizlezni_doks, {"broj"}), QStringList{"5"});
    // Unticked, the next "Рефреш" lists every unit's items again.
    page->CheckBox84->click();
    EXPECT_TRUE(page->DBGrid143->isHidden());
    page->Button157Click();
    EXPECT_EQ(rows(page->lists.Mizlezni_mat, {"itemno"}), (QStringList{"A", "C"}));

    // A period box without a date runs nothing.
    analysisPage->MaskEdit1->setText(QStringLiteral("31-02-2025"));
    page->Button157Click();
    EXPECT_EQ(uiScope->dialogs().messages().last(), QStringLiteral("Невалиден датум !"));
}

TEST_F(SalesWindowTest, ValueChartAndMonthChoice)
{
    storedLine(doc(QStringLiteral("M"), "prd", 1, QDate(2025, 2, 28), 0), QStringLiteral("A"), {{"dolguva_m1", "10000"}});
    storedLine(doc(QStringLiteral("M"), "isk", 1, QDate(2025, 3, 3), 0), QStringLiteral("A"), {{"pobaruva_m1", "2000"}});
    // The value is computed for the current warehouse of Qmag, so the record has to stand on M
    // before the button is pressed.
    ASSERT_TRUE(goods.Qmag.locate(QStringLiteral("mag"), QStringLiteral("M")));
    analysisPage->MaskEdit1->setText(QStringLiteral("01-03-2025"));
    analysisPage->MaskEdit2->setText(QStringLiteral("31-03-2025"));
    page->Button163Click();
    // Two rows are expected: the opening on 1 March with the 10000 from February, and 3 March with
    // 10000 − 2000 = 8000.
    EXPECT_EQ(goods.Mvlezizlez.recordCount(), 2);
    EXPECT_EQ(page->DBChart1->pointCount(0), 2);
    EXPECT_EQ(page->DBChart1->valueAt(0, QDate(2025, 3, 3)), std::optional<double>(8000.0));
    // Ticking the box changes the chart without another press of the button: the opening of 10000
    // is now drawn as 163, a quotient rounded to a whole number.
    page->CheckBox39->click();
    EXPECT_EQ(page->DBChart1->valueAt(0, QDate(2025, 3, 1)), std::optional<double>(163.0));

    // No month chosen: the fill stops with its message.
    page->ListBox1->setCurrentRow(-1);
    page->Button196Click();
    EXPECT_EQ(uiScope->dialogs().messages().last(), QStringLiteral("Селектирај месец"));
}

// "Топ 40" on a laptop screen: the days grid shows its four columns beside
// the chart, which takes the rest of the width.
TEST_F(SalesWindowTest, ValueDaysShowTheirFourColumnsBesideTheChart)
{
    w->resize(1366, 700);
    w->show();
    // Both the outer tab and the inner page have to be current, since the widths are read from a
    // page that is really laid out.
    w->PG1->setCurrentWidget(w->TabSheet34);
    analysisPage->PageControl->setCurrentWidget(page->DBGrid94->parentWidget());
    // Layout happens while events are processed, so widths read before this call would be stale.
    test::processEvents();
    ASSERT_EQ(page->DBGrid94->horizontalHeader()->count(), 4);
    int columns = 0;
    for (int c = 0; c < 4; ++c)
        columns += page->DBGrid94->columnWidth(c);
    // The viewport leaves out the frame and the scroll bar, so this means that all four columns
    // fit without scrolling sideways.
    EXPECT_GE(page->DBGrid94->viewport()->width(), columns);
    EXPECT_GT(page->DBChart1->width(), page->DBGrid94->width());
}

} // namespace
} // namespace kovra::stockreports::testing
