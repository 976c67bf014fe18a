#pragma once
// The closing entry of a VAT return DDV-04: at the end of the period the
// VAT accounts the return's positions read are closed, each by its
// period's turnover on the opposite side, and the balance (position 31) goes
// to the VAT payable or receivable account. The entry is built as a posting
// preview and written into the voucher typed on the return; every line
// carries the return's document key, so posting the return again replaces
// its earlier lines in that voucher.

#include "data/guard.h"
#include "ledger/journal/posting.h"

#include <QString>

#include <functional>

namespace kovra::data {
class Connection;
}

namespace kovra::statutory {

// The VAT positions closed by reversing their ledger turnover.
QStringList ddvClosedPositions();

// The entry's description: "ДДВ 03м/2025" for one month, "ДДВ 01-03м/2025"
// for a longer period.
QString ddvPostingText(const QDate& data1, const QDate& data2);

// The document key of a return: kcg + "#" + "DDV-04" + " " + number.
QString ddvDocumentKey(const QString& kcg, int no);

struct DdvEntry {
    ledger::Preview preview;
    qint64 difference = 0;    // Σ debit − credit, whole denars
    bool mayPost = false;     // balanced, holds amounts, voucher number with a dash
};

class Ddv04Posting {
public:
    // `returnRule` is the rule of the returns (the voucher number stored),
    // `formulaRule` that of the tenant's formula rows (the defaults of
    // position 31 are saved there).
    Ddv04Posting(data::Connection& conn, std::function<data::WriteRule()> returnRule,
                 std::function<data::WriteRule()> formulaRule);

    // "Контирај" for return `id`. The formula rows' operands with a letter
    // post their period turnover reversed ("D"/"P" the one account, "d"/"p"
    // each account beginning with it); an operand without a letter posts
    // nothing. Position 31 goes to the row "31"'s credit account (2309 when
    // empty) or debit account (1309). Other rows with accounts post their
    // position; rows "x..." post the value of their formula. Throws DdvError
    // for a row whose code names no position of the return (nothing built).
    DdvEntry build(int id, bool byVoucherDate = false);

    // "Спроведи": writes `entry` into its voucher through `service` and
    // stores the voucher number on the return in the same transaction.
    // Throws ledger::PostingError with the service's messages.
    ledger::PostingResult post(int id, const DdvEntry& entry, ledger::PostingService& service);

private:
    data::Connection& m_conn;
    std::function<data::WriteRule()> m_returnRule;
    std::function<data::WriteRule()> m_formulaRule;
};

} // namespace kovra::statutory
