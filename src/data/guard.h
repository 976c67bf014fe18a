#pragma once
// The one write guard. Every write of every area, whether a service's
// statements or a dataset's posts and cached updates, runs in a transaction
// that first passes data::guardWrite with the write's rule:
//
//     data::runTransaction(conn, [&](data::Connection& c) {
//         data::guardWrite(c, data::WriteRule(session, data::Right("f01"), data::WriteScope::Year)
//                                 .voucher(kcgpn)
//                                 .unposted("dok1", "dok1key", key));
//         ... the write ...
//     });
//
// The rule names the right the write needs (there is no default: a write
// that needs none says data::Right::none()), whether it belongs to the
// business year, the vouchers it changes and the documents that must not be
// posted. The guard checks the session (live server, not view-only) and the
// operator's right, then reads the client-year lock, the vouchers' locks and
// the posted marks with locking reads in the writing transaction: a lock
// set by another workstation after this one loaded its lists refuses the
// write, and a lock set while the write runs waits for its commit.
//
// A dataset that writes to the server names its rule (Query::setWriteRule);
// without one it refuses every write.
//
// Windows ask writeRefusal/mayWrite on the session alone to decide before
// an edit starts (a guard that cancels silently); that never stands in for
// the write's own check.

#include "core/errors.h"
#include "data/session.h"
#include "data/sql.h"

#include <QStringView>
#include <QVariant>

#include <initializer_list>
#include <optional>
#include <vector>

namespace kovra::data {

class Connection;

enum class Refusal {
    BackupServer,    // the session works on a backup server's copy
    ViewOnly,        // a view-only session
    YearLocked,      // the client's business year is locked
    NoRight,         // the operator lacks the change right the rule names
    VoucherLocked,   // a voucher the write changes is locked
    Posted,          // a document the write changes is posted
};

// Whether the write belongs to the session's business year (documents,
// postings) or to data that outlives years (partners, clients).
enum class WriteScope { Any, Year };

// The operator's change right a write needs: a column of `users` (f01,
// f02 ...), or one of several ways to hold it, each way a set of columns
// that must all be held. A view-only r column is a way only where the rule
// names it so (the issue desk's r02 with r10).
class Right {
public:
    explicit Right(const char* column);
    // A write that needs no right (the operator's own settings, a session's
    // bookkeeping): said where the write is, never assumed.
    static Right none();
    // Another way to hold the right: every one of `columns`.
    Right orAll(std::initializer_list<const char*> columns) const;

    bool heldBy(const Rights& rights) const;
    bool isNone() const { return m_ways.empty(); }

private:
    Right() = default;
    std::vector<std::vector<QString>> m_ways;
};

class WriteRule {
public:
    WriteRule(const Session& session, Right right, WriteScope scope);

    // A voucher (gkniga2.kcgpn) the write changes: refused while locked.
    // `exclusive` takes the header row for the write (a posting that then
    // changes the header's totals) instead of sharing it with the other
    // writers of its lines.
    WriteRule& voucher(const QString& kcgpn, bool exclusive = false);
    // A document row the write changes: refused once posted, that is once
    // its `mark` column (a voucher number) is not empty; the row is taken
    // for the write when read. Table and column names are the program's own
    // words.
    WriteRule& unposted(const char* table, const char* keyColumn, const QVariant& key, const char* mark = "nalog");

    const Session& session() const { return m_session; }
    const Right& right() const { return m_right; }
    WriteScope scope() const { return m_scope; }

private:
    friend void guardWrite(Connection& c, const WriteRule& rule);
    friend Sql writeCondition(const WriteRule& rule);
    struct Voucher {
        QString kcgpn;
        bool exclusive;
    };
    struct Document {
        QByteArray table, keyColumn, mark;
        QVariant key;
    };
    Session m_session;
    Right m_right;
    WriteScope m_scope;
    std::vector<Voucher> m_vouchers;
    std::vector<Document> m_documents;
};

// A write refused by the guard; nothing was written. The message is the
// operator text the rules use for the reason, empty when the rule refuses
// without a word (the backup server).
class Refused : public core::KovraError {
public:
    explicit Refused(Refusal reason);
    Refusal reason() const { return m_reason; }
    bool silent() const { return text().isEmpty(); }
    static QString messageFor(Refusal reason);

private:
    Refusal m_reason;
};

// The guard, inside the writing transaction (a call outside one is a fault
// of the program: std::logic_error). Throws Refused.
void guardWrite(Connection& c, const WriteRule& rule);

// The locks of the rule as a condition the writing statement itself reads
// (and so share-locks), for a write of one statement outside a transaction;
// the session and the right are checked as it is built (Refused). Where the
// condition does not hold, the caller runs the write in a transaction
// through guardWrite, which tells why.
Sql writeCondition(const WriteRule& rule);

// On the session alone: why a write would be refused, none when it may go
// on. For windows deciding before an edit starts.
std::optional<Refusal> writeRefusal(const Session& s, const Right& right, WriteScope scope);
inline bool mayWrite(const Session& s, const Right& right, WriteScope scope)
{
    return !writeRefusal(s, right, scope);
}

} // namespace kovra::data
