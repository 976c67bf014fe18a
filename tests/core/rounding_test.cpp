/*
 * Holds the rounding functions to their rules for ties: Round and roundTo take halves to the even
 * neighbour, roundHalfAwayFromZero takes them outward, and Trunc drops the fraction. The functions
 * that return qint64 must throw for values that type cannot hold.
 */
#include "core/errors.h"
#include "core/rounding.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace kovra::core;

TEST(Rounding, IntegerRoundingTable)
{
    struct Case { double value; qint64 round, trunc, away; };
    // Columns are the input, Round, Trunc and roundHalfAwayFromZero. The last two rows catch
    // rounding done by adding 0.5: in double arithmetic 0.49999999999999994 + 0.5 gives 1.0, and
    // 4503599627370497 + 0.5 gives 4503599627370498.
    const Case cases[] = {
        {0.5, 0, 0, 1},     {1.5, 2, 1, 2},     {2.5, 2, 2, 3},     {3.5, 4, 3, 4},
        {-0.5, 0, 0, -1},   {-1.5, -2, -1, -2}, {-2.5, -2, -2, -3}, {-1.7, -2, -1, -2},
        {1.7, 2, 1, 2},     {2.4999, 2, 2, 2},  {0.0, 0, 0, 0},     {-0.4, 0, 0, 0},
        {0.49999999999999994, 0, 0, 0},
        {4503599627370497.0, 4503599627370497, 4503599627370497, 4503599627370497},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(Round(c.value), c.round);
        EXPECT_EQ(Trunc(c.value), c.trunc);
        EXPECT_EQ(roundHalfAwayFromZero(c.value), c.away);
    }
}

TEST(Rounding, OutOfRangeThrows)
{
    for (double v : {std::nan(""), std::numeric_limits<double>::infinity(), 1e19, -1e19}) {
        EXPECT_THROW(Round(v), KovraError);
        EXPECT_THROW(Trunc(v), KovraError);
        EXPECT_THROW(roundHalfAwayFromZero(v), KovraError);
    }
    // The lower limit, -2^63, is exact as a double and still fits, so the range check must include
    // it.
    EXPECT_EQ(Trunc(-9223372036854775808.0), std::numeric_limits<qint64>::min());
}

TEST(Rounding, RoundToDecimalTable)
{
    struct Case { double value; int decimals; double expected; };
    // Negative decimals round to the left of the point: 1250 at -2 is a tie between 1200 and 1300
    // and goes to the even 1200.
    const Case cases[] = {
        {2.675, 2, 2.68},    // binary value is 2.67499999..., decimal text decides
        {2.665, 2, 2.66},    // tie goes to the even digit
        {2.685, 2, 2.68},
        {1.005, 2, 1.0},
        {1.015, 2, 1.02},
        {-2.675, 2, -2.68},
        {-2.665, 2, -2.66},
        {0.125, 2, 0.12},
        {0.1251, 2, 0.13},
        {0.1 + 0.2, 2, 0.3},
        {12345.5, 0, 12346},
        {12344.5, 0, 12344},
        {1250, -2, 1200},
        {1350, -2, 1400},
        {649, -3, 1000},
        {499, -3, 0},
        {99.995, 2, 100.0},
        {1.23456789, 4, 1.2346},
        {5.0, 2, 5.0},
        {-0.004, 2, 0.0},
        {0.0005, 3, 0.0},
        {0.0015, 3, 0.002},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.value << " at " << c.decimals);
        EXPECT_EQ(roundTo(c.value, c.decimals), c.expected);
    }
    // EXPECT_EQ takes -0.0 and 0.0 as equal, so the lost sign needs its own check.
    EXPECT_FALSE(std::signbit(roundTo(-0.004, 2)));
    EXPECT_TRUE(std::isnan(roundTo(std::nan(""), 2)));
}
