/*
 * Shows a dataset as a table and lets the operator edit it in place. DatasetModel serves the cells
 * straight from the dataset, GridDelegate supplies the cell editors, and DBGrid ties both to a
 * DataSource. The current row exists twice, in the view and in the dataset: currentChanged carries
 * the operator's move to the dataset, datasetMoved carries the dataset's move to the view, and
 * m_syncing stops one from answering the other. Edited text goes from the delegate through setData
 * into the field. The model caches its row count, so it has to learn of added or removed rows
 * before the view is sent to one of them.
 */
#include "ui/dbgrid.h"

#include "ui/dialogs.h"
#include "ui/effects.h"
#include "ui/form.h"
#include "core/formats.h"

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScopedValueRollback>

namespace kovra::ui {

using data::DatasetState;
using data::FieldKind;
using data::FieldType;

namespace {

bool isNumeric(FieldType t)
{
    return t == FieldType::Integer || t == FieldType::LargeInt || t == FieldType::Float || t == FieldType::Currency;
}

bool isEditing(const data::Dataset* ds)
{
    return ds && (ds->state() == DatasetState::Edit || ds->state() == DatasetState::Insert);
}

} // namespace

// ---- model

DatasetModel::DatasetModel(DBGrid* grid)
    : QAbstractTableModel(grid), m_grid(grid)
{
}

// The cached count, not the dataset's. Qt requires every change of the count to be announced by a
// begin and end call, so m_rows changes only in reset, rowInserted and rowRemoved.
int DatasetModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : m_rows; }

int DatasetModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_grid->m_columns.size());
}

QVariant DatasetModel::data(const QModelIndex& index, int role) const
{
    data::Dataset* ds = m_grid->dataset();
    // The dataset can already have fewer rows than m_rows while its notification is still on the
    // way, so the row is checked against the dataset itself.
    if (!ds || !index.isValid() || index.row() >= ds->rowCount())
        return {};
    const int row = index.row();
    const int col = index.column();
    const GridColumn& c = m_grid->column(col);
    const int fi = m_grid->fieldIndex(col);
    data::Field* f = fi >= 0 ? ds->field(fi) : nullptr;
    switch (role) {
    case Qt::DisplayRole:
        // A yes/no column shows only its check box, which CheckStateRole supplies.
        if (!f || c.yesNo)
            return {};
        return m_grid->cellText(row, col);
    case Qt::EditRole:
        // The editable form of the value. The delegate loads line editors with it and later
        // compares against it to see whether the cell was changed.
        return f ? editText(*f, ds->valueAt(row, fi)) : QVariant();
    case Qt::CheckStateRole:
        if (!f || !c.yesNo)
            return {};
        // Checked when the text equals checkedValue regardless of case, or when a Boolean field is
        // true. Anything else, null included unless checkedValue is empty, is unchecked.
        return ds->valueAt(row, fi).toString().compare(c.checkedValue, Qt::CaseInsensitive) == 0
                       || (f->dataType() == FieldType::Boolean && ds->valueAt(row, fi).toBool())
                   ? Qt::Checked
                   : Qt::Unchecked;
    case Qt::TextAlignmentRole: {
        // The column's alignment wins over the field's; if neither is set, numbers go right and
        // the rest left. A yes/no column is centred whatever was set.
        Qt::Alignment a = c.alignment ? c.alignment : (f ? f->alignment() : Qt::Alignment());
        if (!a)
            a = f && isNumeric(f->dataType()) ? Qt::AlignRight : Qt::AlignLeft;
        if (c.yesNo)
            a = Qt::AlignHCenter;
        return int(a | Qt::AlignVCenter);
    }
    case Qt::BackgroundRole:
    case Qt::ForegroundRole:
    case Qt::FontRole:
    case Qt::DecorationRole: {
        if (!m_grid->onDrawCell)
            return {};
        // The style is built anew for each of the four roles, so onDrawCell can run several times
        // while one cell is painted. It should depend only on the row and column it is given.
        CellStyle s = m_grid->styleFor(row, col);
        if (role == Qt::BackgroundRole && s.background.isValid())
            return s.background;
        if (role == Qt::ForegroundRole && s.foreground.isValid())
            return s.foreground;
        if (role == Qt::FontRole && s.fontSet)
            return s.font;
        if (role == Qt::DecorationRole && s.image >= 0 && s.image < m_grid->m_images.size())
            return m_grid->m_images.at(s.image);
        return {};
    }
    default:
        return {};
    }
}

