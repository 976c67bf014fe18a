#pragma once
// Addressing a voucher by its number in the journal's datasets, as every
// area that posts does before it writes (the writing itself goes through
// ledger::PostingService, ledger/journal/posting.h).

#include <QString>

namespace kovra::ledger {

class Dm1Journal;

// Makes voucher `nalog` ("SS-NNNN" or "SSS-NNNN") current: the group (first
// character) found goes into the session record's grupa_kn, the subgroup
// (the characters before the dash) into podgrupa_kn, which re-scopes the
// headers; the voucher found becomes the current header with maxred its
// highest line number. Returns 0 (no dash at the third or fourth place, or
// no such group), 1 (no such subgroup), 2 (no such voucher) or 3 (current).
int postavi_nalog(Dm1Journal& journal, const QString& nalog);

} // namespace kovra::ledger
