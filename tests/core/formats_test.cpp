/*
 * Pins down how dates, times and numbers turn into text and back, mostly through tables of inputs
 * and expected results that one loop runs through. Calls to formatFloat without separators, and
 * shortDateText, depend on format settings shared by the whole process, which start out equal to a
 * default FormatSettings. One test swaps those settings and puts them back at its end, so the
 * tables with Macedonian separators hold whatever order the tests run in. Another builds a
 * FormatSettings from Settings keys and checks just the returned object, leaving the shared one
 * alone.
 */
#include "core/errors.h"
#include "core/formats.h"
#include "core/settings.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <cmath>

using namespace kovra::core;

TEST(Formats, DateText)
{
    EXPECT_EQ(dateText(QDate(2023, 3, 5)), QStringLiteral("05-03-2023"));
    // An invalid date becomes empty text, and empty text parses to an invalid date below, so a
    // missing date survives the trip both ways.
    EXPECT_EQ(dateText(QDate()), QString());
    EXPECT_EQ(parseDate(QStringLiteral("05-03-2023")), QDate(2023, 3, 5));
    // Reading is looser than writing: outer spaces and unpadded day and month are accepted, while
    // dateText pads both to two digits.
    EXPECT_EQ(parseDate(QStringLiteral(" 5-3-2023 ")), QDate(2023, 3, 5));
    EXPECT_EQ(parseDate(QStringLiteral("31-12-1999")), QDate(1999, 12, 31));
    // A day that does not exist, another field order, another separator and a two-digit year are
    // refused with an invalid QDate, not with an exception.
    for (const char* bad : {"31-02-2023", "2023-03-05", "05.03.2023", "05-03-23", "", "abc"})
        EXPECT_FALSE(parseDate(QString::fromLatin1(bad)).isValid()) << bad;
    // The hour is not padded, but minutes and seconds are.
    EXPECT_EQ(timeText(QTime(7, 5, 9)), QStringLiteral("7:05:09"));
    EXPECT_EQ(timeText(QTime(17, 45, 0)), QStringLiteral("17:45:00"));
    EXPECT_EQ(dateTimeText(QDateTime(QDate(2024, 1, 2), QTime(8, 0, 1))),
              QStringLiteral("02-01-2024 8:00:01"));
}

