/*
 * Numbers, creates, guards and deletes goods documents stored in dok1 with their lines in dok2. A
 * new document takes two steps: offerNumber suggests a number without reserving it, and
 * createHeader later claims one under a lock and inserts the header in the same transaction. The
 * number can therefore differ from the one suggested, and callers must use the one returned. The
 * three guard functions only judge the state they are given and touch no data, while createHeader
 * and deleteReceipt check the write again inside their transactions.
 */
#include "goods/incoming.h"

#include "data/connection.h"
#include "data/numbers.h"
#include "data/session.h"
#include "data/transaction.h"
#include "goods/document.h"
#include "goods/numbering.h"
#include "ledger/session.h"

#include <algorithm>

namespace kovra::goods {

using data::Connection;
using data::Sql;

// Moves a date into the business year, keeping month and day where that day exists. 29 February
// 2024 moved to 2023 becomes 28 February, since the day is capped at the month's length. An
// invalid date comes back unchanged.
QDate intoYear(const QDate& d, int year)
{
    if (!d.isValid() || d.year() == year)
        return d;
    return QDate(year, d.month(), std::min(d.day(), QDate(year, d.month(), 1).daysInMonth()));
}

// Prefers the user's own last document when it is still empty, so that opening and leaving a new
// document does not use up numbers. Otherwise it offers the highest number plus one.
NumberOffer offerNumber(Connection& conn, const QString& kcg, const QString& mag, const QString& dok,
                        const QString& userId)
{
    NumberOffer offer;
    const char* const scope = "from dok1 where (kcg=?) and (mag=?) and (dok=?) and (dokbroj1>'')";
    qint64 ownLast = 0;
    QString key;
    {
        auto own = conn.query(Sql(QByteArray("select broj, dokbroj1 ") + scope +
                                      " and (user_id=?) order by broj desc limit 1",
                                  {kcg, mag, dok, userId}));
        if (own.next()) {
            ownLast = own.value(0).toLongLong();
            key = own.value(1).toString();
        }
    }
    if (!key.isEmpty()) {
        auto lines = conn.query(Sql("select count(*), coalesce(max(itemno<>''),0) from dok2 where dokbroj1=?", {key}));
        lines.next();
        // One line without an item still counts as empty. The maximum is 1 as soon as any line has
        // an item, and over no lines it is null, which coalesce turns into 0.
        if (lines.value(0).toInt() <= 1 && lines.value(1).toInt() == 0) {
            offer.broj = ownLast;
            offer.ownEmpty = true;
            return offer;
        }
    }
    // Gaps are not filled: after 1, 2 and 5 the offer is 6. An empty list starts at 1.
    offer.broj = conn.scalar(Sql(QByteArray("select coalesce(max(broj),0)+1 ") + scope, {kcg, mag, dok})).toLongLong();
    return offer;
}

// The name of the lock for one numbering list. Everyone who numbers that list must build it here,
// as a different spelling would lock nothing in common.
QString numberSeries(const QString& kcg, const QString& mag, const QString& dok)
{
    return QStringLiteral("dok1:") + kcg + u':' + mag + u':' + dok;
}

// Has to run inside the transaction that inserts the header, so the turn is held until the number
// is stored. A free number is kept. A taken one is reported back if the user typed it, but
// replaced by the next in the series if it was only proposed.
NumberClaim claimNumber(Connection& c, const QString& kcg, const QString& mag, const QString& dok, qint64 broj,
                        bool proposed)
{
    const QString series = numberSeries(kcg, mag, dok);
    // The series' turn first: whoever numbers this list after us sees our
    // header, committed, once the turn is theirs.
    data::lockRow(c, series);
    const bool taken =
        c.scalar(Sql("select count(*) from dok1 where (kcg=?) and (mag=?) and (dok=?) and (broj=?)", {kcg, mag, dok, broj}))
            .toLongLong()
        > 0;
    if (!taken)
        return {broj, false};
    if (!proposed)
        return {broj, true};
    return {data::claimNumber(c, series, Sql("select max(broj) from dok1 where (kcg=?) and (mag=?) and (dok=?)",
                                             {kcg, mag, dok})),
            false};
}

CreatedHeader createHeader(Connection& conn, const data::Session& session, GuardedTab tab, const NewHeader& h,
                           qint64 broj, bool proposed)
{
    return data::runTransaction(conn, [&](Connection& c) {
        // The guard runs in the same transaction as the insert and before a number is claimed, so
        // a refused write takes no number.
        data::guardWrite(c, documentRule(session, tab, QString(), false));
        CreatedHeader out;
        const NumberClaim claim = claimNumber(c, h.kcg, h.mag, h.dok, broj, proposed);
        out.broj = claim.broj;
        // Nothing is inserted for a typed number already in use. The key of that existing document
        // is returned, so the caller can tell which one holds the number.
        if (claim.taken) {
            out.dokbroj1 = dokbroj1(h.kcg, h.mag, h.dok, broj);
            return out;
        }
        // The keys are built from the claimed number, not from the broj passed in, because the two
        // differ when a proposed number had been taken.
        const HeaderKeys keys = headerKeys({h.kcg, h.godina, h.mag, h.magVid, h.znak, h.dok, h.dokOpis, out.broj});
        // Document, invoice and due date all start as this one date inside the business year,
        // while vreme keeps the real moment of entry.
        const QDate data = intoYear(h.now.date(), h.godina);
        c.exec(Sql("insert into dok1 (knig, client, godina, kcg, mag, dok, broj, dokbroj1, cbroj, opis, faktura, data,"
                   " dfak, valuta2, vreme, cmag, magdok, user_id, kmc_id, imarabat, avansna, kurs)"
                   " values (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,0,?)",
                   {h.knig, h.client, h.godina, h.kcg, h.mag, h.dok, out.broj, keys.dokbroj1, keys.cbroj, keys.opis,
                    keys.hasFaktura ? keys.faktura : QString(), data, data, data, h.now, cmag(h.knig, h.client, h.mag),
                    h.magdok, h.userId, h.userId, h.imarabat, QVariant::fromValue(h.kurs)}));
        out.dokbroj1 = keys.dokbroj1;
        out.created = true;
        return out;
    },
    // A writer that does not take the series' turn (the retail day's
    // documents) may have stored the key meanwhile: the claim runs again.
    {.raceKeys = {kHeaderKey}});
}

GuardVerdict headerInsertGuard(const HeaderGuardState& s)
{
    GuardVerdict v;
    v.refused = !s.liveServer || !s.mozeNov || s.yearLockedOrViewOnly;
    // The year message is given only when the year is the sole obstacle; the other refusals come
    // without text.
    if (s.liveServer && s.mozeNov && s.yearLockedOrViewOnly)
        v.status = kStatusYearLocked;
    return v;
}

GuardVerdict headerEditGuard(const HeaderGuardState& s)
{
    const GuardVerdict allow;
    const GuardVerdict refuse{true, {}};
    if (!s.liveServer)
        return refuse;
    // The order matters: doz1 lets the edit through before permission, nalog, year and ownership
    // are looked at, but not without a live server.
    if (s.doz1)
        return allow;
    if (!s.mozePromeni || !s.nalog.trimmed().isEmpty())
        return refuse;
    if (s.yearLockedOrViewOnly)
        return {true, kStatusYearLocked};
    // Ownership is compared only when the header names a user, the session is limited to its own
    // documents and it has no right to edit those of others.
    if (s.headerUser.isEmpty() || !s.ownDocumentsOnly || s.mayEditOthers)
        return allow;
    if (s.headerUser != s.sessionUser)
        return {true, kStatusOtherOperator};
    return allow;
}

// The first failing condition decides the text shown, so a locked year is reported before an
// incomplete document. Unlike the edit guard, doz1 gives no exemption here.
GuardVerdict headerDeleteGuard(const HeaderGuardState& s)
{
    if (!s.liveServer)
        return {true, {}};
    if (s.yearLockedOrViewOnly)
        return {true, kStatusYearLocked};
    if (!s.wholeDocument)
        return {true, kStatusWholeDocument};
    if (s.documentLocked || !s.mozePromeni)
        return {true, {}};
    return {};
}

QString deletedReceiptText(const QString& mag, const QString& dokOpis, qint64 broj, const QString& faktura,
                           core::Currency pobaruva_f)
{
    return mag + u' ' + dokOpis + u' ' + QString::number(broj) + u' ' + faktura + QStringLiteral("  ") +
           pobaruva_f.toString(2);
}

void deleteReceipt(Connection& conn, const data::Session& session, qint64 iddok1, const QString& dokbroj1,
                   const QString& logText)
{
    // With an empty key the deletes below would match every row whose dokbroj1 is blank, so the
    // method stops before opening a transaction.
    if (dokbroj1.isEmpty())
        return;
    data::runTransaction(conn, [&](Connection& c) {
        guardDocumentWrite(c, documentRule(session, GuardedTab::Incoming, dokbroj1, false), dokbroj1);
        // The log entry is written in the same transaction as the deletes, so the record and the
        // removal stand or fall together.
        ledger::logActivity(c, session, QStringLiteral("Brisenje na vlezen dokument"), logText);
        c.exec(Sql("delete from dok2 where dokbroj1=?", {dokbroj1}));
        c.exec(Sql("delete from dok1 where (iddok1=?) and (dokbroj1=?)", {iddok1, dokbroj1}));
        // Each entry is a whole statement with one parameter, the document key. A new table that
        // stores rows under dokbroj1 has to be added here, or its rows remain after the receipt is
        // gone.
        for (const char* table : {"delete from sbroevi where dokbroj1=?", "delete from dok_link where dokbroj1=?",
                                  "delete from sizeskol where dokbroj1=?", "delete from uvoz2 where dokbroj1=?"})
            c.exec(Sql(table, {dokbroj1}));
    });
}

} // namespace kovra::goods
