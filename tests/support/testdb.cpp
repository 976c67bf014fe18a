#include "support/testdb.h"

#include "data/schema.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QRegularExpression>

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

data::ConnectionParams paramsFor(const QString& database)
{
    data::ConnectionParams p = serverParams();
    p.database = database;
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

} // namespace kovra::test
