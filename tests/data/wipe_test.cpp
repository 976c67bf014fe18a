#include "data/writestamps.h"
#include "support/testdb.h"

#include <gtest/gtest.h>

using namespace kovra;

namespace {

// The fixtures' fresh start: a parent listed before its child still goes,
// tables a test made go too, and the schema runner keeps its record.
TEST(WipeTables, EmptiesEveryTableButTheSchemaRecord)
{
    data::Connection& c = test::db();
    c.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS wipe_a_parent (id INT PRIMARY KEY) ENGINE=InnoDB"));
    c.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS wipe_b_child (id INT PRIMARY KEY, parent INT NOT NULL,"
                          " FOREIGN KEY (parent) REFERENCES wipe_a_parent (id)) ENGINE=InnoDB"));
    c.exec(QStringLiteral("INSERT INTO wipe_a_parent VALUES (1)"));
    c.exec(QStringLiteral("INSERT INTO wipe_b_child VALUES (1, 1)"));
    c.exec(QStringLiteral("INSERT INTO godini (godina) VALUES (2025)"));
    const int applied = c.scalar(QStringLiteral("SELECT COUNT(*) FROM schema_version")).toInt();
    ASSERT_GT(applied, 0);
    const quint64 before = data::writes::current();

    test::wipeTables(c);

    for (const char* table : {"wipe_a_parent", "wipe_b_child", "godini", "lang"})
        EXPECT_EQ(c.scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(table))).toInt(), 0) << table;
    EXPECT_EQ(c.scalar(QStringLiteral("SELECT COUNT(*) FROM schema_version")).toInt(), applied);
    EXPECT_EQ(c.scalar(QStringLiteral("SELECT @@foreign_key_checks")).toInt(), 1);
    // Results this program read before are stale now.
    EXPECT_FALSE(data::writes::unchangedSince(before, {QStringLiteral("godini")}));
    // The link takes one statement at a time again.
    EXPECT_THROW(c.exec(QStringLiteral("DELETE FROM godini; DELETE FROM lang")), data::DbError);
}

} // namespace
