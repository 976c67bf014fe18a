#pragma once
// The numbering of document headers: the number a new header takes, decided
// under a lock inside the transaction that inserts it.

#include <QString>

namespace kovra::data {
class Connection;
class Sql;
} // namespace kovra::data

namespace kovra::goods {

// The lock row of the headers of (kcg, mag, dok): "dok1:" kcg ":" mag ":" dok
// (data/numbers.h).
QString numberSeries(const QString& kcg, const QString& mag, const QString& dok);

// The unique key that refuses a header key stored twice (a writer outside
// the series' turn got there first): the unit that inserts runs again.
inline const QString kHeaderKey = QStringLiteral("dok1_key_once");

// The number a new header of (kcg, mag, dok) gets, decided inside the
// transaction that inserts it: the series' lock row is taken first, so a
// second workstation numbering there waits until this one commits, and then
// sees its header. `broj` when free; when taken, one `proposed` by "Нов"
// moves on to the last number + 1 (another workstation took it meanwhile),
// one typed by hand stays taken. The first lock of its unit after the
// client-year reads: the header, its lines and stock come after it.
struct NumberClaim {
    qint64 broj = 0;
    bool taken = false;   // `broj` exists and is not to be created
};
NumberClaim claimNumber(data::Connection& c, const QString& kcg, const QString& mag, const QString& dok, qint64 broj,
                        bool proposed);

// Offers and orders (kinds of class 5 and 6) are numbered per kind over
// every warehouse of the client-year: the lock row "dok1:" kcg ":*:" dok,
// and the same claim as claimNumber over the kind's headers of any
// warehouse.
QString kindNumberSeries(const QString& kcg, const QString& dok);
NumberClaim claimKindNumber(data::Connection& c, const QString& kcg, const QString& dok, qint64 broj, bool proposed);

// The retail receipt sheets ("ПЛТ", dok1.nplt) of a shop: its receipts
// (kinds of class 1 in the shop) and the issues into it (class 2 whose mag2
// is the shop) share one sequence, so a shop's receipts and its incoming
// transfers never share a number. The series' lock row: "nplt:" kcg ":"
// shop. Both the incoming tab and the outgoing tab claim on it.
QString receiptSheetSeries(const QString& kcg, const QString& shop);
// The highest sheet number the series holds, the document `exceptDokbroj1`
// left out (0 when none): one statement, a plain read for the unit that
// holds the series' lock row.
data::Sql receiptSheetsTaken(const QString& kcg, const QString& shop, const QString& exceptDokbroj1);

} // namespace kovra::goods
