/*
 * Forwards a report's reads to a dataset by row and field index; an inactive dataset counts as
 * zero rows, whatever it held before.
 */
#include "report/dataset_source.h"

#include "data/dataset.h"
#include "report/report.h"

namespace kovra::report {

QStringList DatasetSource::fieldNames() const { return dataset_.fieldNames(); }

int DatasetSource::rowCount() const { return dataset_.isActive() ? dataset_.rowCount() : 0; }

QVariant DatasetSource::value(int row, int field) const { return dataset_.valueAt(row, field); }

void bindDataset(Report& report, const QString& name, const data::Dataset& dataset)
{
    report.bind(name, std::make_shared<DatasetSource>(dataset));
}

} // namespace kovra::report
