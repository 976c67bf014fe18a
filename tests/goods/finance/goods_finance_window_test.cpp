// Page 5 of the material-records window: a partner's card found by the
// search box, its balance labels, settling it, the classes and the
// overview on screen.

#include "goods/finance/dm1_goods_finance.h"
#include "goods/reports/dm1_goods_reports.h"
#include "goods/finance/dm1_matfin.h"
#include "goods/document.h"
#include "goods/f_vi.h"
#include "goods/finance/f_vi_finance.h"
#include "goods/goods_fixture.h"
#include "ledger/openitems/dm1_openitems.h"
#include "ledger/journal/findok.h"
#include "support/ui_harness.h"

namespace kovra::goods::testing {
namespace {

// Every test starts from the same five document headers, with the window and its partner tab built
// over them, and reads the result back from the grids and the three balance labels. Partner 5 has
// two invoices (100 and 50), a payment of 120 and a cash document of 70; partner 6 has a single
// invoice of 10.
class FinanceWindowTest : public GoodsTest {
protected:
    void SetUp() override
    {
        GoodsTest::SetUp();
        // The base set-up activated a session with no operator logged in. This must come before
        // the posting scope is read below, which takes whatever session is current.
        goodsOperator();
        uiScope = std::make_unique<test::UiScope>();
        uiScope->dialogs().recordMessages();
        // The added kind carries blwh 1, which puts its document of 70 in the cash class: it stays
        // out of the normal balance and is the only one counted when rbg is checked.
        db().exec(QStringLiteral("insert into dok (dok, dok_opis, vid, red, blwh) values ('iskg', 'Во готово', 2, 40, 1)"));
        scenario.partner(5, QStringLiteral("Купувач Прилеп")).partner(6, QStringLiteral("Купувач Битола"));
        doc("isk", QDate(2025, 3, 1), 5, "Ф-1", "100", "0");
        doc("fin", QDate(2025, 3, 2), 5, "Плаќање", "0", "120");
        doc("isk", QDate(2025, 3, 5), 5, "Ф-2", "50", "0");
        doc("iskg", QDate(2025, 3, 6), 5, "Ф-г", "70", "0");
        doc("isk", QDate(2025, 3, 7), 6, "Ф-3", "10", "0");
        findok.scope = ledger::PostingScope::fromSession(shell.activation.current());   // with the operator's rights
        findok.setUpFindok(db());
        w = std::make_unique<Tf_vi>(shell, clients, ledger, goods, matfin);
        tab = new OtherFinanceTab(*w, finance, goods, findok, openitems, shell, clients, ledger);
    }
    void TearDown() override
    {
        // The window goes first, and the tab with it, so no grid is left showing a query when the
        // queries are closed.
        w.reset();
        // The base TearDown closes only its own five goods queries, so the ones opened through
        // this window are closed here.
        for (data::Query* q : {&finance.Qfinkart, &finance.Qfinpreg, &findok.Qfindir, &findok.Qfir_del, &goods.Qmat_vi,
                               &ledger.Qfirmi, &ledger.Qnajfir})
            q->close();
        uiScope.reset();
        GoodsTest::TearDown();
    }
    // Writes a header without item lines, since the balances come from dolguva_f and pobaruva_f.
    // One counter numbers all kinds, so no two documents share a key.
    void doc(const char* dok, QDate data, int firma, const char* opis, const char* debit, const char* credit)
    {
        const int broj = ++m_broj;
        const QString mag = QString::fromLatin1(dok) == u"fin" ? QStringLiteral("mf") : QStringLiteral("M1");
        db().exec(data::Sql("insert into dok1 (knig, client, godina, kcg, mag, dok, broj, dokbroj1, data, firma, cfirma,"
                            " opis, dolguva_f, pobaruva_f) values (?,?,?,?,?,?,?,?,?,?,?,?,?,?)",
                            {Knig, Client, Godina, kcg(), mag, QLatin1String(dok), broj,
                             dokbroj1(kcg(), mag, QLatin1String(dok), broj), data, firma, session().cfirma(firma),
                             QString::fromUtf8(opis), QLatin1String(debit), QLatin1String(credit)}));
    }
    QStringList labels() { return {tab->Label134->text(), tab->Label135->text(), tab->Label136->text()}; }

    // Declaration order matters: finance receives references to findok, openitems and reports,
    // which therefore have to be constructed before it and destroyed after it.
    ledger::Dm1OpenItems openitems{test::db()};
    Dm1MatFin matfin{test::db(), shell, openitems};
    ledger::Dm1Findok findok;
    Dm1GoodsReports reports{test::db(), shell, openitems};
    Dm1GoodsFinance finance{test::db(), shell, findok, openitems, goods, reports};
    std::unique_ptr<test::UiScope> uiScope;
    std::unique_ptr<Tf_vi> w;
    OtherFinanceTab* tab = nullptr;   // owned by w
    int m_broj = 0;
};

TEST_F(FinanceWindowTest, PartnerNumberInTheSearchBoxShowsHisCardAndBalance)
{
    tab->Edit14->setText(QStringLiteral("5"));
    tab->Edit14Exit();
    EXPECT_EQ(ledger.currentFirma(), 5);
    EXPECT_EQ(tab->DBGrid39->model()->rowCount(), 3);
    // Difference, debit, credit: 100 + 50 = 150 against 120 leaves 30.
    EXPECT_EQ(labels(), (QStringList{"30", "150", "120"}));

    tab->rbg->setChecked(true);   // the cash class refreshes by itself
    EXPECT_EQ(labels(), (QStringList{"70", "70", "0"}));
    // Back to the normal class, so that the click below settles its 30 and not the 70 of the cash
    // class.
    tab->rbr->setChecked(true);

    tab->Label133Click();
    EXPECT_EQ(labels().first(), QStringLiteral("0"));
    EXPECT_EQ(findok.Qfindir.recordCount(), 2);   // the payment of the class's kind beside the earlier one
}

TEST_F(FinanceWindowTest, ReceivablesOnScreenAndAClickMakesThePartnerCurrent)
{
    tab->MaskEdit4->setText(QStringLiteral("31-03-2025"));
    tab->CheckBox9->setChecked(true);
    test::click(tab->Button63);
    // isHidden() looks at the widget's own hidden state, so it works although the window itself is
    // never shown here.
    ASSERT_FALSE(tab->DBGrid40->isHidden());
    ASSERT_EQ(tab->DBGrid40->model()->rowCount(), 2);
    // The click handler takes no arguments and works from the current row, so the cursor has to
    // stand on partner 6 first.
    openitems.Misp3.locate(QStringLiteral("firma"), 6);
    tab->DBGrid40CellClick();
    EXPECT_EQ(ledger.currentFirma(), 6);
    EXPECT_EQ(labels(), (QStringList{"10", "10", "0"}));
    tab->CheckBox9->setChecked(false);
    EXPECT_TRUE(tab->DBGrid40->isHidden());
}

TEST_F(FinanceWindowTest, ASearchWithoutAHitSaysSo)
{
    // The text is neither a partner number nor part of either partner's name.
    tab->Edit14->setText(QStringLiteral("НЕПОСТОИ"));
    tab->Edit14Exit();
    EXPECT_EQ(uiScope->dialogs().messages(), QStringList{"Не постои избор"});
}

} // namespace
} // namespace kovra::goods::testing
