// The client activity notes on the test database: deadlines over fixed
// dates, the data rules of groups, activities and executions, the two ways
// to start a client's tree, and the window's tree, history and help.

#include "data/sql.h"
#include "shell/clients.h"
#include "shell/dm1shell.h"
#include "shell/f_notes.h"
#include "shell/notes.h"
#include "support/scenario.h"
#include "support/testdb.h"
#include "support/ui_harness.h"

#include <gtest/gtest.h>

namespace kovra::shell {
namespace {

// A time other than midnight, so a deadline that keeps the clock's time of day can be told from
// one that falls at 00:00.
const QTime TenOClock(10, 0);

// Holds a shell session of tenant 1, client 7, year 2026 with a settable clock, and the notes
// module over the same test database. Rows put in by the SQL helpers skip the module's own rules
// and show up once the lists are opened, so tests fill the tables first and call openLists()
// after.
class NotesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        test::wipeTables(db());
        test::Scenario(db())
            .tenant(2)
            .tenant(1)
            .client(8, QStringLiteral("Извор"))
            .client(7, QStringLiteral("Клиент"))
            .year(2026)
            .active(7, 2026)
            .user(QStringLiteral("op1"), QStringLiteral("Книговодител"), {"f01"})
            .workstation(QStringLiteral("ws1"), {{"user_id", "op1"}, {"kcg", "1#7#2026"}});
        // Wednesday 11 March 2026. The clock is set before the session opens, and tests that need
        // another day set it again before openLists().
        setNow(QDateTime(QDate(2026, 3, 11), TenOClock));
        shell.openQcomp(QStringLiteral("ws1"), QStringLiteral("1"));
        clients.Qclients.open();
        activate();
    }
    void TearDown() override { notes.closeLists(); }

    data::Connection& db() { return test::db(); }
    // Datasets are reopened before the activation steps run on them. A test that changes rights or
    // the active year by SQL calls this again so that the session takes up the new values.
    void activate()
    {
        (void)shell.activation.reopenDatasets(shell.session());
        shell.activation.runActivationSteps(false);
    }
    void setNow(const QDateTime& now)
    {
        // Captured by value, so the clock stands still until the next call, however long a test
        // runs.
        shell.clock = [now] { return now; };
    }
    // A group of the kind (when missing) and an activity in it, of a client.
    void activity(int vid, int actno, const QString& opis, int startm = 1, int startd = 1, int client = 7,
                  int knig = 1)
    {
        // A group is a row with nivo 1 whose actno equals its vid; the name list counts from 0,
        // hence vid - 1, and vid has to be one of the kinds listed there. The check for an
        // existing group lets several activities of one kind share it.
        if (db().scalar(data::Sql("select count(*) from notes_act where knig=? and client=? and nivo=1 and vid=?",
                                  {knig, client, vid}))
                .toInt()
            == 0)
            db().exec(data::Sql("insert into notes_act (knig, client, nivo, vid, actno, opis) values (?,?,1,?,?,?)",
                                {knig, client, vid, vid, periodKinds().at(vid - 1)}));
        // vidno joins kind and number, so activity 7 of kind 3 gets "3#7". It is the key under
        // which termin() finds the deadline.
        db().exec(data::Sql("insert into notes_act (knig, client, nivo, vid, actno, opis, startm, startd, vidno)"
                            " values (?,?,2,?,?,?,?,?,?)",
                            {knig, client, vid, actno, opis, startm, startd, QStringLiteral("%1#%2").arg(vid).arg(actno)}));
    }
    // Tenant 1 and client 7 are fixed here, matching the defaults of activity(); an execution for
    // another client needs its own insert.
    void execution(int vid, int actno, const QDate& data, int prip, int kraj)
    {
        db().exec(data::Sql("insert into notes_real (knig, client, vid, actno, data, prip, kraj, user_id)"
                            " values (1, 7, ?, ?, ?, ?, ?, 'op1')",
                            {vid, actno, data, prip, kraj}));
    }
    // Reads the computed deadlines in Mtermin, not the database, so it shows changes made by SQL
    // only after a recalculation.
    QVariant termin(const QString& vidno, const char* field)
    {
        return notes.Mtermin.lookup(QStringLiteral("vidno"), vidno, QLatin1String(field));
    }
    // Fetches any single number, not just a row count; some tests use it to read a flag or two
    // flags packed into one value.
    qlonglong count(const char* sql) { return db().scalar(QString::fromLatin1(sql)).toLongLong(); }
    // The activity of the tree with that name becomes current.
    void select(int vid, int actno)
    {
        // The group comes first, because the second search goes by actno alone. A failed ASSERT
        // here leaves this helper but not the test that called it.
        ASSERT_TRUE(notes.Qnotes_act1.locate(QStringLiteral("vid"), vid));
        ASSERT_TRUE(notes.Qnotes_act2.locate(QStringLiteral("actno"), actno));
    }

