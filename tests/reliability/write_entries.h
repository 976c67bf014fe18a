#pragma once
// The write entry points of every area as one table: each entry arranges
// what its write needs (allowed, on a session with its right), then the
// table makes the write once for every way it must be refused, and checks
// that nothing of its tables changed; a last run with nothing denied must
// change them, so that an entry which writes nothing cannot pass.
//
//   - a view-only session;
//   - an operator without the entry's right (its columns cleared);
//   - the client-year locked by another connection after the session was
//     activated (for work of the year);
//   - the voucher the write changes locked by another connection.

#include "data/session.h"
#include "ui/dialogs.h"

#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

namespace kovra::test {

struct WriteCase {
    // The operator's session. The table opens it with knig 7, client 1,
    // year 2024, operator "ana" and the entry's rights; `arrange` may set
    // the rest. The table changes it (view-only, rights) after arranging:
    // a write must read it as it runs (give services a reference to it, or
    // build them inside the write).
    data::Session session;
    // The voucher (gkniga2.kcgpn) the write changes, set by `arrange` for an
    // entry that changes one.
    QString voucher;
    // Anything the arrangement keeps alive for the write.
    std::vector<std::shared_ptr<void>> kept;
};

struct WriteEntry {
    const char* name;
    // The users columns that hold the right, space-separated; none when the
    // write needs no right.
    const char* rights;
    bool year;      // work of the business year
    bool voucher;   // changes a voucher
    QStringList tables;
    // Makes the data and objects the write needs and returns the write. A
    // refused write may throw (a refusal) or say so and return.
    std::function<std::function<void()>(WriteCase&)> arrange;
};

// Runs every entry as the header says, each run on freshly emptied tables.
void checkWriteEntries(const std::vector<WriteEntry>& entries);

// While it lives, messages go unread and questions take their default: a
// refused write's message, or a notice a write shows, waits for nobody.
struct QuietDialogs {
    QuietDialogs();
    ~QuietDialogs();
    std::unique_ptr<ui::Dialogs> before;
};

} // namespace kovra::test
