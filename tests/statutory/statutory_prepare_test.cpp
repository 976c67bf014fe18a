// "Прв рефреш" as one scenario on the fixture's 450 set, a calculation that
// stops, and the decision on the year's result.

#include "statutory_fixture.h"

#include "ledger/reports/reps.h"
#include "statutory/printouts.h"
#include "support/ui_harness.h"

using namespace kovra;
using test::db;

namespace {

// The tests load the 450 set, run accounts.prvRefresh() and look at what it leaves: formula rows
// in xml01 per year, value rows in xml02 per client-year and a record in xml03. Changes are then
// made straight in the tables, and a further run shows what it keeps, restores, deletes or
// refuses.
class PrepareTest : public test::StatutoryTestBase {};

TEST_F(PrepareTest, FirstRefreshBuildsTheRowsOnceAndCleansThem)
{
    set450();
    // Last year's formula of 223.
    db().exec(data::Sql("insert into xml01 (knig, obrazec, godina, aop, isp, formula2) values (?, 450, ?, 223, '', '74Y-74X')",
                        {Knig, Godina - 1}));

    // No form set: a message, nothing created.
    db().exec(data::Sql("update clients set obrazec='' where knig=? and client=?", {Knig, Client}));
    // A client without a form set reads as 0, and the refresh must refuse that before its first
    // insert. The xml01 count is limited to 2025 because last year's row is already there.
    EXPECT_EQ(accounts.formSet(), 0);
    EXPECT_THROW(accounts.prvRefresh(accounts.formSet()), statutory::AnnualError);
    EXPECT_EQ(count("select count(*) from xml01 where godina=2025"), 0);
    EXPECT_EQ(count("select count(*) from xml02"), 0);
    EXPECT_EQ(count("select count(*) from xml03"), 0);

    db().exec(data::Sql("update clients set obrazec='450' where knig=? and client=?", {Knig, Client}));
    ASSERT_EQ(accounts.formSet(), 450);
    const statutory::Preparation p = accounts.prvRefresh(450);
    // Eight definitions; the one without a registry code keeps no row.
    EXPECT_EQ(p.formulasAdded, 7);
    // Formula rows and value rows are created in step, one of each per position that has a
    // registry code.
    EXPECT_EQ(p.valuesAdded, 7);
    EXPECT_EQ(count("select count(*) from xml01 where godina=2025"), 7);
    EXPECT_EQ(count("select count(*) from xml02"), 7);
    // The in-memory list still holds all eight definitions, while the formula dataset has only the
    // seven with a code.
    EXPECT_EQ(dm.Mxml0.recordCount(), 8);
    EXPECT_EQ(dm.Qxml01.recordCount(), 7);
    EXPECT_EQ(count("select count(*) from xml03 where znalog='90-0001' and meseci='12'"), 1);
    EXPECT_EQ(formula2(201), QStringLiteral("120"));          // up to the first ","
    EXPECT_EQ(formula2(223), QStringLiteral("74Y-74X"));      // last year's
    // The total adds two other positions: 1,300 + 500 = 1,800, so both must be calculated before
    // it.
    EXPECT_EQ(formula2(250), QStringLiteral("201+223"));
    // The first calculation is kept in whole units, while the column presmetka below still shows
    // the unrounded 1300.4.
    EXPECT_EQ(first(201), 1300);
    EXPECT_EQ(first(223), 500);
    EXPECT_EQ(first(250), 1800);
    EXPECT_EQ(dm.Qxml01.lookup(QStringLiteral("aopisp"), QStringLiteral("201"), QStringLiteral("presmetka")).toString(),
              QStringLiteral("1300.4"));

    // The operator edits a total and a base formula; a second formula row of
    // 201 and a second value row of 223 appear (rows from before the keys),
    // and a value row of a position the registry dropped.
    db().exec(data::Sql("update xml01 set formula2='201' where knig=? and godina=? and aop=250", {Knig, Godina}));
    // Appending d takes the debit side alone, 1,500, where plain 120 gives the balance, 1,500 less
    // 200. The new amount therefore proves that the edited formula was really used.
    db().exec(data::Sql("update xml01 set formula2='120d' where knig=? and godina=? and aop=201", {Knig, Godina}));
    // Remembers which row of 201 was there first, since the clean-up has to delete the later one
    // and not this.
    const qint64 kept = db().scalar(data::Sql("select idxml01 from xml01 where knig=? and godina=? and aop=201", {Knig, Godina})).toLongLong();
    // The unique keys would reject the duplicate rows inserted next, so they are dropped for the
    // length of this case.
    db().exec(QStringLiteral("alter table xml01 drop index xml01_position"));
    db().exec(QStringLiteral("alter table xml02 drop index xml02_position"));
    // A duplicate with a formula of its own, 7, so keeping the wrong row would also change the
    // amount of 201.
    db().exec(data::Sql("insert into xml01 (knig, obrazec, godina, aop, isp, formula2) values (?, 450, ?, 201, '', '7')", {Knig, Godina}));
    const QString kcg = shell.scope().kcg();
    db().exec(data::Sql("insert into xml02 (knig, client, godina, kcg, aop, isp) values (?, ?, ?, ?, 223, '')", {Knig, Client, Godina, kcg}));
    db().exec(data::Sql("insert into xml02 (knig, client, godina, kcg, aop, isp) values (?, ?, ?, ?, 777, '')", {Knig, Client, Godina, kcg}));

    // Nothing is missing this time, so nothing is added. One formula row goes, the second 201, and
    // two value rows go: the second 223 and the orphan 777.
    const statutory::Preparation again = accounts.prvRefresh(450);
    EXPECT_EQ(again.formulasAdded, 0);
    EXPECT_EQ(again.valuesAdded, 0);
    EXPECT_EQ(again.formulasDeleted, 1);
    EXPECT_EQ(again.valuesDeleted, 2);
    // Restores the schema and checks the clean-up once more: the database refuses to add a unique
    // key while duplicates remain.
    db().exec(QStringLiteral("alter table xml01 add unique key xml01_position (knig, obrazec, godina, aop, isp)"));
    db().exec(QStringLiteral("alter table xml02 add unique key xml02_position (kcg, aop, isp)"));
    EXPECT_EQ(count("select count(*) from xml01 where godina=2025"), 7);
    EXPECT_EQ(count("select count(*) from xml02"), 7);
    EXPECT_EQ(dm.Mxml0.recordCount(), 8);
    EXPECT_EQ(db().scalar(data::Sql("select idxml01 from xml01 where knig=? and godina=? and aop=201", {Knig, Godina})).toLongLong(), kept);
    EXPECT_EQ(formula2(201), QStringLiteral("120d"));         // a base formula is kept
    EXPECT_EQ(formula2(250), QStringLiteral("201+223"));      // a total takes the registry's again
    EXPECT_EQ(first(201), 1500);
    EXPECT_EQ(count("select count(*) from xml02 where aop=777"), 0);
}

TEST_F(PrepareTest, AFormulaThatStopsNamesThePositionAndStoresNothingOfTheRun)
{
    set450();
    accounts.prvRefresh(450);
    ASSERT_EQ(first(201), 1300);
    // 201 gets a valid new formula and 223 one that divides by zero, so a run that saved as it
    // went would leave 1,500 in 201.
    db().exec(data::Sql("update xml01 set formula2='120d' where knig=? and aop=201", {Knig}));
    db().exec(data::Sql("update xml01 set formula2='120/0' where knig=? and aop=223 and isp=''", {Knig}));
    // Caught by hand instead of with EXPECT_THROW because the message itself is checked: the
    // operator has to see the position and the formula that stopped.
    try {
        accounts.prvRefresh(450);
        ADD_FAILURE() << "no error";
    } catch (const statutory::AnnualError& e) {
        EXPECT_TRUE(e.text().contains(QStringLiteral("223"))) << qPrintable(e.text());
        EXPECT_TRUE(e.text().contains(QStringLiteral("120/0"))) << qPrintable(e.text());
    }
    // The rows the preparation made stay; the emptied first calculation
    // keeps nothing of the run, not even 201 computed before the error.
    EXPECT_EQ(count("select count(*) from xml02"), 7);
    // Neither the 1,300 of the earlier run nor the 1,500 of this one: the values were emptied
    // before the calculation began, and the failed run saved none.
    EXPECT_EQ(first(201), 0);
    EXPECT_EQ(first(223), 0);

    // A position operand that is no number stops a total the same way.
    db().exec(data::Sql("update xml01 set formula2='74Y' where knig=? and aop=223 and isp=''", {Knig}));
    // With a formula for 223 that works, the same call completes and puts the amounts back, giving
    // the last part a finished calculation to protect.
    accounts.prvRefresh(450);
    ASSERT_EQ(first(201), 1500);
    // A recalculation that stops keeps the first calculation it found.
    db().exec(data::Sql("update xml01 set formula2='201d' where aop=250"));
    // The formula was changed behind the dataset's back, so it has to be read again before the
    // calculation uses it.
    data::reopen(dm.Qxml01, {});
    // Called directly because prvRefresh would first give the total its registry formula again and
    // so remove the error.
    EXPECT_THROW(accounts.firstCalculation(), statutory::AnnualError);
    EXPECT_EQ(first(201), 1500);
    // Still 1,500 + 500 from the run before. Unlike prvRefresh, a recalculation does not empty the
    // values first.
    EXPECT_EQ(first(250), 2000);
}

TEST_F(PrepareTest, TheTrialBalanceShowsTheYearBeforeAndAfterClosing)
{
    set450();
    accounts.prvRefresh(450);
    data::MemTable& z = dm.Mzlist;
    // Rows hidden by the list's filter could not be located, so the filter is switched off before
    // searching.
    z.setFiltered(false);
    ASSERT_TRUE(z.locate(QStringLiteral("sint"), QStringLiteral("740")));
    // The columns ending in 0 hold the year after closing. Account 740 has a credit balance of 500
    // before it and none afterwards, while group 12 below keeps its turnover.
    EXPECT_EQ(data::F(z, "saldo")->asLargeInt(), -500);
    EXPECT_EQ(data::F(z, "saldo0")->asLargeInt(), 0);
    ASSERT_TRUE(z.locate(QStringLiteral("sint"), QStringLiteral("12")));
    EXPECT_EQ(data::F(z, "dolguva0")->asLargeInt(), 1500);
    EXPECT_EQ(data::F(z, "pobaruva0")->asLargeInt(), 200);
}

TEST_F(PrepareTest, TheTrialBalanceRoundsEachGroupHalfToEven)
{
    set450();
    // Three debits with half units, matched by one credit: 100.50 + 100.50 + 101.50 = 302.50, so
    // the voucher balances. The halves fall on both even and odd units, which separates
    // half-to-even from plain rounding up.
    line(Godina, "40-0001", QDate(2025, 5, 5), "1500", "100.50", "0");
    line(Godina, "40-0001", QDate(2025, 5, 5), "1510", "100.50", "0");
    line(Godina, "40-0001", QDate(2025, 5, 5), "1600", "101.50", "0");
    line(Godina, "40-0001", QDate(2025, 5, 5), "2200", "0", "302.50");
    accounts.prvRefresh(450);
    data::MemTable& z = dm.Mzlist;
    z.setFiltered(false);
    // A group is rounded from its exact sum, so 15 shows 201 although its accounts show 100 each.
    // Adding up the rounded rows would lose a unit.
    const struct {
        const char* sint;
        const char* column;
        qint64 value;
    } cases[] = {
        {"150", "dolguva", 100},     // 100.50 to the even 100
        {"151", "dolguva", 100},
        {"15", "dolguva", 201},      // the group's own sum 201.00, not the rounded accounts' 200
        {"160", "dolguva", 102},     // 101.50 to the even 102
        {"220", "pobaruva", 302},
        {"150", "dolguva0", 100},
        {"15", "dolguva0", 201},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.sint) + " " + c.column);
        ASSERT_TRUE(z.locate(QStringLiteral("sint"), QLatin1String(c.sint)));
        EXPECT_EQ(data::F(z, c.column)->asLargeInt(), c.value);
    }
}