    // Declared first and so destroyed last: the two members below are built on a reference to it.
    Dm1Shell shell;
    Dm1Clients clients{shell};
    Dm7Notes notes{test::db(), shell};
};

TEST_F(NotesTest, DeadlinesOverFixedDates)
{
    // prip marks an execution as prepared and kraj as finished; the cases show that kraj is what
    // moves the last date.
    struct Exec {
        QDate data;
        int prip, kraj;
    };
    // ost2 is the number of days from posledna to dospeva. Monthly 31 in April: from 1 January
    // 2025 to 30 April 2026 is 365 + 119 = 484. A finish on 20 January with the deadline on 15
    // February leaves 26.
    struct Case {
        const char* what;
        int vid, startm, startd;
        QDateTime now;
        std::vector<Exec> history;
        QDateTime dospeva;
        QDate posledna;
        int ost2;
    };
    // Stands in for a last execution when there is none: 1 January of the year before the clock's.
    // The leap-year case runs in 2024 and therefore expects 1 January 2023 instead.
    const QDate never(2025, 1, 1);
    // Daily, weekly and monthly deadlines keep the clock's 10:00. Quarterly and yearly ones pass
    // {} as the time, which QDateTime turns into midnight for a valid date.
    auto at = [](int y, int m, int d, QTime t = TenOClock) { return QDateTime(QDate(y, m, d), t); };
    // Days past the end of a month are cut to its last day, and month 13 to 12. A quarterly startm
    // counts inside the quarter: 3 seen in May gives June, and day 31 becomes 30. Weekly day 7
    // lands on Saturday, and a daily activity seen on Sunday moves to Monday. A finish before the
    // deadline does not close the period: done on the 14th for the 15th leaves 1 day, done on the
    // 15th leaves 0.
    const Case cases[] = {
        {"monthly 31 in April", 3, 1, 31, at(2026, 4, 10), {}, at(2026, 4, 30), never, 484},
        {"monthly 31 in February", 3, 1, 31, at(2026, 2, 10), {}, at(2026, 2, 28), never, 423},
        {"monthly 31 in a leap February", 3, 1, 31, at(2024, 2, 10), {}, at(2024, 2, 29), QDate(2023, 1, 1), 424},
        {"quarterly 3/31 in February", 4, 3, 31, at(2026, 2, 10), {}, at(2026, 3, 31, {}), never, 454},
        {"quarterly 3/31 in May", 4, 3, 31, at(2026, 5, 10), {}, at(2026, 6, 30, {}), never, 545},
        {"quarterly 3/31 in August", 4, 3, 31, at(2026, 8, 10), {}, at(2026, 9, 30, {}), never, 637},
        {"quarterly 3/31 in December", 4, 3, 31, at(2026, 12, 10), {}, at(2026, 12, 31, {}), never, 729},
        {"weekly day 7 on a Wednesday", 2, 1, 7, at(2026, 3, 11), {}, at(2026, 3, 14), never, 437},
        {"weekly day 1 on a Sunday", 2, 1, 1, at(2026, 3, 15), {}, at(2026, 3, 16), never, 439},
        {"daily on a Sunday, done today", 1, 1, 1, at(2026, 3, 15), {{QDate(2026, 3, 15), 0, 1}}, at(2026, 3, 16),
         QDate(2026, 3, 15), 1},
        {"daily on a Saturday, done today", 1, 1, 1, at(2026, 3, 14), {{QDate(2026, 3, 14), 0, 1}}, at(2026, 3, 14),
         QDate(2026, 3, 14), 0},
        {"monthly 15 done 20 January, seen 3 February", 3, 1, 15, at(2026, 2, 3), {{QDate(2026, 1, 20), 1, 1}},
         at(2026, 2, 15), QDate(2026, 1, 20), 26},
        {"monthly 15 done on the 3rd", 3, 1, 15, at(2026, 2, 3), {{QDate(2026, 2, 3), 0, 1}}, at(2026, 2, 15),
         QDate(2026, 2, 3), 12},
        {"monthly 15 done on the 14th", 3, 1, 15, at(2026, 2, 14), {{QDate(2026, 2, 14), 0, 1}}, at(2026, 2, 15),
         QDate(2026, 2, 14), 1},
        {"monthly 15 done on the 15th", 3, 1, 15, at(2026, 2, 20),
         {{QDate(2026, 2, 14), 0, 1}, {QDate(2026, 2, 15), 0, 1}}, at(2026, 2, 15), QDate(2026, 2, 15), 0},
        {"only prepared never closes", 3, 1, 15, at(2026, 2, 20), {{QDate(2026, 2, 16), 1, 0}}, at(2026, 2, 15),
         never, 410},
        {"yearly month 13 is December", 5, 13, 40, at(2026, 3, 11), {}, at(2026, 12, 31, {}), never, 729},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share one database and the same activity number 20, so both tables are emptied
        // or an earlier history would count in the next case.
        db().exec("delete from notes_act", {});
        db().exec("delete from notes_real", {});
        activity(c.vid, 20, QStringLiteral("Проба"), c.startm, c.startd);
        for (const Exec& e : c.history)
            execution(c.vid, 20, e.data, e.prip, e.kraj);
        // Must precede openLists(), which works out the deadlines from this clock.
        setNow(c.now);
        notes.openLists();
        const QString vidno = QStringLiteral("%1#20").arg(c.vid);
        EXPECT_EQ(termin(vidno, "dospeva").toDateTime(), c.dospeva);
        // The last date carries no time of day, whatever time the deadline has.
        EXPECT_EQ(termin(vidno, "posledna").toDateTime(), QDateTime(c.posledna, QTime(0, 0)));
        EXPECT_EQ(termin(vidno, "ost2").toInt(), c.ost2);
        // ost is the same count with anything below zero raised to 0.
        EXPECT_EQ(termin(vidno, "ost").toInt(), std::max(c.ost2, 0));
        // The activity list reads them by its key.
        select(c.vid, 20);
        EXPECT_EQ(notes.Qnotes_act2.fieldByName(QStringLiteral("ost2"))->asInteger(), c.ost2);
        EXPECT_EQ(notes.Qnotes_act2.fieldByName(QStringLiteral("dospeva"))->asDateTime(), c.dospeva);
    }
}

