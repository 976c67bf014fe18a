// The shell's windows on their main paths, headless, with scripted dialogs:
// operators, workstations, messages, the activity log and the clock warning.

#include "shell/dm1shell.h"
#include "shell/dm7shell.h"
#include "shell/f_admin.h"
#include "shell/f_log.h"
#include "shell/f_login.h"
#include "shell/f_notify.h"
#include "shell/f_pogresno_vreme.h"
#include "shell/f_users.h"
#include "shell/glaven0.h"
#include "shell/operators.h"
#include "shell/password.h"
#include "shell_testenv.h"
#include "support/scenario.h"
#include "support/ui_harness.h"

#include <QTimer>

using namespace kovra;
using namespace kovra::shell;
using namespace kovra::test;

namespace {

// The fixture's second tenant is kKnig + 1, that is 41, and its rows must not turn up in this
// tenant's windows.
constexpr int kKnig = 40;

data::Connection& db() { return test::db(); }

// Every test starts signed in as ADM on workstation WS1, with the operators ADM, ANA and BOB.
// Tests act on the widgets and then mostly read the tables directly, so a change that stayed in a
// dataset does not pass.
class ShellWindowsTest : public UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        useCheapPasswordHashes();
        wipeTables();
        // The administrator comes first, because the two operators and ANA's password are then
        // added in its name. BOB gets no password.
        createFirstAdministrator(db(), kKnig, QStringLiteral("ADM"), QStringLiteral("Админ"), QStringLiteral("prva"));
        Operators ops(db(), kKnig);
        const data::Session admin = actingAs(kKnig, QStringLiteral("ADM"));
        ops.addOperator(admin, QStringLiteral("ANA"), QStringLiteral("Ана"));
        ops.addOperator(admin, QStringLiteral("BOB"), QStringLiteral("Боб"));
        ops.setPassword(admin, QStringLiteral("ANA"), QStringLiteral("ana1"));
        // Two workstations belong to tenant 40 and one to tenant 41, which is why the workstation
        // test expects 2 rows in its window but 3 in the whole table.
        Scenario(db())
            .tenant(kKnig)
            .workstation(QStringLiteral("WS1"), {{"comp_name", "racunar-1"}, {"user_name", "marija"}, {"client", 3},
                                                 {"godina", 2024}, {"user_id", "ADM"}})
            .workstation(QStringLiteral("WS2"), {{"comp_name", "racunar-2"}, {"user_name", "petar"}, {"client", 3},
                                                 {"godina", 2024}, {"user_id", "ANA"}})
            .tenant(kKnig + 1)
            .workstation(QStringLiteral("WSX"), {{"comp_name", "drug"}, {"user_name", "x"}, {"client", 1},
                                                 {"godina", 2024}, {"user_id", "ADM"}});
        dm = std::make_unique<Dm1Shell>();
        // Set before loginAs() opens the operators, so the counter may already be above zero when
        // a test begins. Compare it with a value taken inside the test.
        dm->operatorCodeChanged = [this] { ++codeChanges; };
        main = std::make_unique<TGlaven0>();
        main->attachDataModules(*dm);
        // No test hands this form to TF_users, yet Button2 there brings it up, so it has to exist
        // before that button is clicked.
        pwd = std::make_unique<Tf_pwd>();
        loginAs(QStringLiteral("ADM"));
    }
    void TearDown() override
    {
        // Reverse order of construction: main was attached to *dm, so dm has to outlive it.
        pwd.reset();
        main.reset();
        dm.reset();
        UiTest::TearDown();
    }
    // The signed-in operator is the user_id in the WS1 row. Changing user therefore means updating
    // that row first, then opening it again, and reopening the operators last so that they belong
    // to the new session.
    void loginAs(const QString& user)
    {
        db().exec(QStringLiteral("UPDATE comp SET user_id='%1' WHERE comp_id='WS1'").arg(user));
        dm->openQcomp(QStringLiteral("WS1"), QString::number(kKnig));
        dm->reopenOperators(true, QString());
    }
    // Gives a row of the grid's model, or -1 when no value matches, which is no row that can be
    // clicked.
    int rowOf(ui::DBGrid* grid, const QString& field, const QString& value)
    {
        for (int r = 0; r < grid->model()->rowCount(); ++r)
            if (grid->valueAt(r, field).toString() == value)
                return r;
        return -1;
    }
    // Reads the table and not dm->Qusers, so it sees what was really written. The column and the
    // user are spliced into the SQL text, so pass plain literals.
    QVariant userValue(const QString& user, const QString& column)
    {
        return db().scalar(QStringLiteral("SELECT %1 FROM users WHERE knig=%2 AND user_id='%3'").arg(column).arg(kKnig).arg(user));
    }

    std::unique_ptr<Dm1Shell> dm;
    std::unique_ptr<TGlaven0> main;
    std::unique_ptr<Tf_pwd> pwd;
    int codeChanges = 0;
};

