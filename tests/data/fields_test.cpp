// The field helpers of data/fields.h: what startEdit, put and putPosted do
// on a closed, empty, browsing and editing dataset, and that a guard's
// silent refusal stays silent through them.
#include "data/fields.h"
#include "data/memtable.h"

#include <gtest/gtest.h>

using namespace kovra;
using namespace kovra::data;

namespace {

// The state a Table is left in when its constructor returns. Editing and Inserting build on the
// posted row of OneRow, so they have a row behind the open record. Closed and Empty never get one.
enum class Shape { Closed, Empty, OneRow, Editing, Inserting };

// Names the shape in the failure trace of the looping tests. The return after the switch is
// reached only by a value outside the enumerators.
const char* shapeName(Shape s)
{
    switch (s) {
    case Shape::Closed: return "closed";
    case Shape::Empty: return "empty";
    case Shape::OneRow: return "one row";
    case Shape::Editing: return "editing";
    case Shape::Inserting: return "inserting";
    }
    return "";
}

// A table of one text, one number and one amount; its row holds "old", 7, 1.50.
struct Table {
    MemTable t;
    bool refuse = false;   // the guard: refuses every edit and insert silently

    // Builds the columns, posts the row if the shape has one, then moves the dataset into the
    // wanted state. The guard handlers go on last, so they take no part in this setup.
    explicit Table(Shape shape)
    {
        t.setObjectName(QStringLiteral("Mfields"));
        t.addFieldDef(QStringLiteral("name"), FieldType::String, 20);
        t.addFieldDef(QStringLiteral("qty"), FieldType::Integer);
        t.addFieldDef(QStringLiteral("price"), FieldType::Currency);
        t.createTable();
        if (shape != Shape::Empty && shape != Shape::Closed) {
            t.append();
            F(t, "name")->setAsString(QStringLiteral("old"));
            F(t, "qty")->setAsInteger(7);
            // Units are hundredths here: 150 is the amount 1.50.
            F(t, "price")->setAsCurrency(core::Currency::fromUnits(150));
            t.post();
        }
        if (shape == Shape::Editing)
            t.edit();
        if (shape == Shape::Inserting)
            t.append();
        if (shape == Shape::Closed)
            t.close();
        // The handler reads refuse each time it runs, so a test can switch the guard on or off
        // after construction. It captures this, so a Table must stay where it was built: a copy's
        // handler would still read the flag of the original.
        t.beforeEdit = [this](Dataset& ds) {
            if (refuse)
                ds.abortSilently();
        };
        // startEdit opens an insert on an empty table and an edit on a filled one, so the same
        // refusal has to sit on both events.
        t.beforeInsert = t.beforeEdit;
    }
};

// Takes each shape through the reads, two calls of startEdit, two puts and a post. The reads come
// first because startEdit gives the empty table a row.
TEST(DataFields, HelpersOnEachShapeOfDataset)
{
    struct Case {
        Shape shape;
        bool started;          // startEdit's answer
        DatasetState after;    // the state it leaves
        bool rows;             // hasRows
        QString name;          // text(.., "name")
        int qty;               // number(.., "qty")
        qint64 price;          // amount(.., "price") in hundredths
    };
    // Inserting has rows but reads as blank: the posted row makes hasRows true, while the current
    // record is the new one with nothing typed yet.
    const Case cases[] = {
        {Shape::Closed, false, DatasetState::Inactive, false, {}, 0, 0},
        // an empty table gets its first row, as edit() gives it
        {Shape::Empty, true, DatasetState::Insert, false, {}, 0, 0},
        {Shape::OneRow, true, DatasetState::Edit, true, QStringLiteral("old"), 7, 150},
        {Shape::Editing, true, DatasetState::Edit, true, QStringLiteral("old"), 7, 150},
        {Shape::Inserting, true, DatasetState::Insert, true, {}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(shapeName(c.shape));
        Table tb(c.shape);
        EXPECT_EQ(hasRows(tb.t), c.rows);
        EXPECT_EQ(text(tb.t, "name"), c.name);
        EXPECT_EQ(number(tb.t, "qty"), c.qty);
        EXPECT_EQ(amount(tb.t, "price").roundToUnits(), c.price);
        // The record count is asked only of an open dataset; a closed one counts as 0 on both
        // sides of the comparison.
        const int rowsBefore = tb.t.isActive() ? tb.t.recordCount() : 0;
        EXPECT_EQ(startEdit(tb.t), c.started);
        EXPECT_EQ(tb.t.state(), c.after);
        EXPECT_EQ(editing(tb.t), c.after == DatasetState::Edit || c.after == DatasetState::Insert);
        // a second call changes nothing: no new row, the same state
        EXPECT_EQ(startEdit(tb.t), c.started);
        EXPECT_EQ(tb.t.state(), c.after);
        const int rowsAfter = tb.t.isActive() ? tb.t.recordCount() : 0;
        // The row being inserted counts before it is posted: Empty goes from 0 to 1. Inserting had
        // its new row before the first count, so it stays level even after two calls.
        EXPECT_EQ(rowsAfter, rowsBefore + (c.shape == Shape::Empty ? 1 : 0));

        // put opens the edit itself when needed and answers as startEdit does, so on the closed
        // dataset it returns false and throws nothing.
        EXPECT_EQ(put(tb.t, "name", QStringLiteral("new")), c.started);
        EXPECT_EQ(put(tb.t, "price", core::Currency::fromUnits(275)), c.started);
        if (c.started) {
            tb.t.post();
            EXPECT_EQ(text(tb.t, "name"), QStringLiteral("new"));
            EXPECT_EQ(amount(tb.t, "price").roundToUnits(), 275);
        }
    }
}

TEST(DataFields, AnEditAlreadyOpenKeepsWhatWasTyped)
{
    for (Shape shape : {Shape::Editing, Shape::Inserting}) {
        SCOPED_TRACE(shapeName(shape));
        Table tb(shape);
        // Typed before put runs: if put began a new edit or another row, the 42 would be gone from
        // the current record.
        F(tb.t, "qty")->setAsInteger(42);
        tb.refuse = true;   // no new edit begins, so the guard is not asked
        EXPECT_TRUE(put(tb.t, "name", QStringLiteral("typed")));
        EXPECT_EQ(F(tb.t, "qty")->asInteger(), 42);
        EXPECT_EQ(F(tb.t, "name")->asString(), QStringLiteral("typed"));
    }
}

TEST(DataFields, ASilentRefusalStaysSilent)
{
    // The two shapes reach the guard by different events, Empty through beforeInsert and OneRow
    // through beforeEdit.
    for (Shape shape : {Shape::Empty, Shape::OneRow}) {
        SCOPED_TRACE(shapeName(shape));
        Table tb(shape);
        tb.refuse = true;
        // Also picks the expected values below: 0 rows means blank fields, 1 row means the stored
        // "old", 7 and 1.50.
        const int rows = tb.t.recordCount();
        EXPECT_FALSE(startEdit(tb.t));
        EXPECT_TRUE(tb.t.lastOperationAborted());
        EXPECT_EQ(tb.t.state(), DatasetState::Browse);
        // the write the helper keeps from happening: it would throw here
        EXPECT_THROW(F(tb.t, "name")->setAsString(QStringLiteral("new")), DatasetError);

        // Starts as true so that the false checked below can only come from put.
        bool written = true;
        EXPECT_NO_THROW(written = put(tb.t, "name", QStringLiteral("new")));
        EXPECT_FALSE(written);
        EXPECT_NO_THROW(written = put(tb.t, "price", core::Currency::fromUnits(999)));
        EXPECT_FALSE(written);
        EXPECT_NO_THROW(putPosted(tb.t, "qty", 99));
        EXPECT_EQ(tb.t.state(), DatasetState::Browse);
        EXPECT_EQ(tb.t.recordCount(), rows);
        EXPECT_EQ(text(tb.t, "name"), rows ? QStringLiteral("old") : QString());
        EXPECT_EQ(number(tb.t, "qty"), rows ? 7 : 0);
        EXPECT_EQ(amount(tb.t, "price").roundToUnits(), rows ? 150 : 0);

        // the guard lets it through again: the same calls write
        tb.refuse = false;
        // The empty table skips this part because putPosted makes no row; put further down does
        // insert one.
        if (rows) {
            putPosted(tb.t, "qty", 99);
            EXPECT_EQ(tb.t.state(), DatasetState::Browse);
            EXPECT_EQ(number(tb.t, "qty"), 99);
        }
        EXPECT_TRUE(put(tb.t, "name", QStringLiteral("new")));
        tb.t.post();
        EXPECT_EQ(text(tb.t, "name"), QStringLiteral("new"));
    }
}

TEST(DataFields, PutPostedNeedsARowAndCancelsARefusedPost)
{
    {
        Table tb(Shape::Empty);
        putPosted(tb.t, "name", QStringLiteral("new"));
        EXPECT_EQ(tb.t.recordCount(), 0) << "no row is made for the value";
        EXPECT_EQ(tb.t.state(), DatasetState::Browse);
    }
    Table tb(Shape::OneRow);
    // Here the edit is let through and the refusal comes at the post, with the new value already
    // in the field. putPosted has to cancel, or the dataset would stay in Edit showing "new".
    tb.t.beforePost = [](Dataset& ds) { ds.abortSilently(); };
    EXPECT_NO_THROW(putPosted(tb.t, "name", QStringLiteral("new")));
    EXPECT_EQ(tb.t.state(), DatasetState::Browse);
    EXPECT_EQ(text(tb.t, "name"), QStringLiteral("old"));
}

TEST(DataFields, AChangedAmountIsWrittenOnlyWhenItDiffers)
{
    Table tb(Shape::OneRow);
    int changes = 0;
    // Counts the writes that reach the field, which a look at its value could not show when the
    // same amount is written again.
    F(tb.t, "price")->onChange = [&changes](Field&) { ++changes; };
    ASSERT_TRUE(startEdit(tb.t));
    putChanged(tb.t, "price", core::Currency::fromUnits(150));
    EXPECT_EQ(changes, 0);
    putChanged(tb.t, "price", core::Currency::fromUnits(151));
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(amount(tb.t, "price").roundToUnits(), 151);
    F(tb.t, "price")->clear();
    // Reset after clear(), so that only what putChanged does to the null field is counted.
    changes = 0;
    // The amount given is zero and a blank field also reads as 0 through amount(), so comparing
    // amounts alone would skip this write and leave the null.
    putChanged(tb.t, "price", core::Currency());
    EXPECT_EQ(changes, 1) << "a null differs from every amount";
    EXPECT_FALSE(F(tb.t, "price")->isNull());
}

} // namespace
