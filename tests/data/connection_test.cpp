/*
 * Runs the database connection against a live test server and checks what reaches the tables when
 * transactions nest, links die or a deadlock strikes, and how values are written and read back.
 * The fixture hands its tests an emptied conn_t through the shared test::db() connection. Tests
 * that lose a link or need two sessions open their own with test::newConnection() and count the
 * surviving rows through the shared one. A link is broken either by a KILL from an admin session
 * or by a proxy thread that drops the server's answer after the statement has run. The final test
 * needs no table: it changes the process-wide settings and the environment, and puts them back.
 */
#include "core/settings.h"
#include "data/connection.h"
#include "support/testdb.h"

#include <gtest/gtest.h>

#include <QScopeGuard>
#include <QTemporaryDir>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <thread>

using namespace kovra;
using data::Connection;
using data::DbError;

namespace {

class ConnectionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The table outlives a test, so it is emptied, not recreated. The ten-character column and
        // the primary key are what the too-long and duplicate-key tests run into.
        test::db().exec(QStringLiteral("CREATE TABLE IF NOT EXISTS conn_t (id INT PRIMARY KEY, name VARCHAR(10))"));
        test::db().exec(QStringLiteral("DELETE FROM conn_t"));
    }
};

// Outside strict mode the server would cut the text to ten characters and store the row with a
// mere warning.
TEST_F(ConnectionTest, StrictModeRefusesTooLongText)
{
    try {
        test::db().exec(QStringLiteral("INSERT INTO conn_t VALUES (1, 'more than ten characters')"));
        FAIL() << "a too-long text was accepted";
    } catch (const DbError& e) {
        EXPECT_EQ(e.code(), 1406u) << e.what();
    }
    EXPECT_EQ(test::db().scalar(QStringLiteral("SELECT COUNT(*) FROM conn_t")).toInt(), 0);
}

// Depends on two SQL modes being off: ANSI_QUOTES would read "a" as a column name, and
// ONLY_FULL_GROUP_BY would refuse the bare id. Rows 1 and 2 share a name, so three rows make two
// groups.
TEST_F(ConnectionTest, DoubleQuotedStringsAndLooseGroupByWork)
{
    auto& c = test::db();
    c.exec(QStringLiteral("INSERT INTO conn_t VALUES (1, \"a\"), (2, \"a\"), (3, \"b\")"));
    auto rs = c.query(QStringLiteral("SELECT name, id, COUNT(*) FROM conn_t GROUP BY name ORDER BY name"));
    int groups = 0;
    while (rs.next())
        ++groups;
    EXPECT_EQ(groups, 2);
}

TEST_F(ConnectionTest, RolledBackTransactionLeavesNothing)
{
    auto& c = test::db();
    try {
        data::Transaction tx(c);
        c.exec(QStringLiteral("INSERT INTO conn_t VALUES (1, 'a')"));
        c.exec(QStringLiteral("INSERT INTO conn_t VALUES (1, 'duplicate')"));
        tx.commit();
        FAIL() << "duplicate key accepted";
    } catch (const DbError& e) {
        EXPECT_TRUE(e.isDuplicateKey());
    }
    // The guard was destroyed while the exception left the try block, so its rollback is already
    // done here and has taken the first, valid insert with it.
    EXPECT_FALSE(c.inTransaction());
    EXPECT_EQ(c.scalar(QStringLiteral("SELECT COUNT(*) FROM conn_t")).toInt(), 0);
}

// A nested guard shares the outer guard's transaction. The outer commit has to throw, because a
// normal return would tell its caller that row 1 was stored.
TEST_F(ConnectionTest, InnerRollbackMakesOuterCommitFail)
{
    auto& c = test::db();
    data::Transaction outer(c);
    c.exec(QStringLiteral("INSERT INTO conn_t VALUES (1, 'a')"));
    {
        data::Transaction inner(c);   // leaves without commit: the whole work is undone
    }
    EXPECT_THROW(outer.commit(), DbError);
    EXPECT_EQ(c.scalar(QStringLiteral("SELECT COUNT(*) FROM conn_t")).toInt(), 0);
}

