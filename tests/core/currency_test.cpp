/*
 * Checks a decimal amount held as a 64-bit integer of ten-thousandths, so 1.2345 has the raw value
 * 12345. Conversion from doubles and text, multiplication, division and rounding to fewer places
 * send ties to the even neighbour, while formatting as text sends them away from zero. Results
 * that do not fit raise KovraError, whereas unreadable text is reported through a flag.
 */
#include "core/currency.h"
#include "core/errors.h"

#include <gtest/gtest.h>

#include <limits>

using namespace kovra::core;

namespace {
// Parses an operand for the tests below. A bad literal is reported with its text, but the test
// goes on with the value returned.
Currency c(const char* text)
{
    bool ok = false;
    const Currency v = Currency::fromString(QString::fromUtf8(text), &ok);
    EXPECT_TRUE(ok) << text;
    return v;
}
} // namespace

TEST(Currency, Construction)
{
    EXPECT_EQ(Currency().raw(), 0);
    EXPECT_EQ(Currency::fromRaw(12345).raw(), 12345);
    EXPECT_EQ(Currency::fromUnits(-3).raw(), -30000);
    EXPECT_DOUBLE_EQ(Currency::fromRaw(12345).toDouble(), 1.2345);
    // The value fits 64 bits as units but not after scaling by 10000.
    EXPECT_THROW(Currency::fromUnits(std::numeric_limits<qint64>::max()), KovraError);
}

TEST(Currency, FromDoubleRoundsHalfToEven)
{
    struct Case { double value; qint64 raw; };
    // Scaled by 10000, 0.00005 is 0.5 and goes to 0, 0.00015 is 1.5 and goes to 2, and 0.00025 is
    // 2.5 and also goes to 2.
    const Case cases[] = {
        {1.2345, 12345},   {0.00005, 0},     {0.00015, 2},     {0.00025, 2},
        {-0.00015, -2},    {1.00005, 10000}, {2.5, 25000},     {0.1 + 0.2, 3000},
        {-12.34567, -123457}, {922337203685477.0, 9223372036854770000},
    };
    for (const auto& cs : cases) {
        SCOPED_TRACE(cs.value);
        EXPECT_EQ(Currency::fromDouble(cs.value).raw(), cs.raw);
    }
    // 1e15 scaled is 1e19, above the 64-bit limit of about 9.22e18.
    EXPECT_THROW(Currency::fromDouble(1e15), KovraError);
    EXPECT_THROW(Currency::fromDouble(std::numeric_limits<double>::quiet_NaN()), KovraError);
}

TEST(Currency, FromStringTable)
{
    struct Case { const char* text; bool ok; qint64 raw; };
    // Digits after the fourth decimal all count: 1.00005 is a tie and goes to the even 10000, but
    // 1.000050000001 lies just above it and gives 10001. Either a point or a comma may separate
    // the decimals, but not both in one text.
    const Case cases[] = {
        {"12.5", true, 125000},        {"12,5", true, 125000},     {"-0,0001", true, -1},
        {"+7", true, 70000},           {"  3.25  ", true, 32500},  {".5", true, 5000},
        {"5.", true, 50000},           {"1.00005", true, 10000},   {"1.00015", true, 10002},
        {"1.000050000001", true, 10001}, {"-1.00015", true, -10002},
        {"922337203685477.5807", true, std::numeric_limits<qint64>::max()},
        {"922337203685477.5808", false, 0}, {"1.234,5", false, 0},  {"1 234", false, 0},
        {"abc", false, 0},              {"", false, 0},             {"-", false, 0},
        {".", false, 0},                {"1e5", false, 0},
    };
    for (const auto& cs : cases) {
        SCOPED_TRACE(cs.text);
        // Starts as the opposite of the expected answer, so a call that leaves the flag untouched
        // fails the check.
        bool ok = !cs.ok;
        const Currency v = Currency::fromString(QString::fromUtf8(cs.text), &ok);
        EXPECT_EQ(ok, cs.ok);
        // A text that cannot be read gives zero as well as a false flag.
        EXPECT_EQ(v.raw(), cs.raw);
    }
}

