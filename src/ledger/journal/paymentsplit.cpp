/*
 * Works out amounts from its arguments and changes none of them; the caller writes the result. One
 * function refuses, picks the side, then uses up a denar and a currency balance item by item; the
 * other fills the zero amounts of a line from one item. Both negate payable balances, so -500
 * becomes a debit of 500.
 */
#include "ledger/journal/paymentsplit.h"

namespace kovra::ledger {

using core::Currency;

namespace {

// The smaller of the two, never below zero.
Currency partOf(Currency left, Currency open)
{
    const Currency m = left <= open ? left : open;
    // A balance of the opposite sign takes nothing: 100 against -20 gives 0, not -20.
    return m < Currency() ? Currency() : m;
}

} // namespace

PaymentSplit splitPayment(const PaymentLine& line, const std::vector<OpenLink>& items, bool currencyVoucher)
{
    if (!line.vvrska.isEmpty())
        throw SplitRefused(QStringLiteral("Веќе постои поставена врска со плаќање"));
    if (int(items.size()) > kMaxSplitItems)
        throw SplitRefused(QStringLiteral("Плаќањето може да се распредели на најмногу %1 ставки; избрани се %2.")
                               .arg(kMaxSplitItems)
                               .arg(items.size()));
    PaymentSplit split;
    split.writesCurrency = currencyVoucher;
    // Past this check items is not empty, which items.front() below relies on.
    if (items.empty() || line.dolguva + line.pobaruva == Currency())
        return split;
    const bool credit = line.receivableAccount && line.pobaruva > Currency();
    const bool debit = !credit && line.payableAccount && line.dolguva > Currency();
    if (!credit && !debit)
        return split;
    split.credit = credit;

    // What is left of the payment, in denars and in currency; payable
    // balances are negative, so their parts are the balances turned round.
    Currency left = credit ? line.pobaruva : line.dolguva;
    Currency leftCur = credit ? line.pobeur : line.doleur;
    for (const OpenLink& item : items) {
        // Denars alone end the loop; currency still left then goes into the rest.
        if (left <= Currency())
            break;
        const Currency m = partOf(left, credit ? item.saldo : -item.saldo);
        const Currency m2 = partOf(leftCur, credit ? item.saldodev : -item.saldodev);
        split.parts.push_back({item.vvrska, item.svaluta, m, currencyVoucher ? m2 : Currency()});
        left -= m;
        leftCur -= m2;
    }
    // The rest has no link: 100 over items of 30 and 50 gives 30, 50 and an unlinked 20.
    if (left + leftCur > Currency())
        split.parts.push_back({QString(), items.front().svaluta, left, currencyVoucher ? leftCur : Currency()});
    return split;
}

AppliedItem applyOpenItem(const PaymentLine& line, const OpenLink& item, bool currencyVoucher)
{
    AppliedItem a{item.vvrska, item.svaluta, {}, {}, {}, {}};
    if (line.receivableAccount) {
        if (currencyVoucher && line.pobeur == Currency())
            a.pobeur = item.saldodev;
        if (line.pobaruva == Currency())
            a.pobaruva = item.saldo;
    }
    // Not an else: an account in both roles can get both sides filled.
    if (line.payableAccount) {
        if (currencyVoucher && line.doleur == Currency())
            a.doleur = -item.saldodev;
        if (line.dolguva == Currency())
            a.dolguva = -item.saldo;
    }
    return a;
}

} // namespace kovra::ledger