TEST_F(NotesTest, PlusOneOncePerDayAndExecutionsRecalculate)
{
    // Due on 10 March with the clock at the 11th and no history: 1 January 2025 to 10 March 2026
    // gives 433 days, so the activity is open.
    activity(3, 7, QStringLiteral("Плата"), 1, 10);
    notes.openLists();
    select(3, 7);
    EXPECT_GT(termin(QStringLiteral("3#7"), "ost2").toInt(), 0);
    EXPECT_TRUE(notes.plusOne());
    // The row for today already exists, so a second call is refused and the count below stays 1.
    EXPECT_FALSE(notes.plusOne());
    EXPECT_EQ(count("select count(*) from notes_real"), 1);
    // Packs both flags into one number: 10 means prepared and not finished.
    EXPECT_EQ(count("select prip*10+kraj from notes_real"), 10);
    EXPECT_EQ(db().scalar("select user_id from notes_real", {}).toString(), QStringLiteral("op1"));
    EXPECT_EQ(db().scalar("select data from notes_real", {}).toDate(), QDate(2026, 3, 11));
    // Tenant and client come from the session, kind and number from the activity selected above.
    EXPECT_EQ(db().scalar("select concat(knig,'/',client,'/',vid,'/',actno) from notes_real", {}).toString(),
              QStringLiteral("1/7/3/7"));

    // Finished today, on or after the day it was due: closed, at once.
    notes.toggle("kraj");
    // toggle() changes the current execution and adds none. The finish on 11 March is past the
    // deadline of the 10th, which gives 0 and not -1; toggling back brings the open days back
    // without reopening the lists.
    EXPECT_EQ(count("select kraj from notes_real"), 1);
    EXPECT_EQ(termin(QStringLiteral("3#7"), "ost2").toInt(), 0);
    EXPECT_EQ(notes.Qnotes_real.recordCount(), 1);
    notes.toggle("kraj");
    EXPECT_GT(termin(QStringLiteral("3#7"), "ost2").toInt(), 0);
}

