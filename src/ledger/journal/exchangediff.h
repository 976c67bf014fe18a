#pragma once
// Exchange-rate differences of the open voucher. Receivables and payables in
// a foreign currency are booked in denars at each document's rate, so a
// payment that closes its invoice in currency rarely closes it in denars.
// Three computations add the lines that book the differences: a correction
// on the partner's account and a balancing line on the account of positive
// or negative differences.
//
//   payments()    the payments in the voucher against their invoices'
//                 rate; markers "kr1:" + link and "kr2:"
//   advances()    invoices issued after advances, at the advances' rate;
//                 markers "kr4:" + link and "kr4:"
//   revaluation() every currency balance of the year up to a date at that
//                 date's rate; marker "kr3:"
//
// Each first drops the lines of its own markers, so a second run replaces
// the first. The lines of the voucher are read once before a run and each
// is examined once; generated lines never are. Each run is one unit of
// LineOperations::rewrite: refused with nothing changed when the voucher
// may not be changed, its deletions and new lines stored together. The
// header totals are repaired afterwards.

#include "core/currency.h"
#include "data/query.h"
#include "ledger/journal/dm1_journal.h"
#include "ledger/journal/lineops.h"

#include <QDate>
#include <QString>

#include <functional>

namespace kovra::ledger {

class Dm1Analytic;

// nearest(a × b / c): the whole number nearest to the exact quotient, halves
// to even.
qint64 nearestUnits(core::Currency a, core::Currency b, core::Currency c);

// The markers in dokbroj1 of the generated lines.
bool isDifferenceMarker(const QString& dokbroj1);

struct DifferenceAccounts {
    QString positive = QStringLiteral("7710");   // gains, credited
    QString negative = QStringLiteral("4710");   // losses, debited
};

class ExchangeDifferences {
public:
    // The rate of a currency on a date, 0 when there is none.
    using RateLookup = std::function<core::Currency(const QString& currency, const QDate& date)>;

    // `afterTheirLines`: new lines stand after the line they belong to (the
    // window's insert-after button is shown), else at the end.
    ExchangeDifferences(Dm1Journal& dm, DifferenceAccounts accounts, bool afterTheirLines);

    // False when the voucher may not be changed or the run was cancelled
    // (nothing changed).
    bool payments();
    bool advances();
    // Up to `until` (inclusive) from the first of January of the session year,
    // balances read from the stored journal by `analytic`'s QDEVknanfir.
    bool revaluation(Dm1Analytic& analytic, const QDate& until, const RateLookup& rate);
    // Removes every line marked "kr1:" to "kr4:".
    bool removeAll();

    data::Query Qvvrska;    // the other lines of a link on the invoice side
    data::Query Qvvrska2;   // the partner's currency balance before a date

    // Called with the lines (balances) examined so far and their number; a
    // false answer (the operator cancelled) gives the run up, nothing changed.
    std::function<bool(int done, int total)> progress;

private:
    bool run(const std::function<LineChanges()>& plan);
    // Reports a step; throws Cancelled when the operator cancelled.
    void step(int done, int total) const;
    struct Cancelled {};
    Dm1Journal& m_dm;
    DifferenceAccounts m_accounts;
    bool m_afterTheirLines;
};

} // namespace kovra::ledger