TEST_F(ConnectionTest, NothingRunsOutsideTheTransactionAfterAnInnerRollback)
{
    auto& c = test::db();
    {
        data::Transaction outer(c);
        c.exec(QStringLiteral("INSERT INTO conn_t VALUES (1, 'a')"));
        {
            data::Transaction inner(c);   // rolls the whole work back
        }
        // Neither a plain statement nor a fresh inner guard may run on its
        // own and commit: the outer guard's work is already gone.
        EXPECT_THROW(c.exec(QStringLiteral("INSERT INTO conn_t VALUES (2, 'b')")), DbError);
        // If the nested guard could start a transaction of its own here, row 3 would be committed
        // although the work it belongs to is lost.
        EXPECT_THROW(
            {
                data::Transaction again(c);
                c.exec(QStringLiteral("INSERT INTO conn_t VALUES (3, 'c')"));
                again.commit();
            },
            DbError);
        EXPECT_THROW(outer.commit(), DbError);
    }
    EXPECT_FALSE(c.inTransaction());
    EXPECT_EQ(c.scalar(QStringLiteral("SELECT COUNT(*) FROM conn_t")).toInt(), 0);
    c.exec(QStringLiteral("INSERT INTO conn_t VALUES (4, 'd')"));   // usable again once unwound
    // The one row is number 4, so rows 1 to 3 left no trace.
    EXPECT_EQ(c.scalar(QStringLiteral("SELECT COUNT(*) FROM conn_t")).toInt(), 1);
}

TEST_F(ConnectionTest, AReadIsSentAgainAfterTheServerKillsTheLink)
{
    test::db().exec(QStringLiteral("INSERT INTO conn_t VALUES (7, 'again')"));
    auto c = test::newConnection();
    int afterConnectCalls = 0;
    c->afterConnect = [&](Connection&) { ++afterConnectCalls; };
    // Read before the kill: it names the session to end, and the different id afterwards shows
    // that a new session gave the answer.
    const unsigned long id = c->serverThreadId();
    test::adminConnection()->exec(QStringLiteral("KILL %1").arg(id));
    EXPECT_EQ(c->scalar(QStringLiteral("SELECT name FROM conn_t WHERE id=7")).toString(), QStringLiteral("again"));
    EXPECT_EQ(c->reconnectCount(), 1);
    EXPECT_EQ(afterConnectCalls, 1);
    EXPECT_NE(c->serverThreadId(), id);
}

// The server rolls back an open transaction when its session ends, so row 8 is gone. The
// connection goes on refusing statements until commit() has thrown as well; after that it starts
// afresh, and row 11 is stored on its own.
TEST_F(ConnectionTest, LostLinkInsideATransactionIsAnError)
{
    auto c = test::newConnection();
    c->begin();
    c->exec(QStringLiteral("INSERT INTO conn_t VALUES (8, 'x')"));
    test::adminConnection()->exec(QStringLiteral("KILL %1").arg(c->serverThreadId()));
    EXPECT_THROW(c->exec(QStringLiteral("INSERT INTO conn_t VALUES (9, 'y')")), DbError);
    // The rest of the transaction must not run on a new link and commit.
    EXPECT_THROW(c->exec(QStringLiteral("INSERT INTO conn_t VALUES (10, 'z')")), DbError);
    EXPECT_THROW(c->commit(), DbError);
    EXPECT_FALSE(c->inTransaction());
    EXPECT_EQ(test::db().scalar(QStringLiteral("SELECT COUNT(*) FROM conn_t")).toInt(), 0);
    c->exec(QStringLiteral("INSERT INTO conn_t VALUES (11, 'w')"));
    EXPECT_EQ(test::db().scalar(QStringLiteral("SELECT COUNT(*) FROM conn_t")).toInt(), 1);
}