TEST_F(NotesTest, DataRulesOfGroupsActivitiesAndTheirDelete)
{
    notes.openLists();
    // The second call for the same kind finds the group in place and adds nothing.
    notes.addGroup(3);
    notes.addGroup(3);
    EXPECT_EQ(count("select count(*) from notes_act"), 1);
    // concat() gives NULL as soon as one column is NULL, so the comparison also proves that each
    // of these columns was filled in.
    EXPECT_EQ(db().scalar("select concat(knig,'/',client,'/',nivo,'/',vid,'/',actno,'/',opis,'/',startm,'/',startd)"
                          " from notes_act", {})
                  .toString(),
              QStringLiteral("1/7/1/3/3/Месечни активности/0/0"));
    // The number alone finds its group: 7 belongs to the monthly kind. As with groups, the
    // repeated call adds no second row.
    notes.addActivity(7);
    notes.addActivity(7);
    // An own activity typed into the grid.
    data::Query& a = notes.Qnotes_act2;
    // Only number and name are set here; posting has to supply the kind of the current group, the
    // key "3#13", nivo 2 and the start 1/1.
    a.append();
    a.fieldByName(QStringLiteral("actno"))->setAsInteger(13);
    a.fieldByName(QStringLiteral("opis"))->setAsString(QStringLiteral("Попис"));
    a.post();
    EXPECT_EQ(db().scalar("select group_concat(concat(vidno,'/',opis,'/',startm,'/',startd,'/',nivo) order by actno)"
                          " from notes_act where nivo=2", {})
                  .toString(),
              QStringLiteral("3#7/Плата/1/1/2,3#13/Попис/1/1/2"));

    // The tree follows every post of a group or an activity.
    int rebuilt = 0;
    notes.treeChanged = [&] { ++rebuilt; };
    notes.addGroup(5);
    notes.addActivity(12);
    // One call for the group and one for the activity. Removing the monthly group below adds a
    // single call too, although two activities go with it.
    EXPECT_EQ(rebuilt, 2);

    // A group goes with its activities; their executions stay.
    execution(3, 7, QDate(2026, 3, 1), 0, 1);
    ASSERT_TRUE(notes.Qnotes_act1.locate(QStringLiteral("vid"), 3));
    notes.Qnotes_act1.remove();
    EXPECT_EQ(rebuilt, 3);
    EXPECT_EQ(count("select count(*) from notes_act where vid=3"), 0);
    // The yearly group and its activity 12 remain, so the delete is limited to the kind of the
    // removed group.
    EXPECT_EQ(count("select count(*) from notes_act where vid=5"), 2);
    EXPECT_EQ(count("select count(*) from notes_real"), 1);
    // The hook refers to a local of this test, while notes lives on into TearDown, so it is taken
    // off before the local goes.
    notes.treeChanged = nullptr;
}

TEST_F(NotesTest, WithoutTheRightNothingIsWritten)
{
    // Put in by SQL while nothing checks the right, so there is a group to try to remove and an
    // activity to try to execute.
    activity(3, 7, QStringLiteral("Плата"));
    db().exec("update users set f01=0, r01=1 where user_id='op1'", {});
    activate();
    notes.openLists();
    select(3, 7);
    EXPECT_FALSE(notes.plusOne());
    notes.addGroup(1);
    notes.addActivity(8);
    // Removal is ignored without an exception; the count of 2 below is the group and its activity,
    // both untouched.
    notes.Qnotes_act1.remove();
    EXPECT_FALSE(notes.activateInitial());
    EXPECT_EQ(count("select count(*) from notes_act"), 2);
    EXPECT_EQ(count("select count(*) from notes_real"), 0);
}

