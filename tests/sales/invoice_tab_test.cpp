// The outgoing tab's invoice commands: "Фактура", "Архивски број", "отвори"
// and "XML" driven on the headless window.

#include "ledger/reports/reps.h"
#include "outgoing_fixture.h"
#include "sales/invoicexml.h"

#include <QFile>
#include <QFileInfo>
#include <QPlainTextEdit>

namespace kovra::sales::testing {
namespace {

// Fixture for the tab's invoice buttons. It adds to the outgoing tab a reports window, which
// receives the previews, and the client and document data the invoice needs.
class InvoiceTabTest : public OutgoingTabTest {
protected:
    void SetUp() override
    {
        OutgoingTabTest::SetUp();
        // The global window is owned by this fixture; the tests read the last preview from it.
        ledger::f_reps = new ledger::Tf_reps;
        db().exec(QStringLiteral("update dok set kod_doks='IF' where dok='isk'"));
        db().exec(QStringLiteral("update clients set cl_ime='Трговија Пример', cl_edb='MK4030999123456'"));
    }
    void TearDown() override
    {
        // Taken down in reverse order of SetUp, and the global is cleared so that no later test
        // meets a dangling pointer.
        delete ledger::f_reps;
        ledger::f_reps = nullptr;
        OutgoingTabTest::TearDown();
    }
    // Issue 1 of isk for partner 56 with invoice `nfakt` and one line.
    void issue(int nfakt)
    {
        // The key ties the header in dok1 to its line in dok2, so both inserts must use the same
        // one.
        const QString key = goods::dokbroj1(kcg(), M1, QStringLiteral("isk"), 1);
        db().exec(data::Sql("insert into dok1 (knig, client, godina, kcg, mag, cmag, dok, broj, dokbroj1, data, dfak, valuta2,"
                            " firma, cfirma, nfakt, faktura, user_id) values (?,?,?,?,?,?,'isk',1,?,'2025-03-10','2025-03-10',"
                            "'2025-03-25',56,?,?,?,'u1')",
                            {Knig, Client, Godina, kcg(), M1, goods::cmag(Knig, Client, M1), key, session().cfirma(56),
                             nfakt, nfakt > 0 ? QStringLiteral("00007-25M") : QString()}));
        db().exec(data::Sql("insert into dok2 (dokbroj1, knig, client, godina, mag, dok, itemno, citemno, kol0, cena01,"
                            " cena1, iznos2) values (?,?,?,?,?,'isk','A1','1#1#A1',2,100,100,236)",
                            {key, Knig, Client, Godina, M1}));
        // Opened after the inserts, so that the list already holds the new issue when it is
        // located.
        openKind(QStringLiteral("isk"));
        // A failed ASSERT leaves this helper only; the calling test carries on.
        ASSERT_TRUE(goods.QList_iz.locate(QStringLiteral("broj"), 1));
        if (!goods.Qizlez2.isActive())
            goods.Qizlez2.open();
    }
};

TEST_F(InvoiceTabTest, XmlIsShownCopiedAndShownInItsFolder)
{
    issue(7);
    tab->Label445Click();
    // The clipboard is the test's source for the path; the desktop and the status bar must then
    // show the same one.
    const QString path = uiScope->effects().clipboard;
    ASSERT_FALSE(path.isEmpty());
    EXPECT_EQ(QFileInfo(path).fileName(), QStringLiteral("Faktura 00007-25M TRGOVIJA PRIMER.xml"));
    EXPECT_TRUE(QFileInfo::exists(path));
    EXPECT_EQ(uiScope->desktop().shown, QStringList{path});
    EXPECT_EQ(vi->StatusBar1->currentMessage(), path);
    // The client's number was stored with the prefix MK, which the XML drops.
    EXPECT_TRUE(tab->Memo1->toPlainText().contains(QStringLiteral("VATNumber=\"4030999123456\"")));
    EXPECT_TRUE(tab->Memo1->toPlainText().contains(QStringLiteral("<Quantity>2</Quantity>")));
    // The command picks the folder itself, so the test removes the file it left there.
    QFile::remove(path);
}

TEST_F(InvoiceTabTest, InvoiceButtonWithoutInvoiceNumberSaysSo)
{
    issue(0);
    tab->Button7Click();
    EXPECT_TRUE(dialogs().messages().contains(QStringLiteral("Внеси фактура"))) << qPrintable(dialogs().messages().join(u'|'));
    // The message must replace the preview, not come in addition to it.
    EXPECT_EQ(ledger::f_reps->lastPreview(), nullptr);
}

TEST_F(InvoiceTabTest, InvoiceButtonPreviewsTheInvoice)
{
    issue(7);
    tab->Button7Click();
    ASSERT_NE(ledger::f_reps->lastPreview(), nullptr);
    // The preview window is named after the layout, which shows that the plain issue was printed
    // on frxRFaktura1.
    EXPECT_EQ(ledger::f_reps->lastPreview()->objectName(), QStringLiteral("Preview_frxRFaktura1"));
}

TEST_F(InvoiceTabTest, ArchiveNumberNeedsTheArchiveRight)
{
    issue(7);
    // Asks for the archive number while the user lacks the right, so the click must end in the
    // message and leave arhivskibroj at 0.
    tab->CheckBox1->setChecked(true);
    tab->Label196Click();
    EXPECT_EQ(dialogs().messages(), QStringList{QStringLiteral("nemate ovlastuvanje za Arhiva")});
    EXPECT_EQ(db().scalar(QStringLiteral("select arhivskibroj from dok1")).toInt(), 0);

    // With no archive number given there is no archived file to open: the command reports that and
    // shows nothing on the desktop.
    tab->Button117Click();
    EXPECT_EQ(dialogs().messages().last(), QStringLiteral("Ne e pronajden"));
    EXPECT_TRUE(uiScope->desktop().shown.isEmpty());
}

} // namespace
} // namespace kovra::sales::testing
