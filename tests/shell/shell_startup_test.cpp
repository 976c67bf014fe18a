// The program's start-up as the operator lives it, headless: the forms in
// their order, the start timer, the connection dialog, the login, and the
// session record with the operator logged in.

#include "app/datamodules.h"
#include "shell/f_conn2.h"
#include "shell/f_login.h"
#include "shell/glaven0.h"
#include "shell/tenant.h"
#include "support/program_run.h"
#include "support/scenario.h"
#include "support/testdb.h"
#include "support/ui_harness.h"
#include "ui/dbcontrols.h"

using namespace kovra;

namespace {

class StartupTest : public test::ProgramTest {
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        data::Connection& conn = test::db();
        test::wipeTables(conn);
        test::Scenario(conn).year(2024).year(2025);
        shell::bootstrapFirstTenant(conn, 1, QStringLiteral("Kovra"), QStringLiteral("Тенант-1"), run().workDir());
        shell::createFirstAdministrator(conn, 1, QStringLiteral("admin"), QStringLiteral("Администратор"),
                                        QStringLiteral("Лозинка9"));
    }
};

TEST_F(StartupTest, ConfirmationWordAndLoginOpenTheSessionForTheOperator)
{
    run().createForms();
    std::vector<QString> order;
    for (QObject* o : run().owner().objects())
        order.push_back(o->objectName());
    ASSERT_GE(order.size(), 5u);
    EXPECT_EQ(order[0], QStringLiteral("Glaven0"));
    EXPECT_EQ(order[1], QStringLiteral("DM1"));
    EXPECT_EQ(order[2], QStringLiteral("F_conn2"));
    EXPECT_EQ(order[3], QStringLiteral("f_login"));
    EXPECT_EQ(order[4], QStringLiteral("f_pwd"));
    ASSERT_TRUE(shell::Glaven0 && shell::F_conn2 && shell::f_login && app::DM7);

    shell::TGlaven0& main = *shell::Glaven0;
    // The operator: the confirmation word in the connection dialog, then
    // the name and password in the login form.
    run().startAndLogIn(QStringLiteral("Администратор"), QStringLiteral("lozinka9"));

    EXPECT_EQ(run().terminations(), 0);
    EXPECT_EQ(run().loginsShown(), 1);
    EXPECT_TRUE(dialogs().texts().isEmpty()) << dialogs().texts().join(u'|').toStdString();
    EXPECT_EQ(main.caption(), QStringLiteral("Kovra Kovra"));
    EXPECT_FALSE(main.izleziodma());
    EXPECT_EQ(main.DBText2->text(), QStringLiteral("Администратор"));
    EXPECT_FALSE(main.Image_note->isVisible());

    // What another workstation sees of this one's session record.
    auto other = test::newConnection();
    auto rs = other->query(QStringLiteral("SELECT knig, user_id, activ, godina FROM comp"));
    ASSERT_TRUE(rs.next());
    EXPECT_EQ(rs.value(0).toInt(), 1);
    EXPECT_EQ(rs.text(1), QStringLiteral("admin"));
    EXPECT_EQ(rs.value(2).toInt(), 1);
    EXPECT_EQ(rs.value(3).toInt(), 2025);
    EXPECT_FALSE(rs.next());
    // The operator lists of the logged-in operator are open; no hash in them.
    EXPECT_TRUE(app::DM1->shell.Qusers2.isActive());
    EXPECT_EQ(app::DM1->shell.Qusers2.findField(QStringLiteral("user_pwd")), nullptr);
}

} // namespace
