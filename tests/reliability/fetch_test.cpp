// A locking read that the server cuts off half-way: two workstations
// deadlock on purpose while one of them is still reading the rows of its
// result. The reader must get an error, and nothing of its unit may be
// saved, not even by a caller that swallows the error and goes on.

#include "data/transaction.h"
#include "support/testdb.h"

#include <gtest/gtest.h>

#include <thread>

using namespace kovra;
using namespace kovra::data;

namespace {

constexpr int kRows = 60;   // with their filler, far more than one network packet
constexpr int kHeld = 40;   // the row the other workstation holds

class FetchTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto& c = test::db();
        c.exec(QStringLiteral("DROP TABLE IF EXISTS fetch_rows, fetch_log"));
        c.exec(QStringLiteral("CREATE TABLE fetch_rows (id INT PRIMARY KEY, filler VARCHAR(2000))"));
        c.exec(QStringLiteral("CREATE TABLE fetch_log (id INT AUTO_INCREMENT PRIMARY KEY, note VARCHAR(10))"));
        for (int i = 1; i <= kRows; ++i)
            c.exec("INSERT INTO fetch_rows VALUES (?, REPEAT('x', 2000))", {i});
    }

    static int logged(const char* note)
    {
        return test::db().scalar("SELECT COUNT(*) FROM fetch_log WHERE note=?", {note}).toInt();
    }

    // Closes a deadlock that the reader's locking read runs into half-way:
    // `holder` (the heavier transaction, so the survivor) holds row kHeld and
    // waits for row 1, which the reader took first. The reader's read then
    // sends the rows before kHeld and stops there with the deadlock.
    static void closeOnRead(Connection& reader, Connection& holder, std::thread& waiter, QString& holderError)
    {
        holder.begin();
        holder.exec(QStringLiteral("INSERT INTO fetch_log (note) SELECT 'h' FROM seq_1_to_2000"));
        holder.exec("SELECT id FROM fetch_rows WHERE id=? FOR UPDATE", {kHeld});
        reader.exec(QStringLiteral("SELECT id FROM fetch_rows WHERE id=1 FOR UPDATE"));
        waiter = std::thread([&] {
            try {
                holder.exec(QStringLiteral("SELECT id FROM fetch_rows WHERE id=1 FOR UPDATE"));
                holder.commit();
            } catch (const DbError& e) {
                holderError = QString::fromUtf8(e.what());
            }
        });
        auto admin = test::adminConnection();
        const QString busy = QStringLiteral("SELECT COUNT(*) FROM information_schema.PROCESSLIST"
                                            " WHERE ID=%1 AND COMMAND='Query'")
                                 .arg(holder.serverThreadId());
        while (admin->scalar(busy).toInt() == 0)
            std::this_thread::yield();
    }

    // Every row under a lock; `read` counts the rows that came.
    static void readAll(Connection& reader, int& read)
    {
        read = 0;
        ResultSet rs = reader.query(QStringLiteral("SELECT id, filler FROM fetch_rows ORDER BY id FOR UPDATE"));
        while (rs.next())
            ++read;
    }
};

TEST_F(FetchTest, AResultCutOffByADeadlockIsAnErrorAndTheUnitSavesNothing)
{
    auto reader = test::newConnection();
    auto holder = test::newConnection();
    std::thread waiter;
    QString holderError;
    int read = 0;
    QString readerError;
    {
        Transaction tx(*reader);
        reader->exec(QStringLiteral("INSERT INTO fetch_log (note) VALUES ('r')"));
        closeOnRead(*reader, *holder, waiter, holderError);
        try {
            readAll(*reader, read);
        } catch (const DbError& e) {
            readerError = QString::fromUtf8(e.what());
            EXPECT_TRUE(e.isConflict()) << e.what();
        }
        // A careless caller goes on: nothing it sends may run on its own.
        EXPECT_THROW(reader->exec(QStringLiteral("INSERT INTO fetch_log (note) VALUES ('late')")), DbError);
        EXPECT_THROW(tx.commit(), DbError);
    }
    waiter.join();
    EXPECT_FALSE(readerError.isEmpty()) << "the cut-off result read as " << read << " rows and no error";
    EXPECT_GT(read, 0) << "the deadlock came before any row";
    EXPECT_LT(read, kHeld);
    EXPECT_TRUE(holderError.isEmpty()) << qPrintable(holderError);
    EXPECT_EQ(logged("r"), 0);
    EXPECT_EQ(logged("late"), 0);
    EXPECT_EQ(logged("h"), 2000);
}

TEST_F(FetchTest, TheRunnerRunsACutOffUnitAgainEvenWhenAnInnerHandlerSwallowedTheError)
{
    auto reader = test::newConnection();
    auto holder = test::newConnection();
    std::thread waiter;
    QString holderError;
    int runs = 0;
    int read = 0;
    runTransaction(*reader, [&](Connection& c) {
        ++runs;
        c.exec(QStringLiteral("INSERT INTO fetch_log (note) VALUES ('r')"));
        if (runs == 1)
            closeOnRead(c, *holder, waiter, holderError);
        // An inner unit whose caller reports the error and carries on.
        try {
            runTransaction(c, [&](Connection& c) { readAll(c, read); });
        } catch (const DbError&) {
        }
        c.exec(QStringLiteral("INSERT INTO fetch_log (note) VALUES ('after')"));
    });
    waiter.join();
    EXPECT_TRUE(holderError.isEmpty()) << qPrintable(holderError);
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(read, kRows);
    EXPECT_EQ(logged("r"), 1);
    EXPECT_EQ(logged("after"), 1);
}

} // namespace
