/*
 * Works out and hands out numbers for issue documents by reading the largest number already used
 * in a series and adding one. The document's kind and warehouse flag choose the series, and that
 * choice drives both the query that finds the largest number and the name of the lock row guarding
 * it. These two must split documents the same way, otherwise two workstations could hold different
 * locks while counting the same numbers. The taking step runs guard, lock, read and write in that
 * order inside one transaction.
 */
#include "sales/issuenumbers.h"

#include "data/connection.h"
#include "data/guard.h"
#include "data/numbers.h"
#include "data/sql.h"
#include "data/transaction.h"
#include "goods/numbering.h"

#include <algorithm>

namespace kovra::sales {

using data::Connection;
using data::Sql;

namespace {

// The kinds numbered each in their own series.
const QVariantList& ownSeriesKinds()
{
    static const QVariantList kinds{QStringLiteral("izvoz"), QStringLiteral("islon"), QStringLiteral("is2k"),
                                    QStringLiteral("crdnt"), QStringLiteral("dbtnt")};
    return kinds;
}

// An empty series gives 0, and negative stored numbers are raised to 0, so the first number given
// is 1.
qint64 maximum(Connection& c, const Sql& sql) { return std::max<qint64>(0, c.scalar(sql).toLongLong()); }

} // namespace

InvoiceSeries invoiceSeries(const QString& dok, bool faktmag)
{
    // Tested before the warehouse flag, so these kinds keep their own series even when invoices
    // are numbered per warehouse.
    if (ownSeriesKinds().contains(dok))
        return InvoiceSeries::Kind;
    return faktmag ? InvoiceSeries::Warehouse : InvoiceSeries::ClientYear;
}

QString receiptSheetShop(const QString& dok, const QString& mag, const QString& mag2)
{
    return dok == u"pprm2" ? mag : mag2;
}

qint64 seriesMaximum(Connection& c, const IssueRef& doc, IssueNumber what)
{
    // The largest `column` of the client-year's outgoing documents, the
    // document itself left out; conditions follow.
    auto select = [&](const char* column) {
        // A column name cannot be bound as a parameter, so it is joined into the text; the callers
        // pass only literals. Leaving out the document itself means that one already holding the
        // largest number, say 12 after 11, gets 12 again and not 13.
        return Sql(QByteArray("select coalesce(max(a.") + column
                       + "),0) from dok1 a join dok d on (d.dok=a.dok) where (a.kcg=?) and (d.vid=2) and (a.dokbroj1<>?)",
                   {doc.kcg, doc.dokbroj1});
    };
    switch (what) {
    case IssueNumber::Invoice:
        switch (invoiceSeries(doc.dok, doc.faktmag)) {
        case InvoiceSeries::Kind: {
            Sql s = select("nfakt");
            s += Sql(" and (a.dok=?)", {doc.dok});
            return maximum(c, s);
        }
        case InvoiceSeries::Warehouse: {
            Sql s = select("nfakt");
            s += Sql(" and (a.mag=?)", {doc.mag});
            // Kinds with their own series are left out here, so their numbers never push the
            // warehouse's series forward.
            s += Sql(" and (a.dok not in (:own))").bindList("own", ownSeriesKinds());
            return maximum(c, s);
        }
        case InvoiceSeries::ClientYear:
            break;
        }
        // The client-year's series is counted by the same query as joining the last invoice; only
        // the increment in takeIssueNumber differs.
        [[fallthrough]];
    case IssueNumber::LastInvoice: {
        Sql s = select("nfakt");
        s += Sql(" and (a.dok not in (:own))").bindList("own", ownSeriesKinds());
        return maximum(c, s);
    }
    case IssueNumber::AdvanceInvoice:
        return maximum(c, select("anfakt"));
    case IssueNumber::ReceiptSheet:
        return maximum(c, goods::receiptSheetsTaken(doc.kcg, receiptSheetShop(doc.dok, doc.mag, doc.mag2), doc.dokbroj1));
    }
    return 0;
}

QString numberSeries(const IssueRef& doc, IssueNumber what)
{
    switch (what) {
    case IssueNumber::Invoice:
        switch (invoiceSeries(doc.dok, doc.faktmag)) {
        case InvoiceSeries::Kind:
            return QStringLiteral("nfakt:") + doc.kcg + QStringLiteral(":dok:") + doc.dok;
        case InvoiceSeries::Warehouse:
            return QStringLiteral("nfakt:") + doc.kcg + QStringLiteral(":mag:") + doc.mag;
        case InvoiceSeries::ClientYear:
            break;
        }
        [[fallthrough]];
    // Sharing the key with the client-year series makes joining wait for a new invoice being
    // numbered there.
    case IssueNumber::LastInvoice:
        return QStringLiteral("nfakt:") + doc.kcg;
    case IssueNumber::AdvanceInvoice:
        return QStringLiteral("anfakt:") + doc.kcg;
    case IssueNumber::ReceiptSheet:
        return goods::receiptSheetSeries(doc.kcg, receiptSheetShop(doc.dok, doc.mag, doc.mag2));
    }
    return {};
}

qint64 takeIssueNumber(Connection& conn, const data::WriteRule& rule, const IssueRef& doc, IssueNumber what,
                       const std::function<void(Connection&, qint64)>& write)
{
    return data::runTransaction(conn, [&](Connection& c) -> qint64 {
        data::guardWrite(c, rule);
        // The series' turn, then its largest number as committed (the
        // session reads committed rows), then the header's write: whoever
        // numbers the series next waits for this commit and sees the number.
        data::lockRow(c, numberSeries(doc, what));
        const qint64 largest = seriesMaximum(c, doc, what);
        // With 41 as the largest, a new invoice gets 42 and joining the last one gets 41.
        const qint64 n = what == IssueNumber::LastInvoice ? largest : largest + 1;
        // Zero can arise only when joining, since the other cases give at least 1.
        if (n > 0)
            write(c, n);
        return n;
    });
}

} // namespace kovra::sales
