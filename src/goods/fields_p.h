#pragma once
// Short reads of a dataset's fields for the goods part's rules.

#include "data/dataset.h"

namespace kovra::goods::detail {

inline data::Field* F(const data::Dataset& ds, const char* name)
{
    return ds.fieldByName(QLatin1String(name));
}

// The field's text; empty for a closed or empty dataset.
inline QString text(const data::Dataset& ds, const char* name)
{
    return ds.isActive() && !ds.isEmpty() ? F(ds, name)->asString() : QString();
}

} // namespace kovra::goods::detail
