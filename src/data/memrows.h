#pragma once
// Rows of a memory table built whole in code and handed to it in one step,
// for lists of many thousand rows: a row through append, the fields' setters
// and post costs the events and the calculated fields of every change (tens
// to hundreds of microseconds a row); a row here costs its values' text.

#include "data/dataset.h"
#include "data/rowstore.h"

#include <string>
#include <vector>

namespace kovra::data {

class MemTable;

class MemRows : public Dataset {
    Q_OBJECT
public:
    // The data columns of `table` (open), in its order. Every row starts
    // from the values the table's onNewRecord gives a new row (worked out
    // once here, by an append the table then cancels).
    explicit MemRows(MemTable& table);

    // A data column by name; throws DatasetError when the table has none.
    int column(QLatin1StringView name) const;
    // The row being built: a value for one column (null clears it).
    void set(int column, const QVariant& value);
    void setAmount(int column, core::Currency value) { set(column, QVariant::fromValue(value)); }
    // A whole number, as set(column, qlonglong(value)) stores it; an integer
    // column takes it without a QVariant on the way (the lists set millions).
    void setInteger(int column, qint64 value);
    // A text, as set(column, value) stores it; a string column takes it
    // without a QVariant on the way.
    void setText(int column, const QString& value);
    // The values set become a row; the next row starts from the defaults.
    void appendRow();
    // The rows replace the table's (MemTable::copyFrom, taking the encoded
    // values as they are): no editing event runs, so what the table's
    // beforePost or afterPost would work out is the caller's to set. The
    // table's cursor is on its first row after; these rows are emptied.
    void moveInto(MemTable& table);

    // The encoded rows, for MemTable::copyFrom.
    const RowStore& encodedRows() const { return store(); }

protected:
    void doOpen() override;

private:
    std::vector<ColumnDef> m_defs;
    std::vector<std::string> m_defaults, m_values;
    std::vector<bool> m_defaultNull, m_null;
    std::vector<RowStore::Cell> m_cells;   // appendRow's, kept between rows
};

} // namespace kovra::data
