#pragma once
// Closing a payment line against a partner's open items: one open item put
// into the line (a double click in the ledger window's open-items panel),
// and the split of one payment line over several chosen open items, one
// part per item plus the rest. Pure rules; the ledger window writes the
// parts through the journal's lines (Dm1Journal::splitCurrentLine), and the
// bank statements call the same split.

#include "core/currency.h"
#include "core/errors.h"

#include <QDate>
#include <QString>

#include <optional>
#include <vector>

namespace kovra::ledger {

// An open item of one link key (Qotvoreni's row): its denar and currency
// balance; a receivable link is positive, a payable one negative.
struct OpenLink {
    QString vvrska;
    QString svaluta;
    QDate valuta;
    core::Currency saldo;
    core::Currency saldodev;
};

// The payment line as it stands.
struct PaymentLine {
    QString konto;
    QString vvrska;
    core::Currency dolguva, pobaruva, doleur, pobeur;
    bool receivableAccount = false;   // konto is a k120 of the pairs
    bool payableAccount = false;      // konto is a k220 of the pairs
};

// One part of a split: the link, currency and amounts it carries. The first
// part is the payment line itself; the others are new lines with the
// payment's account, partner and document.
struct LinePart {
    QString vvrska;
    QString svaluta;
    core::Currency amount;      // credit (customer payment) or debit (supplier payment)
    core::Currency amountCur;   // the currency amount beside it
};

struct PaymentSplit {
    bool credit = true;          // parts go into pobaruva/pobeur, else dolguva/doleur
    bool writesCurrency = false; // a currency voucher: the currency amounts are written
    std::vector<LinePart> parts;   // empty: nothing to split
};

class SplitRefused : public core::KovraError {
public:
    using core::KovraError::KovraError;
};

// The most open items one split takes.
constexpr int kMaxSplitItems = 100;

// The parts of `line` over `items` (in the panel's order, due date first).
// Refused (SplitRefused, nothing to change) when the line already carries a
// link or more than kMaxSplitItems items are chosen. A line without
// amounts, or that is neither a credit on a receivable account nor a debit
// on a payable one, gives no parts.
PaymentSplit splitPayment(const PaymentLine& line, const std::vector<OpenLink>& items, bool currencyVoucher);

// One open item put into a line: the link and currency always; an amount
// only where the line has none yet (the open balance, as a payment of it).
struct AppliedItem {
    QString vvrska;
    QString svaluta;
    std::optional<core::Currency> dolguva, pobaruva, doleur, pobeur;
};
AppliedItem applyOpenItem(const PaymentLine& line, const OpenLink& item, bool currencyVoucher);

} // namespace kovra::ledger
