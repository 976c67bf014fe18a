#pragma once
// The shell's windows and DM1 part on the binary's test database, with the
// messages (the kit's scripted dialogs: questions and choosers are not
// expected from the shell's start-up and fail the test) and the termination
// request recorded.

#include "core/paths.h"
#include "core/settings.h"
#include "shell/dm1shell.h"
#include "shell/dm7shell.h"
#include "shell/f_conn2.h"
#include "shell/glaven0.h"
#include "shell/session.h"
#include "shell/tenant.h"
#include "support/scenario.h"
#include "support/testdb.h"
#include "support/ui_harness.h"

#include <gtest/gtest.h>

#include <QStringList>
#include <QTemporaryDir>

namespace kovra::test {

class ShellTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        data::Connection& conn = db();
        original = conn.params();
        wipeTables(conn);
        core::paths::setWorkDir(workDir.path());
        shell::clearTermination();
        shell::setTerminateHandler([this] { ++terminations; });
        uiScope = std::make_unique<UiScope>();
        dialogs = &uiScope->dialogs();
        dialogs->recordMessages();
        dm = std::make_unique<shell::Dm1Shell>();
        dm->attach(conn);
        dm7 = std::make_unique<shell::Dm7Shell>(conn, [this] { return dm->scope(); });
        glaven0 = std::make_unique<shell::TGlaven0>();
        glaven0->attachDataModules(*dm);
        fconn2 = std::make_unique<shell::TF_conn2>(*dm);
    }

    void TearDown() override
    {
        fconn2.reset();
        glaven0.reset();
        data::Connection& conn = db();
        conn.afterConnect = nullptr;
        conn.onError = nullptr;
        dm7.reset();
        dm.reset();
        uiScope.reset();
        shell::setTerminateHandler(nullptr);
        shell::clearTermination();
        conn.setParams(original);
        conn.open();
    }

    qlonglong count(const QString& sql) { return newConnection()->scalar(sql).toLongLong(); }

    QTemporaryDir workDir;
    data::ConnectionParams original;
    std::unique_ptr<shell::Dm1Shell> dm;
    std::unique_ptr<shell::Dm7Shell> dm7;
    std::unique_ptr<shell::TGlaven0> glaven0;
    std::unique_ptr<shell::TF_conn2> fconn2;
    // The messages shown so far, in order.
    QStringList messages() const { return dialogs->messages(); }
    std::unique_ptr<UiScope> uiScope;
    ScriptedDialogs* dialogs = nullptr;
    int terminations = 0;
};

} // namespace kovra::test
