#pragma once
#include "report/datasource.h"

namespace kovra::data {
class Dataset;
}

namespace kovra::report {

class Report;

// Lets a report read a dataset of the data layer (queries, memory tables)
// by row, without moving its cursor.
class DatasetSource : public ReportDataSource {
public:
    explicit DatasetSource(const data::Dataset& dataset) : dataset_(dataset) {}
    QStringList fieldNames() const override;
    int rowCount() const override;
    QVariant value(int row, int field) const override;

private:
    const data::Dataset& dataset_;
};

// Binds a dataset under a name; the report keeps the adapter, the caller the dataset.
void bindDataset(Report& report, const QString& name, const data::Dataset& dataset);

} // namespace kovra::report
