#pragma once
#include <QString>
#include <compare>

namespace kovra::core {

// Money with four decimals held exactly: a signed 64-bit count of
// ten-thousandths. Products and quotients are rounded half to even at the
// fourth decimal through 128-bit intermediates. Results that leave the 64-bit
// range, and division by zero, throw KovraError.
class Currency
{
public:
    static constexpr qint64 Scale = 10000;

    constexpr Currency() = default;

    static constexpr Currency fromRaw(qint64 tenThousandths) { return Currency(tenThousandths); }
    static Currency fromUnits(qint64 units);
    // Rounded half to even at the fourth decimal of the value's shortest
    // decimal text, so 0.00015 gives 0.0002 and 0.00025 gives 0.0002 whatever
    // their binary approximations. Beyond the range (or NaN) throws KovraError.
    static Currency fromDouble(double value);
    // Optional sign, digits, at most one decimal separator ('.' or ','),
    // surrounding blanks ignored; more than four decimals round half to even.
    // Anything else gives zero with *ok set to false.
    static Currency fromString(const QString& text, bool* ok = nullptr);

    constexpr qint64 raw() const { return raw_; }
    double toDouble() const;
    // Fixed decimals (0..4), '.' as the point, '-' for negatives, no grouping;
    // dropped digits round half away from zero as the display formats do.
    QString toString(int decimals = 2) const;

    // Half to even at `decimals` places (0..4).
    Currency roundTo(int decimals) const;
    // Half to even to whole units.
    qint64 roundToUnits() const;

    Currency operator-() const;
    Currency& operator+=(Currency other);
    Currency& operator-=(Currency other);
    Currency& operator*=(Currency other);
    Currency& operator/=(Currency other);

    friend Currency operator+(Currency a, Currency b) { return a += b; }
    friend Currency operator-(Currency a, Currency b) { return a -= b; }
    friend Currency operator*(Currency a, Currency b) { return a *= b; }
    friend Currency operator/(Currency a, Currency b) { return a /= b; }
    friend constexpr bool operator==(Currency a, Currency b) = default;
    friend constexpr auto operator<=>(Currency a, Currency b) = default;

private:
    constexpr explicit Currency(qint64 raw) : raw_(raw) {}

    qint64 raw_ = 0;
};

} // namespace kovra::core
