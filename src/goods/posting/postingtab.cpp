/*
 * Marks goods documents with a journal voucher number, clears that mark, and works out which kinds
 * a month run takes. Assigning and releasing follow one path: the number is tested, then within a
 * transaction the write guard runs, the candidate documents are locked, and Documents::linkVoucher
 * changes those that the shared range condition takes. The listing of assignable documents uses
 * the same condition but takes no locks. The month plan only reads. Detaching lines stands apart:
 * it works on the journal's open lines dataset, not on document headers.
 */
#include "goods/posting/postingtab.h"

#include "data/fields.h"
#include "data/guard.h"
#include "data/sql.h"
#include "data/transaction.h"
#include "goods/documents.h"
#include "ledger/journal/dm1_journal.h"
#include "ledger/masters/lookups.h"

#include <utility>

namespace kovra::goods {

using data::Sql;
using data::startEdit;

namespace {

// The documents of one kind that the range takes, after the fixed leading
// conditions (kcg, mag, dok, nalog). A document without a date lies
// outside every range.
const char* const kInRange = " and (broj<>0) and (broj>=?) and (broj<=?) and (data>=?) and (data<=?)"
                             " and not ((?=1) and (((dok='prd') and (faktura='')) or ((dok='isk') and (nfakt=0))))";

// The order follows the question marks of kInRange: both numbers, both dates, then the invoice
// switch as 1 or 0. Callers append these after the values of their own leading conditions, so a
// change to the condition text has to be matched here.
QVariantList rangeValues(const AssignmentRange& r)
{
    return {r.fromNumber, r.toNumber, r.from, r.to, r.withInvoiceOnly ? 1 : 0};
}

// Locks the documents the statement selects; whether there is one.
bool lockDocuments(data::Connection& c, const char* select, const QVariantList& values)
{
    auto rs = c.query(Sql(select, values));
    bool any = false;
    // Runs on to the last row instead of stopping at the first, so that the answer does not cut
    // the locking select short.
    while (rs.next())
        any = true;
    return any;
}

} // namespace

// kInRange spells out the same two cases in SQL, so a new kind of document without an invoice has
// to be added in both places. The trim makes an invoice number of blanks count as none.
bool withoutInvoice(const QString& dok, const QString& faktura, int nfakt)
{
    return (dok == u"prd" && faktura.trimmed().isEmpty()) || (dok == u"isk" && nfakt == 0);
}

bool voucherNumberUsable(const QString& nalog)
{
    // A plain text comparison: "00-0001" and "10-0003" pass, while an empty text and "00" sort
    // below and fail. The empty case matters to release, where an empty number would select the
    // documents that have no voucher.
    return nalog.left(3) >= QStringLiteral("00-");
}

QString monthVoucher(const QString& grnal, int month)
{
    return grnal + u'-' + ledger::vodeckinuli(QString::number(month));
}

QDate monthRunEnd(const QDate& to, bool fixedDate)
{
    // An invalid date is handed back unchanged, and monthRunPlan answers it with an empty plan.
    // Otherwise 10 February 2024 becomes 29 February 2024.
    if (fixedDate || !to.isValid())
        return to;
    return QDate(to.year(), to.month(), to.daysInMonth());
}

int detachDocumentLines(ledger::Dm1Journal& journal, const QString& dokbroj1)
{
    // An empty key would match lines already detached, and clearing them again changes nothing, so
    // the loop below would not end.
    if (dokbroj1.isEmpty())
        return 0;
    data::Query& lines = journal.Qgkniga;
    if (!lines.isActive())
        return 0;
    const QString key = QStringLiteral("dokbroj1");
    int detached = 0;
    // Clearing the key takes the line out of the search, so each locate finds the next line still
    // attached. A refused edit or post has to leave the loop, because the same line would be found
    // again.
    while (lines.locate(key, dokbroj1)) {
        if (!startEdit(lines))
            break;
        lines.fieldByName(key)->setAsString(QString());
        lines.post();
        if (lines.lastOperationAborted()) {
            lines.cancel();
            break;
        }
        ++detached;
    }
    // Reached after a break as well, so lines cleared before a refusal are still applied and
    // counted.
    journal.applyLines();
    return detached;
}

VoucherAssignment::VoucherAssignment(data::Connection& conn, data::Session session)
    : m_conn(conn), m_session(std::move(session))
{
}

// Uses the conditions of assign, in number order. Nothing is locked, so a document listed here can
// have received a voucher by the time assign runs.
QStringList VoucherAssignment::assignable(const QString& mag, const QString& dok, const AssignmentRange& range)
{
    QVariantList values{m_session.kcg(), mag, dok};
    values += rangeValues(range);
    auto rs = m_conn.query(Sql(QStringLiteral("select dokbroj1 from dok1 where (kcg=?) and (mag=?) and (dok=?)"
                                              " and (nalog='')")
                                   + QLatin1String(kInRange) + QStringLiteral(" order by broj"),
                               values));
    QStringList keys;
    while (rs.next())
        keys << rs.text(0);
    return keys;
}

VoucherAssignment::Result VoucherAssignment::assign(const QString& mag, const QString& dok, const QString& nalog,
                                                    const AssignmentRange& range)
{
    if (!voucherNumberUsable(nalog))
        return {Outcome::NotUsable, 0};
    return data::runTransaction(m_conn, [&](data::Connection& c) -> Result {
        data::guardWrite(c, rule());
        // The kind's documents without a voucher, locked: a document
        // assigned meanwhile elsewhere keeps its voucher.
        QVariantList key{m_session.kcg(), mag, dok};
        // The lock covers the kind's documents without a voucher whatever the range. NoUnposted
        // therefore means the kind has none at all, while a range that takes none of them gives
        // Done with 0 documents.
        if (!lockDocuments(c, "select iddok1 from dok1 where (kcg=?) and (mag=?) and (dok=?) and (nalog='') for update",
                           key))
            return {Outcome::NoUnposted, 0};
        QVariantList values = key;
        values += rangeValues(range);
        const auto n = Documents(c, rule()).linkVoucher(
            nalog, Sql(QStringLiteral("(kcg=?) and (mag=?) and (dok=?) and (nalog='')") + QLatin1String(kInRange),
                       values));
        return {Outcome::Done, int(n)};
    });
}

VoucherAssignment::Result VoucherAssignment::release(const QString& mag, const QString& dok, const QString& nalog,
                                                     const AssignmentRange& range)
{
    if (!voucherNumberUsable(nalog))
        return {Outcome::NotUsable, 0};
    return data::runTransaction(m_conn, [&](data::Connection& c) -> Result {
        data::guardWrite(c, rule());
        QVariantList key{m_session.kcg(), mag, dok, nalog};
        if (!lockDocuments(c, "select iddok1 from dok1 where (kcg=?) and (mag=?) and (dok=?) and (nalog=?) for update",
                           key))
            return {Outcome::NoSuchVoucher, 0};
        // The release takes documents without an invoice as well.
        AssignmentRange r = range;
        // With the switch at 0 the invoice part of kInRange excludes nothing, whatever the
        // caller's range says.
        r.withInvoiceOnly = false;
        QVariantList values = key;
        values += rangeValues(r);
        const auto n = Documents(c, rule()).linkVoucher(
            QString(), Sql(QStringLiteral("(kcg=?) and (mag=?) and (dok=?) and (nalog=?)") + QLatin1String(kInRange),
                           values));
        return {Outcome::Done, int(n)};
    });
}

data::WriteRule VoucherAssignment::rule() const
{
    // The documents' voucher mark: the goods right, work of the year.
    return data::WriteRule(m_session, data::Right("f02"), data::WriteScope::Year);
}

std::vector<VoucherAssignment::RunStep> VoucherAssignment::monthRunPlan(const QDate& end)
{
    std::vector<RunStep> plan;
    if (!end.isValid())
        return plan;
    const QString kcg = m_session.kcg();
    for (int vid : {1, 2}) {
        // The kinds are collected and the result set is closed before the next queries go over the
        // same connection.
        std::vector<RunStep> kinds;
        {
            auto rs = m_conn.query(Sql(
                "select a.mag, a.dok, a.grnal from mag m"
                " join mag_dok a on ((a.knig=m.knig) and (a.client=m.client) and (a.mag=m.mag))"
                " join dok b on (b.dok=a.dok)"
                " where (m.knig=?) and (m.client=?) and (b.vid=?) and (a.grnal<>'') and (a.vidkn<>'')"
                " and exists (select 1 from ak0 s where (s.knig=a.knig) and (s.vidkn=a.vidkn))"
                " order by m.red, m.mag, b.red, a.idmag_dok",
                {m_session.knig, m_session.client, vid}));
            while (rs.next())
                kinds.push_back({vid, rs.text(0), rs.text(1), rs.text(2).trimmed(), {}});
        }
        for (RunStep& step : kinds) {
            // The first group of the kind's documents in voucher order: the
            // one without a voucher when there is one.
            const QVariant first = m_conn.scalar(Sql(
                "select min(nalog) from dok1 where (kcg=?) and (mag=?) and (dok=?) and (broj<>0)",
                {kcg, step.mag, step.dok}));
            // min gives null when the kind has no numbered document, so there is nothing to plan.
            if (first.isNull())
                continue;
            // An empty voucher sorts before every other, so `first` is empty as soon as one
            // document is unassigned. Only that group is tested against `end`; earlier documents
            // in later vouchers do not make the kind due.
            const bool due = m_conn.scalar(Sql("select count(*) from dok1 where (kcg=?) and (mag=?) and (dok=?)"
                                                 " and (nalog=?) and (broj<>0) and (data<=?)",
                                                 {kcg, step.mag, step.dok, first.toString(), end}))
                                 .toInt()
                             > 0;
            if (!due)
                continue;
            // The month comes from `end`, not from the documents: with subgroup "10" and an end of
            // 31 March the step gets "10-0003" even if its due document is dated in February.
            step.nalog = monthVoucher(step.grnal, end.month());
            plan.push_back(step);
        }
    }
    return plan;
}

} // namespace kovra::goods
