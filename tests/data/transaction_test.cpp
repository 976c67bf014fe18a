// The transaction runner against the test server, two workstations at a time.
#include "data/transaction.h"
#include "support/testdb.h"

#include <gtest/gtest.h>

#include <thread>

using namespace kovra;
using namespace kovra::data;

namespace {

// Rebuilds three tables before each test: run_num holds the numbers that two connections compete
// for, run_lock the rows they lock, and run_log the notes that show which runs of a unit were
// committed.
class RunnerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto& c = test::db();
        c.exec(QStringLiteral("DROP TABLE IF EXISTS run_num, run_lock, run_log"));
        // The two unique keys let a test tell a lost race from another duplicate: (grp, n)
        // collides when two connections take one number, who when a name comes back, whatever its
        // group.
        c.exec(QStringLiteral("CREATE TABLE run_num (grp INT, n INT, who VARCHAR(10),"
                              " UNIQUE KEY run_num_number (grp, n), UNIQUE KEY run_num_who (who))"));
        c.exec(QStringLiteral("CREATE TABLE run_lock (id INT PRIMARY KEY)"));
        c.exec(QStringLiteral("CREATE TABLE run_log (id INT AUTO_INCREMENT PRIMARY KEY, note VARCHAR(20))"));
        // The rows must exist, since the deadlock test locks them one by one with FOR UPDATE.
        c.exec(QStringLiteral("INSERT INTO run_lock VALUES (1), (2)"));
    }
    static QString numbers()
    {
        // Rows come in order of group and number, joined by commas, with the group left out: (1,
        // 1, r1) and (1, 2, a) read "1r1,2a".
        return test::db().scalar(QStringLiteral("SELECT GROUP_CONCAT(n, who ORDER BY grp, n) FROM run_num")).toString();
    }
    // Counts over test::db(), not over the connection that ran the unit, so a row that was rolled
    // back does not show.
    static int logged(const char* note) { return test::db().scalar("SELECT COUNT(*) FROM run_log WHERE note=?", {note}).toInt(); }
};

// Takes max + 1 of group 1; `rival` takes the same number first on the
// attempts it is asked to.
int takeNumber(Connection& c, Connection& rival, int attempt, int rivalAttempts, const QString& who)
{
    // A plain read takes no row lock, which leaves the gap in which the rival can take the same
    // number.
    const int next = c.scalar(QStringLiteral("SELECT COALESCE(MAX(n),0)+1 FROM run_num WHERE grp=1")).toInt();
    // The rival writes on its own connection, so its row outlives the rollback of c. With
    // rivalAttempts 1, attempt 1 reads 1, the rival stores 1r1 and the insert below fails; attempt
    // 2 reads 2 and keeps it. The attempt in the rival's name keeps its rows from colliding on
    // run_num_who.
    if (attempt <= rivalAttempts)
        rival.exec("INSERT INTO run_num VALUES (1, ?, ?)", {next, QStringLiteral("r%1").arg(attempt)});
    c.exec("INSERT INTO run_num VALUES (1, ?, ?)", {next, who});
    return next;
}

TEST_F(RunnerTest, ANumberTakenMeanwhileIsTakenAgain)
{
    auto a = test::newConnection();
    auto rival = test::newConnection();
    int runs = 0;
    // ++runs counts the calls and also tells takeNumber which attempt this is.
    const int n = runTransaction(
        *a, [&](Connection& c) { return takeNumber(c, *rival, ++runs, 1, QStringLiteral("a")); },
        {.raceKeys = {QStringLiteral("run_num_number")}});
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(n, 2);
    EXPECT_EQ(numbers(), QStringLiteral("1r1,2a"));
}

