// Queries against the test server: parameters, writing, cached updates,
// master-detail, data modules; memory SQL.
#include "core/errors.h"
#include "data/datamodule.h"
#include "data/guard.h"
#include "data/insertbatch.h"
#include "data/newrow.h"
#include "data/session.h"
#include "data/memtable.h"
#include "data/query.h"
#include "data/writestamps.h"
#include "support/testdb.h"

#include <gtest/gtest.h>

#include <mysql.h>

#include <QThread>

using namespace kovra;
using namespace kovra::data;

namespace {

// Runs queries against a real server and checks both what the dataset shows and what the tables
// hold. Three small tables are rebuilt before each test, so generated keys and row counts can be
// stated as plain numbers. A test drives a Query on the shared connection, then reads the outcome
// through a second connection, which sees committed rows only. Changes by another workstation go
// through a raw handle, so that kept results stay unaware of them. The later tests cover statement
// classification, reuse of kept results and memory tables queried by SQL.
class QueryTest : public ::testing::Test {
protected:
    // Dropping and creating the tables restarts their auto-increment counters, so the seeded rows
    // get keys 1, 2 and 3 in both q_head and q_lines. Tests name rows by these keys, as in idh=1
    // or idl=1, so adding a seed row in the middle would shift what they refer to.
    void SetUp() override
    {
        auto& c = test::db();
        c.exec(QStringLiteral("DROP TABLE IF EXISTS q_lines, q_head, q_note"));
        // zk refuses NULL but has a default, so an insert that sends NULL for an unset field
        // fails, while one that leaves it to the server stores 0. iznos may be NULL and has two
        // decimals, which shows once the column is turned into text.
        c.exec(QStringLiteral("CREATE TABLE q_head (idh INT AUTO_INCREMENT PRIMARY KEY, kcg VARCHAR(18), nalog VARCHAR(12), "
                              "zk SMALLINT NOT NULL DEFAULT 0, iznos DECIMAL(15,2))"));
        // The unique key over nalog and red is what the failing applies run into. MySQL lets
        // several rows have NULL in such a key, so a row without nalog clashes with nothing.
        // dolguva has a default yet accepts NULL, so the two outcomes can be told apart.
        c.exec(QStringLiteral("CREATE TABLE q_lines (idl INT AUTO_INCREMENT PRIMARY KEY, nalog VARCHAR(12), red INT, "
                              "opis VARCHAR(60), dolguva DOUBLE DEFAULT 0, UNIQUE KEY u_red (nalog, red))"));
        c.exec(QStringLiteral("CREATE TABLE q_note (k1 INT, k2 VARCHAR(5), txt TEXT, PRIMARY KEY (k1, k2))"));
        // The number 10-0001 occurs under two different kcg values. A statement on q_head that
        // filters on nalog alone therefore touches two rows, and the tests that need one row add
        // kcg or use idh.
        c.exec(QStringLiteral("INSERT INTO q_head (kcg, nalog, iznos) VALUES ('7#1#2024','10-0001',100.5),('7#1#2024','10-0002',20),('7#2#2024','10-0001',5)"));
        c.exec(QStringLiteral("INSERT INTO q_lines (nalog, red, opis, dolguva) VALUES ('10-0001',1,'a',10),('10-0001',2,'b',20),('10-0002',1,'c',30)"));
        // Opened before the test reads: a new link drops every kept result.
        m_other = test::newConnection();
        // The raw handle is passed straight to the client library, which does not connect by
        // itself, so the link has to be up before the first statement is sent.
        m_other->ensureOpen();
    }
    // Reads through a connection of its own, so rows written inside a still open transaction of
    // the shared connection are not counted. Since a new link drops kept results, calling this in
    // the middle of a result reuse test would change what is being tested.
    static int count(const QString& sql) { return test::newConnection()->scalar(sql).toInt(); }
    // Another workstation's change: sent past this program's connections,
    // so no result of this program learns of it.
    void otherWorkstation(const char* sql)
    {
        // A failed ASSERT returns from this helper only; the test that called it is marked as
        // failed but runs on.
        ASSERT_EQ(mysql_query(m_other->handle(), sql), 0) << mysql_error(m_other->handle());
    }

private:
    // One session serves all the calls of a test, so a transaction started by one call stays open,
    // with its locks, until a later call rolls it back.
    std::unique_ptr<Connection> m_other;
};

TEST_F(QueryTest, ParametersRoundTripAndRepeat)
{
    Query q;
    test::writesUnguarded(q);
    // Quotes, backslashes, a colon name inside a value and Cyrillic letters: each would break or
    // change the statement if the value were pasted in without escaping, or if the text were
    // searched for parameters again after a value went in.
    const std::vector<QString> values = {
        QStringLiteral("O'Brien"), QStringLiteral("back\\slash"), QStringLiteral("\\'; DROP TABLE q_head; --"),
        QStringLiteral("\"double\" :notparam"), QStringLiteral("Ќирилица ѓ")};
    for (const QString& v : values) {
        // The occurrences are v at 0, v at 1 and other at 2. The ':x' stands inside quotes and is
        // no parameter, so the count is 3 and index 2 reaches other.
        q.setSql(QStringLiteral("select :v as v, :v as again, ':x' as lit, :other as o"));
        q.paramByName("v").setAsString(v);
        q.param(2).setAsInteger(7);   // by index: occurrences count, in text order
        EXPECT_EQ(q.paramCount(), 3);
        q.open();
        EXPECT_EQ(q.fieldByName("v")->asString(), v);
        EXPECT_EQ(q.fieldByName("again")->asString(), v);
        EXPECT_EQ(q.fieldByName("lit")->asString(), ":x");
        EXPECT_EQ(q.fieldByName("o")->asInteger(), 7);
        q.close();
    }
    // The three seeded rows are still there, so the value holding a DROP TABLE went through as
    // text.
    EXPECT_EQ(count("select count(*) from q_head"), 3);

    // A value given to a later occurrence of a name is not used.
    q.setSql("select :a + 0 as x, :a + 0 as y");
    // Both occurrences share the value of the first one: with 1 at index 0 and 2 at index 1, x and
    // y both come out as 1.
    q.param(0).setAsInteger(1);
    q.param(1).setAsInteger(2);
    q.open();
    EXPECT_EQ(q.fieldByName("y")->asInteger(), 1);
    q.close();
    EXPECT_THROW(q.paramByName("missing"), DatasetError);

    // Lines: replace the order, keep parameter values.
    q.setSql(QStringList{"select nalog from q_head", "where kcg=:kcg", "order by nalog"});
    q.setParam("kcg", "7#1#2024");
    // Only the ordering line is exchanged, and kcg keeps the value set before it. Client 7#1#2024
    // has 10-0001 and 10-0002, so descending order puts 10-0002 first.
    q.replaceOrderBy("order by nalog desc");
    EXPECT_EQ(q.sqlLine(2), "order by nalog desc");
    q.open();
    EXPECT_EQ(q.recordCount(), 2);
    EXPECT_EQ(q.fieldByName("nalog")->asString(), "10-0002");

    // A line changed through the text's own list is seen at the next use.
    q.close();
    // The list is changed in place, with no call that tells the query about it. The next parameter
    // lookup has to notice the new text: kcg is gone and scope exists, still without a value until
    // it is set below.
    q.sql()[1] = "where kcg=:scope";
    EXPECT_EQ(q.findParam("kcg"), nullptr);
    q.setParam("scope", "7#2#2024");
    q.open();
    EXPECT_EQ(q.recordCount(), 1);
}

TEST_F(QueryTest, PostWritesAtOnceAndReadsBackTheKey)
{
    Query q;
    test::writesUnguarded(q);
    q.setSql("select * from q_head order by idh");
    q.open();
    // Neither the table nor its key was named by the test; opening the query worked both out from
    // the statement and its result. Posts and removals rely on them to address the row.
    EXPECT_EQ(q.updatingTable(), "q_head");
    EXPECT_EQ(q.keyFields(), "idh");
    q.append();
    q.fieldByName("kcg")->setAsString("7#1#2024");
    q.fieldByName("nalog")->setAsString("10-0003");
    q.post();
    // Seeded rows hold 1 to 3, so a larger value can only be the key the server generated, read
    // back into the posted row.
    EXPECT_GT(q.fieldByName("idh")->asInteger(), 3);
    EXPECT_EQ(count("select zk from q_head where nalog='10-0003'"), 0);   // server default, not NULL
    q.first();
    q.edit();
    q.fieldByName("iznos")->setAsFloat(7.25);
    q.post();
    EXPECT_EQ(test::db().scalar("select iznos from q_head where idh=1").toDouble(), 7.25);
    q.remove();
    EXPECT_EQ(count("select count(*) from q_head where idh=1"), 0);

    // A row deleted by someone else cannot be updated silently.
    test::db().exec(QStringLiteral("delete from q_head where nalog='10-0002'"));
    // The dataset still holds the row deleted on the server, so the search succeeds. The mismatch
    // comes to light only when the post's UPDATE finds no row to change.
    ASSERT_TRUE(q.locate("nalog", "10-0002"));
    q.edit();
    q.fieldByName("iznos")->setAsFloat(1);
    EXPECT_THROW(q.post(), DatasetError);
    // A refused post leaves the row in edit with what was typed, so the caller can correct it or
    // cancel; here the cancel brings the dataset back to browsing.
    EXPECT_EQ(q.state(), DatasetState::Edit);
    q.cancel();

    Query ro;
    test::writesUnguarded(ro);
    ro.setSql("select * from q_head");
    ro.setReadOnly(true);
    ro.open();
    EXPECT_THROW(ro.edit(), DatasetError);
}

TEST_F(QueryTest, CachedUpdatesApplyEveryNthPostInOneBatch)
{
    Query q;
    test::writesUnguarded(q);
    q.setSql("select * from q_lines where nalog=:nalog order by red");
    q.setParam("nalog", "20-0001");
    q.setCachedUpdates(true);
    // The counter rises with each post and returns to 0 after an apply. Posts 1 to 8 stay in the
    // cache, where the other connection sees 0 rows, and the 9th sends all nine together.
    q.setApplyEvery(9);
    q.open();
    auto other = test::newConnection();
    for (int i = 1; i <= 8; ++i) {
        q.append();
        q.fieldByName("nalog")->setAsString("20-0001");
        q.fieldByName("red")->setAsInteger(i);
        q.fieldByName("opis")->setAsString(QStringLiteral("line %1 'q'").arg(i));
        q.post();
    }
    EXPECT_EQ(q.postCount(), 8);
    EXPECT_TRUE(q.updatesPending());
    EXPECT_EQ(other->scalar("select count(*) from q_lines where nalog='20-0001'").toInt(), 0);
    q.append();
    q.fieldByName("nalog")->setAsString("20-0001");
    q.fieldByName("red")->setAsInteger(9);
    q.post();   // the 9th post applies
    EXPECT_EQ(q.postCount(), 0);
    EXPECT_FALSE(q.updatesPending());
    EXPECT_EQ(other->scalar("select count(*) from q_lines where nalog='20-0001'").toInt(), 9);
    EXPECT_EQ(other->scalar("select opis from q_lines where nalog='20-0001' and red=3").toString(), "line 3 'q'");
    // Generated keys came back into the rows, in order.
    QList<int> ids;
    for (q.first(); !q.eof(); q.next())
        ids << q.fieldByName("idl")->asInteger();
    EXPECT_EQ(ids.size(), 9);
    for (int i = 1; i < ids.size(); ++i)
        EXPECT_GT(ids[i], ids[i - 1]);
    EXPECT_EQ(other->scalar(QStringLiteral("select red from q_lines where idl=%1").arg(ids[4])).toInt(), 5);

    // Edits and deletes wait for the apply as well.
    q.first();
    q.edit();
    q.fieldByName("opis")->setAsString("changed");
    q.post();
    q.next();
    q.remove();
    EXPECT_EQ(other->scalar("select count(*) from q_lines where nalog='20-0001'").toInt(), 9);
    // Both cached changes are undone: the removed row returns, making nine again, and the edited
    // text goes back to what the server holds.
    q.cancelUpdates();
    EXPECT_EQ(q.recordCount(), 9);
    q.first();
    EXPECT_NE(q.fieldByName("opis")->asString(), "changed");
    q.edit();
    q.fieldByName("opis")->setAsString("changed");
    q.post();
    q.next();
    q.remove();
    // The same edit and removal are made once more, this time with no explicit apply. The close
    // sends them: nine rows less one leaves 8, and red 1 has the new text.
    q.close();   // closing applies what is pending
    EXPECT_EQ(other->scalar("select count(*) from q_lines where nalog='20-0001'").toInt(), 8);
    EXPECT_EQ(other->scalar("select opis from q_lines where nalog='20-0001' and red=1").toString(), "changed");
}

// Many rows written outside a dataset: more than one multi-row statement,
// every key where the server put it (here with an auto-increment step of 2),
// an unset value taking the column's default.
TEST_F(QueryTest, ManyRowsGoInMultiRowInsertsWithTheirKeys)
{
    auto& c = test::db();
    // Fifty Cyrillic letters take 100 bytes in UTF-8, so 10000 rows carry about a megabyte in this
    // column alone, enough text to make the splitting into statements matter.
    const QString wide(50, u'ж');
    std::vector<QVariantList> rows;
    // Odd rows leave dolguva as an invalid QVariant and even rows give their own number. That
    // makes 5000 unset values, and no given value is zero, since the smallest one is 2.
    for (int i = 1; i <= 10000; ++i)
        rows.push_back({QStringLiteral("30-0001"), i, wide, i % 2 ? QVariant() : QVariant(i)});
    c.exec(QStringLiteral("SET SESSION auto_increment_increment=2"));
    std::vector<qint64> ids;
    // The step is a session setting of the connection all tests share, so it is put back on the
    // failing path too. Otherwise later tests that expect consecutive keys would inherit the step
    // of 2.
    try {
        ids = insertRows(c, QStringLiteral("q_lines"),
                         {QStringLiteral("nalog"), QStringLiteral("red"), QStringLiteral("opis"), QStringLiteral("dolguva")},
                         rows);
    } catch (...) {
        c.exec(QStringLiteral("SET SESSION auto_increment_increment=1"));
        throw;
    }
    c.exec(QStringLiteral("SET SESSION auto_increment_increment=1"));
    ASSERT_EQ(ids.size(), rows.size());
    auto other = test::newConnection();
    ResultSet rs = other->query(QStringLiteral("select idl, red, dolguva from q_lines where nalog='30-0001' order by red"));
    size_t k = 0;
    int defaults = 0;
    // Rows come back ordered by red, which is the order they were handed in, so row k must have
    // the key at ids[k] and red k + 1. This also covers rows on either side of a boundary between
    // two statements.
    while (rs.next()) {
        ASSERT_LT(k, ids.size());
        EXPECT_EQ(rs.value(0).toLongLong(), ids[k]) << "row " << k;
        EXPECT_EQ(rs.value(1).toInt(), int(k) + 1);
        defaults += rs.value(2).toDouble() == 0 ? 1 : 0;
        ++k;
    }
    EXPECT_EQ(k, rows.size());
    EXPECT_EQ(defaults, 5000);
    EXPECT_EQ(ids[1] - ids[0], 2);
    // The row has one value for two named columns. Such a mismatch is a mistake of the caller and
    // is reported as a logic_error, not as a database error.
    EXPECT_THROW(insertRows(c, QStringLiteral("q_lines"), {QStringLiteral("nalog"), QStringLiteral("red")},
                            {{QStringLiteral("x")}}),
                 std::logic_error);
}

// A new row written at once inside a unit: kept when posted, nothing left
// when a guard refuses the post or the filling throws.
TEST_F(QueryTest, AppendAppliedKeepsARowOnlyWhenItIsWritten)
{
    Query q;
    test::writesUnguarded(q);
    q.setSql("select * from q_lines where nalog=:nalog order by red");
    q.setParam("nalog", "30-0001");
    q.setCachedUpdates(true);
    q.open();
    // Builds the filling step that appendApplied runs on the new row. red is captured by value
    // because the returned closure outlives this call, while q is captured by reference and lives
    // to the end of the test.
    auto fillRed = [&](int red) {
        return [&q, red] {
            q.fieldByName("nalog")->setAsString("30-0001");
            q.fieldByName("red")->setAsInteger(red);
        };
    };
    EXPECT_TRUE(appendApplied(q, fillRed(1)));
    EXPECT_EQ(count("select count(*) from q_lines where nalog='30-0001'"), 1);

    bool refuse = true;
    // The handler reads refuse by reference, so the same handler first blocks a post and later
    // lets it through. A silent abort reaches the caller as the result false, not as an exception.
    q.beforePost = [&refuse](Dataset& ds) {
        if (refuse)
            ds.abortSilently();
    };
    EXPECT_FALSE(appendApplied(q, fillRed(2)));
    EXPECT_EQ(q.state(), DatasetState::Browse);
    EXPECT_EQ(q.recordCount(), 1);

    refuse = false;
    // Here the fields are filled before the exception comes, so there is a half-made row to take
    // away. The exception still reaches the caller, while the dataset returns to browsing with its
    // one stored row and nothing pending.
    EXPECT_THROW(appendApplied(q, [&] {
                     fillRed(3)();
                     throw core::KovraError(QStringLiteral("lost race"));
                 }),
                 core::KovraError);
    EXPECT_EQ(q.state(), DatasetState::Browse);
    EXPECT_EQ(q.recordCount(), 1);
    EXPECT_FALSE(q.updatesPending());
    EXPECT_EQ(count("select count(*) from q_lines where nalog='30-0001'"), 1);
}

TEST_F(QueryTest, ASortedJoinAppliedFromAfterPostKeepsTheGeneratedKeys)
{
    // Rules apply their cached lines from an after-post handler, over joins
    // the server sorts through a temporary table (which drops the key flags
    // from the result); the rows must still learn their keys, or later
    // edits and deletes would find nothing.
    Query q;
    test::writesUnguarded(q);
    q.setSql("select a.*, b.iznos from q_lines a left join q_head b on (b.nalog=a.nalog) "
             "where a.nalog=:nalog order by a.red, b.iznos");
    q.setUpdatingTable("q_lines");
    q.setParam("nalog", "30-0001");
    q.setCachedUpdates(true);
    q.setStrictUpdate(false);
    // The handler is given a plain Dataset and casts it back to reach applyUpdates. The condition
    // holds at the third append, so all three cached rows are sent from inside that row's own
    // post.
    q.afterPost = [](Dataset& ds) {
        if (ds.recordCount() == 3)
            static_cast<Query&>(ds).applyUpdates();
    };
    q.open();
    for (int i = 1; i <= 3; ++i) {
        q.append();
        q.fieldByName("nalog")->setAsString("30-0001");
        q.fieldByName("red")->setAsInteger(i);
        q.fieldByName("dolguva")->setAsFloat(1);
        q.post();
    }
    EXPECT_FALSE(q.updatesPending());
    // The dataset still has three rows, so the post of the edit below would meet the handler's
    // condition and apply at once. Without the handler, the edit and the removal wait and go out
    // in one apply.
    q.afterPost = nullptr;
    for (q.first(); !q.eof(); q.next())
        EXPECT_FALSE(q.fieldByName("idl")->isNull()) << "row " << q.recNo();
    q.first();
    q.edit();
    q.fieldByName("dolguva")->setAsFloat(10);
    q.post();
    q.last();
    q.remove();
    q.applyUpdates();
    EXPECT_EQ(count("select count(*) from q_lines where nalog='30-0001'"), 2);
    // The first line was raised to 10, the second kept 1 and the third was removed, which gives
    // 11. Rows without their keys could not have been found for either change.
    EXPECT_EQ(count("select sum(dolguva) from q_lines where nalog='30-0001'"), 11);
}

TEST_F(QueryTest, FailedApplyWritesNothingAndKeepsTheChanges)
{
    Query q;
    test::writesUnguarded(q);
    q.setSql("select * from q_lines where nalog='10-0001' order by red");
    q.setCachedUpdates(true);
    q.open();
    q.first();
    q.edit();
    q.fieldByName("opis")->setAsString("edited");
    q.post();
    q.append();
    q.fieldByName("nalog")->setAsString("10-0001");
    q.fieldByName("red")->setAsInteger(3);
    q.post();
    q.append();
    q.fieldByName("nalog")->setAsString("10-0001");
    q.fieldByName("red")->setAsInteger(2);   // clashes with the unique key
    q.post();
    // Three changes are pending: an edit of red 1, a new red 3 and a new red 2 that is already
    // taken. The last one fails, and the two before it must be undone on the server as well, so
    // the stored count stays 2 and opis stays "a".
    EXPECT_THROW(q.applyUpdates(), DbError);
    EXPECT_TRUE(q.updatesPending());
    EXPECT_EQ(count("select count(*) from q_lines where nalog='10-0001'"), 2);
    EXPECT_EQ(test::newConnection()->scalar("select opis from q_lines where nalog='10-0001' and red=1").toString(), "a");
    // Fix the row and apply again: everything goes through once.
    q.last();
    q.edit();
    q.fieldByName("red")->setAsInteger(4);
    q.post();
    q.applyUpdates();
    EXPECT_FALSE(q.updatesPending());
    EXPECT_EQ(count("select count(*) from q_lines where nalog='10-0001'"), 4);
    EXPECT_EQ(test::newConnection()->scalar("select opis from q_lines where nalog='10-0001' and red=1").toString(), "edited");
}

TEST_F(QueryTest, AnApplyOfOneStatementIsAllOrNothingToo)
{
    // A batch of new rows is one statement: a clash in its last row leaves
    // none of them stored and all of them cached.
    Query q;
    test::writesUnguarded(q);
    q.setSql("select * from q_lines where nalog='30-0001' order by red");
    q.setCachedUpdates(true);
    q.open();
    for (int red : {1, 2, 1}) {
        q.append();
        q.fieldByName("nalog")->setAsString("30-0001");
        q.fieldByName("red")->setAsInteger(red);
        q.post();
    }
    EXPECT_THROW(q.applyUpdates(), DbError);
    EXPECT_TRUE(q.updatesPending());
    // The connection is shared by the tests, so a transaction left open after the failure would
    // take in whatever is written next and could lose it.
    EXPECT_FALSE(test::db().inTransaction());
    EXPECT_EQ(count("select count(*) from q_lines where nalog='30-0001'"), 0);
    q.last();
    q.edit();
    q.fieldByName("red")->setAsInteger(3);
    q.post();
    q.applyUpdates();
    EXPECT_EQ(count("select count(*) from q_lines where nalog='30-0001'"), 3);
    QList<int> ids;
    for (q.first(); !q.eof(); q.next())
        ids << q.fieldByName("idl")->asInteger();
    EXPECT_EQ(ids.size(), 3);
    // Keys must also be right after the failed attempt. The third row was changed from red 1 to
    // red 3 before the second apply, so its key has to lead to red 3 on the server.
    EXPECT_EQ(count(QStringLiteral("select red from q_lines where idl=%1").arg(ids[2])), 3);

    // One changed row of a non-strict query is one UPDATE of its own; inside a
    // caller's transaction it stays part of that transaction, and when that
    // transaction does not commit the change is pending again, to be sent once
    // more.
    q.setStrictUpdate(false);
    q.first();
    q.edit();
    q.fieldByName("opis")->setAsString("one");
    q.post();
    {
        // The block ends without a commit, so the transaction rolls back as it is destroyed.
        // Inside it the query counts its change as sent; the rollback has to reach the query as
        // well, or the edit would be lost from both places.
        Transaction tx(test::db());
        q.applyUpdates();
        EXPECT_FALSE(q.updatesPending());
    }
    EXPECT_EQ(count("select count(*) from q_lines where opis='one'"), 0);   // rolled back with it
    EXPECT_TRUE(q.updatesPending());
    q.applyUpdates();
    EXPECT_EQ(count("select count(*) from q_lines where opis='one'"), 1);
}

TEST_F(QueryTest, InsertsGuardedByAConditionGoAllTogetherOrNotAtAll)
{
    Query q;
    test::writesUnguarded(q);
    q.setSql("select * from q_lines where nalog='40-0001' order by red");
    q.setCachedUpdates(true);
    q.open();
    // Adds one cached line; a null opis leaves that field unset, which gives batches where a
    // column is filled in some rows and empty in others.
    auto add = [&](int red, const char* opis) {
        q.append();
        q.fieldByName("nalog")->setAsString("40-0001");
        q.fieldByName("red")->setAsInteger(red);
        if (opis)
            q.fieldByName("opis")->setAsString(opis);
        q.post();
    };
    auto stored = [] { return count("select count(*) from q_lines where nalog='40-0001'"); };
    // The condition travels with its parameter and is checked by the server together with the
    // insert. It holds while q_head row 1 has zk 0, so raising zk to 1 from another workstation
    // refuses the whole batch.
    const Sql unlocked("(select zk from q_head where idh=?)=0", {1});
    // The rows are added as 3, 1, 2 on purpose: if keys were given back on the assumption that red
    // rises, the lookup of each key below would find a different red.
    add(3, "a");
    add(1, "b");
    add(2, "c");

    otherWorkstation("update q_head set zk=1 where idh=1");
    EXPECT_FALSE(q.applyInsertsIf(unlocked));
    EXPECT_TRUE(q.updatesPending());
    EXPECT_EQ(stored(), 0);

    otherWorkstation("update q_head set zk=0 where idh=1");
    EXPECT_TRUE(q.applyInsertsIf(unlocked));
    EXPECT_FALSE(q.updatesPending());
    // Each row learns its own id; dolguva, NULL in every row, took its default.
    for (q.first(); !q.eof(); q.next()) {
        const QString id = q.fieldByName("idl")->asString();
        EXPECT_EQ(count("select red from q_lines where idl=" + id), q.fieldByName("red")->asInteger());
        EXPECT_EQ(count("select count(*) from q_lines where dolguva=0 and idl=" + id), 1);
    }

    // A column NULL in some rows only takes its default there.
    add(4, nullptr);
    add(5, "e");
    EXPECT_TRUE(q.applyInsertsIf(unlocked));
    EXPECT_EQ(count("select count(*) from q_lines where nalog='40-0001' and red=4 and opis is null"), 1);

    // Shapes left to applyUpdates, with nothing written: an edited row, a
    // caller's transaction.
    q.first();
    q.edit();
    q.fieldByName("opis")->setAsString("edited");
    q.post();
    add(6, "f");
    // An edited row is pending beside the new one, so the call declines and leaves both. The
    // applyUpdates that follows writes them: five stored lines plus red 6 make the 6 expected
    // below.
    EXPECT_FALSE(q.applyInsertsIf(unlocked));
    q.applyUpdates();
    add(7, "g");
    {
        Transaction tx(test::db());
        EXPECT_FALSE(q.applyInsertsIf(unlocked));
    }
    EXPECT_EQ(stored(), 6);

    // The condition's row is read with a lock: a change to it that is not
    // committed yet makes the INSERT wait (a plain read would not), and one
    // that outlasts the wait leaves nothing written.
    otherWorkstation("start transaction");
    otherWorkstation("update q_head set iznos=iznos+1 where idh=1");
    // The wait is cut to one second on the connection the query writes through, so the blocked
    // insert gives up quickly. The setting goes back to its default straight after, because the
    // connection serves the other tests too.
    test::db().exec(QStringLiteral("set session innodb_lock_wait_timeout=1"));
    EXPECT_FALSE(q.applyInsertsIf(unlocked));
    test::db().exec(QStringLiteral("set session innodb_lock_wait_timeout=default"));
    otherWorkstation("rollback");
    // Giving up on the lock counts as a refusal, not an error: red 7 stays pending and is sent by
    // the next call, once the rollback has released the row.
    EXPECT_TRUE(q.updatesPending());
    EXPECT_EQ(stored(), 6);
    EXPECT_TRUE(q.applyInsertsIf(unlocked));
    EXPECT_EQ(stored(), 7);

    // The guarded value may itself be NULL: the first row without `nalog`.
    q.append();
    q.fieldByName("red")->setAsInteger(8);
    q.post();
    otherWorkstation("update q_head set zk=1 where idh=1");
    EXPECT_FALSE(q.applyInsertsIf(unlocked));
    otherWorkstation("update q_head set zk=0 where idh=1");
    EXPECT_TRUE(q.applyInsertsIf(unlocked));
    EXPECT_EQ(count("select count(*) from q_lines where nalog is null and red=8"), 1);
}

TEST_F(QueryTest, CompositeKeysAndRefresh)
{
    Query q;
    test::writesUnguarded(q);
    q.setSql("select * from q_note order by k1, k2");
    q.open();
    EXPECT_EQ(q.keyFields(), "k1;k2");
    for (auto [k1, k2] : {std::pair{1, "a"}, std::pair{1, "b"}, std::pair{2, "a"}}) {
        q.append();
        q.fieldByName("k1")->setAsInteger(k1);
        q.fieldByName("k2")->setAsString(k2);
        q.fieldByName("txt")->setAsString("t");
        q.post();
    }
    // Several key fields are given as one name list split by semicolons, with their values in the
    // same order.
    ASSERT_TRUE(q.locate("k1;k2", QVariantList{1, "b"}));
    q.edit();
    // The UPDATE has to look the row up by its old key (1, 'b') while writing 'c'; searching by
    // the new value would find nothing.
    q.fieldByName("k2")->setAsString("c");   // the key itself changes
    q.post();
    EXPECT_EQ(count("select count(*) from q_note where k1=1 and k2='c'"), 1);
    test::db().exec(QStringLiteral("insert into q_note values (0,'z','first')"));
    // The new row (0, 'z') sorts ahead of the others and moves them down by one. The dataset must
    // still stand on (1, 'c') afterwards, so the position is restored by key and not by row
    // number.
    q.refresh();
    EXPECT_EQ(q.recordCount(), 4);
    EXPECT_EQ(q.fieldByName("k2")->asString(), "c");   // same row by key
}

// The vouchers of one client-year with their lines as a cached detail, open.
struct HeadAndLines {
    Query head;
    // Members are built in the order they are declared, so head exists before its address is taken
    // here. They are destroyed in reverse, so lines goes first, while the source and the master it
    // follows are still there.
    DataSource headSource{&head};
    Query lines;
    HeadAndLines()
    {
        test::writesUnguarded(head);
        test::writesUnguarded(lines);
        head.setSql("select * from q_head where kcg=:kcg order by nalog");
        head.setParam("kcg", "7#1#2024");
        lines.setSql("select * from q_lines where nalog=:nalog order by red");
        lines.setCachedUpdates(true);
        // The detail's nalog parameter is not set by hand in this struct; it takes its value from
        // the field of the same name in the master's current row. The master is opened first so
        // that there is such a row when lines opens.
        lines.setMasterSource(&headSource);
        head.open();
        lines.open();
    }
};

TEST_F(QueryTest, MasterDetailReloadsAndAppliesBeforeMoving)
{
    HeadAndLines chain;
    Query& head = chain.head;
    Query& lines = chain.lines;
    EXPECT_EQ(lines.recordCount(), 2);
    head.next();
    EXPECT_EQ(lines.recordCount(), 1);
    EXPECT_EQ(lines.fieldByName("opis")->asString(), "c");

    lines.append();
    lines.fieldByName("nalog")->setAsString("10-0002");
    lines.fieldByName("red")->setAsInteger(2);
    lines.post();
    // The posted line is still only in the cache: the server has the one seeded line of 10-0002.
    EXPECT_EQ(count("select count(*) from q_lines where nalog='10-0002'"), 1);
    head.first();   // the master moves: the cached line goes to the server first
    EXPECT_EQ(count("select count(*) from q_lines where nalog='10-0002'"), 2);
    EXPECT_EQ(lines.recordCount(), 2);
    EXPECT_EQ(lines.paramByName("nalog").asString(), "10-0001");

    // Controls disabled on the master: the detail follows once, at the end.
    int reopens = 0;
    lines.afterOpen = [&](Dataset&) { ++reopens; };
    // Three moves are made while controls are off, ending on 10-0002. Following each of them would
    // read the lines three times, two of them for nothing; the counter shows a single reopen, with
    // the final value.
    head.disableControls();
    head.next();
    head.first();
    head.next();
    head.enableControls();
    EXPECT_EQ(reopens, 1);
    EXPECT_EQ(lines.paramByName("nalog").asString(), "10-0002");
    head.close();
    EXPECT_FALSE(lines.isActive());
}

TEST_F(QueryTest, AnOwnerWritesTheDetailBeforeItsMasterIsReadAgain)
{
    HeadAndLines chain;
    Query& head = chain.head;
    Query& lines = chain.lines;
    int calls = 0;
    bool refuse = true;
    // With this handler set, the detail does not write its pending rows by itself before the
    // master moves; the handler decides. It either throws, which stops the move, or applies the
    // updates itself.
    lines.applyBeforeMasterMove = [&](Query& q) {
        ++calls;
        if (refuse)
            throw core::KovraError(QStringLiteral("refused"));
        q.applyUpdates();
    };
    lines.append();
    lines.fieldByName("nalog")->setAsString("10-0001");
    lines.fieldByName("red")->setAsInteger(3);
    lines.post();

    // Refused: the error reaches the caller, nothing is written, the
    // detail keeps its rows and what is pending.
    EXPECT_THROW(head.refresh(), core::KovraError);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(count("select count(*) from q_lines where nalog='10-0001'"), 2);
    EXPECT_TRUE(lines.updatesPending());
    // The dataset shows two stored lines and the pending one, so it was not read again after the
    // refusal.
    EXPECT_EQ(lines.recordCount(), 3);

    // Allowed: the owner's write, once, then the detail reads again.
    refuse = false;
    head.refresh();
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(count("select count(*) from q_lines where nalog='10-0001'"), 3);
    EXPECT_FALSE(lines.updatesPending());
    EXPECT_EQ(lines.recordCount(), 3);
}

TEST_F(QueryTest, SessionDatasetsReopenWithANewScope)
{
    SessionHub hub;
    Query heads, lines, closedOne;
    test::writesUnguarded(heads);
    test::writesUnguarded(lines);
    test::writesUnguarded(closedOne);
    heads.setSql("select * from q_head where kcg=:kcg");
    lines.setSql("select count(*) as n from q_head where kcg=:kcg and nalog=:nalog");
    closedOne.setSql("select * from q_head where kcg=:kcg");
    // The callback copies what the query needs from a session into its parameters, and the hub
    // runs it on a change of session. Each dataset fills in its own, so lines can build nalog from
    // podgrupa_kn: "10-" and "0002" give 10-0002.
    hub.followDataset(&heads, [&](Query& q, const Session& s) { q.setParam("kcg", s.kcg()); });
    hub.followDataset(&lines, [&](Query& q, const Session& s) {
        q.setParam("kcg", s.kcg());
        q.setParam("nalog", "10-" + s.podgrupa_kn);
    });
    hub.followDataset(&closedOne, [&](Query& q, const Session& s) { q.setParam("kcg", s.kcg()); });
    // No row has this kcg, so both queries start out with nothing of client 1, and the rows seen
    // later must come from the reopen.
    heads.setParam("kcg", "none");
    lines.setParam("kcg", "none");
    heads.open();
    lines.open();
    EXPECT_EQ(heads.recordCount(), 0);

    Session scope;
    scope.knig = 7;
    scope.client = 1;
    scope.godina = 2024;
    scope.podgrupa_kn = "0002";
    // The returned list holds the reasons for changes that could not be written; empty means that
    // nothing was refused.
    EXPECT_TRUE(hub.reopenDatasets(scope).isEmpty());
    EXPECT_EQ(heads.recordCount(), 2);
    EXPECT_EQ(lines.fieldByName("n")->asInteger(), 1);
    // A dataset that was closed stays closed, yet its parameters follow the session, so whoever
    // opens it later reads the current client.
    EXPECT_FALSE(closedOne.isActive());
    EXPECT_EQ(closedOne.paramByName("kcg").asString(), "7#1#2024");

    // A change typed in client 1 is written under client 1's session as
    // the datasets close, through their rule; the year was locked by
    // another workstation meanwhile, so it is dropped, and the reason told.
    heads.setWriteRule([&] { return WriteRule(hub.current(), Right::none(), WriteScope::Year); });
    heads.setCachedUpdates(true);
    heads.first();
    heads.edit();
    heads.fieldByName("iznos")->setAsFloat(999);
    heads.post();
    otherWorkstation("delete from aktivni");
    // The year gets zk 1 for client 1 and zk 0 for client 2, so the same edit is refused under the
    // first session and stored under the second.
    otherWorkstation("insert into aktivni (knig, godina, client, zk) values (7,2024,1,1),(7,2024,2,0)");
    scope.client = 2;
    EXPECT_EQ(hub.reopenDatasets(scope), QStringList{QStringLiteral("Годината е заклучена !")});
    EXPECT_EQ(count("select count(*) from q_head where iznos=999"), 0);
    EXPECT_EQ(heads.recordCount(), 1);
    EXPECT_EQ(hub.current().client, 2);
    // Client 2's year is open: its change is stored as the datasets close.
    heads.edit();
    heads.fieldByName("iznos")->setAsFloat(999);
    heads.post();
    // The same session is passed again. The datasets are still closed and reopened, and that is
    // what sends the pending edit.
    EXPECT_TRUE(hub.reopenDatasets(scope).isEmpty());
    EXPECT_EQ(count("select count(*) from q_head where iznos=999"), 1);
}

TEST_F(QueryTest, DistinctTextsInRowOrder)
{
    // In idl order opis now reads a, b, c, NULL, an empty text, the Cyrillic word and a again.
    // Five distinct texts remain, each in the place where it was first met.
    test::db().exec(QStringLiteral("INSERT INTO q_lines (nalog, red, opis) VALUES ('10-0003',1,NULL),"
                                   "('10-0001',3,''),('10-0004',1,'Ќирилица'),('10-0004',2,'a')"));
    Query q;
    test::writesUnguarded(q);
    q.setSql(QStringLiteral("select nalog, opis, red from q_lines order by idl"));
    q.open();
    struct Case {
        const char* column;
        const char* filter;   // empty: every row
        QStringList expected;
    };
    const Case cases[] = {
        {"nalog", "", {"10-0001", "10-0002", "10-0003", "10-0004"}},   // a key met again later is not repeated
        {"OPIS", "", {"a", "b", "c", "", "Ќирилица"}},                  // null and empty are one key
        {"nalog", "red>1", {"10-0001", "10-0004"}},                      // the visible rows only
    };
    for (const Case& c : cases) {
        q.setFilterText(QLatin1String(c.filter));
        // An empty filter text switches filtering off. With red>1 the visible lines are two of
        // 10-0001 and one of 10-0004, which makes two distinct numbers.
        q.setFiltered(*c.filter != 0);
        EXPECT_EQ(q.distinctTexts(QLatin1String(c.column)), c.expected) << c.column << " " << c.filter;
    }
    EXPECT_THROW(q.distinctTexts(QStringLiteral("missing")), DatasetError);
}

TEST_F(QueryTest, AReopenFindsFieldsByNameAfterTheColumnsChanged)
{
    auto& c = test::db();
    Query q;
    test::writesUnguarded(q);
    q.setSql(QStringLiteral("select * from q_head order by idh"));
    q.open();
    // The pointer is kept across the close and the reopen on purpose: callers may hold on to a
    // field, so unchanged columns must keep the same objects.
    Field* nalog = q.fieldByName(QStringLiteral("nalog"));
    EXPECT_EQ(nalog->index(), 2);
    q.close();
    q.open();
    EXPECT_EQ(q.fieldByName(QStringLiteral("NALOG")), nalog);   // the same columns: the same fields
    EXPECT_EQ(nalog->asString(), QStringLiteral("10-0001"));

    // Each step changes what the same names stand for; every read by name
    // must follow the columns of the statement as it was run last.
    struct Step {
        const char* change;   // DDL, or the query's new statement
        bool newStatement;
        const char* name;
        int index;            // -1: no such field
        QString first;        // its first row as text
        // Steps that leave the type out expect a String, since the initializer fills it in.
        FieldType type = FieldType::String;
    };
    // The steps build on each other, so their order matters. Adding pre in front moves nalog from
    // 2 to 3 and iznos from 4 to 5. Turning iznos into text makes 100.5 read as 100.50, and the
    // next statement swaps two names, so a lookup remembered from the run before would return the
    // wrong column.
    const Step steps[] = {
        {"", false, "iznos", 4, "100.5", FieldType::Currency},
        {"ALTER TABLE q_head ADD COLUMN pre INT DEFAULT 4 FIRST", false, "nalog", 3, "10-0001"},
        {"", false, "pre", 0, "4", FieldType::Integer},
        {"ALTER TABLE q_head CHANGE nalog broj VARCHAR(12)", false, "nalog", -1, ""},
        {"", false, "broj", 3, "10-0001"},
        {"ALTER TABLE q_head MODIFY iznos VARCHAR(10)", false, "iznos", 5, "100.50"},
        {"select broj as iznos, iznos as broj from q_head order by idh", true, "iznos", 0, "10-0001"},
        {"", true, "broj", 1, "100.50"},
        {"select kcg, zk from q_head order by idh", true, "broj", -1, ""},
    };
    for (const Step& st : steps) {
        // An empty change means there is no reopen: the step checks one more name against the
        // columns of the step before it.
        if (*st.change) {
            q.close();
            if (st.newStatement)
                q.setSql(QLatin1String(st.change));
            else
                c.exec(QLatin1String(st.change));
            q.open();
        }
        Field* f = q.findField(QLatin1String(st.name));
        if (st.index < 0) {
            EXPECT_EQ(f, nullptr) << st.change << " " << st.name;
            continue;
        }
        ASSERT_NE(f, nullptr) << st.change << " " << st.name;
        EXPECT_EQ(f->index(), st.index) << st.change << " " << st.name;
        EXPECT_EQ(f->asString(), st.first) << st.change << " " << st.name;
        EXPECT_EQ(f->dataType(), st.type) << st.change << " " << st.name;
        EXPECT_EQ(q.field(st.index), f);
    }
}

TEST_F(QueryTest, TypedReadsOfStoredEditedAndCalculatedValues)
{
    auto& c = test::db();
    c.exec(QStringLiteral("DROP TABLE IF EXISTS q_typed"));
    c.exec(QStringLiteral("CREATE TABLE q_typed (id INT PRIMARY KEY, big BIGINT, amt DECIMAL(18,4), dbl DOUBLE, d DATE, "
                          "dt DATETIME, s VARCHAR(20), n INT NULL)"));
    // The first row has ordinary values and a NULL in n; the second has negative numbers, the
    // smallest amount of four decimals, NULL dates and an empty text. Together they tell NULL,
    // zero and empty apart.
    c.exec(QStringLiteral("INSERT INTO q_typed VALUES (1, 9000000000, -1234.5, 2.5, '2024-02-29', '2024-05-06 10:11:12', "
                          "'Ќирилица', NULL), (2, -3, 0.0001, -0.25, NULL, NULL, '', 7)"));
    Query q;
    test::writesUnguarded(q);
    q.setSql(QStringLiteral("select * from q_typed order by id"));
    // The calculated field is declared before the open and has no column on the server; its value
    // comes from the handler, which doubles amt.
    q.addCalculatedField(QStringLiteral("twice"), FieldType::Currency);
    q.onCalcFields = [](Dataset& ds) {
        ds.fieldByName("twice")->setAsCurrency(ds.fieldByName("amt")->asCurrency() * core::Currency::fromUnits(2));
    };
    q.open();
    const auto F = [&](const char* n) { return q.fieldByName(QLatin1String(n)); };
    using core::Currency;
    const QDate leap(2024, 2, 29);
    const QDateTime stamp(QDate(2024, 5, 6), QTime(10, 11, 12));

    // Each typed read of each kind of column, stored (two rows) and in the
    // edit buffer, against what the value itself says.
    EXPECT_EQ(F("id")->asInteger(), 1);
    EXPECT_EQ(F("big")->asLargeInt(), Q_INT64_C(9000000000));
    // The raw form counts ten-thousandths, so -1234.5 is -12345000, and the doubled value further
    // down is -24690000.
    EXPECT_EQ(F("amt")->asCurrency(), Currency::fromRaw(-12345000));
    EXPECT_EQ(F("amt")->asFloat(), -1234.5);
    EXPECT_EQ(F("amt")->asInteger(), -1234);   // half to even
    EXPECT_EQ(F("amt")->asString(), QStringLiteral("-1234.5"));
    EXPECT_EQ(F("dbl")->asFloat(), 2.5);
    EXPECT_EQ(F("dbl")->asCurrency(), Currency::fromRaw(25000));
    EXPECT_EQ(F("d")->asDate(), leap);
    EXPECT_EQ(F("d")->asDateTime(), QDateTime(leap, QTime(0, 0)));
    EXPECT_EQ(F("dt")->asDateTime(), stamp);
    EXPECT_EQ(F("dt")->asDate(), stamp.date());
    EXPECT_EQ(F("s")->asString(), QStringLiteral("Ќирилица"));
    EXPECT_EQ(F("id")->asString(), QStringLiteral("1"));
    EXPECT_EQ(F("id")->asCurrency(), Currency::fromUnits(1));
    EXPECT_TRUE(F("n")->isNull());
    EXPECT_FALSE(F("s")->isNull());
    // A NULL reads as zero or as an empty string through the typed calls, so only isNull tells it
    // from a stored 0 or ''.
    EXPECT_EQ(F("n")->asInteger(), 0);
    EXPECT_EQ(F("n")->asString(), QString());
    EXPECT_EQ(F("twice")->asCurrency(), Currency::fromRaw(-24690000));

    q.next();
    EXPECT_EQ(F("id")->asInteger(), 2);
    EXPECT_EQ(F("big")->asLargeInt(), -3);
    EXPECT_EQ(F("amt")->asCurrency(), Currency::fromRaw(1));
    EXPECT_EQ(F("dbl")->asFloat(), -0.25);
    EXPECT_TRUE(F("d")->isNull());
    EXPECT_FALSE(F("d")->asDate().isValid());
    EXPECT_FALSE(F("dt")->asDateTime().isValid());
    EXPECT_TRUE(F("s")->asString().isEmpty());
    EXPECT_FALSE(F("s")->isNull());
    EXPECT_EQ(F("n")->asInteger(), 7);
    EXPECT_EQ(F("twice")->asCurrency(), Currency::fromRaw(2));
    // Another row's calculated value is worked out from that row's cells.
    EXPECT_EQ(q.currencyAt(0, F("twice")->index()), Currency::fromRaw(-24690000));

    q.edit();
    F("amt")->setAsCurrency(Currency::fromUnits(7));
    F("s")->setAsString(QStringLiteral("x"));
    F("n")->clear();
    F("d")->setAsDate(leap);
    EXPECT_EQ(F("amt")->asCurrency(), Currency::fromUnits(7));
    // While the row is being edited, the stored value stays available beside the new one.
    EXPECT_EQ(F("amt")->oldValue().toDouble(), 0.0001);
    EXPECT_EQ(F("s")->asString(), QStringLiteral("x"));
    EXPECT_TRUE(F("n")->isNull());
    EXPECT_EQ(F("d")->asDate(), leap);
    // The calculated value follows the edit before it is posted: twice 7 is 14. The cancel below
    // drops the typed values, so amt reads 0.0001 again.
    EXPECT_EQ(F("twice")->asCurrency(), Currency::fromUnits(14));
    q.cancel();
    EXPECT_EQ(F("amt")->asCurrency(), Currency::fromRaw(1));
    EXPECT_EQ(F("n")->asInteger(), 7);
    q.close();
    EXPECT_EQ(F("id")->asInteger(), 0);   // a closed dataset reads empty
    c.exec(QStringLiteral("DROP TABLE q_typed"));
}

// The answer takes three forms: empty for a statement that changes no table, a lower-case table
// name without its database, or a star for statements that may touch any table. Whatever is not
// recognised as a write to one table gets the star, even a plain SELECT behind a WITH: that costs
// a needless read, while a missed write would leave old rows in use.
TEST(WriteStamps, TheTableAStatementWrites)
{
    const std::vector<std::pair<const char*, const char*>> cases = {
        {"select * from konta where ckonto='1#1000'", ""},
        {"  /* x */ SELECT 1 FOR UPDATE", ""},
        {"(select 1) union (select 2)", ""},
        {"START TRANSACTION", ""},
        {"COMMIT", ""},
        {"SET SESSION sql_mode=''", ""},
        {"", ""},
        {"INSERT INTO konta (konto) VALUES ('1')", "konta"},
        {"insert ignore into `kovra`.`Konta` values (1)", "konta"},
        {"REPLACE INTO konta SET konto='1'", "konta"},
        {"insert into konta select * from konta_eng", "konta"},
        {"UPDATE konta SET konto_ime='x' WHERE idkonta=1", "konta"},
        {"update low_priority konta k set k.konto_ime='x'", "konta"},
        {"update `konta` as k set konto_ime='x'", "konta"},
        {"-- note\nDELETE FROM konta WHERE idkonta=1", "konta"},
        {"delete from konta", "konta"},
        {"UPDATE konta k JOIN firmi f ON f.idfirmi=k.idkonta SET k.konto_ime=f.ime", "*"},
        {"UPDATE konta, firmi SET konta.konto_ime=''", "*"},
        {"DELETE k FROM konta k JOIN firmi f ON 1", "*"},
        {"DELETE FROM konta USING konta JOIN firmi", "*"},
        {"ROLLBACK", "*"},
        {"USE kovra_other", "*"},
        {"TRUNCATE TABLE konta", "*"},
        {"CALL renumber()", "*"},
        {"WITH x AS (select 1) select * from x", "*"},
    };
    for (const auto& [sql, target] : cases)
        EXPECT_EQ(writes::targetOf(QByteArrayView(sql)), QString::fromLatin1(target)) << sql;
}

// A read here is a statement that writes no rows, so SET, USE and START TRANSACTION count as
// reads, while COMMIT and CALL do not. The locking words count only as part of the statement
// itself: inside quotes, backticks or a comment they are ignored, but a line break or a comment
// between them does not hide them.
TEST(WriteStamps, ReadsAndLockingReads)
{
    struct Case {
        const char* sql;
        bool read;
        bool locking;
    };
    const Case cases[] = {
        {"select * from konta", true, false},
        {" (select 1) union (select 2)", true, false},
        {"SHOW TABLES", true, false},
        {"set @a = 1", true, false},
        {"USE kovra_other", true, false},
        {"START TRANSACTION", true, false},
        {"select * from konta where ckonto='1' for update", true, true},
        {"SELECT * FROM konta LOCK\nIN SHARE /* x */ MODE", true, true},
        {"select 'for update', `for`, \"lock in share mode\" -- for update", true, false},
        {"select max(firma) from firmi where opis like '%for update%'", true, false},
        {"insert into konta (konto) values ('1')", false, false},
        {"update konta set konto='1'", false, false},
        {"COMMIT", false, false},
        {"CALL renumber()", false, false},
        {"DO 1", false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(writes::isRead(c.sql), c.read) << c.sql;
        EXPECT_EQ(writes::isLockingRead(c.sql), c.locking) << c.sql;
    }
}

TEST_F(QueryTest, RecentResultsAreReusedUntilTheyAgeOrThisProgramWritesTheirTable)
{
    auto& c = test::db();
    auto other = test::newConnection();
    Query q;
    test::writesUnguarded(q);
    q.setSql(QStringLiteral("select nalog, iznos from q_head where kcg=:kcg and nalog=:nalog"));
    // The result may be reused for 1000 milliseconds, and the tables it depends on are named by
    // the caller. A write to one of them ends the reuse earlier.
    q.setResultReuse(1000, {QStringLiteral("q_head")});
    // Closes and opens the query for one number, since a kept result can only come into play at an
    // open. An empty result gives -1, a value none of the rows has.
    const auto iznos = [&](const char* nalog) {
        q.close();
        q.setParam(QStringLiteral("kcg"), QStringLiteral("7#1#2024"));
        q.setParam(QStringLiteral("nalog"), QString::fromLatin1(nalog));
        q.open();
        return q.isEmpty() ? -1.0 : q.fieldByName("iznos")->asFloat();
    };

    EXPECT_EQ(iznos("10-0001"), 100.5);
    // The same statement with another parameter value is a separate result; the one kept for
    // 10-0001 must not answer for 10-0002.
    EXPECT_EQ(iznos("10-0002"), 20);
    otherWorkstation("UPDATE q_head SET iznos=1 WHERE nalog='10-0001'");
    EXPECT_EQ(iznos("10-0001"), 100.5);   // within the age: the kept result
    QThread::msleep(1050);
    EXPECT_EQ(iznos("10-0001"), 1);       // aged: read again

    // This program's own writes, through any connection, take effect at once.
    const std::vector<std::pair<QString, double>> writes = {
        {QStringLiteral("UPDATE q_head SET iznos=2 WHERE nalog='10-0001'"), 2},
        {QStringLiteral("UPDATE q_lines l JOIN q_head h ON h.nalog=l.nalog SET h.iznos=3, l.red=l.red"), 3},
    };
    for (const auto& [sql, expected] : writes) {
        other->exec(sql);
        EXPECT_EQ(iznos("10-0001"), expected) << sql.toStdString();
    }
    // A write to another table keeps the result; a rolled-back one does not.
    otherWorkstation("UPDATE q_head SET iznos=4 WHERE nalog='10-0001'");
    c.exec(QStringLiteral("UPDATE q_lines SET opis='z' WHERE idl=1"));
    // The server already has 4, so the 3 shows that the kept result was used. The steps since it
    // was read have to fit within its one second of age.
    EXPECT_EQ(iznos("10-0001"), 3);
    {
        // The transaction writes only q_lines and ends without a commit. Its rollback counts as a
        // change to any table, so the q_head result goes as well and the next read finds 4.
        Transaction t(c);
        c.exec(QStringLiteral("UPDATE q_lines SET opis='y' WHERE idl=1"));
    }
    EXPECT_EQ(iznos("10-0001"), 4);
    // Nor one read before a new link, which may reach another database.
    otherWorkstation("UPDATE q_head SET iznos=5 WHERE nalog='10-0001'");
    test::newConnection()->ensureOpen();
    EXPECT_EQ(iznos("10-0001"), 5);
}

TEST_F(QueryTest, KeptResultsAreNotServedInATransactionThatWroteTheirTableForALockingReadOrOnRefresh)
{
    auto& c = test::db();
    Query q;
    test::writesUnguarded(q);
    q.setSql(QStringLiteral("select iznos from q_head where nalog=:nalog and kcg='7#1#2024'"));
    q.setParam(QStringLiteral("nalog"), QStringLiteral("10-0001"));
    // A minute of age is far more than the test takes, so a result that is read again here was
    // dropped for a reason other than its age.
    q.setResultReuse(60000, {QStringLiteral("q_head")});
    const auto iznos = [&] {
        q.close();
        q.open();
        return q.fieldByName("iznos")->asFloat();
    };
    EXPECT_EQ(iznos(), 100.5);

    // A transaction is served kept results until it writes one of their
    // tables: its own write is marked at its commit, so from then on only
    // the server knows the transaction's state.
    otherWorkstation("UPDATE q_head SET iznos=7 WHERE nalog='10-0001'");
    {
        Transaction tx(c);
        c.exec(QStringLiteral("UPDATE q_lines SET opis='t' WHERE idl=1"));
        EXPECT_EQ(iznos(), 100.5);   // kept
        c.exec(QStringLiteral("UPDATE q_head SET iznos=9 WHERE nalog='10-0001'"));
        // Read from the server over the transaction's own connection, so it sees the 9 that has
        // not been committed. The kept 100.5 would hide the transaction's own write from it.
        EXPECT_EQ(iznos(), 9);
    }
    EXPECT_EQ(iznos(), 7);   // the rollback marked every table

    otherWorkstation("UPDATE q_head SET iznos=2 WHERE nalog='10-0001'");
    EXPECT_EQ(iznos(), 7);   // kept
    // A refresh asks for the server's present state, so it goes past the kept result although that
    // is still within its age.
    q.refresh();
    EXPECT_EQ(q.fieldByName("iznos")->asFloat(), 2);

    q.setSql(QStringLiteral("select iznos from q_head where nalog=:nalog and kcg='7#1#2024' for update"));
    q.setParam(QStringLiteral("nalog"), QStringLiteral("10-0001"));
    // Outside a transaction the row lock ends with the statement, so the other workstation's
    // update below does not have to wait for it.
    EXPECT_EQ(iznos(), 2);
    otherWorkstation("UPDATE q_head SET iznos=3 WHERE nalog='10-0001'");
    // A locking read is made to get the current row and its lock, and a kept result can give
    // neither, so the statement goes to the server at each open.
    EXPECT_EQ(iznos(), 3);
}

TEST_F(QueryTest, ATransactionsWritesCountFromItsCommit)
{
    // A read on one link while a transaction on another has written but not
    // committed sees the old rows; the commit must make it go.
    auto w = test::newConnection();
    Query q;
    test::writesUnguarded(q);
    q.setSql(QStringLiteral("select iznos from q_head where nalog='10-0002'"));
    q.setResultReuse(60000, {QStringLiteral("q_head")});
    w->begin();
    w->exec(QStringLiteral("UPDATE q_head SET iznos=11 WHERE nalog='10-0002'"));
    // This read does not wait for the writer and keeps the old 20. Had the write been marked when
    // it was executed, this later read would look newer than the write, and the 20 would go on
    // being served after the commit.
    q.open();
    EXPECT_EQ(q.fieldByName("iznos")->asFloat(), 20);
    w->commit();
    q.close();
    q.open();
    EXPECT_EQ(q.fieldByName("iznos")->asFloat(), 11);
}

TEST(MemQuery, GroupByOverAMemoryTable)
{
    MemTable t;
    t.addFieldDef("konto", FieldType::String, 10);
    t.addFieldDef("dolguva", FieldType::Currency);
    t.addFieldDef("data", FieldType::Date);
    t.createTable();
    MemDatabase db;
    db.addTable("Mlines", &t);
    const std::vector<std::tuple<QString, double, QDate>> rows = {
        {"120", 10.5, {2024, 1, 1}}, {"120", 4.5, {2024, 2, 1}}, {"220", 7, {2024, 1, 5}}, {"300", 1, {2023, 5, 1}}};
    for (const auto& [k, v, d] : rows) {
        t.append();
        t.fieldByName("konto")->setAsString(k);
        t.fieldByName("dolguva")->setAsFloat(v);
        t.fieldByName("data")->setAsDate(d);
        t.post();
    }
    MemQuery q;
    q.setDatabase(&db);
    // The date condition drops konto 300, which is from 2023. Konto 120 sums 10.5 and 4.5 to 15
    // over two rows and konto 220 has 7, so both pass the minimum of 5.
    q.setSql(QStringList{"select konto, sum(dolguva) as s, count(*) as n, min(data) as first_date from Mlines",
                         "where data >= :od", "group by konto", "having sum(dolguva) > :min", "order by konto"});
    q.setParam("od", QDate(2024, 1, 1));
    q.setParam("min", 5);
    q.open();
    ASSERT_EQ(q.recordCount(), 2);
    EXPECT_EQ(q.fieldByName("konto")->asString(), "120");
    EXPECT_EQ(q.fieldByName("s")->asFloat(), 15);
    EXPECT_EQ(q.fieldByName("n")->asInteger(), 2);
    EXPECT_EQ(q.fieldByName("first_date")->asDate(), QDate(2024, 1, 1));
    q.next();
    EXPECT_EQ(q.fieldByName("konto")->asString(), "220");
    q.close();
    // A change to the table is seen by the next open.
    t.first();
    // This takes away the 10.5 line of konto 120. The remaining 4.5 no longer exceeds 5, so that
    // group disappears and konto 220 with its 7 is the only row left.
    t.remove();
    q.open();
    EXPECT_EQ(q.fieldByName("s")->asFloat(), 7);
    EXPECT_EQ(q.recordCount(), 1);
    q.close();
    q.setSql("select * from nosuch");
    // Setting the text is accepted; the unknown table is reported when the query opens.
    EXPECT_THROW(q.open(), DatasetError);
}

TEST(MemTable, IndexOrderCopyAndEmpty)
{
    MemTable t;
    t.addFieldDef("red", FieldType::Integer);
    t.addFieldDef("nalog", FieldType::String, 15);
    t.addIndex("MnaloziIndex1", "red");
    t.createTable();
    for (int r : {3, 1, 2}) {
        t.append();
        t.fieldByName("red")->setAsInteger(r);
        t.fieldByName("nalog")->setAsString(QString::number(r));
        t.post();
    }
    // The rows went in as 3, 1, 2 and the index is chosen afterwards, so it has to order rows that
    // are already there.
    t.setIndexName("MnaloziIndex1");
    QList<int> order;
    for (t.first(); !t.eof(); t.next())
        order << t.fieldByName("red")->asInteger();
    EXPECT_EQ(order, (QList<int>{1, 2, 3}));
    t.append();
    t.fieldByName("red")->setAsInteger(0);
    t.post();
    // With red 0 the row sorts ahead of 1, 2 and 3. The cursor goes with it to record 1 and does
    // not stay at the end, where the row was appended.
    EXPECT_EQ(t.recNo(), 1);   // posted into its place
    MemTable copy;
    // The copy takes over the field definitions as well as the rows, so nothing is declared on it
    // beforehand. It has rows of its own: emptying the source below leaves its four in place.
    copy.copyFrom(t);
    EXPECT_EQ(copy.recordCount(), 4);
    EXPECT_EQ(copy.fieldByName("nalog")->dataType(), FieldType::String);
    t.emptyTable();
    EXPECT_TRUE(t.isEmpty());
    EXPECT_EQ(copy.recordCount(), 4);
}

} // namespace