TEST(Formats, DelphiDateTime)
{
    EXPECT_EQ(zeroDate(), QDate(1899, 12, 30));
    struct Case { double value; QDateTime when; };
    // The whole part counts days from 30 December 1899 and the fraction is the time of day, which
    // runs forward even when the value is negative. So -1.25 is one day back, 29 December, plus a
    // quarter of a day: 06:00, not 18:00 on the 28th.
    const Case cases[] = {
        {0.0, QDateTime(QDate(1899, 12, 30), QTime(0, 0))},
        {45000.0, QDateTime(QDate(2023, 3, 15), QTime(0, 0))},
        {45000.75, QDateTime(QDate(2023, 3, 15), QTime(18, 0))},
        {2.0, QDateTime(QDate(1900, 1, 1), QTime(0, 0))},
        {-1.25, QDateTime(QDate(1899, 12, 29), QTime(6, 0))},
        {-36522.5, QDateTime(QDate(1800, 1, 1), QTime(12, 0))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(fromDelphiDateTime(c.value), c.when);
        EXPECT_DOUBLE_EQ(toDelphiDateTime(c.when), c.value);
    }
    // A fraction a hair below midnight rounds into the next day.
    EXPECT_EQ(fromDelphiDateTime(45000.9999999999), QDateTime(QDate(2023, 3, 16), QTime(0, 0)));
    // Milliseconds must survive the trip through a double. Near day 48000 neighbouring doubles lie
    // about 7e-12 days apart, while a millisecond is about 1.2e-8 days, so rounding to the nearest
    // millisecond recovers it.
    const QDateTime precise(QDate(2031, 7, 4), QTime(13, 14, 15, 678));
    EXPECT_EQ(fromDelphiDateTime(toDelphiDateTime(precise)), precise);
    // The invalid cases are not symmetric: NaN gives an invalid date and time, but an invalid date
    // and time gives 0.0, which reads back as 30 December 1899.
    EXPECT_FALSE(fromDelphiDateTime(std::nan("")).isValid());
    EXPECT_EQ(toDelphiDateTime(QDateTime()), 0.0);
}

// Halves go away from zero and are judged on the decimal text, not on the binary value: 2.675 is
// stored a little below the half and still shows as 2,68. A value that rounds to zero loses its
// minus, so -0.004 shows as 0,00.
TEST(Formats, FormatFloatTable)
{
    struct Case { const char* mask; double value; const char* expected; };
    // Sections after a semicolon serve negative values, then zero. A negative value that its own
    // section rounds to zero counts as zero: -0.001 with "0.0000;(0.00)" becomes 0,0000 through
    // the first section, and with a third section it becomes nil. An empty second section falls
    // back to the first with a minus sign, so -2 gives -2,00.
    const Case cases[] = {
        {"#,##0.00", 1234567.891, "1.234.567,89"},
        {"#,##0.00", -1234.5, "-1.234,50"},
        {"#,##0.00", 0, "0,00"},
        {"#,##0.00", 2.675, "2,68"},
        {"#,##0.00", 1.005, "1,01"},
        {"#,##0.00", -0.004, "0,00"},
        {"#,##0.00", 999.995, "1.000,00"},
        {"#,##0.00", 0.1 + 0.2, "0,30"},
        {"0.0000", 1.23456, "1,2346"},
        {"0.0000", -0.00005, "-0,0001"},
        {"#,##0", 1234567.5, "1.234.568"},
        {"#,##0", -999.5, "-1.000"},
        {"#,##0", 12, "12"},
        {"0.00", 1234.5, "1234,50"},
        {"0.00", 0.125, "0,13"},
        {"#,##0.0000", 9876543.21, "9.876.543,2100"},
        {"0", 2.5, "3"},
        {"0", -2.5, "-3"},
        {"0", 0.4, "0"},
        {"00", 5, "05"},
        {"00", 123, "123"},
        {"000", 7, "007"},
        {"#", 0, ""},
        {"0.##", 1.5, "1,5"},
        {"0.##", 2, "2"},
        {"0.0#", 2, "2,0"},
        {"#,##0.00 'den'", 1500, "1.500,00 den"},
        {"\"EUR \"0.00", 3, "EUR 3,00"},
        {"0.00;(0.00)", -5, "(5,00)"},
        {"0.00;(0.00)", 5, "5,00"},
        {"0.00;(0.00)", -0.001, "0,00"},
        {"0.0000;(0.00)", -0.001, "0,0000"},
        {"0.00;(0.00);'nil'", 0, "nil"},
        {"0.00;(0.00);'nil'", -0.001, "nil"},
        {"0.00;;'nil'", -2, "-2,00"},
        {"#,##0.00", 123456789012.34, "123.456.789.012,34"},
        {"", 1.5, "1,5"},
        {"", -0.25, "-0,25"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.mask << " / " << c.value);
        EXPECT_EQ(formatFloat(QString::fromUtf8(c.mask), c.value), QString::fromUtf8(c.expected));
    }
}

TEST(Formats, FormatFloatSeparatorsAndRefusals)
{
    // In the mask the comma marks grouping and the point marks decimals, whatever characters are
    // passed for the output. The first character passed separates thousands, the second decimals.
    EXPECT_EQ(formatFloat(QStringLiteral("#,##0.00"), 1234567.891, u'.', u','),
              QStringLiteral("1.234.567,89"));
    EXPECT_EQ(formatFloat(QStringLiteral("#,##0.00"), -1234.5, u' ', u','), QStringLiteral("-1 234,50"));
    // Values without digits skip the mask and come out as fixed words.
    EXPECT_EQ(formatFloat(QStringLiteral("0.00"), std::nan("")), QStringLiteral("NAN"));
    EXPECT_EQ(formatFloat(QStringLiteral("0.00"), -INFINITY), QStringLiteral("-INF"));
    // An exponent, an unquoted letter or a second decimal point in the mask throws instead of
    // giving partly formatted text.
    EXPECT_THROW(formatFloat(QStringLiteral("0.00E+00"), 1.0), KovraError);
    EXPECT_THROW(formatFloat(QStringLiteral("0x0"), 1.0), KovraError);
    EXPECT_THROW(formatFloat(QStringLiteral("0.0.0"), 1.0), KovraError);
}

TEST(Formats, RegionalFormFollowsTheWorkstation)
{
    // A new workstation is Macedonian.
    const FormatSettings macedonian;
    EXPECT_EQ(formatSettings(), macedonian);
    // Currency and double arguments both follow the shared separators when none are passed.
    EXPECT_EQ(formatFloat(QStringLiteral("#,##0.00"), Currency::fromString(QStringLiteral("2124"))),
              QStringLiteral("2.124,00"));
    EXPECT_EQ(shortDateText(QDate(2026, 12, 31)), QStringLiteral("31.12.2026"));
    EXPECT_EQ(macedonian.dateSeparator(), u'.');

    // Another form, then back.
    FormatSettings english;
    english.decimalSeparator = u'.';
    english.thousandSeparator = u',';
    english.shortDateFormat = QStringLiteral("MM/dd/yyyy");
    // Takes effect at once for later calls that name no separators.
    setFormatSettings(english);
    EXPECT_EQ(formatFloat(QStringLiteral("#,##0.00"), 2124.0), QStringLiteral("2,124.00"));
    EXPECT_EQ(formatFloat(QStringLiteral("#,##0.00"), Currency::fromString(QStringLiteral("-2124.5"))),
              QStringLiteral("-2,124.50"));
    EXPECT_EQ(shortDateText(QDate(2026, 12, 31)), QStringLiteral("12/31/2026"));
    // Only shortDateFormat was changed to a form with slashes, so dateSeparator must be derived
    // from that format.
    EXPECT_EQ(english.dateSeparator(), u'/');
    // Explicit separators win over the workstation's.
    EXPECT_EQ(formatFloat(QStringLiteral("#,##0.00"), 2124.0, u' ', u','), QStringLiteral("2 124,00"));
    // Without this, later tests in the same process that expect 1.234,56 would get the English
    // separators.
    setFormatSettings(macedonian);
    EXPECT_EQ(formatFloat(QStringLiteral("#,##0.00"), 2124.0), QStringLiteral("2.124,00"));
}

TEST(Formats, RegionalFormReadFromTheSettings)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    struct Case {
        const char* decimal;
        const char* thousands;
        const char* date;
        char16_t wantDecimal;
        char16_t wantThousands;
        const char* wantDate;
    } const cases[] = {
        {"", "", "", u',', u'.', "dd.MM.yyyy"},
        {".", ",", "dd/MM/yyyy", u'.', u',', "dd/MM/yyyy"},
        {".", "'", "yyyy-MM-dd", u'.', u'\'', "yyyy-MM-dd"},
        {",", ",", "", u',', u'.', "dd.MM.yyyy"},        // the same separator twice: the default
        {"5", "-", "", u',', u'.', "dd.MM.yyyy"},        // a digit or a sign: the default
        {"..", ",,", "dd.MM", u',', u'.', "dd.MM.yyyy"},  // more than one character; no year
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.decimal << " " << c.thousands << " " << c.date);
        // Each row gets a new Settings aimed at a file that this test does not create, so no row
        // sees values from the row before.
        Settings settings;
        settings.setPath(dir.filePath(QStringLiteral("kovra.conf")));
        settings.setValue(QStringLiteral("format.decimal"), QString::fromLatin1(c.decimal));
        settings.setValue(QStringLiteral("format.thousands"), QString::fromLatin1(c.thousands));
        settings.setValue(QStringLiteral("format.date"), QString::fromLatin1(c.date));
        const FormatSettings f = FormatSettings::read(settings);
        EXPECT_EQ(f.decimalSeparator, QChar(c.wantDecimal));
        EXPECT_EQ(f.thousandSeparator, QChar(c.wantThousands));
        EXPECT_EQ(f.shortDateFormat, QString::fromLatin1(c.wantDate));
    }
}

