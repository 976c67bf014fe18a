/*
 * Swaps the program's dialogs and outside effects for recorders during one test, so that no window
 * waits for a user. SetUp() installs the two doubles and keeps the objects they replace, and
 * TearDown() puts those back. Tests set answers beforehand and read the recorded texts and
 * addresses afterwards through the raw pointers.
 */
#pragma once
// The ledger windows under test: scripted dialogs (messages recorded,
// questions answered from a queue) and the ledger part of DM1 on the test
// database.

#include "ledger/dm1_ledger.h"
#include "ledger_fixture.h"
#include "ui/dialogs.h"
#include "ui/effects.h"

#include <QQueue>
#include <QStringList>

namespace kovra::ledger::testing {

class ScriptedDialogs : public ui::Dialogs {
public:
    QStringList messages;
    QStringList questions;
    QQueue<ui::Answer> answers;   // empty: every question is answered Yes
    QString fileToOpen;

protected:
    void showMessage(ui::DialogKind, const QString& text) override { messages << text; }
    // The default answer offered by the caller is ignored: an empty queue means Yes, even where
    // the caller proposes No.
    ui::Answer ask(ui::DialogKind, const QString& text, ui::Answers, ui::Answer) override
    {
        questions << text;
        return answers.isEmpty() ? ui::Answer::Yes : answers.dequeue();
    }
    std::optional<QString> askText(const QString&, const QString&, const QString&) override { return std::nullopt; }
    QString chooseFile(bool save, const QString&, const QString&, const QString&) override
    {
        // Choosing a file to save always looks cancelled; only opening can return a path.
        return save ? QString() : fileToOpen;
    }
    QString chooseFolder(const QString&, const QString&) override { return {}; }
    std::optional<QColor> chooseColor(const QColor&, const QString&) override { return std::nullopt; }
};

class RecordingEffects : public ui::Effects {
public:
    QList<QUrl> opened;
    bool openUrl(const QUrl& url) override
    {
        opened << url;
        return true;
    }
    // Reports that the program did not start, so callers take their failure path.
    bool startProgram(const QString&, const QStringList&) override { return false; }
    void setClipboardText(const QString&) override {}
};

class LedgerWindowTest : public LedgerTest {
protected:
    void SetUp() override
    {
        LedgerTest::SetUp();
        auto d = std::make_unique<ScriptedDialogs>();
        // The pointer is taken before the move, because install() takes over the object.
        dialogs = d.get();
        previous = ui::Dialogs::install(std::move(d));
        auto e = std::make_unique<RecordingEffects>();
        effects = e.get();
        previousEffects = ui::Effects::install(std::move(e));
    }
    void TearDown() override
    {
        // The doubles go away here, so dialogs and effects must not be used afterwards.
        ui::Dialogs::install(std::move(previous));
        ui::Effects::install(std::move(previousEffects));
    }

    Dm1Ledger dm1{&test::db()};
    ScriptedDialogs* dialogs = nullptr;
    std::unique_ptr<ui::Dialogs> previous;
    RecordingEffects* effects = nullptr;
    std::unique_ptr<ui::Effects> previousEffects;
};

} // namespace kovra::ledger::testing
