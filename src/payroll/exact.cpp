/*
 * Does fraction arithmetic on 128-bit integers. Results are built through make, which keeps each
 * value in lowest terms with a positive denominator; equality, ordering and rounding rely on that
 * form. Products go through mul, which throws when they grow too large, so arithmetic and
 * comparisons can both throw.
 */
#include "payroll/exact.h"

#include "core/errors.h"

namespace kovra::payroll {

namespace {

__int128 abs128(__int128 v) { return v < 0 ? -v : v; }

// Euclid's algorithm on the absolute values, so the result is never negative. gcd(0, d) is d,
// which lets make turn every zero into 0/1.
__int128 gcd128(__int128 a, __int128 b)
{
    a = abs128(a);
    b = abs128(b);
    while (b != 0) {
        const __int128 t = a % b;
        a = b;
        b = t;
    }
    return a;
}

// Products stay far below 2^127 for payroll figures; a fraction that would
// not is refused rather than wrapped.
constexpr __int128 Limit = (__int128(1) << 120);

__int128 mul(__int128 a, __int128 b)
{
    // Tested by division, because multiplying first could already overflow. The check on a avoids
    // dividing by zero.
    if (a != 0 && abs128(b) > Limit / abs128(a))
        throw core::KovraError(QStringLiteral("Пресметката излезе надвор од опсегот"));
    return a * b;
}

} // namespace

// An amount of 12.5 has the raw value 125000 over 10000 and is reduced to 25/2.
Exact::Exact(core::Currency c) : m_n(c.raw()), m_d(core::Currency::Scale)
{
    *this = make(m_n, m_d);
}

Exact Exact::ratio(qint64 n, qint64 d)
{
    return make(n, d);
}

Exact Exact::make(__int128 n, __int128 d)
{
    if (d == 0)
        throw core::KovraError(QStringLiteral("Делење со нула"));
    // The sign moves to the numerator, so 1/-2 is stored as -1/2.
    if (d < 0) {
        n = -n;
        d = -d;
    }
    const __int128 g = gcd128(n, d);
    Exact e;
    e.m_n = g > 1 ? n / g : n;
    e.m_d = g > 1 ? d / g : d;
    return e;
}

Exact Exact::operator+(const Exact& o) const
{
    if (m_d == o.m_d)
        return make(m_n + o.m_n, m_d);
    // 1/2 + 1/3 becomes (3 + 2) / 6. Equal denominators take the shorter way above, without any
    // products.
    return make(mul(m_n, o.m_d) + mul(o.m_n, m_d), mul(m_d, o.m_d));
}

Exact Exact::operator-(const Exact& o) const { return *this + (-o); }

Exact Exact::operator-() const
{
    Exact e = *this;
    e.m_n = -e.m_n;
    return e;
}

Exact Exact::operator*(const Exact& o) const
{
    // Cross-reduce first so the products stay small.
    const __int128 g1 = gcd128(m_n, o.m_d);
    // For 3/4 * 2/9, g1 is 3 and g2 is 2, which leaves 1/2 * 1/3 = 1/6.
    const __int128 g2 = gcd128(o.m_n, m_d);
    const __int128 a = g1 > 1 ? m_n / g1 : m_n;
    const __int128 d2 = g1 > 1 ? o.m_d / g1 : o.m_d;
    const __int128 b = g2 > 1 ? o.m_n / g2 : o.m_n;
    const __int128 d1 = g2 > 1 ? m_d / g2 : m_d;
    return make(mul(a, b), mul(d1, d2));
}

Exact Exact::operator/(const Exact& o) const
{
    if (o.m_n == 0)
        throw core::KovraError(QStringLiteral("Делење со нула"));
    // Swapping the parts of a reduced fraction leaves it reduced, so only the sign has to be put
    // right.
    Exact inv;
    inv.m_n = o.m_d;
    inv.m_d = o.m_n;
    if (inv.m_d < 0) {
        inv.m_n = -inv.m_n;
        inv.m_d = -inv.m_d;
    }
    return *this * inv;
}

// Comparing part by part suffices because equal values have one stored form.
bool Exact::operator==(const Exact& o) const { return m_n == o.m_n && m_d == o.m_d; }

// Cross-multiplying keeps the direction of the comparison only because denominators are positive.
bool Exact::operator<(const Exact& o) const { return mul(m_n, o.m_d) < mul(o.m_n, m_d); }

qint64 Exact::trunc() const { return qint64(m_n / m_d); }

qint64 Exact::round() const
{
    __int128 q = m_n / m_d;   // towards zero
    __int128 r = m_n % m_d;   // same sign as m_n
    const __int128 twice = abs128(r) * 2;
    // 5/2 gives q = 2 with an exact half and stays 2; 7/2 gives 3, which is odd, and becomes 4;
    // -7/2 becomes -4.
    if (twice > m_d || (twice == m_d && (q % 2) != 0))
        q += (m_n < 0 ? -1 : 1);
    return qint64(q);
}

core::Currency Exact::toCurrency() const
{
    // Scaled before rounding: 1/3 becomes 10000/3, rounds to 3333 and reads as 0.3333.
    return core::Currency::fromRaw((*this * Exact(core::Currency::Scale)).round());
}

} // namespace kovra::payroll