QVariant DatasetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    if (orientation == Qt::Horizontal) {
        if (section < 0 || section >= columnCount())
            return {};
        // The column's title, then the field's display label, and the bare field name when the
        // dataset is closed or has no such field.
        const GridColumn& c = m_grid->column(section);
        if (!c.title.isEmpty())
            return c.title;
        data::Field* f = m_grid->columnField(section);
        return f ? f->displayLabel() : c.field;
    }
    // The row indicator: the current row, and whether it is being edited.
    data::Dataset* ds = m_grid->dataset();
    if (!ds || section != ds->currentRow())
        return QString();
    switch (ds->state()) {
    case DatasetState::Insert: return QStringLiteral("*");
    case DatasetState::Edit: return QStringLiteral("I");
    default: return QStringLiteral("▸");
    }
}

Qt::ItemFlags DatasetModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // Yes/no cells never open an editor; a mouse click switches them through toggleYesNo.
    if (index.isValid() && !m_grid->column(index.column()).yesNo && m_grid->columnEditable(index.column()))
        f |= Qt::ItemIsEditable;
    return f;
}

// Writes one edited cell. ok turns true only as the last step inside guard, so an early return or
// a failed conversion reports false to the view. The row is changed in the dataset but not posted
// here.
bool DatasetModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::EditRole || !index.isValid())
        return false;
    bool ok = false;
    guard([&] {
        data::Dataset* ds = m_grid->dataset();
        data::Field* f = m_grid->columnField(index.column());
        if (!ds || !f || !m_grid->columnEditable(index.column()))
            return;
        // Fields write to the dataset's current row, so that must be the edited one before any
        // value is set.
        if (ds->currentRow() != index.row())
            ds->setCurrentRow(index.row());
        // A lookup cell shows a text taken from another dataset, so the chosen text is searched
        // there in the result field and the key found is written to this dataset's key field.
        // Picking "North", listed under key 3, writes 3. Of several names separated by semicolons
        // only the first is used on each side.
        if (f->kind() == FieldKind::Lookup) {
            data::Dataset* list = f->lookupDataset();
            data::Field* key = ds->fieldByName(f->keyFields().section(QLatin1Char(';'), 0, 0));
            const QVariant k = list->lookup(f->lookupResultField(), value, f->lookupKeyFields().section(QLatin1Char(';'), 0, 0));
            key->setValueFromControl(k);
        } else {
            const QString title = headerData(index.column(), Qt::Horizontal, Qt::DisplayRole).toString();
            f->setValueFromControl(valueFromText(*f, value.toString(), title));
        }
        ok = true;
    });
    return ok;
}

void DatasetModel::reset()
{
    // While the view drops its current cell, currentChanged must not move the dataset.
    QScopedValueRollback hold(m_grid->m_syncing, true);
    beginResetModel();
    data::Dataset* ds = m_grid->dataset();
    m_rows = ds ? ds->rowCount() : 0;
    endResetModel();
}

// The dataset already holds the new row when this is called. With 10 cached rows it must report
// 11, and row may be 0 to 10; any other combination means the cache has missed something, and the
// whole model is reset instead.
void DatasetModel::rowInserted(int row)
{
    data::Dataset* ds = m_grid->dataset();
    if (!ds || row < 0 || row > m_rows || ds->rowCount() != m_rows + 1) {
        reset();
        return;
    }
    beginInsertRows({}, row, row);
    ++m_rows;
    endInsertRows();
}

// Mirrors rowInserted: with 10 cached rows the dataset must now report 9, and row may be 0 to 9,
// the removed row's old position.
void DatasetModel::rowRemoved(int row)
{
    data::Dataset* ds = m_grid->dataset();
    if (!ds || row < 0 || row >= m_rows || ds->rowCount() != m_rows - 1) {
        reset();
        return;
    }
    beginRemoveRows({}, row, row);
    --m_rows;
    endRemoveRows();
}

// The vertical header is announced as well, because its mark shows the row's editing state.
// Without columns there is no valid index to announce.
void DatasetModel::rowChanged(int row)
{
    if (row < 0 || row >= m_rows || columnCount() == 0)
        return;
    emit dataChanged(index(row, 0), index(row, columnCount() - 1));
    emit headerDataChanged(Qt::Vertical, row, row);
}

