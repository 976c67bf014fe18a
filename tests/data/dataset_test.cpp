// Dataset behaviour on memory tables: events, guards, fields, navigation,
// filters, calculated and lookup fields.
#include "data/editcontext.h"
#include "data/memtable.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

using namespace kovra;
using namespace kovra::data;

namespace {

// Returns the table still closed, so that a test can attach handlers or add calculated fields
// before createTable() opens it.
std::unique_ptr<MemTable> items()
{
    auto t = std::make_unique<MemTable>();
    t->setObjectName(QStringLiteral("Mitems"));
    t->addFieldDef(QStringLiteral("id"), FieldType::Integer);
    t->addFieldDef(QStringLiteral("name"), FieldType::String, 20);
    t->addFieldDef(QStringLiteral("lot"), FieldType::String, 10);
    t->addFieldDef(QStringLiteral("kol"), FieldType::Float);
    t->addFieldDef(QStringLiteral("price"), FieldType::Currency);
    t->addFieldDef(QStringLiteral("data"), FieldType::Date);
    return t;
}

// Appends and posts one row and leaves the cursor on it. A null lot or an invalid date is skipped
// and the field stays null, while an empty lot is written as empty text; the locate and filter
// tests rely on that difference.
void add(MemTable& t, int id, const QString& name, const QString& lot, double kol, const QDate& date = {})
{
    t.append();
    t.fieldByName(QStringLiteral("id"))->setAsInteger(id);
    t.fieldByName(QStringLiteral("name"))->setAsString(name);
    if (!lot.isNull())
        t.fieldByName(QStringLiteral("lot"))->setAsString(lot);
    t.fieldByName(QStringLiteral("kol"))->setAsFloat(kol);
    if (date.isValid())
        t.fieldByName(QStringLiteral("data"))->setAsDate(date);
    t.post();
}

// Four rows chosen to differ where the tests look: the lot is L1, null, empty and L4, kol is 5, 0,
// 2 and -1, and the names begin with upper and lower case A. No price is set. The cursor ends on
// row 1, which many expectations start from.
std::unique_ptr<MemTable> filled()
{
    auto t = items();
    t->createTable();
    add(*t, 1, QStringLiteral("Apple"), QStringLiteral("L1"), 5, QDate(2024, 1, 10));
    add(*t, 2, QStringLiteral("apricot"), QString(), 0, QDate(2024, 2, 1));
    add(*t, 3, QStringLiteral("Banana"), QStringLiteral(""), 2, QDate(2024, 3, 5));
    add(*t, 4, QStringLiteral("Cherry"), QStringLiteral("L4"), -1, QDate(2023, 12, 31));
    t->first();
    return t;
}


// Writes down the name of each dataset event in the order they fire. The handlers keep a pointer
// to the recorder, so it must stay alive as long as the dataset can still fire.
struct Recorder {
    QStringList log;
    void attach(Dataset& ds)
    {
        // Builds one handler per event. The name is kept as a bare pointer, which is enough for
        // string literals, as they last for the whole program.
        auto rec = [this](const char* name) { return [this, name](Dataset&) { log << QLatin1String(name); }; };
        ds.beforeOpen = rec("beforeOpen");
        ds.afterOpen = rec("afterOpen");
        ds.beforeClose = rec("beforeClose");
        ds.afterClose = rec("afterClose");
        ds.beforeInsert = rec("beforeInsert");
        ds.afterInsert = rec("afterInsert");
        ds.beforeEdit = rec("beforeEdit");
        ds.afterEdit = rec("afterEdit");
        ds.beforePost = rec("beforePost");
        ds.afterPost = rec("afterPost");
        ds.beforeCancel = rec("beforeCancel");
        ds.afterCancel = rec("afterCancel");
        ds.beforeDelete = rec("beforeDelete");
        ds.afterDelete = rec("afterDelete");
        ds.beforeScroll = rec("beforeScroll");
        ds.afterScroll = rec("afterScroll");
        ds.onNewRecord = rec("onNewRecord");
    }
    // Hands over the log and leaves it empty, so each check sees just the events since the one
    // before.
    QStringList take() { return std::exchange(log, {}); }
};

TEST(Dataset, EventsFireInDelphiOrder)
{
    auto t = items();
    Recorder r;
    r.attach(*t);
    t->createTable();
    EXPECT_EQ(r.take(), (QStringList{"beforeOpen", "afterOpen"}));

    // onNewRecord comes before afterInsert, so defaults written there are in place when
    // afterInsert runs.
    t->append();
    EXPECT_EQ(r.take(), (QStringList{"beforeInsert", "beforeScroll", "onNewRecord", "afterInsert", "afterScroll"}));
    t->fieldByName("id")->setAsInteger(1);
    t->post();
    EXPECT_EQ(r.take(), (QStringList{"beforePost", "afterPost"}));

    t->edit();
    t->fieldByName("name")->setAsString("x");
    // Appending while an edit is pending posts it first.
    t->append();
    // The pending edit is posted completely, afterPost included, before the insert fires its first
    // event.
    EXPECT_EQ(r.take(), (QStringList{"beforeEdit", "afterEdit", "beforePost", "afterPost", "beforeInsert",
                                     "beforeScroll", "onNewRecord", "afterInsert", "afterScroll"}));
    // A new record nobody touched is dropped by a move, as in Delphi.
    t->first();
    EXPECT_EQ(r.take(), (QStringList{"beforeCancel", "afterCancel", "beforeScroll", "afterScroll"}));
    EXPECT_EQ(t->recordCount(), 1);

    t->edit();
    t->cancel();
    EXPECT_EQ(r.take(), (QStringList{"beforeEdit", "afterEdit", "beforeCancel", "afterCancel"}));

    t->remove();
    // The scroll events interleave with the delete events: beforeScroll follows beforeDelete, and
    // afterScroll comes last. They fire even though no row is left to move to.
    EXPECT_EQ(r.take(), (QStringList{"beforeDelete", "beforeScroll", "afterDelete", "afterScroll"}));
    EXPECT_TRUE(t->isEmpty());

    t->close();
    EXPECT_EQ(r.take(), (QStringList{"beforeClose", "afterClose"}));
}

// postUnit receives the whole post as a function and decides what to wrap around it. Both post
// events have to fall inside, so that what their handlers do belongs to the same unit as the
// stored row.
TEST(Dataset, PostUnitRunsTheWholePostWhoeverSendsIt)
{
    auto t = items();
    t->createTable();
    bool inside = false;
    QStringList seen;
    t->beforePost = [&](Dataset&) { seen << (inside ? "beforePost inside" : "beforePost outside"); };
    t->afterPost = [&](Dataset&) { seen << (inside ? "afterPost inside" : "afterPost outside"); };
    int units = 0;
    t->postUnit = [&](const std::function<void()>& post) {
        ++units;
        inside = true;
        post();
        inside = false;
    };
    t->append();
    t->fieldByName("id")->setAsInteger(1);
    t->post();   // from code
    t->edit();
    t->fieldByName("name")->setAsString("x");
    t->first();  // a move posts the pending edit, as a grid leaving the row does
    t->post();   // nothing pending: no unit
    // One unit for the new row and one for the edit posted by the move.
    EXPECT_EQ(units, 2);
    EXPECT_EQ(seen, (QStringList{"beforePost inside", "afterPost inside", "beforePost inside", "afterPost inside"}));
    EXPECT_EQ(t->fieldByName("name")->asString(), QStringLiteral("x"));
}

// An abort raised in a handler stops the operation without an exception reaching the caller, who
// has to ask lastOperationAborted() to find out.
TEST(Dataset, AbortSilentlyCancelsTheOperationAndReturnsNormally)
{
    auto t = filled();
    t->beforeDelete = [](Dataset& ds) {
        if (ds.fieldByName("id")->asInteger() == 1)
            ds.abortSilently();
    };
    t->remove();
    EXPECT_TRUE(t->lastOperationAborted());
    EXPECT_EQ(t->recordCount(), 4);

    // A refused post stays in edit state with the typed values.
    t->beforePost = [](Dataset& ds) {
        if (ds.fieldByName("kol")->asFloat() < 0)
            ds.abortSilently();
    };
    t->edit();
    t->fieldByName("kol")->setAsFloat(-3);
    t->post();
    EXPECT_TRUE(t->lastOperationAborted());
    EXPECT_EQ(t->state(), DatasetState::Edit);
    EXPECT_EQ(t->fieldByName("kol")->asFloat(), -3);
    t->cancel();
    // The value kol had before the edit, showing that the refused post stored nothing.
    EXPECT_EQ(t->fieldByName("kol")->asFloat(), 5);

    // The abort of an inner operation ends the outer one too: the append
    // never happens because the pending post was refused.
    t->edit();
    // The beforePost guard from above is still attached and refuses this value when append() tries
    // to post the row.
    t->fieldByName("kol")->setAsFloat(-1);
    t->append();
    EXPECT_TRUE(t->lastOperationAborted());
    EXPECT_EQ(t->state(), DatasetState::Edit);
    EXPECT_EQ(t->recordCount(), 4);
    t->cancel();

    // A guard on insert: nothing is added.
    t->beforeInsert = [](Dataset& ds) { ds.abortSilently(); };
    t->append();
    EXPECT_EQ(t->state(), DatasetState::Browse);
    EXPECT_EQ(t->recordCount(), 4);
    // The move succeeds and so clears the flag, which speaks for the latest operation only.
    t->next();
    EXPECT_FALSE(t->lastOperationAborted());

    // With no operation running there is nothing to abort, so the call is an error.
    EXPECT_THROW(t->abortSilently(), DatasetError);
}

TEST(Dataset, FieldChangeKnowsTheControlAndTheOldValue)
{
    auto t = filled();
    Field* name = t->fieldByName("name");
    Field* lot = t->fieldByName("lot");
    struct Seen { bool byControl; QVariant oldValue; QString value; };
    std::vector<Seen> seen;
    // Copies what the field reports while its handler runs, because changedByControl() is false
    // again once the change is over.
    name->onChange = [&](Field& f) {
        seen.push_back({f.changedByControl(), f.oldValue(), f.asString()});
        // A rule that writes another field: that change is not the operator's.
        f.dataset()->fieldByName("lot")->setAsString("R");
    };
    // Starts as true, so finding it false below proves that the handler ran and saw a change made
    // by code.
    bool lotByControl = true;
    lot->onChange = [&](Field& f) { lotByControl = f.changedByControl(); };

    // A control may write while the dataset is browsing: the call starts the edit itself. The
    // plain setters need edit() first.
    name->setValueFromControl(QStringLiteral("Typed"));
    EXPECT_EQ(t->state(), DatasetState::Edit);
    name->setAsString(QStringLiteral("Code"));
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_TRUE(seen[0].byControl);
    EXPECT_FALSE(seen[1].byControl);
    EXPECT_EQ(seen[0].oldValue.toString(), "Apple");
    EXPECT_EQ(seen[1].oldValue.toString(), "Apple");   // still the value before the edit
    EXPECT_EQ(seen[1].value, "Code");
    EXPECT_FALSE(lotByControl);
    EXPECT_FALSE(name->changedByControl());
    t->post();
    // Posting makes the new value the old one for the next edit.
    EXPECT_EQ(name->oldValue().toString(), "Code");

    // A handler that writes its own field runs again for that write.
    int calls = 0;
    // The comparison ends the recursion. "mixed" starts the first call, which writes "MIXED"; that
    // write starts a second call, which finds nothing left to change. Hence two calls.
    name->onChange = [&](Field& f) {
        ++calls;
        const QString upper = f.asString().toUpper();
        if (upper != f.asString())
            f.setAsString(upper);
    };
    t->edit();
    name->setAsString("mixed");
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(name->asString(), "MIXED");

    // Read-only columns refuse the operator, not the rules.
    lot->onChange = nullptr;
    lot->setReadOnly(true);
    EXPECT_THROW(lot->setValueFromControl("x"), DatasetError);
    lot->setAsString("y");
    EXPECT_EQ(lot->asString(), "y");
    t->cancel();
}

TEST(Dataset, RulesKeyedToTheSelectedFieldRunOnlyForIt)
{
    auto t = filled();
    // kol's rule writes price; price's rule writes name. Each runs only
    // while its own field is the selected one.
    int priceRuns = 0;
    t->fieldByName("kol")->onChange = [](Field& f) {
        // kol's rule doubles the quantity, so 7 gives a price of 14 when kol is the selected
        // field.
        if (isSelected(f))
            f.dataset()->fieldByName("price")->setAsCurrency(core::Currency::fromUnits(f.asInteger() * 2));
    };
    t->fieldByName("price")->onChange = [&](Field& f) {
        if (isSelected(f))
            ++priceRuns;
    };
    struct Case {
        const char* selected;
        bool kolRule;
    };
    // The empty name selects no field, and "KOL" shows that the selection ignores case.
    for (const Case c : {Case{"", false}, Case{"kol", true}, Case{"KOL", true}, Case{"price", false}, Case{"name", false}}) {
        SCOPED_TRACE(c.selected);
        setSelectedField(*t, QLatin1String(c.selected));
        t->first();
        t->edit();
        t->fieldByName("price")->clear();
        // Reset after the clear, so that only what the change of kol sets off is counted.
        priceRuns = 0;
        t->fieldByName("kol")->setAsInteger(7);
        // The price was cleared just before, so it is null exactly when kol's rule did not run.
        EXPECT_EQ(t->fieldByName("price")->isNull(), !c.kolRule);
        // the price written by kol's rule starts no rule of its own
        EXPECT_EQ(priceRuns, 0);
        t->cancel();
    }

    // Code writing as if typed into a column: the selection holds for the
    // scope only, and comes back after an exception too.
    setSelectedField(*t, QStringLiteral("name"));
    t->edit();
    {
        FieldSelection typed(*t, QStringLiteral("price"));
        t->fieldByName("price")->setAsCurrency(core::Currency::fromUnits(3));
        EXPECT_EQ(priceRuns, 1);
    }
    EXPECT_EQ(selectedField(*t), QStringLiteral("name"));
    try {
        // The guard's destructor restores the earlier selection while the exception unwinds,
        // before the catch block is entered.
        FieldSelection typed(*t, QStringLiteral("kol"));
        t->fieldByName("kol")->onValidate = [](Field&) { throw DatasetError("refused"); };
        t->fieldByName("kol")->setAsInteger(1);
    } catch (const DatasetError&) {
    }
    EXPECT_EQ(selectedField(*t), QStringLiteral("name"));
    t->cancel();

    // Kept while the dataset is closed.
    t->close();
    EXPECT_EQ(selectedField(*t), QStringLiteral("name"));
}

// The validator already reads the proposed value from the field. When it throws, the field goes
// back to what it held: 500 is refused and 5 is there again, with the edit still open for another
// try.
TEST(Dataset, ValidateRefusesAValue)
{
    auto t = filled();
    t->fieldByName("kol")->onValidate = [](Field& f) {
        if (f.asFloat() > 100)
            throw DatasetError("too much");
    };
    t->edit();
    EXPECT_THROW(t->fieldByName("kol")->setAsFloat(500), DatasetError);
    EXPECT_EQ(t->fieldByName("kol")->asFloat(), 5);
    t->fieldByName("kol")->setAsFloat(50);
    t->post();
    EXPECT_EQ(t->fieldByName("kol")->asFloat(), 50);
}

// fieldByName() throws for an unknown name, while findField() returns null and leaves the decision
// to the caller. Both ignore case.
TEST(Dataset, FieldAccessErrorsNameDatasetAndField)
{
    auto t = filled();
    try {
        t->fieldByName("nosuch");
        FAIL();
    } catch (const DatasetError& e) {
        EXPECT_TRUE(e.text().contains("Mitems"));
        EXPECT_TRUE(e.text().contains("nosuch"));
    }
    EXPECT_EQ(t->findField("NAME"), t->fieldByName("name"));
    EXPECT_EQ(t->findField("nosuch"), nullptr);
    EXPECT_THROW(t->fieldByName("name")->setAsString("x"), DatasetError);   // browse state
    t->edit();
    // The dataset is in edit state now, so it is the text that is refused: it is not a number.
    EXPECT_THROW(t->fieldByName("id")->setAsString("abc"), DatasetError);
    t->cancel();
}

TEST(Dataset, TypedConversions)
{
    auto t = items();
    t->createTable();
    t->append();
    // Text is read the way an operator types it: blanks around a number are ignored, "1.234,5" has
    // a dot for thousands and a comma for decimals, and dates put the day first.
    t->fieldByName("id")->setAsString(" 42 ");
    t->fieldByName("kol")->setAsString("1.234,5");
    t->fieldByName("price")->setAsString("10.12345");
    t->fieldByName("data")->setAsString("05-03-2024");
    // An invalid QVariant sets the field to null, which later reads as empty text.
    t->fieldByName("name")->setValue(QVariant());
    t->post();
    EXPECT_EQ(t->fieldByName("id")->asInteger(), 42);
    EXPECT_DOUBLE_EQ(t->fieldByName("kol")->asFloat(), 1234.5);
    EXPECT_EQ(t->fieldByName("price")->asCurrency().raw(), 101234);   // half to even at 4 decimals
    EXPECT_EQ(t->fieldByName("data")->asDate(), QDate(2024, 3, 5));
    EXPECT_EQ(t->fieldByName("data")->asString(), "05-03-2024");
    EXPECT_TRUE(t->fieldByName("name")->isNull());
    EXPECT_EQ(t->fieldByName("name")->asString(), "");
    // Without a format of its own the amount shows two decimals, though four are stored.
    EXPECT_EQ(t->fieldByName("price")->displayText(), "10,12");
    // The pattern is written with a comma for thousands and a dot for decimals; the output swaps
    // them, so 1234.5 becomes "1.234,500".
    t->fieldByName("kol")->setDisplayFormat("#,##0.000");
    EXPECT_EQ(t->fieldByName("kol")->displayText(), "1.234,500");
    t->fieldByName("data")->setDisplayFormat("dd/mm/yy");
    EXPECT_EQ(t->fieldByName("data")->displayText(), "05/03/24");
    EXPECT_EQ(t->fieldByName("kol")->alignment() & Qt::AlignRight, Qt::AlignRight);
}

// currencyAt() reads an amount from any visible row without moving the cursor. The large amount
// has eighteen digits, more than a double can hold, so a detour through floating point would
// change it.
TEST(Dataset, AmountsOfAnyRowExactly)
{
    auto t = filled();
    // Row 3 gets no price and serves as the null case.
    for (const auto& [id, price] : {std::pair{1, "12.3456"}, {2, "-0.0001"}, {4, "99999999999999.9999"}}) {
        ASSERT_TRUE(t->locate("id", id));
        t->edit();
        t->fieldByName("price")->setAsCurrency(core::Currency::fromString(QLatin1String(price)));
        t->post();
    }
    const int price = t->fieldByName("price")->index();
    const int kol = t->fieldByName("kol")->index();
    auto money = [](const char* text) { return core::Currency::fromString(QLatin1String(text)); };
    struct Case {
        const char* what;
        int current;       // visible row the cursor is on
        bool editing;      // the current row's buffer holds 7.5
        bool onlyWithLot;  // filter: rows with a lot
        int row;
        int column;
        core::Currency expected;
    };
    // Rows are counted from 0, so row 3 is id 4. The filter drops the null lot of id 2 and the
    // empty one of id 3, which moves id 4 up to visible row 1. A null amount reads as zero.
    const Case cases[] = {
        {"another row", 0, false, false, 3, price, money("99999999999999.9999")},
        {"the current row", 0, false, false, 0, price, money("12.3456")},
        {"a negative amount", 0, false, false, 1, price, money("-0.0001")},
        {"a null amount", 0, false, false, 2, price, core::Currency()},
        {"the row being edited shows its buffer", 1, true, false, 1, price, money("7.5")},
        {"other rows beside the edited one", 1, true, false, 0, price, money("12.3456")},
        {"a filtered view counts visible rows", 0, false, true, 1, price, money("99999999999999.9999")},
        {"a float column", 0, false, false, 3, kol, money("-1")},
    };
    for (const Case& c : cases) {
        // The filter is set before the cursor, because setCurrentRow() counts visible rows.
        t->setFilterText(c.onlyWithLot ? QStringLiteral("lot<>''") : QString());
        t->setFiltered(c.onlyWithLot);
        t->setCurrentRow(c.current);
        if (c.editing) {
            t->edit();
            t->fieldByName("price")->setAsCurrency(money("7.5"));
        }
        EXPECT_EQ(t->currencyAt(c.row, c.column), c.expected) << c.what;
        if (c.editing)
            t->cancel();
    }
}

// Covers both ends of the four-digit years, a year below 1000 and a leap day. Each date sits in
// its own row and is read back by row number.
TEST(Dataset, DatesKeepEveryDigit)
{
    auto t = items();
    t->createTable();
    const QDate dates[] = {QDate(1, 1, 1), QDate(999, 12, 31), QDate(1900, 2, 28), QDate(2024, 2, 29),
                           QDate(2025, 10, 9), QDate(9999, 12, 31)};
    for (const QDate& d : dates)
        add(*t, 1, QStringLiteral("x"), QString(), 0, d);
    const int data = t->fieldByName("data")->index();
    for (int i = 0; i < int(std::size(dates)); ++i)
        EXPECT_EQ(t->valueAt(i, data).toDate(), dates[i]) << dates[i].toString(Qt::ISODate).toStdString();
}

// Rows stored after the store was emptied go where earlier rows were
// (and, past a few megabytes, into huge-page chunks): every round must read
// back exactly its own rows, whatever the sizes before it.
TEST(Dataset, RowsAfterEmptyingAreTheirOwn)
{
    MemTable t;
    t.addFieldDef(QStringLiteral("id"), FieldType::Integer);
    t.addFieldDef(QStringLiteral("text"), FieldType::Memo);
    t.createTable();
    struct Round {
        int rows;
        int length;
    };
    // Large and small rounds alternate, so that a round lands on memory used by both longer and
    // shorter rows. The first holds six million characters, the third two texts of 3,145,728
    // characters each, and the fifth a single empty text.
    const Round rounds[] = {{3000, 2000}, {10, 10}, {2, 3 << 20}, {5000, 1500}, {1, 0}, {4000, 1800}};
    auto text = [](int round, int row, int length) {
        // The letter depends on the round as well as the row: row 0 is 'a' in round 0 and 'h' in
        // round 1. Text left over from an earlier round therefore shows up as wrong.
        return QString(length, QChar(u'a' + (round * 7 + row) % 26));
    };
    for (int r = 0; r < int(std::size(rounds)); ++r) {
        t.emptyTable();
        for (int i = 0; i < rounds[r].rows; ++i) {
            t.append();
            t.fieldByName("id")->setAsInteger(i);
            t.fieldByName("text")->setAsString(text(r, i, rounds[r].length));
            t.post();
        }
        ASSERT_EQ(t.recordCount(), rounds[r].rows) << "round " << r;
        // Bad rows are counted rather than reported singly, so a failure gives one line and not
        // thousands.
        int wrong = 0;
        for (int i = 0; i < rounds[r].rows; ++i)
            wrong += t.valueAt(i, 0).toInt() != i || t.valueAt(i, 1).toString() != text(r, i, rounds[r].length);
        EXPECT_EQ(wrong, 0) << "round " << r;
    }
}

TEST(Dataset, NavigationBofEofAndBookmarks)
{
    auto t = filled();
    EXPECT_TRUE(t->bof());
    EXPECT_EQ(t->recNo(), 1);
    int seen = 0;
    // next() on the last row sets eof() and stays there, so the loop visits all four rows and ends
    // with the cursor still on a record.
    for (t->first(); !t->eof(); t->next())
        ++seen;
    EXPECT_EQ(seen, 4);
    EXPECT_EQ(t->recNo(), 4);   // stays on the last row
    t->prior();
    EXPECT_EQ(t->fieldByName("id")->asInteger(), 3);
    const auto b = t->bookmark();
    t->first();
    // moveBy() returns the distance really moved: from the first of four rows, three of the ten
    // asked for.
    EXPECT_EQ(t->moveBy(10), 3);
    EXPECT_TRUE(t->eof());
    t->gotoBookmark(b);
    EXPECT_EQ(t->fieldByName("id")->asInteger(), 3);
    t->setRecNo(2);
    EXPECT_EQ(t->fieldByName("id")->asInteger(), 2);
    // Inserting before the current row keeps bookmarks pointing at their rows.
    t->insert();
    t->fieldByName("id")->setAsInteger(9);
    t->post();
    EXPECT_EQ(t->recNo(), 2);
    EXPECT_TRUE(t->bookmarkValid(b));
    t->gotoBookmark(b);
    EXPECT_EQ(t->fieldByName("id")->asInteger(), 3);
    t->remove();
    // A bookmark dies with its row. bookmarkValid() is the way to ask first, as going to a dead
    // one throws.
    EXPECT_FALSE(t->bookmarkValid(b));
    EXPECT_THROW(t->gotoBookmark(b), DatasetError);
}

TEST(Dataset, LocateOptions)
{
    auto t = filled();
    struct Case { QString fields; QVariant values; LocateOptions opts; int expectId; };
    // An expectId of 0 means not found. "Ap" as a partial key finds Apple and "ap" finds apricot;
    // ignoring case both match, and the earlier row wins. The text "2" is compared with kol as a
    // number, and an invalid value finds the null lot of id 2, not the empty text of id 3.
    const std::vector<Case> cases = {
        {"name", "Banana", {}, 3},
        {"name", "banana", {}, 0},
        {"name", "banana", LocateOption::CaseInsensitive, 3},
        {"name", "Ap", {}, 0},
        {"name", "Ap", LocateOption::PartialKey, 1},
        {"name", "ap", LocateOption::PartialKey, 2},
        {"name", "ap", LocateOptions(LocateOption::PartialKey) | LocateOption::CaseInsensitive, 1},
        {"id;lot", QVariantList{4, "L4"}, {}, 4},
        {"id;lot", QVariantList{4, "L1"}, {}, 0},
        {"kol", "2", {}, 3},
        {"data", QDate(2024, 2, 1), {}, 2},
        {"lot", QVariant(), {}, 2},
    };
    for (const Case& c : cases) {
        // Starting on the last row shows that the search covers the rows before the cursor. A miss
        // must leave the cursor where it was, hence id 4 below.
        t->last();
        const bool found = t->locate(c.fields, c.values, c.opts);
        EXPECT_EQ(found, c.expectId != 0) << c.fields.toStdString() << " " << c.values.toString().toStdString();
        EXPECT_EQ(t->fieldByName("id")->asInteger(), c.expectId ? c.expectId : 4);
    }
    t->last();
    EXPECT_EQ(t->lookup("id", 3, "name").toString(), "Banana");
    // Several result fields come back as a list in the order asked for, and a key that is not
    // found gives an invalid value.
    EXPECT_EQ(t->lookup("id", 3, "name;kol").toList(), (QVariantList{"Banana", 2.0}));
    EXPECT_FALSE(t->lookup("id", 99, "name").isValid());
    EXPECT_EQ(t->fieldByName("id")->asInteger(), 4);   // lookup does not move
}

// The key hash lookup keeps is carried on over rows appended since, and
// built afresh after any other change of the rows.
TEST(Dataset, LookupFollowsAppendsAndOtherChanges)
{
    auto t = filled();
    EXPECT_EQ(t->lookup("name", "Apple", "id").toInt(), 1);   // the hash built
    add(*t, 5, QStringLiteral("Date"), QStringLiteral("L5"), 1);
    add(*t, 6, QStringLiteral("Apple"), QStringLiteral("L6"), 1);   // a second "Apple": the first still wins
    EXPECT_EQ(t->lookup("name", "Date", "id").toInt(), 5);
    EXPECT_EQ(t->lookup("name", "Apple", "id").toInt(), 1);
    // With both fields in the key the second Apple can be told from the first.
    EXPECT_EQ(t->lookup("name;lot", QVariantList{"Apple", "L6"}, "id").toInt(), 6);

    t->first();   // an edit of an earlier row
    t->edit();
    t->fieldByName("name")->setAsString(QStringLiteral("Fig"));
    t->post();
    EXPECT_EQ(t->lookup("name", "Fig", "id").toInt(), 1);
    // Row 1 no longer carries the name, so the second Apple is now the first match.
    EXPECT_EQ(t->lookup("name", "Apple", "id").toInt(), 6);

    t->append();   // an append given up leaves no row behind
    t->fieldByName("name")->setAsString(QStringLiteral("Grape"));
    t->cancel();
    add(*t, 7, QStringLiteral("Kiwi"), QString(), 1);
    // The row given up must leave no key behind, although a later append has since been posted in
    // its place.
    EXPECT_FALSE(t->lookup("name", "Grape", "id").isValid());
    EXPECT_EQ(t->lookup("name", "Kiwi", "id").toInt(), 7);

    ASSERT_TRUE(t->locate("id", 5));   // a delete
    t->remove();
    EXPECT_FALSE(t->lookup("name", "Date", "id").isValid());
    // Kiwi moved up by one row when id 5 went. A key still tied to the old position would find the
    // wrong row or none.
    EXPECT_EQ(t->lookup("name", "Kiwi", "id").toInt(), 7);

    t->first();   // a row put before the first, not at the end: it wins now
    t->insert();
    t->fieldByName("id")->setAsInteger(8);
    t->fieldByName("name")->setAsString(QStringLiteral("Kiwi"));
    t->post();
    // The first row in table order wins, not the one stored first, so id 8 hides id 7.
    EXPECT_EQ(t->lookup("name", "Kiwi", "id").toInt(), 8);
}

TEST(Dataset, FilterTextAndPredicate)
{
    auto t = filled();
    struct Case { QString text; QList<int> ids; };
    // A null lot does not satisfy lot<>'', so id 2 drops out along with the empty lot of id 3. In
    // kol*2-1 > 3, a kol of 5 gives 9 and passes, while 2 gives exactly 3 and fails. The date text
    // is read day first and compared as a date, and a doubled quote stands for one quote.
    const std::vector<Case> cases = {
        {"(lot<>'') and (kol>0)", {1}},
        {"kol>=0", {1, 2, 3}},
        {"not (kol>0)", {2, 4}},
        {"name='Banana' or id=4", {3, 4}},
        {"lot is null", {2}},
        {"kol*2-1 > 3", {1}},
        {"data < '01-01-2024'", {4}},
        {"[name] <> 'it''s'", {1, 2, 3, 4}},
    };
    // Collects the ids of the visible rows by position, without moving the cursor.
    auto ids = [&] {
        QList<int> out;
        for (int r = 0; r < t->rowCount(); ++r)
            out << t->valueAt(r, t->fieldByName("id")->index()).toInt();
        return out;
    };
    t->setFiltered(true);
    for (const Case& c : cases) {
        t->setFilterText(c.text);
        EXPECT_EQ(ids(), c.ids) << c.text.toStdString();
    }
    // An unfinished expression and text after a complete one are both refused when the filter is
    // set, not when rows are tested.
    EXPECT_THROW(t->setFilterText("kol >"), DatasetError);
    EXPECT_THROW(t->setFilterText("kol > 1; drop"), DatasetError);

    // The predicate takes the place of the filter text and reads the fields of the row being
    // tested. Ignoring case, it keeps Apple and apricot.
    t->setFilter([](const Dataset& ds) { return ds.fieldByName("name")->asString().startsWith("A", Qt::CaseInsensitive); });
    EXPECT_EQ(ids(), (QList<int>{1, 2}));
    EXPECT_EQ(t->recordCount(), 2);
    // A row edited out of the filter stays until the filter is applied again.
    t->first();
    t->edit();
    t->fieldByName("name")->setAsString("Zed");
    t->post();
    EXPECT_EQ(t->recordCount(), 2);
    t->setFiltered(false);
    EXPECT_EQ(t->recordCount(), 4);
    // Switching the filter off and on tests the rows anew, and now Zed drops out.
    t->setFiltered(true);
    EXPECT_EQ(ids(), (QList<int>{2}));
}

TEST(Dataset, CalculatedAndLookupFields)
{
    // Declared before the table that looks things up in it, so it is destroyed after it: the
    // lookup field is given a plain pointer.
    auto groups = std::make_unique<MemTable>();
    groups->addFieldDef("code", FieldType::String, 5);
    groups->addFieldDef("title", FieldType::String, 30);
    groups->createTable();
    for (auto [code, title] : {std::pair{"L1", "First lot"}, std::pair{"L4", "Fourth lot"}}) {
        groups->append();
        groups->fieldByName("code")->setAsString(code);
        groups->fieldByName("title")->setAsString(title);
        groups->post();
    }

    auto t = items();
    t->addCalculatedField("double_kol", FieldType::Float);
    // The row's lot is searched for in the code column of groups, and the title found there
    // becomes the field's value.
    t->addLookupField("lot_title", FieldType::String, 30, "lot", groups.get(), "code", "title");
    int calcs = 0;
    t->onCalcFields = [&](Dataset& ds) {
        ++calcs;
        ds.fieldByName("double_kol")->setAsFloat(ds.fieldByName("kol")->asFloat() * 2);
    };
    t->createTable();
    add(*t, 1, "a", "L1", 5);
    add(*t, 2, "b", "L9", 1.5);
    add(*t, 3, "c", "L4", 2);
    t->first();
    EXPECT_EQ(t->fieldByName("double_kol")->asFloat(), 10);
    EXPECT_EQ(t->fieldByName("lot_title")->asString(), "First lot");
    const int calc = t->fieldByName("double_kol")->index();
    const int look = t->fieldByName("lot_title")->index();
    // Calculated for a row the cursor is not on: 1.5 doubled gives 3.
    EXPECT_EQ(t->valueAt(1, calc).toDouble(), 3);
    // No group has the code L9, and a lookup without a match is null, not an error.
    EXPECT_TRUE(t->valueAt(1, look).isNull());
    EXPECT_EQ(t->displayTextAt(2, look), "Fourth lot");
    // While editing, the calculation follows the typed values.
    t->edit();
    t->fieldByName("kol")->setAsFloat(7);
    EXPECT_EQ(t->fieldByName("double_kol")->asFloat(), 14);
    t->fieldByName("lot")->setAsString("L4");
    EXPECT_EQ(t->fieldByName("lot_title")->asString(), "Fourth lot");
    t->post();
    // The same kind of write that onCalcFields makes is refused when it comes from outside the
    // handler.
    EXPECT_THROW(t->fieldByName("double_kol")->setAsFloat(1), DatasetError);
    EXPECT_GT(calcs, 0);
    // Declared fields survive a reopen with their handlers.
    t->fieldByName("kol")->setDisplayFormat("0.0");
    t->close();
    t->open();
    EXPECT_EQ(t->fieldByName("kol")->displayFormat(), "0.0");
    EXPECT_NE(t->findField("double_kol"), nullptr);
}

TEST(Dataset, DisableControlsGivesOneRefresh)
{
    auto t = filled();
    QSignalSpy resets(t.get(), &Dataset::rowsReset);
    QSignalSpy moves(t.get(), &Dataset::currentChanged);
    t->disableControls();
    // The calls are counted, so two disables need two enables before the controls hear anything.
    t->disableControls();
    // Moves and posts four times in silence and ends on the last row.
    for (t->first(); !t->eof(); t->next()) {
        t->edit();
        t->fieldByName("kol")->setAsFloat(1);
        t->post();
    }
    t->enableControls();
    EXPECT_EQ(resets.count(), 0);
    EXPECT_TRUE(t->controlsDisabled());
    t->enableControls();
    // A single reset stands for everything that happened meanwhile, and the moves are not reported
    // one by one.
    EXPECT_EQ(resets.count(), 1);
    EXPECT_EQ(moves.count(), 0);
    t->next();
    EXPECT_EQ(moves.count(), 0);   // already at the end
    t->first();
    EXPECT_EQ(moves.count(), 1);
}

// Watches through a DataSource, which passes the dataset's row signals on to the controls.
TEST(Dataset, ControlsSeeRowsAndTheEditBuffer)
{
    auto t = filled();
    DataSource src(t.get());
    QSignalSpy inserted(&src, &DataSource::rowInserted);
    QSignalSpy changed(&src, &DataSource::rowChanged);
    QSignalSpy removed(&src, &DataSource::rowRemoved);
    const int name = t->fieldByName("name")->index();
    t->setCurrentRow(2);
    EXPECT_EQ(t->fieldByName("id")->asInteger(), 3);
    t->edit();
    t->fieldByName("name")->setAsString("Typed");
    // For the row being edited, valueAt() gives the value not yet posted; after cancel() it gives
    // the stored one again.
    EXPECT_EQ(t->valueAt(2, name).toString(), "Typed");
    EXPECT_GE(changed.count(), 1);
    t->cancel();
    EXPECT_EQ(t->valueAt(2, name).toString(), "Banana");
    t->insert();
    // The new row is announced at the cursor's position and counted before it is posted, so the
    // controls can show it at once. Cancelling takes it away again with its own signal.
    EXPECT_EQ(inserted.count(), 1);
    EXPECT_EQ(inserted.first().first().toInt(), 2);
    EXPECT_EQ(t->rowCount(), 5);
    t->cancel();
    EXPECT_EQ(removed.count(), 1);
    EXPECT_EQ(t->rowCount(), 4);
    src.setEnabled(false);
    // Counted after the source is switched off. The edit and post below go through in the dataset,
    // but the source passes nothing on.
    const int before = int(changed.count());
    t->edit();
    t->fieldByName("name")->setAsString("Quiet");
    t->post();
    EXPECT_EQ(changed.count(), before);
}

} // namespace
