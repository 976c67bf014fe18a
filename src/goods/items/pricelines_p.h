#pragma once
// A line's price values, read from and written back to its dataset for the
// price rules.

#include "goods/items/pricechain.h"
#include "data/fields.h"

namespace kovra::goods::detail {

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
        l.*s.member = data::F(ds, s.name)->asCurrency();
    return l;
}

// Writes back what differs; the caller decides which rules may run (the
// dataset's selected field).
inline void writePriceLine(data::Dataset& ds, const PriceLine& l)
{
    for (const LineSlot& s : kLineSlots)
        data::putChanged(ds, s.name, l.*s.member);
}

} // namespace kovra::goods::detail
