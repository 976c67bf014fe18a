#pragma once
#include <string>

namespace kovra::core::detail {

// A finite double read as decimal text, so that 2.675 rounds as written
// instead of as its nearest binary value 2.67499999...
struct Decimal
{
    enum class Tie { ToEven, AwayFromZero };

    bool negative = false;
    std::string digits; // '0'..'9'; holds at least intLen digits
    int intLen = 1;     // how many of the digits stand before the decimal point

    // At 15 significant digits, the precision at which amounts are shown and
    // which hides the noise of binary arithmetic (0.1 + 0.2 reads 0.3); or,
    // with 0, the shortest text that reads back as the same double.
    static Decimal fromDouble(double value, int significantDigits = 15);
    // value / 10^decimals exactly (an amount's ten-thousandths with 4).
    static Decimal fromScaled(long long value, int decimals);

    // Keeps `decimals` digits after the point; a negative count rounds to
    // tens, hundreds... The integer part may grow by one digit on carry.
    void roundTo(int decimals, Tie tie);

    std::string integerPart() const;  // without leading zeros, empty for zero
    std::string fractionPart() const; // every digit after the point
    bool isZero() const;
    double toDouble() const;
};

} // namespace kovra::core::detail