TEST_F(NotesTest, InitialActivitiesOnceForAClientWithoutGroups)
{
    // A locked year does not stop the office's calendar.
    db().exec("update aktivni set zk=1", {});
    // Takes up the lock just written to the active year, so that the calls below really run under
    // it.
    activate();
    notes.openLists();
    EXPECT_TRUE(notes.activateInitial());
    // The order inside group_concat is fixed, since otherwise the database may join the rows in
    // any order.
    EXPECT_EQ(db().scalar("select group_concat(concat(vid,'#',actno,' ',opis) order by vid,actno)"
                          " from notes_act where nivo=1", {})
                  .toString(),
              QStringLiteral("1#1 Дневни активности,2#2 Неделни активности,3#3 Месечни активности,"
                             "4#4 Тромесечни активности,5#5 Годишни активности"));
    EXPECT_EQ(db().scalar("select group_concat(concat(vidno,' ',opis) order by vid,actno) from notes_act"
                          " where nivo=2", {})
                  .toString(),
              QStringLiteral("1#1 Изводи,2#4 Барање на фактури,2#5 Евидентирање на фактури,3#7 Плата,"
                             "3#11 Аконтација на данок од добивка,4#6 ДДВ Пријава,5#10 Регрес,"
                             "5#12 Завршна сметка"));
    // The client now has groups, so the second call changes nothing: 5 groups and 8 activities
    // make 13.
    EXPECT_FALSE(notes.activateInitial());
    EXPECT_EQ(count("select count(*) from notes_act"), 13);
}

TEST_F(NotesTest, CopyFromAnotherClientOfTheTenant)
{
    // Each call also adds the missing group, so client 8 ends up with two groups and three
    // activities.
    activity(3, 7, QStringLiteral("Плата"), 1, 10, 8);
    activity(3, 14, QStringLiteral("Закуп"), 1, 25, 8);
    activity(4, 6, QStringLiteral("ДДВ"), 2, 20, 8);
    activity(5, 12, QStringLiteral("Туѓа"), 1, 1, 9, 2);   // another tenant's client
    notes.openLists();

    // The number comes as typed text. One that matches no client of the tenant returns false and
    // writes nothing, while spaces around a good one are accepted below.
    EXPECT_FALSE(notes.copyFromClient(QStringLiteral("9")));     // not of this tenant
    EXPECT_FALSE(notes.copyFromClient(QStringLiteral("осум")));  // reads 0: nothing there
    EXPECT_EQ(count("select count(*) from notes_act where client=7"), 0);

    EXPECT_TRUE(notes.copyFromClient(QStringLiteral(" 8 ")));
    // Start months and days come over unchanged, such as 1/25 for 3#14. The groups show an empty
    // vidno at the end; a NULL there would make concat() NULL, and group_concat would leave the
    // row out.
    EXPECT_EQ(db().scalar("select group_concat(concat(nivo,'/',vid,'/',actno,'/',opis,'/',startm,'/',startd,'/',vidno)"
                          " order by vid,nivo,actno) from notes_act where knig=1 and client=7", {})
                  .toString(),
              QStringLiteral("1/3/3/Месечни активности/0/0/,2/3/7/Плата/1/10/3#7,2/3/14/Закуп/1/25/3#14,"
                             "1/4/4/Тромесечни активности/0/0/,2/4/6/ДДВ/2/20/4#6"));
    // A client with groups takes nothing more.
    EXPECT_FALSE(notes.copyFromClient(QStringLiteral("8")));
    // Still the two groups and three activities of the first copy.
    EXPECT_EQ(count("select count(*) from notes_act where client=7"), 5);
}

// Adds an open window over a client whose activities are partly due. The rows are written before
// the window opens, since opening it is what loads the lists here.
class NotesWindowTest : public NotesTest {
protected:
    void SetUp() override
    {
        NotesTest::SetUp();
        // Monthly: salary due on the 10th and not done this month, rent due
        // on the 5th and done; quarterly: VAT done after its day. Two
        // activities carry the same name.
        activity(3, 7, QStringLiteral("Плата"), 1, 10);
        activity(3, 8, QStringLiteral("Кирија"), 1, 5);
        activity(4, 6, QStringLiteral("ДДВ Пријава"), 1, 25);
        activity(5, 13, QStringLiteral("Плата"), 12, 31);
        // With the clock at 11 March, the salary finished on 12 February is 26 days short of 10
        // March and so open, while the rent finished on the 6th is past its deadline of the 5th.
        // VAT finished on 26 January is past the 25th, and the yearly one has 363 days left.
        execution(3, 7, QDate(2026, 2, 12), 0, 1);
        execution(3, 8, QDate(2026, 3, 6), 0, 1);
        execution(4, 6, QDate(2026, 1, 26), 0, 1);
        execution(5, 13, QDate(2026, 1, 2), 0, 1);
        shell.reopenOperators(true, QString());   // the operators' names, as after a login
        window = std::make_unique<Tf_notes>(shell, notes);
        window->open();
        // The window has to be really shown: isVisible() is false for any child of a hidden
        // window, and the key test needs focus.
        test::showActive(window.get());
    }
    void TearDown() override
    {
        // The window works on notes and shell by reference, so it goes before the base class
        // closes the lists.
        window.reset();
        NotesTest::TearDown();
    }
    // Gives one string per group, as "group:activity,activity", so names, nesting and order are
    // compared together.
    QStringList tree()
    {
        QStringList out;
        for (int i = 0; i < window->TreeView1->topLevelItemCount(); ++i) {
            QTreeWidgetItem* g = window->TreeView1->topLevelItem(i);
            QStringList children;
            for (int c = 0; c < g->childCount(); ++c)
                children << g->child(c)->text(0);
            out << g->text(0) + u':' + children.join(u',');
        }
        return out;
    }

