#pragma once
#include <QString>
#include <QStringList>
#include <QVariant>
#include <vector>

namespace kovra::report {

// What the engine needs from a dataset: named fields and random access to
// rows. Random access lets group headers show their totals before the rows.
class ReportDataSource {
public:
    virtual ~ReportDataSource() = default;
    virtual QStringList fieldNames() const = 0;
    virtual int rowCount() const = 0;
    virtual QVariant value(int row, int field) const = 0;

    // Index of a field by name, case-insensitive; -1 when there is none.
    int fieldIndex(const QString& name) const;
};

// Rows kept in memory; tests, the list builder and small computed tables use it.
class MemorySource : public ReportDataSource {
public:
    explicit MemorySource(QStringList fields = {});
    QStringList fieldNames() const override { return fields_; }
    int rowCount() const override { return int(rows_.size()); }
    QVariant value(int row, int field) const override;

    void addField(const QString& name);
    void appendRow(const QVariantList& values);
    void setValue(int row, const QString& field, const QVariant& value);
    void clear() { rows_.clear(); }

private:
    QStringList fields_;
    std::vector<QVariantList> rows_;
};

// A one-row table for header values filled just before printing (the print
// record): fields appear as they are first set.
class ScratchRow : public ReportDataSource {
public:
    explicit ScratchRow(const QStringList& fields = {});
    QStringList fieldNames() const override { return fields_; }
    int rowCount() const override { return 1; }
    QVariant value(int row, int field) const override;

    void set(const QString& field, const QVariant& value);
    QVariant get(const QString& field) const;
    void clear();

private:
    QStringList fields_;
    QVariantList values_;
};

} // namespace kovra::report
