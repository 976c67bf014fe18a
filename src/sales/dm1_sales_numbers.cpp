// The current issue's numbers given on demand (invoice, joined invoice,
// advance invoice, receipt sheet), its voucher from its kind's voucher
// subgroup, and the check of a typed invoice number.

#include "sales/dm1_sales.h"

#include "core/formats.h"
#include "data/fields.h"
#include "data/sql.h"
#include "sales/billingrun.h"
#include "sales/issuenumbers.h"
#include "shell/dm1shell.h"

#include <QScopeGuard>

namespace kovra::sales {

using data::Query;
using data::Sql;
using data::editing;
using data::F;
using data::hasRows;
using data::startEdit;
using data::text;

qint64 Dm1Sales::giveIssueNumber(const char* field, IssueNumber what)
{
    Query& h = m_goods.Qizlez1;
    if (!hasRows(h) || F(h, field)->asLargeInt() != 0)
        return 0;
    // A billed invoice writes its header once, with the number, inside the
    // transaction that claims it (billInvoice).
    const bool held = m_run && m_run->oneHeaderWrite;
    if (!held)
        Qizapdate();
    // The header's edit guard decides whether the document takes a number.
    if (!startEdit(h))
        return 0;
    IssueRef doc;
    const data::Session s = m_shell.scope();
    doc.knig = s.knig;
    doc.client = s.client;
    doc.kcg = text(h, "kcg");
    doc.dokbroj1 = text(h, "dokbroj1");
    doc.dok = text(h, "dok");
    doc.mag = text(h, "mag");
    doc.mag2 = text(h, "mag2");
    doc.faktmag = clientOptions().faktmag;

    // A retry writes the field again: past the guard, which passed above.
    const bool raised = doz2;
    doz2 = true;
    const auto lower = qScopeGuard([this, raised] { doz2 = raised; });
    qint64 n = 0;
    try {
        n = takeIssueNumber(m_conn, issueWriteRule(), doc, what, [&](data::Connection&, qint64 number) {
            startEdit(h);
            F(h, field)->setAsLargeInt(number);
            h.post();
            if (!held)
                h.applyUpdates();
        });
    } catch (...) {
        if (editing(h))
            h.cancel();
        h.cancelUpdates();
        throw;
    }
    if (editing(h))
        h.cancel();
    // A billing run's header holds the row as just written (no rule of the
    // server changes it); its list and joined names are read once the
    // series ends (BillingRun::showLast).
    if (!m_run)
        h.refresh();
    return n;
}

qint64 Dm1Sales::nextInvoice() { return giveIssueNumber("nfakt", IssueNumber::Invoice); }

qint64 Dm1Sales::joinLastInvoice() { return giveIssueNumber("nfakt", IssueNumber::LastInvoice); }

qint64 Dm1Sales::nextAdvanceInvoice() { return giveIssueNumber("anfakt", IssueNumber::AdvanceInvoice); }

qint64 Dm1Sales::nextReceiptSheet() { return giveIssueNumber("nplt", IssueNumber::ReceiptSheet); }

goods::Dm1Goods::VoucherFromGroup Dm1Sales::voucherFromGroup(goods::Dm1Goods::VoucherPick pick)
{
    using Outcome = goods::Dm1Goods::VoucherFromGroup;
    QString nalog;
    const Outcome found = m_goods.subgroupVoucher(text(m_goods.Qdok_iz, "grnal"), pick, &nalog);
    if (found != Outcome::Written)
        return found;
    Query& h = m_goods.Qizlez1;
    if (!hasRows(h))
        return Outcome::Refused;
    // The voucher box's own write: past the edit guard, so a posted
    // document takes another voucher too.
    const bool raised = doz2;
    doz2 = true;
    const auto lower = qScopeGuard([this, raised] { doz2 = raised; });
    if (!startEdit(h))
        return Outcome::Refused;
    F(h, "nalog")->setAsString(nalog);
    Qizapdate();
    return Outcome::Written;
}

Dm1Sales::InvoiceCheck Dm1Sales::checkInvoiceNumber()
{
    InvoiceCheck out;
    Query& h = m_goods.Qizlez1;
    if (!hasRows(h) || text(h, "dok") != u"isk")
        return out;
    const qint64 nfakt = F(h, "nfakt")->asLargeInt();
    if (nfakt <= 0)
        return out;
    if (!clientOptions().faktmag) {
        // A dispatch note or consignment of another partner with this number.
        QStringList other;   // warehouse, kind, number, date, key, id, partner
        {
            auto rs = m_conn.query(Sql("select a.mag, b.dok_opis, a.broj, a.data, a.dokbroj1, a.iddok1, f.fir_ime"
                                       " from dok1 a left outer join dok b on (b.dok=a.dok)"
                                       " left outer join firmi f on (f.cfirma=a.cfirma)"
                                       " where (a.kcg=?) and (a.dok in ('isk','OdKns')) and (a.nfakt=?) and (a.firma>0)"
                                       " and (a.firma<>?) order by a.iddok1 limit 1",
                                       {text(h, "kcg"), nfakt, F(h, "firma")->asInteger()}));
            if (rs.next())
                other = {rs.text(0), rs.text(1), rs.text(2), core::dateText(rs.value(3).toDate()), rs.text(4),
                         rs.text(5), rs.text(6)};
        }
        if (!other.isEmpty()) {
            out.taken = true;
            out.status = other[0] + u' ' + other[1] + u' ' + other[2] + u' ' + other[3] + QStringLiteral("  ")
                         + other[4] + u' ' + other[5];
            out.message = QStringLiteral("Оваа фактура е веќе доделена на фирма ") + other[6];
            if (startEdit(h)) {
                F(h, "nfakt")->setAsLargeInt(0);
                Qizapdate();
            }
            return out;
        }
    }
    // An unposted dispatch note's description follows its invoice.
    const QString opis = QStringLiteral("Фактура бр.") + text(h, "faktura");
    if (text(h, "opis") != opis && text(h, "nalog").trimmed().isEmpty() && m_goods.izlezSwitches.mozePromeni) {
        if (!startEdit(h))
            return out;
        F(h, "opis")->setAsString(opis);
        Qizapdate();
    }
    return out;
}

} // namespace kovra::sales
