#pragma once
// A data-aware text box of several lines, for memo fields: shows the field of
// the DataSource's current row and writes the operator's text back when the
// box is left (with postOnExit the row is posted then). Escape restores the
// field's value.

#include "ui/datalink.h"

#include <QPlainTextEdit>

#include <functional>

namespace kovra::ui {

class DBMemo : public QPlainTextEdit, public DataControl {
    Q_OBJECT
public:
    explicit DBMemo(QWidget* parent = nullptr);

    void setDataSource(data::DataSource* source) { m_link.setDataSource(source); }
    void setDataField(const QString& name) { m_link.setFieldName(name); }
    data::Field* field() const { return m_link.field(); }
    void setPostOnExit(bool on) { m_postOnExit = on; }

    void commit() override;

    std::function<void()> onExit;   // after the value was written

protected:
    void focusOutEvent(QFocusEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    void refresh();
    bool m_dirty = false;
    bool m_postOnExit = false;
    bool m_loading = false;
    FieldLink m_link;
};

} // namespace kovra::ui
