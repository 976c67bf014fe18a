/*
 * Rounds doubles. The integer functions round in floating point first and then share one range
 * check before the cast; roundTo works on decimal digits instead.
 */
#include "core/rounding.h"

#include "core/decimal.h"
#include "core/errors.h"

#include <cmath>

namespace kovra::core {

namespace {

// 2^63 is exact in a double; anything at or beyond it does not fit.
constexpr double kLimit = 9223372036854775808.0;

qint64 checked(double integral, double original)
{
    // The bounds differ because -2^63 fits a qint64 and 2^63 does not; casting an unfit double is
    // undefined.
    if (!std::isfinite(integral) || integral >= kLimit || integral < -kLimit)
        throw KovraError(QStringLiteral("Number %1 cannot be converted to an integer")
                             .arg(original, 0, 'g', 17));
    return qint64(integral);
}

} // namespace

qint64 Round(double value)
{
    return checked(std::nearbyint(value), value);
}

qint64 Trunc(double value)
{
    return checked(std::trunc(value), value);
}

qint64 roundHalfAwayFromZero(double value)
{
    return checked(std::round(value), value);
}

double roundTo(double value, int decimals)
{
    if (!std::isfinite(value))
        return value;
    auto d = detail::Decimal::fromDouble(value);
    d.roundTo(decimals, detail::Decimal::Tie::ToEven);
    const double result = d.toDouble();
    // Negative zero equals 0 too, so it comes back as plain 0.0.
    return result == 0 ? 0.0 : result;
}

} // namespace kovra::core
