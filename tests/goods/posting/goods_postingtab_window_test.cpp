// Page "Контирање" of the material-records window: its lists, the
// assignment through the page's fields, the month list, the grids' rules.

#include "core/formats.h"
#include "goods/finance/dm1_matfin.h"
#include "goods/f_vi.h"
#include "goods/goods_fixture.h"
#include "ledger/journal/dm1_journal.h"
#include "ledger/openitems/dm1_openitems.h"
#include "ledger/posting/scheme.h"
#include "support/ui_harness.h"
#include "support/scenario.h"

namespace kovra::goods::testing {
namespace {

// Drives the posting page of Tf_vi against a real database and checks both the stored rows and the
// queries behind the page's lists. SetUp seeds warehouse M1 with two receipts and one issue,
// activates the goods data and only then builds the window. The tests fill the page's fields, call
// its handlers directly and read the outcome back from dok1, gkniga, the shared goods queries and
// the recorded dialog texts. The window works on the fixture's own goods and matfin objects, so
// the order of construction and teardown matters. MonthRunPostingTest adds a scheme, accounts and
// a journal so that the month run can write vouchers.
class PostingTabWindowTest : public GoodsTest {
protected:
    void SetUp() override
    {
        GoodsTest::SetUp();
        goodsOperator(QStringLiteral("op"), {QStringLiteral("f01")});   // the posting page is the finance operator's
        uiScope = std::make_unique<test::UiScope>();
        uiScope->dialogs().recordMessages();
        scenario.voucherSubgroup(1, QStringLiteral("10"));
        warehouse(QStringLiteral("M1"));
        kinds(QStringLiteral("M1"), {"prd", "isk"});
        // Puts the kinds in the subgroup created above; the voucher numbers used below, such as
        // 10-0003, carry the same prefix.
        db().exec(QStringLiteral("update mag_dok set grnal='10'"));
        document(QStringLiteral("M1"), QStringLiteral("prd"), 1, QDate(2025, 3, 1), {});
        document(QStringLiteral("M1"), QStringLiteral("prd"), 2, QDate(2025, 3, 2), {});
        document(QStringLiteral("M1"), QStringLiteral("isk"), 1, QDate(2025, 3, 3), {});
        // Only receipt 1 gets an invoice number. The cell colour test depends on receipt 2 having
        // none.
        db().exec(QStringLiteral("update dok1 set faktura='Ф-1' where broj=1 and dok='prd'"));
        activate();
        shell.clock = [] { return QDateTime(QDate(2025, 3, 15), QTime(10, 0)); };
        w = std::make_unique<Tf_vi>(shell, clients, ledger, goods, matfin);
        w->PG1->setCurrentIndex(Tf_vi::PagePosting);
        // The period from 1 January to 31 March takes in all three documents, which are dated 1 to
        // 3 March.
        w->ME4->setText(core::dateText(QDate(2025, 1, 1)));
        w->ME3->setText(core::dateText(QDate(2025, 3, 31)));
    }
    void TearDown() override
    {
        // The window goes first, while the queries its grids show and the UI scope still exist.
        // The queries belong to goods, which outlives the window, so they are closed by hand
        // afterwards.
        w.reset();
        for (data::Query* q : {&goods.Qknizdok2, &goods.Qknizdok1, &goods.Qmag_dok5, &goods.Qmag5, &goods.Qvlez2,
                               &goods.Qvlez1, &goods.QList_vl, &goods.Qizlez2, &goods.Qizlez1, &goods.QList_iz,
                               &goods.Qdok_vl, &goods.Qdok_iz})
            q->close();
        uiScope.reset();
        GoodsTest::TearDown();
    }
    QStringList messages() const { return uiScope->dialogs().texts(); }
    // Looks up by kind and number without the warehouse, so it is unambiguous only while the
    // documents stand in M1 alone. A document without a voucher compares equal to QString(),
    // whether the text is null or empty.
    QString nalogOf(const char* dok, int broj)
    {
        return db().scalar(data::Sql("select nalog from dok1 where dok=? and broj=?", {QLatin1String(dok), broj}))
            .toString();
    }
    // Must stay above matfin, whose initializer takes it: members are constructed in the order
    // they are declared.
    ledger::Dm1OpenItems openitems{test::db()};
    Dm1MatFin matfin{test::db(), shell, openitems};
    std::unique_ptr<test::UiScope> uiScope;
    std::unique_ptr<Tf_vi> w;
};

TEST_F(PostingTabWindowTest, AssignThroughThePageThenNothingLeft)
{
    ASSERT_TRUE(goods.Qmag_dok5.locate(QStringLiteral("dok"), QStringLiteral("prd")));
    EXPECT_EQ(goods.Qmag_dok5.fieldByName(QStringLiteral("kolkun"))->asInteger(), 2);
    // With 0 and 1 in these fields only receipt 1 gets the voucher. Raising Edit8 to 10000 further
    // down takes in receipt 2 as well.
    w->Edit7->setText(QStringLiteral("0"));
    w->Edit8->setText(QStringLiteral("1"));
    w->Edit5->setText(QStringLiteral("10-0003"));
    w->Button17Click();
    EXPECT_EQ(nalogOf("prd", 1), QStringLiteral("10-0003"));
    EXPECT_EQ(nalogOf("prd", 2), QString());
    EXPECT_EQ(nalogOf("isk", 1), QString());
    // The lists follow: the kind's count and the voucher's group.
    EXPECT_EQ(goods.Qmag_dok5.fieldByName(QStringLiteral("kolkun"))->asInteger(), 1);
    // The test reopens no query after the click, so the handler itself has to leave both lists
    // refreshed.
    EXPECT_EQ(goods.Qknizdok1.fieldByName(QStringLiteral("nalog"))->asString(), QStringLiteral("10-0003"));
    EXPECT_EQ(goods.Qknizdok2.rowCount(), 1);

    w->Edit8->setText(QStringLiteral("10000"));
    w->Button17Click();
    EXPECT_TRUE(messages().isEmpty()) << messages().join(u'|').toStdString();
    w->Button17Click();
    EXPECT_EQ(messages(), QStringList{QStringLiteral("Нема неконтирани документи !")});
    // The recorded texts accumulate. A count still at 1 after this click shows that the flag
    // suppressed a second message.
    w->nesopiraj = true;
    w->Button17Click();
    EXPECT_EQ(messages().size(), 1);
}

TEST_F(PostingTabWindowTest, MonthRunOnFifteenthMarchAssignsSilentlyAndLogsWhatItCouldNotWrite)
{
    db().exec(QStringLiteral("update mag_dok set vidkn='PRIEM' where dok='prd'"));
    db().exec(QStringLiteral("insert into ak0 (knig, vidkn) values (1, 'PRIEM')"));
    // Dated between 15 and 31 March, this receipt tells the two cases apart: it gets a voucher
    // only when the run moves the end date to the month's last day.
    document(QStringLiteral("M1"), QStringLiteral("prd"), 3, QDate(2025, 3, 20), {});
    struct Case {
        bool fixedDate;
        QDate to;
        QStringList assigned;   // nalog of receipts 1, 2, 3
    } cases[] = {
        {false, QDate(2025, 3, 31), {"10-0003", "10-0003", "10-0003"}},
        {true, QDate(2025, 3, 15), {"10-0003", "10-0003", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fixedDate);
        // Vouchers and log are cleared for each case; otherwise the first run's numbers would hide
        // what the second one assigns, and the log count would not be 1.
        db().exec(QStringLiteral("update dok1 set nalog=''"));
        db().exec(QStringLiteral("delete from log_file"));
        w->ME3->setText(core::dateText(QDate(2025, 3, 15)));
        w->CheckBox109->setChecked(c.fixedDate);
        w->Image32Click();
        // The run must not leave the flag set, or a later click on Button17 would stay silent when
        // nothing is left to assign.
        EXPECT_FALSE(w->nesopiraj);
        EXPECT_EQ(w->ME3->text(), core::dateText(c.to));
        EXPECT_EQ((QStringList{nalogOf("prd", 1), nalogOf("prd", 2), nalogOf("prd", 3)}), c.assigned);
        EXPECT_EQ(nalogOf("isk", 1), QString());   // its kind has no posting kind
        EXPECT_TRUE(messages().isEmpty()) << messages().join(u'|').toStdString();
        // Nothing to write without scheme rows: the voucher is named in the log.
        EXPECT_EQ(db().scalar(QStringLiteral("select count(*) from log_file where opis like '%M1 prd 10-0003%'")).toInt(),
                  1);
    }
}

// The month run writing its vouchers: receipts of M1 posted by a two-row
// scheme (stock debit, supplier credit, both the receipt's total).
class MonthRunPostingTest : public PostingTabWindowTest {
protected:
    void SetUp() override
    {
        PostingTabWindowTest::SetUp();
        scenario.partner(55, QStringLiteral("Добавувач"));
        db().exec(QStringLiteral("update mag set konto='6600'"));
        db().exec(QStringLiteral("update mag_dok set vidkn='PRIEM' where dok='prd'"));
        test::addReceiptScheme(db(), Knig);
        scenario.chart(goods.postingScope().kn_kgr.section(u'#', 1), {{QStringLiteral("6600"), QStringLiteral("-")}, {QStringLiteral("2200"), QStringLiteral("-")}});
        document(QStringLiteral("M1"), QStringLiteral("prd"), 3, QDate(2025, 3, 20), {});
        // The totals become 100, 200 and 300, so a voucher's sum shows which receipts went into
        // it. Each receipt also gets its own invoice number.
        db().exec(data::Sql("update dok1 set vkup3=100*broj, firma=55, cfirma=?, faktura=concat('F-', broj), cmag=?"
                            " where dok='prd'",
                            {session().cfirma(55), cmag(Knig, Client, QStringLiteral("M1"))}));
        // The base SetUp activated before these rows were changed, so it is repeated here.
        activate();
        journal.openJournal();
        goods.journal = &journal;
    }
    // Returns "count debit credit" in whole units. For a voucher without lines the sums are null,
    // which makes the whole concat null, so it cannot match an expected text.
    QString lines(const char* nalog)
    {
        return db().scalar(data::Sql("select concat(count(*), ' ', cast(sum(dolguva) as signed), ' ',"
                                     " cast(sum(pobaruva) as signed)) from gkniga where nalog=?",
                                     {QLatin1String(nalog)}))
            .toString();
    }
    ledger::Dm1Journal journal{test::db(), shell, clients, ledger};
};

TEST_F(MonthRunPostingTest, PostsTheMonthsReceiptsIntoTheMonthVoucher)
{
    struct Case {
        bool fixedDate;
        const char* lines;   // count, debit, credit of 10-0003
    } cases[] = {{true, "4 300 300"}, {false, "6 600 600"}};
    // The second pass continues from the first without a reset. Up to 15 March receipts 1 and 2
    // give two lines each and 100 + 200 = 300; up to 31 March receipt 3 brings it to six lines and
    // 600. Ten lines would mean that the first pass was posted twice.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fixedDate);
        w->ME3->setText(core::dateText(QDate(2025, 3, 15)));
        w->CheckBox109->setChecked(c.fixedDate);
        w->Image32Click();
        EXPECT_EQ(lines("10-0003"), QLatin1String(c.lines));
        EXPECT_TRUE(messages().isEmpty()) << messages().join(u'|').toStdString();
    }
    EXPECT_EQ(db().scalar(QStringLiteral("select concat(cast(dolguva as signed), ' ', cast(pobaruva as signed))"
                                         " from gkniga2 where nalog='10-0003'"))
                  .toString(),
              QStringLiteral("600 600"));
    EXPECT_EQ(w->StatusBar1->currentMessage(), QStringLiteral("Раскнижени налози: 1"));
}

TEST_F(PostingTabWindowTest, SidesAndDoubleClickBringTheDocumentOntoItsTab)
{
    struct Case {
        bool outgoing;
        const char* dok;
        int page;
    } cases[] = {{false, "prd", Tf_vi::PageIncoming}, {true, "isk", Tf_vi::PageOutgoing}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dok);
        // The double click of the previous case left another page open.
        w->PG1->setCurrentIndex(Tf_vi::PagePosting);
        (c.outgoing ? w->RadioButton2 : w->RadioButton1)->click();
        ASSERT_TRUE(goods.Qmag_dok5.locate(QStringLiteral("dok"), QLatin1String(c.dok)));
        ASSERT_TRUE(goods.Qknizdok2.rowCount() > 0);
        w->DBGrid21DblClick();
        EXPECT_EQ(w->PG1->currentIndex(), c.page);
        const data::Query& list = c.outgoing ? goods.QList_iz : goods.QList_vl;
        // Comparing the document keys proves that the list stands on the same document, not merely
        // that the right tab opened.
        EXPECT_EQ(list.fieldByName(QStringLiteral("dokbroj1"))->asString(),
                  goods.Qknizdok2.fieldByName(QStringLiteral("dokbroj1"))->asString());
    }
}

TEST_F(PostingTabWindowTest, InvoiceCellIsGreenForADocumentWithoutInvoice)
{
    ASSERT_TRUE(goods.Qmag_dok5.locate(QStringLiteral("dok"), QStringLiteral("prd")));
    int col = -1;
    for (int c = 0; c < w->DBGrid21->columnCountDefined(); ++c)
        if (w->DBGrid21->column(c).field == u"faktura")
            col = c;
    ASSERT_GE(col, 0);
    // Row 0 is receipt 1 with its invoice, row 1 is receipt 2 without one. Each row starts from a
    // fresh style, so no colour carries over.
    for (int row : {0, 1}) {
        ui::CellStyle s;
        w->DBGrid21->onDrawCell(row, col, s);
        EXPECT_EQ(s.background == QColor(Qt::green), row == 1) << row;
    }
}

TEST_F(PostingTabWindowTest, MonthListSetsThePeriodAndOdDataTheFirstOfJanuary)
{
    w->Label473Click();
    EXPECT_TRUE(w->DBGrid146->isVisibleTo(w.get()));
    ASSERT_EQ(goods.Mmes.rowCount(), 12);
    // Rows count from 0, so row 1 is February, whose last day in 2025 is the 28th.
    goods.Mmes.setCurrentRow(1);
    w->DBGrid146CellClick();
    EXPECT_EQ(w->ME4->text(), core::dateText(QDate(2025, 2, 1)));
    EXPECT_EQ(w->ME3->text(), core::dateText(QDate(2025, 2, 28)));
    EXPECT_FALSE(w->DBGrid146->isVisibleTo(w.get()));
    w->Label498Click();
    EXPECT_EQ(w->ME4->text(), core::dateText(QDate(2025, 1, 1)));
}

TEST_F(PostingTabWindowTest, TitleClickExpandsTheListsWithinTheirBounds)
{
    // The height is rows * 18 + 23 held between 186 and 551: 5 rows would need 113 and get 186, 12
    // rows get 239, and 40 rows would need 743 and get 551.
    struct Case {
        int warehouses;
        int height;
    } cases[] = {{5, 186}, {12, 12 * 18 + 23}, {40, 551}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.warehouses);
        db().exec(QStringLiteral("delete from mag where mag like 'W%'"));
        // Starts at 2 because M1 from SetUp is already the first warehouse.
        for (int i = 2; i <= c.warehouses; ++i)
            warehouse(QStringLiteral("W%1").arg(i));
        goods.Qmag5.close();
        goods.Qmag5.open();
        w->DBGrid18TitleClick();
        EXPECT_EQ(w->DBGrid18->maximumHeight(), c.height);
        w->DBGrid18TitleClick();
        EXPECT_EQ(w->DBGrid18->maximumHeight(), 186);
    }
}

TEST_F(PostingTabWindowTest, KontirajFollowsTheVoucherNumber)
{
    w->Edit5->setText(QString());
    EXPECT_FALSE(w->BitBtn3->isEnabled());
    // No handler is called here: the button has to react to the change of the text itself.
    w->Edit5->setText(QStringLiteral("10-0001"));
    EXPECT_TRUE(w->BitBtn3->isEnabled());
}

} // namespace
} // namespace kovra::goods::testing
