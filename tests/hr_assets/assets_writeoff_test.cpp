/*
 * Checks how writing off part or all of an asset is calculated, in three ways: day by day with
 * separate ABT rows, through a scaled depreciation run that leaves an AMO row, and by whole
 * months. Each test adds a write-off movement to the same asset W, hands its id to one of the
 * calculations and reads the movements back from the service. The calculation fills in the
 * movement's own amounts, so the tests compare cost, depreciation and base as one short text. The
 * last tests hold the refusal and the cases in which nothing may change.
 */
#include "assets_fixture.h"

using namespace kovra;
using core::Currency;
using hr_assets::FixedAssets;
using test::db;

namespace {

// Asset W: 10 pieces bought before the year for 100,000, depreciated 40,000
// before the year, 10 % a year.
class WriteOffTest : public test::AssetsTestBase {
protected:
    // After the kind, move() takes the cost, the depreciation, the pieces in and the pieces out. A
    // tail of 0, 0, 0, 4 is therefore a write-off of 4 pieces whose amounts are left to the
    // calculation.
    void SetUp() override
    {
        AssetsTestBase::SetUp();
        group(QStringLiteral("01"), QStringLiteral("Опрема"), "10");
        asset(QStringLiteral("W"), "10", 10);
        move(QStringLiteral("W"), QDate(2023, 1, 10), QStringLiteral("NAB"), 100000, 0, 10);
        move(QStringLiteral("W"), QDate(2024, 12, 31), QStringLiteral("AMO"), 0, 40000);
    }

