/*
 * Ties line edits, labels, check boxes, lookup combos and a button bar to a dataset through
 * FieldLink, whose callback is the widget's own refresh or reload. Data flows one way in refresh,
 * from field to widget, and the other way through setValueFromControl. The calls that write run
 * inside guard, and a refresh follows, so the widget ends up showing what the field really holds,
 * even when the write did not go through. DBEdit keeps typed text back until it is left or
 * committed, while the check box and the combo write on the spot. The navigator has the focused
 * control committed before it acts on the dataset.
 */
#include "ui/dbcontrols.h"

#include "ui/dialogs.h"
#include "ui/form.h"
#include "data/query.h"

#include <QFocusEvent>
#include <QHBoxLayout>
#include <QKeyEvent>

namespace kovra::ui {

using data::DatasetState;
using data::FieldType;

// ---- DBEdit

DBEdit::DBEdit(QWidget* parent)
    : QLineEdit(parent), m_link(this, [this] { refresh(); })
{
    // textEdited comes only from the operator's typing, not from setText, so refresh can load text
    // without marking the box dirty.
    connect(this, &QLineEdit::textEdited, this, [this] {
        m_dirty = true;
        if (onChange)
            guard(onChange);
    });
    refresh();
}

void DBEdit::setEditMask(const QString& mask)
{
    // A flag rather than a test of the mask itself, because an empty mask is a valid choice that
    // must also keep refresh from putting the date mask back.
    m_maskSet = true;
    setInputMask(mask);
    refresh();
}

void DBEdit::setMaxLengthChars(int chars)
{
    m_maxChars = chars;
    refresh();
}

// Loads everything from the field: enabled state, mask, length, alignment and text. Dirty text
// survives only while the box has the focus; without it the text is replaced by the field's and
// the dirty mark dropped, which is how a rejected entry disappears.
void DBEdit::refresh()
{
    data::Field* f = m_link.field();
    setEnabled(f != nullptr);
    setReadOnly(!m_link.canModify());
    if (!f) {
        clear();
        m_dirty = false;
        return;
    }
    if (!m_maskSet)
        setInputMask(f->dataType() == FieldType::Date ? QStringLiteral("99-99-9999;_") : QString());
    // An explicit limit wins, then the size of a string field. With no limit set, a string field
    // of size 30 gives 30, while a date field gives 0 and so falls back to 32767, QLineEdit's own
    // default.
    int chars = m_maxChars > 0 ? m_maxChars : (f->dataType() == FieldType::String ? f->size() : 0);
    setMaxLength(chars > 0 ? chars : 32767);
    setAlignment(f->alignment() ? f->alignment() : Qt::AlignLeft);
    if (m_dirty && hasFocus())
        return;   // keep what the operator is typing
    // The focused box holds the editable form of the value, the unfocused one the display form;
    // focusInEvent and focusOutEvent switch between them.
    setText(hasFocus() ? editText(*f) : f->displayText());
    m_dirty = false;
}

void DBEdit::commit()
{
    // Leaving an untouched box must not write to the field.
    if (!m_dirty)
        return;
    data::Field* f = m_link.field();
    if (!f || !m_link.canModify())
        return;
    // Converted before the dirty mark is cleared, so text that cannot be converted still counts as
    // unwritten. The mark is cleared before the write, because a refresh caused by it would
    // otherwise stop at the dirty check while the box has the focus.
    const QVariant v = valueFromText(*f, text(), controlCaption(this));
    m_dirty = false;
    f->setValueFromControl(v);
}

void DBEdit::focusInEvent(QFocusEvent* e)
{
    QLineEdit::focusInEvent(e);
    if (inDyingForm(this))
        return;
    // Text still dirty from before a popup or a window switch is kept, as focusOutEvent did not
    // commit it.
    if (data::Field* f = m_link.field(); f && !m_dirty)
        setText(editText(*f));
    if (onEnter && e->reason() != Qt::PopupFocusReason && e->reason() != Qt::ActiveWindowFocusReason)
        guard(onEnter);
}

void DBEdit::focusOutEvent(QFocusEvent* e)
{
    QLineEdit::focusOutEvent(e);
    // A popup or a switch to another window is not leaving the box: nothing is committed or
    // posted, and focusInEvent likewise skips onEnter on the way back.
    if (inDyingForm(this) || e->reason() == Qt::PopupFocusReason || e->reason() == Qt::ActiveWindowFocusReason)
        return;
    // Commit and post share one guard, so a failed commit also skips the post and the row is not
    // posted without the typed value.
    guard([this] {
        commit();
        data::Dataset* ds = m_link.dataset();
        if (m_postOnExit && ds
            && (ds->state() == DatasetState::Edit || ds->state() == DatasetState::Insert))
            ds->post();
    });
    refresh();
    if (onExit)
        guard(onExit);
}

void DBEdit::keyPressEvent(QKeyEvent* e)
{
    bool consumed = false;
    if (onKeyDown)
        guard([&] { consumed = onKeyDown(e); });
    if (consumed)
        return;
    // Escape is used up only when there is typing to undo; otherwise it goes on to QLineEdit. The
    // dirty mark must go first, or refresh would keep the typed text in the focused box.
    if (e->key() == Qt::Key_Escape && m_dirty) {
        m_dirty = false;
        refresh();
        return;
    }
    QLineEdit::keyPressEvent(e);
}

// ---- DBText

DBText::DBText(QWidget* parent)
    : QLabel(parent), m_link(this, [this] { refresh(); })
{
    setTextInteractionFlags(Qt::NoTextInteraction);
}

void DBText::refresh()
{
    data::Field* f = m_link.field();
    setText(f ? f->displayText() : QString());
    // setAlignment replaces both directions, so the vertical part is added again. A field without
    // an alignment leaves the label's as it was.
    if (f && f->alignment())
        setAlignment(f->alignment() | Qt::AlignVCenter);
}

// ---- DBCheckBox

DBCheckBox::DBCheckBox(const QString& text, QWidget* parent)
    : QCheckBox(text, parent), m_link(this, [this] { refresh(); })
{
    // clicked, unlike toggled, is not emitted by setChecked, so refresh cannot trigger a write.
    connect(this, &QCheckBox::clicked, this, &DBCheckBox::userClicked);
}

void DBCheckBox::setValues(const QString& checked, const QString& unchecked)
{
    m_checked = checked;
    m_unchecked = unchecked;
    refresh();
}

void DBCheckBox::setLocked(bool on)
{
    m_locked = on;
    refresh();
}

void DBCheckBox::refresh()
{
    data::Field* f = m_link.field();
    setEnabled(f != nullptr && !m_locked);
    // Code listening to the box's signals hears the operator's changes, not the loading of a row.
    QSignalBlocker block(this);
    if (!f) {
        setChecked(false);
        return;
    }
    // A null Boolean shows as unchecked. Other types are compared as text without regard to case:
    // with "Y" and "N" set, "y" is checked, and both "N" and an unexpected "X" are unchecked.
    if (f->dataType() == FieldType::Boolean)
        setChecked(!f->isNull() && f->asBoolean());
    else
        setChecked(f->asString().compare(m_checked, Qt::CaseInsensitive) == 0);
}

// Qt has already flipped the box when this runs, so the refresh is needed to flip it back if the
// field may not be modified or the write fails.
void DBCheckBox::userClicked(bool checked)
{
    guard([&] {
        data::Field* f = m_link.field();
        if (!f || !m_link.canModify()) {
            refresh();
            return;
        }
        if (f->dataType() == FieldType::Boolean)
            f->setValueFromControl(checked);
        else
            f->setValueFromControl(valueFromText(*f, checked ? m_checked : m_unchecked, text()));
    });
    refresh();
    if (onClick)
        guard(onClick);
}

// ---- DBLookupComboBox

DBLookupComboBox::DBLookupComboBox(QWidget* parent)
    : QComboBox(parent), m_link(this, [this] { refresh(); }), m_list(this, [this] { reload(); })
{
    // The width follows the fixed minimum of 12 characters, not the entries, so a reload with long
    // texts does not change the layout.
    setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    setMinimumContentsLength(12);
    connect(this, &QComboBox::activated, this, &DBLookupComboBox::userPicked);
}

void DBLookupComboBox::setListSource(data::DataSource* source) { m_list.setDataSource(source); }

void DBLookupComboBox::setKeyField(const QString& name)
{
    m_keyField = name;
    reload();
}

void DBLookupComboBox::setListField(const QString& name)
{
    m_listField = name;
    m_list.setFieldName(name);
}

// Refills the items with the list field's text and the key value as item data. m_loading keeps
// refresh from searching a half-filled list; the refresh at the end then selects the entry for the
// field's value, replacing the first item that Qt selects by itself. If either field is missing,
// the list stays empty.
void DBLookupComboBox::reload()
{
    m_loading = true;
    clear();
    data::Dataset* ds = m_list.dataset();
    data::Field* key = ds && !m_keyField.isEmpty() ? ds->findField(m_keyField) : nullptr;
    data::Field* shown = m_list.field();
    if (key && shown) {
        for (int r = 0; r < ds->rowCount(); ++r)
            addItem(ds->displayTextAt(r, shown->index()), ds->valueAt(r, key->index()));
    }
    m_loading = false;
    refresh();
}

void DBLookupComboBox::refresh()
{
    if (m_loading)
        return;
    data::Field* f = m_link.field();
    setEnabled(f != nullptr && m_link.canModify());
    QSignalBlocker block(this);
    if (!f || f->isNull()) {
        setCurrentIndex(-1);
        return;
    }
    const QVariant v = f->value();
    int found = -1;
    // The first match wins. The comparison as text lets an integer key 5 match a stored "5". A
    // value that is not in the list leaves the box blank without changing the field.
    for (int i = 0; i < count() && found < 0; ++i)
        if (itemData(i) == v || itemData(i).toString() == v.toString())
            found = i;
    setCurrentIndex(found);
}

void DBLookupComboBox::userPicked(int index)
{
    guard([&] {
        data::Field* f = m_link.field();
        if (f && m_link.canModify() && index >= 0)
            f->setValueFromControl(itemData(index));
    });
    refresh();
    if (onChange)
        guard(onChange);
}

// ---- DBNavigator

namespace {
struct NavInfo {
    const char* glyph;
    const char* hint;
};
// Indexed by DBNavigator::Button, so the entries must stay in the order of that enum.
const NavInfo kNav[] = {
    {"|◀", "Прв запис"}, {"◀", "Претходен запис"}, {"▶", "Следен запис"}, {"▶|", "Последен запис"},
    {"+", "Додај запис"}, {"−", "Бриши запис"}, {"✎", "Измени запис"}, {"✓", "Зачувај"},
    {"✕", "Откажи"}, {"↻", "Освежи"},
};
} // namespace

DBNavigator::DBNavigator(QWidget* parent)
    : QWidget(parent), m_link(this, [this] { refresh(); })
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(1);
    for (int b = First; b <= Refresh; ++b) {
        auto* tb = new QToolButton(this);
        tb->setText(QString::fromUtf8(kNav[b].glyph));
        tb->setToolTip(QString::fromUtf8(kNav[b].hint));
        // A click leaves the focus in the edit box, which therefore gets no focusOutEvent; click
        // commits its text instead.
        tb->setFocusPolicy(Qt::NoFocus);
        tb->setAutoRaise(false);
        tb->setMinimumWidth(26);
        connect(tb, &QToolButton::clicked, this, [this, b] { click(Button(b)); });
        row->addWidget(tb);
        m_buttons[b] = tb;
    }
    // Only after the loop, since refresh uses every entry of m_buttons.
    refresh();
}

