#pragma once
// The proposal of a supplier invoice's debit side (input VAT, expense or
// stock, an optional class-9 pair) from how the same supplier's recent
// invoices on the same payable account were booked.

#include <QString>

namespace kovra::ledger {

class Dm1Journal;

struct AutofillAccounts {
    QString V;    // input VAT
    QString X;    // expense
    QString S;    // stock
    QString N;    // expense without VAT
    QString P1;   // class-9 pair, debit
    QString P2;   // class-9 pair, credit
    // "130->V 4->X  40->N", the status-bar text of the proposal.
    QString statusText() const;
    bool proposes() const { return (!V.isEmpty() && (!X.isEmpty() || !S.isEmpty())) || !N.isEmpty(); }
};

// VAT contained in a gross amount at 18 %, whole units, halves to even.
qint64 vatOfGross(qint64 gross);

// Reads the supplier's invoices of the last 150 days and works out the accounts.
AutofillAccounts autofillAccounts(Dm1Journal& dm, const QString& konto220, const QString& cfirma);

// Writes the proposal into the open voucher: with vid 1 new lines are
// appended, with vid 0 the current (empty) line takes the first one; a new
// empty line is left open for typing. Returns the accounts it found.
AutofillAccounts Aktiviraj_autofill2(Dm1Journal& dm, qint64 izn220, int vid, const QString& konto220,
                                     const QString& prencfirma, const QString& prenopis);

} // namespace kovra::ledger
