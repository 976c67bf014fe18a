#pragma once
// The tie between a data-aware control and one field of a DataSource's
// dataset: re-reads the control when the dataset opens, moves, changes the row
// or its state, and converts between field values and typed text.

#include "data/dataset.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>

namespace kovra::ui {

class FieldLink : public QObject {
    Q_OBJECT
public:
    FieldLink(QObject* owner, std::function<void()> refresh);

    data::DataSource* dataSource() const { return m_source; }
    void setDataSource(data::DataSource* source);
    QString fieldName() const { return m_fieldName; }
    void setFieldName(const QString& name);

    // The dataset when it is open, else null.
    data::Dataset* dataset() const;
    // The linked field of the open dataset, else null.
    data::Field* field() const;
    // The operator may change the field: dataset open, field and dataset writable.
    bool canModify() const;

private:
    void relink();
    QPointer<data::DataSource> m_source;
    QString m_fieldName;
    std::function<void()> m_refresh;
    QList<QMetaObject::Connection> m_links;
};

// A control that may hold a change not yet written to its field (an edit
// being typed): commit() writes it. Buttons that act on a dataset commit the
// focused control first, as leaving the control would.
class DataControl {
public:
    virtual ~DataControl() = default;
    virtual void commit() = 0;
};
void commitFocusedControl();

// Text for editing a field's value (no display mask: plain numbers, dates
// as dd-MM-yyyy).
QString editText(const data::Field& field);
QString editText(const data::Field& field, const QVariant& value);
// The value typed text gives for a field: empty text is null for everything
// but strings; a text that is no number or date throws KovraError naming
// `caption`, what the operator sees on the control (a grid column's title, a
// control's label), or the field's display label when there is none.
QVariant valueFromText(const data::Field& field, const QString& text, const QString& caption = {});
// The caption the operator sees for `control`: the text of the label whose
// buddy it is (without its mnemonic and a closing colon); empty when no
// label names it.
QString controlCaption(const QWidget* control);
// True when a dataset refuses edits from controls (a read-only query).
bool datasetReadOnly(const data::Dataset* ds);

} // namespace kovra::ui