class DecisionTest : public test::StatutoryTestBase {
protected:
    // The refresh has to come first: finals() only updates value rows and relies on those that the
    // refresh created.
    void SetUp() override
    {
        StatutoryTestBase::SetUp();
        set450();
        accounts.prvRefresh(450);
        ledger::f_reps = &reps;
    }
    // The global pointer refers to a member of this fixture, so it is cleared before that member
    // is destroyed.
    void TearDown() override { ledger::f_reps = nullptr; }

    // Sets the final amounts that the decision reads: 201 for the income, 207 for the expenses and
    // 252 for the tax. The dataset is reopened because the update goes straight to the table.
    void finals(qint64 i201, qint64 i207, qint64 i252)
    {
        for (auto [aop, v] : {std::pair{201, i201}, {207, i207}, {252, i252}})
            db().exec(data::Sql("update xml02 set tekovna3=? where aop=? and isp=''", {v, aop}));
        data::reopen(dm.Qxml02, {});
    }
    // Joins the texts of the first page with line breaks, so that a test can tell a figure
    // standing alone from the same digits inside another number.
    QString printed(const statutory::Decision& d)
    {
        const report::PreparedReport pages = statutory::prepareOdluka(d, QStringLiteral("28-02-2026"), QStringLiteral("Прв клиент"), Godina);
        return pages.pageText(0).join(u'\n');
    }

