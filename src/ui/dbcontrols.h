#pragma once
// Data-aware controls: each shows one field of its DataSource's current row
// and writes what the operator changes through Field::setValueFromControl.

#include "ui/datalink.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

namespace kovra::ui {

// An edit box on a field. The typed text is written to the field when the
// operator leaves the box (or a dataset button is pressed); with postOnExit
// the row is also posted then. Escape restores the field's value.
class DBEdit : public QLineEdit, public DataControl {
    Q_OBJECT
public:
    explicit DBEdit(QWidget* parent = nullptr);

    void setDataSource(data::DataSource* source) { m_link.setDataSource(source); }
    data::DataSource* dataSource() const { return m_link.dataSource(); }
    void setDataField(const QString& name) { m_link.setFieldName(name); }
    QString dataField() const { return m_link.fieldName(); }
    data::Field* field() const { return m_link.field(); }

    // Qt input mask; date fields get "99-99-9999" unless one is set here
    // (an empty text switches the mask off).
    void setEditMask(const QString& mask);
    // 0: the field's size for strings.
    void setMaxLengthChars(int chars);
    void setPostOnExit(bool on) { m_postOnExit = on; }

    void commit() override;

    std::function<void()> onEnter;
    std::function<void()> onExit;     // after the value was written
    std::function<void()> onChange;   // every change of the text by the operator
    std::function<bool(QKeyEvent*)> onKeyDown;

protected:
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    void refresh();
    bool m_dirty = false;
    bool m_postOnExit = false;
    bool m_maskSet = false;
    int m_maxChars = 0;
    FieldLink m_link;
};

// The field's display text, read-only.
class DBText : public QLabel {
    Q_OBJECT
public:
    explicit DBText(QWidget* parent = nullptr);
    void setDataSource(data::DataSource* source) { m_link.setDataSource(source); }
    void setDataField(const QString& name) { m_link.setFieldName(name); }
    data::Field* field() const { return m_link.field(); }

private:
    void refresh();
    FieldLink m_link;
};

// A check box on a field whose stored values are valueChecked and
// valueUnchecked ("1"/"0" and the like; a Boolean field stores true/false).
// A click writes the field at once.
class DBCheckBox : public QCheckBox {
    Q_OBJECT
public:
    explicit DBCheckBox(const QString& text, QWidget* parent = nullptr);
    void setDataSource(data::DataSource* source) { m_link.setDataSource(source); }
    void setDataField(const QString& name) { m_link.setFieldName(name); }
    data::Field* field() const { return m_link.field(); }
    void setValues(const QString& checked, const QString& unchecked);
    // Disabled while locked, whatever the field; enabled again with its field.
    void setLocked(bool on);
    bool isLocked() const { return m_locked; }

    std::function<void()> onClick;

private:
    void refresh();
    void userClicked(bool checked);
    bool m_locked = false;
    QString m_checked = QStringLiteral("1");
    QString m_unchecked = QStringLiteral("0");
    FieldLink m_link;
};

// A drop-down on a key field: shows listField of the list dataset's rows and
// writes keyField of the chosen row into the data field.
class DBLookupComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit DBLookupComboBox(QWidget* parent = nullptr);
    void setDataSource(data::DataSource* source) { m_link.setDataSource(source); }
    void setDataField(const QString& name) { m_link.setFieldName(name); }
    data::Field* field() const { return m_link.field(); }
    void setListSource(data::DataSource* source);
    void setKeyField(const QString& name);
    void setListField(const QString& name);
    QVariant keyValue() const { return currentData(); }

    std::function<void()> onChange;   // after the operator picked a row

private:
    void reload();
    void refresh();
    void userPicked(int index);
    FieldLink m_link;
    FieldLink m_list;
    QString m_keyField;
    QString m_listField;
    bool m_loading = false;
};

// Buttons that move through a dataset and edit it.
class DBNavigator : public QWidget {
    Q_OBJECT
public:
    enum Button { First, Prior, Next, Last, Insert, Delete, Edit, Post, Cancel, Refresh };
    explicit DBNavigator(QWidget* parent = nullptr);

    void setDataSource(data::DataSource* source) { m_link.setDataSource(source); }
    data::DataSource* dataSource() const { return m_link.dataSource(); }
    void setVisibleButtons(const QList<Button>& buttons);
    QToolButton* button(Button b) const { return m_buttons[b]; }
    // Delete asks first (the default); the text passes through Dialogs.
    void setConfirmDelete(bool on) { m_confirmDelete = on; }

    void click(Button b);

    // Before the action; set `handled` to skip it.
    std::function<void(Button, bool& handled)> beforeAction;
    std::function<void(Button)> onClick;

private:
    void refresh();
    void act(Button b);
    FieldLink m_link;
    QToolButton* m_buttons[Refresh + 1] = {};
    bool m_confirmDelete = true;
};

} // namespace kovra::ui
