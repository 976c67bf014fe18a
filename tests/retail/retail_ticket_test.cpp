// Order tickets of the till: the ticket's texts and lines, "F6" and "F5+f"
// closing the bill after the ticket without and with a fiscal receipt, a
// ticket that cannot be printed, and the developer mode's ticket on screen.

#include "ledger/reports/reps.h"
#include "report/preview.h"
#include "retail_bill_fixture.h"

#include <QTest>

namespace kovra::retail::testing {
namespace {

// Drives the order ticket with a fake fiscal library and a fake printer, both hooked into the tab
// by SetUp. ReceiptLibrary counts the receipts asked of it; the printer lambda keeps the texts of
// page 0 in `printed` and answers with `printerWorks`. The tests press the till's buttons or call
// orderTicket(), then compare those records with the Mtemp print record, the bill's row in dok3
// and the number of the current bill. The two switches, `printerWorks` and `developer`, are read
// when the tab calls the lambdas, so a test can flip them between two presses.
struct ReceiptLibrary : devices::FiscalLibrary {
    int receipts = 0;
    devices::Answer Redovna_smetka(int, core::Currency, core::Currency, const devices::FiskStavki&,
                                   const QString&) override
    {
        ++receipts;
        return devices::Answer::ok();
    }
    devices::Answer Storno_smetka(int, const devices::FiskStavki&, const QString&) override
    {
        return devices::Answer::ok();
    }
    devices::Answer command(int, const QString&) override { return devices::Answer::ok(); }
    devices::LastReceipt lastReceipt(int) override { return {}; }
};

class TicketTest : public BillTest {
protected:
    void SetUp() override
    {
        BillTest::SetUp();
        ledger::f_reps = new ledger::Tf_reps;
        // The ticket prints the time, so the clock stands still; the single-digit month, day and
        // second show the padding, as in "03-03 14:05:09".
        shell.clock = [] { return QDateTime(QDate(2025, 3, 3), QTime(14, 5, 9)); };
        db().exec(QStringLiteral("update clients set ime2='Кафе Лира', mesto2='Битола'"));
        clientFlags(0, 0);
        // Ж and Ш are letters the ticket writes with signs: this waiter must come out as "@ana
        // [opova".
        scenario.user(QStringLiteral("u2"), QStringLiteral("Жана Шопова"), {QStringLiteral("f02")});
        db().exec(QStringLiteral("update comp set vidfisk='S', port=1 where comp_id='ws1'"));
        // The row was changed by SQL behind the dataset's back, so it has to be read again.
        shell.Qcomp.refresh();
        tab->setFiscalLibrary(&library);
        tab->ticketPrinter = [this](const report::PreparedReport& pages) {
            // The page is recorded before the answer is given, so a failed print leaves its page
            // in `printed` too.
            printed.push_back(pages.pageText(0));
            return printerWorks;
        };
        tab->developerMode = [this] { return developer; };
        openDay(7, 7, QDate(2025, 3, 3));
        db().exec(data::Sql("update dok3 set user_id='u2' where dokbroj2=?", {bill(7)}));
        retail.Qdok3.refresh();
        // The buttons work on the current bill. If bill 7 is not found, the fatal failure here
        // keeps the test body from running.
        ASSERT_TRUE(retail.Qdok3.locate(QStringLiteral("pblok"), 7));
    }
    void TearDown() override
    {
        // Undone in reverse: the tab lets go of `library`, a member of this fixture, before the
        // base class takes its own part down.
        tab->setFiscalLibrary(nullptr);
        delete ledger::f_reps;
        ledger::f_reps = nullptr;
        BillTest::TearDown();
    }
    // Two lines on the current bill: 2 x 99.99 and 1 x 118.
    void twoLines()
    {
        // The bill comes to 199.98 + 118.00 = 317.98, the total the page tests look for.
        sell(QStringLiteral("D0"), QStringLiteral("2"));
        lines().post();
        sell(QStringLiteral("B2"));
        lines().post();
        newLine();   // the blank line the till keeps at the end
        lines().post();
    }
    int currentBill() { return header("pblok")->asInteger(); }
    int fisk(int pblok)
    {
        // Reads the stored row, not the tab's dataset, so it also works for a bill that is no
        // longer current.
        return db().scalar(data::Sql("select fisk from dok3 where dokbroj2=?", {bill(pblok)})).toInt();
    }
    QString mtemp(const char* name) { return ledger::f_reps->Mtemp.fieldByName(QLatin1String(name))->asString(); }

