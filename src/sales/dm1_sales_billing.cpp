// An invoice billed from another register (the recurring obligations): a
// new issue made as the outgoing tab makes one, its invoice number and its
// lines, stored in one transaction together with what the register writes
// of it.

#include "sales/dm1_sales.h"

#include "data/editcontext.h"
#include "data/fields.h"
#include "data/sql.h"
#include "data/transaction.h"
#include "goods/dm1_goods.h"
#include "sales/billingrun.h"
#include "shell/dm1shell.h"

#include <QScopeGuard>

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

void Dm1Sales::BillingRun::readLastSales(const QVariantList& partners, const QVariantList& items)
{
    RunReads& run = *m_sales.m_run;
    run.lastSold.clear();
    run.salesRead.clear();
    if (partners.isEmpty() || items.isEmpty())
        return;
    // As the line's own read (Qprodazbi): the latest by date and line wins.
    auto rs = m_sales.m_conn.query(
        data::Sql("select b.firma, a.itemno, a.cena2 from dok2 a join dok1 b on (b.dokbroj1=a.dokbroj1)"
                  " join dok k on (k.dok=b.dok)"
                  " where (b.kcg=:kcg) and (b.firma in (:firmi)) and (a.itemno in (:items))"
                  " and (b.dok in ('isk','DP','is2k','izvoz')) and (a.kol_iz>0) and (a.cena2>0)"
                  " order by b.data, a.iddok2")
            .bind("kcg", m_sales.m_shell.scope().kcg())
            .bindList("firmi", partners)
            .bindList("items", items));
    while (rs.next())
        run.lastSold.insert({rs.value(0).toInt(), rs.value(1).toString()}, rs.amount(2));
    for (const QVariant& firma : partners)
        run.salesRead.insert(firma.toInt());
}

std::optional<core::Currency> Dm1Sales::runLastSale(int firma, const QString& itemno) const
{
    if (!m_run || !m_run->salesRead.contains(firma))
        return std::nullopt;
    return m_run->lastSold.value({firma, itemno});
}

bool Dm1Sales::selectOutgoing(const QString& mag, const QString& dok)
{
    for (Query* q : {&m_goods.Qmag_iz, &m_goods.Qdok_iz})
        if (!q->isActive())
            q->open();
    const QString selected = hasRows(m_goods.Qdok_iz) ? text(m_goods.Qdok_iz, "dok") : QString();
    if (!m_goods.Qmag_iz.locate(QStringLiteral("mag"), mag))
        return false;
    if (!m_goods.Qdok_iz.isActive())
        m_goods.Qdok_iz.open();
    if (dok.isEmpty() || !m_goods.Qdok_iz.locate(QStringLiteral("dok"), dok))
        m_goods.Qdok_iz.locate(QStringLiteral("dok"), selected);
    // The lists write their choice into the session record; the chain follows it.
    const qint64 shown = hasRows(m_goods.QList_iz) ? F(m_goods.QList_iz, "broj")->asLargeInt() : 0;
    reopenIssue(shown);
    return true;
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
            // The new issue has no lines: they are not read for it while
            // its header is made, given its partner and numbered, only once
            // before its lines go in.
            lines.close();
            // Inside a run the header is written once, after its lines are
            // entered: partner, invoice number and totals in one update.
            const bool held = m_run != nullptr;
            if (held)
                m_run->oneHeaderWrite = true;
            const auto release = qScopeGuard([&] {
                if (held)
                    m_run->oneHeaderWrite = false;
            });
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
            if (!invoice.datafak.isEmpty())
                F(h, "datafak")->setAsString(invoice.datafak);
            h.post();
            if (h.lastOperationAborted())
                throw BillingAborted();
            if (!held)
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
                const char* column = l.withVat && !l.atWarehousePrice ? "cena02" : "cena01";
                const core::Currency price = l.atWarehousePrice ? F(lines, "cena_m1")->asCurrency() : l.price;
                FieldSelection priceColumn(lines, QLatin1String(column));
                F(lines, column)->setAsCurrency(price);
                lines.post();
                if (lines.lastOperationAborted())
                    throw BillingAborted();
            }
            // The header before its lines: their write reads it under its
            // lock as it will be stored.
            Qizapdate();
            applyIssueLines();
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
    // Its lines are sales of the partner now: a later invoice of the series
    // for the same partner reads its prices the ordinary way.
    if (m_run)
        m_run->salesRead.remove(invoice.firma);
    return out;
}

} // namespace kovra::sales