// Transaction a holds row 1 and b holds row 2, then each asks for the other's row. InnoDB gives up
// the transaction that changed fewer rows: a has inserted two and b none, so b is the victim.
TEST_F(ConnectionTest, ADeadlockVictimCannotGoOnOutsideItsTransaction)
{
    test::db().exec(QStringLiteral("INSERT INTO conn_t VALUES (1, 'a'), (2, 'b')"));
    auto a = test::newConnection();
    auto b = test::newConnection();
    a->begin();
    a->exec(QStringLiteral("INSERT INTO conn_t VALUES (10, 'heavy'), (11, 'heavy')"));   // b is the lighter one
    a->exec(QStringLiteral("SELECT * FROM conn_t WHERE id=1 FOR UPDATE"));
    b->begin();
    b->exec(QStringLiteral("SELECT * FROM conn_t WHERE id=2 FOR UPDATE"));
    // b asks for a's row once a's request for b's row is at the server:
    // whichever of the two waits first, the other closes the cycle.
    auto admin = test::adminConnection();
    // A session's COMMAND is 'Query' while a statement of its runs and 'Sleep' while it is idle.
    // The id is fetched now because a belongs to the waiter thread until the join.
    const QString aBusy = QStringLiteral("SELECT COUNT(*) FROM information_schema.PROCESSLIST"
                                         " WHERE ID=%1 AND COMMAND='Query'")
                              .arg(a->serverThreadId());
    QString waiterError;
    // The error is carried out as text, since an exception leaving a thread function ends the
    // whole process.
    std::thread waiter([&] {
        try {
            a->exec(QStringLiteral("SELECT * FROM conn_t WHERE id=2 FOR UPDATE"));
        } catch (const DbError& e) {
            waiterError = QString::fromUtf8(e.what());
        }
    });
    while (admin->scalar(aBusy).toInt() == 0)
        std::this_thread::yield();
    try {
        b->exec(QStringLiteral("SELECT * FROM conn_t WHERE id=1 FOR UPDATE"));
        // FAIL() would return from the test with the thread still joinable, and destroying such a
        // std::thread terminates the program.
        ADD_FAILURE() << "no deadlock";
    } catch (const DbError& e) {
        EXPECT_EQ(e.code(), 1213u) << e.what();
    }
    waiter.join();
    // The string may be read only after the join. The waiter gets row 2 once b's rollback releases
    // it, so it should report no error.
    ASSERT_TRUE(waiterError.isEmpty()) << qPrintable(waiterError);
    a->commit();
    // The server rolled b's transaction back: its next statement must not
    // slip in on its own, and its commit must fail.
    EXPECT_THROW(b->exec(QStringLiteral("INSERT INTO conn_t VALUES (20, 'alone')")), DbError);
    EXPECT_THROW(b->commit(), DbError);
    EXPECT_EQ(test::db().scalar(QStringLiteral("SELECT COUNT(*) FROM conn_t WHERE id=20")).toInt(), 0);
}

// When a link breaks, the client cannot tell whether the server ran the write. It reports the loss
// instead of risking a second row, and leaves the reconnect to the next statement.
TEST_F(ConnectionTest, AWriteIsNotSentAgainAfterALostLink)
{
    auto c = test::newConnection();
    test::adminConnection()->exec(QStringLiteral("KILL %1").arg(c->serverThreadId()));
    EXPECT_THROW(c->exec(QByteArrayLiteral("INSERT INTO conn_t VALUES (5, 'once')")), DbError);
    EXPECT_EQ(c->reconnectCount(), 0);
    // The next statement finds its way back as usual.
    c->exec(QByteArrayLiteral("INSERT INTO conn_t VALUES (6, 'later')"));
    EXPECT_EQ(test::db().scalar(QStringLiteral("SELECT COUNT(*) FROM conn_t")).toInt(), 1);
}

