#pragma once
// A partner or an account typed into a grid cell, resolved through the
// ledger's lookups: set at once, a pick list to choose from, or nothing.
// The lookups leave their hits in DM1.Qnajfir / DM1.Qnajkon for the pick
// lists and make what they find the current partner or account.

#include "ledger/dm1_ledger.h"
#include "ledger/masters/lookups.h"

#include <QString>

namespace kovra::money {

enum class Typed {
    Nothing,    // blank text
    Set,        // one partner or account: the cell takes it
    Stands,     // the account typed exists as typed
    Choose,     // several hits: the pick list
    NoChoice,   // no hit
};

struct TypedPartner {
    Typed result = Typed::Nothing;
    int firma = 0;
    QString message;   // the lookup's own message of a number that is no partner
};

struct TypedAccount {
    Typed result = Typed::Nothing;
    QString konto;
};

// A partner number typed sets that partner; a text with one hit sets it,
// with several gives the list. `activ` is the lowest activity level listed.
TypedPartner typedPartner(ledger::Lookups& look, const ledger::Dm1Ledger& dm1, const QString& text, int activ);

// Shorter than 4 characters: the list of any hits. Otherwise an account of
// exactly that number stands; else one hit sets it, several give the list.
TypedAccount typedAccount(ledger::Lookups& look, ledger::Dm1Ledger& dm1, const data::Session& session,
                          const QString& text);

} // namespace kovra::money
