#pragma once
// Partner balances folded into the open-items table (DM1's MFtemp): the
// engine's partner balances per account and currency (predkalk2), one row
// per run of one currency and partner with the receivable balance saldo120
// (accounts of class 1) and the payable balance saldo220 (accounts of class
// 2, negated, so that a supplier's credit balance is positive). The payment
// plan, the compensation lists, the cumulative review and the
// reconciliation letters read their rows from it.

#include "data/session.h"
#include "ledger/openitems/openitems.h"

#include <QDate>
#include <QString>

#include <functional>

namespace kovra::ledger {

class Dm1OpenItems;

// How the balances are folded.
struct BalanceFold {
    bool keepZero = false;      // a partner whose two totals are 0 gets a row too
    bool latinNames = false;    // names, towns, addresses, kinds, regions in Latin letters (mb_en2)
    QString denarCurrency;      // svaluta of a row in the denar part
    QDate data2;                // the rows' data2 (none: left empty)
};

// Empties MFtemp, runs predkalk2 with `s` and folds its rows: the denar
// part reads the denar balances, the currency part the currency balances
// and keeps each currency in its own row (svaluta the currency). Returns
// the rows written; `status` hears the progress.
int foldBalances(Dm1OpenItems& dm, const data::Session& session, const OpenItemsSettings& s, const BalanceFold& fold,
                 const std::function<void(const QString&)>& status = {});

} // namespace kovra::ledger
