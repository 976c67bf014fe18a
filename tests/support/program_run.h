#pragma once
// The whole program on the binary's test database, as the operator starts
// it: the forms created in their order (freed with the run), the working
// folder in a temporary one, cheap password hashes, the start-up timers at
// zero, and the operator's hands at the connection dialog and the login.
// Terminations are counted instead of ending the process; the database
// connection is put back as it was at the end.

#include "app/forms.h"
#include "data/connection.h"
#include "support/ui_harness.h"
#include "ui/form.h"

#include <QTemporaryDir>
#include <QTimer>

#include <functional>
#include <memory>

class QAction;

namespace kovra::test {

class ProgramRun {
public:
    ProgramRun();
    ~ProgramRun();
    ProgramRun(const ProgramRun&) = delete;
    ProgramRun& operator=(const ProgramRun&) = delete;

    QString workDir() const { return m_workDir.path(); }

    // createForms with the start-up timers at zero; a test may join modules
    // of its own to the program's.
    void createForms(const app::ModuleList& modules = app::programModules);
    // The operator types the confirmation word whenever the connection
    // dialog asks for it and, unless `login` is false, picks `name` in the
    // login form and types `password`.
    void operatorHands(const QString& name, const QString& password, bool login = true);
    // Shows the main window and starts its start-up timer.
    void start();
    // Runs the event loop until `done` holds (checked as events arrive), the
    // program asked to end, or a minute passed; whether `done` holds.
    bool runUntil(const std::function<bool()>& done);
    // Start, hands and the loop until the operator's session is open.
    bool startAndLogIn(const QString& name, const QString& password);
    // The login's session is open and the notes are polled.
    static bool sessionOpen();
    void stopHands() { m_hands.stop(); }

    // An item of the main menu's groups, whoever owns it.
    static QAction* menuItem(const char* name);

    const ui::FormOwner& owner() const { return m_owner; }
    int terminations() const { return m_terminations; }
    int loginsShown() const { return m_loginsShown; }

private:
    QTemporaryDir m_workDir;
    data::ConnectionParams m_original;
    ui::FormOwner m_owner;
    QTimer m_hands;
    int m_terminations = 0;
    int m_loginsShown = 0;
};

// A fixture with the scripted dialogs and a program run per test; the
// forms go while the scripted dialogs are still in place.
class ProgramTest : public UiTest {
protected:
    void TearDown() override
    {
        m_run.reset();
        UiTest::TearDown();
    }
    ProgramRun& run() { return *m_run; }

private:
    std::unique_ptr<ProgramRun> m_run = std::make_unique<ProgramRun>();
};

} // namespace kovra::test
