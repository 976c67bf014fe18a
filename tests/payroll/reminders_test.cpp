// Reminders of the client's employees: the field rules every writer gets,
// the right, the days left and how the window draws them, the clean-up, the
// alert read, and the window's search with its hit list.

#include "data/fields.h"
#include "payroll/f_reminder.h"
#include "payroll_fixture.h"
#include "support/ui_harness.h"

namespace kovra::payroll::testing {
namespace {

// The tests' fixed present. The hour matters as well as the day, since deadlines are plain dates
// and the days left are counted from this moment.
const QDateTime Now(QDate(2026, 3, 10), QTime(10, 0));

// Fixture with a stopped clock and two employees, 3 and 12, with similar surnames. Reminders come
// either through dm, which applies the field rules, or straight into the table through reminder().
// In the second case an open Qreminder needs a refresh before it shows them.
class ReminderTest : public PayrollTest {
protected:
    void SetUp() override
    {
        PayrollTest::SetUp();
        // Days left, default dates and the clean-up limit depend on this clock, so the expected
        // values hold on whatever day the tests run.
        shell.clock = [] { return Now; };
        // The name search matches against zbirno, which holds first name, surname and personal
        // number joined by "#".
        employee(3, {{"ime", "Petar"}, {"prezime", "Nikolovski"}, {"mbroj", "0101990450011"},
                     {"zbirno", "PETAR#NIKOLOVSKI#0101990450011"}});
        employee(12, {{"ime", "Ana"}, {"prezime", "Nikolovska"}, {"mbroj", "0202985455022"},
                      {"zbirno", "ANA#NIKOLOVSKA#0202985455022"}});
    }
    // A reminder written straight into the table.
    void reminder(int sifra, const QDate& kraj, int zavrsen = 0)
    {
        // Fills by hand what the field rules would set: csifra from the code, godmes from the
        // deadline's month, and a start 30 days before it.
        db().exec(data::Sql("insert into reminder (knig, client, kn_cli, sifra, csifra, data_poc, data_kraj, godmes,"
                            " zavrsen) values (1, 7, '1#7', ?, ?, ?, ?, ?, ?)",
                            {sifra, QStringLiteral("1#7#%1").arg(sifra), kraj.addDays(-30), kraj,
                             kraj.toString(QStringLiteral("yyyy-MM")), zavrsen}));
    }
    QVariant stored(const char* column, int sifra = 12)
    {
        // Looks the row up by csifra and returns one value, so it suits tests with one reminder
        // per employee.
        return db().scalar(data::Sql(
            QStringLiteral("select %1 from reminder where csifra=?").arg(QLatin1String(column)),
            {QStringLiteral("1#7#%1").arg(sifra)}));
    }
    int current() { return dm.Qreminder.fieldByName(QStringLiteral("sifra"))->asInteger(); }
};

TEST_F(ReminderTest, NewReminderTakesTodayThirtyDaysAndTheEmployee)
{
    ASSERT_TRUE(dm.Qreminder.isActive());   // opened at the client's activation
    ASSERT_TRUE(dm.appendReminder(12));
    EXPECT_EQ(stored("data_poc").toDate(), QDate(2026, 3, 10));
    // Thirty days from 10 March run past the month's end to 9 April, which is why godmes below is
    // April: it follows the deadline and not the start.
    EXPECT_EQ(stored("data_kraj").toDate(), QDate(2026, 4, 9));
    EXPECT_EQ(stored("godmes").toString(), QStringLiteral("2026-04"));
    EXPECT_EQ(stored("kn_cli").toString(), QStringLiteral("1#7"));
    EXPECT_EQ(stored("zavrsen").toInt(), 0);
    data::Query& q = dm.Qreminder;
    EXPECT_EQ(q.fieldByName(QStringLiteral("ime"))->asString(), QStringLiteral("Ana"));
    EXPECT_EQ(q.fieldByName(QStringLiteral("prezime"))->asString(), QStringLiteral("Nikolovska"));
    EXPECT_EQ(q.fieldByName(QStringLiteral("denovi"))->asInteger(), 29);

    // Another employee code: another key and names.
    q.edit();
    // The name changes at once, before the post; the key is checked in the table further down.
    q.fieldByName(QStringLiteral("sifra"))->setAsInteger(3);
    EXPECT_EQ(q.fieldByName(QStringLiteral("prezime"))->asString(), QStringLiteral("Nikolovski"));
    // Moving the deadline over a month's end moves the month.
    q.fieldByName(QStringLiteral("data_kraj"))->setAsDate(QDate(2024, 1, 31));
    q.post();
    EXPECT_EQ(stored("godmes", 3).toString(), QStringLiteral("2024-01"));
    q.edit();
    // One day later than the stored 31 January, the smallest step that must change godmes.
    q.fieldByName(QStringLiteral("data_kraj"))->setAsDate(QDate(2024, 2, 1));
    q.post();
    EXPECT_EQ(stored("godmes", 3).toString(), QStringLiteral("2024-02"));
    EXPECT_EQ(stored("csifra", 3).toString(), QStringLiteral("1#7#3"));
    // Still one row: changing the employee code rewrote the reminder and did not add another.
    EXPECT_EQ(count("select count(*) from reminder"), 1);
}

TEST_F(ReminderTest, WithoutThePayrollRightNothingIsWritten)
{
    reminder(12, QDate(2026, 3, 20));
    db().exec("update users set f03=0, f07=1 where user_id='op1'", {});
    (void)shell.activation.reopenDatasets(shell.session());
    shell.activation.runActivationSteps(false);
    // The list can still be read without the right; only writing is refused.
    ASSERT_EQ(dm.Qreminder.recordCount(), 1);
    EXPECT_FALSE(dm.appendReminder(3));
    EXPECT_FALSE(data::startEdit(dm.Qreminder));
    dm.cleanUpReminders();
    // Due on 20 March and not done, the reminder gave the first clean-up nothing to delete. Marked
    // as done it would go, so it is the second call that shows the right being checked.
    db().exec("update reminder set zavrsen=1", {});
    dm.cleanUpReminders();
    EXPECT_EQ(count("select count(*) from reminder"), 1);
}

TEST_F(ReminderTest, DaysLeftAndTheirColours)
{
    // Fifteen and sixteen days ahead lie on either side of the limit for red; the others surround
    // today.
    reminder(3, Now.date().addDays(15));
    reminder(12, Now.date().addDays(16));
    reminder(14, Now.date());
    reminder(15, Now.date().addDays(1));
    reminder(16, Now.date().addDays(2));
    reminder(17, Now.date().addDays(-1));
    dm.Qreminder.refresh();
    test::UiScope scope;
    Tf_reminder w(shell, dm);
    auto days = [&](int sifra) {
        dm.Qreminder.locate(QStringLiteral("sifra"), sifra);
        return dm.Qreminder.fieldByName(QStringLiteral("denovi"))->asInteger();
    };
    // Calls the grid's drawing hook directly with a fresh style, so an invalid colour means that
    // the hook left the cell alone.
    auto style = [&](int sifra, int col) {
        dm.Qreminder.locate(QStringLiteral("sifra"), sifra);
        ui::CellStyle s;
        w.DBGrid1->onDrawCell(dm.Qreminder.currentRow(), col, s);
        return s;
    };
    // The values match the time from 10:00 today to the midnight that begins the deadline, with
    // the fraction cut off towards zero. Fifteen days ahead is 14.58 and gives 14, today is -0.42
    // and gives 0, yesterday is -1.42 and gives -1.
    EXPECT_EQ(days(3), 14);
    EXPECT_EQ(days(12), 15);
    EXPECT_EQ(days(14), 0);
    EXPECT_EQ(days(15), 0);
    EXPECT_EQ(days(16), 1);
    EXPECT_EQ(days(17), -1);
    EXPECT_EQ(style(3, Tf_reminder::ColDataKraj).foreground, QColor(Qt::red));
    EXPECT_EQ(style(3, Tf_reminder::ColDenovi).foreground, QColor(Qt::red));
    EXPECT_FALSE(style(3, Tf_reminder::ColOpis).foreground.isValid());
    // 15 days left is no longer red, while 14 is.
    EXPECT_FALSE(style(12, Tf_reminder::ColDataKraj).foreground.isValid());
    EXPECT_FALSE(style(12, Tf_reminder::ColDenovi).foreground.isValid());
    EXPECT_FALSE(style(3, Tf_reminder::ColSifra).background.isValid());

    // The payroll month's reminders are yellow in every cell.
    db().exec("update reminder set godmes='2012-05' where sifra=12", {});
    dm.Qreminder.refresh();
    month(QStringLiteral("05"), QString());
    EXPECT_EQ(style(12, Tf_reminder::ColSifra).background, QColor(255, 255, 160));
    EXPECT_EQ(style(12, Tf_reminder::ColZavrsen).background, QColor(255, 255, 160));
    // Employee 3's reminder belongs to 2026-03, so it stays without a background.
    EXPECT_FALSE(style(3, Tf_reminder::ColSifra).background.isValid());
}

TEST_F(ReminderTest, CleanUpDeletesDoneAndOverdueOnes)
{
    // 36 days overdue goes and 35 stays, unless the reminder is done. A done one goes whatever its
    // deadline, as 14 and 15 show.
    reminder(3, Now.date().addDays(-36));
    reminder(12, Now.date().addDays(-35));
    reminder(14, Now.date().addDays(-35), 1);
    reminder(15, Now.date().addDays(10), 1);
    reminder(16, Now.date().addDays(10));
    dm.cleanUpReminders();
    // The order inside group_concat makes the text independent of how the server returns the rows.
    EXPECT_EQ(db().scalar("select group_concat(sifra order by sifra) from reminder", {}).toString(),
              QStringLiteral("12,16"));
    // No refresh is called here, so the clean-up itself leaves the open dataset in step with the
    // table.
    EXPECT_EQ(dm.Qreminder.recordCount(), 2);
}

TEST_F(ReminderTest, AlertCountsDueSoonAndThePayrollMonth)
{
    EXPECT_FALSE(dm.imareminder(QStringLiteral("2026-03")));
    // Forty days on is 19 April: too far off to count as due soon and outside March, so only a
    // question about April finds it.
    reminder(3, Now.date().addDays(40));
    EXPECT_FALSE(dm.imareminder(QStringLiteral("2026-03")));
    EXPECT_TRUE(dm.imareminder(QStringLiteral("2026-04")));    // its month
    // 25 March is near and also in the month asked about; being done does not take it out.
    reminder(12, Now.date().addDays(15), 1);                  // done ones count until deleted
    EXPECT_TRUE(dm.imareminder(QStringLiteral("2026-03")));
}

// Adds the reminders window, shown and active, over one reminder, that of employee 3. Employee 12
// has none at first, so the tests can tell finding a reminder from creating one.
class ReminderWindowTest : public ReminderTest {
protected:
    void SetUp() override
    {
        ReminderTest::SetUp();
        reminder(3, Now.date().addDays(5));
        dm.Qreminder.refresh();
        window = std::make_unique<Tf_reminder>(shell, dm);
        test::showActive(window.get());
    }
    void TearDown() override
    {
        // The window uses dm's datasets and must be gone before the base fixture takes them down.
        window.reset();
        ReminderTest::TearDown();
    }
    void search(const QString& text)
    {
        // Goes the way a user does: type into the emptied box, then leave it. The search has run
        // by the time this returns.
        window->Edit1->clear();
        test::typeInto(window->Edit1, text);
        test::leave(window->Edit1);
    }

