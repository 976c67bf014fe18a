// The partner panel of the till: the partner's balance of deferred bills and
// its card, the bill confirmation in one and two copies, the dialog that
// closes the bill, the search box, and the bill turned into an outgoing
// invoice (and left as it was when that fails or is refused).

#include "data/fields.h"
#include "ledger/reports/reps.h"
#include "retail/posmetkopotvrda.h"
#include "retail_bill_fixture.h"

#include <QCloseEvent>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

namespace kovra::retail::testing {
namespace {

// Drives the till's partner panel through its own click and exit handlers, with the partners,
// bills and shop set up in the test database. Results are read back three ways: by SQL from dok1,
// dok2 and dok3, from the text of laid-out report pages, and from the messages the dialogs
// recorded. Tests open the day before they type lines, and give the bill its partner before a step
// that needs one. The invoice tests also open the outgoing chain first, because the invoice is
// written through those datasets.
class PartnerTest : public BillTest {
protected:
    void SetUp() override
    {
        BillTest::SetUp();
        // The fixture owns this global for the length of one test: it is created here, then
        // deleted and set to null in TearDown, so no test inherits a used or dangling one.
        ledger::f_reps = new ledger::Tf_reps;
        // Only partner 15 gets a short code. Partner 16 exists so that the search box test can
        // type a number that does belong to someone.
        scenario.partner(15, QStringLiteral("Купувач Доо"), {{QStringLiteral("kod"), QStringLiteral("KU15")}});
        scenario.partner(16, QStringLiteral("Друг"));
        kinds(P1, {"isk"});
    }
    void TearDown() override
    {
        // Closed from the lines up to the shop, the reverse of openOutgoing, and before the base
        // class tears down. This also runs after tests that never opened the chain, so closing a
        // closed query has to be harmless.
        for (data::Query* q : {&goods.Qizlez2, &goods.Qizlez1, &goods.QList_iz, &goods.Qdok_iz, &goods.Qmag_iz})
            q->close();
        delete ledger::f_reps;
        ledger::f_reps = nullptr;
        BillTest::TearDown();
    }
    // A bill of another day of the shop for a partner, straight into dok3.
    void seededBill(int firma, int odlozeno, const char* vkupno2, const char* platil, const char* data)
    {
        // The bill is stored with pblok 0, so it cannot be mistaken for the day's bill 1, which
        // the helpers look up by its number.
        db().exec(data::Sql("insert into dok3 (knig, client, godina, kcg, mag, vid, firma, cfirma, odlozeno, vkupno2,"
                            " platil, data, pblok, kasa2, smena) values (?,?,?,?,?,'1',?,?,?,?,?,?,0,1,1)",
                            {Knig, Client, Godina, kcg(), P1, firma, session().cfirma(firma), odlozeno,
                             QLatin1String(vkupno2), QLatin1String(platil), QLatin1String(data)}));
    }
    void setBill(const char* set)
    {
        // `set` is pasted into the statement as text, so it can change several columns at once;
        // pass only literals. The update goes past the dataset, hence the refresh, and the locate
        // puts Qdok3 back on bill 1 for the steps that follow.
        db().exec(data::Sql(QStringLiteral("update dok3 set %1 where dokbroj2=?").arg(QLatin1String(set)), {bill(1)}));
        retail.Qdok3.refresh();
        ASSERT_TRUE(retail.Qdok3.locate(QStringLiteral("pblok"), 1));
    }
    // The bill's three lines: 10, 5 and 2 of "Сок" at 118.
    void threeLines()
    {
        // The quantities differ so that each line can be recognised on the invoice. Together they
        // make 17 x 118 = 2006, the total the other tests expect.
        for (const char* kol : {"10", "5", "2"}) {
            sell(QStringLiteral("B2"), QLatin1String(kol));
            lines().post();
        }
    }
    int billLines() { return db().scalar(data::Sql("select count(*) from dok2 where dokbroj2=?", {bill(1)})).toInt(); }
    int invoices() { return db().scalar(QStringLiteral("select count(*) from dok1 where dok='isk'")).toInt(); }
    // The outgoing chain on the shop's dispatch notes, as the outgoing tab opens it.
    void openOutgoing()
    {
        // The choice of shop and document kind is stored on the workstation first and then
        // reloaded through openQcomp. After that each level is located before the next one opens,
        // so the list and document queries open under P1 and "isk".
        db().exec(data::Sql("update comp set mag_iz=?, dok_iz='isk' where comp_id='ws1'", {P1}));
        shell.openQcomp(QStringLiteral("ws1"), QStringLiteral("1"));
        activate();
        goods.Qmag_iz.open();
        ASSERT_TRUE(goods.Qmag_iz.locate(QStringLiteral("mag"), P1));
        goods.Qdok_iz.open();
        ASSERT_TRUE(goods.Qdok_iz.locate(QStringLiteral("dok"), QStringLiteral("isk")));
        goods.QList_iz.open();
        goods.Qizlez1.open();
    }
    // Joining with line breaks lets a test look for neighbouring texts, such as the amount, paid
    // and balance of one row, in a single search.
    static QString joined(const report::PreparedReport& pages, int page) { return pages.pageText(page).join(u'\n'); }
};

// Deferred bills raise the partner's balance by what is unpaid; bills not
// deferred count nowhere. The card lists them with a running balance.
TEST_F(PartnerTest, DeferredBillsMakeTheBalanceAndTheCard)
{
    // Unpaid 400 - 0 = 400. With no partner on the current bill yet, the panel shows but its
    // balance query must stay empty.
    seededBill(15, 1, "400", "0", "2025-03-01");
    openDay();
    tab->postavi_dok3fin();
    EXPECT_FALSE(tab->Panel1->isHidden());
    EXPECT_EQ(tab->Panel1->height(), RetailTab::kPartnerPanelHeight);
    EXPECT_FALSE(data::hasRows(retail.Qdok3fin2)) << "the current bill has no partner";

    // Adds 500 - 200 = 300, which brings the balance to 700. The next bill is not deferred; if it
    // were counted, its unpaid 400 would make 1100.
    seededBill(15, 1, "500", "200", "2025-03-10");
    seededBill(15, 0, "500", "100", "2025-03-11");
    retail.setBillPartner(15);
    tab->postavi_dok3fin();
    ASSERT_TRUE(data::hasRows(retail.Qdok3fin2));
    EXPECT_EQ(plain(data::F(retail.Qdok3fin2, "saldo")->asCurrency()), QStringLiteral("700"));
    EXPECT_EQ(tab->DBText89->text(), QStringLiteral("700,00"));

    const report::PreparedReport card = tab->layOutPartnerCard();
    const QString page = joined(card, 0);
    EXPECT_TRUE(page.contains(QStringLiteral("Купувач Доо")));
    // The running balance follows the dates: 400 after the bill of 1 March, then 400 + 300 = 700
    // after the one of 10 March.
    EXPECT_TRUE(page.contains(QStringLiteral("500,00\n200,00\n700,00"))) << qPrintable(page);
    EXPECT_TRUE(page.contains(QStringLiteral("400,00\n0,00\n400,00"))) << qPrintable(page);
    EXPECT_FALSE(page.contains(QStringLiteral("100,00"))) << "a bill not deferred is not on the card";

    const report::PreparedReport all = tab->layOutBalances();
    EXPECT_TRUE(joined(all, 0).contains(QStringLiteral("Купувач Доо")));
    EXPECT_TRUE(joined(all, 0).contains(QStringLiteral("700,00")));
}

TEST_F(PartnerTest, ConfirmationTitleFollowsTheDeferredMark)
{
    openDay();
    threeLines();
    retail.setBillPartner(15);
    struct Case {
        const char* set;
        QString title, text;
    };
    // Both cases run on the same bill, so the second also shows that the title changes back once
    // the mark is removed.
    const Case cases[] = {
        {"odlozeno=1", RetailTab::kTitleDispatch, RetailTab::kToBeInvoiced},
        {"odlozeno=0", RetailTab::kTitleConfirmation, RetailTab::kPaidInCash},
    };
    for (const Case& c : cases) {
        setBill(c.set);
        const QString page = joined(tab->layOutSmetka(), 0);
        EXPECT_TRUE(page.contains(c.title)) << c.set;
        EXPECT_TRUE(page.contains(c.text)) << c.set;
        EXPECT_TRUE(page.contains(QStringLiteral("Купувач Доо"))) << c.set;
    }
}

// The logo only when its file exists (then in place of the name), and the
// VAT table's three rows.
TEST_F(PartnerTest, ConfirmationLogoAndVatRows)
{
    openDay();
    threeLines();
    retail.setBillPartner(15);
    // The path is set but no such file exists, so the name must be printed and no image placed.
    db().exec(QStringLiteral("update clients set cl_ime='Маркет Центар', logo='/nema/logo.png'"));
    report::PreparedReport pages = tab->layOutSmetka();
    auto images = [](const report::PreparedReport& p) {
        int n = 0;
        for (const report::PreparedItem& item : p.pages[0].items)
            n += item.kind == report::PreparedItem::Kind::Image;
        return n;
    };
    EXPECT_EQ(images(pages), 0);
    EXPECT_TRUE(joined(pages, 0).contains(QStringLiteral("Маркет Центар")));
    const QStringList text = pages.pageText(0);
    // QStringList::contains compares whole entries, so "0%" cannot be satisfied by a "10%" text.
    for (const char* rate : {"0%", "5%", "18%"})
        EXPECT_TRUE(text.contains(QLatin1String(rate))) << rate;
    EXPECT_FALSE(text.contains(QStringLiteral("10%")));
    EXPECT_TRUE(text.contains(QStringLiteral("2.006,00"))) << "the bill's total";

    // The directory is deleted with this object, so it has to live until the second layout has
    // read the logo.
    QTemporaryDir dir;
    const QString logo = dir.path() + QStringLiteral("/logo.png");
    QImage image(40, 20, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    ASSERT_TRUE(image.save(logo));
    db().exec(data::Sql("update clients set logo=?", {logo}));
    pages = tab->layOutSmetka();
    EXPECT_EQ(images(pages), 1);
    EXPECT_FALSE(joined(pages, 0).contains(QStringLiteral("Маркет Центар")));
}

TEST_F(PartnerTest, TwoCopiesFoldEqualLines)
{
    openDay();
    // Two separate lines of 3 pieces must print as one: 3 + 3 = 6 pieces, 6 x 118 = 708, with the
    // item named once on each copy.
    for (int i = 0; i < 2; ++i) {
        sell(QStringLiteral("B2"), QStringLiteral("3"));
        lines().post();
    }
    const report::PreparedReport pages = tab->layOutSmet2();
    ASSERT_EQ(pages.pageCount(), 2);
    for (int p = 0; p < 2; ++p) {
        const QStringList text = pages.pageText(p);
        EXPECT_EQ(text.count(QStringLiteral("Сок")), 1) << p;
        EXPECT_TRUE(text.contains(QStringLiteral("6,00"))) << p;
        EXPECT_TRUE(text.contains(QStringLiteral("708,00"))) << p;
        EXPECT_TRUE(text.contains(QStringLiteral("СМЕТКОПОТВРДА 1"))) << p;
    }
}

TEST_F(PartnerTest, DialogClosesOnlyByItsButtons)
{
    Tf_posmetkopotvrda dialog;
    dialog.show();
    EXPECT_EQ(dialog.fisiline, Tf_posmetkopotvrda::kNone);
    EXPECT_FALSE(dialog.close()) << "the close box is refused";
    // Tested apart from close() because a Qt dialog handles Escape through reject(), not through a
    // close event.
    QTest::keyClick(&dialog, Qt::Key_Escape);
    EXPECT_TRUE(dialog.isVisible()) << "Escape is refused";
    const std::pair<QPushButton*, int> buttons[] = {{dialog.Button1, Tf_posmetkopotvrda::kNoFiscal},
                                                    {dialog.Button2, Tf_posmetkopotvrda::kFiscal},
                                                    {dialog.Button3, Tf_posmetkopotvrda::kLeaveOpen}};
    for (const auto& [button, value] : buttons) {
        // From the second round on, this show() has to take back the permission to close that the
        // previous button left set.
        dialog.show();
        EXPECT_FALSE(dialog.moze);
        button->click();
        EXPECT_TRUE(dialog.moze);
        EXPECT_EQ(dialog.fisiline, value);
        EXPECT_FALSE(dialog.isVisible());
    }
}

// "Сметка" then the choice: without a fiscal receipt the next bill comes;
// the button without caption leaves the bill open.
TEST_F(PartnerTest, ConfirmationThenTheChoiceClosesTheBill)
{
    openDay();
    threeLines();
    tab->Label143Click();
    int choice = Tf_posmetkopotvrda::kLeaveOpen;
    // Stands in for the modal dialog. The variable is captured by reference, so assigning `choice`
    // later changes the next answer without a new hook.
    tab->closeChoice = [&] { return choice; };
    tab->Button46Click();
    EXPECT_FALSE(tab->Timer3->isActive());
    EXPECT_EQ(header("pblok")->asInteger(), 1);
    choice = Tf_posmetkopotvrda::kNoFiscal;
    tab->Button46Click();
    awaitNextBill();
    EXPECT_EQ(header("pblok")->asInteger(), 2);
    EXPECT_TRUE(tab->Panel1->isHidden()) << "a new bill hides the partner panel";
}

TEST_F(PartnerTest, SearchBoxTakesShortCodesNotNumbers)
{
    openDay();
    // Partner 16 exists, so the bill staying at 0 shows that the number is ignored, not that it
    // was not found. The single message expected at the end also proves that this step raised
    // none.
    tab->Edit10->setText(QStringLiteral("16"));
    tab->Edit10Exit();
    EXPECT_EQ(header("firma")->asInteger(), 0) << "a partner's number does not change the bill";
    tab->Edit10->setText(QStringLiteral("KU15"));
    tab->Edit10Exit();
    EXPECT_EQ(header("firma")->asInteger(), 15);
    EXPECT_FALSE(tab->Panel1->isHidden());
    tab->Edit10->setText(QStringLiteral("нема таков"));
    tab->Edit10Exit();
    EXPECT_EQ(dialogs().messages(), QStringList{QStringLiteral("Не постои избор")});
    EXPECT_EQ(header("firma")->asInteger(), 15);
}

TEST_F(PartnerTest, BillBecomesAnInvoice)
{
    openOutgoing();
    openDay();
    threeLines();
    retail.setBillPartner(15);
    tab->Button277Click();
    EXPECT_TRUE(dialogs().messages().isEmpty()) << qPrintable(dialogs().messages().join(u'\n'));
    ASSERT_EQ(invoices(), 1);
    QString key;
    {
        // The braces end this query before the next one is run; only the key is carried out of the
        // block.
        auto doc = db().query(QStringLiteral("select dokbroj1, firma, mag, dolguva_f, nfakt, faktura from dok1 where dok='isk'"));
        ASSERT_TRUE(doc.next());
        key = doc.value(0).toString();
        EXPECT_EQ(doc.value(1).toInt(), 15);
        EXPECT_EQ(doc.value(2).toString(), P1);
        EXPECT_EQ(plain(doc.value(3).value<core::Currency>()), QStringLiteral("2006"));
        EXPECT_GT(doc.value(4).toLongLong(), 0);
        EXPECT_FALSE(doc.value(5).toString().isEmpty());
    }
    QStringList got;
    {
        auto rows = db().query(data::Sql("select kol0, cena02, iznos02 from dok2 where dokbroj1=? order by iddok2", {key}));
        while (rows.next())
            got << plain(rows.value(0).value<core::Currency>()) + u'x' + plain(rows.value(1).value<core::Currency>())
                       + u'=' + plain(rows.value(2).value<core::Currency>());
    }
    // Read in order of insertion, the invoice keeps the bill's order of lines, quantities and
    // price: 1180 + 590 + 236 = 2006.
    EXPECT_EQ(got, (QStringList{QStringLiteral("10x118=1180"), QStringLiteral("5x118=590"), QStringLiteral("2x118=236")}));
    // The lines are moved, not copied: the bill's row stays in dok3 with no lines and a total of
    // 0.
    EXPECT_EQ(billLines(), 0);
    EXPECT_EQ(stored("vkupno2"), QStringLiteral("0"));
}

// A refusal of the outgoing rules on the third line leaves the bill and no
// document; the three refusals of the panel change nothing.
TEST_F(PartnerTest, FailedOrRefusedInvoiceChangesNothing)
{
    openOutgoing();
    openDay();
    threeLines();
    retail.setBillPartner(15);
    int posts = 0;
    auto rule = goods.Qizlez2.beforePost;
    // Wraps the dataset's own rule to refuse the third post. Two invoice lines have gone through
    // by then, so the empty tables below show that they and the document were undone. The original
    // rule, which may be unset, still runs for the lines let through.
    goods.Qizlez2.beforePost = [&posts, rule](data::Dataset& ds) {
        if (++posts == 3)
            ds.abortSilently();
        if (rule)
            rule(ds);
    };
    tab->Button277Click();
    // Put back before the later clicks, because the wrapper would go on counting and holds a
    // reference to the local `posts`.
    goods.Qizlez2.beforePost = rule;
    EXPECT_EQ(invoices(), 0);
    EXPECT_EQ(db().scalar(QStringLiteral("select count(*) from dok2 where dok='isk'")).toInt(), 0);
    EXPECT_EQ(billLines(), 3);
    EXPECT_EQ(stored("vkupno2"), QStringLiteral("2006"));

    struct Case {
        const char* set;
        QString message;
    };
    const Case refusals[] = {
        {"firma=0, cfirma=''", Dm1Retail::kBillWithoutPartner},
        {"fisk=1", Dm1Retail::kBillFiscalised},
    };
    for (const Case& c : refusals) {
        setBill(c.set);
        // Cleared each time so that the comparison sees only the message of this click.
        dialogs().clearShown();
        tab->Button277Click();
        EXPECT_EQ(dialogs().messages(), QStringList{c.message}) << c.set;
        EXPECT_EQ(billLines(), 3) << c.set;
        EXPECT_EQ(invoices(), 0) << c.set;
        // Undoes the case before the next one. This statement leaves out cfirma, which the first
        // case emptied, so the partner is set again through setBillPartner.
        setBill("firma=15, fisk=0");
        retail.setBillPartner(15);
    }
    // The bill has its partner and is not fiscalised at this point, so the lack of lines is the
    // one reason left to refuse.
    db().exec(data::Sql("delete from dok2 where dokbroj2=?", {bill(1)}));
    dialogs().clearShown();
    tab->Button277Click();
    EXPECT_EQ(dialogs().messages(), QStringList{Dm1Retail::kNoBillLines});
    EXPECT_EQ(invoices(), 0);
}

} // namespace
} // namespace kovra::retail::testing
