// A fresh installation as the operator meets it, headless, through the
// program's own forms: the bootstrap, the connection dialog with its
// confirmation word, the login with the printed password, the main window
// on the first client and year, the chart of accounts from the main menu,
// and a voucher of two lines typed and balanced in the ledger window.

#include "app/bootstrap.h"
#include "app/datamodules.h"
#include "goods/registers/registers.h"
#include "ledger/masters/f_konta.h"
#include "ledger/window/finansii.h"
#include "shell/f_clients.h"
#include "shell/glaven0.h"
#include "support/program_run.h"
#include "support/testdb.h"
#include "support/ui_harness.h"
#include "ui/dbcontrols.h"

#include <QPushButton>

using namespace kovra;

namespace {

class FirstRunTest : public test::ProgramTest {
protected:
    QVariant other(const QString& sql) { return test::newConnection()->scalar(sql); }

    // Types a cell of the ledger window's lines grid and leaves it with Tab.
    void typeCell(ui::DBGrid* grid, int col, const QString& text)
    {
        grid->setCurrentIndex(grid->model()->index(grid->currentIndex().row(), col));
        test::typeInto(grid, text);
        test::pressKey(nullptr, Qt::Key_Tab);
    }
};

TEST_F(FirstRunTest, FromTheBootstrapToABalancedVoucher)
{
    data::Connection& conn = test::db();
    const int year = QDate::currentDate().year();
    const app::BootstrapResult first = app::bootstrapInstallation(conn, run().workDir(), year);
    ASSERT_TRUE(first.tenantCreated);
    EXPECT_EQ(first.client, 1);
    EXPECT_EQ(first.partnersAdded, 2);
    // Running it again adds nothing and keeps the administrator's password.
    const app::BootstrapResult again = app::bootstrapInstallation(conn, run().workDir(), year);
    EXPECT_FALSE(again.tenantCreated);
    EXPECT_TRUE(again.adminPassword.isEmpty());
    EXPECT_EQ(again.partnersAdded, 0);
    EXPECT_EQ(other("select count(*) from knig").toInt(), 1);
    EXPECT_EQ(other("select count(*) from users").toInt(), 1);
    EXPECT_EQ(other("select count(*) from clients").toInt(), 1);
    EXPECT_EQ(other("select count(*) from aktivni").toInt(), 1);
    EXPECT_EQ(other("select group_concat(firma order by firma) from firmi where kn_fgr='1#1'").toString(),
              QStringLiteral("0,1"));
    EXPECT_EQ(other("select fir_ime from firmi where cfirma='1#1#1'").toString(), QStringLiteral("Прв клиент"));

    run().createForms();
    shell::TGlaven0& main = *shell::Glaven0;
    // The operator: the confirmation word, then the administrator with the
    // password the bootstrap printed.
    run().startAndLogIn(first.adminName, first.adminPassword.toLower());
    ASSERT_EQ(run().terminations(), 0) << dialogs().texts().join(u'|').toStdString();

    // The main window: the first client and the year, and the ledger button.
    EXPECT_EQ(main.DBText1->text(), QStringLiteral("Прв клиент"));
    EXPECT_EQ(main.Lgodina->text(), QString::number(year));
    QPushButton* ledgerButton = main.moduleButton(QStringLiteral("B_finansii"));
    ASSERT_NE(ledgerButton, nullptr);
    EXPECT_TRUE(ledgerButton->isVisible());
    EXPECT_EQ(ledgerButton->text(), QStringLiteral("Финансии"));

    // The assembled program's menu: the shell's windows and the ledger's.
    for (const char* item : {"Klienti1", "AktivniKlienti1", "Operatori1", "Administrativni1", "Log1", "Poraka1", "N18",
                             "Firmi1", "Konta1", "Konta1202201", "Semi1", "DelovniEdinici1", "CarinskiTarifi1",
                             "PredefiniraniBoi1"})
        EXPECT_NE(test::ProgramRun::menuItem(item), nullptr) << item;
    // The tariffs of DM3 through the menu; the client register offers the
    // export-invoice data.
    test::ProgramRun::menuItem("CarinskiTarifi1")->trigger();
    EXPECT_TRUE(goods::f_cartarifi->isVisible());
    goods::f_cartarifi->close();
    EXPECT_FALSE(shell::f_clients->Button8->isHidden());

    // Two accounts through the chart window of the main menu.
    test::ProgramRun::menuItem("Konta1")->trigger();
    ASSERT_TRUE(ledger::f_konta->isVisible());
    for (const char* konto : {"1000", "7400"}) {
        test::click(ledger::f_konta->Button4);
        test::typeInto(ledger::f_konta->Edit4, QLatin1String(konto));
        ledger::f_konta->Edit4Exit();
    }
    EXPECT_EQ(other("select group_concat(konto order by konto) from konta where kn_kgr='1#000'").toString(),
              QStringLiteral("1000,7400"));
    ledger::f_konta->close();

    // The ledger window, a new voucher, two lines.
    test::click(ledgerButton);
    ledger::Tf_finansii& fin = *ledger::f_finansii;
    ASSERT_TRUE(fin.isVisible());
    EXPECT_EQ(fin.caption(), QStringLiteral("Финансии"));
    test::click(fin.Button1);
    const QString nalog = app::DM1->journal.Qgkniga2.fieldByName(QStringLiteral("nalog"))->asString();
    EXPECT_TRUE(nalog.endsWith(QLatin1String("-0001"))) << nalog.toStdString();

    ui::DBGrid* lines = fin.DBGrid3;
    test::focus(lines);
    struct Line { const char* konto; const char* dolguva; const char* pobaruva; };
    for (const Line& l : {Line{"1000", "1500", ""}, Line{"7400", "", "1500"}}) {
        // Enter closes the cell's editor; Down below the last line begins a new one.
        test::pressKey(nullptr, Qt::Key_Return);
        test::pressKey(nullptr, Qt::Key_Down);
        typeCell(lines, ledger::ColKonto, QLatin1String(l.konto));
        typeCell(lines, ledger::ColOpis, QStringLiteral("Почетен налог"));
        if (*l.dolguva) {
            // Not an amount: refused, naming the column as its title reads.
            dialogs().expectMessage(QStringLiteral("'abc' не е важечка вредност за Долгува"));
            typeCell(lines, ledger::ColDolguva, QStringLiteral("abc"));
            EXPECT_EQ(dialogs().pending(), 0);
            typeCell(lines, ledger::ColDolguva, QLatin1String(l.dolguva));
        }
        if (*l.pobaruva)
            typeCell(lines, ledger::ColPobaruva, QLatin1String(l.pobaruva));
    }
    app::DM1->journal.Qgkniga.checkBrowseMode();
    fin.Sredi_kumulativi();
    fin.BitBtn1Click();

    auto ws = test::newConnection();
    EXPECT_EQ(ws->scalar("select count(*) from gkniga where nalog=?", {nalog}).toInt(), 2);
    EXPECT_EQ(ws->scalar("select group_concat(konto order by red) from gkniga where nalog=?", {nalog}).toString(),
              QStringLiteral("1000,7400"));
    EXPECT_DOUBLE_EQ(ws->scalar("select sum(dolguva) from gkniga where nalog=?", {nalog}).toDouble(), 1500);
    EXPECT_DOUBLE_EQ(ws->scalar("select sum(pobaruva) from gkniga where nalog=?", {nalog}).toDouble(), 1500);
    // Both lines carry the voucher's date, so the period reports find them.
    EXPECT_EQ(ws->scalar("select count(*) from gkniga g join gkniga2 h on h.kcgpn=g.kcgpn"
                         " where g.nalog=? and g.data=h.data_kn and year(g.data)=?",
                         {nalog, year})
                  .toInt(),
              2);
    // The header carries the line totals: the voucher balances.
    EXPECT_DOUBLE_EQ(ws->scalar("select dolguva from gkniga2 where nalog=?", {nalog}).toDouble(), 1500);
    EXPECT_DOUBLE_EQ(ws->scalar("select pobaruva from gkniga2 where nalog=?", {nalog}).toDouble(), 1500);
    // Balanced, so it locks.
    fin.Image1Click();
    EXPECT_EQ(ws->scalar("select zk from gkniga2 where nalog=?", {nalog}).toInt(), 1);
    EXPECT_EQ(run().terminations(), 0);
}

} // namespace