TEST_F(ShellWindowsTest, OperatorsWindowTogglesRightsAndSetsPasswordsWithoutShowingThem)
{
    TF_users f(*dm);
    f.resize(1900, 600);   // the right columns clicked below are in view
    showActive(&f);
    EXPECT_FALSE(gridTitles(f.DBGrid1).join(u'|').contains(QStringLiteral("Лозинка")));
    // Encoded Argon2 hashes begin with this prefix, so a stored password is caught in whichever
    // column it appears, whatever that column's title.
    for (const QString& row : gridRows(f.DBGrid1))
        EXPECT_FALSE(row.contains(QStringLiteral("$argon2"))) << row.toStdString();
    EXPECT_FALSE(f.Button5->isVisibleTo(&f));   // the code change is for collection mode

    const int ana = rowOf(f.DBGrid1, QStringLiteral("user_id"), QStringLiteral("ANA"));
    ASSERT_GE(ana, 0);
    // One click on the cell turns 0 into 1 and saves it; the test calls no post() of its own.
    clickCell(f.DBGrid1, ana, f.DBGrid1->columnOf(QStringLiteral("f01")));
    EXPECT_EQ(userValue(QStringLiteral("ANA"), QStringLiteral("f01")).toInt(), 1);
    // The collection right stays an administrator's.
    dialogs().expectMessage(QStringLiteral("Само администратор"));
    clickCell(f.DBGrid1, ana, f.DBGrid1->columnOf(QStringLiteral("f_termini")));
    EXPECT_EQ(userValue(QStringLiteral("ANA"), QStringLiteral("f_termini")).toInt(), 0);
    // Drops any edit the refused click may have begun, so that moving to ANA's row below has
    // nothing to post.
    dm->Qusers.cancel();

    // The administrator sets Ana's password through the password form.
    QTimer::singleShot(0, [&] {
        // This body runs from the event loop that click(f.Button2) enters while the password form
        // is open. It has to be queued before that click, which returns only after the form is
        // done.
        pwd->Edit1->setText(QStringLiteral("нова"));
        pwd->Edit2->setText(QStringLiteral("нова"));
        pwd->Button1Click();
    });
    dialogs().expectMessage(QStringLiteral("Новата лозинка е прифатена."));
    dm->Qusers.setCurrentRow(ana);
    click(f.Button2);
    const QString stored = userValue(QStringLiteral("ANA"), QStringLiteral("user_pwd")).toString();
    // The password was typed in lower-case Cyrillic and is checked here in upper-case Latin:
    // "нова" and "NOVA" count as the same operator password.
    EXPECT_TRUE(password::verify(QStringLiteral("NOVA"), stored));

    // A new operator starts without a password.
    dialogs().expectInput(QStringLiteral("CEC"));
    click(f.Button1);
    // A null QString equals an empty one, so both NULL and '' in the column pass.
    EXPECT_EQ(userValue(QStringLiteral("CEC"), QStringLiteral("user_pwd")).toString(), QString());
    EXPECT_EQ(userValue(QStringLiteral("CEC"), QStringLiteral("knig")).toInt(), kKnig);
    f.close();
    // Closing the window puts the shared operators list back on the session's own operator, after
    // the test had moved it to ANA and added CEC.
    EXPECT_EQ(dm->Qusers.fieldByName(QStringLiteral("user_id"))->asString(), QStringLiteral("ADM"));
}

