/*
 * Collects encoded rows outside the target table and hands them over in bulk. The constructor
 * samples the table's new-row values, the setters fill one buffer per column, appendRow encodes
 * those buffers into this object's own store, and moveInto passes the store to MemTable::copyFrom.
 * A column number is a position among the data fields, as column returns it, not the table's field
 * index.
 */
#include "data/memrows.h"

#include "data/memtable.h"
#include "data/rowstore.h"

#include <charconv>

namespace kovra::data {

MemRows::MemRows(MemTable& table)
{
    setObjectName(table.objectName() + QStringLiteral("_rows"));
    if (!table.isActive())
        throw error(QStringLiteral("the table '%1' is closed").arg(table.objectName()));
    std::vector<QVariant> defaults;
    // The trial append must leave no trace: controls stay off while it exists, and both the normal
    // and the throwing path cancel it and enable them again.
    table.disableControls();
    try {
        table.append();
        for (int i = 0; i < table.fieldCount(); ++i) {
            const Field* f = table.field(i);
            if (f->kind() != FieldKind::Data)
                continue;
            m_defs.push_back({f->name(), f->dataType(), f->size(), false});
            defaults.push_back(f->isNull() ? QVariant()
                               : f->dataType() == FieldType::Currency ? QVariant::fromValue(f->asCurrency())
                                                                       : f->value());
        }
        table.cancel();
    } catch (...) {
        table.cancel();
        table.enableControls();
        throw;
    }
    table.enableControls();
    m_defaults.resize(m_defs.size());
    m_defaultNull.resize(m_defs.size());
    // encodeValue returns false for a null, hence the negation; set relies on the same result.
    for (size_t c = 0; c < m_defs.size(); ++c)
        m_defaultNull[c] = !encodeValue(m_defs[c].type, defaults[c], m_defaults[c]);
    m_values = m_defaults;
    m_null = m_defaultNull;
    open();
}

void MemRows::doOpen() { setColumns(m_defs); }

int MemRows::column(QLatin1StringView name) const
{
    for (size_t c = 0; c < m_defs.size(); ++c)
        if (m_defs[c].name.compare(name, Qt::CaseInsensitive) == 0)
            return int(c);
    throw error(QStringLiteral("field '%1' not found").arg(name));
}

void MemRows::set(int column, const QVariant& value)
{
    const size_t c = size_t(column);
    bool ok = true;
    const QVariant typed = convertValue(m_defs.at(c).type, value, &ok);
    if (!ok)
        throw error(QStringLiteral("'%1' is not a valid value for field '%2'").arg(value.toString(), m_defs[c].name));
    m_null[c] = !encodeValue(m_defs[c].type, typed, m_values[c]);
}

void MemRows::setInteger(int column, qint64 value)
{
    const size_t c = size_t(column);
    const FieldType type = m_defs.at(c).type;
    if (type != FieldType::Integer && type != FieldType::LargeInt) {
        set(column, qlonglong(value));
        return;
    }
    // 24 bytes hold the longest 64-bit number, which takes 20 characters with its sign.
    char buf[24];
    const auto end = type == FieldType::Integer ? std::to_chars(buf, buf + sizeof buf, int(value)).ptr
                                                : std::to_chars(buf, buf + sizeof buf, value).ptr;
    m_values[c].assign(buf, end);
    m_null[c] = false;
}

void MemRows::setText(int column, const QString& value)
{
    const size_t c = size_t(column);
    const FieldType type = m_defs.at(c).type;
    if (type != FieldType::String && type != FieldType::Memo) {
        set(column, value);
        return;
    }
    const QByteArray utf8 = value.toUtf8();
    m_values[c].assign(utf8.constData(), size_t(utf8.size()));
    m_null[c] = false;
}

void MemRows::appendRow()
{
    std::vector<RowStore::Cell>& cells = m_cells;
    cells.resize(m_defs.size());
    for (size_t c = 0; c < cells.size(); ++c) {
        cells[c].null = m_null[c];
        // The cells only point into m_values, so encode has to run before the buffers are refilled
        // with the defaults below.
        cells[c].p = m_values[c].data();
        cells[c].len = quint32(m_values[c].size());
    }
    RowEntry e;
    e.data = store().encode(cells.data());
    e.id = store().newId();
    store().rows.push_back(e);
    for (size_t c = 0; c < cells.size(); ++c)
        m_values[c].assign(m_defaults[c]);
    m_null = m_defaultNull;
}

void MemRows::moveInto(MemTable& table)
{
    // appendRow adds to the store alone, so the visible rows are rebuilt before copyFrom asks for
    // rowCount; without this the new rows would not be counted.
    rebuildVisible();
    table.copyFrom(*this);
    store().reset(store().columns());
    rebuildVisible();
}

} // namespace kovra::data
