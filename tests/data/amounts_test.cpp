// Amounts against the real server: DECIMAL(18,4) columns read back as
// core::Currency exactly, sums in SQL equal to sums in C++, and the two
// rounding rules (half to even in arithmetic, half away from zero on show).
#include "core/currency.h"
#include "core/formats.h"
#include "data/query.h"
#include "support/testdb.h"

#include <gtest/gtest.h>

using namespace kovra;
using namespace kovra::data;
using core::Currency;

namespace {

Currency amount(const char* text)
{
    bool ok = false;
    const Currency c = Currency::fromString(QString::fromLatin1(text), &ok);
    EXPECT_TRUE(ok) << text;
    return c;
}

class AmountsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        test::db().exec(QStringLiteral("DROP TABLE IF EXISTS amt_lines"));
        test::db().exec(QStringLiteral("CREATE TABLE amt_lines (id INT AUTO_INCREMENT PRIMARY KEY, "
                                       "iznos DECIMAL(18,4) NOT NULL DEFAULT 0, ddvp DECIMAL(9,4) NOT NULL DEFAULT 0) ENGINE=InnoDB"));
    }
    void TearDown() override { test::db().exec(QStringLiteral("DROP TABLE IF EXISTS amt_lines")); }
};

TEST_F(AmountsTest, DecimalColumnsComeBackAsExactCurrency)
{
    const char* values[] = {"0.0001", "-0.0001", "12345.6789", "-99999999999999.9999", "99999999999999.9999", "0.1", "0"};
    for (const char* v : values)
        test::db().exec(Sql("INSERT INTO amt_lines (iznos) VALUES (?)", {QVariant::fromValue(amount(v))}));
    Query q;
    test::writesUnguarded(q);
    q.setSql(QStringLiteral("select id, iznos, ddvp, iznos * 2 as twice, iznos / 3 as third from amt_lines order by id"));
    q.open();
    EXPECT_EQ(q.fieldByName("iznos")->dataType(), FieldType::Currency);
    EXPECT_EQ(q.fieldByName("ddvp")->dataType(), FieldType::Currency);
    EXPECT_EQ(q.fieldByName("twice")->dataType(), FieldType::Currency);   // still four decimals
    EXPECT_EQ(q.fieldByName("third")->dataType(), FieldType::Float);      // eight decimals: not an amount
    for (const char* v : values) {
        EXPECT_EQ(q.fieldByName("iznos")->asCurrency(), amount(v)) << v;
        EXPECT_EQ(q.fieldByName("iznos")->asString(), QString::fromLatin1(v));   // every digit, none added
        q.next();
    }
    // The same through a plain statement and through a write of the dataset.
    {
        auto rs = test::db().query(QStringLiteral("select iznos from amt_lines where id=4"));
        ASSERT_TRUE(rs.next());
        EXPECT_EQ(rs.value(0).value<Currency>(), amount("-99999999999999.9999"));
    }
    q.first();
    q.edit();
    q.fieldByName("iznos")->setAsCurrency(amount("-99999999999999.9998"));
    q.post();
    EXPECT_EQ(test::db().scalar(QStringLiteral("select iznos from amt_lines where id=1")).value<Currency>(),
              amount("-99999999999999.9998"));
}

// A result column read as an amount: DECIMAL of any scale up to the amounts',
// sums, whole numbers and NULL, each exact.
TEST_F(AmountsTest, ResultColumnsReadAsAmounts)
{
    test::db().exec(QStringLiteral("INSERT INTO amt_lines (iznos) VALUES (0.1), (0.2), (-12345.6789)"));
    ResultSet rs = test::db().query(QStringLiteral(
        "SELECT SUM(iznos), MAX(iznos), COUNT(*), NULL, CAST(2.5 AS DECIMAL(9,1)), SUM(iznos) * 3 FROM amt_lines"));
    ASSERT_TRUE(rs.next());
    EXPECT_EQ(rs.amount(0), amount("-12345.3789"));
    EXPECT_EQ(rs.amount(1), amount("0.2"));
    EXPECT_EQ(rs.amount(2), amount("3"));
    EXPECT_EQ(rs.amount(3), Currency());
    EXPECT_EQ(rs.amount(4), amount("2.5"));
    EXPECT_EQ(rs.amount(5), amount("-37036.1367"));
}

