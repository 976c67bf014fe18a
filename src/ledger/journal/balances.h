#pragma once
// The journal's balances (gkniga_saldo): the lines' sums per client-year,
// account, currency, month, VAT month and opening voucher, which triggers on
// gkniga keep in the transaction that writes the lines (02_ledger_journal.sql).
// Here: summing them afresh from the lines, and comparing both.

#include "core/currency.h"
#include "data/connection.h"

#include <QString>

#include <array>
#include <vector>

namespace kovra::ledger {

// One key whose balance differs from the sum of its lines.
struct BalanceDifference {
    QString kcg, konto, svaluta;
    int ym = 0;          // year * 100 + month of the lines' date, 0 without a date
    int mes = 0;
    bool opening = false;
    std::array<core::Currency, 4> lines;      // dolguva, pobaruva, doleur, pobeur
    std::array<core::Currency, 4> balances;
};

// The keys of client-year `kcg` (every client-year when empty) where the
// balances and the lines differ, in key order; none when they agree.
std::vector<BalanceDifference> checkBalances(data::Connection& c, const QString& kcg = {});

// Sums the balances of client-year `kcg` (of every client-year there are
// lines or balances of, when empty) afresh from its lines, one client-year a
// transaction that holds its client-year row exclusively, so no line of it is
// written meanwhile. Returns the client-years rebuilt.
int rebuildBalances(data::Connection& c, const QString& kcg = {});

} // namespace kovra::ledger
