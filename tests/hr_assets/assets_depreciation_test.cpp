/*
 * Checks how much depreciation FixedAssets charges, on what base, and which rows a run writes or
 * replaces. The tests save an asset and its movements through the base class helpers, run
 * depreciate or depreciateAll for a date, then read the AMO rows back as short texts and compare
 * them with figures worked out by hand. Amounts are compared in whole units, and the rate is 10
 * percent except for the one asset that has none. Several tests change the tables directly in
 * between, so the service has to work from what is stored and bring the asset's totals back in
 * line with its movements.
 */
#include "assets_fixture.h"

#include "core/currency.h"

using namespace kovra;
using hr_assets::FixedAssets;
using test::db;

namespace {

class DepreciationTest : public test::AssetsTestBase {
protected:
    void SetUp() override
    {
        AssetsTestBase::SetUp();
        // asset() puts an asset into group 01 when no other is named, so the group is made here,
        // after the base SetUp has emptied the tables.
        group(QStringLiteral("01"), QStringLiteral("Опрема"), "10");
    }
};

// One asset with a single acquisition, optional earlier depreciation and the runs to make. An
// empty expected list means that the runs must leave no AMO row in the year.
struct Case {
    const char* name;
    FixedAssets::Method method;
    int godina;                 // the session year
    qint64 cost;
    QDate bought;
    // Together with residual this sets what may still be charged: cost 120,000 less residual
    // 20,000 less 95,000 already written leaves 5,000.
    qint64 before = 0;          // depreciation written at the end of the year before
    qint64 residual = 0;
    std::vector<QDate> runs;    // in order; each replaces the rows of its date
    QStringList expected;       // the AMO rows of the year: "ispravka/osnovica broj"
};

// By days, the base itself is scaled by the days and the rate is applied to that. By months, cost
// from earlier years keeps its full base and only the charge is scaled: 120,000 at 10 percent for
// 3 of 12 months is 3,000. An acquisition of the session year has its base scaled under both
// methods.
TEST_F(DepreciationTest, ChargesAndBasesByDaysAndByMonths)
{
    using M = FixedAssets::Method;
    // 31 March is 90 days into 2025: 120,000 * 90 / 365 = 29,589, and 10 percent of it is 2,959.
    // The June run counts only the 91 days since the March one, giving 29,918 and 2,992.
    const QDate dec31(2025, 12, 31), mar31(2025, 3, 31), jun30(2025, 6, 30);
    // The text after the figures tells the kinds of row apart: "Денови" with a capital for cost
    // from earlier years, "денови" for an acquisition of the year. The day of purchase is not
    // counted, so 15 March to 31 December is 291 days and 36,500 * 291 / 365 = 29,100. By months
    // the purchase month is left out: 36,300 * 9 / 12 = 27,225, and its tenth, 2,722.5, goes to
    // the even 2,722. With a residual the base shown stays 100,000 even when the charge is cut to
    // the 5,000 that remains.
    const std::vector<Case> cases{
        {"a year by days", M::Daily, 2025, 120000, QDate(2024, 6, 1), 0, 0, {dec31}, {"12000/120000 365 Денови"}},
        {"a leap year by days", M::Daily, 2024, 120000, QDate(2023, 6, 1), 0, 0, {QDate(2024, 12, 31)},
         {"12000/120000 366 Денови"}},
        {"by days from the last run, a repeated run replacing its rows", M::Daily, 2025, 120000, QDate(2024, 6, 1), 0, 0,
         {mar31, jun30, jun30}, {"2959/29589 90 Денови", "2992/29918 91 Денови"}},
        {"a year by months", M::Monthly, 2025, 120000, QDate(2024, 6, 1), 0, 0, {dec31}, {"12000/120000 12 мес."}},
        {"by months from the last run", M::Monthly, 2025, 120000, QDate(2024, 6, 1), 0, 0, {mar31, jun30, jun30},
         {"3000/120000 3 мес.", "3000/120000 3 мес."}},
        {"bought in the year, by days from its date", M::Daily, 2025, 36500, QDate(2025, 3, 15), 0, 0, {dec31},
         {"2910/29100 291 денови"}},
        {"bought in the year, by months after its own, half to even", M::Monthly, 2025, 36300, QDate(2025, 3, 15), 0, 0,
         {dec31}, {"2722/27225 9 мес."}},
        {"by days, the residual value never depreciated", M::Daily, 2025, 120000, QDate(2023, 1, 1), 95000, 20000,
         {dec31}, {"5000/100000 365 Денови"}},
        {"by months, the residual value never depreciated", M::Monthly, 2025, 120000, QDate(2023, 1, 1), 95000, 20000,
         {dec31}, {"5000/100000 12 мес."}},
        {"by days, nothing once the base is depreciated", M::Daily, 2025, 120000, QDate(2023, 1, 1), 100000, 20000,
         {dec31}, {}},
        {"by months, nothing once the base is depreciated", M::Monthly, 2025, 120000, QDate(2023, 1, 1), 100000, 20000,
         {dec31}, {}},
        {"an acquisition on the run date gets nothing", M::Daily, 2025, 50000, dec31, 0, 0, {dec31}, {}},
        {"an acquisition on the run date gets nothing by months", M::Monthly, 2025, 50000, dec31, 0, 0, {dec31}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases reuse the code A1, so both tables are emptied. Movements left over from the
        // case before would enter the new asset's cost and depreciation.
        db().exec("DELETE FROM osn_promet", {});
        db().exec("DELETE FROM osn_maticna", {});
        asset(QStringLiteral("A1"), "10", 1, c.residual);
        move(QStringLiteral("A1"), c.bought, QStringLiteral("NAB"), c.cost, 0, 1);
        // Dated on the last day of the previous year, so the run counts the whole session year
        // after it and the year filter below leaves this row out of the comparison.
        if (c.before)
            move(QStringLiteral("A1"), QDate(c.godina - 1, 12, 31), QStringLiteral("AMO"), 0, c.before);
        // The session year has to follow the case: the leap year case runs in 2024, where the year
        // has 366 days and the charge is still a full 12,000.
        FixedAssets fa = service(c.godina);
        for (const QDate& d : c.runs)
            fa.depreciate(QStringLiteral("A1"), d, QStringLiteral("10-0005"), c.method);
        QStringList amo;
        // Rows are read back through the service after all the runs, so a repeated run that added
        // rows instead of replacing them would show up as an extra entry.
        for (const hr_assets::Movement& m : fa.movements(QStringLiteral("A1")))
            if (m.dok == u"AMO" && m.data.year() == c.godina) {
                amo << QStringLiteral("%1/%2 %3").arg(m.ispravka.roundToUnits()).arg(m.osnovica.roundToUnits()).arg(m.broj);
                EXPECT_EQ(m.nalog, QStringLiteral("10-0005"));
                EXPECT_EQ(m.procent, core::Currency::fromUnits(10));
            }
        EXPECT_EQ(amo, c.expected);
        // TearDown checks only what the last case leaves behind, so the totals are checked here
        // too, before the next case empties the tables.
        expectTotalsMatchMovements();
    }
}

// The first run would charge 10,000 on a base of 100,000, but 95,000 is already written, so it is
// cut to 5,000. The next year then finds the base used up and writes no row, leaving the book
// value at the residual of 20,000.
TEST_F(DepreciationTest, TheResidualValueStopsDepreciationInTheNextYearToo)
{
    for (const auto method : {FixedAssets::Method::Daily, FixedAssets::Method::Monthly}) {
        db().exec("DELETE FROM osn_promet", {});
        db().exec("DELETE FROM osn_maticna", {});
        asset(QStringLiteral("R"), "10", 1, 20000);
        move(QStringLiteral("R"), QDate(2022, 1, 1), QStringLiteral("NAB"), 120000, 0, 1);
        move(QStringLiteral("R"), QDate(2023, 12, 31), QStringLiteral("AMO"), 0, 95000);
        // The result is the number of rows written. A new service is made for each year, so the
        // second run knows of the first only through the database.
        EXPECT_EQ(service(2024).depreciate(QStringLiteral("R"), QDate(2024, 12, 31), {}, method), 1);
        EXPECT_EQ(service(2025).depreciate(QStringLiteral("R"), QDate(2025, 12, 31), {}, method), 0);
        EXPECT_EQ(card(QStringLiteral("R")).ispravka, core::Currency::fromUnits(100000));
        EXPECT_EQ(card(QStringLiteral("R")).knvrednost, core::Currency::fromUnits(20000));
    }
}

// These cases have several movements in the period, where a charge depends on what the other
// movements take from the residual, from the cost or from the book value.
TEST_F(DepreciationTest, MovementsOfThePeriodShareTheResidualAndTheCostThatLeft)
{
    using M = FixedAssets::Method;
    // Costs and depreciation are signed: a write-off has a negative cost, and a negative
    // depreciation takes back what was written for the part that left.
    struct Move {
        QDate data;
        const char* dok;
        qint64 nabavna, ispravka;
    };
    // In the first case the acquisition of July keeps 10,000 as its base: 10,000 * 183 / 365 =
    // 5,014, charge 501. The October one keeps all its 30,000 for 91 days: 7,479, charge 748. In
    // the second case 40,000 of the September cost remains, and 40,000 * 3 / 12 gives the base of
    // 10,000. In the last, 10,000 * 305 / 365 gives 8,356, and the charge is cut to 10 while the
    // base stays as computed.
    const struct {
        const char* name;
        M method;
        qint64 residual;
        std::vector<Move> moves;
        QStringList expected;   // the AMO rows of 31 December 2025
    } cases[] = {
        // The residual takes what it needs of the first acquisition (20,000
        // of 30,000) and nothing of the second.
        {"by days, the residual from the acquisitions in order", M::Daily, 20000,
         {{QDate(2025, 7, 1), "NAB", 30000, 0}, {QDate(2025, 10, 1), "NAB", 30000, 0}},
         {"501/5014 183 денови", "748/7479 91 денови"}},
        // 20,000 of cost left in April; the June acquisition of 10,000 takes
        // 10,000 of it, the September one the other 10,000.
        {"by months, the cost that left from the acquisitions in order", M::Monthly, 0,
         {{QDate(2023, 1, 1), "NAB", 120000, 0}, {QDate(2024, 12, 31), "AMO", 0, 120000},
          {QDate(2025, 4, 30), "OTP", -20000, -20000}, {QDate(2025, 6, 15), "NAB", 10000, 0},
          {QDate(2025, 9, 10), "NAB", 50000, 0}},
         {"1000/10000 3 мес."}},
        // A movement of the period with a negative cost and a positive
        // depreciation counts under both rules: the book value brought in is
        // -6,000, so nothing is charged (counted once it would be 7,000).
        {"by days, a negative cost with a positive depreciation counted twice", M::Daily, 0,
         {{QDate(2024, 1, 1), "NAB", 120000, 0}, {QDate(2024, 12, 31), "AMO", 0, 100000},
          {QDate(2025, 6, 30), "OTP", -12000, 1000}},
         {}},
        // An acquisition's charge stops at the book value of every movement:
        // 10,000 less 9,990 written off in June leaves 10, not 836.
        {"by days, an acquisition's charge capped at the book value", M::Daily, 0,
         {{QDate(2025, 3, 1), "NAB", 10000, 0}, {QDate(2025, 6, 30), "ABT", 0, 9990}},
         {"10/8356 305 денови"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        db().exec("DELETE FROM osn_promet", {});
        db().exec("DELETE FROM osn_maticna", {});
        asset(QStringLiteral("P"), "10", 1, c.residual);
        // A positive cost brings in one piece. The write-offs here take out cost but no pieces, so
        // the asset still has stock when the run is made.
        for (const Move& m : c.moves)
            move(QStringLiteral("P"), m.data, QLatin1String(m.dok), m.nabavna, m.ispravka, m.nabavna > 0 ? 1 : 0);
        service().depreciate(QStringLiteral("P"), QDate(2025, 12, 31), {}, c.method);
        QStringList amo;
        // Only the run date counts: two of the cases have an AMO row of 31 December 2024, which is
        // input and not a result.
        for (const hr_assets::Movement& m : service().movements(QStringLiteral("P")))
            if (m.dok == u"AMO" && m.data == QDate(2025, 12, 31))
                amo << QStringLiteral("%1/%2 %3").arg(m.ispravka.roundToUnits()).arg(m.osnovica.roundToUnits()).arg(m.broj);
        EXPECT_EQ(amo, c.expected);
    }
}

// Three runs for the same date, with less to depreciate each time. A rerun must drop rows that no
// longer have a reason, not just overwrite those it writes again, and must recompute the asset's
// totals even when it writes nothing.
TEST_F(DepreciationTest, ARerunOfADateKeepsOnlyTheRowsItWritesAgain)
{
    const QDate d(2025, 12, 31);
    asset(QStringLiteral("A1"));
    move(QStringLiteral("A1"), QDate(2024, 6, 1), QStringLiteral("NAB"), 120000, 0, 1);
    // 1 July to 31 December is 183 days, so the base is 36,500 * 183 / 365 = 18,300 and the charge
    // 1,830, in a row of its own beside the 12,000 for the older cost.
    move(QStringLiteral("A1"), QDate(2025, 7, 1), QStringLiteral("NAB"), 36500, 0, 1);
    FixedAssets fa = service();
    // Asks the service again at each call, so the same lambda shows the state after each of the
    // three runs.
    auto amoOfDate = [&] {
        QStringList out;
        for (const hr_assets::Movement& m : fa.movements(QStringLiteral("A1")))
            if (m.dok == u"AMO" && m.data == d)
                out << QString::number(m.ispravka.roundToUnits());
        return out;
    };
    EXPECT_EQ(fa.depreciate(QStringLiteral("A1"), d, {}, FixedAssets::Method::Daily), 2);
    EXPECT_EQ(amoOfDate(), (QStringList{"12000", "1830"}));
    // The acquisition of the year gone: one row of the two stays.
    db().exec("DELETE FROM osn_promet WHERE kod='A1' AND data='2025-07-01'", {});
    // The SQL above removed a movement without touching the asset's totals. This run has to put
    // them right as well, which the totals check after it confirms.
    EXPECT_EQ(fa.depreciate(QStringLiteral("A1"), d, {}, FixedAssets::Method::Daily), 1);
    EXPECT_EQ(amoOfDate(), QStringList{"12000"});
    expectTotalsMatchMovements();
    // Nothing left to depreciate: the date's row goes too.
    db().exec("UPDATE osn_promet SET ispravka=nabavna WHERE kod='A1' AND dok='NAB'", {});
    EXPECT_EQ(fa.depreciate(QStringLiteral("A1"), d, {}, FixedAssets::Method::Daily), 0);
    EXPECT_TRUE(amoOfDate().isEmpty());
    expectTotalsMatchMovements();
}

// Each asset here differs from A in one respect: NORATE has a zero rate, GONE has no pieces left
// though 60,000 of book value remains, ZERO is fully written off and OFF is inactive.
TEST_F(DepreciationTest, TheBulkRunSkipsWhatTheRulesLeaveOutAndUsesTheClientsMethod)
{
    const QDate d(2025, 12, 31);
    asset(QStringLiteral("A"));
    move(QStringLiteral("A"), QDate(2024, 6, 1), QStringLiteral("NAB"), 120000, 0, 1);
    asset(QStringLiteral("NORATE"), "0");
    move(QStringLiteral("NORATE"), QDate(2024, 6, 1), QStringLiteral("NAB"), 120000, 0, 1);
    asset(QStringLiteral("GONE"), "10", 2);
    move(QStringLiteral("GONE"), QDate(2024, 6, 1), QStringLiteral("NAB"), 120000, 0, 2);
    move(QStringLiteral("GONE"), QDate(2024, 9, 1), QStringLiteral("OTP"), -60000, 0, 0, 2);
    asset(QStringLiteral("ZERO"));
    move(QStringLiteral("ZERO"), QDate(2024, 6, 1), QStringLiteral("NAB"), 120000, 120000, 1);
    asset(QStringLiteral("OFF"));
    move(QStringLiteral("OFF"), QDate(2024, 6, 1), QStringLiteral("NAB"), 120000, 0, 1);
    db().exec("UPDATE osn_maticna SET aktivno=0 WHERE kod='OFF'", {});

    QStringList shown;
    FixedAssets fa = service();
    // The callback gets group and code for the skipped assets too, in order of code. That makes
    // four names against one asset depreciated and three skipped; OFF is neither shown nor
    // counted.
    const hr_assets::BulkResult r = fa.depreciateAll(d, QStringLiteral("10-0005"), [&](const QString& s) { shown << s; });
    EXPECT_EQ(r.assets, 1);
    EXPECT_EQ(r.skipped, 3);
    EXPECT_EQ(shown, (QStringList{"01 A", "01 GONE", "01 NORATE", "01 ZERO"}));
    EXPECT_EQ(rows(QStringLiteral("A"), QStringLiteral("AMO")), QStringList{"12000/120000 365 Денови"});
    for (const char* kod : {"NORATE", "GONE", "ZERO", "OFF"})
        EXPECT_TRUE(rows(QLatin1String(kod), QStringLiteral("AMO")).isEmpty()) << kod;
    // The log entry holds the run date as dd-MM-yyyy, not the day on which the run was made.
    EXPECT_EQ(db().scalar("SELECT opis FROM log_file WHERE aktivnost='Sproveduvanje na Amortizacija'", {}).toString(),
              QStringLiteral("31-12-2025"));

    // The client's monthly option.
    db().exec("UPDATE clients SET ammd=1", {});
    // The same service object now works by months, so the client's option is read at the time of
    // the run and not kept from construction. The March run also counts its 3 months from January
    // although a December row already exists.
    fa.depreciateAll(QDate(2025, 3, 31), QStringLiteral("10-0005"));
    EXPECT_EQ(rows(QStringLiteral("A"), QStringLiteral("AMO")).first(), QStringLiteral("3000/120000 3 мес."));

    // The removal takes the rows of its date of the active assets.
    db().exec("UPDATE osn_maticna SET aktivno=1 WHERE kod='OFF'", {});
    // OFF is active just long enough to get an AMO row on the date. Once it is inactive again, the
    // removal has to pass that row by.
    fa.depreciate(QStringLiteral("OFF"), d, {}, FixedAssets::Method::Daily);
    db().exec("UPDATE osn_maticna SET aktivno=0 WHERE kod='OFF'", {});
    // One row goes, A's of 31 December. Its March row has another date and stays.
    EXPECT_EQ(fa.removeDepreciation(d), 1);
    EXPECT_EQ(rows(QStringLiteral("A"), QStringLiteral("AMO")), QStringList{"3000/120000 3 мес."});
    EXPECT_EQ(rows(QStringLiteral("OFF"), QStringLiteral("AMO")).size(), 1);
    EXPECT_EQ(db().scalar("SELECT opis FROM log_file WHERE aktivnost='Brisenje na Amortizacija'", {}).toString(),
              QStringLiteral("31-12-2025"));
}

// Input errors come out as AssetError from the parsing helpers and from depreciate itself.
TEST_F(DepreciationTest, ABadDateOrRateIsRefusedBeforeAnythingIsWritten)
{
    // A month that does not exist, an empty text and plain letters all end in the same message, so
    // an empty box is not taken as some default date.
    for (const char* text : {"31-13-2025", "", "abc"}) {
        try {
            FixedAssets::runDate(QLatin1String(text));
            ADD_FAILURE() << text;
        } catch (const hr_assets::AssetError& e) {
            EXPECT_EQ(e.text(), QStringLiteral("Невалиден датум !"));
        }
    }
    EXPECT_EQ(FixedAssets::runDate(QStringLiteral("31-12-2025")), QDate(2025, 12, 31));
    // A percent sign or a blank is refused, not read as 10 or as zero. A decimal comma is accepted
    // and means the same as a point.
    EXPECT_THROW(FixedAssets::rate(QStringLiteral("10%")), hr_assets::AssetError);
    EXPECT_THROW(FixedAssets::rate(QStringLiteral(" ")), hr_assets::AssetError);
    EXPECT_EQ(FixedAssets::rate(QStringLiteral("12,5")), core::Currency::fromString(QStringLiteral("12.5")));
    asset(QStringLiteral("A"));
    // A null date passed straight to depreciate, without going through runDate, is refused as
    // well.
    EXPECT_THROW(service().depreciate(QStringLiteral("A"), QDate(), {}, FixedAssets::Method::Daily),
                 hr_assets::AssetError);
}

} // namespace
