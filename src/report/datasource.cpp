/*
 * Holds the case-insensitive field lookup and two in-memory sources built on it. Both keep values
 * by their position in fields_, so names and values have to grow together. Reading an unknown row
 * or field gives an empty QVariant, while MemorySource::setValue throws.
 */
#include "report/datasource.h"

namespace kovra::report {

int ReportDataSource::fieldIndex(const QString& name) const
{
    const QStringList names = fieldNames();
    for (int i = 0; i < names.size(); ++i)
        if (names[i].compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

MemorySource::MemorySource(QStringList fields) : fields_(std::move(fields)) {}

QVariant MemorySource::value(int row, int field) const
{
    if (row < 0 || row >= rowCount() || field < 0 || field >= rows_[size_t(row)].size())
        return {};
    return rows_[size_t(row)][field];
}

void MemorySource::addField(const QString& name)
{
    fields_.append(name);
    for (auto& row : rows_)
        row.append(QVariant());
}

void MemorySource::appendRow(const QVariantList& values)
{
    QVariantList row = values;
    // Short rows are padded: two values for three fields get one empty QVariant. setValue checks
    // the field against fields_ only and relies on this padding.
    while (row.size() < fields_.size())
        row.append(QVariant());
    rows_.push_back(std::move(row));
}

void MemorySource::setValue(int row, const QString& field, const QVariant& value)
{
    const int index = fieldIndex(field);
    if (index < 0 || row < 0 || row >= rowCount())
        throw std::out_of_range("MemorySource::setValue: no such row or field");
    rows_[size_t(row)][index] = value;
}

ScratchRow::ScratchRow(const QStringList& fields) : fields_(fields)
{
    for (int i = 0; i < fields_.size(); ++i)
        values_.append(QVariant());
}

QVariant ScratchRow::value(int row, int field) const
{
    if (row != 0 || field < 0 || field >= values_.size())
        return {};
    return values_[field];
}

void ScratchRow::set(const QString& field, const QVariant& value)
{
    const int index = fieldIndex(field);
    if (index >= 0) {
        values_[index] = value;
        return;
    }
    // Name and value are appended together, which keeps their indexes equal.
    fields_.append(field);
    values_.append(value);
}

QVariant ScratchRow::get(const QString& field) const
{
    const int index = fieldIndex(field);
    return index < 0 ? QVariant() : values_[index];
}

void ScratchRow::clear()
{
    // Only the values are emptied; the fields stay, so an index found earlier still fits.
    for (auto& v : values_)
        v = QVariant();
}

} // namespace kovra::report
