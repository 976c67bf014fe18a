/*
 * Runs the schema runner on small SQL files written to a temporary directory and applied to a
 * scratch database, so that a wrong or broken script never touches the shared test database. The
 * splitter tests need no server and check only how a script's text is cut into statements. The
 * last test turns to the shared database and expects nothing left to apply.
 */
#include "data/schema.h"
#include "support/testdb.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace kovra;

namespace {

// The file is closed on return, so its text is on disk before the runner reads it. A failed ASSERT
// leaves only this helper, not the calling test.
void writeFile(const QString& path, const QByteArray& text)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
}

class SchemaTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The database name is the same for each test, so leftovers of a run that ended before
        // TearDown are dropped first. The database must exist before conn opens with it as its
        // default.
        auto admin = test::adminConnection();
        name = test::dbName() + QStringLiteral("_schema");
        admin->exec("DROP DATABASE IF EXISTS " + data::Connection::identifier(name));
        admin->exec("CREATE DATABASE " + data::Connection::identifier(name));
        auto p = test::dbParams();
        p.database = name;
        conn = std::make_unique<data::Connection>(p);
        conn->open();
        ASSERT_TRUE(dir.isValid());
    }
    void TearDown() override
    {
        conn.reset();
        test::adminConnection()->exec("DROP DATABASE IF EXISTS " + data::Connection::identifier(name));
    }
    QString name;
    std::unique_ptr<data::Connection> conn;
    QTemporaryDir dir;
};

TEST_F(SchemaTest, CreatesUpgradesAndIsIdempotent)
{
    // The INSERT has a fixed primary key, so running this file a second time would fail; the empty
    // second apply() shows it is skipped.
    writeFile(dir.filePath("01_shell.sql"),
              "-- the tenants; a ; in a comment is no separator\n"
              "CREATE TABLE IF NOT EXISTS knig_x (knig INT PRIMARY KEY, descr VARCHAR(40) DEFAULT 'a;b');\n"
              "INSERT INTO knig_x VALUES (1, 'x;y');\n");
    data::SchemaRunner r(*conn, dir.path());
    EXPECT_EQ(r.apply(), QStringList{QStringLiteral("01_shell.sql")});
    EXPECT_EQ(r.version(), 0);
    EXPECT_TRUE(r.apply().isEmpty());

    // Written in reverse, so the expected order comes from the names and not from the order of
    // creation.
    writeFile(dir.filePath("upgrade/0002_descr_wider.sql"), "ALTER TABLE knig_x MODIFY descr VARCHAR(80);");
    writeFile(dir.filePath("upgrade/0001_note.sql"), "ALTER TABLE knig_x ADD note VARCHAR(20);");
    EXPECT_EQ(r.apply(), (QStringList{"upgrade/0001_note.sql", "upgrade/0002_descr_wider.sql"}));
    EXPECT_EQ(r.version(), 2);
    EXPECT_TRUE(r.apply().isEmpty());
    EXPECT_EQ(conn->scalar(QStringLiteral("SELECT descr FROM knig_x")).toString(), QStringLiteral("x;y"));
}

TEST_F(SchemaTest, AFailingFileIsNotRecordedAndNamesItself)
{
    // The first statement is valid: a file that fails part-way must still not count as applied.
    writeFile(dir.filePath("01_shell.sql"), "CREATE TABLE t1 (a INT);\nCREATE TABLE broken (;\n");
    data::SchemaRunner r(*conn, dir.path());
    try {
        r.apply();
        FAIL() << "a broken file was accepted";
    } catch (const data::DbError& e) {
        EXPECT_TRUE(e.text().contains(QStringLiteral("01_shell.sql")));
    }
    EXPECT_TRUE(r.appliedFiles().isEmpty());
}

TEST(SchemaSplit, SeparatorsInsideQuotesAndCommentsAreKept)
{
    // Only the semicolons after 'a;b' and after the block comment separate; the last statement
    // ends with the text.
    const auto parts = data::SchemaRunner::splitStatements(
        "SELECT 'a;b';\n# c;d\nSELECT \"e;f\" /* g;h */ ;\n-- i;j\nSELECT `k;l`");
    ASSERT_EQ(parts.size(), 3);
    EXPECT_EQ(parts[0], QStringLiteral("SELECT 'a;b'"));
    EXPECT_TRUE(parts[1].startsWith(QStringLiteral("SELECT \"e;f\"")));
    EXPECT_EQ(parts[2], QStringLiteral("SELECT `k;l`"));
}

TEST(SchemaSplit, DelimiterLinesChangeTheSeparator)
{
    // Between the delimiter lines a plain semicolon is part of the trigger body, and the $$ inside
    // quotes does not end it. The delimiter lines themselves are not returned as statements.
    const auto parts = data::SchemaRunner::splitStatements(
        "SELECT 1;\ndelimiter $$\nCREATE TRIGGER t BEGIN SET @a = 1; SET @b = ';$$'; END $$\n"
        "-- a comment\nDELIMITER ;\nSELECT 2; SELECT '$$'");
    ASSERT_EQ(parts.size(), 4);
    EXPECT_EQ(parts[0], QStringLiteral("SELECT 1"));
    EXPECT_EQ(parts[1], QStringLiteral("CREATE TRIGGER t BEGIN SET @a = 1; SET @b = ';$$'; END"));
    EXPECT_EQ(parts[2], QStringLiteral("SELECT 2"));
    EXPECT_EQ(parts[3], QStringLiteral("SELECT '$$'"));
}

TEST(SchemaReal, TheProjectSchemaApplies)
{
    // The binary's database got the real schema at start; every file is recorded.
    data::SchemaRunner r(test::db());
    EXPECT_TRUE(r.apply().isEmpty());
}

} // namespace
