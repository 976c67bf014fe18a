#pragma once
// Partner balances of one side of the account pairs, folded into the shared
// open-items table (DM1's MFtemp): one row per partner and currency run with
// the receivable balance saldo120 and the payable balance saldo220 in denars,
// read per partner through QMQftsum1. The payment plan shows the suppliers'
// obligations from it; the compensation lists read both sides.

#include "core/currency.h"
#include "data/session.h"

#include <QDate>

#include <functional>

namespace kovra::data {
class Connection;
class Dataset;
}
namespace kovra::ledger {
class Dm1OpenItems;
class Dm1Ledger;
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

// The payment plan's suppliers: their obligations folded per partner up to
// the end of the session's year (natural persons only, or firms only).
int refreshPayables(ledger::Dm1OpenItems& dm, const data::Session& session, bool naturalPersons,
                    const std::function<void(const QString&)>& status = {});

// A supplier picked in the payment plan: made the current partner of DM1 and
// its unpaid invoices up to the end of the year put into QMFtemp1. The
// engine's refusal comes back as its message (empty when the invoices are
// in).
QString openPayableInvoices(ledger::Dm1OpenItems& dm, ledger::Dm1Ledger& ledger, data::Connection& conn,
                            const data::Session& session, int firma, bool naturalPersons);

// The invoices selected in the payment plan's invoice grid (rows of
// QMFtemp1): their obligations summed and their numbers, each after a blank,
// in the order of selection.
struct SelectedInvoices {
    core::Currency sum;
    QString numbers;
};
SelectedInvoices selectedInvoices(const data::Dataset& invoices, const QList<int>& rows);

} // namespace kovra::money
