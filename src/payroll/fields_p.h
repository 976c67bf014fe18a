#pragma once
// Field access shared by the payroll data module's rule files.

#include "core/currency.h"
#include "data/dataset.h"
#include "data/fields.h"

namespace kovra::payroll::detail {

using data::F;

inline core::Currency cur(const data::Dataset& ds, const char* name)
{
    return F(ds, name)->asCurrency();
}

// Fields are written only when they change, so their change rules run only
// for real changes.
inline void setCur(data::Dataset& ds, const char* name, core::Currency v)
{
    data::Field* f = F(ds, name);
    if (f->isNull() || f->asCurrency() != v)
        f->setAsCurrency(v);
}

inline void setText(data::Dataset& ds, const char* name, const QString& v)
{
    data::Field* f = F(ds, name);
    if (f->isNull() || f->asString() != v)
        f->setAsString(v);
}

inline void setInt(data::Dataset& ds, const char* name, int v)
{
    data::Field* f = F(ds, name);
    if (f->isNull() || f->asInteger() != v)
        f->setAsInteger(v);
}

inline bool active(const data::Dataset& ds)
{
    return ds.isActive() && !ds.isEmpty();
}

} // namespace kovra::payroll::detail
