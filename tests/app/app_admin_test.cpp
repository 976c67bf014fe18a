// kovra-admin create: the program's database account, its generated
// password in the owner-only settings file, and only the rights on rows.

#include "app/bootstrap.h"
#include "core/settings.h"
#include "data/connection.h"
#include "data/sql.h"
#include "support/testdb.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>

using namespace kovra;

namespace {

// Gives each test its own settings file in a temporary directory and a database and user named
// after the process, with an administrator's connection to create, inspect and drop them.
class InstallationDatabaseTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // Set aside so that a password in the caller's environment cannot affect the test;
        // TearDown puts it back.
        m_envPassword = qgetenv("KOVRA_DB_PASSWORD");
        qunsetenv("KOVRA_DB_PASSWORD");
        settings.setPath(file);
        settings.setValue(QStringLiteral("db.name"), name);
        settings.setValue(QStringLiteral("db.user"), name);
    }
    void TearDown() override
    {
        // IF EXISTS lets the clean-up pass even when a test failed before anything was created.
        admin->exec("DROP DATABASE IF EXISTS " + data::Connection::identifier(name));
        for (const char* host : {"localhost", "127.0.0.1"})
            admin->exec("DROP USER IF EXISTS ?@?", {name, QString::fromLatin1(host)});
        // A null array means the variable was not set at all, so it stays unset.
        if (!m_envPassword.isNull())
            qputenv("KOVRA_DB_PASSWORD", m_envPassword);
    }

    // The account's rights on its database, as the server lists them.
    QStringList grants(const char* host)
    {
        // Keeps the part before " ON " of the lines about this database, so "GRANT SELECT ON
        // `inst_7`.* TO ..." becomes "GRANT SELECT"; grants at other levels are left out.
        QStringList out;
        auto rs = admin->query(data::Sql("SHOW GRANTS FOR ?@?", {name, QString::fromLatin1(host)}));
        while (rs.next())
            if (rs.text(0).contains(QStringLiteral(" ON `") + name + QStringLiteral("`.*")))
                out << rs.text(0).section(QStringLiteral(" ON "), 0, 0);
        return out;
    }

    QTemporaryDir dir;
    // Built from dir, so it must be declared after it: members are initialised in declaration
    // order.
    const QString file = dir.filePath(QStringLiteral("kovra.conf"));
    // The process number keeps test processes running side by side on one server apart.
    const QString name = QStringLiteral("inst_%1").arg(getpid());
    core::Settings settings;
    std::unique_ptr<data::Connection> admin = test::adminConnection();

private:
    QByteArray m_envPassword;
};

TEST_F(InstallationDatabaseTest, GeneratesThePasswordIntoTheSettingsAndGrantsOnlyRowRights)
{
    ASSERT_TRUE(app::createInstallationDatabase(*admin, settings));
    // A second Settings object reads the file itself, not the values still held in memory by the
    // first.
    core::Settings reread;
    reread.setPath(file);
    const QString password = reread.dbPassword();
    EXPECT_EQ(password.size(), 24);
    struct stat st {};
    ASSERT_EQ(::stat(file.toLocal8Bit().constData(), &st), 0);
    // The mask drops the file type bits and leaves the permissions: read and write for the owner,
    // nothing for others.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    for (const char* host : {"localhost", "127.0.0.1"})
        EXPECT_EQ(grants(host), QStringList{QStringLiteral("GRANT SELECT, INSERT, UPDATE, DELETE")}) << host;

    // The program's account reads and writes rows, and nothing more.
    admin->exec("CREATE TABLE " + data::Connection::identifier(name) + ".t (id INT)");
    data::ConnectionParams p;
    p.socket = qEnvironmentVariable("KOVRA_TEST_SOCKET");
    p.user = name;
    p.password = password;
    p.database = name;
    data::Connection account(p);
    account.open();
    account.exec(QStringLiteral("INSERT INTO t VALUES (1)"));
    EXPECT_EQ(account.scalar(QStringLiteral("SELECT COUNT(*) FROM t")).toInt(), 1);
    // The table exists and the account has just written to it, so the error comes from the missing
    // right to drop.
    EXPECT_THROW(account.exec(QStringLiteral("DROP TABLE t")), data::DbError);
}

TEST_F(InstallationDatabaseTest, RunAgainKeepsThePasswordAndTakesBackWiderRights)
{
    settings.setValue(QStringLiteral("db.password"), QStringLiteral("kept-Password-1"));
    settings.save();
    // False even on this first run: the settings already hold a password, so none is generated.
    EXPECT_FALSE(app::createInstallationDatabase(*admin, settings));
    // Widens the rights by hand, so that the next run has something to take back.
    admin->exec(data::Sql("GRANT ALL PRIVILEGES ON " + data::Connection::identifier(name) + ".* TO ?@'localhost'",
                          {name}));
    EXPECT_FALSE(app::createInstallationDatabase(*admin, settings));
    core::Settings reread;
    reread.setPath(file);
    EXPECT_EQ(reread.dbPassword(), QStringLiteral("kept-Password-1"));
    EXPECT_EQ(grants("localhost"), QStringList{QStringLiteral("GRANT SELECT, INSERT, UPDATE, DELETE")});
}

} // namespace
