// The one write guard: the session, the right, and the locks as the server
// holds them inside the writing transaction.
#include "data/guard.h"
#include "data/query.h"
#include "data/transaction.h"
#include "support/testdb.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>

using namespace kovra;
using namespace kovra::data;

namespace {

// One session, the right and scope a write asks for, and the answer. An empty expected means the
// write may go ahead.
struct SessionCase {
    const char* name;
    bool liveServer;
    bool viewOnly;
    bool yearLocked;
    const char* rights;   // columns set to 1
    Right right;
    WriteScope scope;
    std::optional<Refusal> expected;
};

// The book, client and year match the unlocked aktivni rows the server tests insert. Rights are
// split at spaces and empty parts skipped, so "" gives a session with no right set. The other
// session flags keep their defaults, which let a write pass.
Session sessionWith(const char* rights)
{
    Session s;
    s.knig = 7;
    s.client = 1;
    s.godina = 2024;
    s.userId = QStringLiteral("ana");
    for (const QString& r : QString::fromLatin1(rights).split(u' ', Qt::SkipEmptyParts))
        s.rights.set(r, true);
    return s;
}

TEST(WriteGuardTest, TheSessionRefusesForTheFirstReasonThatHolds)
{
    // Either f02 alone is enough, or r02 and r10 together: "r02 r10" passes, "r02" by itself ends
    // in NoRight.
    const Right issueDesk = Right("f02").orAll({"r02", "r10"});
    // Where several reasons hold at once, the row fixes their order. The backup server row is also
    // view-only, in a locked year and without the right, yet must answer BackupServer.
    const SessionCase cases[] = {
        {"live, rights held", true, false, false, "f01", Right("f01"), WriteScope::Year, std::nullopt},
        {"no right needed", true, false, false, "", Right::none(), WriteScope::Any, std::nullopt},
        {"backup server before everything", false, true, true, "", Right("f01"), WriteScope::Year, Refusal::BackupServer},
        {"view-only session with the right", true, true, false, "f01", Right("f01"), WriteScope::Any, Refusal::ViewOnly},
        {"locked year for year work", true, false, true, "f01", Right("f01"), WriteScope::Year, Refusal::YearLocked},
        {"locked year does not stop other work", true, false, true, "f01", Right("f01"), WriteScope::Any, std::nullopt},
        {"view-only right of the pair", true, false, false, "r01", Right("f01"), WriteScope::Any, Refusal::NoRight},
        {"another module's right", true, false, false, "f02", Right("f01"), WriteScope::Any, Refusal::NoRight},
        {"the second way, whole", true, false, false, "r02 r10", issueDesk, WriteScope::Any, std::nullopt},
        {"the second way, half of it", true, false, false, "r02", issueDesk, WriteScope::Any, Refusal::NoRight},
    };
    for (const SessionCase& c : cases) {
        SCOPED_TRACE(c.name);
        Session s = sessionWith(c.rights);
        s.liveServer = c.liveServer;
        s.viewOnly = c.viewOnly;
        s.yearLocked = c.yearLocked;
        EXPECT_EQ(writeRefusal(s, c.right, c.scope), c.expected);
        // mayWrite has to agree with writeRefusal on every row: true exactly when there is no
        // reason to refuse.
        EXPECT_EQ(mayWrite(s, c.right, c.scope), !c.expected);
    }
    EXPECT_THROW(Right("f01; drop"), std::logic_error);
    EXPECT_EQ(Refused(Refusal::BackupServer).silent(), true);
    EXPECT_EQ(Refused(Refusal::VoucherLocked).text(), QStringLiteral("Налогот е заклучен !"));
}

// Gives each test the same small set of years, vouchers and documents, and turns the guard's
// exception into a value that can be compared.
class WriteGuardServerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        test::wipeTables();
        auto& c = test::db();
        // In zk, 1 means locked. The year 2024 has two rows, both open, so that a test can lock
        // just one of them; 2023 is locked from the start.
        c.exec("insert into aktivni (knig, godina, client, zk) values (7,2024,1,0),(7,2024,1,0),(7,2023,1,1)", {});
        c.exec("insert into gkniga2 (kcgpn, zk) values ('7#1#2024#10#10-0001',0),('7#1#2024#10#10-0002',1)", {});
        c.exec("drop table if exists g_doc", {});
        // Dropped and made anew for each test, so that rows left by an earlier one cannot clash
        // with the keys inserted next.
        c.exec("create table g_doc (k int primary key, nalog varchar(12) not null default '')", {});
        // Document 1 has a blank nalog and counts as not posted; document 2 carries a number and
        // counts as posted.
        c.exec("insert into g_doc values (1,''),(2,'10-0001')", {});
    }
    // The refusal the guard gives inside a transaction, none when it passes.
    static std::optional<Refusal> guarded(const WriteRule& rule)
    {
        // Only Refused becomes a return value. Another exception, such as a failing statement,
        // goes on to the test and fails it.
        try {
            runTransaction(test::db(), [&](Connection& c) { guardWrite(c, rule); });
        } catch (const Refused& e) {
            return e.reason();
        }
        return std::nullopt;
    }
};

