#pragma once
#include <QtGlobal>

namespace kovra::core {

// Nearest integer, halves to the even neighbour (the default rounding of the
// floating point unit, which the accounting rules were written against).
// Throws KovraError for NaN, infinity or a value outside 64 bits.
qint64 Round(double value);

// Integer part, towards zero. Same range rules as Round.
qint64 Trunc(double value);

// Nearest integer, halves away from zero (2.5 -> 3, -2.5 -> -3).
qint64 roundHalfAwayFromZero(double value);

// Rounds to `decimals` places (negative: tens, hundreds...) with halves to
// even, judged on the value's decimal text at 15 significant digits: 2.675
// gives 2.68 and 2.665 gives 2.66 although neither is exact in binary.
// NaN and infinities come back unchanged.
double roundTo(double value, int decimals);

} // namespace kovra::core
