#pragma once
// Partner balances of one side of the account pairs, folded into the shared
// open-items table (DM1's MFtemp): one row per partner and currency run with
// the receivable balance saldo120 and the payable balance saldo220 in denars,
// read per partner through QMQftsum1. The payment plan shows the suppliers'
// obligations from it; the compensation lists read both sides.

#include "data/session.h"

#include <QDate>

#include <functional>

namespace kovra::ledger {
class Dm1OpenItems;
}

namespace kovra::money {

enum class PartnerSide { Customers, Suppliers };

struct BalanceSettings {
    PartnerSide side = PartnerSide::Suppliers;
    bool naturalPersons = false;   // natural persons only (else firms only)
    QDate stateDate;               // lines up to this date
};

// Empties MFtemp, folds the partner balances of the session's client-year
// (ledger::foldBalances over the denar part: partners whose balances are
// both 0 are left out, the row's currency stays empty), then reopens
// QMQftsum1.
// `status` is told the progress. Returns the rows written.
int foldPartnerBalances(ledger::Dm1OpenItems& dm, const data::Session& session, const BalanceSettings& s,
                        const std::function<void(const QString&)>& status = {});

} // namespace kovra::money
