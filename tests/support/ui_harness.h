#pragma once
#include "support/recording_desktop.h"
// Driving windows in tests: scripted dialogs that fail the test on any
// dialog it did not expect, recorded outside effects (clipboard, desktop,
// programs), and helpers that type, press keys and click grid cells the way
// an operator would.

#include "support/qt_print.h"
#include "ui/dbgrid.h"
#include "ui/dialogs.h"
#include "ui/effects.h"

#include <gtest/gtest.h>

#include <functional>

#include <QAbstractButton>
#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QTest>
#include <QList>
#include <QUrl>

#include <deque>
#include <optional>

namespace kovra::test {

// Dialogs answered from a queue of expectations, in order. A dialog with no
// expectation left, of another kind, or whose text lacks the expected part
// fails the test and gets the escape answer (Cancel / No / nothing).
class ScriptedDialogs : public ui::Dialogs {
public:
    enum class Kind { Message, Question, Input, OpenFile, SaveFile, Folder, Color };
    struct Shown {
        Kind kind;
        QString text;   // message or question text; caption and prompt for the others
    };

    ScriptedDialogs& expectMessage(const QString& containing = {});
    ScriptedDialogs& expectQuestion(ui::Answer answer, const QString& containing = {});
    ScriptedDialogs& expectInput(std::optional<QString> answer, const QString& containing = {});
    ScriptedDialogs& expectOpenFile(const QString& path);
    ScriptedDialogs& expectSaveFile(const QString& path);
    ScriptedDialogs& expectFolder(const QString& path);
    ScriptedDialogs& expectColor(std::optional<QColor> color);

    // Messages that come while no message is expected next are recorded
    // instead of failing the test; for flows whose messages a test compares
    // as a list afterwards. Questions and choosers stay strict.
    ScriptedDialogs& recordMessages(bool on = true);

    // Every dialog shown, in order, with its translated text.
    const QList<Shown>& shown() const { return m_shown; }
    QStringList texts() const;
    // The texts of the messages, or of the questions, shown.
    QStringList messages() const { return textsOf(Kind::Message); }
    QStringList questions() const { return textsOf(Kind::Question); }
    // Forgets what was shown so far (expectations stay).
    void clearShown() { m_shown.clear(); }
    int pending() const { return int(m_expected.size()); }

protected:
    void showMessage(ui::DialogKind kind, const QString& text) override;
    ui::Answer ask(ui::DialogKind kind, const QString& text, ui::Answers buttons, ui::Answer defaultButton) override;
    std::optional<QString> askText(const QString& caption, const QString& prompt, const QString& value) override;
    QString chooseFile(bool save, const QString& caption, const QString& path, const QString& filter) override;
    QString chooseFolder(const QString& caption, const QString& folder) override;
    std::optional<QColor> chooseColor(const QColor& initial, const QString& caption) override;

private:
    struct Expected {
        Kind kind;
        QString containing;
        ui::Answer answer = ui::Answer::None;
        std::optional<QString> text;
        std::optional<QColor> color;
    };
    // The matching expectation, or none after recording a failure.
    std::optional<Expected> take(Kind kind, const QString& text);
    QStringList textsOf(Kind kind) const;
    std::deque<Expected> m_expected;
    QList<Shown> m_shown;
    bool m_recordMessages = false;
};

class RecordingEffects : public ui::Effects {
public:
    void setClipboardText(const QString& text) override;

    QString clipboard;
};

// Installs scripted dialogs and recorded effects for one test; on leaving
// puts the real ones back and fails when expected dialogs never came.
class UiScope {
public:
    UiScope();
    ~UiScope();
    UiScope(const UiScope&) = delete;
    UiScope& operator=(const UiScope&) = delete;

    ScriptedDialogs& dialogs() { return *m_dialogs; }
    RecordingEffects& effects() { return *m_effects; }
    RecordingDesktop& desktop() { return m_desktop; }

private:
    ScriptedDialogs* m_dialogs;
    RecordingEffects* m_effects;
    RecordingDesktop m_desktop;
    office::ScopedDesktop m_desktopScope{m_desktop};
    std::unique_ptr<ui::Dialogs> m_prevDialogs;
    std::unique_ptr<ui::Effects> m_prevEffects;
};

// A fixture with a UiScope per test.
class UiTest : public ::testing::Test {
protected:
    void SetUp() override { m_scope = std::make_unique<UiScope>(); }
    void TearDown() override { m_scope.reset(); }
    ScriptedDialogs& dialogs() { return m_scope->dialogs(); }
    RecordingEffects& effects() { return m_scope->effects(); }
    RecordingDesktop& desktop() { return m_scope->desktop(); }

private:
    std::unique_ptr<UiScope> m_scope;
};

// Shows a window and makes it the active one (keyboard focus needs that).
void showActive(QWidget* window);
// Gives `w` the focus as Tab would (its window is shown and activated first).
void focus(QWidget* w);
// Focuses `w` and types `text` key by key.
void typeInto(QWidget* w, const QString& text);
// A key press and release on `w` (or on the focused control when null).
void pressKey(QWidget* w, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
// Leaves the focused control with Tab, as an operator moves on.
void leave(QWidget* w);
void click(QAbstractButton* button);
// A left click (press and release) on a grid cell, with modifiers.
void clickCell(ui::DBGrid* grid, int row, int col, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
void doubleClickCell(ui::DBGrid* grid, int row, int col);
// What a grid shows: one entry per row, the visible columns' texts joined by '|'.
QStringList gridRows(ui::DBGrid* grid);
// The titles of the visible columns.
QStringList gridTitles(ui::DBGrid* grid);
// Lets queued events run (deferred deletes, posted events).
void processEvents();
// Runs the event loop (timers included) until `done` holds; false when it
// still does not after `timeoutMs`.
bool waitUntil(const std::function<bool()>& done, int timeoutMs = 5000);

} // namespace kovra::test