    // Reads the movement again by its id, because the calculations change the stored row and not a
    // copy held by the test. An id that is not found gives a default Movement.
    static hr_assets::Movement movement(qint64 id)
    {
        for (const hr_assets::Movement& m : service().movements(QStringLiteral("W")))
            if (m.id == id)
                return m;
        return {};
    }
    // Cost, depreciation and base in whole units, so that the fractions left by dividing by 365 or
    // 12 do not matter.
    static QString summary(const hr_assets::Movement& m)
    {
        return QStringLiteral("%1/%2/%3")
            .arg(m.nabavna.roundToUnits())
            .arg(m.ispravka.roundToUnits())
            .arg(m.osnovica.roundToUnits());
    }
};

TEST_F(WriteOffTest, TheDailyCalculationWritesTheDepartingPartsDepreciationAndCost)
{
    const qint64 otp = move(QStringLiteral("W"), QDate(2025, 6, 30), QStringLiteral("OTP"), 0, 0, 0, 4);
    FixedAssets fa = service();
    fa.writeOffDaily(otp, QStringLiteral("10-0005"));
    // 100,000 × 10 % / 365 × 181 days × 4/10; the write-off takes 4/10 of the
    // cost and of the depreciation before the year, and the ABT row.
    EXPECT_EQ(rows(QStringLiteral("W"), QStringLiteral("ABT")), QStringList{"1984/40000 181 денови"});
    // The cost is 4/10 of 100,000. The depreciation is 4/10 of the earlier 40,000, which is
    // 16,000, plus the 1,984 of the ABT row, 17,984 together. Both are negative because they leave
    // the asset.
    EXPECT_EQ(summary(movement(otp)), QStringLiteral("-40000/-17984/100000"));
    for (const hr_assets::Movement& m : fa.movements(QStringLiteral("W")))
        if (m.dok == u"ABT") {
            EXPECT_EQ(m.opis, QStringLiteral("Амортизација на отпис (4)"));
            // The row stays without a voucher although one was passed to the calculation.
            EXPECT_TRUE(m.nalog.isEmpty());
        }
    // Run again: the same rows, not a second set.
    fa.writeOffDaily(otp, QStringLiteral("10-0005"));
    EXPECT_EQ(rows(QStringLiteral("W"), QStringLiteral("ABT")), QStringList{"1984/40000 181 денови"});
    const hr_assets::Asset a = card(QStringLiteral("W"));
    EXPECT_EQ(a.kol_otp, 4);
    EXPECT_EQ(a.nazaliha, 6);
    EXPECT_EQ(a.nabavna, Currency::fromUnits(60000));
    // This comes to 24,000, which is 6/10 of the opening 40,000: the 1,984 enters through the ABT
    // row and leaves again with the write-off.
    EXPECT_EQ(a.ispravka, Currency::fromUnits(40000 + 1984 - 17984));
}

TEST_F(WriteOffTest, TheDailyCalculationTakesAdditionsOfTheYearAndNeverMoreThanIsOnHand)
{
    // 2 more pieces bought on 1 March (59 days... to 30 June: 121 days).
    move(QStringLiteral("W"), QDate(2025, 3, 1), QStringLiteral("NAB"), 20000, 0, 2);
    // 15 pieces are asked for while only 10 + 2 are on hand, so the departing share has to stop at
    // the whole.
    const qint64 ott = move(QStringLiteral("W"), QDate(2025, 6, 30), QStringLiteral("OTT"), 0, 0, 0, 15,
                            QStringLiteral("10-0009"));
    service().writeOffDaily(ott, QStringLiteral("10-0005"));
    // All 10 pieces of the opening: F = 1 (181 days on 100,000); then all 12
    // pieces: the addition's 20,000 × 10 % / 365 × 121 days, F = 1 again.
    EXPECT_EQ(rows(QStringLiteral("W"), QStringLiteral("ABT")),
              (QStringList{"4959/100000 181 денови", "663/6630 121 денови"}));
    // The depreciation is 40,000 + 4,959 + 663 = 45,622, and the cost is the whole 100,000 +
    // 20,000.
    EXPECT_EQ(summary(movement(ott)), QStringLiteral("-120000/-45622/120000"));
    // The card keeps the 15 pieces as typed, although the amounts cover the 12 on hand.
    EXPECT_EQ(card(QStringLiteral("W")).kol_ott, 15);
}

TEST_F(WriteOffTest, TheScaledDailyRunGivesItsLastRowTheDepartingPart)
{
    const qint64 otp = move(QStringLiteral("W"), QDate(2025, 6, 30), QStringLiteral("OTP"), 0, 0, 0, 4,
                            QStringLiteral("10-0009"));
    db().exec("UPDATE clients SET ammd=1", {});   // the daily method whatever the client's
    service().writeOffDepreciation(otp, QStringLiteral("10-0005"));
    // 4,959 and 49,589 for the whole asset, 4/10 of them.
    const auto moves = service().movements(QStringLiteral("W"));
    std::vector<hr_assets::Movement> amo;
    // The opening row of 31 December 2024 is also an AMO, so the date is needed to pick out the
    // one made by this run.
    for (const auto& m : moves)
        if (m.dok == u"AMO" && m.data == QDate(2025, 6, 30))
            amo.push_back(m);
    ASSERT_EQ(amo.size(), 1u);
    // 4/10 of 4,959 is 1,984 and 4/10 of 49,589 is 19,836, both rounded.
    EXPECT_EQ(amo[0].ispravka, Currency::fromUnits(1984));
    EXPECT_EQ(amo[0].osnovica, Currency::fromUnits(19836));
    EXPECT_EQ(amo[0].kol2, 4);
    // The row takes the voucher of the write-off itself, 10-0009, and not the 10-0005 passed in.
    EXPECT_EQ(amo[0].nalog, QStringLiteral("10-0009"));
    EXPECT_EQ(amo[0].broj, QStringLiteral("181 Денови"));
}

TEST_F(WriteOffTest, TheMonthlyRecalculationCountsTheMonthFromItsFifteenth)
{
    struct Case {
        QDate date;
        const char* expected;   // nabavna/ispravka/osnovica
    };
    // The 4 pieces cost 40,000, which at 10 % a year is 333.33 a month. On 14 March two months
    // count, 667; on 15 March the third is added, 1,000; on 10 January there is none yet.
    for (const Case& c : {Case{QDate(2025, 3, 14), "-40000/667/40000"}, Case{QDate(2025, 3, 15), "-40000/1000/40000"},
                          Case{QDate(2025, 1, 10), "-40000/0/40000"}}) {
        SCOPED_TRACE(c.date.toString().toStdString());
        const qint64 otp = move(QStringLiteral("W"), c.date, QStringLiteral("OTP"), 0, 0, 0, 4);
        service().writeOffMonthly(otp);
        EXPECT_EQ(summary(movement(otp)), QLatin1String(c.expected));
        // The write-off is removed so that the next date starts again from the same 10 pieces.
        service().deleteMovement(otp);
    }
}

TEST_F(WriteOffTest, TheMonthlyRecalculationOfAFullyDepreciatedAssetTakesEqualCostAndDepreciation)
{
    // Together with the opening 40,000 this brings the depreciation to 100,000, equal to the cost.
    // Four of ten pieces then take 40,000 of each, and the months of the year add nothing.
    move(QStringLiteral("W"), QDate(2024, 12, 31), QStringLiteral("AMO"), 0, 60000);
    const qint64 otp = move(QStringLiteral("W"), QDate(2025, 5, 20), QStringLiteral("OTP"), 0, 0, 0, 4);
    service().writeOffMonthly(otp);
    EXPECT_EQ(summary(movement(otp)), QStringLiteral("-40000/-40000/40000"));
}

TEST_F(WriteOffTest, WithoutQuantitiesOnRecordTheMonthlyRecalculationChangesNothing)
{
    // With no pieces received on any row there is nothing to take a share of, so the calculation
    // has to refuse.
    db().exec("UPDATE osn_promet SET kol1=0", {});
    const qint64 otp = move(QStringLiteral("W"), QDate(2025, 5, 20), QStringLiteral("OTP"), -123, -45, 0, 4);
    try {
        service().writeOffMonthly(otp);
        // Reached only if nothing was thrown. The exception is caught by hand because its text is
        // checked as well.
        ADD_FAILURE() << "no refusal";
    } catch (const hr_assets::AssetError& e) {
        EXPECT_EQ(e.text(), QStringLiteral("Нема евиденција за количината за автоматска пресметка !"));
    }
    // The typed amounts survive the refusal, so it comes before anything is written.
    EXPECT_EQ(summary(movement(otp)), QStringLiteral("-123/-45/0"));
}

TEST_F(WriteOffTest, OnAnyOtherMovementNothingHappens)
{
    const qint64 nab = move(QStringLiteral("W"), QDate(2025, 5, 20), QStringLiteral("NAB"), 5000, 0, 4);
    // A write-off by its kind, but with no pieces, so there is no part to calculate.
    const qint64 empty = move(QStringLiteral("W"), QDate(2025, 5, 21), QStringLiteral("OTP"), 0, 0, 0, 0);
    FixedAssets fa = service();
    for (const qint64 id : {nab, empty}) {
        fa.writeOffDaily(id, {});
        fa.writeOffMonthly(id);
    }
    fa.writeOffDepreciation(nab, {});
    // Two movements from SetUp and the two added here: no ABT or AMO row was made.
    EXPECT_EQ(fa.movements(QStringLiteral("W")).size(), 4u);
    EXPECT_EQ(summary(movement(nab)), QStringLiteral("5000/0/0"));
}

} // namespace
