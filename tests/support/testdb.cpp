#include "support/testdb.h"

#include "data/guard.h"
#include "data/schema.h"
#include "data/writestamps.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QRegularExpression>

#include <mysql.h>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <optional>
#include <thread>
#include <unistd.h>

namespace kovra::test {

namespace {

data::ConnectionParams serverParams()
{
    data::ConnectionParams p;
    p.socket = qEnvironmentVariable("KOVRA_TEST_SOCKET");
    if (p.socket.isEmpty())
        throw std::runtime_error("KOVRA_TEST_SOCKET is not set: run the tests through scripts/test");
    p.host = QStringLiteral("localhost");
    p.user = QStringLiteral("root");
    return p;
}

struct TestDatabase {
    QString name;
    std::unique_ptr<data::Connection> conn;

    TestDatabase()
    {
        QString exe = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
        if (exe.isEmpty())
            exe = QStringLiteral("tests");
        exe.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9_]")), QStringLiteral("_"));
        name = QStringLiteral("t_%1_%2").arg(exe.left(40)).arg(getpid());
        auto admin = adminConnection();
        admin->exec("DROP DATABASE IF EXISTS " + data::Connection::identifier(name));
        admin->exec("CREATE DATABASE " + data::Connection::identifier(name)
                    + " CHARACTER SET utf8mb4 COLLATE utf8mb4_general_ci");
        conn = std::make_unique<data::Connection>(paramsFor(name));
        conn->open();
        data::SchemaRunner(*conn).apply();
        data::Connection::setMain(conn.get());
    }

    ~TestDatabase()
    {
        try {
            data::Connection::setMain(nullptr);
            conn.reset();
            adminConnection()->exec("DROP DATABASE IF EXISTS " + data::Connection::identifier(name));
        } catch (...) {
        }
    }
};

TestDatabase& instance()
{
    static TestDatabase t;
    return t;
}

} // namespace

data::ConnectionParams paramsFor(const QString& database)
{
    data::ConnectionParams p = serverParams();
    p.database = database;
    return p;
}

data::Connection& db() { return *instance().conn; }

QString dbName() { return instance().name; }

data::ConnectionParams dbParams() { return paramsFor(instance().name); }

std::unique_ptr<data::Connection> newConnection()
{
    auto c = std::make_unique<data::Connection>(dbParams());
    c->open();
    return c;
}

std::unique_ptr<data::Connection> adminConnection()
{
    auto c = std::make_unique<data::Connection>(serverParams());
    c->open();
    return c;
}

void wipeTables(data::Connection& conn)
{
    QByteArray batch = "SET FOREIGN_KEY_CHECKS=0";
    {
        auto rs = conn.query(QByteArrayLiteral(
            "SELECT table_name FROM information_schema.tables WHERE table_schema = DATABASE()"
            " AND table_type = 'BASE TABLE' AND table_name <> 'schema_version' ORDER BY table_name"));
        while (rs.next())
            batch += ";DELETE FROM " + data::Connection::identifier(rs.text(0));
    }
    batch += ";SET FOREIGN_KEY_CHECKS=1";
    // The connection sends one statement at a time; the batch goes over its
    // link with multiple statements allowed just for it.
    MYSQL* h = conn.handle();
    mysql_set_server_option(h, MYSQL_OPTION_MULTI_STATEMENTS_ON);
    int status = mysql_real_query(h, batch.constData(), (unsigned long)batch.size());
    while (status == 0) {
        if (MYSQL_RES* r = mysql_store_result(h))
            mysql_free_result(r);
        status = mysql_next_result(h);
    }
    std::optional<data::DbError> failed;
    if (status > 0)
        failed.emplace(mysql_errno(h), QString::fromUtf8(mysql_sqlstate(h)), QString::fromUtf8(mysql_error(h)),
                       QString::fromUtf8(batch));
    mysql_set_server_option(h, MYSQL_OPTION_MULTI_STATEMENTS_OFF);
    data::writes::noteAll();
    if (failed) {
        // A statement of the batch failed and the rest never ran.
        conn.exec(QByteArrayLiteral("SET FOREIGN_KEY_CHECKS=1"));
        throw *failed;
    }
}

void commitOnceWaiting(data::Connection& other, data::Connection& waiter, const std::function<void()>& work)
{
    auto admin = adminConnection();
    const qulonglong id = waiter.serverThreadId();
    std::atomic<bool> done = false;
    std::thread rival([&] {
        // The waiter is held when its transaction waits for a row lock, or
        // when one statement has run for long (a wait the lock list misses);
        // a statement merely slowed by a busy server finishes well before.
        // The server refreshes its transaction list only when nobody read it
        // for 100 ms: polling faster would keep showing the list of before.
        // The list is first read once nobody has for 100 ms, so that a wait
        // of this connection seen by an earlier test is not taken for now.
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!done && std::chrono::steady_clock::now() < until) {
            auto rs = admin->query("SELECT (SELECT COUNT(*) FROM information_schema.INNODB_TRX"
                                   " WHERE trx_mysql_thread_id=? AND trx_state='LOCK WAIT'),"
                                   " (SELECT MAX(info) FROM information_schema.PROCESSLIST"
                                   " WHERE id=? AND info IS NOT NULL AND time_ms > 4000)",
                                   {id, id});
            rs.next();
            if (rs.value(0).toInt() > 0)
                break;
            if (!rs.value(1).isNull()) {
                std::fprintf(stderr, "commitOnceWaiting: the waiter's statement ran over 4 s: %s\n",
                             rs.text(1).toUtf8().constData());
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(150));
        }
        other.commit();
    });
    try {
        work();
    } catch (...) {
        done = true;
        rival.join();
        throw;
    }
    done = true;
    rival.join();
}

void writesUnguarded(data::Query& q)
{
    q.setWriteRule([] { return data::WriteRule(data::Session(), data::Right::none(), data::WriteScope::Any); });
}

} // namespace kovra::test
