#pragma once
// Posting of the cash book: a preview of journal lines built from one sheet
// (each entry against its own account) or from every sheet of a month (one
// line per cost-kind account), written into the voucher the sheet carries by
// the ledger's posting service, which replaces the lines an earlier posting of
// the same sheets left there. All or nothing.

#include "ledger/journal/posting.h"
#include "money/cashbook.h"

#include <QStringList>

#include <functional>

namespace kovra::money {

// The rate of a currency on a day (the program's rate lookup).
using RateLookup = std::function<core::Currency(const QString& dev, const QDate& date)>;

// A preview and the sheets it stands for.
struct CashPreview {
    ledger::Preview lines;
    QStringList sourceKeys;   // document keys of every sheet it covers
};

class CashPosting {
public:
    // `monthNames` name months 1..12 in the session language (the cash
    // line's description).
    CashPosting(CashBook& book, RateLookup rate, QStringList monthNames);

    // "Контирање по Конто": the sheet's entries with an account, and the
    // cash lines per unit. In a foreign-currency book every line is a
    // currency line; an entry whose date has no rate above 1 is refused.
    CashPreview byAccount(int sheetId) const;
    // "Контирање по вид": every sheet of the sheet's month, by the kinds'
    // accounts. The month's sheets take the sheet's voucher number first; a
    // sheet without one is refused before any sheet changes.
    CashPreview byKind(int sheetId);

    // "Пренеси во налог": the preview into voucher `nalog`, dated by the
    // preview's line `current`.
    ledger::PostingResult transfer(const QString& nalog, const CashPreview& preview, int current = 0);

private:
    // The rate of the book's currency on the day, refused when none above 1.
    core::Currency rateOn(const QDate& day) const;
    QString reference(const Entry& e) const;

    CashBook& m_book;
    RateLookup m_rate;
    QStringList m_monthNames;
};

} // namespace kovra::money
