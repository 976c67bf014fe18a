#pragma once
// Short reads of a dataset's fields for the goods part's rules.

#include "core/currency.h"
#include "core/text.h"
#include "data/dataset.h"
#include "data/query.h"
#include "goods/pricechain.h"

namespace kovra::goods::detail {

inline data::Field* F(const data::Dataset& ds, const char* name)
{
    return ds.fieldByName(QLatin1String(name));
}

// Whether the dataset is being edited or inserted into.
inline bool editing(const data::Dataset& ds)
{
    return ds.state() == data::DatasetState::Edit || ds.state() == data::DatasetState::Insert;
}

// Puts an open dataset into edit mode unless it is already editing; false
// when it is closed or a guard refused the edit.
inline bool startEdit(data::Dataset& ds)
{
    if (!ds.isActive())
        return false;
    if (!editing(ds))
        ds.edit();
    return !ds.lastOperationAborted();
}

// Whether the dataset is open on at least one row.
inline bool hasRows(const data::Dataset& ds)
{
    return ds.isActive() && !ds.isEmpty();
}

// The field's text; empty for a closed or empty dataset.
inline QString text(const data::Dataset& ds, const char* name)
{
    return hasRows(ds) ? F(ds, name)->asString() : QString();
}

// The field as a number or an amount; 0 for a closed or empty dataset.
inline int number(const data::Dataset& ds, const char* name)
{
    return hasRows(ds) ? F(ds, name)->asInteger() : 0;
}

inline core::Currency amount(const data::Dataset& ds, const char* name)
{
    return hasRows(ds) ? F(ds, name)->asCurrency() : core::Currency();
}

// Closes the query, sets its parameters and opens it again.
inline void reopen(data::Query& q, std::initializer_list<std::pair<const char*, QVariant>> params)
{
    q.close();
    for (const auto& [name, value] : params)
        q.setParam(QLatin1String(name), value);
    q.open();
}

// A code kept as its search key: written only when it differs, so the
// change handler that runs again on the new value stops.
inline void toSearchKey(data::Field& f)
{
    const QString key = core::mb_en2(f.asString());
    if (f.asString() != key)
        f.setAsString(key);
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

// Writes an amount when it differs from the field's (a null differs from
// every amount), so an unchanged value starts no change rule.
inline void put(data::Dataset& ds, const char* name, core::Currency v)
{
    data::Field* f = F(ds, name);
    if (f->isNull() || f->asCurrency() != v)
        f->setAsCurrency(v);
}

// The line's values the price rules read and write, in the order they are
// written back (cena3 before iznos3: the retail rule that cena3's change
// runs is then overruled by a rule's own iznos3).
struct LineSlot {
    const char* name;
    core::Currency PriceLine::*member;
};

inline constexpr LineSlot kLineSlots[] = {
    {"kol0", &PriceLine::kol0},       {"cena0", &PriceLine::cena0},         {"rabatp", &PriceLine::rabatp},
    {"cena01", &PriceLine::cena01},   {"iznos01", &PriceLine::iznos01},     {"rabatp2", &PriceLine::rabatp2},
    {"ddvp", &PriceLine::ddvp},       {"cena02", &PriceLine::cena02},       {"iznos02", &PriceLine::iznos02},
    {"staracena", &PriceLine::staracena}, {"cena3", &PriceLine::cena3},     {"iznos3", &PriceLine::iznos3},
};

inline PriceLine readPriceLine(const data::Dataset& ds)
{
    PriceLine l;
    for (const LineSlot& s : kLineSlots)
        l.*s.member = F(ds, s.name)->asCurrency();
    return l;
}

// Writes back what differs; the caller decides which rules may run (the
// dataset's selected field).
inline void writePriceLine(data::Dataset& ds, const PriceLine& l)
{
    for (const LineSlot& s : kLineSlots)
        put(ds, s.name, l.*s.member);
}

} // namespace kovra::goods::detail
