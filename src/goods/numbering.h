#pragma once
// The numbering of document headers: the number a new header takes, decided
// under a lock inside the transaction that inserts it.

#include <QString>

namespace kovra::data { class Connection; }

namespace kovra::goods {

// The number a new header of (kcg, mag, dok) gets, decided inside the
// transaction that inserts it: the list's rows are read with a lock on them
// and the gap after them, so a second workstation numbering there waits
// until this one commits. `broj` when free; when taken, one `proposed` by
// "Нов" moves on to the last number + 1 (another workstation took it
// meanwhile), one typed by hand stays taken.
struct NumberClaim {
    qint64 broj = 0;
    bool taken = false;   // `broj` exists and is not to be created
};
NumberClaim claimNumber(data::Connection& c, const QString& kcg, const QString& mag, const QString& dok, qint64 broj,
                        bool proposed);

} // namespace kovra::goods
