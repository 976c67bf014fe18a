#pragma once
// The edit guards of goods documents: whether the current document of the
// incoming tab, the outgoing tab or the offers-and-orders tab may NOT be
// changed, with the reason for the status bar. Every event that inserts,
// edits or deletes a header, a line or a dependent row asks its tab's guard
// first and aborts silently when it refuses.

#include "data/session.h"

#include <QString>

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

} // namespace kovra::goods
