// kovra-shell-shot FORM FILE.png: the shell's windows as the operator sees
// them, on a throw-away database (run it the way scripts/screenshot runs
// kovra-shot: KOVRA_TEST_SOCKET set, under xvfb-run). FORM is F_conn2,
// f_login, Glaven0 (after the login), F_users or f_notify.

#include "app/datamodules.h"
#include "app/forms.h"
#include "core/paths.h"
#include "core/settings.h"
#include "shell/f_conn2.h"
#include "shell/f_login.h"
#include "shell/f_notify.h"
#include "shell/f_users.h"
#include "shell/glaven0.h"
#include "shell/operators.h"
#include "shell/tenant.h"
#include "support/testdb.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>

using namespace kovra;

// Prepares a tenant with two operators, then lets a 20 ms timer play the operator: it fills in the
// connection dialog, logs in and opens the wanted window. Once that window is chosen, a single
// delayed shot saves its picture and ends the event loop.
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    QTextStream err(stderr);
    const QStringList forms{QStringLiteral("F_conn2"), QStringLiteral("f_login"), QStringLiteral("Glaven0"),
                            QStringLiteral("F_users"), QStringLiteral("f_notify")};
    if (args.size() < 3 || !forms.contains(args[1])) {
        err << "usage: kovra-shell-shot " << forms.join(u'|') << " FILE.png\n";
        return 2;
    }
    const QString form = args[1];
    QTemporaryDir work;
    core::paths::setWorkDir(work.path());
    // Set before the administrator is created below, so that its password is already hashed at the
    // low cost.
    core::Settings::instance().setValue(QStringLiteral("auth.pwhash"), QStringLiteral("minimum"));
    data::Connection& conn = test::db();
    conn.exec(QStringLiteral("INSERT INTO godini (godina) VALUES (2025)"));
    shell::bootstrapFirstTenant(conn, 1, QStringLiteral("Kovra"), QStringLiteral("tenant"), work.path());
    shell::createFirstAdministrator(conn, 1, QStringLiteral("admin"), QStringLiteral("Администратор"), QStringLiteral("x"));
    shell::Operators ops(conn, 1);
    ops.addOperator(ops.rightsOf(QStringLiteral("admin")), QStringLiteral("ANA"), QStringLiteral("Ана Петровска"));

    ui::FormOwner owner;
    app::createForms(owner);
    shell::TGlaven0& main = *shell::Glaven0;
    main.resize(1024, 700);
    main.Timer1->setInterval(0);
    main.Timer2->setInterval(0);
    shell::F_conn2->Timer1->setInterval(0);

    // Stays null until the wanted window is up. After that each tick returns at once, so the
    // picture is scheduled a single time.
    QWidget* target = nullptr;
    QTimer hands;
    hands.setInterval(20);
    QObject::connect(&hands, &QTimer::timeout, [&] {
        if (target)
            return;
        // The branches follow the start-up order, and each tick handles whichever stage is on
        // screen. The connection dialog is tested first, so the login is not touched while that
        // dialog is visible.
        if (shell::F_conn2->isVisible()) {
            if (form == QLatin1String("F_conn2"))
                target = shell::F_conn2;
            else if (shell::F_conn2->Edit1->text().isEmpty())
                shell::F_conn2->Edit1->setText(QStringLiteral("Wjx"));
        } else if (shell::f_login->isVisible()) {
            if (form == QLatin1String("f_login")) {
                target = shell::f_login;
            } else {
                // This is the password given to the administrator above.
                shell::f_login->Edit1->setText(QStringLiteral("x"));
                shell::f_login->Button1->click();
            }
        } else if (main.poller().Timer4().isActive()) {
            // The main window counts as ready only when its poller runs, not as soon as it is
            // visible, because it is shown before the login.
            if (form == QLatin1String("F_users")) {
                shell::F_users->show();
                target = shell::F_users;
            } else if (form == QLatin1String("f_notify")) {
                // The message is sent before the window opens, so that the picture shows a list
                // with an entry in it.
                shell::f_notify->prati_poraka(QStringLiteral("admin"), QStringLiteral("Добредојдовте"),
                                              QStringLiteral("Првата порака во програмата."));
                shell::f_notify->open();
                target = shell::f_notify;
            } else {
                target = &main;
            }
        }
        // The 700 ms give the window time to lay itself out and paint. Saving takes the top-level
        // window around the target, not just the widget itself.
        if (target)
            QTimer::singleShot(700, [&] {
                if (!target->window()->grab().save(args[2]))
                    err << "kovra-shell-shot: cannot write " << args[2] << '\n';
                QCoreApplication::exit(0);
            });
    });
    // Started before the main window because the dialogs run nested event loops, in which this
    // timer keeps firing; without it nobody would answer them.
    hands.start();
    main.show();
    main.Timer1->start();
    // A nested dialog's loop ends with the application's.
    QTimer::singleShot(30000, [] { QCoreApplication::exit(1); });
    // The result is 1 when the 30 second timer ends the loop before a picture was taken.
    const int status = app.exec();
    // Done while the QApplication still exists, since widgets must not outlive it.
    owner.clear();
    return status;
}