TEST_F(ShellWindowsTest, OperatorsWindowWritesNothingForANonAdministrator)
{
    // ANA holds r01 and is still refused twice below, so this right alone does not allow changes
    // to other operators.
    Operators(db(), kKnig).setRight(actingAs(kKnig, QStringLiteral("ADM")), QStringLiteral("ANA"), QStringLiteral("r01"),
                                    true);
    loginAs(QStringLiteral("ANA"));
    TF_users f(*dm);
    showActive(&f);
    const int bob = rowOf(f.DBGrid1, QStringLiteral("user_id"), QStringLiteral("BOB"));
    dialogs().expectMessage(QStringLiteral("Немате овластување"));
    clickCell(f.DBGrid1, bob, f.DBGrid1->columnOf(QStringLiteral("f00")));
    EXPECT_EQ(userValue(QStringLiteral("BOB"), QStringLiteral("f00")).toInt(), 0);
    dialogs().expectMessage(QStringLiteral("Немате овластување"));
    dm->Qusers.setCurrentRow(bob);
    click(f.Button2);   // another operator's password
    // The refusal has to come before the password form opens: nothing is queued here to fill it in
    // and close it.
    EXPECT_FALSE(pwd->isVisible());
}

TEST_F(ShellWindowsTest, ChangingAnOperatorCodeRefreshesTheUnreadCount)
{
    const int before = codeChanges;
    dm->Qusers.locate(QStringLiteral("user_id"), QStringLiteral("BOB"));
    dm->Qusers.edit();
    dm->Qusers.fieldByName(QStringLiteral("user_ime"))->setAsString(QStringLiteral("Борис"));
    EXPECT_EQ(codeChanges, before);
    // The callback fires as soon as user_id is set, before post(), while the change of user_ime
    // above leaves the counter alone.
    dm->Qusers.fieldByName(QStringLiteral("user_id"))->setAsString(QStringLiteral("BOR"));
    EXPECT_EQ(codeChanges, before + 1);
    dm->Qusers.post();
    EXPECT_EQ(userValue(QStringLiteral("BOR"), QStringLiteral("user_ime")).toString(), QStringLiteral("Борис"));
}

TEST_F(ShellWindowsTest, WorkstationWindowEditsRowsButNeverAddsOrRemovesThem)
{
    Tf_admin f(*dm);
    showActive(&f);
    EXPECT_EQ(gridRows(f.DBGrid1).size(), 2);   // this tenant's workstations only
    // The refusal shows as an aborted operation, without an exception, and the count stays at 2.
    f.Qcomp->append();
    EXPECT_TRUE(f.Qcomp->lastOperationAborted());
    f.Qcomp->remove();
    EXPECT_TRUE(f.Qcomp->lastOperationAborted());
    EXPECT_EQ(f.Qcomp->recordCount(), 2);

    f.Qcomp->locate(QStringLiteral("comp_id"), QStringLiteral("WS2"));
    f.Qcomp->edit();
    f.Qcomp->fieldByName(QStringLiteral("vidfisk"))->setAsString(QStringLiteral("D12"));
    f.Qcomp->fieldByName(QStringLiteral("grus2"))->setAsString(QStringLiteral("G1"));
    // No post() comes before this: closing the window is what saves the pending edit of both
    // fields.
    f.close();
    {
        auto rs = db().query(QStringLiteral("SELECT vidfisk, grus2 FROM comp WHERE comp_id='WS2'"));
        ASSERT_TRUE(rs.next());
        EXPECT_EQ(rs.text(0), QStringLiteral("D12"));
        EXPECT_EQ(rs.text(1), QStringLiteral("G1"));
    }
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM comp")).toInt(), 3);
}

