#pragma once
// Every message box, question, input box and file or colour chooser of the
// program goes through here, so that texts are translated in one place and
// tests can script the answers. Nothing else calls QMessageBox or QFileDialog.

#include <QColor>
#include <QFlags>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace kovra::ui {

enum class DialogKind { Information, Warning, Error, Confirmation };

enum class Answer {
    None = 0,
    Ok = 0x1,
    Cancel = 0x2,
    Yes = 0x4,
    No = 0x8,
    Abort = 0x10,
    Retry = 0x20,
    Ignore = 0x40,
    YesToAll = 0x80,
    NoToAll = 0x100,
};
Q_DECLARE_FLAGS(Answers, Answer)

class Dialogs {
public:
    virtual ~Dialogs() = default;

    // The installed service (the Qt one unless a test installed another).
    static Dialogs& instance();
    // Installs `d` and returns the previous service, so a scope can put it back.
    static std::unique_ptr<Dialogs> install(std::unique_ptr<Dialogs> d);

    // Translation of every text shown by a dialog (the shell sets it to the
    // session language's message translation). Unset: texts as given.
    static std::function<QString(const QString&)> translate;
    static QString tr(const QString& text) { return translate ? translate(text) : text; }

    // Plain message with an OK button.
    void message(const QString& text) { showMessage(DialogKind::Information, tr(text)); }
    void warning(const QString& text) { showMessage(DialogKind::Warning, tr(text)); }
    void error(const QString& text) { showMessage(DialogKind::Error, tr(text)); }
    // A question; the answer is one of `buttons`, or the escape answer (Cancel,
    // No or Ok, whichever is offered first) when the operator closes the box.
    Answer question(const QString& text, Answers buttons = Answers(Answer::Yes) | Answer::No,
                    Answer defaultButton = Answer::None, DialogKind kind = DialogKind::Confirmation)
    {
        return ask(kind, tr(text), buttons, defaultButton);
    }
    bool confirm(const QString& text) { return question(text) == Answer::Yes; }
    // Input box: the typed text, or nothing when cancelled.
    std::optional<QString> input(const QString& caption, const QString& prompt, const QString& value = {})
    {
        return askText(tr(caption), tr(prompt), value);
    }
    // File and folder choosers: an empty text when cancelled. `filter` in Qt
    // form ("Табели (*.xlsx);;Сите (*)").
    QString openFile(const QString& caption, const QString& folder = {}, const QString& filter = {})
    {
        return chooseFile(false, tr(caption), folder, tr(filter));
    }
    QString saveFile(const QString& caption, const QString& path = {}, const QString& filter = {})
    {
        return chooseFile(true, tr(caption), path, tr(filter));
    }
    QString folder(const QString& caption, const QString& folder = {}) { return chooseFolder(tr(caption), folder); }
    std::optional<QColor> color(const QColor& initial, const QString& caption = {})
    {
        return chooseColor(initial, tr(caption));
    }

    // The answer a box closed without a choice gives.
    static Answer escapeAnswer(Answers buttons);

protected:
    // Texts arrive translated.
    virtual void showMessage(DialogKind kind, const QString& text) = 0;
    virtual Answer ask(DialogKind kind, const QString& text, Answers buttons, Answer defaultButton) = 0;
    virtual std::optional<QString> askText(const QString& caption, const QString& prompt, const QString& value) = 0;
    virtual QString chooseFile(bool save, const QString& caption, const QString& path, const QString& filter) = 0;
    virtual QString chooseFolder(const QString& caption, const QString& folder) = 0;
    virtual std::optional<QColor> chooseColor(const QColor& initial, const QString& caption) = 0;
};

// The real dialogs, over the active window.
class QtDialogs : public Dialogs {
protected:
    void showMessage(DialogKind kind, const QString& text) override;
    Answer ask(DialogKind kind, const QString& text, Answers buttons, Answer defaultButton) override;
    std::optional<QString> askText(const QString& caption, const QString& prompt, const QString& value) override;
    QString chooseFile(bool save, const QString& caption, const QString& path, const QString& filter) override;
    QString chooseFolder(const QString& caption, const QString& folder) override;
    std::optional<QColor> chooseColor(const QColor& initial, const QString& caption) override;
};

inline Dialogs& dialogs() { return Dialogs::instance(); }

// Shows what an exception caught around an operator's action says (the
// platform did this for every unhandled exception of an event handler).
void reportException(const std::exception& e);

} // namespace kovra::ui

Q_DECLARE_OPERATORS_FOR_FLAGS(kovra::ui::Answers)
