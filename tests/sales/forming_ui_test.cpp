// The forming sub-tab, the service job's buttons and the outgoing tender
// grid on the material-records window built headless with both tabs.

#include "data/fields.h"
#include "forming_fixture.h"
#include "goods/f_vi.h"
#include "goods/finance/dm1_matfin.h"
#include "ledger/openitems/dm1_openitems.h"
#include "sales/f_vi_offers.h"
#include "sales/f_vi_outgoing.h"
#include "sales/f_vi_outgoing_tender.h"

#include <QApplication>

namespace kovra::sales::testing {
namespace {

// Puts the real window with its outgoing and offers tabs on top of the forming fixture. Tests call
// the click handlers directly, then look at the database, the collected messages and the state of
// the window.
class FormingUiTest : public FormingTest {
protected:
    void SetUp() override
    {
        // The base comes first: the database rows, shell and data modules it prepares are used by
        // everything below.
        FormingTest::SetUp();
        db().exec(QStringLiteral("insert into dok (dok, dok_opis, vid, red) values ('srvs', 'Сервисен налог', 6, 20)"));
        // A fixed clock keeps dates taken from the shell independent of the day the tests run.
        shell.clock = [] { return QDateTime(QDate(2025, 3, 15), QTime(10, 0)); };
        vi = std::make_unique<goods::Tf_vi>(shell, clients, ledger, goods, matfin);
        vi->attachItems(items);
        // The tabs and pages are created with plain new and not deleted here, since their parents
        // own them.
        outgoing = new OutgoingTab(*vi, sales, goods, items, shell, clients, ledger);
        pages = new OutgoingStockPages(*outgoing, sales, goods, shell);
        // The tab hands the window's automatic issue to the line rules.
        sales.autoizlez = nullptr;
        // The offers tab comes after the outgoing tab because it is attached to it: a document
        // formed from an order is shown there.
        tab = new OffersTab(*vi, offers, sales, goods, items, shell, ledger);
        tab->attachOutgoing(*outgoing);
    }
    void TearDown() override
    {
        // The window was built on the shell and data modules, so it goes, with the tabs it owns,
        // before the base takes those down.
        vi.reset();
        FormingTest::TearDown();
    }

