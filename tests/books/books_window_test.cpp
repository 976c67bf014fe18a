// The finance page of the year-end transfer form, headless, on a
// workstation's session record: the past-year guard, the approval, and the
// test -> transfer, test -> delete -> unlock steps with their messages.

#include "books/dm1_books.h"
#include "books/f_gpren.h"
#include "data/transaction.h"
#include "goods/dm1_goods.h"
#include "ledger/openitems/dm1_openitems.h"
#include "ledger/ledger_journal_fixture.h"

#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>

namespace kovra::test {
namespace {

// Drives the form by its buttons and compares the text in Memo1, the enabled state of the buttons
// and the rows in the tables. A run starts with BitBtn3, the test, which enables BitBtn2 for the
// transfer or BitBtn1 for deleting an existing opening voucher. Button1 unlocks a voucher after a
// delete has met its lock. The steps depend on each other, so a test that skips BitBtn3 would
// click a disabled button.
class GprenWindowTest : public JournalTest {
protected:
    void SetUp() override
    {
        // The base goes first because every step below uses its session, clients part, ledger or
        // scenario.
        JournalTest::SetUp();
        scenario.voucherSubgroup(0, "00", QStringLiteral("Почетна состојба"));
        // Qgkniga3 is read again after subgroup 00 is added, so the form finds the subgroup that
        // the opening voucher 00-0001 belongs to.
        clientsPart->Qgkniga3.refresh();
        // A fixed clock in January of the session's year keeps the past-year guard quiet and makes
        // the date in ME1 predictable. PastYearAndApprovalGuards replaces it.
        dm1shell->clock = [] { return QDateTime(QDate(Godina, 1, 10), QTime(9, 0)); };
        goodsPart = std::make_unique<goods::Dm1Goods>(db(), *dm1shell, *clientsPart, *dm1ledger);
        openitems = std::make_unique<ledger::Dm1OpenItems>(db());
        books = std::make_unique<books::Dm1Books>(db(), *openitems);
        // The form is built over the other parts, so they must exist before it.
        form = std::make_unique<books::Tf_gpren>(*dm1shell, *clientsPart, *dm, *goodsPart, *books);
        form->prepare();
        showActive(form.get());

        // The previous year: an invoice of 300 paid 50, the bank.
        for (const QVariantList& l :
             {QVariantList{"1200", 5, QDate(2024, 5, 2), "Ф-31", 300, 0}, QVariantList{"1200", 5, QDate(2024, 6, 1), "Уплата", 0, 50},
              QVariantList{"1000", 0, QDate(2024, 6, 1), "Извод", 50, 0}})
            db().exec(data::Sql("insert into gkniga (knig,client,godina,kcg,podgrupa_kn,nalog,kcgpn,konto,ckonto,firma,"
                                "cfirma,data,valuta,opis,dolguva,pobaruva,svaluta) values "
                                "(1,1,2024,'1#1#2024','10','10-0001','1#1#2024#10#10-0001',?,concat('1#000#',?),?,"
                                "concat('1#1#',?),?,?,?,?,?,'EUR')",
                                {l[0], l[0], l[1], l[1], l[2], l[2], l[3], l[4], l[5]}));
    }
    // Releases in the reverse order of SetUp: the form first, then the parts it was given, and the
    // base last because the parts were built on its connection.
    void TearDown() override
    {
        form.reset();
        books.reset();
        openitems.reset();
        goodsPart.reset();
        JournalTest::TearDown();
    }

    QStringList memo() const
    {
        // Splitting an empty text would give a list with one empty string, so an empty memo is
        // returned as an empty list and isEmpty() works in the tests.
        const QString text = form->Memo1->toPlainText();
        return text.isEmpty() ? QStringList() : text.split(u'\n');
    }
    // Counts voucher headers by number alone, without year or client. That is enough because the
    // lines written in SetUp belong to voucher 10-0001.
    int openingVouchers() { return scalar("select count(*) from gkniga2 where nalog='00-0001'").toInt(); }

