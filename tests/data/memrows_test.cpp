// Rows handed to a memory table whole: they start from the table's new-row
// values, read back as rows appended one by one would, run no editing
// event, and leave the table with its fields and calculated fields.

#include "data/memrows.h"
#include "data/memtable.h"

#include <gtest/gtest.h>

namespace kovra::data {
namespace {

using core::Currency;

class MemRowsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        t.addFieldDef("itemno", FieldType::String, 20);
        t.addFieldDef("kol", FieldType::Currency);
        t.addFieldDef("red", FieldType::Integer);
        t.addFieldDef("data", FieldType::Date);
        t.addFieldDef("tezina", FieldType::Currency);
        t.addCalculatedField("tkol", FieldType::Currency);
        t.onNewRecord = [](Dataset& ds) {
            ds.fieldByName("kol")->setAsCurrency(Currency());
            ds.fieldByName("tezina")->setAsCurrency(Currency::fromUnits(2));
        };
        t.beforePost = [this](Dataset&) { ++posts; };
        t.onCalcFields = [](Dataset& ds) {
            ds.fieldByName("tkol")->setAsCurrency(ds.fieldByName("kol")->asCurrency()
                                                  * ds.fieldByName("tezina")->asCurrency());
        };
        t.createTable();
        t.append();
        t.fieldByName("itemno")->setAsString("OLD");
        t.post();
        posts = 0;
    }

    MemTable t;
    int posts = 0;
};

TEST_F(MemRowsTest, RowsReplaceTheTableStartingFromTheNewRowValues)
{
    Field* const kolField = t.fieldByName("kol");
    MemRows rows(t);
    EXPECT_EQ(t.recordCount(), 1);   // the probe row is gone again
    const int itemno = rows.column(QLatin1StringView("itemno")), kol = rows.column(QLatin1StringView("KOL")),
              red = rows.column(QLatin1StringView("red")), data = rows.column(QLatin1StringView("data"));
    rows.set(itemno, QStringLiteral("Ш1"));
    rows.setAmount(kol, Currency::fromString(QStringLiteral("1.2345")));
    rows.set(red, 7);
    rows.set(data, QDate(2025, 3, 1));
    rows.appendRow();
    rows.set(itemno, QStringLiteral("A2"));   // everything else as a new row has it
    rows.appendRow();
    rows.moveInto(t);

    ASSERT_EQ(t.recordCount(), 2);
    EXPECT_EQ(posts, 0);
    EXPECT_EQ(t.fieldByName("kol"), kolField);   // the same fields
    EXPECT_EQ(t.recNo(), 1);
    EXPECT_EQ(t.fieldByName("itemno")->asString(), QStringLiteral("Ш1"));
    EXPECT_EQ(t.fieldByName("kol")->asCurrency(), Currency::fromString(QStringLiteral("1.2345")));
    EXPECT_EQ(t.fieldByName("red")->asInteger(), 7);
    EXPECT_EQ(t.fieldByName("data")->asDate(), QDate(2025, 3, 1));
    EXPECT_EQ(t.fieldByName("tkol")->asCurrency(), Currency::fromString(QStringLiteral("2.469")));
    t.next();
    EXPECT_EQ(t.fieldByName("itemno")->asString(), QStringLiteral("A2"));
    EXPECT_EQ(t.fieldByName("kol")->asCurrency(), Currency());
    EXPECT_FALSE(t.fieldByName("kol")->isNull());
    EXPECT_EQ(t.fieldByName("tezina")->asCurrency(), Currency::fromUnits(2));
    EXPECT_TRUE(t.fieldByName("red")->isNull());
    EXPECT_TRUE(t.fieldByName("data")->isNull());

    // The table goes on as before: a row appended the ordinary way.
    t.append();
    t.fieldByName("itemno")->setAsString("B3");
    t.post();
    EXPECT_EQ(t.recordCount(), 3);
    EXPECT_EQ(posts, 1);
}

TEST_F(MemRowsTest, UnknownColumnOrBadValueIsRefused)
{
    MemRows rows(t);
    EXPECT_THROW(rows.column(QLatin1StringView("nema")), DatasetError);
    EXPECT_THROW(rows.set(rows.column(QLatin1StringView("data")), QStringLiteral("not a date")), DatasetError);
    rows.moveInto(t);
    EXPECT_TRUE(t.isEmpty());
}

} // namespace
} // namespace kovra::data
