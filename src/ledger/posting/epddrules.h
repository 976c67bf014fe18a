#pragma once
// The rules the advance income-tax returns' writers share: a line's VAT,
// the next number of a client-year's returns and a return's totals.

#include "data/connection.h"
#include "data/session.h"

namespace kovra::ledger {

// The VAT of a line: gross × rate ÷ 100 in whole denars, halves to even.
qint64 epddVat(qint64 gross, int isddv);

// Inside a transaction of the runner: the next number of the client-year's
// returns, claimed (the series' lock row held to the commit).
int claimEpddNumber(data::Connection& c, const data::Session& s);

// Inside a transaction: the return `idepdd1`'s neto, bruto and pdd become
// the sums of its lines.
void writeEpddTotals(data::Connection& c, const QVariant& idepdd1);

} // namespace kovra::ledger
