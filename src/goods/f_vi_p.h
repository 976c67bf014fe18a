#pragma once
// What the material-records window's files share.

#include "data/query.h"

namespace kovra::goods::detail {

// A value into the current row of `ds`, posted; nothing when the dataset
// has no row or refuses the edit (a refused post is cancelled).
inline void putValue(data::Query& ds, const char* field, const QVariant& value)
{
    if (!ds.isActive() || ds.isEmpty())
        return;
    if (ds.state() == data::DatasetState::Browse)
        ds.edit();
    if (ds.lastOperationAborted())
        return;
    ds.fieldByName(QLatin1String(field))->setValue(value);
    ds.post();
    if (ds.lastOperationAborted())
        ds.cancel();
}

} // namespace kovra::goods::detail
