/*
 * Exercises Settings from lookup to saving: a built-in default gives way to the file, and the file
 * gives way to the environment. The file is loaded once and kept until reload, while environment
 * variables are consulted on later lookups too. The fixture gives each test its own folder and
 * configuration path and clears the variables that would hide what the test wrote.
 */
#include "core/errors.h"
#include "core/settings.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <sys/stat.h>

using namespace kovra::core;

namespace {

QString readAll(const QString& path)
{
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    return QString::fromUtf8(f.readAll());
}

void writeAll(const QString& path, const QByteArray& data)
{
    // WriteOnly empties an existing file, and the QFile destructor closes it, so the data is in
    // place when the function returns.
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(data);
}

class SettingsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure here makes GoogleTest skip the test body, but TearDown still runs.
        ASSERT_TRUE(dir.isValid());
        file = dir.path() + QStringLiteral("/kovra.conf");
        settings.setPath(file);
        qputenv("KOVRA_WORKDIR", (dir.path() + QStringLiteral("/work")).toLocal8Bit());
        // These would win over the file and the defaults, so a value left in the developer's shell
        // would change the results.
        qunsetenv("KOVRA_DB_PASSWORD");
        qunsetenv("KOVRA_DB_HOST");
        qunsetenv("KOVRA_SMTP_TLS");
    }
    void TearDown() override
    {
        qunsetenv("KOVRA_WORKDIR");
        qunsetenv("KOVRA_DB_PASSWORD");
        qunsetenv("KOVRA_DB_HOST");
        qunsetenv("KOVRA_SMTP_TLS");
    }

    QTemporaryDir dir;
    QString file;
    Settings settings;
};

} // namespace

TEST_F(SettingsTest, DefaultsWithoutFile)
{
    EXPECT_EQ(settings.dbHost(), QStringLiteral("localhost"));
    EXPECT_EQ(settings.dbPort(), 3306);
    EXPECT_EQ(settings.dbSocket(), QString());
    EXPECT_EQ(settings.dbName(), QStringLiteral("kovra"));
    EXPECT_EQ(settings.dbUser(), QStringLiteral("data_user"));
    // No password is built in: kovra-admin create generates one.
    EXPECT_EQ(settings.dbPassword(), QString());
    EXPECT_EQ(settings.smtpPort(), 587);
    EXPECT_TRUE(settings.smtpTls());
    EXPECT_EQ(settings.smtpHost(), QString());
    // The default outbox lies under the work folder, which SetUp moved into the temporary folder.
    EXPECT_EQ(settings.outboxDir(), dir.path() + QStringLiteral("/work/outbox"));
    EXPECT_EQ(settings.value(QStringLiteral("no.such"), QStringLiteral("fallback")),
              QStringLiteral("fallback"));
}

TEST_F(SettingsTest, ReadsFileAndEnvironmentOverrides)
{
    // The file is written after setPath was called in SetUp, so loading has to wait for the first
    // lookup. Spaces around the equals sign are optional, and a line without one is skipped.
    writeAll(file, "# server\n"
                   "db.host = db.example.lan\n"
                   "db.port=3307\n"
                   "db.password = from-file\n"
                   "smtp.tls = no\n"
                   "smtp.port = many\n"
                   "outbox.dir = /srv/outbox\n"
                   "not a setting line\n");
    EXPECT_EQ(settings.dbHost(), QStringLiteral("db.example.lan"));
    EXPECT_EQ(settings.dbPort(), 3307);
    EXPECT_EQ(settings.dbPassword(), QStringLiteral("from-file"));
    EXPECT_FALSE(settings.smtpTls());
    EXPECT_EQ(settings.smtpPort(), 587); // unreadable number falls back
    EXPECT_EQ(settings.outboxDir(), QStringLiteral("/srv/outbox"));

    // The name is KOVRA_ plus the key in capitals, with dots and slashes turned into underscores.
    EXPECT_EQ(Settings::environmentName(QStringLiteral("db.password")), QStringLiteral("KOVRA_DB_PASSWORD"));
    EXPECT_EQ(Settings::environmentName(QStringLiteral("print/queue.name")),
              QStringLiteral("KOVRA_PRINT_QUEUE_NAME"));
    // The file has already been loaded at this point; the new variables must win without a reload.
    qputenv("KOVRA_DB_PASSWORD", "from-env");
    qputenv("KOVRA_SMTP_TLS", "on");
    EXPECT_EQ(settings.dbPassword(), QStringLiteral("from-env"));
    EXPECT_TRUE(settings.smtpTls());
}

TEST_F(SettingsTest, SaveKeepsCommentsAndIsOwnerOnly)
{
    writeAll(file, "# installation\ndb.host = old-host\n\n# mail\nsmtp.host=mail.lan\n");
    ::chmod(QFile::encodeName(file).constData(), 0644);
    // An existing key is replaced on its own line, so comments, blank lines and order stay. The
    // new key below is added at the end, and its value shows that a line is split at the first
    // equals sign only.
    settings.setValue(QStringLiteral("db.host"), QStringLiteral("new-host"));
    settings.setValue(QStringLiteral("db.password"), QStringLiteral("s3cret = with spaces"));
    settings.save();

    EXPECT_EQ(readAll(file), QStringLiteral("# installation\ndb.host = new-host\n\n# mail\nsmtp.host=mail.lan\n"
                                            "db.password = s3cret = with spaces\n"));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &st), 0);
    // The file was loosened to 0644 above, so save must tighten an existing file, which now holds
    // a password.
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    Settings again;
    again.setPath(file);
    EXPECT_EQ(again.dbHost(), QStringLiteral("new-host"));
    EXPECT_EQ(again.dbPassword(), QStringLiteral("s3cret = with spaces"));
    EXPECT_EQ(again.smtpHost(), QStringLiteral("mail.lan"));

    // A change on disk stays unseen by an object that has already loaded the file, until reload is
    // called.
    writeAll(file, "db.host = third\n");
    EXPECT_EQ(again.dbHost(), QStringLiteral("new-host"));
    again.reload();
    EXPECT_EQ(again.dbHost(), QStringLiteral("third"));
}

TEST_F(SettingsTest, RefusesKeysAndValuesThatBreakTheFile)
{
    // An equals sign in a key would move the split, a leading # would turn the line into a
    // comment, and a line break in a value would add a setting of its own, here db.user.
    EXPECT_THROW(settings.setValue(QStringLiteral("a=b"), QStringLiteral("x")), KovraError);
    EXPECT_THROW(settings.setValue(QStringLiteral(""), QStringLiteral("x")), KovraError);
    EXPECT_THROW(settings.setValue(QStringLiteral("#c"), QStringLiteral("x")), KovraError);
    EXPECT_THROW(settings.setValue(QStringLiteral("db.host"), QStringLiteral("x\ndb.user=root")),
                 KovraError);
}

TEST_F(SettingsTest, ConfigPathFromEnvironment)
{
    const QString other = dir.path() + QStringLiteral("/other.conf");
    writeAll(other, "db.name = elsewhere\n");
    // Must be set before fresh is constructed, which gets no setPath call and so has to take its
    // path from here.
    qputenv("KOVRA_CONFIG", other.toLocal8Bit());
    Settings fresh;
    EXPECT_EQ(fresh.path(), other);
    EXPECT_EQ(fresh.dbName(), QStringLiteral("elsewhere"));
    // TearDown does not clear this variable, so it is removed here to keep it away from later
    // tests.
    qunsetenv("KOVRA_CONFIG");
}
