// The maintenance commands on the material-records window driven headless:
// the equalisations' permission and input refusals, the card exports to a
// workbook and to PDF files, the tender list's colours and print, the
// serial-number check's warehouse.

#include "books/dm6_books.h"
#include "core/formats.h"
#include "core/paths.h"
#include "data/fields.h"
#include "goods/reports/dm1_goods_invoices.h"
#include "stockreports/dm3_stockreports.h"
#include "goods/f_vi.h"
#include "goods/finance/dm1_matfin.h"
#include "goods/items/dm1_items.h"
#include "ledger/reports/reps.h"
#include "office/sheet_reader.h"
#include "sales/dm1_sales.h"
#include "stockreports/f_vi_analysis.h"
#include "stockreports/f_vi_maintenance.h"
#include "stockreports/f_vi_stockcard.h"
#include "stockreports/f_vi_stockreviews.h"
#include "stockreports_fixture.h"
#include "support/recording_desktop.h"
#include "support/ui_harness.h"

#include <QDir>
#include <QTemporaryDir>

namespace kovra::stockreports::testing {
namespace {

using core::Currency;
using data::F;

// Runs the maintenance commands on a real material-records window without a screen. SetUp builds
// the window, then the review page, the card page and the maintenance page on top of it, in the
// order their constructors need. The tests set the boxes, call or click the commands, and judge
// them by the status bar, the recorded messages, the files written and the rows in the database or
// the in-memory tables. The messages pile up over a test, so they are read by their position.
class MaintenanceWindowTest : public StockReportsTest {
protected:
    void SetUp() override
    {
        StockReportsTest::SetUp();
        db().exec(QStringLiteral("update mag set mag_opis=concat('Магацин ', mag)"));
        shell.clock = [] { return QDateTime(QDate(2025, 6, 30), QTime(10, 0)); };
        uiScope = std::make_unique<test::UiScope>();
        uiScope->dialogs().recordMessages();
        reps = std::make_unique<ledger::Tf_reps>();
        // The global report form is the fixture's own, so a print started by a command can be read
        // back through reps. TearDown clears it before the form is destroyed.
        ledger::f_reps = reps.get();
        w = std::make_unique<goods::Tf_vi>(shell, clients, ledger, goods, matfin);
        reviews = new StockReviewsPage(*w, dm, goods, reports, shell);
        // The items module is attached to the window after the review page is made and before the
        // card page, which is given the same module.
        w->attachItems(items);
        card = new StockCardPage(*w, *reviews, goods, reports, shell, &items);
        reviews->ME1->setText(QStringLiteral("01-01-2025"));
        reviews->ME2->setText(QStringLiteral("31-12-2025"));
        page = new MaintenancePage(*w, *card, dm, goods, reports, shell, {&sales, &clients});
        if (!goods.Qmag.isActive())
            goods.Qmag.open();
    }
    void TearDown() override
    {
        // One of these queries is reached through the card page, so they must be closed before the
        // window is reset.
        for (data::Query* q : {&card->card.QMkart_sb, &reports.Qmkart, &dm.tenders.Qpriisp_tender, &goods.Qvliz_tender,
                               &goods.Qcenitender2})
            q->close();
        w.reset();
        ledger::f_reps = nullptr;
        reps.reset();
        uiScope.reset();
        StockReportsTest::TearDown();
    }
    QStringList messages() { return uiScope->dialogs().messages(); }
    qint64 documents() { return count("select count(*) from dok1"); }

