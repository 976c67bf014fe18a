// The notes edit guard: computed rows of notes groups 7 to 9 change by hand
// only until the statutory form has set its locks; computed rows of other
// groups never, typed rows ("V") always.

#include "data/fields.h"
#include "data/memtable.h"
#include "money/dm3_money.h"
#include "shell/dm1shell.h"
#include "support/testdb.h"

#include <gtest/gtest.h>

using namespace kovra;

namespace {

class NotesGuard : public ::testing::Test {
protected:
    void SetUp() override
    {
        notes.setObjectName(QStringLiteral("Qbeleski7"));
        notes.addFieldDef(QStringLiteral("vid"), data::FieldType::String, 1);
        notes.addFieldDef(QStringLiteral("grp"), data::FieldType::Integer);
        notes.addFieldDef(QStringLiteral("iznos1"), data::FieldType::Currency);
        notes.createTable();
        for (const auto& [vid, grp] : {std::pair{"", 7}, {"", 8}, {"", 9}, {"", 3}, {"V", 3}, {"V", 8}}) {
            notes.append();
            data::F(notes, "vid")->setAsString(QLatin1String(vid));
            data::F(notes, "grp")->setAsInteger(grp);
            notes.post();
        }
        money.guardNotes(notes);
    }
    // Whether an edit of the row of (vid, grp) is allowed.
    bool editable(const char* vid, int grp)
    {
        const bool found = notes.locate(QStringLiteral("vid;grp"), QVariantList{QLatin1String(vid), grp});
        EXPECT_TRUE(found);
        notes.edit();
        const bool allowed = !notes.lastOperationAborted() && notes.state() == data::DatasetState::Edit;
        notes.cancel();
        return allowed;
    }
    bool insertable()
    {
        notes.append();
        const bool allowed = !notes.lastOperationAborted() && notes.state() == data::DatasetState::Insert;
        notes.cancel();
        return allowed;
    }

    shell::Dm1Shell shell;
    money::Dm3Money money{test::db(), shell};
    data::MemTable notes;
};

TEST_F(NotesGuard, ComputedRowsOfGroups7To9ChangeOnlyUntilTheLocksAreSet)
{
    EXPECT_FALSE(money.dali_t(7));
    for (int grp : {7, 8, 9})
        EXPECT_TRUE(editable("", grp)) << grp;
    EXPECT_TRUE(insertable());

    money.setNotesLocks(true);   // the statutory form is activated
    for (int grp : {7, 8, 9})
        EXPECT_FALSE(editable("", grp)) << grp;
    EXPECT_FALSE(insertable());

    // One lock at a time: its group alone opens; inserts follow group 7's.
    money.t8 = false;
    EXPECT_TRUE(editable("", 8));
    EXPECT_FALSE(editable("", 7));
    EXPECT_FALSE(insertable());
    money.t7 = false;
    EXPECT_TRUE(insertable());
}

TEST_F(NotesGuard, OtherGroupsComputedRowsNeverChangeTypedRowsAlways)
{
    for (bool locked : {false, true}) {
        money.setNotesLocks(locked);
        EXPECT_FALSE(editable("", 3)) << locked;
        EXPECT_TRUE(editable("V", 3)) << locked;
        EXPECT_TRUE(editable("V", 8)) << locked;
    }
    EXPECT_TRUE(money.dali_t(0));
    EXPECT_TRUE(money.dali_t(10));
}

} // namespace
