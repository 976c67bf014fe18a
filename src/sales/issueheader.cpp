/*
 * Composes the texts that follow from an issue's numbers, tells by document kind which numbers are
 * linked, and removes a whole issue. The text and kind functions depend on their arguments alone;
 * removeIssue is the one that works on the database. Kind codes are compared exactly, letter case
 * included.
 */
#include "sales/issueheader.h"

#include "core/text.h"
#include "data/connection.h"
#include "data/guard.h"
#include "data/sql.h"
#include "data/transaction.h"
#include "goods/documents.h"
#include "ledger/session.h"

namespace kovra::sales {

bool invoiceFollowsNumber(const QString& dok)
{
    static const QStringList kinds{QStringLiteral("isk"), QStringLiteral("izvoz"), QStringLiteral("islon"),
                                   QStringLiteral("is2k"), QStringLiteral("povK")};
    return kinds.contains(dok);
}

QString numberDescription(const QString& dok, const QString& dokOpis, qint64 broj)
{
    if (dok == u"isk")
        return QStringLiteral("Испратница ") + QString::number(broj);
    return dokOpis + u' ' + QString::number(broj);
}

QString invoiceText(qint64 nfakt, const QString& cg2, const QString& znak, const QString& dok)
{
    // Number 123 with "-24", an empty sign and kind "is2k" gives "00123-24G".
    QString t = core::nulinapred(nfakt, 5) + cg2 + znak;
    if (dok == u"is2k")
        t += u'G';
    else if (dok == u"povK")
        t += u'S';
    return t;
}

QString advanceInvoiceText(qint64 anfakt, const QString& cg2)
{
    return core::nulinapred(anfakt, 5) + cg2 + QStringLiteral("AF");
}

bool voucherSpreads(const QString& dok)
{
    static const QStringList kinds{QStringLiteral("isk"), QStringLiteral("izvoz"), QStringLiteral("trsp2"),
                                   QStringLiteral("crdnt"), QStringLiteral("dbtnt")};
    return kinds.contains(dok);
}

QString partnerChangeText(const QString& mag, const QString& dokOpis, qint64 broj, const QString& faktura, int from,
                          int to)
{
    // An empty invoice leaves two blanks before "od", since its own separator is still written.
    return mag + u' ' + dokOpis + u' ' + QString::number(broj) + u' ' + faktura + QStringLiteral(" od ") +
           QString::number(from) + QStringLiteral(" vo ") + QString::number(to);
}

void removeIssue(data::Connection& conn, const data::WriteRule& rule, qint64 iddok1, const QString& dokbroj1,
                 const QString& logText)
{
    // The guard runs first, so a refusal ends the work before anything is logged or removed. All
    // three steps use the transaction's connection c, so the log row and the removal are kept or
    // undone together.
    data::runTransaction(conn, [&](data::Connection& c) {
        data::guardWrite(c, rule);
        ledger::logActivity(c, rule.session(), QStringLiteral("Brisenje na izlezen dokument"), logText);
        goods::Documents(c, rule).remove(iddok1, dokbroj1);
    });
}

} // namespace kovra::sales
