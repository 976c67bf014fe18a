/*
 * Checks how values get into SQL text and back. Some tests write values through bound statements
 * or a dataset and read them again from the server; others compare the rendered text itself, or
 * expect a mismatch between placeholders and values to throw. They share one connection and the
 * table sql_t, which is emptied before each test, so every test can number its rows from 1.
 */
#include "core/currency.h"
#include "data/connection.h"
#include "data/query.h"
#include "data/sql.h"
#include "support/testdb.h"

#include <gtest/gtest.h>

#include <functional>

using namespace kovra;
using data::Sql;

namespace {

class SqlTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        test::db().exec(QStringLiteral("CREATE TABLE IF NOT EXISTS sql_t (id INT PRIMARY KEY, name VARCHAR(40),"
                                       " sql_amount DECIMAL(15,4))"));
        test::db().exec(QStringLiteral("DELETE FROM sql_t"));
    }
};

TEST_F(SqlTest, TextComesBackAsItWent)
{
    auto& c = test::db();
    // Each sample holds something that could end the quoted literal early or be mistaken for a
    // placeholder or comment once it stands in the statement, including a NUL character in the
    // middle.
    const QStringList names = {QStringLiteral("O'Ре\\\"x%_"), QStringLiteral("a ? b"), QStringLiteral(":name ::x"),
                               QStringLiteral("-- x"), QStringLiteral("# /* `"), QStringLiteral("\n\r\t\x1a"),
                               QStringLiteral("a") + QChar(0) + QStringLiteral("b")};
    int id = 0;
    for (const QString& name : names) {
        c.exec("insert into sql_t (id, name) values (?, ?)", {++id, name});
        EXPECT_EQ(c.scalar("select name from sql_t where id=?", {id}).toString(), name);
        // Finding the row by its name as well shows that the named form escapes the text to the
        // same value as the positional insert did.
        EXPECT_EQ(c.scalar(Sql("select id from sql_t where name=:n and id=:id").bind("n", name).bind("id", id)).toInt(),
                  id);
    }
}

// File contents go to the server as escaped binary strings: every byte
// value, a quote after a multi-byte lead byte and a lone backslash at the end
// come back unchanged, bound to a statement and posted from a dataset.
TEST_F(SqlTest, BytesComeBackAsTheyWent)
{
    auto& c = test::db();
    // The fixture prepares only sql_t, so this test creates and empties its own table.
    c.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS sql_b (id INT PRIMARY KEY, b LONGBLOB)"));
    c.exec(QStringLiteral("DELETE FROM sql_b"));
    QByteArray all;
    for (int i = 0; i < 256; ++i)
        all.append(char(i));
    const QList<QByteArray> samples = {all, QByteArray("\xe0'\xbf\x27 or 1=1 -- "), QByteArray("\\"),
                                       QByteArray("\xf0\x9f\x98\x80'\"")};
    int id = 0;
    for (const QByteArray& bytes : samples) {
        c.exec("insert into sql_b (id, b) values (?, ?)", {++id, bytes});
        EXPECT_EQ(c.scalar("select b from sql_b where id=?", {id}).toByteArray(), bytes) << id;
    }
    data::Query q;
    test::writesUnguarded(q);
    // The rows inserted above have ids 1 to 4, so the dataset opens empty.
    q.setSql("select id, b from sql_b where id>100");
    q.setUpdatingTable("sql_b");
    q.open();
    for (const QByteArray& bytes : samples) {
        q.append();
        // id runs on from 4, so the posted rows get 105 to 108: inside the dataset's own condition
        // and clear of the earlier keys.
        q.fieldByName("id")->setAsInteger(100 + ++id);
        q.fieldByName("b")->setValue(bytes);
        q.post();
        EXPECT_EQ(c.scalar("select b from sql_b where id=?", {100 + id}).toByteArray(), bytes) << id;
    }
    // Both ways of writing left one row per sample, 4 + 4 = 8.
    EXPECT_EQ(c.scalar("select count(*) from sql_b").toInt(), 2 * samples.size());
}

TEST_F(SqlTest, AmountsGoInToTheLastDecimal)
{
    auto& c = test::db();
    // A raw Currency counts ten-thousandths: 123456789012345 is 12345678901.2345, which fills all
    // 15 digits of the column. 2.00005 has one decimal too many and is rounded up to 2.0001 when
    // stored. The null value is stored as NULL, which text() gives back as an empty string.
    const std::vector<std::pair<QVariant, const char*>> cases = {
        {QVariant::fromValue(core::Currency::fromRaw(123456789012345)), "12345678901.2345"},
        {QVariant::fromValue(core::Currency::fromRaw(-5)), "-0.0005"},
        // A double goes as the shortest text that reads back as itself, the
        // way it was typed, not as 2.0000499999999999 rounded down.
        {QVariant(2.00005), "2.0001"},
        {QVariant(-1e-4), "-0.0001"},
        {QVariant(), ""},
    };
    int id = 0;
    for (const auto& [value, stored] : cases) {
        c.exec("insert into sql_t (id, sql_amount) values (?, ?)", {++id, value});
        auto rs = c.query("select sql_amount from sql_t where id=?", {id});
        ASSERT_TRUE(rs.next());
        EXPECT_EQ(rs.text(0), QString::fromLatin1(stored)) << value.toString().toStdString();
    }
}