TEST_F(WriteGuardServerTest, ReadsTheYearTheVouchersAndThePostedMarksAsTheServerHoldsThem)
{
    const Session s = sessionWith("f01");
    // The base rule for the checks below. Each one extends a copy, WriteRule(year), so a voucher
    // or document added for one check does not carry over to the next.
    const WriteRule year(s, Right("f01"), WriteScope::Year);
    EXPECT_EQ(guarded(year), std::nullopt);
    EXPECT_EQ(guarded(WriteRule(year).voucher(QStringLiteral("7#1#2024#10#10-0001"))), std::nullopt);
    EXPECT_EQ(guarded(WriteRule(year).voucher(QStringLiteral("7#1#2024#10#10-0002"), true)), Refusal::VoucherLocked);
    EXPECT_EQ(guarded(WriteRule(year).unposted("g_doc", "k", 1)), std::nullopt);
    EXPECT_EQ(guarded(WriteRule(year).unposted("g_doc", "k", 2)), Refusal::Posted);
    // guardWrite checks the session as well as the server: this one holds f01 only, so f02 is
    // refused although no lock is in the way.
    EXPECT_EQ(guarded(WriteRule(s, Right("f02"), WriteScope::Any)), Refusal::NoRight);

    // Locked by another workstation after this session was opened: the
    // session still says open, the server decides.
    test::newConnection()->exec("update aktivni set zk=1 where godina=2024 limit 1", {});
    EXPECT_EQ(guarded(year), Refusal::YearLocked);
    EXPECT_EQ(guarded(WriteRule(s, Right("f01"), WriteScope::Any)), std::nullopt);
    // The copied session asks for 2023, whose row is locked from setup. With no right needed, the
    // year is the only thing left to refuse it.
    Session older = s;
    older.godina = 2023;
    EXPECT_EQ(guarded(WriteRule(older, Right::none(), WriteScope::Year)), Refusal::YearLocked);

    // Row locks last only as long as their transaction, so a guard called without one could not
    // hold what it read until the write.
    EXPECT_THROW(guardWrite(test::db(), year), std::logic_error);   // outside a transaction
}

TEST_F(WriteGuardServerTest, ALockSetWhileTheWriteRunsWaitsForItsCommit)
{
    // The guard's read holds the year row: the workstation that locks the
    // year waits until the write is stored, and then finds it there.
    auto writer = test::newConnection();
    writer->begin();
    guardWrite(*writer, WriteRule(sessionWith(""), Right::none(), WriteScope::Year));
    writer->exec("update g_doc set nalog='written' where k=1", {});
    // The update touches the 2024 rows that the writer's guard holds, so it cannot finish before
    // the writer commits.
    test::commitOnceWaiting(*writer, test::db(), [&] { test::db().exec("update aktivni set zk=1 where godina=2024", {}); });
    EXPECT_EQ(test::db().scalar("select nalog from g_doc where k=1", {}).toString(), QStringLiteral("written"));
}