    test::UiScope ui;
    std::unique_ptr<Tf_reminder> window;
};

TEST_F(ReminderWindowTest, SearchLocatesACodeOrListsNames)
{
    // Digits among the first eight characters: that code.
    reminder(12, Now.date().addDays(1));
    dm.Qreminder.refresh();
    // Starting on 3 makes sure that ending on 12 is the work of the search.
    dm.Qreminder.locate(QStringLiteral("sifra"), 3);
    // The digits are the fifth and sixth characters, so the text counts as a code.
    search(QStringLiteral("kod 12"));
    EXPECT_EQ(current(), 12);
    EXPECT_TRUE(window->DBGrid2->isHidden());

    // Digits only past the eighth character: a name search.
    search(QStringLiteral("Nikolovski 0101990"));
    ASSERT_FALSE(window->DBGrid2->isHidden());
    EXPECT_EQ(dm.Qbaraj.recordCount(), 1);
    EXPECT_EQ(window->DBGrid2->height(), Tf_reminder::hitGridHeight(1));

    // Nothing found.
    ui.dialogs().recordMessages();
    search(QStringLiteral("Zzzz"));
    // The blank at the end belongs to the message.
    EXPECT_EQ(ui.dialogs().messages(), QStringList{QStringLiteral("Нема избор ! ")});
    EXPECT_TRUE(window->DBGrid2->isHidden());
    EXPECT_EQ(count("select count(*) from reminder"), 2);
}

TEST_F(ReminderWindowTest, HitClickLocatesOrAddsTheEmployeesReminder)
{
    // The list comes from the employees, so Ana is found although she has no reminder yet.
    search(QStringLiteral("Ana"));
    ASSERT_EQ(dm.Qbaraj.recordCount(), 1);
    // With no reminder to go to, the click creates one and makes it current.
    test::clickCell(window->DBGrid2, 0, 1);
    EXPECT_TRUE(window->DBGrid2->isHidden());
    EXPECT_EQ(current(), 12);
    EXPECT_EQ(count("select count(*) from reminder where sifra=12"), 1);

    search(QStringLiteral("Petar"));
    test::clickCell(window->DBGrid2, 0, 1);
    EXPECT_EQ(current(), 3);
    // Petar already had his from the setup, so this click only moved to it: his one and Ana's new
    // one.
    EXPECT_EQ(count("select count(*) from reminder"), 2);
}

TEST_F(ReminderWindowTest, HitListHeightFollowsTheHits)
{
    for (int i = 0; i < 40; ++i)
        employee(100 + i, {{"ime", "Kiril"}, {"prezime", QStringLiteral("Markov%1").arg(i)},
                           {"zbirno", QStringLiteral("KIRIL#MARKOV%1#").arg(i)}});
    // Codes 120 to 139 become inactive, which leaves 20 of the 40 for the first search.
    for (int i = 20; i < 40; ++i)
        db().exec(data::Sql("update pl_rab set aktiven=0 where sifra=?", {100 + i}));
    search(QStringLiteral("Kiril"));
    EXPECT_EQ(dm.Qbaraj.recordCount(), 20);   // active employees only
    EXPECT_EQ(window->DBGrid2->height(), 383);
    db().exec("update pl_rab set aktiven=1", {});
    search(QStringLiteral("Kiril"));
    EXPECT_EQ(dm.Qbaraj.recordCount(), 40);
    // The height is 18 a row plus 23: 19 hits give 365 and 20 give 383. Forty would need 743, but
    // the list stays at 533.
    EXPECT_EQ(window->DBGrid2->height(), 533);
    EXPECT_EQ(Tf_reminder::hitGridHeight(19), 365);
}

TEST_F(ReminderWindowTest, DoneToggleRowClickMemoAndClosing)
{
    month(QStringLiteral("05"), QString());
    row(3, "30000");
    row(12, "30000");
    // The row added last is current, so the later move to employee 3 is caused by the click.
    ASSERT_EQ(dm.Qplata2.fieldByName(QStringLiteral("sifra"))->asInteger(), 12);

    test::clickCell(window->DBGrid1, 0, Tf_reminder::ColZavrsen);
    EXPECT_EQ(stored("zavrsen", 3).toInt(), 1);
    // The selection moves off the column after a click; the next click on the same cell must still
    // toggle the value back.
    EXPECT_EQ(window->DBGrid1->selectedColumn(), Tf_reminder::ColFondsifra);
    EXPECT_EQ(dm.Qplata2.fieldByName(QStringLiteral("sifra"))->asInteger(), 3);   // the pay row follows
    test::clickCell(window->DBGrid1, 0, Tf_reminder::ColZavrsen);
    EXPECT_EQ(stored("zavrsen", 3).toInt(), 0);

    // "+1" for the current pay row's employee.
    dm.Qplata2.locate(QStringLiteral("sifra"), 12);
    test::click(window->Button1);
    EXPECT_EQ(count("select count(*) from reminder where sifra=12"), 1);

    // The description typed in the memo is stored when it is left.
    dm.Qreminder.locate(QStringLiteral("sifra"), 3);
    test::typeInto(window->Memo1, QStringLiteral("Боледување до крајот на месецот"));
    test::leave(window->Memo1);
    EXPECT_EQ(stored("opis", 3).toString(), QStringLiteral("Боледување до крајот на месецот"));

    // Shift with a click copies the grid.
    test::clickCell(window->DBGrid1, 0, 1, Qt::ShiftModifier);
    EXPECT_TRUE(ui.effects().clipboard.startsWith(QStringLiteral("Код\tИме\tПрезиме\t")));

    // Opened from the payroll window: on the current pay row's employee.
    dm.Qplata2.locate(QStringLiteral("sifra"), 12);
    // The two datasets are set apart on purpose, so that openForPayRow() has to move the reminders
    // to the pay row's employee.
    dm.Qreminder.locate(QStringLiteral("sifra"), 3);
    window->openForPayRow();
    EXPECT_EQ(current(), 12);
    window->close();
    // Employee 12 already had a reminder, so opening the window for that pay row added none.
    EXPECT_EQ(count("select count(*) from reminder"), 2);
}

} // namespace
} // namespace kovra::payroll::testing
