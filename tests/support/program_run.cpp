/*
 * Runs the program's real forms inside a test and plays the operator from a timer. The forms are
 * reached through the shell's globals, so createForms has to come before start() and before the
 * event loop runs with the hands active. startAndLogIn chains the steps: hands, main window, then
 * the loop until the session is open.
 */
#include "support/program_run.h"

#include "app/forms.h"
#include "core/paths.h"
#include "core/settings.h"
#include "shell/f_conn2.h"
#include "shell/f_login.h"
#include "shell/glaven0.h"
#include "shell/session.h"
#include "support/testdb.h"
#include "ui/dbcontrols.h"

#include <QComboBox>
#include <QEventLoop>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>

namespace kovra::test {

ProgramRun::ProgramRun()
{
    core::Settings::instance().setValue(QStringLiteral("auth.pwhash"), QStringLiteral("minimum"));
    m_original = db().params();
    core::paths::setWorkDir(m_workDir.path());
    shell::clearTermination();
    shell::setTerminateHandler([this] { ++m_terminations; });
    m_hands.setInterval(5);
}

ProgramRun::~ProgramRun()
{
    m_hands.stop();
    // The forms go while the counting handler is still set; the handler holds this object, so it
    // is removed before the object ends.
    m_owner.clear();
    shell::setTerminateHandler(nullptr);
    shell::clearTermination();
    db().setParams(m_original);
    db().open();
}

void ProgramRun::createForms(const app::ModuleList& modules)
{
    app::createForms(m_owner, modules);
    shell::Glaven0->Timer1->setInterval(0);
    shell::Glaven0->Timer2->setInterval(0);
    shell::F_conn2->Timer1->setInterval(0);
}

void ProgramRun::operatorHands(const QString& name, const QString& password, bool login)
{
    // Dropping the earlier connection keeps a second call from typing two names and passwords.
    m_hands.disconnect();
    QObject::connect(&m_hands, &QTimer::timeout, [this, name, password, login] {
        // Only an empty box is filled, so later ticks do not type over the word.
        if (shell::F_conn2->isVisible() && shell::F_conn2->Edit1->isEnabled() && shell::F_conn2->Edit1->text().isEmpty())
            shell::F_conn2->Edit1->setText(shell::TF_conn2::confirmationWords().first());
        if (login && shell::f_login->isVisible() && shell::f_login->Edit1->text().isEmpty()) {
            ++m_loginsShown;
            QComboBox* names = shell::f_login->DBLookupComboBox2;
            names->setCurrentIndex(names->findText(name));
            shell::f_login->Edit1->setText(password);
            shell::f_login->Button1->click();
        }
    });
    m_hands.start();
}

void ProgramRun::start()
{
    shell::Glaven0->show();
    shell::Glaven0->Timer1->start();
}

bool ProgramRun::runUntil(const std::function<bool()>& done)
{
    QEventLoop loop;
    QTimer check;
    check.setInterval(10);
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        // The count is not reset, so after one termination a later call also leaves at its first
        // check.
        if (done() || m_terminations > 0)
            loop.quit();
    });
    check.start();
    // A hang is a failure, not a wait.
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    loop.exec();
    // Asking again makes a timeout or a termination return false unless the condition holds.
    return done();
}

bool ProgramRun::startAndLogIn(const QString& name, const QString& password)
{
    operatorHands(name, password);
    start();
    const bool open = runUntil(sessionOpen);
    stopHands();
    return open;
}

bool ProgramRun::sessionOpen()
{
    return shell::Glaven0->sessionStart() && shell::Glaven0->poller().Timer4().isActive();
}

QAction* ProgramRun::menuItem(const char* name)
{
    // Looks one level deep, in the menus directly under the main menu.
    for (QAction* group : shell::Glaven0->MainMenu1->actions())
        if (QMenu* menu = group->menu())
            for (QAction* item : menu->actions())
                if (item->objectName() == QLatin1String(name))
                    return item;
    return nullptr;
}

} // namespace kovra::test
