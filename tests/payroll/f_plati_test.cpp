// The first-generation payroll window, headless: the column rule by the
// client's settings and the obligation, the business-unit filter, the
// collapsible lists, the calendar's hours, the reminder signal, the refresh
// refused per unit, the sick-leave colours, the clients by month, the
// posting settings, and the month dialog's proposal.

#include "core/settings.h"
#include "data/fields.h"
#include "data/sql.h"
#include "later_fixture.h"
#include "payroll/f_mpin.h"
#include "payroll/f_plati.h"
#include "payroll/f_plnova.h"
#include "support/scenario.h"
#include "support/ui_harness.h"
#include "ui/commandlabel.h"

#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>

namespace kovra::payroll::testing {
namespace {

// Drives the payroll window Tf_plati and the month dialog Tf_plnova through their own controls and
// handlers, then compares what they show with what the database holds. SetUp builds one state for
// every test: June 2026 of client 7, two business units and employees 1 to 3 with one payroll row
// apiece. Tests mostly change a table by SQL, refresh or relocate the query the window reads, fire
// a handler and check the result, so the refresh has to come between the SQL and the check. The
// data modules come from the base fixture and must outlive both windows.
class PlatiWindowTest : public LaterPayroll {
protected:
    void SetUp() override
    {
        // The base fixture has to run first, because the lines below change the client, employees
        // and queries it prepares.
        LaterPayroll::SetUp();
        // June 2026 starts on a Monday and has 22 working days.
        MonthParams m = workedMonth();
        m.godina = 2026;
        m.mes = QStringLiteral("06");
        m.denovi = 30;
        params(m);
        test::Scenario(db()).year(2026).active(Client, 2026);
        // 1 and 3 in the centre, 2 (part-time, 20 hours a week) in the shop.
        employee(3, {{"edin", QStringLiteral("01")}});
        // Employee 2 alone goes to unit 02, so a filter on either unit gives a result that differs
        // from the full list: "2" or "1,3" against "1,2,3".
        db().exec(QStringLiteral("update pl_rab set bod=0, edin=if(sifra=2,'02','01')"));
        dm.Qpl_rab.refresh();
        // The rows go in by SQL behind the open dataset, so Qpl_edin needs the refresh below
        // before a test can locate a unit in it.
        db().exec(QStringLiteral("insert into edinici (knig, client, kn_cli, edin, opis_edin) values"
                                 " (1, 7, '1#7', '01', 'Центар'), (1, 7, '1#7', '02', 'Продавница')"));
        dm.Qpl_edin.refresh();
        dm.Qpl_god.refresh();
        // The year must be current before the month is made, since the payrolls under test belong
        // to 2026 while the session's own year is 2012.
        dm.Qpl_god.locate(QStringLiteral("godina"), 2026);
        dm.Qplata1.refresh();
        month(QStringLiteral("06"), QStringLiteral("101"));
        for (int sifra : {1, 2, 3})
            row(sifra, "30000");
        // The windows are built last, when the month, its rows and the units are in place, so
        // open() starts from complete data.
        window = std::make_unique<Tf_plati>(shell, dm, later);
        nova = std::make_unique<Tf_plnova>(shell, dm);
        window->open();
    }
    // Both windows were given references to the data modules, so they are destroyed before the
    // queries close and before the base fixture takes its state down.
    void TearDown() override
    {
        nova.reset();
        window.reset();
        for (data::Query* q : {&later.Qpraznici, &dm.Qimareminder})
            q->close();
        LaterPayroll::TearDown();
    }
    bool shown(const char* field) const
    {
        // Looks the column up by field name, so the checks don't depend on the order of the
        // columns in the grid.
        return window->DBGrid3->column(window->DBGrid3->columnOf(QLatin1String(field))).visible;
    }
    // Writes one setting straight into the client's row, then refreshes and finds client 7 again
    // so that the window's rule reads the new value from the current row. The column name goes
    // into the SQL as it stands, so it must be a real column of clients.
    void setClient(const char* column, int value)
    {
        db().exec(QStringLiteral("update clients set %1=%2 where client=7").arg(QLatin1String(column)).arg(value));
        clients.Qclients.refresh();
        clients.Qclients.locate(QStringLiteral("client"), Client);
    }

