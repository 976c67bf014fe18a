// Whole months of the later payroll: a month formed from the previous one
// (who is carried over, with which periods), from the first generation's
// payroll, empty or without a source; the month window's boxes; a month
// deleted with every row of its key; and the flat payroll views of DM7.

#include "data/fields.h"
#include "data/sql.h"
#include "payroll/dm7_payroll.h"
#include "payroll/f_plnova2.h"
#include "payroll/laterrules.h"
#include "payroll/personalnumber.h"
#include "later_fixture.h"
#include "support/ui_harness.h"

#include <QScopeGuard>

namespace kovra::payroll::testing {
namespace {

// A month's key is made of Knig, Client, year and month. A month with a kroz mark has it appended,
// so July marked A ends in 07A and is a different month.
const QString June = QStringLiteral("1#7#2012#06");
const QString July = QStringLiteral("1#7#2012#07");

// Adds to the later payroll's fixture what a June to July change needs: July's parameters, a
// working-time type for another payer's periods, and helpers that write June's periods, describe
// the new month and count the rows of a key.
class LaterMonths : public LaterPayroll {
protected:
    void SetUp() override
    {
        LaterPayroll::SetUp();
        MonthParams july = juneMonth();
        // July differs from June only in its number, its 31 days and its 184 hours; the rates stay
        // the same.
        july.mes = QStringLiteral("07");
        july.denovi = 31;
        july.casovi = C("184");
        params(july);
        // The tenant's own type for stip 3. Periods of another payer use it, and the copied period
        // must keep it.
        type(Knig, "3", "141", 100);
        // The base fixture opened the months before July's parameters were written, so the query
        // is run again.
        later.Qplatan1.close();
        later.Qplatan1.open();
    }
    // A period of the source month, written as the rows are.
    void period(int sifra, const char* stip, const char* sifdviz, int den1, int den2, const char* tiprcas = "001",
                const char* brojdogovor = "1")
    {
        // Written straight to the table and always under June's key. Both end days count, so days
        // 1 to 20 give 20 days.
        db().exec(data::Sql("insert into platan3 (knig, client, godina, vrska, vrska2, sifra, stip, tiprcas, sifdviz,"
                            " vidstaz, den1, den2, denovi, brojdogovor) values (?,?,?,?,?,?,?,?,?,'0050',?,?,?,?)",
                            {Knig, Client, Godina, June, June + u'#' + QString::number(sifra), sifra,
                             QLatin1String(stip), QLatin1String(tiprcas), QLatin1String(sifdviz), den1, den2,
                             den2 - den1 + 1, QLatin1String(brojdogovor)}));
    }
    // The usual request, June 2012 into July with obvrska 101. Tests change single fields of the
    // copy they get.
    Dm2LaterPayroll::NewMonth next(bool calculation = true)
    {
        Dm2LaterPayroll::NewMonth m;
        m.sourceYear = m.year = Godina;
        m.sourceMes = QStringLiteral("06");
        m.mes = QStringLiteral("07");
        m.obvrska = QStringLiteral("101");
        m.calculation = calculation;
        return m;
    }
    qint64 in(const QString& vrska, const char* table, const char* where = "1")
    {
        // The key is compared whole, so June does not count rows of a month with a kroz mark. The
        // default condition 1 is true for each row.
        return count(QStringLiteral("select count(*) from %1 where vrska='%2' and %3")
                         .arg(QLatin1String(table), vrska, QLatin1String(where)));
    }
};

TEST(LaterMonthRules, StillEmployedByTheMovementCodes)
{
    // The expected results weigh the last day of a leaving against the first day of a start. Left
    // on day 10 and started on day 15 is employed, since 15 is later than 10; started on day 5 and
    // left on day 20 is not. Codes 2, 6 and 26 end employment when no later start follows.
    const struct {
        const char* name;
        std::vector<MovementSpan> periods;
        bool employed;
    } cases[] = {
        {"no periods", {}, true},
        {"worked the whole month", {{"1", 1, 30}}, true},
        {"left on day 20", {{"1", 1, 20}, {"2", 1, 20}}, false},
        {"left on day 10, started again on day 15", {{"2", 1, 10}, {"4", 15, 30}}, true},
        {"started on day 5, left on day 20", {{"4", 5, 20}, {"2", 5, 20}}, false},
        {"movement 6 ends employment", {{"6", 1, 30}}, false},
        {"movement 26 ends employment", {{"26", 1, 12}}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(stillEmployed(c.periods), c.employed) << c.name;
}

TEST_F(LaterMonths, CarriesTheEmployeesStillEmployedWithTheirPeriods)
{
    // The fixture already has employees 1 and 2, so this makes twelve.
    for (int sifra = 3; sifra <= 12; ++sifra)
        employee(sifra, {{"bod", 40}});
    laterMonth(QStringLiteral("06"));
    for (int sifra = 1; sifra <= 12; ++sifra)
        laterRow(sifra);
    // Employees 3 and 4 get only the periods written below. Employee 7 gets this full month and a
    // movement 6 besides, and must still count as gone.
    for (int sifra = 1; sifra <= 12; ++sifra)
        if (sifra != 3 && sifra != 4)
            period(sifra, "1", "1", 1, 30);
    period(3, "1", "2", 1, 20);   // left on day 20
    period(4, "1", "2", 1, 10);   // left on day 10 and started again on day 15
    period(4, "1", "4", 15, 30);
    period(7, "1", "6", 1, 30);   // left at the month's end
    period(5, "3", "1", 1, 28, "141", "D5");   // another payer's period ending before the month's end
    period(6, "3", "1", 1, 30, "141", "D6");   // and one running to the end of the 30-day June

    // Forming June from itself is refused as existing, the source unlocked.
    Dm2LaterPayroll::NewMonth self = next();
    self.mes = QStringLiteral("06");
    EXPECT_EQ(later.formMonth(self), Dm2Payroll::NewMonthResult::Exists);
    // The refusal comes without a side effect: the source gets its lock only when a month is
    // really formed.
    EXPECT_EQ(in(June, "platan1", "zakl2=1"), 0);

    // The first generation's current month is May (31 days): the end of
    // June counts all the same.
    month(QStringLiteral("05"), QStringLiteral("101"));
    // This makes sure the trap is set. If 31 were taken as June's last day, employee 6's period up
    // to day 30 would seem to end early and would not be carried over.
    ASSERT_EQ(dm.Qpl_mpar.fieldByName(QStringLiteral("denovi"))->asInteger(), 31);
    EXPECT_EQ(later.formMonth(next()), Dm2Payroll::NewMonthResult::Created);
    // Forming July locks June, the month it was formed from.
    EXPECT_EQ(in(June, "platan1", "zakl2=1"), 1);
    // The point price of 100 comes over from June's header, the obvrska from the request.
    EXPECT_EQ(in(July, "platan1", "cenabod=100 and obvrska='101'"), 1);
    QList<int> carried;
    auto rs = db().query(data::Sql("select sifra from platan2 where vrska=? order by sifra", {July}));
    while (rs.next())
        carried << rs.value(0).toInt();
    // Of the twelve, 3 left on day 20 and 7 left by movement 6. Employee 4 also left, but started
    // again on day 15 and so is carried.
    EXPECT_EQ(carried, (QList<int>{1, 2, 4, 5, 6, 8, 9, 10, 11, 12}));
    // One fresh effective-work period each, over the whole of July.
    EXPECT_EQ(in(July, "platan3", "stip='1' and tiprcas='001' and den1=1 and den2=31"), 10);
    // Ten rows alone could hide one employee with two periods and another with none; ten different
    // employees among them rule that out.
    EXPECT_EQ(count(QStringLiteral("select count(distinct sifra) from platan3 where vrska='%1' and stip='1'").arg(July)), 10);
    // Only the other payer's period that ran to the end, with its type and contract.
    EXPECT_EQ(in(July, "platan3", "stip='3'"), 1);
    EXPECT_EQ(in(July, "platan3", "stip='3' and sifra=6 and tiprcas='141' and brojdogovor='D6' and den1=1"), 1);
    // Calculated (the small test wages stay under the minimum contribution
    // base, so the gross is what shows the calculation ran).
    EXPECT_EQ(in(July, "platan2", "bruto>0"), 10);
    // The new month is left current, ready for the user to work on.
    EXPECT_EQ(later.Qplatan1.fieldByName(QStringLiteral("vrska"))->asString(), July);

    // Again: refused, nothing added.
    EXPECT_EQ(later.formMonth(next()), Dm2Payroll::NewMonthResult::Exists);
    EXPECT_EQ(in(July, "platan2"), 10);
    EXPECT_EQ(in(July, "platan1"), 1);
}

TEST_F(LaterMonths, FormsFromTheFirstGenerationPayrollOfTheMonth)
{
    laterMonth(QStringLiteral("06"));
    // Only employee 1 is in June. Employee 2 can therefore reach July only through the first
    // generation's payroll.
    laterRow(1);
    period(1, "1", "1", 1, 30);
    // The first generation's header has the same key as the later payroll's July, but lies in its
    // own table, so it does not make July exist already.
    db().exec(data::Sql("insert into plata1 (knig, client, godina, kcg, mes, godmes, kroz, vrska, obvrska, aktiven)"
                        " values (?,?,?,'1#7#2012','07','2012-07','',?,'101',1)",
                        {Knig, Client, Godina, July}));
    // Employee 1 has two pay rows there: he comes once, with the first.
    const std::tuple<int, int, const char*> rows[] = {{1, 1, "33279"}, {1, 2, "1000"}, {2, 1, "20000"}};
    for (const auto& [sifra, brpri, net] : rows)
        db().exec(data::Sql("insert into plata2 (knig, client, godina, vrska, sifra, csifra, brpri, plataef1)"
                            " values (?,?,?,?,?,?,?,?)",
                            {Knig, Client, Godina, July, sifra, QStringLiteral("1#7#%1").arg(sifra), brpri,
                             QLatin1String(net)}));
    Dm2LaterPayroll::NewMonth m = next();
    m.firstGeneration = true;
    EXPECT_EQ(later.formMonth(m), Dm2Payroll::NewMonthResult::Created);
    EXPECT_EQ(in(July, "platan2"), 2);
    // The agreed net is the 33279 of the first pay row, not the sum of both, which would be 34279.
    EXPECT_EQ(in(July, "platan2", "sifra=1 and dog_neto=33279"), 1);
    EXPECT_EQ(in(July, "platan2", "sifra=2 and dog_neto=20000"), 1);
    // Each of the two gets one effective-work period, employee 2 as well, who had none in June.
    EXPECT_EQ(in(July, "platan3", "stip='1' and tiprcas='001'"), 2);
}

TEST_F(LaterMonths, AMissingSourceOrAnEmptyMonthGivesTheHeaderOnly)
{
    // No June at all: July gets its header and nobody.
    EXPECT_EQ(later.formMonth(next()), Dm2Payroll::NewMonthResult::Created);
    EXPECT_EQ(in(July, "platan1"), 1);
    // A missing source is no error: the result is still Created, only without employees.
    EXPECT_EQ(in(July, "platan2"), 0);

    // "Празна": a header only, though the source has employees; the source
    // is locked all the same.
    laterMonth(QStringLiteral("06"));
    laterRow(1);
    period(1, "1", "1", 1, 30);
    Dm2LaterPayroll::NewMonth m = next();
    // A plain July exists from the step above, so this one needs a kroz mark to get a key of its
    // own. The small letter is stored as a capital, in the field and in the key.
    m.kroz = QStringLiteral("a");
    m.empty = true;
    EXPECT_EQ(later.formMonth(m), Dm2Payroll::NewMonthResult::Created);
    EXPECT_EQ(in(July + u'A', "platan1", "kroz='A'"), 1);
    EXPECT_EQ(in(July + u'A', "platan2"), 0);
    EXPECT_EQ(in(June, "platan1", "zakl2=1"), 1);

    // A year without parameters is refused before anything is written.
    m.year = 2013;
    m.kroz = QStringLiteral("B");
    // The lock set by the previous step is cleared, so that any lock found below would come from
    // the refused call.
    db().exec(QStringLiteral("update platan1 set zakl2=0"));
    EXPECT_EQ(later.formMonth(m), Dm2Payroll::NewMonthResult::NoYear);
    // One count covers both possible traces, a locked source and a header with mark B.
    EXPECT_EQ(count(QStringLiteral("select count(*) from platan1 where zakl2=1 or kroz='B'")), 0);
}

TEST_F(LaterMonths, TheMonthWindowsBoxes)
{
    test::UiScope ui;
    Tf_plnova2 window(later);
    // After December comes January of the next year; the kroz mark is kept as it was.
    window.fillFrom(Godina, QStringLiteral("12"), QStringLiteral("a"), QStringLiteral("101"));
    EXPECT_EQ(window.Edit4->text(), QStringLiteral("2013"));
    EXPECT_EQ(window.Edit5->text(), QStringLiteral("01"));
    EXPECT_EQ(window.Edit6->text(), QStringLiteral("a"));
    window.fillFrom(Godina, QStringLiteral("06"), {}, QStringLiteral("101"));
    EXPECT_EQ(window.Edit5->text(), QStringLiteral("07"));

    // "/123": a correction of the source month.
    window.Label7Click();
    // The boxes go from the proposed July back to June itself, with kroz 1 and obvrska 103 in
    // place of 101, so the correction gets a key apart from June's.
    EXPECT_EQ(window.Edit4->text(), QStringLiteral("2012"));
    EXPECT_EQ(window.Edit5->text(), QStringLiteral("06"));
    EXPECT_EQ(window.Edit6->text(), QStringLiteral("1"));
    EXPECT_EQ(window.Edit7->text(), QStringLiteral("103"));

    window.Edit5->setText(QStringLiteral("3"));
    // The exit handler is called directly, because setting the text does not move the focus. It
    // fills a single digit up to two, as the month is part of the key.
    window.Edit5Exit();
    EXPECT_EQ(window.Edit5->text(), QStringLiteral("03"));
    EXPECT_EQ(monthBox(QStringLiteral(" 7")), QStringLiteral("07"));

    // A month box that is no month: told, nothing formed.
    for (const char* bad : {"13", "ab", "0"}) {
        // One value above the range, one that is no number and one below the range.
        window.Edit5->setText(QLatin1String(bad));
        ui.dialogs().expectMessage(QStringLiteral("1 до 12"));
        window.BitBtn2Click();
        // This test has made no month so far, so a count over the whole table must be 0.
        EXPECT_EQ(count(QStringLiteral("select count(*) from platan1")), 0) << bad;
    }
    window.Edit5->setText(QStringLiteral("07"));
    // A new year without parameters: told, nothing formed.
    window.Edit4->setText(QStringLiteral("2013"));
    ui.dialogs().expectMessage(QStringLiteral("Не постои дефинирана година."));
    window.BitBtn2Click();
    EXPECT_EQ(count(QStringLiteral("select count(*) from platan1")), 0);
    // The boxes still hold the year 2013 and the correction's values. With kroz 1 left in, the new
    // month would not have the plain July key checked below.
    window.Edit4->setText(QStringLiteral("2012"));
    window.Edit7->setText(QStringLiteral("101"));
    window.Edit6->clear();
    window.BitBtn2Click();
    // There is no June here, so the button forms July as a header alone.
    EXPECT_EQ(in(July, "platan1"), 1);
}

TEST_F(LaterMonths, DeletesEveryRowOfTheMonthsKeyOrNothing)
{
    test::UiScope ui;
    laterMonth(QStringLiteral("06"));
    laterRow(1);
    period(1, "1", "1", 1, 30);
    // Together with the month, its employee and the period, these give one row in each of the
    // seven tables that are checked.
    const char* const others[] = {"pl_odbitok1", "pl_odbitok2", "pl_dodatok1", "pl_dodatok2"};
    for (const char* table : others)
        db().exec(data::Sql(QStringLiteral("insert into %1 (knig, client, godina, vrska) values (?,?,?,?)")
                                .arg(QLatin1String(table)),
                            {Knig, Client, Godina, June}));
    // A row of another month in one of the same tables; it must outlive the deletion.
    db().exec(data::Sql("insert into pl_odbitok1 (knig, client, godina, vrska) values (?,?,?,?)",
                        {Knig, Client, Godina, July}));
    // Counts June's rows table by table in a fixed order, so that one comparison covers all seven
    // tables.
    auto rows = [&] {
        QList<qint64> n;
        for (const char* table : {"platan1", "platan2", "platan3", "pl_odbitok1", "pl_odbitok2", "pl_dodatok1",
                                  "pl_dodatok2"})
            n << in(June, table);
        return n;
    };
    const QList<qint64> all{1, 1, 1, 1, 1, 1, 1};
    // Without this check a table that was empty from the start would pass as deleted at the end.
    ASSERT_EQ(rows(), all);
    Tf_plnova2 window(later);
    // The box proposes July as the new month, but the delete button works on June, the month the
    // window was filled from.
    window.fillFrom(Godina, QStringLiteral("06"), {}, QStringLiteral("101"));

    // Without the permission: the status bar says so.
    window.BitBtn1Click();
    EXPECT_EQ(window.StatusBar1->currentMessage(), QStringLiteral("Потребна е дозвола за бришење на цел документ"));
    // The refusal must leave each of the seven tables as it was.
    EXPECT_EQ(rows(), all);

    shell.setWholeDocument(true);
    // The permission is now there, so the lock alone has to stop the deletion.
    db().exec(QStringLiteral("update platan1 set zakl2=1"));
    ui.dialogs().expectMessage(QStringLiteral("Месецот е заклучен."));
    window.BitBtn1Click();
    EXPECT_EQ(rows(), all);
    db().exec(QStringLiteral("update platan1 set zakl2=0"));

    // A failure in the middle leaves every row.
    db().exec(QStringLiteral("create trigger pl_dodatok1_nodelete before delete on pl_dodatok1 for each row"
                             " signal sqlstate '45000' set message_text = 'injected'"));
    {
        // The trigger is dropped on leaving the block, so the deletion that follows can succeed
        // and later tests do not meet it.
        const auto dropTrigger = qScopeGuard([this] { db().exec(QStringLiteral("drop trigger pl_dodatok1_nodelete")); });
        ui.dialogs().expectMessage();
        window.BitBtn1Click();
    }
    // The trigger stops the work at pl_dodatok1. Rows already deleted from other tables by then
    // must come back, so the deletion has to be one transaction.
    EXPECT_EQ(rows(), all);
    // The failed attempt must not leave a log entry either.
    EXPECT_EQ(count(QStringLiteral("select count(*) from log_file where aktivnost='Brisenje na plata'")), 0);

    window.BitBtn1Click();
    // With neither a lock nor the trigger in the way, the same click empties all seven tables.
    EXPECT_EQ(rows(), (QList<qint64>{0, 0, 0, 0, 0, 0, 0}));
    // July's row is still there, as only June's key was deleted.
    EXPECT_EQ(in(July, "pl_odbitok1"), 1);
    // Exactly one entry, from the one deletion that went through, with the month as its text.
    EXPECT_EQ(count(QStringLiteral("select count(*) from log_file where aktivnost='Brisenje na plata' and opis='06'")), 1);
    // A month that is not there: nothing, no message.
    window.BitBtn1Click();
}

TEST(PayrollAnalysis, AgeByBirthDateOrPersonalNumber)
{
    // The age is the year asked for less the year of birth, which comes from the date if there is
    // one, otherwise from digits 5 to 7 of the personal number with a 1 in front: 985 gives 1985
    // and an age of 41. With 005 the year is 1005 and the age 1021, above 90, so 45 is used, as it
    // is for a number too short to hold a year.
    const struct {
        QDate datarg;
        const char* mbroj;
        int age;
    } cases[] = {
        {{}, "0101985450001", 2026 - 1985},
        {QDate(1900, 1, 1), "0101985450001", 2026 - 1985},   // 1 January 1900 counts as missing
        {QDate(1990, 5, 3), "0101985450001", 2026 - 1990},
        {{}, "0101005450001", 45},                           // born "1005": above 90
        {{}, "01", 45},
    };
    for (const auto& c : cases)
        EXPECT_EQ(starost(c.datarg, QLatin1String(c.mbroj), 2026), c.age) << c.mbroj;
}

TEST_F(LaterMonths, FlatPayrollRowsAndEmployeesForTheAnalysis)
{
    employee(3, {{"mbroj", "0101985450003"}});
    employee(4, {{"mbroj", "0101005450004"}, {"datarg", "1900-01-01"}});
    // Only the first and the last payroll qualify, being active and with obvrska 101. Employee 1
    // appears only in the corrections 103 and 223, employee 2 only in the inactive payroll.
    const struct {
        const char* mes;
        const char* obvrska;
        int aktiven;
        int sifra;
    } payrolls[] = {{"11", "101", 1, 3}, {"10", "103", 1, 1}, {"10", "223", 1, 1}, {"09", "101", 0, 2},
                    {"ab", "101", 1, 4}};
    for (const auto& p : payrolls) {
        // Month and obvrska stand together at the end of the key, as in 1#7#2012#11101.
        const QString vrska = QStringLiteral("1#7#2012#%1%2").arg(QLatin1String(p.mes), QLatin1String(p.obvrska));
        db().exec(data::Sql("insert into plata1 (knig, client, godina, kcg, mes, godmes, vrska, obvrska, aktiven)"
                            " values (?,?,?,'1#7#2012',?,?,?,?,?)",
                            {Knig, Client, Godina, QLatin1String(p.mes), QStringLiteral("2012-") + QLatin1String(p.mes),
                             vrska, QLatin1String(p.obvrska), p.aktiven}));
        // The row's own key adds #1 to the payroll's key; the row in plata5 is matched to November
        // through it.
        db().exec(data::Sql("insert into plata2 (knig, client, godina, vrska, vrska2, sifra, csifra, cas_r)"
                            " values (?,?,?,?,?,?,?,176)",
                            {Knig, Client, Godina, vrska, vrska + QStringLiteral("#1"), p.sifra,
                             QStringLiteral("1#7#%1").arg(p.sifra)}));
    }
    db().exec(QStringLiteral("insert into plata5 (knig, client, godina, vrska2, cas10, cas11, izn10, izn11) values"
                             " (1, 7, 2012, '1#7#2012#11101#1', 4, 6, 100, 50)"));
    const QStringList months{QStringLiteral("Јануари"), QStringLiteral("Февруари"), QStringLiteral("Март"),
                             QStringLiteral("Април"),   QStringLiteral("Мај"),      QStringLiteral("Јуни"),
                             QStringLiteral("Јули"),    QStringLiteral("Август"),   QStringLiteral("Септември"),
                             QStringLiteral("Октомври"), QStringLiteral("Ноември"), QStringLiteral("Декември")};
    // The month names are fetched through a callback that refers to the local list, so the list
    // must live as long as dm7.
    Dm7Payroll dm7(db(), shell, [&] { return months; });

    dm7.openPayrollRows(QStringLiteral("1#7#2012"));
    data::Dataset& rows = dm7.Qplata_vkup2;
    ASSERT_EQ(rows.rowCount(), 2);   // corrections and the inactive payroll left out
    ASSERT_TRUE(rows.locate(QStringLiteral("mes"), QStringLiteral("11")));
    // The month's number picks its name from the list: 11 gives the eleventh.
    EXPECT_EQ(data::F(rows, "cmesec")->asString(), QStringLiteral("11 Ноември"));
    // The date stands for the whole month and is set to its first day.
    EXPECT_EQ(data::F(rows, "data")->asDate(), QDate(2012, 11, 1));
    // The two columns of plata5 are added into one: 4 + 6 = 10 hours, and below 100 + 50 = 150.
    EXPECT_EQ(data::F(rows, "cas10")->asCurrency(), C("10"));
    EXPECT_EQ(data::F(rows, "izn10")->asCurrency(), C("150"));
    EXPECT_EQ(data::F(rows, "cas_r")->asCurrency(), C("176"));
    ASSERT_TRUE(rows.locate(QStringLiteral("mes"), QStringLiteral("ab")));
    // A month that is no number keeps its text and gets the first name of the list, and the row is
    // not lost.
    EXPECT_EQ(data::F(rows, "cmesec")->asString(), QStringLiteral("ab Јануари"));
    // Without a row in plata5 the payroll still shows, with these columns null and not 0.
    EXPECT_TRUE(data::F(rows, "cas10")->isNull());
    EXPECT_TRUE(dm7.Qplata_vkup2.readOnly());

    dm7.openEmployees(QStringLiteral("1#7#2012"), QStringLiteral("1#7#2011"));
    data::Dataset& people = dm7.Qpl_rab;
    // The same choice of payrolls applies to the people, so only employees 3 and 4 remain.
    ASSERT_EQ(people.rowCount(), 2);
    // Ages are counted in the shell's current year, so the expected value is taken from the same
    // clock and does not go out of date.
    const int year = shell.clock().date().year();
    ASSERT_TRUE(people.locate(QStringLiteral("sifra"), 3));
    EXPECT_EQ(data::F(people, "starost")->asInteger(), year - 1985);
    EXPECT_EQ(data::F(people, "imeprez")->asString(), QStringLiteral("Име3 Презиме"));
    ASSERT_TRUE(people.locate(QStringLiteral("sifra"), 4));
    // The date 1900-01-01 counts as missing and the personal number gives the year 1005, so the
    // age falls back to 45.
    EXPECT_EQ(data::F(people, "starost")->asInteger(), 45);
}

} // namespace
} // namespace kovra::payroll::testing
