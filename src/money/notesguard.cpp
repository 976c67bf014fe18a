// The notes edit guard of DM3's money part: computed rows of the notes to the
// annual accounts change by hand only in groups 7, 8 and 9, and only while
// their lock is off.

#include "data/fields.h"
#include "money/dm3_money.h"

namespace kovra::money {

bool Dm3Money::dali_t(int grp) const
{
    switch (grp) {
    case 7:
        return t7;
    case 8:
        return t8;
    case 9:
        return t9;
    default:
        return true;
    }
}

void Dm3Money::setNotesLocks(bool on)
{
    t7 = t8 = t9 = on;
}

void Dm3Money::notesBeforeEdit(data::Dataset& notes) const
{
    if (data::F(notes, "vid")->asString() != QLatin1String("V") && dali_t(data::F(notes, "grp")->asInteger()))
        notes.abortSilently();
}

void Dm3Money::notesBeforeInsert(data::Dataset& notes) const
{
    if (dali_t(7))
        notes.abortSilently();
}

void Dm3Money::guardNotes(data::Dataset& notes)
{
    notes.beforeEdit = [this](data::Dataset& ds) { notesBeforeEdit(ds); };
    notes.beforeInsert = [this](data::Dataset& ds) { notesBeforeInsert(ds); };
}

} // namespace kovra::money