    // Declared before the windows, so it is destroyed after them and its dialog handling covers
    // their whole life.
    test::UiScope ui;
    std::unique_ptr<Tf_plati> window;
    std::unique_ptr<Tf_plnova> nova;
};

TEST_F(PlatiWindowTest, ColumnRule)
{
    // The three numbers are the client's settings pl_voneto, pl_dopkol and pl_prneto, obvrska is
    // the payroll's obligation, and the flags say which groups of columns must then be visible.
    struct Case {
        const char* name;
        int points, extra, proposal;
        const char* obvrska;
        bool pointCols, predlog, sickCols, zadrski, otherIncome;
    };
    // The last case shows that the obligation outranks the settings. With 201 the points columns
    // stay hidden although points is 1, the sick-leave columns stay hidden although extra is 1,
    // and the proposal shows although its own setting is 0.
    const Case cases[] = {
        {"plain", 0, 0, 0, "101", false, false, false, false, true},
        {"points", 1, 0, 0, "101", true, false, false, false, true},
        {"extra columns", 0, 1, 1, "101", false, true, true, true, true},
        // A service contract shows the proposal and the withholdings anyway
        // and hides the other income.
        {"contract", 1, 1, 0, "201", false, true, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setClient("pl_voneto", c.points);
        setClient("pl_dopkol", c.extra);
        setClient("pl_prneto", c.proposal);
        // The update has no condition, so whichever payroll is current carries the obligation of
        // this case once Qplata1 is refreshed.
        db().exec(QStringLiteral("update plata1 set obvrska='%1'").arg(QLatin1String(c.obvrska)));
        dm.Qplata1.refresh();
        window->vidlivost();
        for (const char* f : {"plata_bod", "plata_staz", "plata_plus"})
            EXPECT_EQ(shown(f), c.pointCols) << f;
        // isVisibleTo asks whether the control would show if the window did, so the answer doesn't
        // depend on the window being on screen.
        EXPECT_EQ(window->DBEditCenabod->isVisibleTo(window.get()), c.pointCols);
        EXPECT_EQ(shown("predlog"), c.predlog);
        for (const char* f : {"cas_pr", "cas_ne", "nad_cas", "nad_proc", "nad_iznos"})
            EXPECT_EQ(shown(f), c.sickCols) << f;
        EXPECT_EQ(shown("zadrski"), c.zadrski);
        EXPECT_EQ(shown("fp"), c.zadrski);
        for (const char* f : {"sif_oslpd", "sif_drug", "cas_drug", "osn_drug"})
            EXPECT_EQ(shown(f), c.otherIncome) << f;
    }
    // Ticking a setting applies the rule through the timer.
    db().exec(QStringLiteral("update plata1 set obvrska='101'"));
    dm.Qplata1.refresh();
    setClient("pl_voneto", 0);
    window->vidlivost();
    // The column has to start hidden, otherwise the wait at the end would succeed without the
    // timer having done anything.
    ASSERT_FALSE(shown("plata_bod"));
    setClient("pl_voneto", 1);
    // The click handler only starts Timer1. The column is therefore still hidden on the next
    // check, and changes once the event loop runs inside waitUntil and the timer fires.
    window->DBCheckBox7->onClick();
    EXPECT_TRUE(window->Timer1->isActive());
    EXPECT_FALSE(shown("plata_bod"));
    EXPECT_TRUE(test::waitUntil([&] { return shown("plata_bod"); }, 1000));
}

TEST_F(PlatiWindowTest, UnitFilterAndLists)
{
    // Joins the codes in dataset order, so a comparison covers the order of the rows as well as
    // which rows are there.
    const auto codes = [](data::Query& q) {
        QStringList c;
        data::eachRow(q, [&](data::Dataset& ds) { c << data::F(ds, "sifra")->asString(); });
        return c.join(u',');
    };
    // The filter takes its unit from the current row of Qpl_edin, so the unit is chosen before the
    // box is ticked.
    ASSERT_TRUE(dm.Qpl_edin.locate(QStringLiteral("edin"), QStringLiteral("02")));
    window->CheckBox18->setChecked(true);
    EXPECT_EQ(codes(dm.Qplata2), QStringLiteral("2"));
    EXPECT_EQ(codes(dm.Qplata5), QStringLiteral("2"));
    dm.Qpl_edin.locate(QStringLiteral("edin"), QStringLiteral("01"));
    // With the filter already on, a click in the unit list moves it to the unit now current. Both
    // Qplata2 and Qplata5 must follow, here from "2" to "1,3".
    window->DBGrid7->onCellClick(0);
    EXPECT_EQ(codes(dm.Qplata2), QStringLiteral("1,3"));
    EXPECT_EQ(codes(dm.Qplata5), QStringLiteral("1,3"));
    // The whole refresh does not run for one unit.
    ui.dialogs().expectMessage(QStringLiteral("Рефрешот не работи"));
    // The expected message is registered before this call because the handler raises it while
    // running. The filter is still on for unit 01, which is the reason for the refusal.
    window->Image6Click();
    window->CheckBox18->setChecked(false);
    EXPECT_EQ(codes(dm.Qplata2), QStringLiteral("1,2,3"));

    // The results fit 23 for the heading plus 18 a row, up to the given limit: two rows give 23 +
    // 36 = 59, none gives 23, and ten would need 203 but stop at 93.
    for (const auto& [rows, height] : {std::pair{10, 93}, std::pair{2, 59}, std::pair{0, 23}})
        EXPECT_EQ(Tf_plati::listHeight(rows, true, 93), height) << rows;
    // A closed list of ten rows gets 41, which is 23 + 18, the room for one row.
    EXPECT_EQ(Tf_plati::listHeight(10, false, 93), 41);
    // The year list: 2012 and 2026.
    window->yearTitleClick();
    EXPECT_EQ(window->DBGrid1->maximumHeight(), 59);
    window->yearClick();
    EXPECT_EQ(window->DBGrid1->maximumHeight(), 41);
}

TEST_F(PlatiWindowTest, CalendarHoursAndReminders)
{
    // The hours checked below come from the calendar, so it has to be available for this month
    // first.
    EXPECT_TRUE(dm.calendarVisible());
    struct Case {
        int sifra;
        int day;
        const char* fromStart;
        const char* toEnd;
    };
    // Day 10 is a Wednesday; the part-time employee works 20 of 40 hours.
    for (const Case& c : {Case{1, 10, "64", "120"}, Case{2, 10, "32", "60"}, Case{1, 1, "8", "176"}}) {
        SCOPED_TRACE(c.sifra);
        ASSERT_TRUE(dm.Qplata2.locate(QStringLiteral("sifra"), c.sifra));
        window->Calendar1->setSelectedDate(QDate(2026, 6, c.day));
        // The handler is called directly after the date is set, so the labels are worked out for
        // the employee located just above even if the date itself did not change.
        window->Calendar1Change();
        EXPECT_EQ(window->Label55->text(), QLatin1String(c.fromStart));
        EXPECT_EQ(window->Label56->text(), QLatin1String(c.toEnd));
    }
    // A row with a start and an end day puts the calendar on the end day,
    // and a click on the label takes its hours.
    ASSERT_TRUE(dm.Qplata2.locate(QStringLiteral("sifra"), 1));
    dm.Qplata2.edit();
    dm.Qplata2.fieldByName(QStringLiteral("pocet"))->setAsString(QStringLiteral("5"));
    dm.Qplata2.fieldByName(QStringLiteral("prest"))->setAsString(QStringLiteral("19"));
    dm.Qplata2.post();
    // The click must choose prest, the end day 19, and not pocet, the start day 5. Up to Friday
    // the 19th there are 15 working days, hence 120 in Label55.
    window->DBGrid3CellClick(0);
    EXPECT_EQ(window->Calendar1->selectedDate(), QDate(2026, 6, 19));
    EXPECT_EQ(window->Label55->text(), QStringLiteral("120"));
    // The label passes its own text on as the value, so the 120 it shows lands in cas_r of the
    // current row.
    window->hoursLabelClick(window->Label55);
    EXPECT_EQ(data::amount(dm.Qplata2, "cas_r"), C("120"));
    // A double click in the sick-leave percent shows the row in detail.
    window->DBGrid3->setSelectedColumn(window->DBGrid3->columnOf(QStringLiteral("nad_proc")));
    window->DBGrid3->onDblClick();
    EXPECT_EQ(window->PageControl1->tabText(window->PageControl1->currentIndex()),
              QStringLiteral("Поединечна пресметка"));

    // A reminder due within 15 days shows the alert picture.
    const QDate today = shell.clock().date();
    for (const auto& [days, alert] : {std::pair{20, false}, std::pair{10, true}}) {
        // The reminder of the previous round is removed, so one due date alone decides the
        // picture.
        db().exec(QStringLiteral("delete from reminder"));
        db().exec(data::Sql("insert into reminder (knig, client, sifra, data_kraj, godmes) values (1, 7, 1, ?, '')",
                            {today.addDays(days)}));
        window->imareminder();
        EXPECT_EQ(window->Image19->isVisibleTo(window.get()), alert) << days;
        // Image18 and Image19 exclude each other: at 20 days the first is visible and at 10 days
        // the second.
        EXPECT_NE(window->Image18->isVisibleTo(window.get()), alert) << days;
    }
}

TEST_F(PlatiWindowTest, SickLeaveColoursAndMonthScroll)
{
    // Open notes of June: employee 1 paid by the firm, 3 by the fund; 2's
    // note is done and 3's other note ended in May.
    db().exec(QStringLiteral(
        "insert into reminder (knig, client, sifra, csifra, data_poc, data_kraj, zavrsen, bolfirproc, fondsifra) values"
        " (1, 7, 1, '1#7#1', '2026-06-03', '2026-06-12', 0, '70', ''),"
        " (1, 7, 2, '1#7#2', '2026-06-03', '2026-06-12', 1, '70', '128'),"
        " (1, 7, 3, '1#7#3', '2026-05-03', '2026-05-30', 0, '90', ''),"
        " (1, 7, 3, '1#7#3', '2026-06-20', '2026-07-10', 0, '', '128')"));
    dm.Qreminder3.refresh();
    dm.Qreminder4.refresh();
    // Calls the grid's drawing hook with an empty style. A background that is still invalid
    // afterwards means the hook left the cell uncoloured.
    const auto background = [&](int row, const char* field) {
        ui::CellStyle st;
        window->DBGrid3->onDrawCell(row, window->DBGrid3->columnOf(QLatin1String(field)), st);
        return st.background;
    };
    const QColor orange(255, 128, 0);
    // Rows by code: 1, 2, 3.
    EXPECT_EQ(background(0, "nad_proc"), orange);
    EXPECT_FALSE(background(0, "sif_drug").isValid());
    EXPECT_FALSE(background(1, "nad_proc").isValid());
    EXPECT_FALSE(background(1, "sif_drug").isValid());
    EXPECT_FALSE(background(2, "nad_proc").isValid());
    EXPECT_EQ(background(2, "sif_drug"), orange);

    // Another payroll month made current puts the calendar on it.
    MonthParams july = workedMonth();
    july.godina = 2026;
    july.mes = QStringLiteral("07");
    july.denovi = 31;
    params(july);
    month(QStringLiteral("07"), QStringLiteral("101"));
    // Moving the current row of Qplata1 is enough to move the calendar, with no handler called
    // here. It goes to the first day of the month it finds.
    ASSERT_TRUE(dm.Qplata1.locate(QStringLiteral("mes"), QStringLiteral("06")));
    EXPECT_EQ(window->Calendar1->selectedDate(), QDate(2026, 6, 1));
    ASSERT_TRUE(dm.Qplata1.locate(QStringLiteral("mes"), QStringLiteral("07")));
    EXPECT_EQ(window->Calendar1->selectedDate(), QDate(2026, 7, 1));
    // July has no notes of employee 1.
    EXPECT_TRUE(dm.Qplata2.isEmpty());
    EXPECT_FALSE(dm.Qreminder3.locate(QStringLiteral("csifra"), QStringLiteral("1#7#1")));
}

TEST_F(PlatiWindowTest, ClientsByMonth)
{
    // The session year is 2012: client 7 has March of both years, May
    // twice (the correction released) and an extra month "13"; client 8
    // January with its payslips; client 9 is not active.
    db().exec(QStringLiteral("insert into clients (knig, client, cl_ime, activ) values"
                             " (1, 8, 'Втор клиент', 1), (1, 9, 'Неактивен', 0)"));
    db().exec(QStringLiteral(
        "insert into plata1 (knig, client, godina, mes, kroz, z1, z2, z3, z4, vrska) values"
        " (1, 7, 2011, '03', '', 0, 0, 0, 0, 'v1'), (1, 7, 2012, '03', '', 1, 0, 0, 0, 'v2'),"
        " (1, 7, 2012, '05', '', 0, 0, 0, 0, 'v3'), (1, 7, 2012, '05', 'A', 1, 0, 0, 0, 'v4'),"
        " (1, 7, 2012, '13', '', 1, 0, 0, 0, 'v5'), (1, 8, 2012, '01', '', 0, 0, 1, 0, 'v6'),"
        " (1, 9, 2012, '02', '', 1, 1, 1, 1, 'v7'), (1, 7, 2010, '04', '', 1, 1, 1, 1, 'v8')"));
    data::MemTable& m = dm.Mcli_mes;
    // Both readers take the field from the current row of Mcli_mes, so each check depends on the
    // last locate.
    const auto text = [&](const char* f) { return data::F(m, f)->asString(); };
    const auto mark = [&](const char* f) { return data::F(m, f)->asInteger(); };

    window->Button18->click();
    // Clients 7 and 8 remain. Client 9 has a payroll in 2012 but is left out because activ is 0.
    ASSERT_EQ(m.rowCount(), 2);
    ASSERT_TRUE(m.locate(QStringLiteral("client"), 7));
    EXPECT_EQ(text("ime_cli"), QStringLiteral("Клиент"));
    // Fields beginning with l hold last year's months and those with t this year's, so with 2012
    // as the session year l3 is March 2011 and t3 is March 2012.
    EXPECT_EQ(text("l3"), QStringLiteral("3"));
    EXPECT_EQ(text("t3"), QStringLiteral("3"));
    EXPECT_EQ(text("t5"), QStringLiteral("5"));
    // April exists only in 2010, two years back, and must not appear as last year's. Likewise
    // month 13 must not spill into t12.
    EXPECT_EQ(text("l4"), QString());
    EXPECT_EQ(text("t12"), QString());
    // Before a status is chosen a payroll counts by being there: lz3 is 1 although z1 to z4 are
    // all 0 in March 2011.
    for (const char* f : {"lz3", "tz3", "tz5"})
        EXPECT_EQ(mark(f), 1) << f;
    EXPECT_EQ(mark("tz4"), 0);

    struct Case {
        int radio;
        int lz3, tz3, tz5, client8tz1;
    };
    // Radio 1 follows z1: March 2011 has 0, March 2012 has 1, and May counts as 1 through its
    // second payroll "A" although the first has 0. Radio 3 follows z3, which among the listed
    // payrolls only January of client 8 carries, and radios 2 and 4 find nothing.
    for (const Case& c : {Case{1, 0, 1, 1, 0}, Case{2, 0, 0, 0, 0}, Case{3, 0, 0, 0, 1}, Case{4, 0, 0, 0, 0}}) {
        SCOPED_TRACE(c.radio);
        // The client of the current row stays current.
        ASSERT_TRUE(m.locate(QStringLiteral("client"), 7));
        window->RadioStatus[c.radio]->click();
        EXPECT_EQ(data::F(m, "client")->asInteger(), 7);
        EXPECT_EQ(mark("lz3"), c.lz3);
        EXPECT_EQ(mark("tz3"), c.tz3);
        EXPECT_EQ(mark("tz5"), c.tz5);
        // This moves the current row to client 8, which is why the next round has to go back to
        // client 7 before its click.
        ASSERT_TRUE(m.locate(QStringLiteral("client"), 8));
        EXPECT_EQ(mark("tz1"), c.client8tz1);
    }

    // Released: March of last year sky blue, of this year orange and bold.
    window->RadioStatus[1]->click();
    ASSERT_TRUE(m.locate(QStringLiteral("client"), 7));
    const int row = m.currentRow();
    const auto style = [&](const char* field) {
        ui::CellStyle st;
        window->DBGrid10->onDrawCell(row, window->DBGrid10->columnOf(QLatin1String(field)), st);
        return st;
    };
    // Under radio 1 the mark lz3 is 0 and tz3 is 1. A month with a payroll keeps a background
    // without the mark, and the bold type goes with the mark; April 2012 has no payroll and stays
    // plain.
    EXPECT_EQ(style("l3").background, QColor(166, 202, 240));
    EXPECT_FALSE(style("l3").font.bold());
    EXPECT_EQ(style("t3").background, QColor(255, 128, 0));
    EXPECT_TRUE(style("t3").font.bold());
    EXPECT_FALSE(style("t4").background.isValid());
    // The two years share month names and differ by case: a capital for this year, a small letter
    // for last year.
    EXPECT_EQ(window->DBGrid10->column(window->DBGrid10->columnOf(QStringLiteral("t3"))).title, QStringLiteral("Мар"));
    EXPECT_EQ(window->DBGrid10->column(window->DBGrid10->columnOf(QStringLiteral("l3"))).title, QStringLiteral("мар"));
}

TEST_F(PlatiWindowTest, PostingSettingsUnlockTheRegister)
{
    // While the client register is in charge its box "Може промени" guards
    // the client's row; entering a posting setting ticks it.
    clients.registerInCharge = true;
    clients.mozePromeni = false;
    // put reports a refusal by returning false, so the lock shows as a failed write rather than as
    // a dialog.
    EXPECT_FALSE(data::put(clients.Qclients, "rab_fir", 1));
    window->postingSettingEnter();
    EXPECT_TRUE(clients.mozePromeni);
    ASSERT_TRUE(data::put(clients.Qclients, "rab_fir", 1));
    // The edit only proved that the row had been unlocked. It is dropped here so that the value
    // does not reach the table with the later write.
    clients.Qclients.cancel();
    clients.registerInCharge = false;
    // A click writes the setting at once.
    ASSERT_TRUE(data::put(clients.Qclients, "fl15", 1));
    window->DBCheckBoxFl15->onClick();
    // The value is read from the database, because the dataset would show 1 even if the click had
    // not posted the row.
    EXPECT_EQ(db().scalar(QStringLiteral("select fl15 from clients where client=7")).toInt(), 1);
}

TEST_F(PlatiWindowTest, ThePostingPreviewNamesEachEmployeesPartner)
{
    // Net posted per employee: the line of an employee paid through a
    // partner shows the partner's name, the others none.
    test::Scenario(db(), shell.session()).partner(31, QStringLiteral("Банка Север"));
    // Only employee 1 is tied to partner 31, so exactly one preview line may carry the name.
    db().exec(QStringLiteral("update pl_rab set firma=31 where sifra=1"));
    setClient("rab_fir", 1);
    // The default schemes are added from the templates, so these must be in the table first.
    // Without any scheme the preview would have no lines to examine.
    shippedTemplateSchemes(db());
    ASSERT_GT(LaterPayrollPosting(db(), postingSession()).addDefaultSchemes(), 0);
    window->Button3Click();
    QStringList names;
    for (int r = 0; r < window->GridKnizi->rowCount(); ++r)
        names << window->GridKnizi->item(r, 3)->text();
    EXPECT_EQ(names.count(QStringLiteral("Банка Север")), 1) << names.join(u'|').toStdString();
    // Column 3 must be empty on all the other lines. An empty QString equals any empty text, so
    // this count takes them all.
    EXPECT_EQ(names.count(QString()), names.size() - 1);
}

TEST_F(PlatiWindowTest, TheReturnHoldsEveryRowWhateverTheUnitFilter)
{
    QTemporaryDir folder;
    core::Settings::instance().setValue(QStringLiteral("folders.mpin_returns"), folder.path());
    // The setting is shared by the whole process, so the guard clears it even when an ASSERT
    // leaves the test early.
    const auto restore = qScopeGuard([] { core::Settings::instance().setValue(QStringLiteral("folders.mpin_returns"), QString()); });
    db().exec(QStringLiteral("update clients set cl_edb='4030999100011' where client=7"));
    clients.Qclients.refresh();
    clients.Qclients.locate(QStringLiteral("client"), Client);
    dm.Qpl_edin.locate(QStringLiteral("edin"), QStringLiteral("02"));
    // The filter is left on unit 02, which holds employee 2 alone, so a file written through it
    // would have one pay line instead of three.
    window->CheckBox18->setChecked(true);
    // The expected text is the start of the file name: the client's cl_edb, the year, the month
    // and the obligation.
    ui.dialogs().expectMessage(QStringLiteral("MPI3_4030999100011_2026_06_101_"));
    const QString path = window->plata_txt();
    ASSERT_FALSE(path.isEmpty());
    // plata_txt switches the unit filter off itself, and it stays off afterwards.
    EXPECT_FALSE(window->CheckBox18->isChecked());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = f.readAll().split('\n');
    EXPECT_EQ(lines.size(), 3 + 3 + 1);   // three heads, three pay lines, the end
    EXPECT_TRUE(lines[3].startsWith("1;") && lines[4].startsWith("2;") && lines[5].startsWith("3;"));
    EXPECT_EQ(ui.effects().clipboard, path);
    EXPECT_TRUE(window->StatusBar1->currentMessage().endsWith(QStringLiteral("во File Name.")));
    // Writing the return leaves z1 of the payroll at 1, the same flag that radio 1 reads in the
    // clients by month.
    EXPECT_EQ(db().scalar(QStringLiteral("select z1 from plata1 where godmes='2026-06'")).toInt(), 1);
}

TEST_F(PlatiWindowTest, TheHandOverWindowChecksAndFillsTheRequest)
{
    // The number is stored with the prefix "MK " to show that edb() gives back the digits alone,
    // and that the folder path is built from these.
    db().exec(QStringLiteral("update clients set cl_edb='MK 4030999100011', cl_ime='Фирма' where client=7"));
    clients.Qclients.refresh();
    clients.Qclients.locate(QStringLiteral("client"), Client);
    Tf_mpin mpin(shell, dm, *window);
    mpin.test();
    EXPECT_EQ(mpin.edb(), QStringLiteral("4030999100011"));
    EXPECT_TRUE(mpin.folderKod().endsWith(QStringLiteral("/4030999100011/kod")));
    EXPECT_TRUE(mpin.Memo1->toPlainText().contains(QStringLiteral("Не постои фајл со КОД")));
    // The dialog was not shown, so isVisible would be false for every control. isHidden tells
    // whether the control itself was hidden.
    EXPECT_FALSE(mpin.Image1->isHidden());
    // No download address: the download buttons stay hidden.
    EXPECT_TRUE(mpin.Button3->isHidden());
    const QString request = mpin.requestForm().pageText(0).join(u'\n');
    EXPECT_TRUE(request.contains(QStringLiteral("4030999100011")));
    EXPECT_TRUE(request.contains(QStringLiteral("Фирма")));
}

TEST_F(PlatiWindowTest, TheMenusHooksAreDisabledUntilSet)
{
    // The entries are enabled or disabled when the menu is about to open, so the test sends that
    // signal instead of opening the menu.
    emit window->MenuMpin->aboutToShow();
    EXPECT_FALSE(window->N_pddgi->isEnabled());
    EXPECT_FALSE(window->N_dogdelo->isEnabled());
    int opened = 0;
    window->onAnnualReturn = [&] { ++opened; };
    // Setting the hook does not touch the entry by itself; the menu has to be announced again
    // before N_pddgi becomes enabled.
    emit window->MenuMpin->aboutToShow();
    EXPECT_TRUE(window->N_pddgi->isEnabled());
    // A disabled QAction ignores trigger(), so the count of 1 also depends on the entry having
    // been enabled.
    window->N_pddgi->trigger();
    EXPECT_EQ(opened, 1);
}

TEST_F(PlatiWindowTest, MonthDialogProposal)
{
    struct Case {
        const char* mes;
        int year;
        const char* targetMes;
    };
    // The proposal is the month after the source: 12 of 2012 rolls over to 01 of 2013 and 06 goes
    // to 07. An empty source month gives 01 of the same year, not the next.
    for (const Case& c : {Case{"12", 2013, "01"}, Case{"", 2012, "01"}, Case{"06", 2012, "07"}}) {
        nova->openFrom(2012, QLatin1String(c.mes), QStringLiteral("A"), QStringLiteral("101"));
        EXPECT_EQ(nova->Edit4->text().toInt(), c.year) << c.mes;
        EXPECT_EQ(nova->Edit5->text(), QLatin1String(c.targetMes)) << c.mes;
        EXPECT_EQ(nova->Edit6->text(), QStringLiteral("A"));
    }
    // Typing 103 is enough to tick CheckCasovi, with no further call.
    nova->Edit7->setText(QStringLiteral("103"));
    EXPECT_TRUE(nova->CheckCasovi->isChecked());
    // The last round left the dialog opened from June. The label turns the proposal from 07 back
    // to the source month 06, and the mark from "A" to "1", so the new payroll stands beside the
    // first in the same month.
    nova->Label7Click();
    EXPECT_EQ(nova->Edit5->text(), QStringLiteral("06"));
    EXPECT_EQ(nova->Edit6->text(), QStringLiteral("1"));
    EXPECT_TRUE(nova->CheckEden103->isChecked());
}

} // namespace
} // namespace kovra::payroll::testing