    // Declared before reps, and so created before it and destroyed after it.
    test::UiScope ui;
    ledger::Tf_reps reps;
};

TEST_F(DecisionTest, LossAndProfitCaptionsAndAmounts)
{
    finals(1000, 1200, 0);
    const statutory::Decision loss = accounts.decision(450);
    // The result carries no sign: 1,000 - 1,200 is reported as 200, and the captions say that it
    // is a loss.
    EXPECT_EQ(loss.rezultat, 200);
    EXPECT_EQ(loss.neto, 200);
    const QString l = printed(loss);
    EXPECT_TRUE(l.contains(QStringLiteral("3. Остварена загуба пред оданочување (2-1)"))) << qPrintable(l);
    EXPECT_TRUE(l.contains(QStringLiteral("5. Остварена загуба по оданочување (3-4)")));
    EXPECT_TRUE(l.contains(QStringLiteral("1.000")));
    EXPECT_TRUE(l.contains(QStringLiteral("1.200")));
    // Counts texts that begin with 200: the result and the net amount. The second term covers a
    // match at the very start, which has no line break before it, and the 200 in 1.200 is not
    // counted.
    EXPECT_EQ(l.count(QStringLiteral("\n200")) + (l.startsWith(QStringLiteral("200")) ? 1 : 0), 2) << qPrintable(l);

    // Here the tax counts: 1,200 - 1,000 = 200 before it, less 20 leaves 180.
    finals(1200, 1000, 20);
    const statutory::Decision profit = accounts.decision(450);
    const QString g = printed(profit);
    EXPECT_TRUE(g.contains(QStringLiteral("3. Остварена добивка пред оданочување (1-2)")));
    EXPECT_TRUE(g.contains(QStringLiteral("5. Остварена добивка по оданочување (3-4)")));
    EXPECT_TRUE(g.contains(QStringLiteral("180")));
    EXPECT_TRUE(g.contains(QStringLiteral("28-02-2026")));
    EXPECT_EQ(profit.rezultat, 200);
    EXPECT_EQ(profit.neto, 180);

    // Other form sets print no figures.
    const statutory::Decision none = accounts.decision(540);
    EXPECT_EQ(none.prihodi, 0);
    EXPECT_TRUE(none.opis1.isEmpty());
}

} // namespace

namespace {

TEST_F(PrepareTest, WithoutTheFinanceRightNothingIsWritten)
{
    set450();
    // Takes the finance right away from the operator in the table; the reopening that follows lets
    // the session see it.
    db().exec(QStringLiteral("update users set f01=0 where user_id='op1'"));
    (void)shell.activation.reopenDatasets(shell.session());
    // A missing right raises Refused, not the AnnualError used for a missing form set, and all
    // three tables must still be empty.
    EXPECT_THROW(accounts.prvRefresh(450), data::Refused);
    EXPECT_EQ(count("select count(*) from xml01"), 0);
    EXPECT_EQ(count("select count(*) from xml02"), 0);
    EXPECT_EQ(count("select count(*) from xml03"), 0);
}

} // namespace
