#pragma once
// The check that the statements read belong to the client, and the guard of
// every step from the statements towards the ledger.

#include "data/dataset.h"

#include <QStringList>

namespace kovra::money {

// The account check: which of the client's account fields (cl_smetka1 to
// cl_smetka3, cl_dep1 to cl_dep3, cl_tel1, cl_tel2, in this order) holds
// the account, 1 to 8; 0 for none. An account of 12 characters or less
// never matches.
int matchingAccountField(const QString& account, const QStringList& clientFields);

struct AccountCheck {
    int smetka_no = 0;   // the field the account caption matched
    bool ok = false;     // the caption and every header's account matched
};
// The caption's match, and whether every header of the statement tables has
// an account the client holds.
AccountCheck dali_odgovara_smetka(const QString& accountCaption, const data::Dataset& headers,
                                  const QStringList& clientFields);

// The guard of every step towards the ledger: false, after the message,
// when the check has not succeeded.
bool moze_ponatamu(const AccountCheck& check);
extern const char* const kAccountMismatch;

} // namespace kovra::money