    ReceiptLibrary library;
    std::vector<QStringList> printed;
    bool printerWorks = true;
    bool developer = false;
};

TEST_F(TicketTest, TicketCarriesWaiterBillTimeAndLines)
{
    twoLines();
    ASSERT_TRUE(tab->orderTicket());
    EXPECT_EQ(mtemp("opis1"), QStringLiteral("Келнер: @ana [opova"));
    EXPECT_EQ(mtemp("opis2"), QStringLiteral("Сметка: 7"));
    EXPECT_EQ(mtemp("opis3"), QStringLiteral("03-03 14:05:09"));
    // Fatal, because printed[0] is read next.
    ASSERT_EQ(printed.size(), 1u);
    const QStringList& page = printed[0];
    // Joined with a separator, the page can be checked for the order and adjacency of its texts,
    // not just their presence.
    const QString text = page.join(u'|');
    EXPECT_TRUE(text.startsWith(QStringLiteral("Кафе Лира|------------------|Келнер: @ana [opova|Сметка: 7|")))
        << qPrintable(text);
    EXPECT_TRUE(text.contains(QStringLiteral("|Чоколадо|2|x|99,99|=|199,98|Сок|1|x|118,00|=|118,00|")))
        << qPrintable(text);
    EXPECT_TRUE(text.endsWith(
        QStringLiteral("|Вкупно:|317,98|------------------|03-03 14:05:09|------------------|------------------")))
        << qPrintable(text);
    EXPECT_EQ(page.count(QStringLiteral("x")), 2);   // the blank line is left out
}

TEST_F(TicketTest, F6ClosesWithoutReceiptF5fWithOne)
{
    struct Case {
        const char* name;
        void (RetailTab::*button)();
        int fisk;
        int receipts;
    };
    const Case cases[] = {
        {"F6", &RetailTab::Button215Click, 0, 0},
        {"F5+f", &RetailTab::Button231Click, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Taken before the press, since closing moves the till to another bill while fisk() must
        // look at the one just closed.
        const int pblok = currentBill();
        twoLines();
        library.receipts = 0;
        printed.clear();
        (tab->*c.button)();
        EXPECT_EQ(printed.size(), 1u);
        EXPECT_EQ(library.receipts, c.receipts);
        EXPECT_EQ(fisk(pblok), c.fisk);
        // The next bill opens after a delay, so the number is polled. The second case needs that
        // bill: the first closes 7, the second fills 8.
        QTRY_COMPARE_WITH_TIMEOUT(currentBill(), pblok + 1, 5 * RetailTab::kNextBillDelay);
    }
}

TEST_F(TicketTest, TicketNotPrintedOrOnScreenClosesNothing)
{
    struct Case {
        const char* name;
        bool printerWorks;
        bool developer;
        QStringList messages;
        const char* preview;
    };
    const Case cases[] = {
        {"printer fails", false, false, {RetailTab::kTicketNotPrinted}, ""},
        {"developer mode", true, true, {}, "Preview_frxRQtext"},
    };
    // Filled once for all four presses, as none of them may close the bill.
    twoLines();
    for (const Case& c : cases) {
        printerWorks = c.printerWorks;
        developer = c.developer;
        for (void (RetailTab::*button)() : {&RetailTab::Button215Click, &RetailTab::Button231Click}) {
            SCOPED_TRACE(std::string(c.name) + (button == &RetailTab::Button215Click ? " F6" : " F5+f"));
            dialogs().clearShown();
            printed.clear();
            (tab->*button)();
            EXPECT_EQ(dialogs().messages(), c.messages);
            // In this table the working printer belongs to the developer row, where the ticket
            // goes to the screen; the failing printer still receives one page.
            EXPECT_EQ(printed.size(), c.printerWorks ? 0u : 1u);
            report::PreviewWindow* preview = ledger::f_reps->lastPreview();
            EXPECT_EQ(preview ? preview->objectName() : QString(), QLatin1String(c.preview));
            // Long enough for the next bill, had the bill been closed.
            QTest::qWait(RetailTab::kNextBillDelay + 200);
            EXPECT_EQ(currentBill(), 7);
            EXPECT_EQ(fisk(7), 0);
            EXPECT_EQ(library.receipts, 0);
        }
    }
}

TEST_F(TicketTest, DeveloperTicketShowsPlaceAndLatinNames)
{
    developer = true;
    twoLines();
    // A ticket shown on screen does not count as printed, hence false although the preview exists.
    EXPECT_FALSE(tab->orderTicket());
    ASSERT_NE(ledger::f_reps->lastPreview(), nullptr);
    const QString text = ledger::f_reps->lastPreview()->report().pageText(0).join(u'|');
    EXPECT_TRUE(text.startsWith(QStringLiteral("Кафе Лира|Битола|----------------------------------------|"
                                               "Келнер: @ana [opova|Сметка: 7|^okolado|2|x|99,99|=|199,98|")))
        << qPrintable(text);
    EXPECT_TRUE(text.contains(QStringLiteral("|Vkupno:|317,98|"))) << qPrintable(text);
}

} // namespace
} // namespace kovra::retail::testing
