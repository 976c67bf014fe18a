// The derived figures of work orders: quantity from the norm, pieces of a
// textile order, values, markup, coverage and the euro figures.

#include "core/settings.h"
#include "production/rules.h"

#include <gtest/gtest.h>

namespace kovra::production {
namespace {

Currency c(const char* v) { return Currency::fromString(QString::fromLatin1(v)); }

struct QuantityCase {
    const char* name;
    MaterialQuantities line;
    const char* plankol;
    const char* kol;
    const char* kol2;
    const char* kol1;
};

TEST(ProductionRules, QuantityOfAMaterialLine)
{
    // The inner braces hold the norm, the reserve in per cent, the whole-units mark, the
    // fixed-total mark, the pieces, then kol and kol2. First row: 0.3 × 100 = 30, with 5 % 31.5,
    // whole 32. With pieces the result goes to kol2 and kol stays as it was: 2 × 12 × 1.1 = 26.4.
    // The fixed total works backwards to the norm: 50 / 20 / 1.25 = 2.
    const QuantityCase cases[] = {
        {"reserve, whole units", {c("0.3"), c("5"), true, false, 0, c("1"), c("0")}, "100", "32", "0", "0.3"},
        {"four-decimal norm", {c("0.3002"), c("0"), false, false, 0, c("1"), c("0")}, "100", "30.02", "0", "0.3002"},
        {"four-decimal norm, whole", {c("0.3002"), c("0"), true, false, 0, c("1"), c("0")}, "100", "30", "0", "0.3002"},
        {"pieces of designs", {c("2"), c("10"), false, false, 12, c("7"), c("0")}, "100", "7", "26.4", "2"},
        {"pieces, whole units", {c("2"), c("10"), true, false, 12, c("7"), c("0")}, "100", "7", "27", "2"},
        {"nothing planned", {c("2"), c("0"), false, false, 0, c("9"), c("5")}, "0", "9", "0", "2"},
        {"fixed total", {c("9"), c("25"), false, true, 20, c("1"), c("50")}, "100", "1", "50", "2"},
    };
    for (const QuantityCase& k : cases) {
        // smetajPotkol writes its results into its argument, so each case works on a copy.
        MaterialQuantities q = k.line;
        smetajPotkol(q, c(k.plankol));
        EXPECT_EQ(q.kol, c(k.kol)) << k.name;
        EXPECT_EQ(q.kol2, c(k.kol2)) << k.name;
        EXPECT_EQ(q.kol1, c(k.kol1)) << k.name;
    }
}

TEST(ProductionRules, WholeUnitsAndCountedUnits)
{
    // A fraction below 0.05 is dropped; from 0.05 on it counts as one more unit.
    EXPECT_EQ(wholeUnits(c("2.04")), c("2"));
    EXPECT_EQ(wholeUnits(c("2.05")), c("3"));
    EXPECT_EQ(wholeUnits(c("3")), c("3"));
    EXPECT_TRUE(countedUnit(QStringLiteral("ком")));
    EXPECT_TRUE(countedUnit(QStringLiteral("бр.")));
    EXPECT_TRUE(countedUnit(QStringLiteral("пар")));
    EXPECT_FALSE(countedUnit(QStringLiteral("kg")));
}

TEST(ProductionRules, ValuesMarkupAndAgreedValue)
{
    // 1.5 × 300 × 10 = 4500: the half in 10.5 does not count.
    EXPECT_EQ(labourValue(c("1.5"), c("300"), c("10.5")), c("4500"));
    EXPECT_EQ(markup(12345, 4500, 0, 10), 1684);   // 1,684.5 to the even neighbour
    EXPECT_EQ(markup(12355, 4500, 0, 10), 1686);   // 1,685.5 up to the even one
    EXPECT_EQ(agreedValue(c("12.5"), c("3")), 38); // 37.5 to even
    EXPECT_EQ(materialValue(c("2.5"), c("3.3333")), c("8.3332"));   // 8.33325 to even
    const OrderValues v{100, 50, 25, 10, 200};
    // 100 + 50 + 25 + 10 = 185, and the last figure less that sum leaves 15.
    EXPECT_EQ(v.vkupno(), 185);
    EXPECT_EQ(v.razlika(), 15);
}

TEST(ProductionRules, CoverageOfAMaterialLine)
{
    EXPECT_EQ(coverageStatus(c("10"), c("3"), c("1")), 1);
    EXPECT_EQ(coverageStatus(c("10"), c("4"), c("1")), 2);
    EXPECT_EQ(coverageStatus(c("10"), c("9"), c("1")), 3);
    // With nothing needed the status is 0, whatever the other two figures are.
    EXPECT_EQ(coverageStatus(c("0"), c("9"), c("1")), 0);
    EXPECT_EQ(productsCovered(c("1"), c("0"), c("40"), c("0"), c("100")), 40);
    EXPECT_EQ(productsCovered(c("0.2"), c("0"), c("50"), c("0"), c("100")), 100);   // 250 capped at the order
    EXPECT_EQ(productsCovered(c("1"), c("25"), c("50"), c("0"), c("100")), 40);     // the reserve divides
    EXPECT_EQ(productsCovered(c("0"), c("0"), c("50"), c("0"), c("100")), 0);
    EXPECT_EQ(missing(c("10"), c("1"), c("4")), c("5"));
    // 8 + 4 exceed the 10 needed, so the shortage stops at 0 and does not become -2.
    EXPECT_EQ(missing(c("10"), c("8"), c("4")), c("0"));
}

TEST(ProductionRules, PiecesOfDesignsByMask)
{
    const QList<Design> designs{{1, {5, 6, 7, 8}}, {2, {11, 12, 13, 14}}};
    // Each design takes 36 positions of the mask, so design 2 begins at index 36.
    QString mask(72, u'0');
    mask[2] = u'1';    // position 3: design 1, size 3
    mask[37] = u'1';   // position 38: design 2, size 2
    EXPECT_EQ(vleguvaVo(mask, c("100"), 3, designs), 7 + 12);
    // Without a mask the whole quantity counts, with its fraction cut.
    EXPECT_EQ(vleguvaVo(QString(), c("10.5"), 3, designs), 10);
    EXPECT_EQ(vleguvaVo(QStringLiteral("0001"), c("10"), 3, designs), 0);   // beyond the sizes in use
    EXPECT_EQ(vleguvaVo(QStringLiteral("1"), c("10"), 3, designs), 5);      // a short mask counts the rest unmarked
}

TEST(ProductionRules, OrderCodeAndEuro)
{
    EXPECT_EQ(orderCode(7, 2025, QStringLiteral("S")), QStringLiteral("7-25S"));
    EXPECT_EQ(orderCode(15, 2024, QStringLiteral("RN")), QStringLiteral("15-24RN"));
    // This result holds at the rate of 61.5, which must be in force before the next line changes
    // it.
    EXPECT_EQ(inEuro(c("61500")), c("1000"));
    core::Settings::instance().setValue(QStringLiteral("money.fixed_eur_rate"), QStringLiteral("61.7"));
    EXPECT_EQ(inEuro(c("617")), c("10"));
    // The settings outlive the test, so the rate is put back for the tests that run after it.
    core::Settings::instance().setValue(QStringLiteral("money.fixed_eur_rate"), QStringLiteral("61.5"));
}

} // namespace
} // namespace kovra::production