    std::unique_ptr<goods::Dm1Goods> goodsPart;
    std::unique_ptr<ledger::Dm1OpenItems> openitems;
    std::unique_ptr<books::Dm1Books> books;
    std::unique_ptr<books::Tf_gpren> form;
};

TEST_F(GprenWindowTest, PagesAndStartingState)
{
    QStringList pages;
    for (int i = 0; i < form->PageControl1->count(); ++i)
        pages << form->PageControl1->tabText(i);
    EXPECT_EQ(pages, (QStringList{"Финансии", "Материјално", "Останати финансии", "Благајна", "Стечаен пренос"}));
    EXPECT_TRUE(form->PageControl1->isTabVisible(0));
    // Before a test run only BitBtn3 can be used; transfer, delete and unlock wait for its result.
    EXPECT_TRUE(form->BitBtn3->isEnabled());
    EXPECT_FALSE(form->BitBtn2->isEnabled());
    EXPECT_FALSE(form->BitBtn1->isEnabled());
    EXPECT_FALSE(form->Button1->isEnabled());
    EXPECT_TRUE(form->CheckBox7->isChecked());
    EXPECT_EQ(form->ME1->text(), QStringLiteral("10-01-2025"));

    // The stock page's warehouses: active ones whose code does not start with U.
    db().exec(QStringLiteral("insert into mag (knig, client, mag, cmag, mag_opis, activ, red) values "
                             "(1, 1, 'M1', '1#1#M1', 'Магацин', 1, 1), (1, 1, 'U1', '1#1#U1', 'Услуги', 1, 2),"
                             " (1, 1, 'M2', '1#1#M2', 'Стар', 0, 3)"));
    // The parameters are bound before open(), and the later prepare() fills Mmag with the
    // warehouses for the page. Of the three rows M1 remains, since U1 starts with U and M2 has
    // activ 0.
    data::Query& mag = goodsPart->Qmag;
    mag.setParam(QStringLiteral("knig"), 1);
    mag.setParam(QStringLiteral("client"), 1);
    mag.setParam(QStringLiteral("ifmag"), 1);
    mag.setParam(QStringLiteral("grm2"), QString());
    mag.open();
    // Old text is put in so that the empty memo at the end proves that prepare() clears it.
    form->Memo1->setPlainText(QStringLiteral("старо"));
    form->prepare();
    QStringList warehouses;
    for (form->Mmag.first(); !form->Mmag.eof(); form->Mmag.next())
        warehouses << form->Mmag.fieldByName(QStringLiteral("mag"))->asString();
    EXPECT_EQ(warehouses, QStringList{"M1"});
    EXPECT_TRUE(memo().isEmpty());
}

TEST_F(GprenWindowTest, PastYearAndApprovalGuards)
{
    // With the clock a year ahead, the session's year counts as past although nothing else has
    // changed.
    dm1shell->clock = [] { return QDateTime(QDate(Godina + 1, 1, 10), QTime(9, 0)); };
    form->CheckBox1->setChecked(true);
    form->BitBtn3->click();
    EXPECT_EQ(messages(), (QStringList{"Се обидувате да пренесете податоци во Мината година без одобрување !!!"}));
    EXPECT_TRUE(memo().isEmpty());
    EXPECT_FALSE(form->BitBtn2->isEnabled());

    // With CheckBox5 ticked and CheckBox1 cleared, the missing approval is now what stops the run.
    form->CheckBox5->setChecked(true);
    form->CheckBox1->setChecked(false);
    form->BitBtn3->click();   // without the approval the test says nothing
    EXPECT_TRUE(memo().isEmpty());
    EXPECT_FALSE(form->BitBtn2->isEnabled());

    // The handlers are called directly because click() does nothing on a disabled button. This
    // shows that they check the approval themselves and don't rely on the button state.
    form->BitBtn2Click();
    EXPECT_EQ(memo(), (QStringList{"Треба да се одобрат промени"}));
    EXPECT_EQ(openingVouchers(), 0);
    // Cleared so that the same sentence below can come only from the delete handler.
    form->Memo1->clear();
    form->BitBtn1Click();
    EXPECT_EQ(memo(), (QStringList{"Треба да се одобрат промени"}));
}

TEST_F(GprenWindowTest, CancellingTheProgressBoxStopsTheRunWithNothingWritten)
{
    // The operator cancels the box at the first turn of the event loop the
    // run gives.
    auto cancelAtFirstStep = [this] {
        // A zero timer waits until events are handled, which happens inside the run, when the box
        // exists. With the form as context, the call is dropped if the form goes first.
        QTimer::singleShot(0, form.get(), [this] {
            if (auto* box = form->findChild<QProgressDialog*>(QStringLiteral("Progress")))
                box->cancel();
        });
    };
    form->CheckBox1->setChecked(true);
    // Armed before the click, because click() returns only after the whole run has ended.
    cancelAtFirstStep();
    form->BitBtn3->click();
    EXPECT_EQ(memo(), QStringList{"Преносот е прекинат"});
    EXPECT_FALSE(form->BitBtn2->isEnabled());
    EXPECT_TRUE(form->StatusBar1->text().isEmpty());

    // A full test without the timer is needed here, as the cancelled one left BitBtn2 disabled.
    form->BitBtn3->click();
    ASSERT_TRUE(form->BitBtn2->isEnabled());
    cancelAtFirstStep();
    form->BitBtn2->click();
    EXPECT_EQ(memo(), QStringList{"Преносот е прекинат"});
    EXPECT_EQ(openingVouchers(), 0);
    EXPECT_FALSE(form->BitBtn2->isEnabled());
    // A cancelled transfer must also drop its running flag and its progress box, or the next
    // attempt would start from leftover state.
    EXPECT_FALSE(dm->flagprengg);
    EXPECT_EQ(form->findChild<QProgressDialog*>(QStringLiteral("Progress")), nullptr);

    // Not cancelled, the same clicks carry the year.
    form->BitBtn3->click();
    form->BitBtn2->click();
    EXPECT_EQ(memo().last(), QStringLiteral("Преносот е успешен !!!"));
    EXPECT_EQ(openingVouchers(), 1);
}

// A timer of another window that wants to write while the transfer's lines
// are written (its transaction open, the window's events handled between the
// rounds) is refused and writes nothing; the transfer carries the year.
TEST_F(GprenWindowTest, AWriteTheEventsStartDuringTheTransferIsRefused)
{
    QStringList heard;
    // Declared after the list it writes to, so the timer is destroyed first.
    QTimer other;
    other.setInterval(0);
    QObject::connect(&other, &QTimer::timeout, [&] {
        // The timer fires on each pass of the event loop and returns until a transaction is open.
        // It then stops itself before writing, so exactly one attempt is recorded. An empty list
        // would mean that no events were handled inside the transaction.
        if (!db().inTransaction())
            return;
        other.stop();
        try {
            data::runTransaction(db(), [](data::Connection& c) {
                c.exec(QStringLiteral("insert into gkniga3 (knig, podgrupa_kn) values (99, '99')"));
            });
            heard << QStringLiteral("written");
        } catch (const data::BusyConnection&) {
            heard << QStringLiteral("refused");
        }
    });
    form->CheckBox1->setChecked(true);
    form->BitBtn3->click();
    ASSERT_TRUE(form->BitBtn2->isEnabled());
    other.start();
    form->BitBtn2->click();
    EXPECT_EQ(heard, QStringList{"refused"});
    EXPECT_EQ(memo().last(), QStringLiteral("Преносот е успешен !!!"));
    EXPECT_EQ(openingVouchers(), 1);
    // Book 99 occurs nowhere else in the test, so a single such row would betray the refused
    // write.
    EXPECT_EQ(scalar("select count(*) from gkniga3 where knig=99").toInt(), 0);
}

TEST_F(GprenWindowTest, TestTransferDeleteUnlock)
{
    form->CheckBox1->setChecked(true);
    form->BitBtn3->click();
    // The three lines hold 300 + 50 in debit and 50 in credit, which leaves 300.
    EXPECT_EQ(memo(), (QStringList{"Финансиската разлика од претходната година е 300"}));
    EXPECT_EQ(dm->comp("podgrupa_kn"), QStringLiteral("00"));
    ASSERT_TRUE(form->BitBtn2->isEnabled());

    form->BitBtn2->click();
    EXPECT_EQ(memo(), (QStringList{"Првиот налог е формиран", "Финансиската разлика на пренесена состојба 300",
                                   "Преносот е успешен !!!"}));
    EXPECT_FALSE(form->BitBtn2->isEnabled());
    EXPECT_FALSE(dm->flagprengg);
    EXPECT_EQ(openingVouchers(), 1);
    // Account 1000 is carried as one balance of 50. Account 1200 keeps its open invoice with what
    // is unpaid, 300 - 50 = 250. Together they give the 300 reported by the test and the transfer.
    EXPECT_EQ(scalar("select group_concat(concat(konto,' ',opis,' ',round(dolguva)) order by red separator '; ') "
                     "from gkniga where nalog='00-0001'")
                  .toString(),
              QStringLiteral("1000 Прен. салдо 2024 50; 1200 Ф-31 250"));
    // Saves a picture of the form to the path in the variable; when it is unset or empty, the test
    // runs on without one.
    if (const QByteArray shot = qgetenv("KOVRA_BOOKS_SHOT"); !shot.isEmpty())
        form->grab().save(QString::fromLocal8Bit(shot));

    form->BitBtn3->click();
    EXPECT_EQ(memo(), (QStringList{"Постои налог 00-0001, потребно е да се избрише "}));
    ASSERT_TRUE(form->BitBtn1->isEnabled());
    form->BitBtn1->click();   // the whole-document permission is off
    EXPECT_EQ(memo(), (QStringList{"Потребна е дозвола за бришење на цел документ"}));
    EXPECT_EQ(openingVouchers(), 1);
    // A refused delete disables its button too, so another attempt has to begin with BitBtn3.
    EXPECT_FALSE(form->BitBtn1->isEnabled());

    // The lock is set directly in the table and the permission is granted next, so the lock alone
    // can stop this delete.
    db().exec(QStringLiteral("update gkniga2 set zk=1 where nalog='00-0001'"));
    allowWholeDocument();
    form->BitBtn3->click();
    form->BitBtn1->click();
    EXPECT_EQ(memo(), (QStringList{"Постои налог 00-0001", "Налогот е заклучен !?"}));
    EXPECT_EQ(openingVouchers(), 1);
    // Unlocking becomes available once the delete has reported the lock, and the button is
    // disabled again after use.
    ASSERT_TRUE(form->Button1->isEnabled());
    form->Button1->click();
    EXPECT_EQ(memo().last(), QStringLiteral("Налогот е Отклучен"));
    EXPECT_FALSE(form->Button1->isEnabled());

    form->BitBtn3->click();
    form->BitBtn1->click();
    EXPECT_EQ(memo(), (QStringList{"Постои налог 00-0001", "Налогот е Избришан"}));
    EXPECT_EQ(openingVouchers(), 0);
    // The lines must go together with the header, or they would remain as entries without a
    // voucher.
    EXPECT_EQ(scalar("select count(*) from gkniga where nalog='00-0001'").toInt(), 0);
    EXPECT_FALSE(form->BitBtn1->isEnabled());
}

} // namespace
} // namespace kovra::test