    test::UiScope ui;
    std::unique_ptr<Tf_notes> window;
};

TEST_F(NotesWindowTest, AllOrDueTreeWithItsColours)
{
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Активности за клиент"));
    EXPECT_TRUE(window->Label1->text().startsWith(QStringLiteral("ПЕРИОДИЧНИ АКТИВНОСТИ ЗА КЛИЕНТ")));
    EXPECT_TRUE(window->Label1->text().endsWith(QStringLiteral("Клиент")));
    EXPECT_EQ(tree(), (QStringList{QStringLiteral("Месечни активности:Плата,Кирија"),
                                   QStringLiteral("Тромесечни активности:ДДВ Пријава"),
                                   QStringLiteral("Годишни активности:Плата")}));
    QTreeWidgetItem* group = window->TreeView1->topLevelItem(0);
    EXPECT_TRUE(group->font(0).bold());
    EXPECT_EQ(group->foreground(0).color(), QColor(Qt::gray));
    // In the full view an activity is blue even when it is open, as the salary is here; red
    // belongs to the due view below.
    EXPECT_EQ(group->child(0)->foreground(0).color(), QColor(Qt::blue));
    EXPECT_TRUE(group->isExpanded());

    // click() goes through the button's signals, so the window refills the tree by itself. The
    // quarterly group has no open activity and disappears as a whole.
    window->RadioDospeani->click();
    // Salary (done 12 February, due 10 March) and the yearly one are open.
    EXPECT_EQ(tree(), (QStringList{QStringLiteral("Месечни активности:Плата"),
                                   QStringLiteral("Годишни активности:Плата")}));
    // Items are fetched anew after each refill, because pointers taken earlier may refer to
    // deleted nodes.
    EXPECT_EQ(window->TreeView1->topLevelItem(0)->child(0)->foreground(0).color(), QColor(Qt::red));
    window->RadioSite->click();
    EXPECT_EQ(window->TreeView1->topLevelItemCount(), 3);
}