// Carries a link's bytes between a client on a local TCP port and the test
// server's socket. Once told to, it swallows the server's next answer and
// cuts the link: the statement ran, the client never hears of it.
class CuttingProxy {
public:
    CuttingProxy()
    {
        // The address keeps port 0, so the system picks a free port and getsockname reads it back.
        // The socket already listens when the constructor returns, so a client may connect before
        // the thread first accepts.
        m_listen = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        if (::bind(m_listen, reinterpret_cast<sockaddr*>(&a), len) != 0 || ::listen(m_listen, 4) != 0
            || ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&a), &len) != 0)
            throw std::runtime_error("proxy: no port");
        m_port = ntohs(a.sin_port);
        m_serverSocket = test::dbParams().socket.toUtf8();
        // Started last, because run() reads the listening socket and the server path without a
        // lock.
        m_thread = std::thread([this] { run(); });
    }
    // The thread notices the flag after at most one poll timeout if idle. Joining it before
    // closing anything means no descriptor is closed under a running poll or read.
    ~CuttingProxy()
    {
        m_stop = true;
        m_thread.join();
        for (const auto& [client, server] : m_links) {
            ::close(client);
            ::close(server);
        }
        ::close(m_listen);
    }
    // The socket path is cleared and the host is numeric, because the MySQL client takes
    // "localhost" to mean the socket file and would bypass the proxy.
    data::ConnectionParams params() const
    {
        data::ConnectionParams p = test::dbParams();
        p.host = QStringLiteral("127.0.0.1");
        p.port = m_port;
        p.socket.clear();
        return p;
    }
    // Holds for one answer: run() clears the flag as it cuts. Any bytes from the server use it up,
    // so it is to be set while the link is idle.
    void cutAfterNextAnswer() { m_cut = true; }

private:
    // One thread serves all links. The poll list is rebuilt each round with the listener at 0 and
    // link i at 1+2i and 2+2i, so link 1 has entries 3 and 4.
    void run()
    {
        char buf[65536];
        while (!m_stop) {
            std::vector<pollfd> fds{{m_listen, POLLIN, 0}};
            for (const auto& [client, server] : m_links) {
                fds.push_back({client, POLLIN, 0});
                fds.push_back({server, POLLIN, 0});
            }
            if (::poll(fds.data(), fds.size(), 20) <= 0)
                continue;
            if (fds[0].revents & POLLIN) {
                const int client = ::accept(m_listen, nullptr, nullptr);
                const int server = ::socket(AF_UNIX, SOCK_STREAM, 0);
                sockaddr_un u{};
                u.sun_family = AF_UNIX;
                std::memcpy(u.sun_path, m_serverSocket.constData(), size_t(m_serverSocket.size()));
                ::connect(server, reinterpret_cast<sockaddr*>(&u), sizeof u);
                m_links.emplace_back(client, server);
                // The new link has no entry in fds yet, so going on to the loop below would read
                // past the end of the list.
                continue;
            }
            for (size_t i = 0; i < m_links.size(); ++i) {
                auto [client, server] = m_links[i];
                // A hang-up counts as readable, so that the read returns 0 and both ends get
                // closed.
                const bool fromClient = fds[1 + 2 * i].revents & (POLLIN | POLLHUP);
                const bool fromServer = fds[2 + 2 * i].revents & (POLLIN | POLLHUP);
                if (!fromClient && !fromServer)
                    continue;
                // If both sides are ready the server goes first; the client's bytes wait in its
                // socket for the next round.
                const int from = fromServer ? server : client;
                const ssize_t n = ::read(from, buf, sizeof buf);
                // The flag is tested only for bytes that came from the server, so the client's
                // request passes through and leaves the cut armed.
                if (n <= 0 || (fromServer && m_cut.exchange(false))) {
                    ::close(client);
                    ::close(server);
                    m_links.erase(m_links.begin() + qsizetype(i));
                    // Erasing shifts the later links, whose positions no longer match fds. The
                    // next round builds a new list.
                    break;
                }
                ::send(fromServer ? client : server, buf, size_t(n), MSG_NOSIGNAL);
            }
        }
    }

    int m_listen = -1;
    int m_port = 0;
    QByteArray m_serverSocket;
    // Pairs of client and server descriptors, used by the thread alone until it has been joined.
    std::vector<std::pair<int, int>> m_links;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_cut{false};
    std::thread m_thread;
};

