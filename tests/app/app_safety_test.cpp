// Safety at work in the program: the main window's "Безбедност" (shown with
// the safety right) opens the safety window on DM7's register, and closing
// it closes the register's lists.

#include "app/bootstrap.h"
#include "app/datamodules.h"
#include "hr_assets/f_bezbednost.h"
#include "shell/glaven0.h"
#include "support/program_run.h"
#include "support/testdb.h"

#include <QPushButton>

using namespace kovra;

namespace {

using SafetyProgramTest = test::ProgramTest;

TEST_F(SafetyProgramTest, TheModuleButtonOpensTheSafetyWindow)
{
    test::wipeTables();
    const app::BootstrapResult first =
        app::bootstrapInstallation(test::db(), run().workDir(), QDate::currentDate().year());
    test::db().exec("update users set f_bezb=1", {});
    run().createForms();
    ASSERT_TRUE(run().startAndLogIn(first.adminName, first.adminPassword.toLower()));

    QPushButton* button = shell::Glaven0->moduleButton(QStringLiteral("b_bezbednost"));
    ASSERT_NE(button, nullptr);
    ASSERT_FALSE(hr_assets::f_bezbednost->isVisible());
    button->click();
    ASSERT_TRUE(hr_assets::f_bezbednost->isVisible());
    EXPECT_TRUE(app::DM7->safety.listsOpen());
    EXPECT_TRUE(app::DM7->safety.mesto.records.isActive());
    EXPECT_EQ(hr_assets::f_bezbednost->PageControl1->currentIndex(), 0);
    hr_assets::f_bezbednost->close();
    EXPECT_FALSE(app::DM7->safety.rab.subjects.isActive());
}

} // namespace
