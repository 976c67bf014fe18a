#pragma once
// An exact fraction for the payroll formulas: the rules multiply rates,
// hours shares and amounts and round only the final value (to the nearest
// whole denar, halves to even), so intermediate results are kept as
// numerator and denominator instead of being rounded on the way.

#include "core/currency.h"

#include <QtGlobal>

namespace kovra::payroll {

class Exact {
public:
    constexpr Exact() = default;
    Exact(qint64 whole) : m_n(whole), m_d(1) {}   // NOLINT: whole numbers read as fractions
    Exact(core::Currency c);                       // NOLINT: amounts read exactly
    static Exact ratio(qint64 n, qint64 d);

    Exact operator+(const Exact& o) const;
    Exact operator-(const Exact& o) const;
    Exact operator*(const Exact& o) const;
    Exact operator/(const Exact& o) const;   // throws core::KovraError on a zero divisor
    Exact operator-() const;

    bool operator==(const Exact& o) const;
    bool operator<(const Exact& o) const;
    bool operator>(const Exact& o) const { return o < *this; }
    bool operator<=(const Exact& o) const { return !(o < *this); }
    bool operator>=(const Exact& o) const { return !(*this < o); }

    bool isZero() const { return m_n == 0; }
    // Nearest whole number, halves to the even neighbour.
    qint64 round() const;
    // Whole part, towards zero.
    qint64 trunc() const;
    // Rounded half to even at four decimals, as an amount.
    core::Currency toCurrency() const;

private:
    static Exact make(__int128 n, __int128 d);
    __int128 m_n = 0;
    __int128 m_d = 1;
};

inline Exact min(const Exact& a, const Exact& b) { return b < a ? b : a; }
inline Exact max(const Exact& a, const Exact& b) { return a < b ? b : a; }
// A rounded result as an amount of whole denars.
inline core::Currency denars(qint64 v) { return core::Currency::fromUnits(v); }
inline core::Currency rounded(const Exact& x) { return denars(x.round()); }

} // namespace kovra::payroll
