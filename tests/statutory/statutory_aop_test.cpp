// The formula language over the fixture's journal, year end 31 December:
// the account operands with their letters, numbers and brackets, the
// previous year, totals over the first calculation and finals over the
// saved values.

#include "statutory_fixture.h"

using namespace kovra;
using test::db;
using statutory::AopError;

namespace {

class AopTest : public test::StatutoryTestBase {
protected:
    void SetUp() override
    {
        StatutoryTestBase::SetUp();
        set450();
        accounts.prvRefresh(450);
    }
};

TEST_F(AopTest, AccountFormulasReadTheYearsBalances)
{
    const statutory::AopEngine e = dm.engine();
    struct Case {
        const char* formula;
        qint64 parsiraj;    // first calculation, level 1
        qint64 parsiraj3;
    } cases[] = {
        {"120", 1300, 1300},        // 1,300.40 over every voucher
        {"120d", 1500, 1500},
        {"120p", 200, 200},
        {"120D", 500, 500},         // without the opening voucher
        {"[120x]", 1000, 1000},     // the opening voucher only
        {"74Y-74X", 500, 500},      // without the closing voucher
        {"74", 0, 0},
        {"1d", 0, 0},               // a one-character prefix
        {"D", 1201, 1201},          // every line outside the opening voucher
        {"0.5*120", 650, 650},
        {"1,5*120", 0, 0},          // read as 15*120: group 15 has no lines
        {"[1,5]*120", 1951, 1951},
        {"[#120]", 800, 800},       // last year's balance
        {"#120", 1300, 800},        // "#" counts only in the third evaluator
        {"120x", 1000, 1300},       // x is no operand letter of the third
        {"[2.5]", 2, 2},            // halves to even
        {"[3.5]", 4, 4},
        {"1200", 1300, 1300},       // a longer prefix is summed directly
        {"120+790", 800, 800},      // a negative amount after a plus: +-500.4
        {"", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.formula);
        EXPECT_EQ(e.parsiraj(1, QString::fromUtf8(c.formula), {}).value, c.parsiraj);
        EXPECT_EQ(e.parsiraj3(QString::fromUtf8(c.formula)), c.parsiraj3);
    }
    EXPECT_EQ(e.parsiraj(1, QStringLiteral("120-74Y"), {}).presmetka, QStringLiteral("1300.4-500.4"));
}

// A year end on a month's last day reads the journal's monthly balances and
// the closing voucher's own lines; any other day reads the lines up to it.
// Both give what the lines give.
TEST_F(AopTest, TheYearEndDateBoundsTheBalancesWhicheverWayTheyAreRead)
{
    struct Case {
        QDate yearEnd;
        qint64 v120, v74, v74Y;
    } cases[] = {
        {QDate(2025, 12, 31), 1300, 0, 500},
        {QDate(2025, 12, 30), 1300, -500, 500},   // before the closing voucher
        {QDate(2025, 4, 30), 1300, -500, 500},
        {QDate(2025, 4, 19), 1500, -500, 500},    // before the payment of 20 April
        {QDate(2025, 2, 28), 1000, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.yearEnd.toString(Qt::ISODate).toStdString());
        dm.yearEnd = [d = c.yearEnd] { return d; };
        accounts.prvRefresh(450);
        const statutory::AopEngine e = dm.engine();
        EXPECT_EQ(e.parsiraj(1, QStringLiteral("120"), {}).value, c.v120);
        EXPECT_EQ(e.parsiraj(1, QStringLiteral("74"), {}).value, c.v74);
        EXPECT_EQ(e.parsiraj(1, QStringLiteral("74Y"), {}).value, c.v74Y);
        EXPECT_EQ(e.parsiraj(1, QStringLiteral("[#120]"), {}).value, 800);
    }
}

TEST_F(AopTest, TotalsReadTheFirstCalculationAndFinalsTheSavedValues)
{
    // 201 = 120 (1,300), 223 = 74Y (500) from the preparation.
    ASSERT_EQ(first(201), 1300);
    ASSERT_EQ(first(223), 500);
    const statutory::AopEngine e = dm.engine();
    EXPECT_EQ(e.parsiraj(2, QStringLiteral("201+223"), {}).value, 1800);
    EXPECT_EQ(e.parsiraj(2, QStringLiteral("[201]+[223]"), {}).value, 1800);
    EXPECT_EQ(e.parsiraj(2, QStringLiteral("201+999"), {}).value, 1300);   // a missing position reads 0
    EXPECT_EQ(e.parsiraj(2, QStringLiteral("223"), QStringLiteral("isp")).value, 0);
    EXPECT_EQ(first(250), 1800);
    EXPECT_THROW(e.parsiraj(2, QStringLiteral("201d"), {}), AopError);
    EXPECT_THROW(e.parsiraj(1, QStringLiteral("120/0"), {}), AopError);
    EXPECT_THROW(e.parsiraj(1, QStringLiteral("[3000000000.0]"), {}), AopError);   // beyond a whole-number column

    // Finals: 201 and 223 saved as -2 and -3 in both years.
    db().exec(data::Sql("update xml02 set tekovna3=?, minata3=? where kcg=? and aop=201 and isp=''", {-2, -2, shell.scope().kcg()}));
    db().exec(data::Sql("update xml02 set tekovna3=?, minata3=? where kcg=? and aop=223 and isp=''", {-3, -3, shell.scope().kcg()}));
    data::reopen(dm.Qxml02a, {{"kcg", shell.scope().kcg()}});
    const statutory::AopEngine f = dm.engine();
    const statutory::FinalResult kept = f.parsiraj2(QStringLiteral("201+223"), {}, false);
    EXPECT_EQ(kept.tekovna3, -5);
    EXPECT_EQ(kept.minata3, -5);
    const statutory::FinalResult zero = f.parsiraj2(QStringLiteral("201+223"), {}, true);
    EXPECT_EQ(zero.tekovna3, 0);
    EXPECT_EQ(zero.minata3, 0);
}

TEST_F(AopTest, AFinalThatStopsLeavesTheRowAsItWas)
{
    data::Query& q = dm.Qxml02;
    ASSERT_TRUE(q.locate(QStringLiteral("aopisp"), QStringLiteral("250")));
    db().exec(data::Sql("update xml01 set formula2='201/0' where knig=? and aop=250", {Knig}));
    data::reopen(dm.Qxml01, {});
    ASSERT_TRUE(q.locate(QStringLiteral("aopisp"), QStringLiteral("250")));
    EXPECT_THROW(accounts.parsiraj2(2), statutory::AnnualError);
    EXPECT_EQ(count("select count(*) from xml02 where tekovna3<>0 or minata3<>0"), 0);
    EXPECT_FALSE(q.updatesPending());

    db().exec(data::Sql("update xml01 set formula2='201+223' where knig=? and aop=250", {Knig}));
    db().exec(data::Sql("update xml02 set tekovna3=7 where aop=201"));
    data::reopen(dm.Qxml01, {});
    ASSERT_TRUE(q.locate(QStringLiteral("aopisp"), QStringLiteral("250")));
    accounts.parsiraj2(2);
    EXPECT_EQ(count("select tekovna3 from xml02 where aop=250"), 7);
}

} // namespace