TEST_F(ShellWindowsTest, MessagesWindowSendsListsTogglesAndDeletes)
{
    // A count is never -1, so the later checks also prove that the indicator was called.
    int unread = -1;
    main->poller().addIndicator([&](int n) { unread = n; });
    Tf_notify f(*dm);
    f.open();
    showActive(&f);
    ASSERT_EQ(main->notes().Qnote_users.recordCount(), 3);

    // Nothing sent without a subject.
    f.Memo1->setPlainText(QStringLiteral("текст"));
    click(f.Button1);
    EXPECT_EQ(f.StatusBar1->currentMessage(), QStringLiteral("Непотполни податоци !"));

    // Two operators selected: two messages.
    f.Edit1->setText(QStringLiteral("Состанок"));
    // Select without Clear makes the second call add to the first. By name the list runs Админ,
    // Ана, Боб, so rows 0 and 2 send to ADM and BOB.
    f.DBGrid2->selectionModel()->select(f.DBGrid2->model()->index(0, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    f.DBGrid2->selectionModel()->select(f.DBGrid2->model()->index(2, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    click(f.Button1);
    EXPECT_EQ(f.StatusBar1->currentMessage(), QStringLiteral("Пратени се 2 пораки."));
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM notification WHERE subjekt='Состанок'")).toInt(), 2);

    // No selection: the operator the list stands on, here oneself.
    f.DBGrid2->clearSelection();
    main->notes().Qnote_users.locate(QStringLiteral("user_id"), QStringLiteral("ADM"));
    f.Edit1->setText(QStringLiteral("Белешка"));
    click(f.Button1);
    EXPECT_EQ(f.StatusBar1->currentMessage(), QStringLiteral("Пратени се 1 пораки."));
    EXPECT_EQ(unread, 2);   // "Состанок" reached Админ too (the first by name)
    ASSERT_EQ(gridRows(f.DBGrid1).size(), 2);

    // A click in the read column toggles the message under it.
    clickCell(f.DBGrid1, 0, f.DBGrid1->columnOf(QStringLiteral("procitana")));
    // ADM had two unread messages and the click marked one as read, 2 - 1 = 1. Button2 marks the
    // rest and Button3 deletes the two listed, so of the three messages sent BOB's remains.
    EXPECT_EQ(main->notes().unreadCount(), 1);
    click(f.Button2);
    EXPECT_EQ(main->notes().unreadCount(), 0);
    click(f.Button3);
    EXPECT_TRUE(gridRows(f.DBGrid1).isEmpty());
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM notification")).toInt(), 1);   // not one's own
    f.close();
    EXPECT_EQ(unread, 0);
}

TEST_F(ShellWindowsTest, LogWindowListsByClientAndYearAndByOperatorDayAndWorkstation)
{
    // The clock given to dm7 captures this by reference, so assigning it moves the date of the
    // next Log_insert().
    QDateTime now(QDate(2025, 1, 2), QTime(9, 0));
    Dm7Shell dm7(db(), [this] { return dm->scope(); }, [&] { return now; });
    dm7.Log_insert(QStringLiteral("Brisenje na knigovodstven nalog"), QStringLiteral("12"));
    now = now.addDays(1);
    dm7.Log_insert(QStringLiteral("Vlez vo Import"), QString());
    // Another client's row does not appear on the first page.
    db().exec(QStringLiteral("INSERT INTO log_file (knig, client, godina, god2, user_id, comp_id, data, aktivnost) "
                             "VALUES (%1, 9, 2024, 2025, 'ANA', 'WS2', '2025-01-02', 'drug')").arg(kKnig));

    Tf_log f(*dm);
    showActive(&f);
    EXPECT_EQ(f.Qlog_1->recordCount(), 2);
    EXPECT_EQ(f.Qlog_1->fieldByName(QStringLiteral("user_ime"))->asString(), QStringLiteral("Админ"));
    // God2 is 2025 while the session works in 2024: the second page is empty.
    EXPECT_EQ(f.Qlog_2->recordCount(), 0);

    // The second page compares god2 with the session's year. Moving the session to 2025 makes the
    // rows match, once openQcomp() has read the row again and the window has been shown anew.
    db().exec(QStringLiteral("UPDATE comp SET godina=2025 WHERE comp_id='WS1'"));
    dm->openQcomp(QStringLiteral("WS1"), QString::number(kKnig));
    f.close();
    showActive(&f);
    // ANA comes from the row of client 9, so the second page does not filter by client as the
    // first one does.
    EXPECT_EQ(gridRows(f.DBGrid2), (QStringList{QStringLiteral("ADM|Админ"), QStringLiteral("ANA|Ана")}));
    // The datasets form a chain: the operator in Qlog_2 decides the days in Qlog_3, and the day
    // decides the rows in Qlog_4. Moving an upper one refills those below it, as the next() calls
    // show.
    EXPECT_EQ(f.Qlog_3->recordCount(), 2);   // two days of ADM on WS1
    EXPECT_EQ(f.Qlog_4->recordCount(), 1);   // the first day's row
    EXPECT_EQ(f.Qlog_4->fieldByName(QStringLiteral("opis"))->asString(), QStringLiteral("12"));
    f.Qlog_3->next();
    EXPECT_EQ(f.Qlog_4->fieldByName(QStringLiteral("aktivnost"))->asString(), QStringLiteral("Vlez vo Import"));
    f.Qlog_2->next();
    EXPECT_EQ(f.Qlog_4->fieldByName(QStringLiteral("aktivnost"))->asString(), QStringLiteral("drug"));
    EXPECT_TRUE(f.Qlog_1->readOnly() && f.Qlog_4->readOnly());
}

TEST_F(ShellWindowsTest, ClockWarningShowsBothClocksAndTheOffset)
{
    Tf_pogresno_vreme f;
    f.workstationClock = [] { return QDateTime(QDate(2024, 3, 1), QTime(7, 0)); };
    f.serverClock = [] { return QDateTime(QDate(2024, 3, 2), QTime(10, 0, 5)); };
    f.timeZone = [] { return 2; };
    // The offset in hours is split toward zero with the sign on both parts: -27 is -1 day and -3
    // hours, 49 is 2 days and 1 hour. Rounding down would turn -27 into -2 days and 21 hours.
    const struct { int offset; const char* days; const char* hours; } cases[] = {
        {-27, "-1", "-3"}, {3, "0", "3"}, {49, "2", "1"}};
    for (const auto& c : cases) {
        f.showWarning(c.offset);
        EXPECT_EQ(f.Label5->text(), QLatin1String(c.days));
        EXPECT_EQ(f.Label6->text(), QLatin1String(c.hours));
    }
    EXPECT_EQ(f.Label3->text(), QStringLiteral("01-03-2024 7:00:00"));
    EXPECT_EQ(f.Label9->text(), QStringLiteral("GMT 2"));
    EXPECT_EQ(f.Label11->text(), QStringLiteral("02-03-2024 10:00:05"));
    EXPECT_EQ(f.Label12->text(), QStringLiteral("GMT 1"));
    // Showing the warning starts the timer and closing it must stop it, so that no tick reaches a
    // closed window.
    EXPECT_TRUE(f.Timer1->isActive());
    f.close();
    EXPECT_FALSE(f.Timer1->isActive());
}

} // namespace