    ledger::Dm1OpenItems openitems2{test::db()};
    goods::Dm1MatFin matfin{test::db(), shell, openitems2};
    goods::Dm1Items items{test::db(), shell, clients, ledger, goods};
    sales::Dm1Sales sales{test::db(), shell, clients, ledger, goods};
    // The last test hands these three modules to the analysis page. As members they outlive the
    // window, which TearDown resets while they still exist.
    Dm3StockReports dm3{test::db(), shell};
    books::Dm6Books books{test::db(), shell};
    goods::Dm1GoodsInvoices invoices{test::db(), shell};
    std::unique_ptr<test::UiScope> uiScope;
    std::unique_ptr<ledger::Tf_reps> reps;
    std::unique_ptr<goods::Tf_vi> w;
    StockReviewsPage* reviews = nullptr;
    StockCardPage* card = nullptr;
    MaintenancePage* page = nullptr;
};

TEST_F(MaintenanceWindowTest, EqualisationsNeedThePermissionAWarehouseAndADate)
{
    EXPECT_EQ(page->odmag5->text(), u"М1");
    // The review tab's closing date is copied into the corrections' date.
    reviews->ME2->setText(QStringLiteral("30-06-2025"));
    EXPECT_EQ(page->MaskEdit9->text(), u"30-06-2025");

    // The number of documents is taken before the refusals and compared at the end: a refused
    // equalisation must not leave a correction document behind.
    const qint64 before = documents();
    shell.setWholeDocument(false);
    for (QPushButton* b : {page->Button152, page->Button246, page->Button253, page->Button45}) {
        // The four buttons give the same text, so the bar is cleared before each click; otherwise
        // the text of the button before would pass for this one's.
        w->StatusBar1->clearMessage();
        b->click();
        EXPECT_EQ(w->StatusBar1->currentMessage(), u"Потребна е дозвола за корекција на цел документ");
    }
    // A missing permission is told in the status bar, not in a message box, so the first recorded
    // message below is the one about the warehouse.
    EXPECT_TRUE(messages().isEmpty());

    shell.setWholeDocument(true);
    // Typed in Cyrillic: the search-key form names warehouse A ("А").
    page->vomag5->setText(QStringLiteral(" а "));
    page->odmag5->setText(QStringLiteral("Q7"));
    page->Button152Click();
    EXPECT_EQ(page->vomag5->text(), u"A");
    EXPECT_EQ(messages().value(0), u"Нема магацин Q7");

    // There is no month 13. This is the second refusal with a message, hence position 1.
    page->MaskEdit9->setText(QStringLiteral("31-13-2025"));
    page->Button246Click();
    EXPECT_EQ(messages().value(1), u"Невалиден датум !");
    EXPECT_EQ(documents(), before);
}

TEST_F(MaintenanceWindowTest, CardsOfTheWarehouseToAWorkbookAndToPdfFiles)
{
    test::RecordingDesktop desktop;
    office::ScopedDesktop scoped(desktop);
    ASSERT_TRUE(goods.Qmag.locate(QStringLiteral("mag"), QStringLiteral("A")));
    page->Button274Click();
    const QString path = w->StatusBar1->currentMessage();
    ASSERT_TRUE(path.endsWith(u"Kovra_MatKartici_A.xlsx")) << path.toStdString();
    office::SheetReader sheet = office::SheetReader::fromXlsx(path);
    EXPECT_EQ(sheet.text(2, 2), u"A");
    EXPECT_EQ(sheet.text(4, 3), u"Опис артикалOpis");
    // X1 received 10, issued 3 and carried 2 to B: its running quantity.
    QStringList x1;
    // Data starts in row 5 and ends at the first row with an empty second column. Column 14 is the
    // running quantity: 10, then 10 - 3 = 7, then 7 - 2 = 5.
    for (int r = 5; !sheet.text(r, 2).isEmpty(); ++r)
        if (sheet.text(r, 2) == u"X1")
            x1 << QString::number(sheet.number(r, 14));
    EXPECT_EQ(x1, (QStringList{QStringLiteral("10"), QStringLiteral("7"), QStringLiteral("5")}));

    QTemporaryDir work;
    // The work folder is a global setting. It is put back right after the click and before the
    // assertions, because a failed ASSERT leaves the test at once and would leave the changed
    // folder to later tests.
    const QString before = core::paths::workDir();
    core::paths::setWorkDir(work.path());
    page->Button228Click();
    core::paths::setWorkDir(before);
    const QString folder = w->StatusBar1->currentMessage();
    ASSERT_TRUE(folder.startsWith(work.path())) << folder.toStdString();
    QStringList pdfs = QDir(folder).entryList({QStringLiteral("*.pdf")}, QDir::Files, QDir::Name);
    // One file per item with a card in warehouse A, read in name order so that the comparison does
    // not depend on the file system.
    EXPECT_EQ(pdfs, (QStringList{"Materijalna kartica A N1.pdf", "Materijalna kartica A S1.pdf",
                                 "Materijalna kartica A T4.pdf", "Materijalna kartica A X1.pdf",
                                 "Materijalna kartica A Z1.pdf"}));
    ASSERT_FALSE(desktop.opened.isEmpty());
    EXPECT_EQ(desktop.opened.last().toLocalFile(), folder);

    // The detailed card of the current item, whatever the period says.
    reviews->ME1->setText(QStringLiteral("01-12-2025"));
    goods.postaviPart(QStringLiteral("X1"));
    page->Button166Click();
    // The expected amounts go through the same formatting as the status bar, so the separators
    // match.
    auto n = [](const char* v) { return core::formatFloat(QStringLiteral("#,##0.00"), c(v)); };
    EXPECT_TRUE(w->StatusBar1->currentMessage().endsWith(QStringLiteral("Влез: ") + n("10") + QStringLiteral("    Излез: ") +
                                                         n("5") + QStringLiteral("     Состојба: ") + n("5")))
        << w->StatusBar1->currentMessage().toStdString();
}

TEST_F(MaintenanceWindowTest, BothCardExportsLeaveTheLastItemCurrentAndOnTheClipboard)
{
    test::RecordingDesktop desktop;
    office::ScopedDesktop scoped(desktop);
    ASSERT_TRUE(goods.Qmag.locate(QStringLiteral("mag"), QStringLiteral("A")));
    // The cards go by group and code: G1 T4, X1; G2 S1, Z1; G3 N1.
    goods.postaviPart(QStringLiteral("X1"));
    page->Button274Click();
    EXPECT_EQ(uiScope->effects().clipboard, u"N1");
    EXPECT_EQ(data::text(goods.Qparts, "itemno"), u"N1");

    goods.postaviPart(QStringLiteral("X1"));
    // The first export left N1 on the clipboard. It is cleared so that the second one has to put
    // it there itself.
    uiScope->effects().clipboard.clear();
    QTemporaryDir work;
    const QString before = core::paths::workDir();
    core::paths::setWorkDir(work.path());
    page->Button228Click();
    core::paths::setWorkDir(before);
    EXPECT_EQ(uiScope->effects().clipboard, u"N1");
    EXPECT_EQ(data::text(goods.Qparts, "itemno"), u"N1");
}

TEST_F(MaintenanceWindowTest, TenderListColoursAndPrint)
{
    scenario.partner(9, QStringLiteral("Болница"));
    // Writes a document without lines and sets the tender number, the partner and one amount
    // straight on its head. The number also serves as the day in May, so it must be a valid day.
    // The column name is spliced in and the values are bound.
    auto tender = [this](const char* dok, int broj, const char* column, const char* value) {
        document(QStringLiteral("A"), QLatin1String(dok), broj, QDate(2025, 5, broj), {});
        db().exec(data::Sql(QStringLiteral("update dok1 set orderno='T-100', firma=9, cfirma=?, %1=? where dokbroj1=?")
                                .arg(QLatin1String(column)),
                            {session().cfirma(9), QLatin1String(value),
                             goods::dokbroj1(kcg(), QStringLiteral("A"), QLatin1String(dok), broj)}));
    };
    tender("tend", 1, "vkup3", "100000");
    // 99995 of 100000 leaves 5 open. That small rest counts as settled, so the tender is hidden
    // while the box for active ones is ticked.
    tender("isk", 2, "dolguva_f", "99995");

    page->Button248Click();
    EXPECT_EQ(dm.tenders.Mpro2.recordCount(), 0);   // "Само активни": settled
    page->CheckBox77->setChecked(false);   // refreshes
    ASSERT_EQ(dm.tenders.Mpro2.recordCount(), 1);
    ui::CellStyle style;
    // The paint hook is called directly for the first cell and fills in the style, so the colour
    // of a settled row can be checked without drawing the grid.
    page->DBGrid133->onDrawCell(0, 0, style);
    EXPECT_EQ(style.background, QColor(0x90, 0xee, 0x90));

    // Clicking the row loads the tender's own documents; the one row is the issue, not the tender
    // itself.
    page->DBGrid133CellClick();
    EXPECT_EQ(dm.tenders.Qpriisp_tender.recordCount(), 1);
    page->Button251Click();
    ASSERT_NE(reps->lastPreview(), nullptr);
    const QString text = reps->lastPreview()->report().pageText(0).join(u'\n');
    EXPECT_TRUE(text.contains(u"Материјално финансиска состојба со тендер"));
    EXPECT_TRUE(text.contains(u"T-100"));
    EXPECT_TRUE(text.contains(u"Болница"));
    EXPECT_TRUE(text.contains(core::formatFloat(QStringLiteral("#,##0.00"), c("99995")))) << text.toStdString();
}

TEST_F(MaintenanceWindowTest, SerialCheckTakesTheAnalysisWarehouseOrTheCurrentOne)
{
    AnalysisPage* analysis = new AnalysisPage(*w, dm, goods, reports, shell,
                                              {&invoices, &ledger, [this]() -> Dm3StockReports& { return dm3; },
                                               [this]() -> books::Dm6Books& { return books; }});
    // The fixture's maintenance page was made before there was an analysis page, so a second one
    // is made after it. The check takes its warehouse from the analysis page's box.
    MaintenancePage* checks = new MaintenancePage(*w, *card, dm, goods, reports, shell, {&sales, &clients});
    EXPECT_EQ(analysis->PageControl->tabText(analysis->PageControl->count() - 1), u"Непостоечки ");
    item("SB", "G1", 1, 0, "10", "0");
    // The item is marked as keeping serial numbers, and the intake below brings 2 pieces to B
    // without a number, which is what the check has to find.
    db().exec(QStringLiteral("update parts set imasb=1 where itemno='SB'"));
    document(QStringLiteral("B"), QStringLiteral("prd"), 7, QDate(2025, 6, 1), {{"SB", "2", "10"}});
    db().exec(QStringLiteral("update dok2 set citemno='1#1#SB' where itemno='SB'"));
    kinds(QStringLiteral("B"), {"prd"});
    // The current warehouse is A while the stock is in B, so a row marked B proves that the box
    // was used.
    ASSERT_TRUE(goods.Qmag.locate(QStringLiteral("mag"), QStringLiteral("A")));
    // "б" is B in the search-key form; a code naming no warehouse: the current one.
    analysis->Edit35->setText(QStringLiteral("б"));
    checks->Button222Click();
    EXPECT_EQ(goods.Mvlezizlez.recordCount(), 1);
    EXPECT_EQ(F(goods.Mvlezizlez, "isize1")->asString(), u"B");
    // Q9 names no warehouse, so the check falls back to A, where SB has no stock, and the list is
    // empty.
    analysis->Edit35->setText(QStringLiteral("Q9"));
    checks->Button222Click();
    EXPECT_EQ(goods.Mvlezizlez.recordCount(), 0);
    // The line's document on the incoming tab.
    analysis->Edit35->setText(QStringLiteral("B"));
    // The previous check emptied the list, so it is filled again to give the double click a row to
    // open.
    checks->Button222Click();
    checks->DBGrid127DblClick();
    EXPECT_EQ(w->PG1->currentIndex(), goods::Tf_vi::PageIncoming);
    EXPECT_EQ(w->PageControl2->tabText(w->PageControl2->currentIndex()), u"Сериски бр.");
}

} // namespace
} // namespace kovra::stockreports::testing
