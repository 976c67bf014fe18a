// The buy-off and document-list commands of "Анализа 1" driven headless:
// the income kind's refusal, the confirmation without processing, "ПЛТ"
// with a code that names no warehouse, and the bulk archiving's permission
// with the outgoing tab's "Може промени" put back.

#include "books/dm6_books.h"
#include "doclists_fixture.h"
#include "goods/f_vi.h"
#include "goods/finance/dm1_matfin.h"
#include "goods/items/dm1_items.h"
#include "ledger/reports/reps.h"
#include "sales/dm1_sales.h"
#include "sales/f_vi_outgoing.h"
#include "stockreports/f_vi_analysis.h"
#include "stockreports/f_vi_doclists.h"
#include "support/ui_harness.h"

#include <QStatusBar>

namespace kovra::stockreports::testing {
namespace {

// Builds the real goods window with its outgoing and analysis tabs, without showing dialogs. Tests
// set the edit boxes, call the click handlers directly, then check recorded messages, the status
// bar and the tables.
class DocListsWindowTest : public DocListsTest {
protected:
    void SetUp() override
    {
        DocListsTest::SetUp();
        // A fixed clock keeps anything dated by the shell independent of the day the tests run.
        shell.clock = [] { return QDateTime(QDate(2025, 9, 1), QTime(10, 0)); };
        // The scope exists before the first widget and is released after the last one in TearDown.
        uiScope = std::make_unique<test::UiScope>();
        uiScope->dialogs().recordMessages();
        reps = std::make_unique<ledger::Tf_reps>();
        // The reports form is reached through a global pointer, so it is set before the window is
        // built and cleared before the form is destroyed.
        ledger::f_reps = reps.get();
        w = std::make_unique<goods::Tf_vi>(shell, clients, ledger, goods, matfin);
        w->attachItems(items);
        outgoing = new sales::OutgoingTab(*w, sales, goods, items, shell, clients, ledger);
        // The last argument bundles the other modules the page works with. The two lambdas hand
        // out dm3 and books only when called.
        analysis = new AnalysisPage(*w, dm, goods, reports, shell,
                                    {&invoices, &ledger, [this]() -> Dm3StockReports& { return dm3; },
                                     [this]() -> books::Dm6Books& { return books; }, &sales});
        // The page is looked up from the window, not constructed here. The first test asserts that
        // it was found.
        page = DocumentListsPage::of(*w);
        analysis->MaskEdit1->setText(QStringLiteral("01-01-2025"));
        analysis->MaskEdit2->setText(QStringLiteral("31-12-2025"));
        if (!goods.Qmag.isActive())
            goods.Qmag.open();
    }
    void TearDown() override
    {
        // The window goes first, while the form, the dialogs and the data modules it refers to
        // still exist. The base teardown closes the list queries last.
        w.reset();
        ledger::f_reps = nullptr;
        reps.reset();
        uiScope.reset();
        DocListsTest::TearDown();
    }
    QStringList messages() { return uiScope->dialogs().messages(); }
    // Counts headers that have received an archive number, whatever their kind, so zero means that
    // nothing was archived.
    qint64 archiveNumbers() { return count(QStringLiteral("select count(*) from dok1 where arhivskibroj>0")); }

    goods::Dm1Items items{test::db(), shell, clients, ledger, goods};
    sales::Dm1Sales sales{test::db(), shell, clients, ledger, goods};
    ledger::Dm1OpenItems openitems2{test::db()};
    goods::Dm1MatFin matfin{test::db(), shell, openitems2};
    books::Dm6Books books{test::db(), shell};
    std::unique_ptr<test::UiScope> uiScope;
    std::unique_ptr<ledger::Tf_reps> reps;
    std::unique_ptr<goods::Tf_vi> w;
    // These three are plain pointers into the window's pages and are not deleted here; they must
    // not be used after w is reset.
    sales::OutgoingTab* outgoing = nullptr;
    AnalysisPage* analysis = nullptr;
    DocumentListsPage* page = nullptr;
};

TEST_F(DocListsWindowTest, RefusalsSayWhyAndWriteNothing)
{
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->Edit67->text(), u"142");
    // An income sub-kind no row has stops the workbook.
    page->Edit67->setText(QStringLiteral("999"));
    page->Button245Click();
    // Messages accumulate through the test, so each refusal is checked at the next index. value()
    // gives an empty string for a missing one, which fails the comparison without reading out of
    // range.
    EXPECT_EQ(messages().value(0), u"Не постои подвид на приход 999");

    // A farmer without processing purchases gets the message and no entry.
    ledger.openQfirmi(session().cfirma(7));
    page->Button176Click();
    EXPECT_EQ(messages().value(1), u"Лицето Петре Земјоделец нема откуп за преработка");
    EXPECT_EQ(count(QStringLiteral("select count(*) from arhiva")), 0);

    // "ПЛТ" with a code of no warehouse lists nothing under another's name.
    header(QStringLiteral("M1"), QStringLiteral("prd"), 1, QDate(2025, 4, 1), 7, {{QStringLiteral("NPLT"), 3}});
    // The box holds a lower-case Cyrillic letter, yet the document of M1 is found, so the entered
    // code is converted before the warehouse is looked up.
    analysis->Edit35->setText(QStringLiteral("м1"));
    page->Button275Click();
    EXPECT_EQ(dm.docs.Qplt_list.recordCount(), 1);
    // The list from the previous click is still open here. The refusal has to close it, otherwise
    // rows of M1 would stay under the code Q7.
    analysis->Edit35->setText(QStringLiteral("Q7"));
    page->Button275Click();
    EXPECT_EQ(messages().value(2), u"Не постои магацин Q7");
    EXPECT_FALSE(dm.docs.Qplt_list.isActive());

    // The exempt list's flags: -1 for an unticked box.
    page->CheckBox111->setChecked(false);
    page->CheckBox112->setChecked(false);
    // Only two boxes were unticked, so fl3 and fl6 turn to -1 while fl2 stays 1.
    const DocumentListsPage::ArticleFlags f = page->articleFlags();
    EXPECT_EQ(std::tuple(f.fl2, f.fl3, f.fl6), std::tuple(1, -1, -1));
}

TEST_F(DocListsWindowTest, BulkArchivingNeedsThePermissionAndPutsTheBoxBack)
{
    // Two outgoing invoices of buyer 15, numbered 1-25M and 2-25M and dated 1 and 2 March, each
    // with one line.
    for (int n = 1; n <= 2; ++n) {
        const QString key = header(QStringLiteral("M1"), QStringLiteral("isk"), n, QDate(2025, 3, n), 15,
                                   {{QStringLiteral("nfakt"), n}, {QStringLiteral("faktura"), QStringLiteral("%1-25M").arg(n)}});
        line(key, QStringLiteral("ST"), "1", "10");
    }
    // Starts unticked, so the final check can tell whether the command left the box as it found
    // it.
    outgoing->CheckBox1->setChecked(false);
    shell.setWholeDocument(false);
    page->Button130Click();
    EXPECT_EQ(w->StatusBar1->currentMessage(), u"Потребна е дозвола за корекција на цел документ");
    EXPECT_EQ(archiveNumbers(), 0);

    // The same two invoices are tried again, now with the permission. Both get a number and the
    // status bar ends at 2 / 2.
    shell.setWholeDocument(true);
    page->Button130Click();
    EXPECT_EQ(archiveNumbers(), 2);
    EXPECT_FALSE(outgoing->CheckBox1->isChecked());
    EXPECT_EQ(w->StatusBar1->currentMessage(), u"2 / 2");
}

} // namespace
} // namespace kovra::stockreports::testing