TEST_F(SqlTest, PlaceholdersAreFoundOutsideQuotesAndComments)
{
    auto& c = test::db();
    // In the first case only the fourth question mark is replaced, as the others are quoted or in
    // a comment. In the second, neither := nor :: starts a name. Names ignore case, so :N and :n
    // both take the value bound as n. Joined statements keep their positional values in order, 1
    // then 3, while :b from the middle part also serves the last one. A list is written out with
    // commas, each item quoted by its type.
    const std::vector<std::pair<Sql, const char*>> cases = {
        {Sql("select '?', \"?\", `a?`, ? -- ?\n", {1}), "select '?', \"?\", `a?`, 1 -- ?\n"},
        {Sql("select ':a' /* :a ? */, @v:=:a, a::b # :a").bind("a", "x"), "select ':a' /* :a ? */, @v:='x', a::b # :a"},
        {Sql("k in (:keys) and n=:N and m=:n").bindList("keys", {1, "it's"}).bind("n", QVariant()),
         "k in (1,'it\\'s') and n=NULL and m=NULL"},
        {Sql("a=?", {1}) + Sql(" and b=:b").bind("b", 2) + Sql(" and c=? and d=:b", {3}), "a=1 and b=2 and c=3 and d=2"},
        {Sql("values (:row)").bindList("row", {QDate(2024, 2, 29), QByteArray("\x01\xff")}),
         "values ('2024-02-29',_binary'\x01\xff')"},
    };
    // render() gives the final text without running it, so fragments such as "a=?" will do here.
    for (const auto& [statement, sent] : cases)
        EXPECT_EQ(statement.render(c), QByteArray(sent)) << statement.text().toStdString();
}

TEST_F(SqlTest, AStatementThatDoesNotMatchItsValuesIsRefused)
{
    auto& c = test::db();
    // Wrapped in lambdas so that each throws inside EXPECT_THROW and not while the list is built.
    // In order: a value missing, one too many, a name never bound, a name not in the text, an
    // empty list, a list for a single placeholder, and two parts that bind the same name. Those
    // without render() must already throw while the statement is put together.
    const std::vector<std::function<void()>> faults = {
        [&] { Sql("a=? and b=?", {1}).render(c); },
        [&] { Sql("a=?", {1, 2}).render(c); },
        [&] { Sql("a=:a").render(c); },
        [&] { Sql("a=:a").bind("b", 1); },
        [&] { Sql("a in (:k)").bindList("k", {}); },
        [&] { Sql("a in (?)", {QVariant(QVariantList{1, 2})}).render(c); },
        [&] { Sql("a=:a").bind("a", 1) + Sql(" or a=:a").bind("a", 2); },
    };
    for (size_t i = 0; i < faults.size(); ++i)
        EXPECT_THROW(faults[i](), std::logic_error) << "case " << i;
}

TEST_F(SqlTest, SchemaQuestionsAndLikePatterns)
{
    auto& c = test::db();
    EXPECT_TRUE(c.tableExists(QStringLiteral("sql_t")));
    EXPECT_FALSE(c.tableExists(QStringLiteral("sql_nosuch")));
    EXPECT_TRUE(c.columnExists(QStringLiteral("sql_t"), QStringLiteral("sql_amount")));
    EXPECT_FALSE(c.columnExists(QStringLiteral("sql_t"), QStringLiteral("nosuch")));
    // Exactly one table is expected, so no other table in the test database may have a column
    // named sql_amount.
    EXPECT_EQ(c.tablesWithColumn(QStringLiteral("sql_amount")), QStringList{QStringLiteral("sql_t")});

    const QStringList names = {QStringLiteral("50%_off"), QStringLiteral("500 off"), QStringLiteral("a\\b"),
                               QStringLiteral("ab")};
    for (int i = 0; i < names.size(); ++i)
        c.exec("insert into sql_t (id, name) values (?, ?)", {i + 1, names.at(i)});
    // The names come in pairs that a careless pattern would confuse: with % and _ as wildcards,
    // "0%_o" would match "500 off" too. The last word differs in case from the stored name and
    // still has to match.
    const std::vector<std::pair<QString, QString>> cases = {
        {QStringLiteral("0%_o"), QStringLiteral("50%_off")},
        {QStringLiteral("\\"), QStringLiteral("a\\b")},
        {QStringLiteral("0 O"), QStringLiteral("500 off")},
    };
    // group_concat joins all the hits, so one match too many changes the result as surely as a
    // missing one.
    for (const auto& [word, matched] : cases)
        EXPECT_EQ(c.scalar("select group_concat(name) from sql_t where name like ?", {data::containsPattern(word)})
                      .toString(),
                  matched)
            << word.toStdString();
}

} // namespace
