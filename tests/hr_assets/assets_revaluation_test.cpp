/*
 * Checks the revaluation of fixed assets by monthly coefficients. An asset with an opening balance
 * gets movements in the year, the service writes REV rows for a date, and those rows are read back
 * as cost/depreciation strings with their label. The cases cover which months count for which
 * amount, running twice, and removal by date.
 */
#include "assets_fixture.h"

using namespace kovra;
using core::Currency;
using test::db;

namespace {

// Coefficients of 1 % for January to June 2025, none later; the opening
// balance 100,000 / 30,000.
class RevaluationTest : public test::AssetsTestBase {
protected:
    void SetUp() override
    {
        AssetsTestBase::SetUp();
        group(QStringLiteral("01"), QStringLiteral("Опрема"), "10");
        for (int m = 1; m <= 6; ++m)
            db().exec(data::Sql("INSERT INTO osn_reval (godina, mesec, procent) VALUES (2025, ?, 1)", {m}));
        // A coefficient from the year before: if it counted, the opening balance would rise by 56
        // % and not by 6 %.
        db().exec("INSERT INTO osn_reval (godina, mesec, procent) VALUES (2024, 12, 50)", {});
        asset(QStringLiteral("R"));
        move(QStringLiteral("R"), QDate(2023, 5, 1), QStringLiteral("NAB"), 100000, 0, 1);
        move(QStringLiteral("R"), QDate(2024, 12, 31), QStringLiteral("AMO"), 0, 30000);
    }
    static int revalue() { return service().revalue(QStringLiteral("R"), QDate(2025, 6, 30), QStringLiteral("10-0005")); }
};

TEST_F(RevaluationTest, TheOpeningBalanceFromJanuaryAndEachMovementFromTheMonthAfterItsOwn)
{
    move(QStringLiteral("R"), QDate(2025, 3, 10), QStringLiteral("NAB"), 50000, 0, 1);
    move(QStringLiteral("R"), QDate(2025, 6, 5), QStringLiteral("NAB"), 7000, 0, 1);     // the run month: nothing
    EXPECT_EQ(revalue(), 2);
    // The months are added, not compounded: 6 % of 100000 and of 30000 gives 6000/1800. The March
    // purchase earns April to June, 3 % of 50000 = 1500.
    EXPECT_EQ(rows(QStringLiteral("R"), QStringLiteral("REV")), (QStringList{"6000/1800/0 12 мес", "1500/0/0 3-6"}));
    for (const hr_assets::Movement& m : service().movements(QStringLiteral("R")))
        if (m.dok == u"REV" && m.broj == u"12 мес") {
            EXPECT_EQ(m.procent, Currency::fromUnits(6));
            EXPECT_EQ(m.nalog, QStringLiteral("10-0005"));
            EXPECT_EQ(m.data, QDate(2025, 6, 30));
        }
    // Twice: one set.
    EXPECT_EQ(revalue(), 2);
    EXPECT_EQ(rows(QStringLiteral("R"), QStringLiteral("REV")).size(), 2);
    EXPECT_EQ(card(QStringLiteral("R")).nabavna, Currency::fromUnits(100000 + 50000 + 7000 + 6000 + 1500));
}

TEST_F(RevaluationTest, TheYearsDepreciationGoesWithTheOpeningBalanceWhenNothingElseIsRevalued)
{
    move(QStringLiteral("R"), QDate(2025, 3, 31), QStringLiteral("AMO"), 0, 5000);
    revalue();
    // The 5000 joins the opening depreciation for all six months: 6 % of 35000 = 2100. Counted
    // from April it would give 1950.
    EXPECT_EQ(rows(QStringLiteral("R"), QStringLiteral("REV")), QStringList{"6000/2100/0 12 мес"});
}

TEST_F(RevaluationTest, NoBalanceAndNoMovementGivesNoRowAndTheRemovalTakesTheDate)
{
    asset(QStringLiteral("EMPTY"));
    hr_assets::FixedAssets fa = service();
    EXPECT_EQ(fa.revalue(QStringLiteral("EMPTY"), QDate(2025, 6, 30), {}), 0);
    const hr_assets::BulkResult r = fa.revalueAll(QDate(2025, 6, 30), QStringLiteral("10-0005"));
    // Both assets are counted as processed, though EMPTY yields no row.
    EXPECT_EQ(r.assets, 2);
    EXPECT_EQ(r.rows, 1);
    // A run for another date leaves the June row standing, so the removal below still finds it.
    fa.revalue(QStringLiteral("R"), QDate(2025, 5, 31), {});
    EXPECT_EQ(fa.removeRevaluation(QDate(2025, 6, 30)), 1);
    EXPECT_EQ(rows(QStringLiteral("R"), QStringLiteral("REV")), QStringList{"5000/1500/0 12 мес"});
    EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM log_file WHERE aktivnost IN"
                          " ('Sproveduvanje na revalorizacija','Brisenje na Revalorizacija')", {})
                  .toInt(),
              2);
}

} // namespace
