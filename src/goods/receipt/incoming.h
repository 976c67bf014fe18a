#pragma once
// The incoming document's header: the number "Нов" offers, the header that a
// number creates (the number read and the row inserted under one lock on the
// warehouse and kind), the guards that let a header be inserted, edited or
// deleted, and the removal of a whole document.

#include "core/currency.h"
#include "goods/document.h"
#include "goods/guards.h"

#include <QDate>
#include <QDateTime>
#include <QString>

namespace kovra::data {
class Connection;
struct Session;
} // namespace kovra::data

namespace kovra::goods {

// `d` moved into `year` on the same day and month; a day the month lacks in
// that year becomes its last day (29 February gives 28 February).
QDate intoYear(const QDate& d, int year);

struct NumberOffer {
    qint64 broj = 1;
    // The operator's own last document has at most one line and no item on
    // it: `broj` is that document, offered again.
    bool ownEmpty = false;
};
// The number "Нов" offers in warehouse `mag` and kind `dok` of client-year
// `kcg` to operator `userId`: 1 for an empty list, else the last number + 1,
// unless the operator's own last document is empty.
NumberOffer offerNumber(data::Connection& conn, const QString& kcg, const QString& mag, const QString& dok,
                        const QString& userId);

// Creates the header numbered `broj` through goods::Documents::create under
// the rule of a new document of `tab` for `session` (its right, its year).
// When the number exists: one `proposed` by "Нов" moves on to the next free
// number (another workstation took it meanwhile); one typed by hand is opened.
CreatedHeader createHeader(data::Connection& conn, const data::Session& session, GuardedTab tab, const NewHeader& h,
                           qint64 broj, bool proposed);

// What the header's guards read.
struct HeaderGuardState {
    bool liveServer = true;
    bool yearLockedOrViewOnly = false;
    bool mozeNov = false;           // "Може нов"
    bool mozePromeni = false;       // "Може промени"
    bool doz1 = false;              // the program itself writes the header
    bool ownDocumentsOnly = false;  // clients.fl5 = 1
    bool mayEditOthers = false;     // the operator has f00 or f10
    bool wholeDocument = false;     // "Дозволена манипулација со цел документ"
    bool documentLocked = false;    // the document guard (DaliMatVlez) refuses
    QString nalog;
    QString headerUser;
    QString sessionUser;
};
inline const QString kStatusWholeDocument = QStringLiteral("Потребна е дозвола за бришење на цел документ");
// Appending a header.
GuardVerdict headerInsertGuard(const HeaderGuardState& s);
// Editing a header, the checks in their order; the first that decides wins.
GuardVerdict headerEditGuard(const HeaderGuardState& s);
// Deleting a whole document.
GuardVerdict headerDeleteGuard(const HeaderGuardState& s);

// The activity-log text of a deleted receipt: warehouse, kind description,
// number and invoice separated by blanks, then two blanks and the amount
// with two decimals.
QString deletedReceiptText(const QString& mag, const QString& dokOpis, qint64 broj, const QString& faktura,
                           core::Currency pobaruva_f);

// Removes receipt `dokbroj1` (header `iddok1`) whole (goods::Documents::remove)
// and writes the activity-log row `logText`, in one transaction that first
// passes the receipt's write rule (refused once posted, or another
// operator's under fl5: guardDocumentWrite).
void deleteReceipt(data::Connection& conn, const data::Session& session, qint64 iddok1, const QString& dokbroj1,
                   const QString& logText);

} // namespace kovra::goods