void DatasetModel::columnsChanged()
{
    reset();
}

// Catches up when the row count changed without a matching notification. Only the counts are
// compared, so changed values in the same number of rows go unnoticed here.
void DatasetModel::resync()
{
    data::Dataset* ds = m_grid->dataset();
    if ((ds ? ds->rowCount() : 0) != m_rows)
        reset();
}

// ---- delegate

QWidget* GridDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const GridColumn& c = m_grid->column(index.column());
    data::Field* f = m_grid->columnField(index.column());
    // Lookup columns get a closed list filled from the lookup dataset, which stays empty while
    // that dataset is not active. Pick lists only suggest: their box is editable, so another text
    // can be typed.
    if (f && (f->kind() == FieldKind::Lookup || !c.pickList.isEmpty())) {
        auto* box = new QComboBox(parent);
        if (f->kind() == FieldKind::Lookup) {
            data::Dataset* list = f->lookupDataset();
            data::Field* shown = list && list->isActive() ? list->findField(f->lookupResultField()) : nullptr;
            if (shown)
                for (int r = 0; r < list->rowCount(); ++r)
                    box->addItem(list->displayTextAt(r, shown->index()));
        } else {
            box->setEditable(true);
            box->addItems(c.pickList);
        }
        return box;
    }
    QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
    if (auto* line = qobject_cast<QLineEdit*>(editor); line && f) {
        // Limits the typing to what the string field can hold; a size of 0 means no limit.
        if (f->dataType() == FieldType::String && f->size() > 0)
            line->setMaxLength(f->size());
        line->setAlignment(isNumeric(f->dataType()) ? Qt::AlignRight : Qt::AlignLeft);
    }
    return editor;
}

void GridDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    if (auto* box = qobject_cast<QComboBox*>(editor)) {
        const QString text = index.data(Qt::DisplayRole).toString();
        const int i = box->findText(text);
        // An entry with exactly the shown text is selected. Failing that, an editable box takes
        // the cell's edit text, so a value outside the pick list is still there to be changed.
        if (i >= 0)
            box->setCurrentIndex(i);
        else if (box->isEditable())
            box->setEditText(index.data(Qt::EditRole).toString());
        return;
    }
    QStyledItemDelegate::setEditorData(editor, index);
}

void GridDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    if (auto* box = qobject_cast<QComboBox*>(editor)) {
        // Compared with the display text, since the box's entries are texts of that form; an
        // unchanged choice writes nothing.
        if (box->currentText() != index.data(Qt::DisplayRole).toString())
            model->setData(index, box->currentText(), Qt::EditRole);
        return;
    }
    if (auto* line = qobject_cast<QLineEdit*>(editor)) {
        // An unchanged cell does not put the row into edit.
        if (line->text() != index.data(Qt::EditRole).toString())
            model->setData(index, line->text(), Qt::EditRole);
        return;
    }
    QStyledItemDelegate::setModelData(editor, model, index);
}

// Keys typed in an open editor go to the editor, not to the grid. Passing them to the grid's
// handlers here makes onKeyDown and onKeyUp work the same in both places. A key consumed by
// onKeyDown is stopped before the delegate can treat it as Tab, Enter or Escape.
bool GridDelegate::eventFilter(QObject* editor, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && m_grid->keyHook(static_cast<QKeyEvent*>(event)))
        return true;
    if (event->type() == QEvent::KeyRelease && m_grid->onKeyUp)
        guard([&] { m_grid->onKeyUp(static_cast<QKeyEvent*>(event)); });
    return QStyledItemDelegate::eventFilter(editor, event);
}

// ---- grid

DBGrid::DBGrid(QWidget* parent)
    : QTableView(parent), m_model(new DatasetModel(this))
{
    setModel(m_model);
    setItemDelegate(new GridDelegate(this));
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                    | QAbstractItemView::AnyKeyPressed);
    setWordWrap(false);
    setAlternatingRowColors(false);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setSectionsMovable(false);
    horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    // The row header carries only the one-character mark from headerData, so one wide letter is
    // enough.
    verticalHeader()->setFixedWidth(fontMetrics().horizontalAdvance(QLatin1Char('W')) + 6);
    verticalHeader()->setDefaultAlignment(Qt::AlignCenter);
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int col) {
        if (onTitleClick)
            guard([&] { onTitleClick(col); });
    });
    // Watched for the whole application, because the focus often sits in a cell editor, a child of
    // the grid, and the grid's own focus events would report that as leaving.
    connect(qApp, &QApplication::focusChanged, this, &DBGrid::focusMoved);
}

