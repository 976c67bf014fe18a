/*
 * Plays the operator for tests of windows. UiScope installs scripted dialogs and recording effects
 * for its lifetime; each dialog the program then asks for goes through take(), which records it,
 * checks it against the next expectation in the queue and hands back the scripted answer. A
 * mismatch adds a test failure and yields a neutral answer, so the program under test runs on
 * instead of waiting for a person. The free functions send keys and clicks to real widgets, making
 * the window active or moving the focus where needed and letting queued events run, and the grid
 * functions turn a grid into text for comparison.
 */
#include "support/ui_harness.h"

#include <QApplication>
#include <QCheckBox>
#include <QHeaderView>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>

namespace kovra::test {

namespace {

// Words for the failure messages only. The switch has no default, so a compiler can warn when a
// kind is added without a word here.
const char* kindName(ScriptedDialogs::Kind k)
{
    switch (k) {
    case ScriptedDialogs::Kind::Message: return "message";
    case ScriptedDialogs::Kind::Question: return "question";
    case ScriptedDialogs::Kind::Input: return "input box";
    case ScriptedDialogs::Kind::OpenFile: return "open-file chooser";
    case ScriptedDialogs::Kind::SaveFile: return "save-file chooser";
    case ScriptedDialogs::Kind::Folder: return "folder chooser";
    case ScriptedDialogs::Kind::Color: return "colour chooser";
    }
    return "dialog";
}

} // namespace

// ---- ScriptedDialogs

ScriptedDialogs& ScriptedDialogs::expectMessage(const QString& containing)
{
    m_expected.push_back({Kind::Message, containing});
    return *this;
}

ScriptedDialogs& ScriptedDialogs::expectQuestion(ui::Answer answer, const QString& containing)
{
    Expected e{Kind::Question, containing};
    e.answer = answer;
    m_expected.push_back(e);
    return *this;
}

// An answer of nullopt is itself a script: the dialog must still appear, and askText() then
// returns nullopt.
ScriptedDialogs& ScriptedDialogs::expectInput(std::optional<QString> answer, const QString& containing)
{
    Expected e{Kind::Input, containing};
    e.text = std::move(answer);
    m_expected.push_back(e);
    return *this;
}

// No text is demanded of the caption, so any open-file chooser meets this expectation; the save,
// folder and colour ones below work the same way.
ScriptedDialogs& ScriptedDialogs::expectOpenFile(const QString& path)
{
    Expected e{Kind::OpenFile, {}};
    e.text = path;
    m_expected.push_back(e);
    return *this;
}

ScriptedDialogs& ScriptedDialogs::expectSaveFile(const QString& path)
{
    Expected e{Kind::SaveFile, {}};
    e.text = path;
    m_expected.push_back(e);
    return *this;
}

ScriptedDialogs& ScriptedDialogs::expectFolder(const QString& path)
{
    Expected e{Kind::Folder, {}};
    e.text = path;
    m_expected.push_back(e);
    return *this;
}

ScriptedDialogs& ScriptedDialogs::expectColor(std::optional<QColor> color)
{
    Expected e{Kind::Color, {}};
    e.color = color;
    m_expected.push_back(e);
    return *this;
}

// While on, messages need no script and are only recorded; other dialogs still do.
ScriptedDialogs& ScriptedDialogs::recordMessages(bool on)
{
    m_recordMessages = on;
    return *this;
}

// Holds dialogs that failed their check as well, since take() records before it checks.
QStringList ScriptedDialogs::textsOf(Kind kind) const
{
    QStringList out;
    for (const Shown& s : m_shown)
        if (s.kind == kind)
            out << s.text;
    return out;
}

QStringList ScriptedDialogs::texts() const
{
    QStringList out;
    for (const Shown& s : m_shown)
        out << s.text;
    return out;
}

// Expectations are used strictly in order, and a wrong dialog uses one up too. With a question and
// an input scripted, a stray message takes the question's place, the real question then meets the
// input, and the input finds the queue empty: three failures from one cause, so the first is the
// one to read.
std::optional<ScriptedDialogs::Expected> ScriptedDialogs::take(Kind kind, const QString& text)
{
    m_shown.push_back({kind, text});
    // With recording on, a message passes without touching a question or other dialog at the front
    // of the queue. If a message is at the front, it is still checked and used up.
    if (kind == Kind::Message && m_recordMessages && (m_expected.empty() || m_expected.front().kind != Kind::Message))
        return Expected{Kind::Message, {}};
    if (m_expected.empty()) {
        ADD_FAILURE() << "unexpected " << kindName(kind) << ": " << text.toStdString();
        return std::nullopt;
    }
    Expected e = m_expected.front();
    m_expected.pop_front();
    if (e.kind != kind) {
        ADD_FAILURE() << "expected a " << kindName(e.kind) << ", got a " << kindName(kind) << ": "
                      << text.toStdString();
        return std::nullopt;
    }
    // An expectation with an empty `containing` accepts every text.
    if (!text.contains(e.containing)) {
        ADD_FAILURE() << kindName(kind) << " \"" << text.toStdString() << "\" lacks \""
                      << e.containing.toStdString() << "\"";
        return std::nullopt;
    }
    return e;
}

void ScriptedDialogs::showMessage(ui::DialogKind, const QString& text) { take(Kind::Message, text); }

ui::Answer ScriptedDialogs::ask(ui::DialogKind, const QString& text, ui::Answers buttons, ui::Answer)
{
    std::optional<Expected> e = take(Kind::Question, text);
    if (!e)
        return escapeAnswer(buttons);
    // A scripted answer must be one the operator could give, so it is refused when its button is
    // not among those offered.
    if (!buttons.testFlag(e->answer)) {
        ADD_FAILURE() << "the question \"" << text.toStdString() << "\" does not offer the scripted answer";
        return escapeAnswer(buttons);
    }
    return e->answer;
}

std::optional<QString> ScriptedDialogs::askText(const QString& caption, const QString& prompt, const QString&)
{
    // Caption and prompt are joined by a line break, so the expected part may come from either
    // one.
    std::optional<Expected> e = take(Kind::Input, caption + QLatin1Char('\n') + prompt);
    return e ? e->text : std::nullopt;
}

QString ScriptedDialogs::chooseFile(bool save, const QString& caption, const QString&, const QString&)
{
    std::optional<Expected> e = take(save ? Kind::SaveFile : Kind::OpenFile, caption);
    // An unmet expectation and one without a path both end as a null string.
    return e && e->text ? *e->text : QString();
}

QString ScriptedDialogs::chooseFolder(const QString& caption, const QString&)
{
    std::optional<Expected> e = take(Kind::Folder, caption);
    return e && e->text ? *e->text : QString();
}

std::optional<QColor> ScriptedDialogs::chooseColor(const QColor&, const QString& caption)
{
    std::optional<Expected> e = take(Kind::Color, caption);
    return e ? e->color : std::nullopt;
}

// ---- RecordingEffects

void RecordingEffects::setClipboardText(const QString& text) { clipboard = text; }

// ---- UiScope

UiScope::UiScope()
{
    auto d = std::make_unique<ScriptedDialogs>();
    auto e = std::make_unique<RecordingEffects>();
    // The plain pointers are taken before the move, because install() takes over the objects. What
    // it returns is kept so the destructor can put it back; nested scopes must therefore end in
    // reverse order.
    m_dialogs = d.get();
    m_effects = e.get();
    m_prevDialogs = ui::Dialogs::install(std::move(d));
    m_prevEffects = ui::Effects::install(std::move(e));
}

UiScope::~UiScope()
{
    // Counted before the install below replaces the object m_dialogs points at. Expectations left
    // over mean the program skipped a dialog, which no other check would notice.
    if (m_dialogs->pending() > 0)
        ADD_FAILURE() << m_dialogs->pending() << " expected dialog(s) never appeared";
    ui::Dialogs::install(std::move(m_prevDialogs));
    ui::Effects::install(std::move(m_prevEffects));
}

// ---- driving

void processEvents()
{
    // Outside a running event loop processEvents() leaves deleteLater() requests waiting, so they
    // are sent by type first. Objects released during the second call go at the next round.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

void showActive(QWidget* window)
{
    // Any child widget may be passed; its top-level window is the one shown.
    window = window->window();
    if (!window->isVisible())
        window->show();
    window->raise();
    window->activateWindow();
    // Activation arrives as an event after the request, so it is waited for; key input depends on
    // it.
    if (!QTest::qWaitForWindowActive(window))
        ADD_FAILURE() << "window " << window->objectName().toStdString() << " did not become active";
}

// Events keep running while it waits. A timeout only returns false and adds no failure, so the
// caller must check the result.
bool waitUntil(const std::function<bool()>& done, int timeoutMs)
{
    return QTest::qWaitFor(done, timeoutMs);
}

void focus(QWidget* w)
{
    showActive(w);
    // The Tab reason makes controls act as if the operator had tabbed in: a line edit, for one,
    // selects its content, so typing replaces it.
    w->setFocus(Qt::TabFocusReason);
    processEvents();
    if (!w->hasFocus())
        ADD_FAILURE() << "could not focus " << w->objectName().toStdString();
}

void typeInto(QWidget* w, const QString& text)
{
    // A control that already has the focus is left as it is, so its cursor and selection survive
    // between calls.
    if (!w->hasFocus())
        focus(w);
    for (QChar ch : text) {
        // Keys go where the focus is now: typing into a grid opens an editor.
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : w;
        if (ch.unicode() < 128) {
            QTest::keyClick(target, ch.toLatin1());
        } else {
            // toLatin1() would lose letters such as Cyrillic ones, so the event is built by hand:
            // for "ж" (U+0436) the key is the capital's code, U+0416, and the text stays "ж".
            const Qt::Key key = Qt::Key(ch.toUpper().unicode());
            QTest::sendKeyEvent(QTest::Press, target, key, QString(ch), Qt::NoModifier);
            QTest::sendKeyEvent(QTest::Release, target, key, QString(ch), Qt::NoModifier);
        }
    }
}

void pressKey(QWidget* w, Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    // A null `w` means whichever control has the focus now.
    QWidget* target = w ? w : QApplication::focusWidget();
    if (!target) {
        ADD_FAILURE() << "no control has the focus";
        return;
    }
    QTest::keyClick(target, key, modifiers);
    processEvents();   // an item view commits its editor by a queued call
}

void leave(QWidget* w)
{
    // The focus may sit in an editor inside `w`, as in a grid being edited; Tab then goes to that
    // editor.
    QWidget* target = w->hasFocus() ? w : QApplication::focusWidget();
    if (!target) {
        ADD_FAILURE() << "no control has the focus";
        return;
    }
    QTest::keyClick(target, Qt::Key_Tab);
    processEvents();
}

void click(QAbstractButton* button)
{
    showActive(button);
    // A check or radio box answers only on its box and caption: a wide one
    // is clicked on its box, where the operator's mouse goes.
    QPoint at = button->rect().center();
    const bool check = qobject_cast<QCheckBox*>(button) != nullptr;
    if (check || qobject_cast<QRadioButton*>(button)) {
        QStyleOptionButton opt;
        // Gives the style the button's size and state, from which it works out where the box lies.
        opt.initFrom(button);
        at = button->style()
                 ->subElementRect(check ? QStyle::SE_CheckBoxIndicator : QStyle::SE_RadioButtonIndicator, &opt, button)
                 .center();
    }
    QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, at);
    processEvents();
}

namespace {
// Scrolls first, because visualRect() depends on the scroll position. The point is in viewport
// coordinates, which is why the callers click the viewport and not the grid. A hidden column or a
// cell out of range adds a failure, but the caller's click still follows.
QPoint cellCentre(ui::DBGrid* grid, int row, int col)
{
    showActive(grid);
    const QModelIndex idx = grid->model()->index(row, col);
    grid->scrollTo(idx);
    const QRect r = grid->visualRect(idx);
    if (!r.isValid())
        ADD_FAILURE() << "cell " << row << "," << col << " is not shown";
    return r.center();
}
} // namespace

// `col` counts the model's columns, hidden ones included, while gridRows() leaves those out: with
// column 0 hidden, the first cell of a text row is column 1 here.
void clickCell(ui::DBGrid* grid, int row, int col, Qt::KeyboardModifiers modifiers)
{
    const QPoint p = cellCentre(grid, row, col);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, modifiers, p);
    processEvents();
}

