#pragma once
// A data grid: rows of a DataSource's dataset, one column per column
// definition, following the dataset's cursor both ways. Typing in a cell
// edits the dataset's row; the row is posted when the grid leaves it.
// Every grid copies itself to the clipboard on Shift + mouse release
// (copyToClipboard, the one copy routine of the program).

#include "ui/datalink.h"

#include <QAbstractTableModel>
#include <QFont>
#include <QIcon>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QTableView>

#include <initializer_list>
#include <span>

namespace kovra::ui {

class DBGrid;

// A grid column. Builders write a grid's columns as a table of these,
// positionally: {field, title, width, readOnly, format, alignment}, and hand
// it to DBGrid::addColumns; ColumnSpec is the name they use for it.
struct GridColumn {
    QString field;
    QString title = {};       // empty: the field's display label
    int width = 0;            // pixels; 0: from the field's display width
    bool readOnly = false;
    QString format = {};      // number mask (core::formatFloat) or Qt date mask; empty: the field's text
    Qt::Alignment alignment = {};   // none: the field's alignment
    bool visible = true;
    QStringList pickList = {};   // values offered in a drop-down while editing
    // Yes/no column: shows a check mark for checkedValue, toggles on a click.
    bool yesNo = false;
    QString checkedValue = QStringLiteral("1");
    QString uncheckedValue = QStringLiteral("0");

    GridColumn& setTitle(const QString& t) { title = t; return *this; }
    GridColumn& setWidth(int px) { width = px; return *this; }
    GridColumn& setVisible(bool on) { visible = on; return *this; }
    GridColumn& setReadOnly(bool on) { readOnly = on; return *this; }
    GridColumn& setAlignment(Qt::Alignment a) { alignment = a; return *this; }
    GridColumn& setFormat(const QString& f) { format = f; return *this; }
    GridColumn& setPickList(const QStringList& l) { pickList = l; return *this; }
    GridColumn& setYesNo(const QString& checked = QStringLiteral("1"), const QString& unchecked = QStringLiteral("0"))
    {
        yesNo = true;
        checkedValue = checked;
        uncheckedValue = unchecked;
        return *this;
    }
};

using ColumnSpec = GridColumn;

// How one cell is drawn; the grid's onDrawCell hook may change any part.
struct CellStyle {
    QColor background;        // invalid: the grid's
    QColor foreground;
    QFont font;
    bool fontSet = false;
    int image = -1;           // index into the grid's image list, -1: none
    void setFont(const QFont& f) { font = f; fontSet = true; }
    void setBold(bool on) { font.setBold(on); fontSet = true; }
};

class DatasetModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit DatasetModel(DBGrid* grid);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

    void reset();
    void rowInserted(int row);
    void rowRemoved(int row);
    void rowChanged(int row);
    void columnsChanged();
    // Row count agrees with the dataset; a full reset otherwise.
    void resync();

private:
    DBGrid* m_grid;
    int m_rows = 0;
};

class DBGrid : public QTableView, public DataControl {
    Q_OBJECT
public:
    explicit DBGrid(QWidget* parent = nullptr);
    ~DBGrid() override;

    void setDataSource(data::DataSource* source);
    data::DataSource* dataSource() const { return m_source; }
    // The dataset when open, else null.
    data::Dataset* dataset() const;

    // ---- columns (without any, every visible field gets one)
    GridColumn& addColumn(const QString& field, const QString& title = {}, int width = 0);
    // Appends the columns in order, as addColumn one by one would.
    void addColumns(std::span<const ColumnSpec> columns);
    void addColumns(std::initializer_list<ColumnSpec> columns)
    {
        addColumns(std::span(columns.begin(), columns.size()));
    }
    void clearColumns();
    int columnCountDefined() const { return int(m_columns.size()); }
    GridColumn& column(int i) { return m_columns[size_t(i)]; }
    const GridColumn& column(int i) const { return m_columns[size_t(i)]; }
    int columnOf(const QString& field) const;   // -1 when none
    // Applies changed column definitions (titles, widths, visibility).
    void columnsChanged();
    // The field of a column in the open dataset, or null.
    data::Field* columnField(int col) const;

    // ---- state
    bool isReadOnly() const { return m_readOnly; }
    void setReadOnly(bool on);
    int selectedColumn() const { return m_selectedColumn; }
    void setSelectedColumn(int col);
    // Several rows selected with Ctrl and Shift; off: the current row only.
    void setMultiSelect(bool on);
    bool multiSelect() const { return m_multiSelect; }
    QList<int> selectedRows() const;
    void selectAllRows();
    void setImageList(const QList<QIcon>& images) { m_images = images; viewport()->update(); }
    const QList<QIcon>& imageList() const { return m_images; }
    // On by default: Shift + mouse release copies the grid.
    void setCopyOnShiftClick(bool on) { m_copyOnShift = on; }

    // The value of `field` in a row, without moving the cursor.
    QVariant valueAt(int row, const QString& field) const;
    // Text a cell shows.
    QString cellText(int row, int col) const;

    // ---- copying
    // The copy text: titles of the visible columns with a field, then the
    // fields' plain texts row by row; a TAB after every cell and a CR after
    // every line. Walks the dataset and returns to the current row.
    QString copyText();
    void copyToClipboard();

    void commit() override;

    // ---- handlers
    std::function<void(int row, int col, CellStyle&)> onDrawCell;
    std::function<void(int col)> onTitleClick;
    std::function<void(int col)> onCellClick;     // mouse released on a cell
    std::function<void()> onDblClick;             // replaces editing by double click
    std::function<bool(QKeyEvent*)> onKeyDown;    // true consumes the key
    std::function<void(QKeyEvent*)> onKeyUp;
    std::function<void(QMouseEvent*)> onMouseUp;
    std::function<void()> onColEnter;
    std::function<void()> onColExit;              // selectedColumn() is still the column left
    std::function<void()> onEnter;
    std::function<void()> onExit;

protected:
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    bool focusNextPrevChild(bool next) override;
    void keyPressEvent(QKeyEvent* e) override;
    void keyReleaseEvent(QKeyEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;

private:
    friend class DatasetModel;
    friend class GridDelegate;
    void datasetMoved();
    void rebuildDefaultColumns();
    void applyColumnLayout();
    int fieldIndex(int col) const;
    CellStyle styleFor(int row, int col) const;
    bool columnEditable(int col) const;
    void toggleYesNo(int row, int col);
    void focusMoved(QWidget* old, QWidget* now);
    void moveView(int row, int col);
    bool keyHook(QKeyEvent* e);

    QPointer<data::DataSource> m_source;
    QList<QMetaObject::Connection> m_links;
    DatasetModel* m_model;
    std::vector<GridColumn> m_columns;
    bool m_defaultColumns = true;
    bool m_readOnly = false;
    bool m_multiSelect = false;
    bool m_copyOnShift = true;
    bool m_syncing = false;
    bool m_inside = false;
    bool m_inColExit = false;
    int m_redirectColumn = -1;
    int m_selectedColumn = 0;
    QList<QIcon> m_images;
};

// Editors of grid cells: pick lists and lookup fields get a drop-down.
class GridDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit GridDelegate(DBGrid* grid) : QStyledItemDelegate(grid), m_grid(grid) {}
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;

protected:
    bool eventFilter(QObject* editor, QEvent* event) override;

private:
    DBGrid* m_grid;
};

} // namespace kovra::ui