    ledger::Dm1OpenItems openitems{test::db()};
    // Takes openitems in its constructor, so it has to stay declared after it; members are built
    // in declaration order.
    goods::Dm1MatFin matfin{test::db(), shell, openitems};
    std::unique_ptr<goods::Tf_vi> vi;
    OutgoingTab* outgoing = nullptr;      // owned by vi
    OutgoingStockPages* pages = nullptr;  // owned by the outgoing tab
    OffersTab* tab = nullptr;             // owned by vi
};

// The whole way from radio button to document: the order is formed, the window turns to the
// outgoing page and the automatic-issue flag is down again. A second click forms nothing.
TEST_F(FormingUiTest, TheRadioChoiceFormsACashInvoiceOnce)
{
    order(QStringLiteral("prof"), 1, {{"A1", "3", "100", "10", "106.2", "318.6"}});
    openOrder(QStringLiteral("prof"), 1);
    tab->RadioButton48->setChecked(true);
    tab->Button104Click();
    EXPECT_EQ(orderField(QStringLiteral("prof"), 1, "ECD"), u"is2k#1");
    EXPECT_EQ(vi->PG1->currentIndex(), goods::Tf_vi::PageOutgoing);
    EXPECT_TRUE(outgoing->CheckBox4->isChecked());
    EXPECT_FALSE(vi->autoizlez);
    // SetUp cleared this pointer, so finding the window's own flag here proves that building or
    // attaching the offers tab set it.
    EXPECT_EQ(sales.autoizlez, &vi->autoizlez);
    // A picture of the formed invoice on the outgoing page (KOVRA_SHOT_DIR keeps it for a look).
    if (qEnvironmentVariableIsSet("KOVRA_SHOT_DIR")) {
        vi->resize(1366, 768);
        vi->show();
        // Lets the pending show and layout events run, so the picture has the window at its full
        // size.
        QApplication::processEvents();
        EXPECT_TRUE(vi->grab().save(qEnvironmentVariable("KOVRA_SHOT_DIR") + QStringLiteral("/f_vi_formed.png")));
    }

    openOrder(QStringLiteral("prof"), 1);
    tab->Button104Click();
    // A refusal reaches the user as a message from the tab, where the forming itself only returns
    // it.
    EXPECT_TRUE(messages().contains(QStringLiteral("Веке има формиран документ од порачката")));
    EXPECT_EQ(headers(QStringLiteral("is2k")), 1);
}

// The link is seeded by hand and no issue 4 exists. The text in ECD alone is enough for the
// refusal.
TEST_F(FormingUiTest, AServiceJobInAnInvoiceIsNotTakenIntoRetail)
{
    db().exec(QStringLiteral("update comp set prod_mp='M1' where comp_id='ws1'"));
    order(QStringLiteral("srvs"), 1, {}, QStringLiteral("ECD='isk#4'"));
    openOrder(QStringLiteral("srvs"), 1);
    tab->Button273Click();
    EXPECT_TRUE(messages().contains(QStringLiteral("Веке има формиран документ од овој")));
}

// One click on the label repairs the receiving price of the current line, a double click that of
// all lines, if the shell grants the whole-document permission. The repaired price is the 80
// entered as cena_m1.
TEST_F(FormingUiTest, ReceivingPriceOfTheLineAndOfEveryLineWithTheWholeDocumentPermission)
{
    openIssue(QStringLiteral("pren"), QStringLiteral("mag2='M2'"));
    for (const char* itemno : {"A1", "B2"}) {
        newLine({{"itemno", itemno}, {"kol0", "1"}, {"cena_m1", "80"}, {"cena_m2", "1"}});
        goods.Qizlez2.post();
    }
    sales.applyIssueLines();
    const QString issue = goods::dokbroj1(kcg(), M1, QStringLiteral("pren"), 1);
    // Receiving prices gone astray, as the chain reads them.
    db().exec(data::Sql("update dok2 set cena_m2=1 where dokbroj1=?", {issue}));
    // The update above went past the dataset, which would otherwise still hold the prices from
    // before.
    goods.Qizlez2.refresh();
    // Reads the stored rows anew at each call, so the checks see the database and not the dataset.
    auto receiving = [&] { return storedLines(issue, QStringLiteral("cena_m2")).join(u'|'); };
    ASSERT_EQ(receiving(), u"A1 1.0000|B2 1.0000");

    // Without the permission there is only a status bar text, and both prices stay at 1.
    outgoing->Label50DblClick();
    EXPECT_EQ(vi->StatusBar1->currentMessage(), u"Потребна е дозвола за корекција на цел документ");
    EXPECT_EQ(receiving(), u"A1 1.0000|B2 1.0000");

    // The single click works on the current line, so the cursor is put on A1 first.
    goods.Qizlez2.first();
    outgoing->Label50Click();
    EXPECT_EQ(receiving(), u"A1 80.0000|B2 1.0000");

    shell.setWholeDocument(true);
    outgoing->Label50DblClick();
    EXPECT_EQ(receiving(), u"A1 80.0000|B2 80.0000");
}

// Tender T-7 asks for 5 of A1 and 2 of B2, and issue 9 has delivered 2 of B2. That leaves 5 and 0,
// so B2's row is the green one.
TEST_F(FormingUiTest, AFullyDeliveredTenderRowIsGreen)
{
    seed("tend", 1, QStringLiteral("orderno='T-7', firma=15"),
         {{{"itemno", "A1"}, {"kol0", "5"}, {"cena02", "120"}}, {{"itemno", "B2"}, {"kol0", "2"}, {"cena02", "50"}}});
    seed("isk", 9, QStringLiteral("orderno='T-7', firma=15"), {{{"itemno", "B2"}, {"kol0", "2"}}});
    // An issue with the same order number and partner is opened, and from it the button finds the
    // tender.
    openIssue(QStringLiteral("isk"), QStringLiteral("orderno='T-7', firma=15"));
    pages->Button252Click();
    data::MemTable& balance = goods.Mvlezizlez;
    ASSERT_EQ(balance.rowCount(), 2);
    // The grid's column position, used for drawing. The value itself is read by the field's index,
    // which need not be the same number.
    const int rest = pages->DBGrid136->columnOf(QStringLiteral("ksaldo"));
    for (int r = 0; r < balance.rowCount(); ++r) {
        // A new style for each row, so that no colour is carried over from the row before.
        ui::CellStyle style;
        pages->DBGrid136DrawCell(r, rest, style);
        const bool delivered = balance.currencyAt(r, balance.fieldByName(QStringLiteral("ksaldo"))->index()) == Currency();
        // Checks both directions: green when the rest is zero and not green otherwise, whatever
        // order the rows come in.
        EXPECT_EQ(style.background == QColor(Qt::green), delivered) << r;
    }
}

} // namespace
} // namespace kovra::sales::testing