void doubleClickCell(ui::DBGrid* grid, int row, int col)
{
    const QPoint p = cellCentre(grid, row, col);
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, p);
    processEvents();
}

// One text per row, cells parted by "|", such as "[x]|1200|Купувачи". Columns come in model order,
// even if the operator has moved them on screen.
QStringList gridRows(ui::DBGrid* grid)
{
    QStringList rows;
    QAbstractItemModel* m = grid->model();
    for (int r = 0; r < m->rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < m->columnCount(); ++c) {
            if (grid->isColumnHidden(c))
                continue;
            const QVariant check = m->index(r, c).data(Qt::CheckStateRole);
            // A cell with a check state shows only its box, not its text; a partly checked one
            // counts as "[ ]".
            cells << (check.isValid() ? (check.toInt() == Qt::Checked ? QStringLiteral("[x]") : QStringLiteral("[ ]"))
                                      : m->index(r, c).data(Qt::DisplayRole).toString());
        }
        rows << cells.join(QLatin1Char('|'));
    }
    return rows;
}

// Skips the same hidden columns as gridRows(), so the n-th title belongs to the n-th cell.
QStringList gridTitles(ui::DBGrid* grid)
{
    QStringList titles;
    QAbstractItemModel* m = grid->model();
    for (int c = 0; c < m->columnCount(); ++c)
        if (!grid->isColumnHidden(c))
            titles << m->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
    return titles;
}

} // namespace kovra::test
