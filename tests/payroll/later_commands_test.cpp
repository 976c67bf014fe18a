// The later payroll window's commands over a month of four employees: the
// employee search, a new period's defaults, the time chart's overlap flag,
// the refreshes of a row and of the month (with the deductions locked and
// not), the point-value refresh after a master change, agreed pay, and the
// month's public holidays.

#include "data/fields.h"
#include "later_fixture.h"

namespace kovra::payroll::testing {
namespace {

class LaterCommands : public LaterPayroll {
protected:
    void SetUp() override
    {
        LaterPayroll::SetUp();
        employee(12, {{"zbirno", "PETROV MARKO"}, {"bod", 40}});
        employee(123, {{"zbirno", "STOJANOVSKA ANA"}, {"bod", 40}, {"pola", 1}, {"casned", 20}});
        employee(7, {{"zbirno", "PETROVSKI JOVAN"}, {"bod", 40}});
        employee(8, {{"zbirno", "JOVANOVA ANA"}, {"bod", 40}});
        laterMonth(QStringLiteral("06"));
        for (int sifra : {7, 8, 12, 123})
            laterRow(sifra);
        later.Qpl_odbitokn1.open();
        later.Qpl_odbitokn2.open();
    }
    void TearDown() override
    {
        for (data::Query* q : {&later.Qpl_odbitokn2, &later.Qpl_odbitokn1, &later.Qpraznici, &dm.Qbaraj})
            q->close();
        LaterPayroll::TearDown();
    }
    void at(int sifra) { ASSERT_TRUE(later.Qplatan2.locate(QStringLiteral("sifra"), sifra)); }
    // An effective-work period of the current employee.
    void period(int den1, int den2, const char* bruto = "0")
    {
        later.Qplatan3ef.append();
        P(later.Qplatan3ef, "den1")->setAsInteger(den1);
        P(later.Qplatan3ef, "den2")->setAsInteger(den2);
        P(later.Qplatan3ef, "bruto")->setAsCurrency(C(bruto));
        later.Qplatan3ef.post();
    }
    QList<int> found()
    {
        QList<int> out;
        data::eachRow(dm.Qbaraj, [&](data::Dataset& ds) { out << data::F(ds, "sifra")->asInteger(); });
        return out;
    }
    Currency stored(const QString& sql) { return Currency::fromString(db().scalar(sql).toString()); }
    int ok2(int sifra) { return int(count(QStringLiteral("select ok2 from platan2 where sifra=%1").arg(sifra))); }
    void header(const char* column, int value)
    {
        data::putPosted(later.Qplatan1, column, value);
    }
};

TEST_F(LaterCommands, TheSearchBoxGoesToACodeOrSearchesTheNames)
{
    using SR = Dm2LaterPayroll::SearchResult;
    at(7);
    EXPECT_EQ(later.searchBox(QStringLiteral("123"), true), SR::Moved);
    EXPECT_EQ(R("sifra")->asInteger(), 123);
    EXPECT_EQ(later.searchBox(QStringLiteral("Petrov 12"), true), SR::Moved);
    EXPECT_EQ(R("sifra")->asInteger(), 12);
    // Six digits are no code: the name search finds nothing.
    EXPECT_EQ(later.searchBox(QStringLiteral("123456"), true), SR::NothingFound);
    // A surname with a code the month lacks searches the whole text.
    EXPECT_EQ(later.searchBox(QStringLiteral("Petrov 99"), true), SR::NothingFound);
    EXPECT_EQ(later.searchBox(QStringLiteral("Petrov"), true), SR::Listed);
    EXPECT_EQ(found(), (QList<int>{12, 7}));
    // Two words: both must be in the text; Cyrillic finds what Latin finds.
    EXPECT_EQ(later.searchBox(QStringLiteral("ana jov"), true), SR::Listed);
    EXPECT_EQ(found(), QList<int>{8});
    EXPECT_EQ(later.searchBox(QStringLiteral("ана јов"), true), SR::Listed);
    EXPECT_EQ(found(), QList<int>{8});
    EXPECT_EQ(later.searchBox(QString(), true), SR::Blank);
    // Only the employees of this month.
    employee(40, {{"zbirno", "PETROVA VERA"}, {"aktiven", 1}});
    EXPECT_EQ(later.searchBox(QStringLiteral("Petrova"), true), SR::NothingFound);
    later.pickEmployee(40);
    EXPECT_EQ(R("sifra")->asInteger(), 40);
    EXPECT_EQ(count(QStringLiteral("select count(*) from platan2 where sifra=40")), 1);
    later.pickEmployee(12);
    EXPECT_EQ(R("sifra")->asInteger(), 12);
    EXPECT_EQ(count(QStringLiteral("select count(*) from platan2")), 5);
}

TEST_F(LaterCommands, ANewPeriodTakesItsDefaults)
{
    at(12);
    ASSERT_TRUE(later.appendPeriod(PeriodKind::Effective));
    EXPECT_EQ(P(later.Qplatan3ef, "den1")->asInteger(), 1);   // the data module's first day
    data::putPosted(later.Qplatan3ef, "den2", 15);
    ASSERT_TRUE(later.appendPeriod(PeriodKind::Effective));
    EXPECT_EQ(P(later.Qplatan3ef, "den1")->asInteger(), 16);
    EXPECT_EQ(P(later.Qplatan3ef, "vidstaz")->asString(), QStringLiteral("0050"));
    ASSERT_TRUE(later.appendPeriod(PeriodKind::OtherPayer));
    EXPECT_EQ(P(later.Qplatan3drorg, "den1")->asInteger(), 1);

    // A part-time employee: 0047, and 0057 under obligation 123.
    at(123);
    ASSERT_TRUE(later.appendPeriod(PeriodKind::Compensation));
    EXPECT_EQ(P(later.Qplatan3nad, "vidstaz")->asString(), QStringLiteral("0047"));
    data::putPosted(later.Qplatan1, "obvrska", QStringLiteral("123"));
    at(123);
    ASSERT_TRUE(later.appendPeriod(PeriodKind::Effective));
    EXPECT_EQ(P(later.Qplatan3ef, "vidstaz")->asString(), QStringLiteral("0057"));
}

TEST_F(LaterCommands, TheChartKeepsTheOverlapFlagUnlessTheMonthIsLocked)
{
    at(12);
    period(1, 15);
    period(15, 30);
    const auto periods = later.chartPeriods();
    ASSERT_EQ(periods.size(), 2u);
    EXPECT_EQ(periods[0].label, QString());   // type 001: the movement code's description (none here)
    EXPECT_EQ(later.chartOverlap(periods), (std::vector<int>{0, 1}));
    EXPECT_EQ(ok2(12), 1);

    at(7);
    period(1, 15);
    period(16, 30);
    EXPECT_EQ(later.chartOverlap(later.chartPeriods()), (std::vector<int>{0, 0}));
    EXPECT_EQ(ok2(7), 0);

    // Locked: drawn, the flag stays.
    at(12);
    db().exec("update platan3 set den1=16 where vrska2='1#7#2012#06#12' and den2=30", {});
    header("zakl2", 1);
    at(12);
    EXPECT_EQ(later.chartOverlap(later.chartPeriods()), (std::vector<int>{0, 0}));
    EXPECT_EQ(ok2(12), 1);
}

TEST_F(LaterCommands, RefreshesTakeTheInstalmentsAfreshUnlessTheDeductionsAreLocked)
{
    employee(50, {{"bod", 40}, {"kr1", 1}});
    at(7);
    later.pickEmployee(50);
    const int broj = later.appendKind();
    ASSERT_EQ(broj, 1);
    data::put(later.Qpl_odbitokn1, "fiks", C("1000"));
    later.Qpl_odbitokn1.post();
    at(50);
    period(1, 30, "20000");
    later.refreshRow();
    const QString instalment = QStringLiteral("select coalesce(sum(iznos),0) from pl_odbitok2 where sifra=50");
    EXPECT_EQ(stored(instalment), C("1000"));

    // An instalment changed by hand goes back to the kind's amount, and the
    // row's deductions and pay-out follow.
    db().exec("update pl_odbitok2 set iznos=400 where sifra=50", {});
    later.refreshMonth();
    EXPECT_EQ(later.imaautok, 1);
    EXPECT_EQ(stored(instalment), C("1000"));
    EXPECT_EQ(count(QStringLiteral("select count(*) from pl_odbitok2 where sifra=50")), 1);
    EXPECT_EQ(stored(QStringLiteral("select odbitok from platan2 where sifra=50")), C("1000"));
    EXPECT_EQ(stored(QStringLiteral("select netoefekt from platan2 where sifra=50")),
              stored(QStringLiteral("select neto-1000 from platan2 where sifra=50")));
    // ...but not while the deductions are locked.
    db().exec("update pl_odbitok2 set iznos=400 where sifra=50", {});
    header("zakl", 1);
    later.refreshMonth();
    EXPECT_EQ(stored(instalment), C("400"));
}

TEST_F(LaterCommands, AfterAMasterChangeTheRefreshTakesTheNewPoints)
{
    at(12);
    later.Qplatan3ef.append();
    P(later.Qplatan3ef, "casovi")->setAsCurrency(C("160"));
    later.Qplatan3ef.post();
    const QString gross = QStringLiteral("select bruto from platan3 where vrska2='1#7#2012#06#12'");
    const Currency before = stored(gross);
    ASSERT_GT(before, Currency());
    // The master's points double; the count of master changes says so.
    db().exec("update pl_rab set bod=80 where sifra=12", {});
    dm.Qpl_rab.refresh();
    dm.bodpromeni = 1;
    at(12);
    later.refreshRow();
    EXPECT_EQ(stored(gross), before + before);
    EXPECT_EQ(dm.bodpromeni, 0);
    EXPECT_EQ(stored(QStringLiteral("select bruto from platan2 where sifra=12")), before + before);

    // The point value of the month doubles: every employee's gross follows.
    data::putPosted(later.Qplatan1, "cenabod", 200);
    EXPECT_EQ(dm.laterPointValue(), C("200"));
    later.pointValueRefresh();
    EXPECT_EQ(stored(gross), before * C("4"));
}

TEST_F(LaterCommands, AgreedPayReachesTheNetAndIsCancelled)
{
    // The template's type of the top-up: its gross typed, its hours not counted.
    db().exec("insert into pln_tiprabcas (knig, stip, tiprcas, opis, vocas, procent, vostaz) values"
              " (1001, '1', '099', 'Дополнување', 0, 0, 0)",
              {});
    later.syncWorkingTimeTypes();
    at(12);
    period(1, 30, "20000");
    at(7);
    period(1, 30, "10000");
    later.NormalnaPlata2(0);
    db().exec("update pl_rab set dog_neto=15000 where sifra=12", {});
    db().exec("update pl_rab set dog_neto=(select neto from platan2 where sifra=7) where sifra=7", {});
    dm.Qpl_rab.refresh();
    later.takeAgreed();
    EXPECT_EQ(stored(QStringLiteral("select dog_neto from platan2 where sifra=12")), C("15000"));
    later.calculateAgreed();
    const QString neto = QStringLiteral("select neto from platan2 where sifra=12");
    EXPECT_EQ(stored(neto), C("15000"));
    EXPECT_EQ(count(QStringLiteral("select count(*) from platan3 where tiprcas='099' and sifra=12")), 1);
    // An employee whose agreed net is its net already gets no period.
    EXPECT_EQ(count(QStringLiteral("select count(*) from platan3 where tiprcas='099' and sifra=7")), 0);

    later.cancelAgreed();
    EXPECT_EQ(count(QStringLiteral("select count(*) from platan3 where tiprcas='099'")), 0);
    EXPECT_EQ(stored(QStringLiteral("select dog_neto from platan2 where sifra=12")), Currency());
}

TEST_F(LaterCommands, TheMonthsHolidays)
{
    db().exec("insert into praznici (data, opis) values ('2012-05-24', 'а'), ('2012-06-01', 'б'), ('2012-06-30', 'в'),"
              " ('2012-07-01', 'г')",
              {});
    later.openHolidays(QDate(2012, 6, 1), QDate(2012, 6, 30));
    EXPECT_EQ(later.Qpraznici.rowCount(), 2);
}

} // namespace
} // namespace kovra::payroll::testing