TEST(Formats, ParseNumberTable)
{
    struct Case { const char* text; bool ok; double value; };
    // When both separators occur, the last one is the decimal sign, so 1.234,56 and 1,234.56 give
    // the same number. One kind that repeats is grouping, as in 1.234.567, and in 12.5 or 12,5 the
    // single separator is decimal. Mixed-up groups, inner spaces, exponents and a sign or
    // separator without digits are refused.
    const Case cases[] = {
        {"1.234,56", true, 1234.56},  {"1,234.56", true, 1234.56},  {"12,5", true, 12.5},
        {"12.5", true, 12.5},         {"-12,5", true, -12.5},       {"+3", true, 3},
        {" 42 ", true, 42},           {"1.234.567", true, 1234567}, {"1,234,567.5", true, 1234567.5},
        {"1.234.567,5", true, 1234567.5}, {",5", true, 0.5},        {"5,", true, 5},
        {"0", true, 0},               {"abc", false, 0},            {"", false, 0},
        {"-", false, 0},              {"1,2.3,4", false, 0},        {"12a", false, 0},
        {"1 234", false, 0},          {"1e5", false, 0},            {"1..2", false, 0},
        {"--1", false, 0},            {",", false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Starts as the opposite of the expected result, so the check fails if parseNumber leaves
        // the flag untouched in either outcome.
        bool ok = !c.ok;
        EXPECT_EQ(parseNumber(QString::fromUtf8(c.text), &ok), c.value);
        EXPECT_EQ(ok, c.ok);
        // string2curr gets no flag here, so refused text and a real zero both come back as 0.
        EXPECT_EQ(string2curr(QString::fromUtf8(c.text)), c.value);
    }
}
