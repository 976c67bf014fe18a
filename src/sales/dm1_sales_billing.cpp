// An invoice billed from another register (the recurring obligations): a
// new issue made as the outgoing tab makes one, its invoice number and its
// lines, stored in one transaction together with what the register writes
// of it.

#include "sales/dm1_sales.h"

#include "data/editcontext.h"
#include "data/fields.h"
#include "data/guard.h"
#include "data/transaction.h"
#include "data/newrow.h"
#include "goods/dm1_goods.h"
#include "goods/numbering.h"
#include "shell/dm1shell.h"

namespace kovra::sales {

using data::F;
using data::FieldSelection;
using data::Query;
using data::editing;
using data::hasRows;
using data::startEdit;
using data::text;

namespace {

// A rule of the header or a line refused the billed invoice (its reason went
// to the status bar): the transaction is rolled back.
struct BillingAborted {};

constexpr int kLineText = 120;

} // namespace

Dm1Sales::Billed Dm1Sales::billInvoice(const BilledInvoice& invoice,
                                       const std::function<void(data::Connection&, const Billed&)>& alongside)
{
    Query& list = m_goods.QList_iz;
    Query& h = m_goods.Qizlez1;
    Query& lines = m_goods.Qizlez2;
    if (invoice.broj <= 0 || invoice.lines.empty())
        return {};
    // What the operator left pending is written on its own first.
    if (lines.isActive() && editing(lines))
        lines.post();
    applyIssueLines();
    Qizapdate();
    const qint64 was = hasRows(list) ? F(list, "broj")->asLargeInt() : 0;
    auto backToStored = [&] {
        restoreIssue();
        reopenIssue(was);
    };
    // A new issue as openIssue makes one with "Може нов" ticked, inside the
    // billing transaction. The chain stays on the document in view until
    // then (its pending writes were applied above): only the created one is
    // read into the list, and the kinds' counts are left to the caller to
    // read again once after its series of invoices.
    auto createIssue = [&](qint64 wanted) -> qint64 {
        if (wanted <= 0 || !m_goods.izlezSwitches.mozeNov)
            return 0;
        for (Query* q : {&m_goods.Qmag_iz, &m_goods.Qdok_iz})
            if (!q->isActive())
                q->open();
        const QString ovl = text(h, "ovl");
        const QString dok = text(m_goods.Qdok_iz, "dok");
        const QString mag = text(m_goods.Qmag_iz, "mag");
        const QString kcg = m_shell.session().kcg();
        qint64 created = 0;
        data::runTransaction(m_conn, [&](data::Connection& c) {
            // The client-year rows first, then the numbering's lock row.
            data::guardWrite(c, issueWriteRule());
            const goods::NumberClaim claim = goods::claimNumber(c, kcg, mag, dok, wanted, true);
            if (claim.taken)
                return;
            const bool written = data::appendApplied(h, [&] {
                F(h, "broj")->setAsLargeInt(claim.broj);
                if (dok == u"OdKns")
                    F(h, "datafak")->setAsString(QStringLiteral("По одјава од ") + text(m_goods.Qmag_iz, "mag_opis") +
                                                 QStringLiteral(" број "));
                F(h, "ovl")->setAsString(ovl);
            });
            if (written)
                created = claim.broj;
        },
        {.raceKeys = {goods::kHeaderKey}});
        if (created != 0)
            reopenIssue(created);
        return created;
    };
    Billed out;
    int attempt = 0;
    try {
        data::runTransaction(m_conn, [&](data::Connection& c) {
            // A conflict runs the unit again from the chain as stored.
            if (attempt++ > 0)
                backToStored();
            out = {};
            if (createIssue(invoice.broj) == 0 || !hasRows(h) || !startEdit(h))
                throw BillingAborted();
            F(h, "data")->setAsDate(invoice.data);
            F(h, "firma")->setAsInteger(invoice.firma);
            F(h, "imaopis")->setAsInteger(1);
            F(h, "ovl")->setAsString(invoice.ovl);
            if (invoice.reverseCharge)
                F(h, "fl2")->setAsInteger(1);
            h.post();
            if (h.lastOperationAborted())
                throw BillingAborted();
            Qizapdate();
            if (F(h, "nfakt")->asLargeInt() == 0 && nextInvoice() == 0)
                throw BillingAborted();
            if (!lines.isActive())
                lines.open();
            for (const BilledLine& l : invoice.lines) {
                lines.append();
                if (lines.lastOperationAborted())
                    throw BillingAborted();
                {
                    FieldSelection none(lines, QString());
                    F(lines, "itemno")->setAsString(l.itemno);
                    F(lines, "opis")->setAsString(l.opis.left(kLineText));
                    F(lines, "kol0")->setAsCurrency(l.kol0);
                }
                // The price goes in as typed into its column.
                const char* column = l.withVat ? "cena02" : "cena01";
                FieldSelection priceColumn(lines, QLatin1String(column));
                F(lines, column)->setAsCurrency(l.price);
                lines.post();
                if (lines.lastOperationAborted())
                    throw BillingAborted();
            }
            applyIssueLines();
            Qizapdate();
            out.broj = F(h, "broj")->asLargeInt();
            out.nfakt = F(h, "nfakt")->asLargeInt();
            out.faktura = text(h, "faktura");
            out.dokbroj1 = text(h, "dokbroj1");
            out.iddok1 = F(h, "iddok1")->asLargeInt();
            if (alongside)
                alongside(c, out);
        });
    } catch (const BillingAborted&) {
        backToStored();
        return {};
    } catch (...) {
        backToStored();
        throw;
    }
    return out;
}

} // namespace kovra::sales
