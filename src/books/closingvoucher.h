#pragma once
// The closing voucher of account classes 4 and 7 ("Креирај налог за
// затварање на 4 и 7"): written into the empty voucher open in the ledger
// window, it closes every cost account (class 4) and every revenue account
// (class 7) of the client-year up to a date, carries the balances over 4900
// and 7900, and books the result: a profit with its profit tax into 8000,
// 2330, 8200 and 9510, a loss into 8010, 8210 and 9610. Optionally it first
// books into 6694 and 7010 the part of the 669 accounts' credit turnover
// that matches the ratio of credit to debit turnover of the 663 accounts.
// Amounts are whole denars (sums rounded half to even); no currency amount
// is written. The lines are one unit of the journal: stored together or
// not at all (a locked year or voucher leaves the voucher as it was).

#include <QDate>
#include <QString>

namespace kovra::ledger {
class Dm1Journal;
}

namespace kovra::books {

struct ClosingOptions {
    QDate until;             // "За книжења до дата": the last date summed, the lines' date
    bool close663 = false;   // "Затворање на 663"
    bool minus664 = false;   // "од 663 минусирај  664 "
};

enum class ClosingResult {
    Written,           // the lines are stored
    NotEmpty,          // "Потребно е претходно да отворите празен налог."
    Refused,           // the voucher may not be changed; nothing written
    MissingAccounts,   // an account the closing writes is not in the chart; nothing written
};

// The message of a refusal (empty when written).
QString closingMessage(ClosingResult result);

struct ClosingOutcome {
    ClosingResult result = ClosingResult::Written;
    // What the operator is told: closingMessage, or for MissingAccounts the
    // accounts the chart lacks.
    QString message;
};

// The profit-tax rate in percent: the setting books.profit_tax_rate, 10
// unless set; a setting that is no amount is a core::KovraError.
QString profitTaxSetting();

// Writes the closing lines into the journal's open voucher. The voucher
// must be empty: at most one line and header totals of 0 in whole units.
// Every account of the lines (4900, 7900, the result accounts, ...) must be
// in the client's chart: otherwise nothing is written, since a line on a
// missing account would be dropped and leave the closing half done.
ClosingOutcome writeClosingVoucher(ledger::Dm1Journal& journal, const ClosingOptions& options);

} // namespace kovra::books
