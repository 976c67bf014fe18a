/*
 * Prints vouchers from the ledger window and checks what the print shows and what closing its
 * preview changes. Lines go straight into gkniga through stored(), and Button2Click opens a
 * preview that reps keeps as the last one. The lock flag zk is judged after that preview is
 * closed, so closePreview() stands between the print and those checks. The other tests look at the
 * choice of layout, the workbook that is opened and the rule drawn between source documents.
 */
#include "ledger/window/finansii.h"
#include "ledger/reports/reps.h"
#include "ledger/reports/trialbalance.h"
#include "ledger/reports/voucherprint.h"
#include "ledger/ledger_journal_fixture.h"
#include "office/sheet_reader.h"
#include "report/preview.h"

#include <QFile>

namespace kovra::test {
namespace {

using ledger::Tf_finansii;

class VoucherPrintTest : public JournalTest {
protected:
    void SetUp() override
    {
        JournalTest::SetUp();
        reports = std::make_unique<ledger::Dm1Reports>(db());
        reps = std::make_unique<ledger::Tf_reps>();
        win = std::make_unique<Tf_finansii>(*dm);
        win->attachReports(*reports, *reps);
        // Text set from code moves no focus, so the exit handler is called by hand.
        win->Edit1->setText(QStringLiteral("1"));
        win->Edit1Exit();
    }
    void TearDown() override
    {
        // The window was handed reports and reps by reference, so it goes before them, and the
        // base fixture with the database goes last.
        win.reset();
        reps.reset();
        reports.reset();
        JournalTest::TearDown();
    }