// Here the statement has already run when the link breaks, so sending it again would run it twice.
// The table numbers its own rows, so no key error would hide a second insert.
TEST_F(ConnectionTest, AStatementWhoseAnswerIsLostIsSentAgainOnlyWhenItIsARead)
{
    test::db().exec(QStringLiteral("CREATE TABLE IF NOT EXISTS conn_log (id INT AUTO_INCREMENT PRIMARY KEY,"
                                   " note VARCHAR(20))"));
    test::db().exec(QStringLiteral("DELETE FROM conn_log"));
    // Declared before the connection, so the connection is destroyed first, while the proxy still
    // runs.
    CuttingProxy proxy;
    Connection c(proxy.params());
    c.open();
    struct Case {
        const char* sql;
        bool resent;
    };
    // The order matters, as each write works on the row the one before it left: 'insert' becomes
    // 'update' and is then deleted.
    const Case cases[] = {
        {"INSERT INTO conn_log (note) VALUES ('insert')", false},
        {"UPDATE conn_log SET note='update' WHERE note='insert'", false},
        {"DELETE FROM conn_log WHERE note='update'", false},
        {"SELECT COUNT(*) FROM conn_log", true},
        {"SET @conn_x = 1", true},
    };
    // Counts reconnects made to resend a statement. The ensureOpen() after a failed write does not
    // add to it, so it stays 0 through the three writes and then goes to 1 and 2.
    int reconnects = 0;
    for (const Case& k : cases) {
        const QByteArray sql(k.sql);
        c.ensureOpen();   // a new link's greeting is not the answer to cut
        proxy.cutAfterNextAnswer();
        if (k.resent) {
            EXPECT_NO_THROW(c.exec(sql)) << k.sql;
            EXPECT_EQ(c.reconnectCount(), ++reconnects) << k.sql;
        } else {
            try {
                c.exec(sql);
                ADD_FAILURE() << "no error: " << k.sql;
            } catch (const DbError& e) {
                EXPECT_TRUE(e.isConnectionLost()) << e.what();
            }
            EXPECT_EQ(c.reconnectCount(), reconnects) << k.sql;
        }
        // The server carried out each write exactly once.
        const QString log = test::db().scalar(QStringLiteral("SELECT GROUP_CONCAT(note) FROM conn_log")).toString();
        // A repeated insert would read "insert,insert". Over an empty table GROUP_CONCAT gives
        // NULL, which arrives as an empty string.
        if (sql.startsWith("INSERT"))
            EXPECT_EQ(log, QStringLiteral("insert"));
        else if (sql.startsWith("UPDATE"))
            EXPECT_EQ(log, QStringLiteral("update"));
        else
            EXPECT_EQ(log, QString());
    }
}

// b has no transaction open, so each of its reads takes a fresh snapshot and the second one sees
// the committed row.
TEST_F(ConnectionTest, TwoConnectionsSeeCommittedWorkOnly)
{
    auto a = test::newConnection();
    auto b = test::newConnection();
    a->begin();
    a->exec(QStringLiteral("INSERT INTO conn_t VALUES (1, 'a')"));
    EXPECT_EQ(b->scalar(QStringLiteral("SELECT COUNT(*) FROM conn_t")).toInt(), 0);
    a->commit();
    EXPECT_EQ(b->scalar(QStringLiteral("SELECT COUNT(*) FROM conn_t")).toInt(), 1);
}

