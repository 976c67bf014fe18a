/*
 * Paints one cell per dataset row, wrapped into lines of m_columns cells, and keeps no copy of the
 * data: each paint reads the rows again. cellRect and rowAt are inverse mappings between row
 * numbers and pixels and must change together, along with sizeHint. Mouse and keyboard both end in
 * moveTo, which moves the dataset's current row.
 */
#include "ui/dbctrlgrid.h"

#include "ui/form.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace kovra::ui {

DBCtrlGrid::DBCtrlGrid(QWidget* parent)
    : QWidget(parent), m_link(this, [this] {
          // The number of rows may have changed, and the height depends on it.
          updateGeometry();
          update();
      })
{
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void DBCtrlGrid::setFields(const QStringList& fields)
{
    m_fields = fields;
    update();
}

void DBCtrlGrid::setColumnCount(int n)
{
    // At least 1, because sizeHint, cellRect and rowAt divide by it.
    m_columns = std::max(1, n);
    updateGeometry();
    update();
}

void DBCtrlGrid::setCellSize(const QSize& size)
{
    m_cell = size;
    updateGeometry();
    update();
}

QSize DBCtrlGrid::sizeHint() const
{
    data::Dataset* ds = m_link.dataset();
    const int rows = ds ? ds->rowCount() : 0;
    // Rounds up: 23 rows in 10 columns give (23 + 9) / 10 = 3 lines. An empty dataset still takes
    // one line.
    const int lines = std::max(1, (rows + m_columns - 1) / m_columns);
    return {m_columns * m_cell.width() + 2, lines * m_cell.height() + 2};
}

QRect DBCtrlGrid::cellRect(int row) const
{
    return QRect(1 + (row % m_columns) * m_cell.width(), 1 + (row / m_columns) * m_cell.height(),
                 m_cell.width(), m_cell.height());
}

int DBCtrlGrid::rowAt(const QPoint& pos) const
{
    data::Dataset* ds = m_link.dataset();
    // Positions in the margin are refused here, as integer division would round them to cell 0.
    if (!ds || pos.x() < 1 || pos.y() < 1)
        return -1;
    const int col = (pos.x() - 1) / m_cell.width();
    const int line = (pos.y() - 1) / m_cell.height();
    if (col >= m_columns)
        return -1;
    const int row = line * m_columns + col;
    return row < ds->rowCount() ? row : -1;
}

QStringList DBCtrlGrid::cellLines(int row) const
{
    QStringList lines;
    data::Dataset* ds = m_link.dataset();
    if (!ds || row < 0 || row >= ds->rowCount())
        return lines;
    // An unknown field name adds no line, so the result can be shorter than m_fields.
    for (const QString& name : m_fields)
        if (data::Field* f = ds->findField(name))
            lines << ds->displayTextAt(row, f->index());
    return lines;
}

void DBCtrlGrid::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    data::Dataset* ds = m_link.dataset();
    if (!ds)
        return;
    const int current = ds->currentRow();
    for (int row = 0; row < ds->rowCount(); ++row) {
        const QRect r = cellRect(row);
        p.fillRect(r, row == current ? m_selected : palette().base().color());
        p.setPen(palette().mid().color());
        // drawRect with a thin pen reaches one pixel beyond the rectangle's size, hence the
        // shrinking.
        p.drawRect(r.adjusted(0, 0, -1, -1));
        p.setPen(palette().text().color());
        p.drawText(r, Qt::AlignCenter, cellLines(row).join(QLatin1Char('\n')));
    }
    if (hasFocus() && current >= 0) {
        p.setPen(QPen(palette().highlight().color(), 1, Qt::DotLine));
        p.drawRect(cellRect(current).adjusted(2, 2, -3, -3));
    }
}

// Rows out of range are ignored, so callers pass rowAt's -1 or a computed row unchecked. Arrow
// keys come through here too and so also call onClick.
void DBCtrlGrid::moveTo(int row)
{
    data::Dataset* ds = m_link.dataset();
    if (!ds || row < 0 || row >= ds->rowCount())
        return;
    guard([&] { ds->setCurrentRow(row); });
    update();
    if (onClick)
        guard(onClick);
}

void DBCtrlGrid::mousePressEvent(QMouseEvent* e)
{
    setFocus(Qt::MouseFocusReason);
    if (e->button() == Qt::LeftButton)
        moveTo(rowAt(e->position().toPoint()));
}

void DBCtrlGrid::keyPressEvent(QKeyEvent* e)
{
    data::Dataset* ds = m_link.dataset();
    const int row = ds ? ds->currentRow() : -1;
    switch (e->key()) {
    case Qt::Key_Left: moveTo(row - 1); return;
    case Qt::Key_Right: moveTo(row + 1); return;
    // One line up or down is m_columns rows. From row 3 of 10 columns, Up gives -7 and moveTo
    // drops it.
    case Qt::Key_Up: moveTo(row - m_columns); return;
    case Qt::Key_Down: moveTo(row + m_columns); return;
    default: QWidget::keyPressEvent(e);
    }
}

} // namespace kovra::ui