TEST_F(RunnerTest, OtherDuplicatesFailAtOnceAndALosingStreakEndsInAnError)
{
    auto a = test::newConnection();
    auto rival = test::newConnection();
    // The name is taken in group 2, so the unit's row (1, 1, 'a') passes run_num_number and fails
    // on run_num_who.
    test::db().exec(QStringLiteral("INSERT INTO run_num VALUES (2, 1, 'a')"));
    int runs = 0;
    const RetryRule rule{.attempts = 3, .raceKeys = {QStringLiteral("run_num_number")}};
    try {
        // A duplicate on a key that numbers nothing is no race.
        runTransaction(*a, [&](Connection& c) { takeNumber(c, *rival, ++runs, 0, QStringLiteral("a")); }, rule);
        ADD_FAILURE() << "a duplicate was accepted";
    } catch (const ConflictError& e) {
        // Landing here would mean the runner had taken the duplicate name for a lost race.
        ADD_FAILURE() << e.what();
    } catch (const DbError& e) {
        EXPECT_EQ(e.duplicateKey(), QStringLiteral("run_num_who")) << e.what();
    }
    EXPECT_EQ(runs, 1);

    runs = 0;
    try {
        runTransaction(
            *a,
            [&](Connection& c) {
                // Written before the number is lost, so the count of 0 below shows that the failed
                // attempts were rolled back, the last one too.
                c.exec(QStringLiteral("INSERT INTO run_log (note) VALUES ('a')"));
                // 99 is beyond the 3 attempts of the rule, so the rival wins each time and leaves
                // r1, r2 and r3 behind.
                takeNumber(c, *rival, ++runs, 99, QStringLiteral("b"));
            },
            rule);
        ADD_FAILURE() << "no error after the last attempt";
    } catch (const ConflictError& e) {
        EXPECT_EQ(e.attempts(), 3);
        EXPECT_TRUE(e.isDuplicateKey()) << e.what();
    }
    EXPECT_EQ(runs, 3);
    EXPECT_EQ(logged("a"), 0);
    // The closing 1a is the row of group 2 from the start of the test.
    EXPECT_EQ(numbers(), QStringLiteral("1r1,2r2,3r3,1a"));
}

TEST_F(RunnerTest, ARaceLostInsideAnotherTransactionRunsTheWholeOfItAgain)
{
    auto a = test::newConnection();
    auto rival = test::newConnection();
    int outer = 0;
    int inner = 0;
    runTransaction(*a, [&](Connection& c) {
        ++outer;
        c.exec(QStringLiteral("INSERT INTO run_log (note) VALUES ('outer')"));
        // The key is named for the inner unit alone, yet its lost race must restart the outer one:
        // the inner unit has no transaction of its own to roll back, and the outer note would be
        // lost or doubled otherwise.
        runTransaction(
            c, [&](Connection& c) { takeNumber(c, *rival, ++inner, 1, QStringLiteral("a")); },
            {.raceKeys = {QStringLiteral("run_num_number")}});
    });
    EXPECT_EQ(outer, 2);
    EXPECT_EQ(inner, 2);
    EXPECT_EQ(logged("outer"), 1);
    EXPECT_EQ(numbers(), QStringLiteral("1r1,2a"));
}

// While a unit handles the program's events, a unit those events start on
// its connection is refused and writes nothing, and the open one goes on;
// once the events are handled, nested units join again.
TEST_F(RunnerTest, AUnitStartedWhileAnotherHandlesEventsIsRefused)
{
    auto a = test::newConnection();
    runTransaction(*a, [&](Connection& c) {
        c.exec(QStringLiteral("INSERT INTO run_log (note) VALUES ('run')"));
        {
            const EventsInsideUnit handling(c);
            // The exception is caught within the outer unit, so that unit can still commit its
            // 'run' note.
            EXPECT_THROW(runTransaction(c, [](Connection& c) { c.exec(QStringLiteral("INSERT INTO run_log (note) VALUES ('timer')")); }),
                         BusyConnection);
        }
        runTransaction(c, [](Connection& c) { c.exec(QStringLiteral("INSERT INTO run_log (note) VALUES ('step')")); });
    });
    EXPECT_EQ(logged("run"), 1);
    EXPECT_EQ(logged("timer"), 0);
    EXPECT_EQ(logged("step"), 1);
    // Outside any transaction a unit runs as ever, events or not.
    const EventsInsideUnit handling(*a);
    runTransaction(*a, [](Connection& c) { c.exec(QStringLiteral("INSERT INTO run_log (note) VALUES ('own')")); });
    EXPECT_EQ(logged("own"), 1);
}

