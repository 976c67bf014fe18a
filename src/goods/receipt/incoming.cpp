/*
 * Numbers incoming documents and decides whether their headers may be inserted, edited or deleted.
 * offerNumber only reads and reserves nothing; the number is settled later in claimNumber, under a
 * lock on the series, so an offer may be out of date by then. The guards are pure functions over a
 * filled state, while creating and removing go through Documents under a rule from documentRule.
 */
#include "goods/receipt/incoming.h"

#include "data/connection.h"
#include "data/numbers.h"
#include "data/session.h"
#include "data/transaction.h"
#include "goods/document.h"
#include "goods/documents.h"
#include "goods/numbering.h"
#include "ledger/session.h"

#include <algorithm>

namespace kovra::goods {

using data::Connection;
using data::Sql;

QDate intoYear(const QDate& d, int year)
{
    if (!d.isValid() || d.year() == year)
        return d;
    // The day count is taken from the first of the month, which exists in every year, and limits
    // the day before the date is built.
    return QDate(year, d.month(), std::min(d.day(), QDate(year, d.month(), 1).daysInMonth()));
}

NumberOffer offerNumber(Connection& conn, const QString& kcg, const QString& mag, const QString& dok,
                        const QString& userId)
{
    NumberOffer offer;
    // Both queries share this filter, so their arguments must start with kcg, mag and dok in that
    // order.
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
        // At most one line and no item number counts as empty. If the operator's last document is
        // 14 with one blank line, 14 is offered again; if it holds an item and the list ends at
        // 17, the offer is 18.
        if (lines.value(0).toInt() <= 1 && lines.value(1).toInt() == 0) {
            offer.broj = ownLast;
            offer.ownEmpty = true;
            return offer;
        }
    }
    offer.broj = conn.scalar(Sql(QByteArray("select coalesce(max(broj),0)+1 ") + scope, {kcg, mag, dok})).toLongLong();
    return offer;
}

QString numberSeries(const QString& kcg, const QString& mag, const QString& dok)
{
    // The lock and the counter must use the same text: kcg "1", mag "05" and dok "prd" give
    // "dok1:1:05:prd".
    return QStringLiteral("dok1:") + kcg + u':' + mag + u':' + dok;
}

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
    // The flag returned with the number says that the document already exists. A typed number that
    // is taken keeps its value and sets the flag; a proposed one is replaced and leaves it unset.
    if (!proposed)
        return {broj, true};
    return {data::claimNumber(c, series, Sql("select max(broj) from dok1 where (kcg=?) and (mag=?) and (dok=?)",
                                             {kcg, mag, dok})),
            false};
}

CreatedHeader createHeader(Connection& conn, const data::Session& session, GuardedTab tab, const NewHeader& h,
                           qint64 broj, bool proposed)
{
    return Documents(conn, documentRule(session, tab, QString(), false)).create(h, broj, proposed);
}

GuardVerdict headerInsertGuard(const HeaderGuardState& s)
{
    GuardVerdict v;
    v.refused = !s.liveServer || !s.mozeNov || s.yearLockedOrViewOnly;
    // The status is given only when the locked year is the sole obstacle; the other refusals are
    // silent.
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
    // Comes before the right, ledger and year checks, so the program's own writes pass even in a
    // locked year, though not without a live server.
    if (s.doz1)
        return allow;
    if (!s.mozePromeni || !s.nalog.trimmed().isEmpty())
        return refuse;
    if (s.yearLockedOrViewOnly)
        return {true, kStatusYearLocked};
    // The operator comparison applies only when the header names a user, own-documents-only is on
    // and the operator lacks the right to edit others' documents.
    if (s.headerUser.isEmpty() || !s.ownDocumentsOnly || s.mayEditOthers)
        return allow;
    if (s.headerUser != s.sessionUser)
        return {true, kStatusOtherOperator};
    return allow;
}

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
    if (dokbroj1.isEmpty())
        return;
    const data::WriteRule rule = documentRule(session, GuardedTab::Incoming, dokbroj1, false);
    data::runTransaction(conn, [&](Connection& c) {
        // The guard runs inside the transaction and ahead of both writes. The log row and the
        // removal share that transaction, so a failure in either leaves neither behind.
        guardDocumentWrite(c, rule, dokbroj1);
        ledger::logActivity(c, session, QStringLiteral("Brisenje na vlezen dokument"), logText);
        Documents(c, rule).remove(iddok1, dokbroj1);
    });
}

} // namespace kovra::goods