DBGrid::~DBGrid()
{
    // The base class's destructor gives the focus away, and the slot must not
    // run on a grid that is already half gone.
    disconnect(qApp, &QApplication::focusChanged, this, &DBGrid::focusMoved);
}

void DBGrid::setDataSource(data::DataSource* source)
{
    if (m_source == source)
        return;
    // The old connections are kept in m_links so that exactly these are removed and other
    // connections between the objects stay.
    for (const auto& c : m_links)
        disconnect(c);
    m_links.clear();
    m_source = source;
    if (source) {
        // The order matters: the columns come first because the model counts them, the widths need
        // the sections that the reset creates, and the current cell can only be set once the rows
        // are there.
        auto reset = [this] {
            rebuildDefaultColumns();
            m_model->reset();
            applyColumnLayout();
            datasetMoved();
        };
        m_links << connect(source, &data::DataSource::datasetChanged, this, reset)
                << connect(source, &data::DataSource::opened, this, reset)
                << connect(source, &data::DataSource::closed, this, reset)
                << connect(source, &data::DataSource::rowsReset, this, [this] {
                       // Only the rows are new, so columns and widths stay as they are.
                       m_model->reset();
                       datasetMoved();
                   })
                << connect(source, &data::DataSource::rowInserted, this, [this](int r) {
                       // The view moves its current cell by itself; the dataset's move follows.
                       QScopedValueRollback hold(m_syncing, true);
                       m_model->rowInserted(r);
                   })
                << connect(source, &data::DataSource::rowRemoved, this, [this](int r) {
                       // Removing the current row makes the view choose a neighbour by itself.
                       // That choice must not reach the dataset, which picks its own new row.
                       QScopedValueRollback hold(m_syncing, true);
                       m_model->rowRemoved(r);
                   })
                << connect(source, &data::DataSource::rowChanged, this, [this](int r) { m_model->rowChanged(r); })
                << connect(source, &data::DataSource::currentChanged, this, [this] { datasetMoved(); })
                << connect(source, &data::DataSource::stateChanged, this, [this] {
                       // A change of state may come with a changed number of rows, for instance
                       // after a cancelled insert. The count is therefore settled before the
                       // current row and its mark are repainted.
                       m_model->resync();
                       if (data::Dataset* ds = dataset(); ds && ds->currentRow() >= 0)
                           m_model->rowChanged(ds->currentRow());
                   });
    }
    rebuildDefaultColumns();
    m_model->reset();
    applyColumnLayout();
    datasetMoved();
}

// A closed dataset counts as none, so the rest of the grid needs only a null check.
data::Dataset* DBGrid::dataset() const
{
    if (!m_source || !m_source->dataset() || !m_source->dataset()->isActive())
        return nullptr;
    return m_source->dataset();
}

// The layout is applied before the caller receives the column. A width or visibility set through
// the returned reference takes effect only after columnsChanged().
GridColumn& DBGrid::addColumn(const QString& field, const QString& title, int width)
{
    addColumns({ColumnSpec{field, title, width}});
    return m_columns.back();
}

void DBGrid::addColumns(std::span<const ColumnSpec> columns)
{
    // The first explicit column replaces the columns derived from the dataset; later calls add to
    // the end. clearColumns switches back to the derived ones.
    if (m_defaultColumns) {
        m_columns.clear();
        m_defaultColumns = false;
    }
    m_columns.insert(m_columns.end(), columns.begin(), columns.end());
    m_model->columnsChanged();
    applyColumnLayout();
}

void DBGrid::clearColumns()
{
    m_columns.clear();
    m_defaultColumns = true;
    rebuildDefaultColumns();
    m_model->columnsChanged();
    applyColumnLayout();
}

