// The ledger window's exchange-rate difference panel and the loan contract
// printed from a loan line.

#include "ledger/dm1_ledger.h"
#include "ledger/ledger_journal_fixture.h"
#include "ledger/posting/dm1_schemes.h"
#include "ledger/reports/reps.h"
#include "ledger/reports/trialbalance.h"
#include "ledger/window/finansii.h"
#include "report/exports.h"
#include "report/preview.h"

#include <QApplication>
#include <QProcess>
#include <QTemporaryDir>

namespace kovra::test {
namespace {

using ledger::Tf_finansii;

// Opens the window on a new voucher with reports and exchange attached, over a chart holding the
// accounts the tests post to or type in.
class FinansiiExtrasTest : public JournalTest {
protected:
    void SetUp() override
    {
        JournalTest::SetUp();
        // 4710 and 7710 are the accounts the panel picks by itself, and 4720 is a valid
        // replacement. 7799 is left out on purpose, to be refused.
        scenario.chart("000", {{"4710", QStringLiteral("Негативни курсни разлики")},
                               {"7710", QStringLiteral("Позитивни курсни разлики")},
                               {"4720", QStringLiteral("Други негативни")},
                               {"2620", QStringLiteral("Обврски за позајмици")},
                               {"1620", QStringLiteral("Дадени позајмици")}});
        schemes = std::make_unique<ledger::Dm1Schemes>(*dm1shell, ledger::WarehouseLists{m_mag, m_magDok, [](int) {}});
        schemes->scope = ledger::PostingScope::fromSession(dm->ledgerSession());
        reports = std::make_unique<ledger::Dm1Reports>(db());
        reps = std::make_unique<ledger::Tf_reps>();
        win = std::make_unique<Tf_finansii>(*dm);
        win->attachReports(*reports, *reps);
        // The rate source returns an empty Currency whatever it is asked, so no test depends on
        // real rates.
        win->attachExchange(*schemes, [](const QString&, const QDate&) { return core::Currency(); });
        win->Label5Click();
        newVoucher("0001");
    }
    void TearDown() override
    {
        win.reset();
        reps.reset();
        reports.reset();
        schemes.reset();
        JournalTest::TearDown();
    }

    // Gives each ak2 row as one string, "knig vidkn mag2 konto red", in red order so that whole
    // lists can be compared.
    QStringList accounts()
    {
        QStringList rows;
        auto rs = db().query(
            QStringLiteral("select concat(knig,' ',vidkn,' ',mag2,' ',konto,' ',red) from ak2 order by red"));
        while (rs.next())
            rows << rs.text(0);
        return rows;
    }

