/*
 * Shows messages, questions, inputs and choosers as modal Qt dialogs behind a replaceable service.
 * The public calls of Dialogs translate their texts and hand them to virtual methods, which
 * QtDialogs implements here over the active window. One shared slot owns the current service;
 * install() swaps it, and instance() reads it afresh on each call.
 */
#include "ui/dialogs.h"

#include <QApplication>
#include <QColorDialog>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>

namespace kovra::ui {

namespace {

// Built on first use, so the service exists however early it is asked for.
std::unique_ptr<Dialogs>& slot()
{
    static std::unique_ptr<Dialogs> d = std::make_unique<QtDialogs>();
    return d;
}

struct ButtonMap {
    Answer answer;
    QMessageBox::StandardButton button;
};

constexpr ButtonMap kButtons[] = {
    {Answer::Yes, QMessageBox::Yes},         {Answer::No, QMessageBox::No},
    {Answer::Ok, QMessageBox::Ok},           {Answer::Cancel, QMessageBox::Cancel},
    {Answer::Abort, QMessageBox::Abort},     {Answer::Retry, QMessageBox::Retry},
    {Answer::Ignore, QMessageBox::Ignore},   {Answer::YesToAll, QMessageBox::YesToAll},
    {Answer::NoToAll, QMessageBox::NoToAll},
};

QMessageBox::Icon iconOf(DialogKind kind)
{
    switch (kind) {
    case DialogKind::Information: return QMessageBox::Information;
    case DialogKind::Warning: return QMessageBox::Warning;
    case DialogKind::Error: return QMessageBox::Critical;
    case DialogKind::Confirmation: return QMessageBox::Question;
    }
    return QMessageBox::NoIcon;
}

// Null when no window of the application is active; the dialog then has no parent.
QWidget* owner() { return QApplication::activeWindow(); }

} // namespace

std::function<QString(const QString&)> Dialogs::translate;

Dialogs& Dialogs::instance() { return *slot(); }

std::unique_ptr<Dialogs> Dialogs::install(std::unique_ptr<Dialogs> d)
{
    // Ownership of the old service passes to the caller, so references from an earlier instance()
    // last only as long as the caller keeps it. A null `d` brings back the Qt dialogs.
    std::unique_ptr<Dialogs> previous = std::move(slot());
    slot() = d ? std::move(d) : std::make_unique<QtDialogs>();
    return previous;
}

// The order of the list decides, not the flag values: Yes|No gives No, Ok|Cancel gives Cancel, and
// Abort|Retry gives None, as it offers none of the three.
Answer Dialogs::escapeAnswer(Answers buttons)
{
    for (Answer a : {Answer::Cancel, Answer::No, Answer::Ok})
        if (buttons.testFlag(a))
            return a;
    return Answer::None;
}

void QtDialogs::showMessage(DialogKind kind, const QString& text)
{
    QMessageBox box(iconOf(kind), QApplication::applicationName(), text, QMessageBox::Ok, owner());
    box.exec();
}

Answer QtDialogs::ask(DialogKind kind, const QString& text, Answers buttons, Answer defaultButton)
{
    QMessageBox box(iconOf(kind), QApplication::applicationName(), text, QMessageBox::NoButton, owner());
    for (const ButtonMap& m : kButtons) {
        if (!buttons.testFlag(m.answer))
            continue;
        QAbstractButton* b = box.addButton(m.button);
        // A default that is not among `buttons` matches nothing here, which leaves the choice to
        // Qt.
        if (m.answer == defaultButton)
            box.setDefaultButton(static_cast<QPushButton*>(b));
    }
    box.exec();
    QAbstractButton* clicked = box.clickedButton();
    if (!clicked)
        return escapeAnswer(buttons);
    QMessageBox::StandardButton sb = box.standardButton(clicked);
    // Translates the clicked button back through the same table, accepting only answers that were
    // offered.
    for (const ButtonMap& m : kButtons)
        if (m.button == sb && buttons.testFlag(m.answer))
            return m.answer;
    return escapeAnswer(buttons);
}

std::optional<QString> QtDialogs::askText(const QString& caption, const QString& prompt, const QString& value)
{
    // Tells a cancelled box from an empty text confirmed with OK, since both return an empty
    // string.
    bool ok = false;
    QString text = QInputDialog::getText(owner(), caption, prompt, QLineEdit::Normal, value, &ok);
    if (!ok)
        return std::nullopt;
    return text;
}

QString QtDialogs::chooseFile(bool save, const QString& caption, const QString& path, const QString& filter)
{
    return save ? QFileDialog::getSaveFileName(owner(), caption, path, filter)
                : QFileDialog::getOpenFileName(owner(), caption, path, filter);
}

QString QtDialogs::chooseFolder(const QString& caption, const QString& folder)
{
    return QFileDialog::getExistingDirectory(owner(), caption, folder);
}

std::optional<QColor> QtDialogs::chooseColor(const QColor& initial, const QString& caption)
{
    QColor c = QColorDialog::getColor(initial, owner(), caption);
    // Qt reports a cancelled colour dialog as an invalid colour.
    if (!c.isValid())
        return std::nullopt;
    return c;
}

void reportException(const std::exception& e)
{
    // what() is read as UTF-8, and error() then translates the text.
    dialogs().error(QString::fromUtf8(e.what()));
}

} // namespace kovra::ui