void DBNavigator::setVisibleButtons(const QList<Button>& buttons)
{
    for (int b = First; b <= Refresh; ++b)
        m_buttons[b]->setVisible(buttons.contains(Button(b)));
}

// The commit comes first so that beforeAction and the action see the typed value, and if it fails
// neither runs. onClick follows in either case, also when beforeAction set handled.
void DBNavigator::click(Button b)
{
    guard([&] {
        commitFocusedControl();
        bool handled = false;
        if (beforeAction)
            beforeAction(b, handled);
        if (!handled)
            act(b);
    });
    refresh();
    if (onClick)
        guard([&] { onClick(b); });
}

void DBNavigator::act(Button b)
{
    data::Dataset* ds = m_link.dataset();
    if (!ds)
        return;
    switch (b) {
    case First: ds->first(); break;
    case Prior: ds->prior(); break;
    case Next: ds->next(); break;
    case Last: ds->last(); break;
    case Insert: ds->insert(); break;
    case Delete:
        // The emptiness test stands first so that the operator is not asked about a row that does
        // not exist.
        if (!ds->isEmpty() && (!m_confirmDelete || dialogs().confirm(QStringLiteral("Да се избрише записот?"))))
            ds->remove();
        break;
    case Edit: ds->edit(); break;
    case Post: ds->post(); break;
    case Cancel: ds->cancel(); break;
    case Refresh:
        if (auto* q = qobject_cast<data::Query*>(ds))
            q->refresh();
        break;
    }
}

