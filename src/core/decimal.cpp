/*
 * Turns doubles and scaled integers into strings of decimal digits and rounds them there, so that
 * a tie is judged on the written value. Both factories leave at least one digit before the point,
 * with intLen marking where it stands, and the other methods rely on that. The sign is kept apart,
 * so rounding works on the magnitude.
 */
#include "core/decimal.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>

namespace kovra::core::detail {

Decimal Decimal::fromDouble(double value, int significantDigits)
{
    Decimal d;
    d.negative = value < 0;
    char buf[64];
    const auto res = significantDigits > 0
        ? std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::scientific,
                        significantDigits - 1)
        : std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::scientific);
    const std::string text(buf, res.ptr);
    const auto ePos = text.find('e');
    for (std::size_t i = 0; i < ePos; ++i)
        if (text[i] != '.')
            d.digits.push_back(text[i]);
    const int exponent = std::atoi(text.c_str() + ePos + 1);
    // Scientific form has one digit before the point, so 1.2345e+03 gives "12345" with intLen 4.
    // Below one, zeros go in front: 5e-02 becomes "005" with intLen 1.
    d.intLen = exponent + 1;
    if (d.intLen < 1) {
        d.digits.insert(0, std::size_t(1 - d.intLen), '0');
        d.intLen = 1;
    }
    if (int(d.digits.size()) < d.intLen)
        d.digits.append(std::size_t(d.intLen) - d.digits.size(), '0');
    return d;
}

Decimal Decimal::fromScaled(long long value, int decimals)
{
    Decimal d;
    d.negative = value < 0;
    // Through unsigned, so that the most negative value has a magnitude too.
    const unsigned long long magnitude = d.negative ? 0ULL - static_cast<unsigned long long>(value)
                                                    : static_cast<unsigned long long>(value);
    d.digits = std::to_string(magnitude);
    // Keeps one digit before the point: 5 with four decimals becomes "00005", read as 0.0005.
    if (int(d.digits.size()) <= decimals)
        d.digits.insert(0, std::size_t(decimals + 1) - d.digits.size(), '0');
    d.intLen = int(d.digits.size()) - decimals;
    return d;
}

void Decimal::roundTo(int decimals, Tie tie)
{
    // Zeros in front guarantee at least one kept digit: 70 to hundreds becomes "070" with one
    // digit kept, and the 7 rounds it up to 100.
    const int missing = 1 - (intLen + decimals);
    if (missing > 0) {
        digits.insert(0, std::size_t(missing), '0');
        intLen += missing;
    }
    int keep = intLen + decimals;
    if (int(digits.size()) <= keep) {
        digits.append(std::size_t(keep) - digits.size(), '0');
        return;
    }
    const char next = digits[std::size_t(keep)];
    const bool restNonZero = std::any_of(digits.begin() + keep + 1, digits.end(),
                                         [](char c) { return c != '0'; });
    const bool lastOdd = (digits[std::size_t(keep) - 1] - '0') % 2 == 1;
    const bool up = tie == Tie::AwayFromZero
        ? next >= '5'
        : next > '5' || (next == '5' && (restNonZero || lastOdd));
    digits.resize(std::size_t(keep));
    if (up) {
        // Carries through nines: 9.996 to two decimals turns "999" into "000", then a leading 1 is
        // added and intLen grows to 2, giving 10.00.
        int i = keep - 1;
        while (i >= 0 && digits[std::size_t(i)] == '9')
            digits[std::size_t(i--)] = '0';
        if (i >= 0) {
            ++digits[std::size_t(i)];
        } else {
            digits.insert(digits.begin(), '1');
            ++intLen;
            ++keep;
        }
    }
    // With a negative count the dropped integer digits return as zeros, so the number keeps its
    // size.
    if (keep < intLen)
        digits.append(std::size_t(intLen - keep), '0');
}

std::string Decimal::integerPart() const
{
    std::string part = digits.substr(0, std::size_t(intLen));
    // For zero the search returns npos, so erase empties the string.
    part.erase(0, part.find_first_not_of('0'));
    return part;
}

std::string Decimal::fractionPart() const
{
    return digits.substr(std::size_t(intLen));
}

bool Decimal::isZero() const
{
    return digits.find_first_not_of('0') == std::string::npos;
}

double Decimal::toDouble() const
{
    std::string text = digits.substr(0, std::size_t(intLen)) + "." + fractionPart();
    double value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return negative ? -value : value;
}

} // namespace kovra::core::detail
