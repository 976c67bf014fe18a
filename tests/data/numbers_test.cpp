// Lock rows and number claims, two workstations at a time: a series is
// taken in turns on its one row, never by locking the numbered rows.
#include "data/numbers.h"
#include "data/transaction.h"
#include "support/testdb.h"

#include <gtest/gtest.h>


using namespace kovra;
using namespace kovra::data;

namespace {

class NumbersTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto& c = test::db();
        c.exec(QStringLiteral("DROP TABLE IF EXISTS num_doc"));
        c.exec(QStringLiteral("CREATE TABLE num_doc (grp INT NOT NULL, n INT NOT NULL, PRIMARY KEY (grp, n))"));
        c.exec(QStringLiteral("DELETE FROM lock_rows"));
    }

    static qint64 claim(Connection& c, int grp)
    {
        const qint64 n = claimNumber(c, QStringLiteral("num_doc:%1").arg(grp),
                                     Sql("select max(n) from num_doc where grp=?", {grp}));
        c.exec("insert into num_doc values (?, ?)", {grp, n});
        return n;
    }
};

TEST_F(NumbersTest, TheNumberFollowsTheRowsWhateverWroteOrDeletedThem)
{
    auto& c = test::db();
    EXPECT_EQ(runTransaction(c, [](Connection& c) { return claim(c, 1); }), 1);
    EXPECT_EQ(runTransaction(c, [](Connection& c) { return claim(c, 1); }), 2);
    // A number typed by hand moves the series on; the last one deleted is
    // given again, as max + 1 of the rows says.
    c.exec(QStringLiteral("INSERT INTO num_doc VALUES (1, 7)"));
    EXPECT_EQ(runTransaction(c, [](Connection& c) { return claim(c, 1); }), 8);
    c.exec(QStringLiteral("DELETE FROM num_doc WHERE n=8"));
    EXPECT_EQ(runTransaction(c, [](Connection& c) { return claim(c, 1); }), 8);
    // A series starting above 1, and the row recording what was given.
    EXPECT_EQ(runTransaction(c, [](Connection& c) {
                  return claimNumber(c, QStringLiteral("num_doc:2"), Sql("select max(n) from num_doc where grp=2"), 100);
              }),
              100);
    EXPECT_EQ(c.scalar(QStringLiteral("SELECT GROUP_CONCAT(name, '=', last_no ORDER BY name) FROM lock_rows")).toString(),
              QStringLiteral("num_doc:1=8,num_doc:2=100"));
    EXPECT_THROW(claim(c, 1), std::logic_error);   // only inside a transaction
}

TEST_F(NumbersTest, ARunOfNumbersIsClaimedAtOnceAndTheNextClaimFollowsIt)
{
    auto a = test::newConnection();
    auto b = test::newConnection();
    a->exec(QStringLiteral("INSERT INTO num_doc VALUES (1, 4)"));
    // Five rows numbered in one claim: 5 to 9, the lock row recording 9.
    a->begin();
    const qint64 first = claimNumber(*a, QStringLiteral("num_doc:1"), Sql("select max(n) from num_doc where grp=1"), 1, 5);
    EXPECT_EQ(first, 5);
    for (qint64 n = first; n < first + 5; ++n)
        a->exec("insert into num_doc values (1, ?)", {n});
    EXPECT_EQ(a->scalar(QStringLiteral("SELECT last_no FROM lock_rows WHERE name='num_doc:1'")).toLongLong(), 9);
    // A workstation claiming meanwhile waits and takes the number after the run.
    qint64 fromB = 0;
    test::commitOnceWaiting(*a, *b, [&] { fromB = runTransaction(*b, [](Connection& c) { return claim(c, 1); }); });
    EXPECT_EQ(fromB, 10);
    // A run of an empty series starts at `first`.
    EXPECT_EQ(runTransaction(*b, [](Connection& c) {
                  return claimNumber(c, QStringLiteral("num_doc:3"), Sql("select max(n) from num_doc where grp=3"), 100, 3);
              }),
              100);
    EXPECT_EQ(b->scalar(QStringLiteral("SELECT last_no FROM lock_rows WHERE name='num_doc:3'")).toLongLong(), 102);
}

TEST_F(NumbersTest, ASecondWorkstationWaitsForTheSeriesAndTakesTheNextNumber)
{
    auto a = test::newConnection();
    auto b = test::newConnection();
    a->begin();
    EXPECT_EQ(claim(*a, 1), 1);
    qint64 fromB = 0;
    // a commits once b waits for the series.
    test::commitOnceWaiting(*a, *b, [&] { fromB = runTransaction(*b, [](Connection& c) { return claim(c, 1); }); });
    EXPECT_EQ(fromB, 2);
}

TEST_F(NumbersTest, AHeldSeriesLocksNeitherOtherSeriesNorTheNumberedRows)
{
    auto a = test::newConnection();
    auto b = test::newConnection();
    b->exec(QStringLiteral("SET SESSION innodb_lock_wait_timeout=1"));
    a->begin();
    EXPECT_EQ(claim(*a, 1), 1);
    // Another series of the same table, a number typed past the end of the
    // held series, and a row between them all go in at once: no range or
    // gap of num_doc is locked.
    EXPECT_EQ(runTransaction(*b, [](Connection& c) { return claim(c, 2); }, {.attempts = 1}), 1);
    EXPECT_NO_THROW(b->exec(QStringLiteral("INSERT INTO num_doc VALUES (1, 50), (1, 0)")));
    a->commit();
    EXPECT_EQ(runTransaction(*b, [](Connection& c) { return claim(c, 1); }), 51);
}

TEST_F(NumbersTest, SeveralNamesAreHeldTogetherAndNoOthers)
{
    auto a = test::newConnection();
    auto b = test::newConnection();
    b->exec(QStringLiteral("SET SESSION innodb_lock_wait_timeout=1"));
    a->begin();
    lockRows(*a, {QStringLiteral("post:c"), QStringLiteral("post:a"), QStringLiteral("post:c"), QStringLiteral("post:b")});
    for (const char* held : {"post:a", "post:b", "post:c"}) {
        try {
            runTransaction(*b, [&](Connection& c) { lockRow(c, QLatin1String(held)); }, {.attempts = 1});
            ADD_FAILURE() << held << " was not held";
        } catch (const DbError& e) {
            EXPECT_TRUE(e.isConflict()) << e.what();
        }
    }
    EXPECT_NO_THROW(runTransaction(*b, [](Connection& c) { lockRow(c, QStringLiteral("post:d")); }, {.attempts = 1}));
    a->commit();
    EXPECT_EQ(test::db().scalar(QStringLiteral("SELECT COUNT(*) FROM lock_rows WHERE name LIKE 'post:%'")).toInt(), 4);
}

} // namespace