TEST_F(NotesWindowTest, NodeSelectsItsOwnRowAndHistoryToggles)
{
    // The yearly "Плата", not the monthly one of the same name.
    QTreeWidgetItem* yearly = window->TreeView1->topLevelItem(2)->child(0);
    // Two nodes carry the text "Плата", so the click must be resolved by the node's own kind and
    // number, 5 and 13.
    window->TreeView1Click(yearly);
    EXPECT_EQ(notes.Qnotes_act1.fieldByName(QStringLiteral("vid"))->asInteger(), 5);
    EXPECT_EQ(notes.Qnotes_act2.fieldByName(QStringLiteral("actno"))->asInteger(), 13);
    EXPECT_EQ(window->LabelAktivnost->text(), QStringLiteral("Плата"));
    EXPECT_EQ(window->LabelDospeva->text(), QStringLiteral("31.12.2026"));
    EXPECT_EQ(window->LabelPosledna->text(), QStringLiteral("02.01.2026"));
    // From 2 January to 31 December 2026 is 363 days.
    EXPECT_EQ(window->LabelNadminat->text(), QStringLiteral("363"));
    EXPECT_EQ(test::gridRows(window->DBGrid3).size(), 1);

    // A group node: its kind becomes the current group.
    window->TreeView1Click(window->TreeView1->topLevelItem(1));
    EXPECT_EQ(notes.Qnotes_act1.fieldByName(QStringLiteral("vid"))->asInteger(), 4);

    window->TreeView1Click(window->TreeView1->topLevelItem(0)->child(0));   // monthly salary
    test::click(window->Button1);
    // The second click on the same day adds nothing: the execution of 12 February and today's make
    // the 2 rows.
    test::click(window->Button1);
    ASSERT_EQ(notes.Qnotes_real.recordCount(), 2);
    EXPECT_EQ(count("select count(*) from notes_real where vid=3 and actno=7"), 2);
    // The newest first: today's, prepared. "крај" closes the period.
    test::clickCell(window->DBGrid3, 0, Tf_notes::ColKraj);
    EXPECT_EQ(count("select kraj from notes_real where data='2026-03-11'"), 1);
    // After a click on the flag the grid moves to the note column, yet the next click on the
    // prepared column in the same row still takes effect.
    EXPECT_EQ(window->DBGrid3->selectedColumn(), Tf_notes::ColZabeleska);
    EXPECT_EQ(termin(QStringLiteral("3#7"), "ost2").toInt(), 0);
    test::clickCell(window->DBGrid3, 0, Tf_notes::ColPrip);
    // The button had stored today's row as prepared, so this click turns the flag from 1 to 0.
    EXPECT_EQ(count("select prip from notes_real where data='2026-03-11'"), 0);
    // The row stores the user id op1, while the fifth cell shows the operator's name for it.
    EXPECT_EQ(test::gridRows(window->DBGrid3).first().split(u'|').at(4), QStringLiteral("Книговодител"));
}

TEST_F(NotesWindowTest, SetupPageHelpAndHelpDeskPlace)
{
    EXPECT_EQ(window->helpLocation(), QStringLiteral("Notes:"));
    // The lists used below are on the second page. Their handlers take an index from 0, so index 0
    // is kind 1.
    window->PageControl1->setCurrentIndex(1);
    window->ListBox1DblClick(0);   // "Дневни активности"
    EXPECT_EQ(count("select count(*) from notes_act where nivo=1 and vid=1"), 1);
    // Goes into the daily group created just above, which makes four groups in the tree: the three
    // of SetUp and this one.
    window->ListBox2DblClick(0);   // "Изводи" into it
    EXPECT_EQ(count("select count(*) from notes_act where nivo=2 and vidno='1#1'"), 1);
    EXPECT_EQ(window->TreeView1->topLevelItemCount(), 4);
    // Index 2 is kind 3, the monthly group. It becomes current, its two activities fill the second
    // grid, and it is the row the key press below deletes.
    window->ListBox1Click(2);
    EXPECT_EQ(test::gridRows(window->DBGrid2).size(), 2);
    // Ctrl+Delete on the groups: the monthly group and its two activities.
    ui.dialogs().expectQuestion(kovra::ui::Answer::Yes, QStringLiteral("избрише"));
    test::focus(window->DBGrid1);
    // The question has to be registered before the key is pressed, because the answer is needed
    // while the key is still being handled.
    test::pressKey(window->DBGrid1, Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(count("select count(*) from notes_act where vid=3"), 0);
    EXPECT_EQ(window->TreeView1->topLevelItemCount(), 3);

    // The usage text: shown and hidden by " i ", hidden by a click on it.
    emit window->LabelInfo2->clicked();
    EXPECT_TRUE(window->LabelHelp2->isVisible());
    EXPECT_EQ(window->LabelHelp2->height(), 410);
    emit window->LabelHelp2->clicked();
    EXPECT_FALSE(window->LabelHelp2->isVisible());
    // A label on a page that is not current counts as invisible, so the first page is brought
    // forward before its own help text is checked.
    window->PageControl1->setCurrentIndex(0);
    emit window->LabelInfo1->clicked();
    EXPECT_EQ(window->LabelHelp1->height(), 411);
    emit window->LabelInfo1->clicked();
    EXPECT_FALSE(window->LabelHelp1->isVisible());

    window->close();
    // Closing the window also closes the datasets it had opened, not just the view.
    EXPECT_FALSE(notes.Qnotes_act1.isActive());
    EXPECT_FALSE(notes.Qnotes_act.isActive());
}

} // namespace
} // namespace kovra::shell
