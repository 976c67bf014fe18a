/*
 * Moves text between a memo field and its editor. refresh() loads the field, and typing sets
 * m_dirty, which makes refresh() spare the text while the box has focus and lets commit() write it
 * back.
 */
#include "ui/dbmemo.h"

#include "ui/form.h"

#include <QFocusEvent>
#include <QKeyEvent>

namespace kovra::ui {

DBMemo::DBMemo(QWidget* parent) : QPlainTextEdit(parent), m_link(this, [this] { refresh(); })
{
    setTabChangesFocus(true);
    connect(this, &QPlainTextEdit::textChanged, this, [this] {
        if (!m_loading)
            m_dirty = true;
    });
    refresh();
}

void DBMemo::refresh()
{
    data::Field* f = m_link.field();
    setEnabled(f != nullptr);
    setReadOnly(!m_link.canModify());
    if (m_dirty && hasFocus())
        return;   // keep what the operator is typing
    // setPlainText() emits textChanged at once; without this flag a load would count as typing.
    m_loading = true;
    setPlainText(f ? f->asString() : QString());
    m_loading = false;
    m_dirty = false;
}

void DBMemo::commit()
{
    if (!m_dirty)
        return;
    data::Field* f = m_link.field();
    if (!f || !m_link.canModify())
        return;
    // Cleared before the write, so a refresh() that the write sets off loads the field's resulting
    // text.
    m_dirty = false;
    f->setValueFromControl(toPlainText());
}

void DBMemo::focusOutEvent(QFocusEvent* e)
{
    QPlainTextEdit::focusOutEvent(e);
    // A context menu or a switch to another window leaves the edit pending.
    if (inDyingForm(this) || e->reason() == Qt::PopupFocusReason || e->reason() == Qt::ActiveWindowFocusReason)
        return;
    guard([this] {
        commit();
        data::Dataset* ds = m_link.dataset();
        if (m_postOnExit && ds && (ds->state() == data::DatasetState::Edit || ds->state() == data::DatasetState::Insert))
            ds->post();
    });
    refresh();
    if (onExit)
        guard(onExit);
}

void DBMemo::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_Escape && m_dirty) {
        // Must precede refresh(), which would otherwise keep the typed text.
        m_dirty = false;
        refresh();
        return;
    }
    QPlainTextEdit::keyPressEvent(e);
}

} // namespace kovra::ui
