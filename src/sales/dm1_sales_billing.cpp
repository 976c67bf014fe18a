// An invoice billed from another register (the recurring obligations): a
// new issue made as the outgoing tab makes one, its invoice number and its
// lines, stored in one transaction together with what the register writes
// of it.

#include "sales/dm1_sales.h"

#include "data/editcontext.h"
#include "data/fields.h"
#include "data/transaction.h"
#include "goods/dm1_goods.h"
#include "sales/billingrun.h"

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

Dm1Sales::BillingRun::BillingRun(Dm1Sales& sales) : m_sales(sales) { m_sales.m_run = std::make_shared<RunReads>(); }

Dm1Sales::BillingRun::~BillingRun() { m_sales.m_run.reset(); }

void Dm1Sales::BillingRun::showLast()
{
    const qint64 last = m_sales.m_run->lastIssue;
    if (last != 0)
        m_sales.reopenIssue(last);
}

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
    Billed out;
    int attempt = 0;
    try {
        data::runTransaction(m_conn, [&](data::Connection& c) {
            // A conflict runs the unit again from the chain as stored.
            if (attempt++ > 0)
                backToStored();
            out = {};
            // A new issue as "Нов" makes one with "Може нов" ticked, inside
            // the billing transaction; the kinds' counts are left to the
            // caller to read again once after its series of invoices.
            if (!m_goods.izlezSwitches.mozeNov || appendIssue(invoice.broj, true) == 0 || !hasRows(h) || !startEdit(h))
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
