#pragma once
// The shell's windows and DM1 part on the binary's test database, with the
// messages and the termination request recorded.

#include "core/paths.h"
#include "core/settings.h"
#include "shell/dm1shell.h"
#include "shell/dm7shell.h"
#include "shell/f_conn2.h"
#include "shell/glaven0.h"
#include "shell/session.h"
#include "shell/tenant.h"
#include "support/testdb.h"
#include "ui/dialogs.h"

#include <gtest/gtest.h>

#include <QStringList>
#include <QTemporaryDir>

namespace kovra::test {

// Records every message in order; questions and choosers are not expected
// from the shell's start-up and fail the test.
class RecordingDialogs : public ui::Dialogs {
public:
    explicit RecordingDialogs(QStringList& messages) : m_messages(messages) {}

protected:
    void showMessage(ui::DialogKind, const QString& text) override { m_messages << text; }
    ui::Answer ask(ui::DialogKind, const QString& text, ui::Answers, ui::Answer) override
    {
        ADD_FAILURE() << "unexpected question: " << text.toStdString();
        return ui::Answer::Cancel;
    }
    std::optional<QString> askText(const QString&, const QString& prompt, const QString&) override
    {
        ADD_FAILURE() << "unexpected input box: " << prompt.toStdString();
        return std::nullopt;
    }
    QString chooseFile(bool, const QString& caption, const QString&, const QString&) override
    {
        ADD_FAILURE() << "unexpected file chooser: " << caption.toStdString();
        return {};
    }
    QString chooseFolder(const QString& caption, const QString&) override
    {
        ADD_FAILURE() << "unexpected folder chooser: " << caption.toStdString();
        return {};
    }
    std::optional<QColor> chooseColor(const QColor&, const QString&) override { return std::nullopt; }

private:
    QStringList& m_messages;
};

class ShellTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        data::Connection& conn = db();
        original = conn.params();
        for (const char* table : {"comp", "natrapnik", "knig", "godini", "kngrupakon", "knbm1", "kursnalista", "sema0"})
            conn.exec(QByteArray("DELETE FROM ") + table);
        core::paths::setWorkDir(workDir.path());
        shell::clearTermination();
        shell::setTerminateHandler([this] { ++terminations; });
        previousDialogs = ui::Dialogs::install(std::make_unique<RecordingDialogs>(messages));
        dm = std::make_unique<shell::Dm1Shell>();
        shell::setDm1(dm.get());
        dm->attach(conn);
        dm7 = std::make_unique<shell::Dm7Shell>(conn, [this] { return dm->sessionView(); });
        shell::Dm7Shell::setInstance(dm7.get());
        glaven0 = std::make_unique<shell::TGlaven0>();
        fconn2 = std::make_unique<shell::TF_conn2>();
    }

    void TearDown() override
    {
        fconn2.reset();
        glaven0.reset();
        data::Connection& conn = db();
        conn.afterConnect = nullptr;
        conn.onError = nullptr;
        shell::Dm7Shell::setInstance(nullptr);
        dm7.reset();
        dm.reset();
        ui::Dialogs::install(std::move(previousDialogs));
        shell::setTerminateHandler(nullptr);
        shell::clearTermination();
        conn.setParams(original);
        conn.open();
    }

    void addTenant(int knig, const QString& password, const QString& descr = QStringLiteral("Биро"))
    {
        db().exec("INSERT INTO knig (knig, pwd, descr) VALUES (" + db().literal(knig) + ", "
                  + db().literal(shell::hashTenantPassword(password)) + ", " + db().literal(descr) + ")");
    }

    qlonglong count(const QString& sql) { return newConnection()->scalar(sql).toLongLong(); }

    QTemporaryDir workDir;
    data::ConnectionParams original;
    std::unique_ptr<shell::Dm1Shell> dm;
    std::unique_ptr<shell::Dm7Shell> dm7;
    std::unique_ptr<shell::TGlaven0> glaven0;
    std::unique_ptr<shell::TF_conn2> fconn2;
    QStringList messages;
    std::unique_ptr<ui::Dialogs> previousDialogs;
    int terminations = 0;
};

} // namespace kovra::test
