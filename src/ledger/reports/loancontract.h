#pragma once
// The loan contract of a journal line that books a loan between the client
// and a partner: a credit on a "2620..." account (the partner lends to the
// client) or a debit on a "1620..." account (the client lends to the
// partner). The contract names the lender first and the borrower second;
// lines left empty print as lines to write on.

#include "core/currency.h"
#include "data/memtable.h"

#include <QDate>
#include <QString>

namespace kovra::ledger {

// One side of the contract.
struct LoanParty {
    QString name;       // fir_ime / cl_ime
    QString edb;        // tax number
    QString person;     // contact / manager
    QString personId;   // odgovoren / the manager's personal number
    QString place;
};

struct LoanLine {
    QString konto;
    int firma = 0;
    core::Currency dolguva;
    core::Currency pobaruva;
    QDate data;
};

// The line books a loan (Label42 shown): a partner, and a positive credit
// on "2620..." or a positive debit on "1620...", in whole units.
bool isLoanLine(const LoanLine& line);

// Empties `t` (the report form's header row) and fills its one row:
// color5 the year, color6 the line's date, the lender in opis1, color1,
// opis2, color2, color8 and the borrower in opis11, color3, opis3, color4,
// the amount in opis7 with thousands separators and no decimals, and ima2
// the side of the client's stamp (2 borrower, 1 lender) when `stamp`.
void fillLoanContract(data::MemTable& t, const LoanLine& line, const LoanParty& client, const LoanParty& partner,
                      int godina, bool stamp);

} // namespace kovra::ledger
