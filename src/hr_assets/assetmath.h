#pragma once
// Exact arithmetic of the fixed-asset calculations: amounts are whole
// denars, rates ten-thousandths of a percent (core::Currency's raw value),
// and a charge such as base × rate / 100 / N × n is one fraction rounded
// once to the nearest denar, a half to the even neighbour.

#include "core/currency.h"

#include <QtGlobal>

namespace kovra::hr_assets {

using Wide = __int128;

// num / den rounded to the nearest whole, a half to the even neighbour.
inline qint64 roundRatio(Wide num, Wide den)
{
    if (den < 0) {
        num = -num;
        den = -den;
    }
    Wide q = num / den;
    Wide r = num % den;
    if (r < 0) {   // floor division
        q -= 1;
        r += den;
    }
    const Wide twice = 2 * r;
    if (twice > den || (twice == den && q % 2 != 0))
        q += 1;
    return qint64(q);
}

// A rate's ten-thousandths of a percent over a whole: 100 × 10,000.
inline constexpr qint64 PercentScale = 100 * core::Currency::Scale;

inline qint64 units(core::Currency c) { return c.roundToUnits(); }
inline core::Currency money(qint64 u) { return core::Currency::fromUnits(u); }

} // namespace kovra::hr_assets