// Every write of a unit passes the guard: the rows its first pass locked
// answer the later ones, until the unit itself writes their table; a read
// that found no row (and so locked none) is made again.
TEST_F(WriteGuardServerTest, AUnitsOwnWritesCountForItsLaterGuards)
{
    const WriteRule year(sessionWith(""), Right::none(), WriteScope::Year);
    // Guard, action, guard again, all in one transaction. A refusal leaves runTransaction as an
    // exception, which undoes the action between the two; without one the action is committed.
    const auto twice = [](const WriteRule& rule, const std::function<void(Connection&)>& between) {
        try {
            runTransaction(test::db(), [&](Connection& c) {
                guardWrite(c, rule);
                between(c);
                guardWrite(c, rule);
            });
        } catch (const Refused& e) {
            return std::optional<Refusal>(e.reason());
        }
        return std::optional<Refusal>();
    };
    // The last case writes the same table but another row: the guard has to read document 1 again,
    // finds it still blank and passes.
    const struct {
        const char* what;
        const char* write;
        std::optional<Refusal> expected;
    } cases[] = {
        {"the unit posts the document", "update g_doc set nalog='10-0009' where k=1", Refusal::Posted},
        {"the unit locks the year", "update aktivni set zk=1 where godina=2024", Refusal::YearLocked},
        {"the unit writes elsewhere", "update g_doc set nalog='10-0009' where k=2", std::nullopt},
    };
    // The cases share one database with no new setup between them, so each relies on the refused
    // ones before it having been rolled back.
    for (const auto& c : cases)
        EXPECT_EQ(twice(WriteRule(year).unposted("g_doc", "k", 1), [&](Connection& conn) { conn.exec(c.write, {}); }),
                  c.expected)
            << c.what;
    // Shows that both refused units left nothing behind: document 1 is still blank and no 2024 row
    // is locked.
    EXPECT_EQ(test::db().scalar("select nalog from g_doc where k=1", {}).toString(), QString());
    EXPECT_EQ(test::db().scalar("select max(zk) from aktivni where godina=2024", {}).toInt(), 0);

    // No row of the document at the first pass: another workstation's row
    // counts at the second.
    auto other = test::newConnection();
    EXPECT_EQ(twice(WriteRule(year).unposted("g_doc", "k", 3),
                    [&](Connection&) { other->exec("insert into g_doc values (3,'10-0009')", {}); }),
              Refusal::Posted);
}

TEST_F(WriteGuardServerTest, ADatasetWritesOnlyThroughItsRule)
{
    Query q;
    q.setSql("select * from g_doc order by k");
    q.open();
    q.first();
    q.edit();
    q.fieldByName("nalog")->setAsString("x");
    EXPECT_THROW(q.post(), DatasetError);   // no rule, no write
    // The refused post leaves the edit open, so the typed "x" has to be dropped before the next
    // part starts.
    q.cancel();

    // Given as a function that builds the rule when called, not as a finished rule. It names
    // document 1, which stays unposted throughout, so only the year lock can refuse the writes
    // below.
    q.setWriteRule([] { return WriteRule(sessionWith(""), Right::none(), WriteScope::Year).unposted("g_doc", "k", 1); });
    test::newConnection()->exec("update aktivni set zk=1 where godina=2024", {});
    // From here post() only keeps the change in memory; the guard gets its say when the updates
    // are applied.
    q.setCachedUpdates(true);
    q.edit();
    q.fieldByName("nalog")->setAsString("y");
    q.post();
    EXPECT_THROW(q.applyUpdates(), Refused);
    // A refusal does not throw away the user's change: it stays pending until it is applied or
    // cancelled.
    EXPECT_TRUE(q.updatesPending());
    // The one-statement path reads the same locks: nothing is written.
    q.cancelUpdates();
    q.append();
    q.fieldByName("k")->setAsInteger(3);
    q.fieldByName("nalog")->setAsString(QString());
    q.post();
    // Answers false for the locked year where applyUpdates throws. The new row stays pending, so
    // the same call can store it once the year is open.
    EXPECT_FALSE(q.applyInsertsIf(Sql("1=1")));
    test::newConnection()->exec("update aktivni set zk=0", {});
    EXPECT_TRUE(q.applyInsertsIf(Sql("1=1")));
    // The two documents from setup and the one insert that got through.
    EXPECT_EQ(test::db().scalar("select count(*) from g_doc", {}).toInt(), 3);
    // Neither "x" nor "y" reached the table.
    EXPECT_EQ(test::db().scalar("select nalog from g_doc where k=1", {}).toString(), QString());
}

} // namespace