    // A line of the open voucher as another area stores it.
    void stored(const char* konto, const char* dolguva, const char* pobaruva, const char* dokbroj1 = "",
                const char* doleur = "0")
    {
        const QString kcgpn = dm->Qgkniga2.fieldByName("kcgpn")->asString();
        // The list is evaluated left to right, so ++m_red has run before the description uses it:
        // the first call stores red 10 with "Ставка 1", the second red 20 with "Ставка 2".
        db().exec(data::Sql("insert into gkniga (knig, client, godina, kcg, kcgpn, nalog, red, konto, ckonto, data,"
                            " mes, dolguva, pobaruva, doleur, dokbroj1, opis)"
                            " values (1, 1, 2025, '1#1#2025', ?, '10-0001', ?, ?, ?, '2025-03-14', 3, ?, ?, ?, ?, ?)",
                            {kcgpn, ++m_red * 10, QLatin1String(konto), QStringLiteral("1#000#") + QLatin1String(konto),
                             QString::fromLatin1(dolguva), QString::fromLatin1(pobaruva), QString::fromLatin1(doleur),
                             QLatin1String(dokbroj1), QStringLiteral("Ставка %1").arg(m_red)}));
        // The insert bypasses the window, and the tests print right after stored(), so the click
        // has to follow every line.
        win->BitBtn1Click();
    }
    int storedLock() { return scalar(QStringLiteral("select zk from gkniga2 where nalog='10-0001'")).toInt(); }
    QString previewName() { return reps->lastPreview() ? reps->lastPreview()->objectName() : QString(); }
    void closePreview()
    {
        ASSERT_NE(reps->lastPreview(), nullptr);
        reps->lastPreview()->close();   // deleted on close
        // Deletion on close is only posted as an event and no event loop runs here, so it is
        // forced now, before the caller checks what the closing did.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Needs an open preview, since lastPreview() is used without a null check.
    QString previewText()
    {
        const report::PreparedReport& p = reps->lastPreview()->report();
        QString all;
        for (int i = 0; i < p.pageCount(); ++i)
            all += p.pageText(i).join(u'\n') + u'\n';
        return all;
    }

    std::unique_ptr<ledger::Dm1Reports> reports;
    std::unique_ptr<ledger::Tf_reps> reps;
    std::unique_ptr<Tf_finansii> win;
    int m_red = 0;
};

TEST_F(VoucherPrintTest, APrintedVoucherIsLockedOnlyWhenBalancedAndOpen)
{
    struct Case {
        const char* what;
        const char* credit;
        int lockedBefore;
        int lockedAfter;
    };
    const QList<Case> cases{{"balanced and open", "100", 0, 1},
                            {"out of balance", "99", 0, 0},
                            {"already locked", "100", 1, 1}};
    for (const Case& c : cases) {
        db().exec(QStringLiteral("delete from gkniga"));
        // Lock and totals go back to zero between cases, so a lock left by the first case cannot
        // pass for a result of the second.
        db().exec(QStringLiteral("update gkniga2 set zk=0, dolguva=0, pobaruva=0"));
        m_red = 0;
        stored("1000", "100", "0");
        stored("7400", "0", c.credit);
        if (c.lockedBefore)
            db().exec(QStringLiteral("update gkniga2 set zk=1"));
        // The flag may just have been changed by plain SQL, which the open dataset does not see
        // until it is refreshed.
        dm->Qgkniga2.refresh();
        win->Button2Click();
        ASSERT_EQ(previewName(), QStringLiteral("Preview_frxRQgkniga")) << c.what;
        EXPECT_EQ(storedLock(), c.lockedBefore) << c.what << ": nothing before the preview is closed";
        closePreview();
        EXPECT_EQ(storedLock(), c.lockedAfter) << c.what;
        EXPECT_EQ(dm->Qgkniga2.fieldByName("zk")->asInteger(), c.lockedAfter) << c.what;
    }
}

TEST_F(VoucherPrintTest, AVoucherLockedElsewhereWhileInPreviewIsLeftAsItIs)
{
    stored("1000", "100", "0");
    stored("7400", "0", "100");
    win->Button2Click();
    // Both tables get the flag while the preview is open, and the window's dataset is not
    // refreshed, so it still holds 0.
    other(QStringLiteral("update gkniga2 set zk=1"));
    other(QStringLiteral("update aktivni set zk=1"));
    closePreview();
    // Closing neither set the flag in the window's own row nor left an edit waiting to be posted.
    EXPECT_EQ(dm->Qgkniga2.fieldByName("zk")->asInteger(), 0);
    EXPECT_FALSE(dm->Qgkniga2.updatesPending());
}

TEST_F(VoucherPrintTest, CurrencyTotalsTakeTheCurrencyLayoutButTheWorkbookFollowsTheVoucherFlag)
{
    stored("1200", "615", "0", "", "10");
    stored("7400", "0", "615");
    db().exec(QStringLiteral("update gkniga2 set doleur=10"));   // currency totals, f_devizi still 0
    dm->Qgkniga2.refresh();
    // With this choice the same click opens the preview and also produces a workbook, checked
    // below.
    win->RadioButton2->setChecked(true);
    win->Button2Click();
    EXPECT_EQ(previewName(), QStringLiteral("Preview_frxRQgkniga2"));
    ASSERT_EQ(uiScope->desktop().opened.size(), 1);
    const QString path = uiScope->desktop().opened.first().toLocalFile();
    EXPECT_TRUE(path.endsWith(QStringLiteral("/Kovra_Nalog_0001.xlsx"))) << qPrintable(path);
    office::SheetReader r = office::SheetReader::open(path);
    EXPECT_EQ(r.value(3, 1), QVariant(QStringLiteral("Конто")));
    EXPECT_EQ(r.value(3, 13), QVariant(QStringLiteral("Побарува")));
    EXPECT_TRUE(r.isEmpty(3, 14));                       // f_devizi 0: no currency columns
    EXPECT_EQ(r.value(4, 1), QVariant(QStringLiteral("1200")));
    EXPECT_EQ(r.value(4, 12), QVariant(615.0));
    QFile::remove(path);

    // The totals still carry doleur 10, yet with this setting the print returns to the layout
    // without currency.
    setOne(clients, "denonly", 1);
    closePreview();
    win->RadioButton1->setChecked(true);
    win->Button2Click();
    EXPECT_EQ(previewName(), QStringLiteral("Preview_frxRQgkniga"));
    // The voucher layout has no heading of its own: the window keeps its name.
    EXPECT_EQ(reps->lastPreview()->windowTitle(), QStringLiteral("frxRQgkniga"));
}

TEST_F(VoucherPrintTest, TheDenarPrintSetsOffEachSourceDocument)
{
    stored("1200", "100", "0", "A-1");
    stored("7400", "0", "100", "A-1");
    stored("1200", "50", "0", "B-2");
    stored("7400", "0", "50", "B-2");
    const report::MemorySource rows = ledger::voucherPrintRows(*dm);
    ASSERT_EQ(rows.rowCount(), 4);
    QList<int> seps;
    for (int i = 0; i < 4; ++i)
        seps << rows.value(i, rows.fieldIndex(QStringLiteral("sep"))).toInt();
    // The mark falls on the row where dokbroj1 changes, here the third, from A-1 to B-2. The first
    // row has no document above it and stays 0.
    EXPECT_EQ(seps, (QList<int>{0, 0, 1, 0}));

    win->Button2Click();
    const QString text = previewText();
    // 150,00 is 100 and 50 added over the two documents. The stored lines carry account numbers
    // but no account names, so the names must be looked up for the print.
    for (const char* expected : {"Налог за книжење 10-0001", "Вкупно:", "150,00", "Приходи од продажба", "Збир по синтетички конта",
                                 "Купувачи во земјата"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected << "\n" << qPrintable(text);
    const report::PreparedReport& p = reps->lastPreview()->report();
    int rules = 0;   // rules across the whole line: one, above the second document
    for (const auto& item : p.pages[0].items)
        rules += item.kind == report::PreparedItem::Kind::Line && item.rect().width() > 150 ? 1 : 0;
    EXPECT_EQ(rules, 1);
}

} // namespace
} // namespace kovra::test
