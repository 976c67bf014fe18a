/*
 * Works on an amount's integer count of ten-thousandths, so no binary fraction enters a sum. The
 * operators widen to 128 bits, bring products and quotients back to four decimals with
 * divideHalfEven, and store the result through narrow, which throws if it does not fit 64 bits.
 * Reading text reports failure by a flag instead of throwing. The converters are registered during
 * static initialization.
 */
#include "core/currency.h"

#include "core/decimal.h"
#include "core/errors.h"

#include <QMetaType>

#include <cmath>
#include <limits>

namespace kovra::core {

namespace {

using Wide = __int128;

[[noreturn]] void overflow(const char* operation)
{
    throw KovraError(QStringLiteral("Currency overflow in %1").arg(QLatin1String(operation)));
}

qint64 narrow(Wide value, const char* operation)
{
    if (value > std::numeric_limits<qint64>::max() || value < std::numeric_limits<qint64>::min())
        overflow(operation);
    return qint64(value);
}

// Quotient rounded half to even; d is never zero.
Wide divideHalfEven(Wide n, Wide d)
{
    // Truncates toward zero. 25000 / 10000 gives q = 2 and twice the rest equals the divisor, a
    // tie, so the even 2 stays; 35000 gives the odd 3, which moves to 4.
    Wide q = n / d;
    const Wide r = n % d;
    if (r == 0)
        return q;
    const Wide twiceRest = 2 * (r < 0 ? -r : r);
    const Wide absD = d < 0 ? -d : d;
    // Taken from the operands because q may be 0 and carry no sign: -7 / 10 has q = 0 and must
    // step to -1.
    const bool negative = (n < 0) != (d < 0);
    if (twiceRest > absD || (twiceRest == absD && q % 2 != 0))
        q += negative ? -1 : 1;
    return q;
}

// Quotient rounded half away from zero; d is positive.
Wide divideHalfAway(Wide n, Wide d)
{
    // Works on the magnitude so both signs round alike: 12350 / 100 is (12350 + 50) / 100 = 124,
    // and -12350 gives -124.
    const Wide absN = n < 0 ? -n : n;
    const Wide q = (absN + d / 2) / d;
    return n < 0 ? -q : q;
}

Wide powerOfTen(int exponent)
{
    Wide p = 1;
    while (exponent-- > 0)
        p *= 10;
    return p;
}

void checkDecimals(int decimals)
{
    if (decimals < 0 || decimals > 4)
        throw KovraError(QStringLiteral("Currency has 0 to 4 decimals, not %1").arg(decimals));
}

// A Currency inside a QVariant answers toDouble(), toString() and
// toLongLong() like the built-in numbers do, so code that reads a value
// generically (reports, spreadsheets, controls) sees the amount, not zero.
[[maybe_unused]] const bool convertersRegistered = [] {
    QMetaType::registerConverter<Currency, double>(&Currency::toDouble);
    QMetaType::registerConverter<Currency, QString>([](const Currency& c) {
        QString text = c.toString(4);   // exact; trailing zeros dropped: "12.5", "3"
        while (text.endsWith(u'0'))
            text.chop(1);
        if (text.endsWith(u'.'))
            text.chop(1);
        return text;
    });
    QMetaType::registerConverter<Currency, qlonglong>([](const Currency& c) { return qlonglong(c.roundToUnits()); });
    QMetaType::registerConverter<Currency, int>([](const Currency& c) { return int(c.roundToUnits()); });
    return true;
}();

} // namespace

Currency Currency::fromUnits(qint64 units)
{
    return Currency(narrow(Wide(units) * Scale, "conversion"));
}

Currency Currency::fromDouble(double value)
{
    // 1e15 is beyond the range; the check keeps the digit string short.
    if (!std::isfinite(value) || std::fabs(value) >= 1e15)
        overflow("conversion");
    auto d = detail::Decimal::fromDouble(value, 0);
    d.roundTo(4, detail::Decimal::Tie::ToEven);
    Wide raw = 0;
    // After roundTo exactly four digits follow the point, so the digit string read as an integer
    // is the count: 12.5 arrives as "125000".
    for (const char digit : d.digits)
        raw = raw * 10 + (digit - '0');
    return Currency(narrow(d.negative ? -raw : raw, "conversion"));
}

Currency Currency::fromString(const QString& text, bool* ok)
{
    if (ok)
        *ok = false;
    const QString s = text.trimmed();
    qsizetype i = 0;
    bool negative = false;
    if (i < s.size() && (s[i] == u'-' || s[i] == u'+'))
        negative = s[i++] == u'-';
    Wide whole = 0;
    Wide fraction = 0;
    int fractionDigits = 0;
    bool seenDigit = false;
    bool seenPoint = false;
    for (; i < s.size(); ++i) {
        const QChar c = s[i];
        if (c == u'.' || c == u',') {
            if (seenPoint)
                return {};
            seenPoint = true;
        } else if (c >= u'0' && c <= u'9') {
            seenDigit = true;
            const int digit = c.unicode() - u'0';
            if (seenPoint) {
                // Digits past what can matter for rounding only decide a tie.
                if (fractionDigits < 30) {
                    fraction = fraction * 10 + digit;
                    ++fractionDigits;
                } else if (digit != 0 && fraction % 10 == 0) {
                    // From the 31st decimal on, a non-zero digit leaves a 1 in the last kept
                    // place, enough to show that the value lies above an exact tie.
                    fraction += 1;
                }
            } else {
                whole = whole * 10 + digit;
                // Checked at each digit so that a long input cannot overflow whole, and whole *
                // Scale below still fits.
                if (whole > Wide(std::numeric_limits<qint64>::max()))
                    return {};
            }
        } else {
            return {};
        }
    }
    if (!seenDigit)
        return {};
    Wide raw = whole * Scale;
    // Brings the fraction to ten-thousandths: "2.5" gives 5 * 1000 = 5000. Rounding may carry into
    // the units: "0.99995" gives 99995 / 10, a tie at the odd 9999, so 10000, one whole unit.
    if (fractionDigits <= 4)
        raw += fraction * powerOfTen(4 - fractionDigits);
    else
        raw += divideHalfEven(fraction, powerOfTen(fractionDigits - 4));
    if (negative)
        raw = -raw;
    if (raw > std::numeric_limits<qint64>::max() || raw < std::numeric_limits<qint64>::min())
        return {};
    if (ok)
        *ok = true;
    return Currency(qint64(raw));
}

double Currency::toDouble() const
{
    return double(raw_) / Scale;
}

QString Currency::toString(int decimals) const
{
    checkDecimals(decimals);
    const Wide step = powerOfTen(4 - decimals);
    Wide value = divideHalfAway(raw_, step);
    // Tested after rounding, so -0.004 at two decimals prints "0.00" without a sign.
    const bool negative = value < 0;
    if (negative)
        value = -value;
    const Wide unit = powerOfTen(decimals);
    QString text = QString::number(qulonglong(value / unit));
    if (decimals > 0)
        text += u'.' + QString::number(qulonglong(value % unit)).rightJustified(decimals, u'0');
    return negative ? u'-' + text : text;
}

Currency Currency::roundTo(int decimals) const
{
    checkDecimals(decimals);
    const Wide step = powerOfTen(4 - decimals);
    return Currency(narrow(divideHalfEven(raw_, step) * step, "rounding"));
}

qint64 Currency::roundToUnits() const
{
    return qint64(divideHalfEven(raw_, Scale));
}

Currency Currency::operator-() const
{
    return Currency(narrow(-Wide(raw_), "negation"));
}

Currency& Currency::operator+=(Currency other)
{
    // raw_ is assigned only after narrow returns, so an overflow leaves the amount as it was; the
    // other compound operators do the same.
    raw_ = narrow(Wide(raw_) + other.raw_, "addition");
    return *this;
}

Currency& Currency::operator-=(Currency other)
{
    raw_ = narrow(Wide(raw_) - other.raw_, "subtraction");
    return *this;
}

Currency& Currency::operator*=(Currency other)
{
    // Both factors carry Scale, so one is divided out: 1.5 * 2.5 is 15000 * 25000 / 10000 = 37500,
    // or 3.75.
    raw_ = narrow(divideHalfEven(Wide(raw_) * other.raw_, Scale), "multiplication");
    return *this;
}

Currency& Currency::operator/=(Currency other)
{
    if (other.raw_ == 0)
        throw KovraError(QStringLiteral("Currency division by zero"));
    // Scale would cancel out in the quotient, so it is multiplied in first: 1 / 3 is 10000 * 10000
    // / 30000, rounded to 3333, or 0.3333.
    raw_ = narrow(divideHalfEven(Wide(raw_) * Scale, other.raw_), "division");
    return *this;
}

} // namespace kovra::core