TEST(Currency, Arithmetic)
{
    EXPECT_EQ(c("1.25") + c("2.5"), c("3.75"));
    EXPECT_EQ(c("1.25") - c("2.5"), c("-1.25"));
    EXPECT_EQ(-c("1.25"), c("-1.25"));
    EXPECT_EQ(c("1.5") * c("2.25"), c("3.375"));
    // 0.0001 * 0.5 = 0.00005: a tie, goes to the even 0; 0.0003 * 0.5 -> 0.0002.
    EXPECT_EQ(c("0.0001") * c("0.5"), Currency());
    EXPECT_EQ(c("0.0003") * c("0.5"), c("0.0002"));
    EXPECT_EQ(c("-0.0003") * c("0.5"), c("-0.0002"));
    EXPECT_EQ(c("10") / c("3"), c("3.3333"));
    EXPECT_EQ(c("20") / c("3"), c("6.6667"));
    EXPECT_EQ(c("-20") / c("3"), c("-6.6667"));
    // Half of raw 1 is 0.5 and goes to 0; half of raw 3 is 1.5 and goes to 2.
    EXPECT_EQ(c("0.0001") / c("2"), Currency());
    EXPECT_EQ(c("0.0003") / c("2"), c("0.0002"));
    EXPECT_EQ(c("1") / c("-0.0008"), c("-1250"));
    Currency acc = c("100");
    acc += c("1");
    acc -= c("0.5");
    acc *= c("2");
    acc /= c("4");
    // The steps are 101, 100.5, 201 and 50.25.
    EXPECT_EQ(acc, c("50.25"));
    EXPECT_LT(c("-1"), c("0.0001"));
    EXPECT_GE(c("2"), c("2.0000"));
    EXPECT_NE(c("2"), c("2.0001"));
}

TEST(Currency, WideIntermediatesAndOverflow)
{
    // The raw product of these is far beyond 64 bits; the result is not.
    const Currency big = c("900000000000000");
    EXPECT_EQ(big * c("0.0001"), c("90000000000"));
    EXPECT_EQ(big * c("1.0001"), c("900090000000000"));
    EXPECT_EQ(big / c("1000"), c("900000000000"));
    // Division scales the dividend by 10000 first, which takes it beyond 64 bits although the
    // quotient is 1.
    EXPECT_EQ(c("922337203685477") / c("922337203685477"), c("1"));
    EXPECT_THROW(big * c("20"), KovraError);
    EXPECT_THROW(big + big, KovraError);
    EXPECT_THROW(-big - big, KovraError);
    // The smallest 64-bit value has no positive counterpart.
    EXPECT_THROW(-Currency::fromRaw(std::numeric_limits<qint64>::min()), KovraError);
    EXPECT_THROW(big / c("0.0001"), KovraError);
    EXPECT_THROW(c("1") / Currency(), KovraError);
}

TEST(Currency, TextAndRounding)
{
    EXPECT_EQ(c("1234.5678").toString(), QStringLiteral("1234.57"));
    EXPECT_EQ(c("1234.5678").toString(4), QStringLiteral("1234.5678"));
    EXPECT_EQ(c("1234.5678").toString(0), QStringLiteral("1235"));
    // A tie in text goes away from zero, so 0.125 prints as 0.13, while roundTo(2) below gives
    // 0.12.
    EXPECT_EQ(c("0.125").toString(), QStringLiteral("0.13"));
    EXPECT_EQ(c("-0.125").toString(), QStringLiteral("-0.13"));
    // A negative amount that rounds to zero loses its minus sign.
    EXPECT_EQ(c("-0.004").toString(), QStringLiteral("0.00"));
    EXPECT_EQ(c("-5").toString(1), QStringLiteral("-5.0"));
    EXPECT_EQ(Currency::fromRaw(std::numeric_limits<qint64>::min()).toString(4),
              QStringLiteral("-922337203685477.5808"));
    EXPECT_THROW(c("1").toString(5), KovraError);

    EXPECT_EQ(c("0.125").roundTo(2), c("0.12"));
    // 13.5 hundredths go to the even 14, and 12.5 above go to 12. 0.1251 is past the tie and goes
    // up.
    EXPECT_EQ(c("0.135").roundTo(2), c("0.14"));
    EXPECT_EQ(c("-0.135").roundTo(2), c("-0.14"));
    EXPECT_EQ(c("0.1251").roundTo(2), c("0.13"));
    EXPECT_EQ(c("2.5").roundTo(0), c("2"));
    EXPECT_EQ(c("1.2345").roundTo(4), c("1.2345"));
    EXPECT_EQ(c("2.5").roundToUnits(), 2);
    EXPECT_EQ(c("3.5").roundToUnits(), 4);
    EXPECT_EQ(c("-2.5").roundToUnits(), -2);
    EXPECT_EQ(c("-2.5001").roundToUnits(), -3);
}

TEST(Currency, InsideAVariantReadsAsTheNumberItHolds)
{
    // Reports, spreadsheets and controls read any number through QVariant.
    const QVariant v = QVariant::fromValue(c("-12345678901.2345"));
    EXPECT_DOUBLE_EQ(v.toDouble(), -12345678901.2345);
    EXPECT_EQ(v.toString(), QStringLiteral("-12345678901.2345"));
    EXPECT_EQ(QVariant::fromValue(c("1200.5000")).toString(), QStringLiteral("1200.5"));
    // Whole numbers are rounded with ties to even, not cut off: truncation would turn 3.5 into 3.
    EXPECT_EQ(QVariant::fromValue(c("2.5")).toLongLong(), 2);
    EXPECT_EQ(QVariant::fromValue(c("3.5")).toInt(), 4);
}
