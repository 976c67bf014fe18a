#pragma once
// A strip of repeated cells, one per row of a dataset (the ledger's voucher
// groups): each cell shows the given fields of its row, the current row's
// cell is highlighted, a click makes that row current.

#include "ui/datalink.h"

#include <QColor>
#include <QWidget>

namespace kovra::ui {

class DBCtrlGrid : public QWidget {
    Q_OBJECT
public:
    explicit DBCtrlGrid(QWidget* parent = nullptr);

    void setDataSource(data::DataSource* source) { m_link.setDataSource(source); }
    data::DataSource* dataSource() const { return m_link.dataSource(); }
    // Fields shown in every cell, one line each.
    void setFields(const QStringList& fields);
    // Cells per line; further rows wrap to the next line.
    void setColumnCount(int n);
    void setCellSize(const QSize& size);
    void setSelectedColor(const QColor& c) { m_selected = c; update(); }

    int rowAt(const QPoint& pos) const;
    QRect cellRect(int row) const;
    QStringList cellLines(int row) const;

    std::function<void()> onClick;     // after the clicked row became current

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    void moveTo(int row);
    FieldLink m_link;
    QStringList m_fields;
    int m_columns = 10;
    QSize m_cell{36, 28};
    QColor m_selected{135, 206, 235};   // sky blue
};

} // namespace kovra::ui
