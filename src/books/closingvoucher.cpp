/*
 * Computes the closing lines of classes 4 and 7 from the stored journal and writes them into the
 * open voucher. writeClosingVoucher checks that the voucher is empty and reads the tax rate, then
 * hands LineOperations a function that builds the lines with closingLines and tests their accounts
 * with requireAccounts. closingLines works in a fixed order, as the optional 663 step changes the
 * class-7 sums and the result needs the totals of both classes. An unknown account comes back as
 * an exception and is turned into an outcome.
 */
#include "books/closingvoucher.h"

#include "core/errors.h"
#include "core/settings.h"
#include "data/fields.h"
#include "ledger/journal/dm1_journal.h"
#include "ledger/journal/exchangediff.h"
#include "ledger/journal/lineops.h"

#include <QSet>

#include <map>

namespace kovra::books {

using core::Currency;
using data::F;

QString closingMessage(ClosingResult result)
{
    switch (result) {
    case ClosingResult::Written: return {};
    case ClosingResult::NotEmpty: return QStringLiteral("Потребно е претходно да отворите празен налог.");
    case ClosingResult::Refused: return QStringLiteral("Налогот не може да се менува");
    case ClosingResult::MissingAccounts: return QStringLiteral("Налогот за затварање не е креиран");
    }
    return {};
}

QString profitTaxSetting()
{
    return core::Settings::instance().value(QStringLiteral("books.profit_tax_rate"), QStringLiteral("10")).trimmed();
}

namespace {

// An account's turnover in the period, in whole denars.
struct Turnover {
    qint64 debit = 0;
    qint64 credit = 0;
    qint64 saldo() const { return debit - credit; }
};

// Exact sums per account: the 663/669 ratio takes them unrounded.
struct ExactTurnover {
    Currency debit, credit;
};

// Both dates are included in the period. An account without lines in it is absent from the map,
// and the accounts come out in key order, which is also the order of the closing lines.
std::map<QString, ExactTurnover> readTurnover(data::Connection& conn, const QString& kcg, const QString& pattern,
                                              const QDate& from, const QDate& until)
{
    std::map<QString, ExactTurnover> sums;
    data::ResultSet rs = conn.query("select konto, sum(dolguva), sum(pobaruva) from gkniga "
                                    "where kcg=? and konto like ? and data between ? and ? "
                                    "group by konto order by konto",
                                    {kcg, pattern, from, until});
    while (rs.next())
        sums[rs.text(0)] = ExactTurnover{rs.amount(1), rs.amount(2)};
    return sums;
}

// Rounds each account's two sums once, after adding up. All later totals are built from these
// whole numbers, so the lines and their counter-entries agree to the unit.
std::map<QString, Turnover> wholeTurnover(const std::map<QString, ExactTurnover>& exact)
{
    std::map<QString, Turnover> whole;
    for (const auto& [konto, t] : exact)
        whole[konto] = Turnover{t.debit.roundToUnits(), t.credit.roundToUnits()};
    return whole;
}

QVariant units(qint64 v) { return QVariant::fromValue(Currency::fromUnits(v)); }

ledger::NewLine line(const QString& konto, const QDate& date, const QString& opis, qint64 debit, qint64 credit,
                     const QString& zabeleska = {})
{
    ledger::NewLine n;
    // `konto` has to stay the first value: requireAccounts takes the account from there.
    n.values = {{QStringLiteral("konto"), konto},
                {QStringLiteral("data"), date},
                {QStringLiteral("opis"), opis},
                {QStringLiteral("zabeleska"), zabeleska},
                {QStringLiteral("dolguva"), units(debit)},
                {QStringLiteral("pobaruva"), units(credit)}};
    return n;
}

Currency taxRate()
{
    const QString text = profitTaxSetting();
    bool ok = false;
    const Currency rate = Currency::fromString(text, &ok);
    // A setting that cannot be read as an amount stops the closing instead of counting as a rate
    // of 0.
    if (!ok)
        throw core::KovraError(QStringLiteral("\"books.profit_tax_rate\": \"%1\" не е стапка").arg(text));
    return rate;
}

// The lines of the closing, read from the stored journal.
ledger::LineChanges closingLines(data::Connection& conn, const QString& kcg, const QDate& from,
                                 const ClosingOptions& o, Currency rate)
{
    ledger::LineChanges changes;
    const QDate d2 = o.until;
    // Kept as exact sums in a variable of its own, because the 663 step may still change the debit
    // of 7010 before the class is closed.
    std::map<QString, ExactTurnover> class7 = readTurnover(conn, kcg, QStringLiteral("7%"), from, d2);

    if (o.close663) {
        Currency a, b, c;
        for (const auto& [konto, t] : readTurnover(conn, kcg, QStringLiteral("66%"), from, d2)) {
            const QString sint = konto.left(3);
            if (sint == QLatin1String("663")) {
                a += t.debit;
                b += t.credit;
            } else if (sint == QLatin1String("664") && o.minus664) {
                // The 664 accounts are deducted crosswise: their credit lowers the 663 debit,
                // their debit lowers the 663 credit.
                a -= t.credit;
                b -= t.debit;
            } else if (sint == QLatin1String("669")) {
                c += t.credit;
            }
        }
        // The 669 credit times the 663 credit over the 663 debit. With a = 200000, b = 50000 and c
        // = 1000 the share is 250. A debit of 0 or less gives no usable ratio, so nothing is
        // booked.
        const qint64 x = a > Currency() ? ledger::nearestUnits(b, c, a) : 0;
        if (x > 0) {
            const QString opis = QStringLiteral("Затворање на 663 и 669");
            changes.added.push_back(line(QStringLiteral("6694"), d2, opis, x, 0));
            // Both lines stand on the debit side, x and -x, so together they leave the voucher's
            // balance unchanged.
            changes.added.push_back(line(QStringLiteral("7010"), d2, opis, -x, 0));
            // The 7010 line belongs to the class-7 sums below.
            class7[QStringLiteral("7010")].debit -= Currency::fromUnits(x);
        }
    }

    qint64 t = 0;
    for (const auto& [konto, sums] : wholeTurnover(readTurnover(conn, kcg, QStringLiteral("4%"), from, d2))) {
        if (sums.saldo() == 0)
            continue;
        // The whole balance goes to the credit side, with its sign: a debit balance of 500 is
        // credited 500, a credit balance of 500 is credited -500.
        changes.added.push_back(line(konto, d2, QStringLiteral("Затворање на 4"), 0, sums.saldo()));
        t += sums.saldo();
    }
    // 4900 gets t on both sides and ends at 0; the debit of t on 7900 is what balances the credits
    // of the class-4 lines. Both lines are written even when t is 0.
    changes.added.push_back(line(QStringLiteral("4900"), d2, QStringLiteral("Порамнување на затворање на 4"), t, t));

    changes.added.push_back(line(QStringLiteral("7900"), d2, QStringLiteral("Порамнување на затворање на 4"), t, 0));
    qint64 p = 0, q = 0;
    for (const auto& [konto, sums] : wholeTurnover(class7)) {
        // An account left out here is also left out of p and q. Its two sides are equal, so the
        // result r does not change.
        if (sums.saldo() == 0)
            continue;
        // Each side swapped: the debit turnover credited, the credit debited.
        changes.added.push_back(line(konto, d2, QStringLiteral("Затворање на 7"), sums.credit, sums.debit));
        p += sums.debit;
        q += sums.credit;
    }
    // Mirrors the swapped lines above: they debit q and credit p in total, so 7900 takes p as
    // debit and q as credit.
    changes.added.push_back(line(QStringLiteral("7900"), d2, QStringLiteral("Порамнување на затворање на 7"), p, q));

    // What the two 7900 lines leave open, credit less debit. With q = 1000, p = 100 and t = 600
    // the profit is 300. When r is 0, 7900 is already closed and no result lines follow.
    const qint64 r = q - p - t;
    const QString opis = QStringLiteral("Книжења за разлика 4-7");
    if (r > 0) {
        const QString note = QStringLiteral("добивка");
        // The tax is rounded once and the rest taken as r - tax, so the parts add up to r. A
        // profit of 300 at 10 percent gives 30 and 270, and the five lines below total 870 on each
        // side.
        const qint64 tax = ledger::nearestUnits(Currency::fromUnits(r), rate, Currency::fromUnits(100));
        changes.added.push_back(line(QStringLiteral("7900"), d2, opis, r, 0, note));
        changes.added.push_back(line(QStringLiteral("8000"), d2, opis, r, r, note));
        changes.added.push_back(line(QStringLiteral("2330"), d2, opis, 0, tax, note));
        changes.added.push_back(line(QStringLiteral("8200"), d2, opis, r - tax, r - tax, note));
        changes.added.push_back(line(QStringLiteral("9510"), d2, opis, 0, r - tax, note));
    } else if (r < 0) {
        const QString note = QStringLiteral("загуба");
        const qint64 loss = -r;
        // A loss is credited to 7900, passes through 8010 and 8210 on both sides and ends as the
        // debit of 9610. For r = -40 each side totals 120, and no tax line is written.
        changes.added.push_back(line(QStringLiteral("7900"), d2, opis, 0, loss, note));
        changes.added.push_back(line(QStringLiteral("8010"), d2, opis, loss, loss, note));
        changes.added.push_back(line(QStringLiteral("8210"), d2, opis, loss, loss, note));
        changes.added.push_back(line(QStringLiteral("9610"), d2, opis, loss, 0, note));
    }
    return changes;
}

// Every account the lines name, in the chart of the session's client; the
// journal's own check names the missing ones (JournalRefused, UnknownAccount).
void requireAccounts(const ledger::Dm1Journal& journal, const ledger::LineChanges& changes)
{
    const data::Session s = journal.ledgerSession();
    // Accounts such as 7900 occur on several lines; the set leaves one key for each.
    QSet<QString> keys;
    for (const ledger::NewLine& n : changes.added)
        keys.insert(s.ckonto(n.values.first().second.toString()));
    journal.lineRules().checkAccounts(keys);
}

} // namespace

ClosingOutcome writeClosingVoucher(ledger::Dm1Journal& journal, const ClosingOptions& options)
{
    data::Query& lines = journal.Qgkniga;
    data::Query& header = journal.Qgkniga2;
    const bool headerTotals = !header.isEmpty() && (F(header, "dolguva")->asCurrency().roundToUnits() != 0
                                                    || F(header, "pobaruva")->asCurrency().roundToUnits() != 0);
    // One existing line is accepted whatever it holds, as long as the header totals round to 0; a
    // total of 0.40 still counts as empty.
    if (lines.recordCount() > 1 || headerTotals)
        return {ClosingResult::NotEmpty, closingMessage(ClosingResult::NotEmpty)};
    // Read before the rewrite begins, so an unusable setting throws while the voucher is still
    // untouched.
    const Currency rate = taxRate();
    const QDate from(journal.godina(), 1, 1);
    const QString kcg = journal.ledgerSession().kcg();
    ledger::LineOperations ops(journal);
    bool done = false;
    try {
        // The accounts are tested inside the function, before it returns the lines. A missing
        // account thus leaves rewrite by exception with no lines handed over.
        done = ops.rewrite(
            [&] {
                ledger::LineChanges changes = closingLines(journal.connection(), kcg, from, options, rate);
                requireAccounts(journal, changes);
                return changes;
            },
            false);
    } catch (const ledger::JournalRefused& e) {
        // Only a missing account becomes an outcome here; other refusals of the journal go on to
        // the caller.
        if (e.reason() != ledger::JournalRefused::Reason::UnknownAccount)
            throw;
        return {ClosingResult::MissingAccounts, closingMessage(ClosingResult::MissingAccounts) + QStringLiteral(": ")
                                                    + e.text()};
    }
    if (!done)
        return {ClosingResult::Refused, closingMessage(ClosingResult::Refused)};
    return {};
}

} // namespace kovra::books