    // Declared before schemes, which is built with them, so they are also destroyed after it.
    data::Query m_mag, m_magDok;
    std::unique_ptr<ledger::Dm1Schemes> schemes;
    std::unique_ptr<ledger::Dm1Reports> reports;
    std::unique_ptr<ledger::Tf_reps> reps;
    std::unique_ptr<Tf_finansii> win;
};

TEST_F(FinansiiExtrasTest, ThePanelMakesTheDifferenceAccountsAndKeepsTheBoxesInThem)
{
    win->Label32Click();
    EXPECT_FALSE(win->Panel3->isHidden());
    EXPECT_EQ(win->Panel3->geometry(), QRect(648, 27, 455, 156));
    EXPECT_EQ(accounts(), (QStringList{"1 KR N 4710 1", "1 KR P 7710 2"}));
    EXPECT_EQ(win->Edit9->text(), "4710");
    EXPECT_EQ(win->Edit8->text(), "7710");

    // An account the chart holds is written; one it does not is refused.
    win->Edit9->setText(QStringLiteral("4720"));
    // The second argument picks the row by its mag2: N belongs to Edit9, P to Edit8.
    win->exchangeAccountExit(win->Edit9, QStringLiteral("N"));
    win->Edit8->setText(QStringLiteral("7799"));
    // The refusal leaves the row at 7710 while the box still shows 7799, which the first run below
    // meets.
    win->exchangeAccountExit(win->Edit8, QStringLiteral("P"));
    EXPECT_EQ(accounts(), (QStringList{"1 KR N 4720 1", "1 KR P 7710 2"}));
    EXPECT_EQ(messages(), QStringList{QStringLiteral("Непостоечко конто 7799")});

    // A run with it, or with a period end that is no date, writes nothing.
    line("1000", 100, 0);
    // Applied first, so that this line is the one row counted after both runs.
    dm->applyLines();
    win->Button40Click();
    win->Edit8->setText(QStringLiteral("7710"));
    win->ME2->setText(QStringLiteral("32.13.2025"));
    win->Button40Click();
    // One message came from leaving the box with 7799, and each of the two refused runs adds
    // another.
    EXPECT_EQ(messages().size(), 3);
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from gkniga")).toInt(), 1);

    // A picture of the panel over the window (KOVRA_SHOT_DIR keeps it for a look).
    if (qEnvironmentVariableIsSet("KOVRA_SHOT_DIR")) {
        win->resize(1366, 768);
        win->show();
        win->Panel3->raise();
        QApplication::processEvents();
        EXPECT_TRUE(win->grab().save(qEnvironmentVariable("KOVRA_SHOT_DIR") + QStringLiteral("/f_finansii_exchange.png")));
    }

    // Closed again: the second opening finds the rows there.
    win->Label355Click();
    EXPECT_TRUE(win->Panel3->isHidden());
    win->Label32Click();
    // 4720 comes from the stored row, not from the default 4710, and the count of two shows that
    // reopening adds no duplicates.
    EXPECT_EQ(win->Edit9->text(), "4720");
    EXPECT_EQ(accounts().size(), 2);
}

TEST_F(FinansiiExtrasTest, LoanContractOfALoanLinePrintsTheLenderAndTheAmount)
{
    // The amount is a credit, which makes a line on 2620 a loan line; the last argument is the
    // firm.
    line("2620", 0, 100000, QStringLiteral("Позајмица"), 5);
    win->dalipozajmica();
    EXPECT_FALSE(win->Label42->isHidden());
    win->Label42Click();
    ASSERT_NE(reps->lastPreview(), nullptr);
    EXPECT_EQ(reps->Mtemp.fieldByName(QStringLiteral("opis7"))->asString(), "100.000");
    EXPECT_EQ(reps->Mtemp.fieldByName(QStringLiteral("opis2"))->asString(), QString(25, u'_'));

    // The PDF as the preview writes it (KOVRA_SHOT_DIR keeps it for a look).
    QTemporaryDir tmp;
    // The temporary directory is removed with its contents when the test ends, so a PDF meant to
    // be kept goes elsewhere.
    const QString dir = qEnvironmentVariableIsSet("KOVRA_SHOT_DIR") ? qEnvironmentVariable("KOVRA_SHOT_DIR") : tmp.path();
    const QString pdf = dir + QStringLiteral("/frxRpozajmica.pdf");
    ASSERT_TRUE(report::exportPdf(reps->lastPreview()->report(), pdf));
    QProcess text;
    text.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    // If pdftotext is absent, fails or takes over 20 seconds, the text checks are skipped and the
    // export alone is tested.
    if (text.waitForFinished(20000) && text.exitCode() == 0) {
        const QString out = QString::fromUtf8(text.readAllStandardOutput());
        EXPECT_TRUE(out.contains(QStringLiteral("ДОГОВОР ЗА ПОЗАЈМИЦА"))) << out.toStdString();
        EXPECT_TRUE(out.contains(QStringLiteral("100.000"))) << out.toStdString();
        EXPECT_TRUE(out.contains(QStringLiteral("Алфа ДОО"))) << out.toStdString();
    }

    // A debit on 2620 is no loan line.
    line("2620", 100000, 0, QStringLiteral("Враќање"), 5);
    // The label follows the line that was current at the last call, so it is asked again after the
    // new line.
    win->dalipozajmica();
    EXPECT_TRUE(win->Label42->isHidden());
}

TEST_F(FinansiiExtrasTest, TheGoodsDocumentAndTheHelpDeskNameTheLine)
{
    line("1200", 500, 0, QStringLiteral("Фактура 7"), 5);
    // The line must be in the database before the SQL update below can find it.
    dm->applyLines();
    QStringList asked;
    win->lociraj_dokument = [&asked](const QString& dokbroj1) { asked << dokbroj1; };
    win->Image6Click();   // no goods document: nothing
    other(QStringLiteral("update gkniga set dokbroj1='1#1#2025#M1#IF#7'"));
    // The dataset still holds the line without a document number until it is refreshed.
    dm->Qgkniga.refresh();
    win->Image6Click();
    // A single entry also proves that the first click, made while dokbroj1 was empty, never
    // reached the callback.
    EXPECT_EQ(asked, QStringList{"1#1#2025#M1#IF#7"});
    EXPECT_EQ(win->helpLocation(),
              QStringLiteral("Finansii: nalog 10-0001\r\nkonto 1200, firma 5\r\nopis Фактура 7"));
}

} // namespace
} // namespace kovra::test
