#pragma once
// The numbering of document headers: the number a new header takes, decided
// under a lock inside the transaction that inserts it.

#include <QString>

namespace kovra::data { class Connection; }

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

} // namespace kovra::goods
