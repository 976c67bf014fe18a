/*
 * Pins down the arithmetic of the scheme formulas, from letters to a rounded amount. konvertirajf2
 * turns a formula into plain text by putting amounts in place of letters, and evaluate or
 * Calculate then works that text out; formulaAmount does both in one call. Because the
 * substitution can leave gaps and doubled signs, the evaluator has to accept incomplete
 * expressions, and the cases fix what each of them yields. Division by zero is the error that the
 * tests expect to be thrown.
 */
#include "ledger/posting/formula.h"

#include <gtest/gtest.h>

using namespace kovra::ledger;
using kovra::core::Currency;

namespace {

// Reads the decimal text directly, so expected values do not pass through a double.
Currency amount(const char* text) { return Currency::fromString(QString::fromLatin1(text)); }

struct Case {
    const char* expression;
    int decimals;
    const char* expected;
};

class CalculateCases : public ::testing::TestWithParam<Case> {};

TEST_P(CalculateCases, GivesTheRuleResult)
{
    const Case c = GetParam();
    EXPECT_EQ(Calculate(QString::fromUtf8(c.expression), c.decimals), QString::fromLatin1(c.expected))
        << c.expression;
}

// Operators of equal rank go from left to right: 100/8/5 is 12.5/5 = 2.5, and the result rounds
// halves away from zero to 3, as -2.5 does to -3. An operator without a right operand is dropped,
// except a division, and an unmatched closing bracket ends the expression. A result rounded to
// zero loses its minus sign.
INSTANTIATE_TEST_SUITE_P(Rule, CalculateCases, ::testing::Values(
    Case{"2+3*4", 0, "14"},
    Case{"(2+3)*4", 0, "20"},
    Case{"10-4-3", 0, "3"},
    Case{"100/8/5", 0, "3"},
    Case{"-5+2", 0, "-3"},
    Case{"3*-2", 0, "-6"},
    Case{"3--2", 0, "5"},
    Case{"--5", 0, "5"},
    Case{"7/2", 0, "4"},
    Case{"-7/2", 0, "-4"},
    Case{"100+", 0, "100"},
    Case{"100*+", 0, "100"},
    Case{"100+-*", 0, "100"},
    Case{"(1+2", 0, "3"},
    Case{"1+2)*5", 0, "3"},
    Case{"100*", 0, "100"},
    Case{"100--5", 0, "105"},
    Case{"1 000", 0, "1000"},
    Case{"10/3", 2, "3.33"},
    Case{"", 0, "0"},
    Case{"1.2.3", 1, "1.2"},
    Case{"1,5", 1, "1.0"},
    Case{"2*x+1", 0, "0"},        // an unknown character is a 0 factor and ends the expression
    Case{"+7", 0, "7"},
    Case{"-0.4", 0, "0"},
    Case{"2.5", 0, "3"},
    Case{"-2.5", 0, "-3"},
    Case{"1.005*1000", 0, "1005"}));

TEST(Calculate, CommaIsTheDecimalSignWhenTheWorkstationWritesOne)
{
    EXPECT_EQ(Calculate(QStringLiteral("1,5*2"), 1, true), QStringLiteral("3.0"));
    // Without the flag the comma and the digits after it are passed over as part of the number, so
    // this is 1*2 and not 1.5*2.
    EXPECT_EQ(Calculate(QStringLiteral("1,5*2"), 1, false), QStringLiteral("2.0"));
}

TEST(Evaluate, ExactSumsAndFourDecimalProductsHalfToEven)
{
    // Each product and quotient is cut to four decimals before the next step, so 1/3 is 0.3333 and
    // times 3 gives 0.9999. Halves go to the even digit here, unlike the final rounding in
    // Calculate: 0.00005 becomes 0, 0.00015 becomes 0.0002. The last case has more digits than a
    // double can hold.
    struct { const char* expression; const char* value; } cases[] = {
        {"0.1+0.2-0.3", "0"},
        {"1/3*3", "0.9999"},                                  // the quotient keeps four decimals
        {"0.0001*0.5", "0"}, {"0.0003*0.5", "0.0002"},        // halves to even
        {"0.00005+0", "0"}, {"0.00015+0", "0.0002"},          // written with more decimals
        {"99999999999999.9999-0.0001", "99999999999999.9998"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(evaluate(QString::fromLatin1(c.expression)), amount(c.value)) << c.expression;
}

TEST(Calculate, DivisionByZeroIsAClearError)
{
    // A missing divisor counts as zero, so "100/" fails where "100*" gives 100. The message must
    // quote the expression, which lets the user find the formula at fault.
    for (const char* e : {"100/", "5/0", "0/0", "1/(2-2)"}) {
        try {
            evaluate(QString::fromLatin1(e));
            ADD_FAILURE() << e << " did not fail";
        } catch (const FormulaError& err) {
            EXPECT_TRUE(err.text().contains(QStringLiteral("нула"))) << e;
            EXPECT_TRUE(err.text().contains(QString::fromLatin1(e))) << e;
        }
    }
}

VariableTable table()
{
    VariableTable t;
    // A is added twice to show that the first entry wins: 999 must not turn up in a result. B has
    // no amount at all, which is not the same as zero, since it leaves no digit in the text.
    t.add({QStringLiteral("A"), {}, {}, amount("100")});
    t.add({QStringLiteral("B"), {}, {}, std::nullopt});
    t.add({QStringLiteral("C"), {}, {}, amount("-5")});
    t.add({QStringLiteral("d"), {}, {}, amount("12.5")});
    t.add({QStringLiteral("A"), {}, {}, amount("999")});
    t.add({QStringLiteral("_"), {}, {}, amount("7")});
    return t;
}

TEST(Konvertirajf2, ReplacesLettersByTheirAmounts)
{
    const VariableTable t = table();
    struct { const char* formula; const char* text; const char* value; } cases[] = {
        {"A*B", "100*", "100"},          // a missing amount leaves an empty place
        {"A-C", "100--5", "105"},        // a negative amount after a minus
        {"(A+d)*2", "(100+12.5)*2", "225"},
        {"a+A", "+100", "100"},          // case matters: no variable "a"
        {"X+A", "+100", "100"},          // a letter without a variable disappears
        {"A/_", "100/7", "14"},          // the characters between Z and a count as letters
        {"[A]", "100", "100"},           // '[' and ']' lie in that range too and vanish
        {"A#1", "100#1", "100"},         // anything else is copied and ends the expression
    };
    for (const auto& c : cases) {
        const QString text = konvertirajf2(QString::fromLatin1(c.formula), t);
        EXPECT_EQ(text, QString::fromLatin1(c.text)) << c.formula;
        EXPECT_EQ(Calculate(text, 0), QString::fromLatin1(c.value)) << c.formula;
    }
}

TEST(Konvertirajf2, AmountTextHasEveryDigit)
{
    // The text is parsed again by the evaluator, so it must keep all decimals and have no
    // exponent, and zero must not carry a minus.
    EXPECT_EQ(amountText(amount("1234567.25")), QStringLiteral("1234567.25"));
    EXPECT_EQ(amountText(amount("0.1") + amount("0.2")), QStringLiteral("0.3"));
    EXPECT_EQ(amountText(-amount("0")), QStringLiteral("0"));
    EXPECT_EQ(amountText(amount("-12.5")), QStringLiteral("-12.5"));
    EXPECT_EQ(amountText(amount("-99999999999999.9999")), QStringLiteral("-99999999999999.9999"));
}

TEST(FormulaAmount, EmptyCellIsZeroWithoutEvaluation)
{
    const VariableTable t = table();
    EXPECT_EQ(formulaAmount(QString(), t), Currency());
    // 100*12.5/100 is 12.5, and the amount is rounded to a whole unit, hence 13.
    EXPECT_EQ(formulaAmount(QStringLiteral("A*d/100"), t), amount("13"));
}

} // namespace
