#pragma once
// Text and number fields written only when they change, so their change
// rules run only for real changes (amounts: data::putChanged).

#include "data/fields.h"

namespace kovra::payroll::detail {

inline void setText(data::Dataset& ds, const char* name, const QString& v)
{
    data::Field* f = data::F(ds, name);
    if (f->isNull() || f->asString() != v)
        f->setAsString(v);
}

inline void setInt(data::Dataset& ds, const char* name, int v)
{
    data::Field* f = data::F(ds, name);
    if (f->isNull() || f->asInteger() != v)
        f->setAsInteger(v);
}

// Posts the row being edited; a post a rule refused is cancelled. Whether
// the row was posted.
inline bool postOrCancel(data::Dataset& ds)
{
    ds.post();
    if (!ds.lastOperationAborted())
        return true;
    ds.cancel();
    return false;
}

} // namespace kovra::payroll::detail
