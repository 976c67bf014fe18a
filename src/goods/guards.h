#pragma once
// The edit guards of goods documents: whether the current document of the
// incoming tab, the outgoing tab or the offers-and-orders tab may NOT be
// changed, with the reason for the status bar. Every event that inserts,
// edits or deletes a header, a line or a dependent row asks its tab's guard
// first and aborts silently when it refuses.
//
// The writes themselves pass the write guard (data/guard.h) in their
// transaction: documentRule names the goods right and the posted mark, and
// guardDocumentWrite adds what only goods asks, another operator's document.

#include "data/guard.h"
#include "data/session.h"

#include <QString>

#include <optional>

namespace kovra::data {
class Connection;
class Dataset;
} // namespace kovra::data

namespace kovra::goods {

enum class GuardedTab { Incoming, Outgoing, Offers };

// The document as its tab holds it.
struct GuardedDocument {
    QString nalog;      // voucher it is posted to
    QString user_id;    // creating operator
    int listBroj = 0;   // `broj` of the current row of the tab's list
    int fl4 = 0;        // offers: closed marks
    int fl5 = 0;
};

// What the guard reads besides the document and the session.
struct GuardContext {
    bool yearActive = true;         // godini.activ of the session year
    bool mozePromeni = false;       // the tab's "Може промени"
    bool flagprengg = false;        // a bulk writer is at work: a voucher does not protect
    bool ownDocumentsOnly = false;  // clients.fl5: documents belong to their operator
};

struct GuardVerdict {
    bool refused = false;
    QString status;   // the last reason written, empty when none
};

inline const QString kStatusPosted = QStringLiteral("Има книговодствен налог");
inline const QString kStatusNoRight = QStringLiteral("Немате овластвување за промени");
inline const QString kStatusOtherOperator = QStringLiteral("Документот е од друг оператор");
inline const QString kStatusYearLocked = QStringLiteral("Годината е заклучена !");

GuardVerdict editGuard(GuardedTab tab, const data::Session& s, const GuardContext& c, const GuardedDocument& d);

// The document as the tab's header (`nalog`, `user_id`) and list (`broj`)
// hold it; empty or closed ones give the defaults.
GuardedDocument guardedDocument(const data::Dataset& header, const data::Dataset& list);

// What the edit guard reads from the server for a session: the year's
// `godini.activ` (active when the year has no row), the lock of the
// session's client-year (`aktivni.zk`, as another workstation may have set
// it after this one loaded its lists), the client's `fl5` and the
// operator's rights it asks for, `f00`, `f02`, `r02` and `r10` (none when
// there is no such operator).
struct GuardReads {
    bool yearActive = true;
    bool yearLocked = false;
    bool ownDocumentsOnly = false;
    data::Rights rights;
};
enum class GuardRead { Plain, Locking };
// One statement. A locking read (share mode, inside the caller's
// transaction) keeps the rows as read until the transaction ends: a write
// that checks them this way cannot commit past a change of them.
GuardReads readGuard(data::Connection& c, const data::Session& s, GuardRead how);

// The plain reads of the edit guard for one document of a tab: the line
// events ask the guard before every line, the server is asked once per
// document. Kept while the tab shows the same document (`document`, its
// key) in the same client-year and operator and this program writes none
// of the tables they come from (any connection); a write the guard refuses
// drops them (forget), so that the next event reads the server again. The
// writes' own guard reads the same rows locked in their transaction.
class KeptGuardReads {
public:
    GuardReads read(data::Connection& c, const data::Session& s, const QString& document);
    void forget() { m_kept.reset(); }

private:
    struct Kept {
        int knig = 0, client = 0, godina = 0;
        QString userId, document;
        quint64 stamp = 0;
        GuardReads reads;
    };
    std::optional<Kept> m_kept;
};

// The edit guard's rule on reads made in a write's transaction (`r`) and the
// creating operator of its header: the year (inactive, or its client-year
// locked as read or as the session knew it), the operator's rights and
// another operator's document, with the session's own state. The tab's
// switches and list position are the entry guard's alone, and whether the
// document is posted the caller decides. A refusal carries its reason, an
// inactive year the locked year's; only a backup server's copy refuses
// without a word. guardDocumentWrite makes the same checks through the
// write guard.
GuardVerdict writeGuard(GuardedTab tab, const data::Session& s, const GuardReads& r, const QString& documentUser);

// ---- the writes
// The change right of a tab's documents: f02; an issue also with r02 and
// r10 together (the issue desk). Offers name f02.
data::Right documentRight(GuardedTab tab);
// The rule of a write of goods document `dokbroj1` (its header, lines or
// dependent rows): the tab's right, work of the session's year, and the
// header not posted (`dok1.nalog` empty) unless `pastPosted`, the program's
// own writes past the edit guard (doz1, doz2) or a bulk writer's
// (flagprengg). An empty key (a header not made yet) names no document.
data::WriteRule documentRule(const data::Session& s, GuardedTab tab, const QString& dokbroj1, bool pastPosted);
// Inside the writing transaction, before anything is written: the write
// guard with `rule` (data::Refused), then what only goods asks, on locking
// reads: under the client's `fl5` the document `dokbroj1` of another
// operator (its header's `user_id`) is refused to anyone but an
// administrator (core::KovraError, kStatusOtherOperator).
void guardDocumentWrite(data::Connection& c, const data::WriteRule& rule, const QString& dokbroj1);

} // namespace kovra::goods
