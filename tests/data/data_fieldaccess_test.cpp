// Field lookup by name and when calculated fields are worked out: the cheap
// paths the line-entry rules lean on must answer exactly as the plain ones.
#include "data/memtable.h"

#include <gtest/gtest.h>

using namespace kovra;
using namespace kovra::data;

namespace {

std::unique_ptr<MemTable> table(const QStringList& names)
{
    auto t = std::make_unique<MemTable>();
    t->setObjectName(QStringLiteral("Mnames"));
    for (const QString& n : names)
        t->addFieldDef(n, FieldType::Integer);
    return t;
}

} // namespace

TEST(DataFieldAccess, NamesAreFoundWhateverTheirCase)
{
    // Enough fields to make the table grow, and names that differ only in case
    // or in letters outside ASCII.
    QStringList names;
    for (int i = 0; i < 40; ++i)
        names << QStringLiteral("Col_%1").arg(i);
    names << QStringLiteral("Ünit") << QStringLiteral("сума") << QStringLiteral("ID");
    auto t = table(names);
    t->addCalculatedField(QStringLiteral("Total"), FieldType::Float);
    t->createTable();

    struct Case {
        QString asked;
        QString found;   // empty: not found
    };
    const Case cases[] = {
        {"col_0", "Col_0"},     {"COL_39", "Col_39"}, {"Col_17", "Col_17"}, {"id", "ID"},
        {"üNIT", "Ünit"},       {"СУМА", "сума"},     {"total", "Total"},   {"col_40", ""},
        {"col_1 ", ""},         {"", ""},             {"unit", ""},         {"Col17", ""},
    };
    for (const Case& c : cases) {
        const Field* byQString = t->findField(c.asked);
        const QByteArray latin1 = c.asked.toLatin1();
        const bool isLatin1 = QString::fromLatin1(latin1) == c.asked;
        if (c.found.isEmpty()) {
            EXPECT_EQ(byQString, nullptr) << c.asked.toStdString();
            EXPECT_THROW(t->fieldByName(c.asked), DatasetError);
            if (isLatin1) {
                EXPECT_EQ(t->findField(QLatin1StringView(latin1)), nullptr);
            }
            continue;
        }
        ASSERT_NE(byQString, nullptr) << c.asked.toStdString();
        EXPECT_EQ(byQString->name(), c.found);
        EXPECT_EQ(t->fieldByName(c.asked), byQString);
        if (isLatin1) {
            EXPECT_EQ(t->fieldByName(QLatin1StringView(latin1)), byQString) << c.asked.toStdString();
        }
    }
}

TEST(DataFieldAccess, LookupFollowsFieldsAddedAndReopened)
{
    auto t = table({QStringLiteral("a")});
    EXPECT_EQ(t->findField(QStringLiteral("b")), nullptr);
    t->addFieldDef(QStringLiteral("b"), FieldType::String, 5);
    t->createTable();
    Field* b = t->findField(QStringLiteral("B"));
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->index(), 1);
    t->close();
    t->addCalculatedField(QStringLiteral("c"), FieldType::Integer);
    t->open();
    EXPECT_EQ(t->findField(QStringLiteral("b")), b);   // the same field object across the reopen
    EXPECT_EQ(t->fieldByName(QStringLiteral("C"))->kind(), FieldKind::Calculated);
}

TEST(DataFieldAccess, AChangeWithFollowUpChangesCalculatesOnce)
{
    auto t = table({QStringLiteral("qty"), QStringLiteral("price"), QStringLiteral("net")});
    t->addCalculatedField(QStringLiteral("total"), FieldType::Integer);
    t->createTable();
    int calcs = 0;
    t->onCalcFields = [&](Dataset& ds) {
        ++calcs;
        ds.fieldByName("total")->setAsInteger(ds.fieldByName("net")->asInteger() * 2);
    };
    QList<int> seenInHandler;
    // qty sets price, price sets net: one change by the caller, three stored values.
    t->fieldByName("qty")->onChange = [&](Field& f) {
        f.dataset()->fieldByName("price")->setAsInteger(f.asInteger() * 10);
    };
    t->fieldByName("price")->onChange = [&](Field& f) {
        f.dataset()->fieldByName("net")->setAsInteger(f.asInteger() + 1);
        // A handler reading the calculated field sees it up to date.
        seenInHandler << f.dataset()->fieldByName("total")->asInteger();
    };
    t->onNewRecord = [](Dataset& ds) {
        ds.fieldByName("qty")->setAsInteger(1);
        ds.fieldByName("net")->setAsInteger(5);
    };

    calcs = 0;
    t->append();
    EXPECT_EQ(calcs, 2);   // once for the reads in the handler, once after the new record
    EXPECT_EQ(t->fieldByName("total")->asInteger(), 10);
    EXPECT_EQ(seenInHandler, QList<int>{22});

    calcs = 0;
    t->fieldByName("qty")->setAsInteger(2);
    EXPECT_EQ(seenInHandler.last(), 42);
    EXPECT_EQ(t->fieldByName("total")->asInteger(), 42);
    EXPECT_EQ(calcs, 1);   // the handler's read; the end of the change finds it current

    calcs = 0;
    t->fieldByName("net")->setAsInteger(7);   // no handler reads it: calculated at the end
    EXPECT_EQ(calcs, 1);
    EXPECT_EQ(t->fieldByName("total")->asInteger(), 14);
    EXPECT_EQ(calcs, 1);
    t->post();
    EXPECT_EQ(t->fieldByName("total")->asInteger(), 14);
}

TEST(DataFieldAccess, AFailingCalculationInANewRecordDropsTheRow)
{
    auto t = table({QStringLiteral("qty")});
    t->addCalculatedField(QStringLiteral("total"), FieldType::Integer);
    t->onCalcFields = [](Dataset& ds) {
        if (ds.fieldByName("qty")->asInteger() < 0)
            throw DatasetError(QStringLiteral("negative"));
    };
    t->onNewRecord = [](Dataset& ds) { ds.fieldByName("qty")->setAsInteger(-1); };
    t->createTable();
    EXPECT_THROW(t->append(), DatasetError);
    EXPECT_EQ(t->state(), DatasetState::Browse);
    EXPECT_EQ(t->recordCount(), 0);
}