TEST_F(RunnerTest, ADeadlockVictimRunsAgain)
{
    auto a = test::newConnection();
    auto b = test::newConnection();
    auto admin = test::adminConnection();
    // True while a's connection is executing a statement, which here means waiting for row 2.
    const QString aBusy = QStringLiteral("SELECT COUNT(*) FROM information_schema.PROCESSLIST"
                                         " WHERE ID=%1 AND COMMAND='Query'")
                              .arg(a->serverThreadId());
    // a holds row 1 and has written more: b, the lighter one, is the victim.
    a->begin();
    a->exec(QStringLiteral("INSERT INTO run_log (note) VALUES ('a'), ('a'), ('a')"));
    a->exec(QStringLiteral("SELECT * FROM run_lock WHERE id=1 FOR UPDATE"));
    // The waiter thread writes this and the test reads it after join(), so it needs no lock.
    QString aError;
    std::thread waiter;
    int runs = 0;
    const auto unit = [&](Connection& c) {
        ++runs;
        c.exec(QStringLiteral("INSERT INTO run_log (note) VALUES ('b')"));
        c.exec(QStringLiteral("SELECT * FROM run_lock WHERE id=2 FOR UPDATE"));
        // A second start would assign to a thread that is still joinable, which terminates the
        // program.
        if (runs == 1) {
            waiter = std::thread([&] {
                try {
                    a->exec(QStringLiteral("SELECT * FROM run_lock WHERE id=2 FOR UPDATE"));
                    a->commit();
                } catch (const DbError& e) {
                    aError = QString::fromUtf8(e.what());
                }
            });
            // Without this wait b could lock row 1's queue place before a has asked for row 2, and
            // the order of the two requests would be left to chance.
            while (admin->scalar(aBusy).toInt() == 0)
                std::this_thread::yield();
        }
        // The first run closes the cycle; the second waits for a's commit.
        c.exec(QStringLiteral("SELECT * FROM run_lock WHERE id=1 FOR UPDATE"));
    };
    try {
        runTransaction(*b, unit);
    } catch (const DbError& e) {
        ADD_FAILURE() << e.what();
    }
    // Not joinable if the unit failed before it started the thread. A joinable thread must not
    // reach its destructor, which is why the errors above are caught first.
    if (waiter.joinable())
        waiter.join();
    EXPECT_TRUE(aError.isEmpty()) << qPrintable(aError);
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(logged("b"), 1);
    EXPECT_EQ(logged("a"), 3);
}

TEST_F(RunnerTest, GapLocksHoldOffARowWhereTheUnitFoundNone)
{
    auto a = test::newConnection();
    auto b = test::newConnection();
    // Both connections are driven from this one thread: while b waits, a cannot commit, so the
    // wait has to end by itself, and soon.
    b->exec(QStringLiteral("SET SESSION innodb_lock_wait_timeout=1"));
    // Reading committed rows, a locking read of none locks nothing; with gap
    // locks the row the other workstation would add there waits.
    for (const bool gapLocks : {false, true}) {
        SCOPED_TRACE(gapLocks);
        // The pass without gap locks leaves b's row behind, and the next pass must again find
        // group 5 empty.
        test::db().exec(QStringLiteral("DELETE FROM run_num"));
        bool inserted = false;
        runTransaction(
            *a,
            [&](Connection& c) {
                EXPECT_FALSE(c.query(QStringLiteral("SELECT n FROM run_num WHERE grp=5 LOCK IN SHARE MODE")).next());
                try {
                    b->exec(QStringLiteral("INSERT INTO run_num VALUES (5, 1, 'b')"));
                    inserted = true;
                } catch (const DbError& e) {
                    // The lock wait that timed out has to be reported as a conflict.
                    EXPECT_TRUE(e.isConflict()) << e.what();
                }
            },
            {.attempts = 1, .gapLocks = gapLocks});
        EXPECT_EQ(inserted, !gapLocks);
    }
    // The session reads committed again afterwards.
    EXPECT_EQ(a->scalar(QStringLiteral("SELECT @@tx_isolation")).toString(), QStringLiteral("READ-COMMITTED"));
}

} // namespace