TEST_F(AmountsTest, PointOnePlusPointTwoIsPointThree)
{
    test::db().exec(QStringLiteral("INSERT INTO amt_lines (iznos) VALUES (0.1), (0.2)"));
    Query q;
    test::writesUnguarded(q);
    q.setSql(QStringLiteral("select iznos from amt_lines order by id"));
    q.open();
    Currency sum;
    for (q.first(); !q.eof(); q.next())
        sum += q.fieldByName("iznos")->asCurrency();
    EXPECT_EQ(sum, amount("0.3"));
    EXPECT_EQ(sum, test::db().scalar(QStringLiteral("select sum(iznos) from amt_lines")).value<Currency>());
    EXPECT_EQ(core::formatFloat(QStringLiteral("#,##0.0000"), sum), QStringLiteral("0,3000"));
    // Located, filtered and looked up by the exact value.
    EXPECT_TRUE(q.locate(QStringLiteral("iznos"), QVariant::fromValue(amount("0.2"))));
    q.setFilterText(QStringLiteral("iznos + iznos + 0.2 = 0.6"));
    q.setFiltered(true);
    EXPECT_EQ(q.recordCount(), 1);
    EXPECT_EQ(q.fieldByName("iznos")->asCurrency(), amount("0.2"));
}

TEST_F(AmountsTest, SumOfThreeMillionLinesEqualsTheSumInCpp)
{
    // Each value has four decimals and the total is far beyond what a double
    // holds to the last ten-thousandth (about 3.7e12 with four decimals).
    test::db().exec(QStringLiteral(
        "INSERT INTO amt_lines (iznos) SELECT 1234567.0001 + (CAST(seq AS SIGNED) * 7919 % 2000001) * 0.0001"
        " FROM seq_1_to_3000000"));
    Currency expected;
    const Currency base = amount("1234567.0001");
    for (qint64 s = 1; s <= 3'000'000; ++s)
        expected += base + Currency::fromRaw(s * 7919 % 2000001);
    Query q;
    test::writesUnguarded(q);
    q.setSql(QStringLiteral("select sum(iznos) as total, count(*) as n from amt_lines"));
    q.open();
    EXPECT_EQ(q.fieldByName("n")->asInteger(), 3'000'000);
    EXPECT_EQ(q.fieldByName("total")->dataType(), FieldType::Currency);
    EXPECT_EQ(q.fieldByName("total")->asCurrency(), expected) << q.fieldByName("total")->asString().toStdString()
                                                               << " vs " << expected.toString(4).toStdString();
}

TEST_F(AmountsTest, ShownHalvesAwayFromZeroComputedHalvesToEven)
{
    struct { const char* value; int decimals; const char* computed; const char* shown; } cases[] = {
        {"2.675", 2, "2.68", "2,68"},  {"2.665", 2, "2.66", "2,67"},  {"-2.665", 2, "-2.66", "-2,67"},
        {"0.5", 0, "0", "1"},          {"1.5", 0, "2", "2"},          {"-0.5", 0, "0", "-1"},
        {"12345678901234.5", 0, "12345678901234", "12345678901235"},
    };
    for (const auto& c : cases) {
        const Currency v = amount(c.value);
        EXPECT_EQ(v.roundTo(c.decimals), amount(c.computed)) << c.value;
        const QString mask = c.decimals ? QStringLiteral("0.") + QString(c.decimals, u'0') : QStringLiteral("0");
        EXPECT_EQ(core::formatFloat(mask, v), QString::fromLatin1(c.shown)) << c.value;
    }
    // Products and quotients keep four decimals, halves to even.
    EXPECT_EQ(amount("0.0001") * amount("0.5"), amount("0"));
    EXPECT_EQ(amount("0.0003") * amount("0.5"), amount("0.0002"));
    EXPECT_EQ(amount("1") / amount("3"), amount("0.3333"));
    // Shown with every digit, grouped, beyond the 15 digits a double keeps.
    EXPECT_EQ(core::formatFloat(QStringLiteral("#,##0.0000"), amount("-99999999999999.9999")),
              QStringLiteral("-99.999.999.999.999,9999"));
}

} // namespace