int DBGrid::columnOf(const QString& field) const
{
    for (size_t i = 0; i < m_columns.size(); ++i)
        if (m_columns[i].field.compare(field, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

// To be called after columns were altered directly. The model reset loses the current cell, so
// datasetMoved sets it again.
void DBGrid::columnsChanged()
{
    m_model->columnsChanged();
    applyColumnLayout();
    datasetMoved();
}

// Makes one column per visible field, but only as long as no explicit columns were added. Without
// an active dataset the grid has no columns at all.
void DBGrid::rebuildDefaultColumns()
{
    if (!m_defaultColumns)
        return;
    m_columns.clear();
    data::Dataset* ds = dataset();
    if (!ds)
        return;
    for (int i = 0; i < ds->fieldCount(); ++i) {
        data::Field* f = ds->field(i);
        if (!f->visible())
            continue;
        GridColumn c;
        c.field = f->name();
        m_columns.push_back(c);
    }
}

void DBGrid::applyColumnLayout()
{
    const QFontMetrics fm = fontMetrics();
    const QFontMetrics hm = horizontalHeader()->fontMetrics();
    // Digits are wider than the average letter; dates and amounts must fit.
    const int charWidth = std::max(fm.averageCharWidth(), fm.horizontalAdvance(QLatin1Char('0')));
    for (int i = 0; i < int(m_columns.size()); ++i) {
        const GridColumn& c = m_columns[size_t(i)];
        setColumnHidden(i, !c.visible);
        int w = c.width;
        if (w <= 0) {
            data::Field* f = columnField(i);
            const int chars = f ? f->displayWidth() : 10;
            const QString title = m_model->headerData(i, Qt::Horizontal, Qt::DisplayRole).toString();
            // Room for the field's display width, held between 2 and 40 characters, or for the
            // title if that is wider, plus 14 pixels of padding. With 7-pixel digits, 10
            // characters and a 50-pixel title this is 70 + 14 = 84; a field of 60 characters
            // counts as 40 and gives 294. The title itself is not capped.
            w = std::max(charWidth * std::clamp(chars, 2, 40), hm.horizontalAdvance(title)) + 14;
        }
        setColumnWidth(i, w);
    }
}

data::Field* DBGrid::columnField(int col) const
{
    const int fi = fieldIndex(col);
    // dataset() cannot be null here, as fieldIndex returns -1 without one.
    return fi >= 0 ? dataset()->field(fi) : nullptr;
}

// The field is looked up by name on each call and not remembered, so the columns outlive a dataset
// that is closed and opened with other fields. A column whose field is missing gives -1 and shows
// empty cells.
int DBGrid::fieldIndex(int col) const
{
    data::Dataset* ds = dataset();
    if (!ds || col < 0 || col >= int(m_columns.size()) || m_columns[size_t(col)].field.isEmpty())
        return -1;
    data::Field* f = ds->findField(m_columns[size_t(col)].field);
    return f ? f->index() : -1;
}

// The grid, the column, the field and the dataset must all allow editing. Calculated fields are
// refused, but lookup fields pass, because setData writes their key field instead.
bool DBGrid::columnEditable(int col) const
{
    if (m_readOnly || col < 0 || col >= int(m_columns.size()) || m_columns[size_t(col)].readOnly)
        return false;
    data::Field* f = columnField(col);
    if (!f || f->readOnly() || f->kind() == FieldKind::Calculated || datasetReadOnly(f->dataset()))
        return false;
    return true;
}

void DBGrid::setReadOnly(bool on)
{
    m_readOnly = on;
    viewport()->update();
}

void DBGrid::setSelectedColumn(int col)
{
    if (col < 0 || col >= int(m_columns.size()))
        return;
    // A call from inside onColExit only notes the wish; currentChanged is still running and
    // applies it when the handler returns.
    if (m_inColExit) {
        m_redirectColumn = col;
        return;
    }
    m_selectedColumn = col;
    data::Dataset* ds = dataset();
    moveView(ds ? ds->currentRow() : -1, col);
}

void DBGrid::setMultiSelect(bool on)
{
    m_multiSelect = on;
    setSelectionMode(on ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
    setSelectionBehavior(on ? QAbstractItemView::SelectRows : QAbstractItemView::SelectItems);
    if (!on)
        datasetMoved();
}

QList<int> DBGrid::selectedRows() const
{
    QList<int> rows;
    // With single selection the dataset's current row stands for the selection, so callers can
    // handle both modes alike.
    if (!m_multiSelect) {
        if (data::Dataset* ds = dataset(); ds && ds->currentRow() >= 0)
            rows << ds->currentRow();
        return rows;
    }
    for (const QModelIndex& i : selectionModel()->selectedRows())
        rows << i.row();
    // The selection model lists rows in no promised order; callers get them from top to bottom.
    std::sort(rows.begin(), rows.end());
    return rows;
}

void DBGrid::selectAllRows()
{
    if (m_multiSelect)
        selectAll();
}

QVariant DBGrid::valueAt(int row, const QString& field) const
{
    data::Dataset* ds = dataset();
    if (!ds)
        return {};
    return ds->valueAt(row, ds->fieldByName(field)->index());
}

QString DBGrid::cellText(int row, int col) const
{
    data::Dataset* ds = dataset();
    const int fi = fieldIndex(col);
    if (!ds || fi < 0 || row < 0 || row >= ds->rowCount())
        return {};
    const GridColumn& c = m_columns[size_t(col)];
    data::Field* f = ds->field(fi);
    // The column's own format goes before the field's display text, and a null value stays blank
    // instead of being formatted as zero. A format on any type other than numbers, dates and
    // date-times has no effect.
    if (!c.format.isEmpty()) {
        const QVariant v = ds->valueAt(row, fi);
        if (v.isNull())
            return {};
        if (isNumeric(f->dataType()))
            return core::formatFloat(c.format, v.toDouble());
        if (f->dataType() == FieldType::Date)
            return v.toDate().toString(c.format);
        if (f->dataType() == FieldType::DateTime)
            return v.toDateTime().toString(c.format);
    }
    return ds->displayTextAt(row, fi);
}

CellStyle DBGrid::styleFor(int row, int col) const
{
    CellStyle s;
    // The handler starts from the grid's font and can alter it; the model uses the result only if
    // fontSet is on.
    s.font = font();
    if (onDrawCell)
        guard([&] { onDrawCell(row, col, s); });
    return s;
}

// Sets the view's current cell without telling the dataset. The earlier m_syncing is restored
// rather than cleared, because a caller may already be holding it. A row or column out of range,
// such as -1 for no row, leaves the view without a current cell.
void DBGrid::moveView(int row, int col)
{
    const bool was = m_syncing;
    m_syncing = true;
    if (row >= 0 && row < m_model->rowCount() && col >= 0 && col < m_model->columnCount()) {
        const QModelIndex idx = m_model->index(row, col);
        // With multiple selection only the current cell moves, and the rows the operator selected
        // stay selected.
        selectionModel()->setCurrentIndex(idx, m_multiSelect ? QItemSelectionModel::NoUpdate
                                                             : QItemSelectionModel::ClearAndSelect);
        scrollTo(idx);
    } else {
        selectionModel()->clearCurrentIndex();
    }
    m_syncing = was;
}

void DBGrid::datasetMoved()
{
    // The dataset's row may be one the model does not know yet, and moveView would then clear the
    // current cell.
    m_model->resync();
    data::Dataset* ds = dataset();
    const int row = ds ? ds->currentRow() : -1;
    // Must come before the clamp, whose upper bound would be -1, below its lower bound.
    if (m_columns.empty())
        return;
    m_selectedColumn = std::clamp(m_selectedColumn, 0, int(m_columns.size()) - 1);
    // Nothing is done when the view is already there, so a move that began in the view does not
    // select and scroll again.
    if (currentIndex().row() != row || currentIndex().column() != m_selectedColumn)
        moveView(row, m_selectedColumn);
    verticalHeader()->viewport()->update();
}

// Carries the operator's move to the dataset, the row before the column. If the row is refused,
// the column handlers do not run at all.
void DBGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    QTableView::currentChanged(current, previous);
    verticalHeader()->viewport()->update();
    if (m_syncing || !current.isValid())
        return;
    data::Dataset* ds = dataset();
    if (ds && current.row() != ds->currentRow()) {
        // Set only at the end of the guarded steps, so it stays false when one of them fails.
        bool moved = false;
        guard([&] {
            // A pending edit must be settled before the row changes; if that fails, setCurrentRow
            // is not reached.
            if (isEditing(ds))
                ds->checkBrowseMode();
            ds->setCurrentRow(current.row());
            moved = true;
        });
        // The current row is checked too, since the dataset may have ended on another row without
        // any failure.
        if (!moved || ds->currentRow() != current.row()) {
            // The row could not be left (a rule refused the post): stay on it.
            moveView(ds->currentRow(), previous.isValid() ? previous.column() : m_selectedColumn);
            return;
        }
    }
    if (current.column() != m_selectedColumn) {
        // onColExit may redirect the move by calling setSelectedColumn. Going from column 2 to 3
        // with a handler that asks for 5 stores 5 in m_redirectColumn; m_selectedColumn then
        // becomes 5 and the view follows, before onColEnter runs.
        m_inColExit = true;
        m_redirectColumn = -1;
        if (onColExit)
            guard(onColExit);
        m_inColExit = false;
        m_selectedColumn = m_redirectColumn >= 0 ? m_redirectColumn : current.column();
        if (m_redirectColumn >= 0)
            moveView(currentIndex().row(), m_selectedColumn);
        if (onColEnter)
            guard(onColEnter);
    }
}

bool DBGrid::focusNextPrevChild(bool next)
{
    // A focused grid being hidden (a pick list closing on its click) is
    // asked to pass the focus on; the item view would take that as a Tab
    // and move the current row, and with it the dataset. The grid keeps
    // the focus it had instead: the window that hid it places the focus.
    if (isHidden())
        return true;
    return QTableView::focusNextPrevChild(next);
}

// Shared by the grid's own key handling and the delegate's filter on open editors. Without a
// handler no key is consumed.
bool DBGrid::keyHook(QKeyEvent* e)
{
    bool consumed = false;
    if (onKeyDown)
        guard([&] { consumed = onKeyDown(e); });
    return consumed;
}

void DBGrid::keyPressEvent(QKeyEvent* e)
{
    if (keyHook(e))
        return;
    data::Dataset* ds = dataset();
    const bool writable = ds && !m_readOnly && !datasetReadOnly(ds);
    // While a cell editor is open these keys belong to it. Escape therefore cancels the whole row
    // only when no cell is being edited.
    if (ds && state() != QAbstractItemView::EditingState) {
        const int row = ds->currentRow();
        if (e->key() == Qt::Key_Escape && isEditing(ds)) {
            guard([&] { ds->cancel(); });
            return;
        }
        // Also true for a dataset without rows whose current row is -1, since -1 equals 0 - 1;
        // Down then begins the first row.
        if (e->key() == Qt::Key_Down && e->modifiers() == Qt::NoModifier && writable
            && row == ds->rowCount() - 1) {
            // Past the last row a new row begins, unless this one is an untouched new row.
            if (!(ds->state() == DatasetState::Insert && !ds->modified()))
                guard([&] {
                    // The row being edited is settled first, and if that fails no new row is
                    // added.
                    if (isEditing(ds))
                        ds->checkBrowseMode();
                    ds->append();
                });
            return;
        }
        if (e->key() == Qt::Key_Insert && e->modifiers() == Qt::NoModifier && writable) {
            guard([&] { ds->insert(); });
            return;
        }
        // Ctrl is required, so a plain Delete does not remove a row.
        if (e->key() == Qt::Key_Delete && e->modifiers() == Qt::ControlModifier && writable && !ds->isEmpty()) {
            guard([&] {
                if (dialogs().confirm(QStringLiteral("Да се избрише записот?")))
                    ds->remove();
            });
            return;
        }
    }
    QTableView::keyPressEvent(e);
}

void DBGrid::keyReleaseEvent(QKeyEvent* e)
{
    if (onKeyUp)
        guard([&] { onKeyUp(e); });
    QTableView::keyReleaseEvent(e);
}

// Works after the base class has handled the release. With m_copyOnShift a Shift click copies the
// table and does not switch a yes/no cell. The switch comes before onCellClick, so that handler
// already sees the new value.
void DBGrid::mouseReleaseEvent(QMouseEvent* e)
{
    QTableView::mouseReleaseEvent(e);
    const QModelIndex idx = indexAt(e->position().toPoint());
    if (e->modifiers() & Qt::ShiftModifier && m_copyOnShift)
        guard([this] { copyToClipboard(); });
    else if (idx.isValid() && e->button() == Qt::LeftButton && m_columns[size_t(idx.column())].yesNo)
        toggleYesNo(idx.row(), idx.column());
    if (idx.isValid() && onCellClick)
        guard([&] { onCellClick(idx.column()); });
    if (onMouseUp)
        guard([&] { onMouseUp(e); });
}

void DBGrid::mouseDoubleClickEvent(QMouseEvent* e)
{
    // A handler replaces the default action, so a double click then opens no cell editor.
    if (onDblClick) {
        guard(onDblClick);
        return;
    }
    QTableView::mouseDoubleClickEvent(e);
}

// Switches a yes/no cell and posts at once, since no editor is opened that could be left later.
// The post covers the whole row, including other changes still pending in it.
void DBGrid::toggleYesNo(int row, int col)
{
    if (!columnEditable(col))
        return;
    guard([&] {
        data::Dataset* ds = dataset();
        data::Field* f = columnField(col);
        // The mouse press has already tried to make this row current. If the row being edited
        // could not be left, writing now would change the wrong row.
        if (ds->currentRow() != row)
            return;   // the row could not be entered
        const GridColumn& c = m_columns[size_t(col)];
        const bool on = m_model->data(m_model->index(row, col), Qt::CheckStateRole).toInt() == Qt::Checked;
        if (f->dataType() == FieldType::Boolean)
            f->setValueFromControl(!on);
        else
            f->setValueFromControl(valueFromText(*f, on ? c.uncheckedValue : c.checkedValue,
                                                 m_model->headerData(col, Qt::Horizontal, Qt::DisplayRole).toString()));
        ds->post();
    });
}

// Turns the application's focus changes into one onEnter and one onExit for the grid with
// everything inside it. m_inside remembers the last answer, so moving between the grid and its own
// cell editor calls neither.
void DBGrid::focusMoved(QWidget* old, QWidget* now)
{
    auto within = [this](QWidget* w) { return w && (w == this || isAncestorOf(w)); };
    if (!now || inDyingForm(this))
        return;   // the window lost the focus (the grid did not), or is going
    if (within(now) && !m_inside) {
        m_inside = true;
        if (onEnter)
            guard(onEnter);
    } else if (!within(now) && m_inside) {
        m_inside = false;
        if (onExit)
            guard(onExit);
    }
}

// Writes the open editor's text to the field through the delegate. Only an editor that has the
// focus and lies in the viewport is taken. The editor is not closed, and the row is not posted.
void DBGrid::commit()
{
    if (state() == QAbstractItemView::EditingState) {
        QWidget* editor = QApplication::focusWidget();
        if (editor && viewport()->isAncestorOf(editor))
            commitData(editor);
    }
}

// Builds a title line and one line per row from the visible columns that have a field. Every value
// is followed by a tab and every line ends in a carriage return, so titles A and B give A, tab, B,
// tab, return. Without a dataset only the title line is returned.
QString DBGrid::copyText()
{
    QString text;
    std::vector<int> cols;
    for (int i = 0; i < int(m_columns.size()); ++i)
        if (m_columns[size_t(i)].visible && !m_columns[size_t(i)].field.isEmpty())
            cols.push_back(i);
    for (int c : cols)
        text += m_model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString() + QLatin1Char('\t');
    text += QLatin1Char('\r');
    data::Dataset* ds = dataset();
    if (!ds)
        return text;
    std::vector<data::Field*> fields;
    // Resolved once before the walk, as the fields read whichever row is current. A missing field
    // stays in the list as null and gives an empty value, which keeps later values under their
    // titles.
    for (int c : cols)
        fields.push_back(columnField(c));
    // The walk moves the dataset's current row, so the old place is remembered; 0 stands for no
    // place to return to.
    const data::Dataset::Bookmark mark = ds->isEmpty() ? 0 : ds->bookmark();
    // Keeps bound controls from following the walk row by row. It has to be undone on both ways
    // out, so the catch block repeats the restoring steps before passing the error on.
    ds->disableControls();
    try {
        ds->first();
        while (!ds->eof()) {
            for (data::Field* f : fields)
                text += (f ? f->asString() : QString()) + QLatin1Char('\t');
            text += QLatin1Char('\r');
            ds->next();
        }
    } catch (...) {
        ds->enableControls();
        if (mark && ds->bookmarkValid(mark))
            ds->gotoBookmark(mark);
        throw;
    }
    ds->enableControls();
    if (mark && ds->bookmarkValid(mark))
        ds->gotoBookmark(mark);
    return text;
}

void DBGrid::copyToClipboard()
{
    // Text in an open cell editor is written first, so the copy includes it.
    commit();
    effects().setClipboardText(copyText());
}

} // namespace kovra::ui