// Every state other than Browse counts as editing. With 5 rows, Next and Last are enabled on rows
// 0 to 3 and disabled on row 4; a current row of -1 disables all four movement buttons.
void DBNavigator::refresh()
{
    data::Dataset* ds = m_link.dataset();
    const bool active = ds != nullptr;
    const bool browsing = active && ds->state() == DatasetState::Browse;
    const bool editing = active && !browsing;
    const bool writable = active && !datasetReadOnly(ds);
    const int row = active ? ds->currentRow() : -1;
    const int rows = active ? ds->rowCount() : 0;
    m_buttons[First]->setEnabled(active && row > 0);
    m_buttons[Prior]->setEnabled(active && row > 0);
    m_buttons[Next]->setEnabled(active && row >= 0 && row < rows - 1);
    m_buttons[Last]->setEnabled(active && row >= 0 && row < rows - 1);
    m_buttons[Insert]->setEnabled(writable);
    m_buttons[Delete]->setEnabled(writable && rows > 0);
    m_buttons[Edit]->setEnabled(writable && browsing && rows > 0);
    m_buttons[Post]->setEnabled(writable && editing);
    m_buttons[Cancel]->setEnabled(writable && editing);
    m_buttons[Refresh]->setEnabled(active && qobject_cast<data::Query*>(ds) != nullptr);
}

} // namespace kovra::ui
