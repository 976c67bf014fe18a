// A subsystem joins the program through its module alone: a module of the
// test build adds a module button, a main-menu item and an activation step,
// and the program's own modules are untouched.

#include "app/bootstrap.h"
#include "app/datamodules.h"
#include "core/formats.h"
#include "goods/f_vi.h"
#include "payroll/f_plati.h"
#include "payrollreports/f_pddgi.h"
#include "shell/glaven0.h"
#include "support/program_run.h"
#include "support/testdb.h"

#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStatusBar>

using namespace kovra;

namespace {

class ProbeModule : public shell::Module {
public:
    explicit ProbeModule(shell::Dm1Shell& shell) : m_shell(shell) {}
    void declareForms(shell::FormList&) override {}
    void install(shell::TGlaven0& main) override
    {
        main.addModule({QStringLiteral("b_lon"), [this] { ++launches; }, true});
        main.addMenuItem(main.Tabeli1, "Proba1", QStringLiteral("Проба"), [this] { ++menuRuns; });
        m_shell.activation.onActivation(&main, [this](const data::Session& s, bool) { activatedClients << s.client; });
    }

    int launches = 0;
    int menuRuns = 0;
    QList<int> activatedClients;

private:
    shell::Dm1Shell& m_shell;
};

using ModuleTest = test::ProgramTest;

TEST_F(ModuleTest, AModuleAddsItsButtonMenuItemAndActivationStep)
{
    test::wipeTables();
    const app::BootstrapResult first =
        app::bootstrapInstallation(test::db(), run().workDir(), QDate::currentDate().year());
    std::shared_ptr<ProbeModule> probe;
    run().createForms([&probe](app::TDM1& dm) {
        auto modules = app::programModules(dm);
        probe = std::make_shared<ProbeModule>(dm.shell);
        modules.push_back(probe);
        return modules;
    });
    ASSERT_TRUE(run().startAndLogIn(first.adminName, first.adminPassword.toLower()));

    EXPECT_EQ(probe->activatedClients, QList<int>{1});
    QPushButton* button = shell::Glaven0->moduleButton(QStringLiteral("b_lon"));
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(button->isVisible());
    button->click();
    EXPECT_EQ(probe->launches, 1);
    QAction* item = test::ProgramRun::menuItem("Proba1");
    ASSERT_NE(item, nullptr);
    item->trigger();
    EXPECT_EQ(probe->menuRuns, 1);
    // The program's own module is there as before.
    EXPECT_NE(shell::Glaven0->moduleButton(QStringLiteral("B_finansii")), nullptr);
}

// A payroll refusal on a locked year is told on the material-records
// window's status bar, which the payroll part cannot reach by itself.
TEST_F(ModuleTest, PayrollRefusalsReachTheMaterialRecordsStatusBar)
{
    test::wipeTables();
    const app::BootstrapResult first =
        app::bootstrapInstallation(test::db(), run().workDir(), QDate::currentDate().year());
    run().createForms([](app::TDM1& dm) { return app::programModules(dm); });
    ASSERT_TRUE(run().startAndLogIn(first.adminName, first.adminPassword.toLower()));

    ASSERT_TRUE(app::DM2->payroll.materialStatus);
    app::DM2->payroll.materialStatus(QStringLiteral("Годината е заклучена !"));
    EXPECT_EQ(goods::f_vi->StatusBar1->currentMessage(), QStringLiteral("Годината е заклучена !"));
}

// Opening the material-records window puts the period boxes of the
// incoming and of the outgoing tab on the session's year.
TEST_F(ModuleTest, OpeningTheMaterialRecordsSetsBothPeriodsToTheYear)
{
    test::wipeTables();
    const app::BootstrapResult first =
        app::bootstrapInstallation(test::db(), run().workDir(), QDate::currentDate().year());
    run().createForms([](app::TDM1& dm) { return app::programModules(dm); });
    ASSERT_TRUE(run().startAndLogIn(first.adminName, first.adminPassword.toLower()));
    auto* outgoingFrom = goods::f_vi->findChild<QLineEdit*>(QStringLiteral("Edit_od"));
    auto* outgoingTo = goods::f_vi->findChild<QLineEdit*>(QStringLiteral("Edit_do"));
    ASSERT_TRUE(outgoingFrom && outgoingTo);
    for (QLineEdit* e : {goods::f_vi->MaskEdit5, goods::f_vi->MaskEdit6, outgoingFrom, outgoingTo})
        e->clear();
    QPushButton* button = shell::Glaven0->moduleButton(QStringLiteral("B_materijalno"));
    ASSERT_NE(button, nullptr);
    button->click();
    const int year = app::DM1->shell.session().godina;
    ASSERT_GT(year, 0);
    const QString from = core::dateText(QDate(year, 1, 1)), to = core::dateText(QDate(year, 12, 31));
    EXPECT_EQ(goods::f_vi->MaskEdit5->text(), from);
    EXPECT_EQ(goods::f_vi->MaskEdit6->text(), to);
    EXPECT_EQ(outgoingFrom->text(), from);
    EXPECT_EQ(outgoingTo->text(), to);
}

// The payroll window's "ПДД-ГИ" opens the annual return per employee.
TEST_F(ModuleTest, ThePayrollWindowsMenuOpensTheAnnualReturn)
{
    test::wipeTables();
    const app::BootstrapResult first =
        app::bootstrapInstallation(test::db(), run().workDir(), QDate::currentDate().year());
    run().createForms([](app::TDM1& dm) { return app::programModules(dm); });
    ASSERT_TRUE(run().startAndLogIn(first.adminName, first.adminPassword.toLower()));
    emit payroll::f_plati->MenuMpin->aboutToShow();
    ASSERT_TRUE(payroll::f_plati->N_pddgi->isEnabled());
    payroll::f_plati->N_pddgi->trigger();
    EXPECT_TRUE(payrollreports::f_pddgi->isVisible());
}

// The fee calculator is an administrator's setting: it sits under
// "Поставености", beside the operators and the year-end transfer.
TEST_F(ModuleTest, TheFeeCalculatorIsUnderTheSettingsMenu)
{
    test::wipeTables();
    const app::BootstrapResult first =
        app::bootstrapInstallation(test::db(), run().workDir(), QDate::currentDate().year());
    run().createForms([](app::TDM1& dm) { return app::programModules(dm); });
    ASSERT_TRUE(run().startAndLogIn(first.adminName, first.adminPassword.toLower()));
    QAction* item = test::ProgramRun::menuItem("N31");
    ASSERT_NE(item, nullptr);
    EXPECT_TRUE(shell::Glaven0->Postavenosti1->actions().contains(item));
    EXPECT_FALSE(shell::Glaven0->Tabeli1->actions().contains(item));
}

} // namespace
