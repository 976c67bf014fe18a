#pragma once
// Compensations of the page "120-220": a partner's receivables settled
// against the payables to the same partner up to the smaller of the two
// totals. The proposal is the open-items engine's compensation output
// (MFtemp, one row per position: the receivable document and amount beside
// the payable one); the posting turns those rows into lines of the voucher
// open in the ledger window: each compensated receivable credited, each
// compensated payable debited, linked to its document, so that the open
// items close by the compensated parts.

#include "books/partneroverviews.h"

#include <QDate>
#include <QString>

#include <functional>

namespace kovra::ledger {
class Dm1Journal;
class Dm1OpenItems;
}

namespace kovra::books {

class Dm1Books;

// "Предлог за компензација": the engine over the page's choices with the
// compensation output and the 12../22.. accounts folded into one group per
// side; QMFtemp1 reopened over the rows. The number of rows.
int compensationProposal(ledger::Dm1OpenItems& dm, const data::Session& session, const PageChoices& c,
                         const std::function<void(const QString&)>& status = {});

// What a posting came to.
enum class CompensationPosting {
    Posted,            // every line stored
    NoPermission,      // "Потребна е дозвола за манипулации на цел документ"
    NoProposal,        // "Изработете ги компензациите"
    Refused,           // the voucher may not be changed (the journal's status says why)
};
// The status-bar text of a result (empty when posted).
QString compensationMessage(CompensationPosting result);

// "Контирај комензации во тековен налог": one line per compensated document
// side of the rows in MFtemp, dated `date`, into the journal's open voucher
// as one unit (all lines or none), the header totals repaired after.
// `proposalRows`: the rows are the last proposal's (the page's overviews
// since have not replaced them); anything else posts nothing.
CompensationPosting postCompensations(ledger::Dm1Journal& journal, ledger::Dm1OpenItems& dm, const QDate& date,
                                      bool proposalRows);

// "Листа на книжени компензации": Qfin_komp of `books` opened over the
// session's client-year from `from` to `to`; the number of lines.
int postedCompensations(Dm1Books& books, const data::Session& session, const QDate& from, const QDate& to);

} // namespace kovra::books
