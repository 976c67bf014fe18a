#pragma once
// Commands of the ledger window that check or correct lines beyond typing
// them: the archive number of a line given by hand, the check of every line
// of the client-year, the income-type code of bank-statement payments, the
// descriptions turned into Cyrillic and the currency code EUR where a line
// has no currency amounts. Corrections of the open voucher are one unit
// (LineOperations::editLines): refused with nothing changed when the
// voucher may not be changed.

#include "ledger/journal/dm1_journal.h"

#include <QString>
#include <QStringList>

namespace kovra::ledger {

class VoucherCommands {
public:
    explicit VoucherCommands(Dm1Journal& dm);

    // The current line's archive number (f08 only; else nothing, empty):
    // the kind from the line or, when it has none, the one the account pairs
    // propose (stored even when empty); a line without a number takes the
    // register's next one with its register row, a line with one gets its
    // register row again when it is missing. Returns the status text
    // "Архивски број K-N/YY", empty when no number was given.
    QString archiveNumber();

    // Every line of the client-year with a debit or credit (whole units)
    // whose account is 3 characters or shorter or not in the chart, whose
    // VAT month is 0 or whose date is outside the year: one message
    // "Problem so ovoj red ! " + the voucher number per line, in voucher order.
    QStringList faultyLines();

    // The income-type code `code` into every line of the session's subgroup
    // on account "2205" with a positive debit, no code and a description
    // beginning "ИЗВОД БР", when the session's tenant is `tenant`; one unit
    // after the vouchers' locks. Returns the lines changed (0 for another
    // tenant).
    int incomeTypeCodes(const QString& code, int tenant);

    // Descriptions of the open voucher's lines converted from the Latin
    // keyboard layout to Cyrillic where that changes them; lines changed, or
    // -1 when the voucher may not be changed.
    int descriptionsToCyrillic();

    // The currency code EUR on every line of the open voucher without
    // currency amounts and with another code; lines changed, or -1 when the
    // voucher may not be changed.
    int currencyCodeEur();

private:
    Dm1Journal& m_dm;
};

} // namespace kovra::ledger
