#pragma once
// Short reads of a dataset's fields for the goods part's rules.

#include "core/text.h"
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

// Writes the search-key form of the field (trimmed) when it differs;
// whether it did (the change handler then runs again on the new value).
inline bool normalised(data::Field& f)
{
    const QString key = core::mb_en2(f.asString()).trimmed();
    if (f.asString() == key)
        return false;
    f.setAsString(key);
    return true;
}

} // namespace kovra::goods::detail
