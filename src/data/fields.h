#pragma once
// Short reads and writes of a dataset's fields by name: the one way the data
// modules and windows read a field and put a dataset into edit.
//
// A guard that refuses an edit or insert silently (Dataset::abortSilently in
// beforeEdit/beforeInsert) leaves the dataset in Browse; writing a field then
// would throw. startEdit and put report the refusal instead, so the caller
// returns or skips and the refusal stays silent.

#include "core/currency.h"
#include "core/text.h"
#include "data/dataset.h"
#include "data/query.h"

#include <QScopeGuard>

#include <initializer_list>
#include <type_traits>
#include <utility>

namespace kovra::data {

inline Field* F(const Dataset& ds, const char* name)
{
    return ds.fieldByName(QLatin1String(name));
}

// Whether the dataset is being edited or inserted into.
inline bool editing(const Dataset& ds)
{
    return ds.state() == DatasetState::Edit || ds.state() == DatasetState::Insert;
}

// Puts an open dataset into edit mode unless it is already editing (an
// empty one gets a new row); false when it is closed or a guard refused the
// edit. A dataset already editing is left as it is: an earlier refusal (of
// a post, say) does not count.
inline bool startEdit(Dataset& ds)
{
    if (!ds.isActive())
        return false;
    if (editing(ds))
        return true;
    ds.edit();
    return !ds.lastOperationAborted();
}

// Whether the dataset is open on at least one row.
inline bool hasRows(const Dataset& ds)
{
    return ds.isActive() && !ds.isEmpty();
}

// Visits every row of an open dataset from the first with its controls
// disabled (the views repaint once, afterwards); the row that was current is
// current again afterwards, also when a visit throws. A visit that returns
// false stops the walk.
template <class Visit>
void eachRow(Dataset& ds, Visit visit)
{
    if (!ds.isActive())
        return;
    const int current = ds.currentRow();
    ds.disableControls();
    const auto restore = qScopeGuard([&] {
        if (current >= 0 && current < ds.rowCount())
            ds.setCurrentRow(current);
        ds.enableControls();
    });
    for (ds.first(); !ds.eof(); ds.next()) {
        if constexpr (std::is_same_v<std::invoke_result_t<Visit&, Dataset&>, bool>) {
            if (!visit(ds))
                return;
        } else {
            visit(ds);
        }
    }
}

// The field's text; empty for a closed or empty dataset.
inline QString text(const Dataset& ds, const char* name)
{
    return hasRows(ds) ? F(ds, name)->asString() : QString();
}

// The field as a number or an amount; 0 for a closed or empty dataset.
inline int number(const Dataset& ds, const char* name)
{
    return hasRows(ds) ? F(ds, name)->asInteger() : 0;
}

inline core::Currency amount(const Dataset& ds, const char* name)
{
    return hasRows(ds) ? F(ds, name)->asCurrency() : core::Currency();
}

// Writes one field inside startEdit; whether it did (false when the dataset
// is closed or the edit was refused: nothing is written, nothing thrown).
inline bool put(Dataset& ds, const char* name, const QVariant& value)
{
    if (!startEdit(ds))
        return false;
    F(ds, name)->setValue(value);
    return true;
}

inline bool put(Dataset& ds, const char* name, core::Currency value)
{
    if (!startEdit(ds))
        return false;
    F(ds, name)->setAsCurrency(value);
    return true;
}

// A value into the current row, posted; nothing when the dataset has no row
// or refuses the edit (a refused post is cancelled).
inline void putPosted(Dataset& ds, const char* name, const QVariant& value)
{
    if (!hasRows(ds) || !put(ds, name, value))
        return;
    ds.post();
    if (ds.lastOperationAborted())
        ds.cancel();
}

// Writes an amount of a row already in edit when it differs from the
// field's (a null differs from every amount), so an unchanged value starts
// no change rule.
inline void putChanged(Dataset& ds, const char* name, core::Currency v)
{
    Field* f = F(ds, name);
    if (f->isNull() || f->asCurrency() != v)
        f->setAsCurrency(v);
}

// A code kept as its search key: written only when it differs, so the
// change handler that runs again on the new value stops.
inline void toSearchKey(Field& f)
{
    const QString key = core::mb_en2(f.asString());
    if (f.asString() != key)
        f.setAsString(key);
}

// Writes the search-key form of the field (trimmed) when it differs;
// whether it did (the change handler then runs again on the new value).
inline bool normalised(Field& f)
{
    const QString key = core::mb_en2(f.asString()).trimmed();
    if (f.asString() == key)
        return false;
    f.setAsString(key);
    return true;
}

// Closes the query, sets its parameters and opens it again.
inline void reopen(Query& q, std::initializer_list<std::pair<const char*, QVariant>> params)
{
    q.close();
    for (const auto& [name, value] : params)
        q.setParam(QLatin1String(name), value);
    q.open();
}

} // namespace kovra::data
