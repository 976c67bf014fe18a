/*
 * Carries balances of the previous year into the session year, along two separate paths. For
 * claims, partnerBalances folds the query's rows into one sum per partner, and carryClaims posts
 * the sums as documents through the datasets of Dm1Findok; removeClaims deletes them through those
 * same datasets, and chooseKind positions the lists for both. For cash, cashBalances collects the
 * nonzero balances and carryCash enters them through a CashBook per currency. Each write looks for
 * carried rows inside its own transaction, whatever the separate tests answered earlier.
 */
#include "books/carryover.h"

#include "books/dm1_books.h"
#include "books/yeartransfer.h"
#include "data/sql.h"
#include "data/transaction.h"
#include "ledger/journal/findok.h"
#include "money/cashbook.h"

#include <QSet>

#include <optional>

namespace kovra::books {

using core::Currency;
using data::Sql;

const QString CarryOver::ClaimsKind = QStringLiteral("fin");
const QString CarryOver::CashClaimsKind = QStringLiteral("fi2n");
const QString CarryOver::CarriedText = QStringLiteral("Пренесено салдо");

CarryOver::CarryOver(Dm1Books& dm, const data::Session& session) : m_dm(dm), m_session(session) {}

// Folds the rows of Qfinpreg in one pass: a new entry starts when `firma` differs from the last
// one. The query therefore has to deliver a partner's rows next to each other, otherwise the
// partner would appear twice and get two documents.
std::vector<PartnerBalance> CarryOver::partnerBalances(int blwh)
{
    data::Query& q = m_dm.Qfinpreg;
    q.close();
    q.setParam(QStringLiteral("kcg"), sourceKcg());
    q.setParam(QStringLiteral("blwh"), blwh);
    q.open();
    const int cF = q.fieldByName(QStringLiteral("firma"))->index(),
              cN = q.fieldByName(QStringLiteral("fir_ime"))->index(),
              cD = q.fieldByName(QStringLiteral("dolguva_f"))->index(),
              cP = q.fieldByName(QStringLiteral("pobaruva_f"))->index();
    std::vector<PartnerBalance> out;
    for (int r = 0; r < q.rowCount(); ++r) {
        const int firma = q.valueAt(r, cF).toInt();
        if (out.empty() || out.back().firma != firma)
            out.push_back({firma, q.valueAt(r, cN).toString(), 0});
        // Each amount is rounded before the subtraction, so the sum can differ from the rounded
        // exact difference. A claim of 100.60 and an obligation of 50.40 give 101 - 50 = 51, which
        // is carried, while the exact 50.20 would round to 50 and stay within the threshold.
        out.back().sum += q.currencyAt(r, cD).roundToUnits() - q.currencyAt(r, cP).roundToUnits();
    }
    q.close();
    return out;
}

// One document of either kind is enough to answer true, so the two families are carried or refused
// together.
bool CarryOver::claimsCarried()
{
    return m_dm.connection()
        .scalar(Sql("select iddok1 from dok1 where (kcg=?) and (dok in (?,?)) and (data=?) limit 1",
                    {m_session.kcg(), ClaimsKind, CashClaimsKind, openingDate()}))
        .isValid();
}

// Leaves Qfin1 on the opening date if the kind has documents of that date. The result of locate is
// not reported, so a caller that needs the date to exist has to compare the current row itself, as
// removeClaims does.
void CarryOver::chooseKind(ledger::Dm1Findok& findok, const QString& kind)
{
    if (!findok.Qdok_fin.isActive())
        findok.Qdok_fin.open();
    findok.Qdok_fin.locate(QStringLiteral("dok"), kind);
    findok.dok_fin = kind;
    findok.openFin1();
    findok.Qfin1.locate(QStringLiteral("data"), openingDate());
}

int CarryOver::carryClaims(ledger::Dm1Findok& findok)
{
    // Refuses early, before the balances are read; the locking check inside the transaction is the
    // one that decides.
    if (claimsCarried())
        throw TransferError(QStringLiteral("Постои налог пренос на финансии, треба да се избришат"));
    const QDate D = openingDate();
    // Both families are read before the transaction starts, so the balance queries do not lengthen
    // the time its locks are held.
    std::vector<std::pair<QString, std::vector<PartnerBalance>>> families{
        {ClaimsKind, partnerBalances(0)}, {CashClaimsKind, partnerBalances(1)}};
    int written = 0;
    try {
        data::runTransaction(m_dm.connection(), [&](data::Connection& c) {
            // Counted from 0 inside the body, so the number belongs to this run of the transaction
            // only.
            written = 0;
            // Two workstations carrying at once: the second finds the first's.
            if (c.scalar(Sql("select iddok1 from dok1 where (kcg=?) and (dok in (?,?)) and (data=?) limit 1 for update",
                             {m_session.kcg(), ClaimsKind, CashClaimsKind, D}))
                    .isValid())
                throw TransferError(QStringLiteral("Постои налог пренос на финансии, треба да се избришат"));
            for (const auto& [kind, balances] : families) {
                chooseKind(findok, kind);
                data::Query& q = findok.Qfin2;
                for (const PartnerBalance& b : balances) {
                    // The limit itself is not carried: 50 and -50 are skipped, 51 and -51 become
                    // documents.
                    if (std::abs(b.sum) <= Threshold)
                        continue;
                    if (status)
                        status(QString::number(b.firma) + u' ' + b.name);
                    q.append();
                    q.fieldByName(QStringLiteral("firma"))->setAsInteger(b.firma);
                    q.fieldByName(QStringLiteral("data"))->setAsDate(D);
                    q.fieldByName(QStringLiteral("dok"))->setAsString(kind);
                    // The sign picks the column and the amount is stored positive: a sum of 1200
                    // goes to `dolguva_f` as 1200, a sum of -1200 to `pobaruva_f` as 1200.
                    if (b.sum > 0) {
                        q.fieldByName(QStringLiteral("opis"))->setAsString(QStringLiteral("Пренос побарувања"));
                        q.fieldByName(QStringLiteral("dolguva_f"))->setAsCurrency(Currency::fromUnits(b.sum));
                    } else {
                        q.fieldByName(QStringLiteral("opis"))->setAsString(QStringLiteral("Пренос обврски"));
                        q.fieldByName(QStringLiteral("pobaruva_f"))->setAsCurrency(Currency::fromUnits(-b.sum));
                    }
                    q.post();
                    ++written;
                    // Runs before the commit, so the count it receives is provisional: an
                    // exception from here or from a later document ends in the catch below.
                    if (documentWritten)
                        documentWritten(written);
                }
            }
        });
    } catch (...) {
        // The lists follow what the server holds.
        if (findok.Qfin2.state() != data::DatasetState::Browse)
            findok.Qfin2.cancel();
        findok.openFin1();
        if (status)
            status(QString());
        throw;
    }
    if (status)
        status(QString());
    return written;
}

// Works through the same lists the operator sees, one kind after the other, deleting document by
// document.
int CarryOver::removeClaims(ledger::Dm1Findok& findok)
{
    const QDate D = openingDate();
    int removed = 0;
    try {
        data::runTransaction(m_dm.connection(), [&](data::Connection&) {
            removed = 0;
            for (const QString& kind : {ClaimsKind, CashClaimsKind}) {
                chooseKind(findok, kind);
                data::Query& q = findok.Qfin1;
                // The locate in chooseKind may have found nothing. Without this comparison the
                // documents of some other date would be deleted.
                if (q.isEmpty() || q.fieldByName(QStringLiteral("data"))->asDate() != D)
                    continue;
                data::Query& docs = findok.Qfin2;
                docs.first();
                // Date and kind are tested again for every document, because the list is read anew
                // after a deletion and may by then show another date.
                while (!docs.isEmpty() && docs.fieldByName(QStringLiteral("data"))->asDate() == D
                       && docs.fieldByName(QStringLiteral("dok"))->asString() == kind) {
                    docs.remove();
                    ++removed;
                    // The list follows the deleted document's date.
                    if (!findok.Qfin1.locate(QStringLiteral("data"), D))
                        break;
                    // Starts again from the top, since the deletion and the locate may have
                    // changed the rows under the cursor.
                    docs.first();
                }
            }
        });
    } catch (...) {
        // Reads the date list again after a failure, so it does not keep showing the deletions of
        // the abandoned transaction.
        findok.openFin1();
        throw;
    }
    return removed;
}

std::vector<CashBalance> CarryOver::cashBalances()
{
    data::Query& q = m_dm.Qbl_kum2;
    q.close();
    q.setParam(QStringLiteral("knig"), m_session.knig);
    q.setParam(QStringLiteral("client"), m_session.client);
    q.setParam(QStringLiteral("godina"), m_session.godina - 1);
    q.open();
    const int cDev = q.fieldByName(QStringLiteral("dev"))->index(),
              cF = q.fieldByName(QStringLiteral("firma"))->index(),
              cV = q.fieldByName(QStringLiteral("vid_tros"))->index(),
              cS = q.fieldByName(QStringLiteral("saldo"))->index();
    std::vector<CashBalance> out;
    for (int r = 0; r < q.rowCount(); ++r) {
        // The comparison with zero uses the rounded value, and that same value is what gets
        // carried.
        const Currency saldo = q.currencyAt(r, cS).roundTo(4);
        if (saldo != Currency())
            out.push_back({q.valueAt(r, cDev).toString(), q.valueAt(r, cF).toInt(), q.valueAt(r, cV).toString(), saldo});
    }
    q.close();
    return out;
}

// Does not look at the currency: a carried line in one book answers true for all of them.
// carryCash makes its own check per currency.
bool CarryOver::cashCarried()
{
    return m_dm.connection()
        .scalar(Sql("select idbl_dnevnik from bl_dnevnik where (knig=?) and (client=?) and (godina=?) and (mes=1)"
                    " and (data=?) and (opis=?) limit 1",
                    {m_session.knig, m_session.client, m_session.godina, openingDate(), CarriedText}))
        .isValid();
}

int CarryOver::carryCash()
{
    const std::vector<CashBalance> balances = cashBalances();
    int written = 0;
    data::runTransaction(m_dm.connection(), [&](data::Connection& c) {
        written = 0;
        QString dev;
        std::optional<money::CashBook> book;
        for (const CashBalance& b : balances) {
            // A change of currency opens the next book, so the balances have to come grouped by
            // `dev`. If a currency came back later, its check would meet the lines this same run
            // had just written and throw.
            if (b.dev != dev) {
                dev = b.dev;
                if (status)
                    status(dev);
                book.emplace(c, m_session, dev);
                book->ensureMonthSheets();
                // Read after the book's sheets were made (under its lock).
                if (c.scalar(Sql("select idbl_dnevnik from bl_dnevnik where (knig=?) and (client=?) and (godina=?)"
                                 " and (dev=?) and (mes=1) and (data=?) and (opis=?) limit 1",
                                 {m_session.knig, m_session.client, m_session.godina, dev, openingDate(), CarriedText}))
                        .isValid())
                    throw TransferError(QStringLiteral("Салдото на благајната е веќе пренесено"));
            }
            money::Entry e;
            e.mes = 1;
            e.den = 0;
            e.data = openingDate();
            e.opis = CarriedText;
            e.firma = b.firma;
            // The balance keeps its sign: a negative one is entered as a negative `vlez`, not
            // moved to another field.
            e.vlez = b.saldo;
            e.vid_tros = b.vid_tros;
            e.carried = true;
            book->saveEntry(e, false);
            ++written;
        }
    });
    if (status)
        status(QString());
    return written;
}

} // namespace kovra::books
