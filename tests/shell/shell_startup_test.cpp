// The program's start-up as the operator lives it, headless: the forms in
// their order, the start timer, the connection dialog, the login, and the
// session record with the operator logged in.

#include "app/datamodules.h"
#include "app/forms.h"
#include "core/paths.h"
#include "shell/f_conn2.h"
#include "shell/f_login.h"
#include "shell/glaven0.h"
#include "shell/operators.h"
#include "shell/session.h"
#include "shell/tenant.h"
#include "shell_testenv.h"
#include "support/ui_harness.h"
#include "ui/dbcontrols.h"

#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>

using namespace kovra;

namespace {

class StartupTest : public test::UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        test::useCheapPasswordHashes();
        data::Connection& conn = test::db();
        original = conn.params();
        for (const char* table : {"comp", "natrapnik", "knig", "godini", "users", "notification", "log_file"})
            conn.exec(QByteArray("DELETE FROM ") + table);
        conn.exec(QStringLiteral("INSERT INTO godini (godina) VALUES (2024), (2025)"));
        core::paths::setWorkDir(workDir.path());
        shell::clearTermination();
        shell::setTerminateHandler([this] { ++terminations; });
        shell::bootstrapFirstTenant(conn, 1, QStringLiteral("Kovra"), QStringLiteral("Тенант-1"), workDir.path());
        shell::createFirstAdministrator(conn, 1, QStringLiteral("admin"), QStringLiteral("Администратор"),
                                        QStringLiteral("Лозинка9"));
    }
    void TearDown() override
    {
        owner.clear();
        shell::setTerminateHandler(nullptr);
        shell::clearTermination();
        test::db().setParams(original);
        test::db().open();
        UiTest::TearDown();
    }

    // Runs the event loop until `done` holds (checked as events arrive), or
    // the program asked to end.
    void runUntil(const std::function<bool()>& done)
    {
        QEventLoop loop;
        QTimer check;
        check.setInterval(10);
        QObject::connect(&check, &QTimer::timeout, &loop, [&] {
            if (done() || terminations > 0)
                loop.quit();
        });
        check.start();
        // A hang is a failure, not a wait.
        QTimer::singleShot(60000, &loop, &QEventLoop::quit);
        loop.exec();
    }

    QTemporaryDir workDir;
    data::ConnectionParams original;
    ui::FormOwner owner;
    int terminations = 0;
};

TEST_F(StartupTest, ConfirmationWordAndLoginOpenTheSessionForTheOperator)
{
    app::createForms(owner);
    std::vector<QString> order;
    for (QObject* o : owner.objects())
        order.push_back(o->objectName());
    ASSERT_GE(order.size(), 5u);
    EXPECT_EQ(order[0], QStringLiteral("Glaven0"));
    EXPECT_EQ(order[1], QStringLiteral("DM1"));
    EXPECT_EQ(order[2], QStringLiteral("F_conn2"));
    EXPECT_EQ(order[3], QStringLiteral("f_login"));
    EXPECT_EQ(order[4], QStringLiteral("f_pwd"));
    ASSERT_TRUE(shell::Glaven0 && shell::F_conn2 && shell::f_login && app::DM7);
    EXPECT_EQ(shell::Dm7Shell::instance(), app::DM7);

    shell::TGlaven0& main = *shell::Glaven0;
    main.Timer1->setInterval(0);
    main.Timer2->setInterval(0);
    shell::F_conn2->Timer1->setInterval(0);

    // The operator: the confirmation word in the connection dialog, then
    // the name and password in the login form.
    int loginsShown = 0;
    QTimer operatorHands;
    operatorHands.setInterval(5);
    QObject::connect(&operatorHands, &QTimer::timeout, [&] {
        if (shell::F_conn2->isVisible() && shell::F_conn2->Edit1->isEnabled()
            && shell::F_conn2->Edit1->text().isEmpty())
            shell::F_conn2->Edit1->setText(QStringLiteral("Wjx"));
        if (shell::f_login->isVisible() && shell::f_login->Edit1->text().isEmpty()) {
            ++loginsShown;
            QComboBox* names = shell::f_login->DBLookupComboBox2;
            names->setCurrentIndex(names->findText(QStringLiteral("Администратор")));
            shell::f_login->Edit1->setText(QStringLiteral("lozinka9"));
            shell::f_login->Button1->click();
        }
    });
    operatorHands.start();

    main.show();
    main.Timer1->start();
    runUntil([&] { return main.sessionStart() && main.poller().Timer4().isActive(); });

    EXPECT_EQ(terminations, 0);
    EXPECT_EQ(loginsShown, 1);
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
    EXPECT_TRUE(app::DM1->Qusers2.isActive());
    EXPECT_EQ(app::DM1->Qusers2.findField(QStringLiteral("user_pwd")), nullptr);
}

} // namespace