TEST_F(ConnectionTest, LiteralsRoundTripAwkwardText)
{
    auto& c = test::db();
    // Nine characters, so it fits the column: both kinds of quote, a backslash, the LIKE wildcards
    // and Cyrillic letters.
    const QString awkward = QStringLiteral("O'Ре\\\"x%_");
    c.exec("INSERT INTO conn_t VALUES (1, ?)", {awkward});
    EXPECT_EQ(c.scalar(QStringLiteral("SELECT name FROM conn_t WHERE id=1")).toString(), awkward);
    EXPECT_EQ(data::Sql("?", {QVariant()}).render(c), QByteArray("NULL"));
    EXPECT_EQ(data::Sql("?", {QDate(2024, 2, 29)}).render(c), QByteArray("'2024-02-29'"));
}

TEST_F(ConnectionTest, ValuesComeBackTyped)
{
    auto& c = test::db();
    auto rs = c.query(QStringLiteral("SELECT 5, 2.50, DATE '2024-01-31', 'мак', NULL"));
    ASSERT_TRUE(rs.next());
    // The value checks below would also pass for text that converts, so the column type is checked
    // by itself.
    EXPECT_TRUE(rs.columns()[0].isNumeric());
    EXPECT_EQ(rs.value(0).toInt(), 5);
    EXPECT_DOUBLE_EQ(rs.value(1).toDouble(), 2.5);
    EXPECT_EQ(rs.value(2).toDate(), QDate(2024, 1, 31));
    EXPECT_EQ(rs.value(3).toString(), QStringLiteral("мак"));
    EXPECT_TRUE(rs.isNull(4));
}

// A COMMIT sent over a new link would succeed with nothing to commit, and the caller would take
// row 11 for stored.
TEST_F(ConnectionTest, CommitOnALostLinkFailsInsteadOfCommittingNothing)
{
    auto c = test::newConnection();
    data::Transaction tx(*c);
    c->exec(QStringLiteral("INSERT INTO conn_t VALUES (11, 'lost')"));
    test::adminConnection()->exec(QStringLiteral("KILL %1").arg(c->serverThreadId()));
    EXPECT_THROW(tx.commit(), DbError);
    EXPECT_EQ(test::db().scalar(QStringLiteral("SELECT COUNT(*) FROM conn_t")).toInt(), 0);
}

TEST(InstallationAccountTest, WithoutAPasswordItIsRefusedBeforeTheServerIsAsked)
{
    // Settings with a server but no password, and none in the environment.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("kovra.conf"));
    auto& settings = core::Settings::instance();
    const QString before = settings.path();
    const QByteArray envPassword = qgetenv("KOVRA_DB_PASSWORD");
    qunsetenv("KOVRA_DB_PASSWORD");
    // Runs on every way out, a failed ASSERT included, and before the temporary directory is
    // removed. A null saved password means the variable was not set, so it stays unset.
    const auto restore = qScopeGuard([&] {
        settings.setPath(before);
        if (!envPassword.isNull())
            qputenv("KOVRA_DB_PASSWORD", envPassword);
    });
    settings.setPath(file);
    settings.setValue(QStringLiteral("db.socket"), qEnvironmentVariable("KOVRA_TEST_SOCKET"));
    settings.setValue(QStringLiteral("db.user"), QStringLiteral("root"));
    settings.save();
    const data::ConnectionParams params = data::ConnectionParams::fromSettings();

    EXPECT_EQ(params.password, QString());
    Connection c(params);
    try {
        c.open();
        ADD_FAILURE() << "connected without a password";
    } catch (const DbError& e) {
        // The message has to name both places where a password can be given, the settings file and
        // the environment variable.
        EXPECT_TRUE(e.text().contains(QStringLiteral("db.password in ") + file)) << e.what();
        EXPECT_TRUE(e.text().contains(QStringLiteral("KOVRA_DB_PASSWORD"))) << e.what();
    }
    EXPECT_FALSE(c.isOpen());
}

} // namespace
