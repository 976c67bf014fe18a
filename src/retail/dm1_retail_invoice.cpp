// A retail bill turned into an outgoing invoice of the shop: a new "isk"
// document for the bill's partner with the bill's lines at their prices
// with VAT, its invoice number, and the bill emptied, all in one
// transaction. The outgoing rules of the sales part write the document; a
// refusal of any of them leaves the bill as it was and no document.

#include "retail/dm1_retail.h"

#include "data/editcontext.h"
#include "data/fields.h"
#include "data/sql.h"
#include "data/transaction.h"
#include "goods/dm1_goods.h"
#include "goods/documents.h"
#include "goods/receipt/incoming.h"
#include "sales/dm1_sales.h"
#include "shell/dm1shell.h"

#include <QScopeGuard>

namespace kovra::retail {

using core::Currency;
using data::F;
using data::hasRows;
using data::text;

namespace {

// An outgoing rule refused (its reason went to the status bar): the
// transaction is rolled back.
struct InvoiceAborted {};

struct BillLineCopy {
    QString itemno;
    Currency kol0;
    Currency cena3;
};

} // namespace

QString Dm1Retail::billToInvoiceRefusal()
{
    if (!hasRows(Qdok3))
        return kNoBillLines;
    if (F(Qdok3, "fisk")->asInteger() == 1)
        return kBillFiscalised;
    if (F(Qdok3, "firma")->asInteger() <= 0)
        return kBillWithoutPartner;
    const QVariant count = m_conn.scalar(data::Sql(
        "select count(*) from dok2 where dokbroj2=? and itemno<>''", {text(Qdok3, "dokbroj2")}));
    if (count.toLongLong() == 0)
        return kNoBillLines;
    return {};
}

BillInvoice Dm1Retail::billToInvoice()
{
    BillInvoice result;
    if (editing(Qpblok) && !saveLine())
        return result;
    if (editing(Qdok3) && !saveBill())
        return result;
    if (const QString why = billToInvoiceRefusal(); !why.isEmpty()) {
        result.refusal = why;
        return result;
    }
    if (!mayWrite())
        return result;
    const QString key = text(Qdok3, "dokbroj2");
    const int firma = F(Qdok3, "firma")->asInteger();
    std::vector<BillLineCopy> copies;
    {
        data::ResultSet rs = m_conn.query(data::Sql(
            "select itemno, kol0, cena3 from dok2 where dokbroj2=? and itemno<>'' order by iddok2", {key}));
        while (rs.next())
            copies.push_back({rs.value(0).toString(), rs.value(1).value<Currency>(), rs.value(2).value<Currency>()});
    }

    // The outgoing lists on the shop and its dispatch note.
    const QString shop = text(m_shell.Qcomp, "prod_mp");
    m_goods.postavi_dokument(2, shop, kInvoiceKind, 0, 0);
    if (text(m_goods.Qmag_iz, "mag") != shop || text(m_goods.Qdok_iz, "dok") != kInvoiceKind) {
        result.refusal = kNoInvoiceKind.arg(shop);
        return result;
    }
    m_goods.izlezSwitches.mozeNov = true;
    const goods::NumberOffer offer = m_sales.offerIssueNumber();
    // The program writes the new document itself: past the entry guards of
    // the header (doz2) and the lines ("Може промени"); the write guard in
    // the transaction still checks the right and the year.
    const bool mayChange = m_goods.izlezSwitches.mozePromeni;
    const bool raised = m_sales.doz2;
    m_goods.izlezSwitches.mozePromeni = true;
    m_sales.doz2 = true;
    const auto lower = qScopeGuard([&] {
        m_goods.izlezSwitches.mozePromeni = mayChange;
        m_sales.doz2 = raised;
    });

    data::Query& h = m_goods.Qizlez1;
    data::Query& lines = m_goods.Qizlez2;
    int attempt = 0;
    std::vector<std::pair<QString, QString>> pairs;
    try {
        data::runTransaction(m_conn, [&](data::Connection& c) {
            if (attempt++ > 0)
                m_sales.restoreIssueAfterRollback();
            pairs.clear();
            m_sales.openIssue(QString::number(offer.broj), !offer.ownEmpty);
            if (!hasRows(h) || text(h, "mag") != shop || text(h, "dok") != kInvoiceKind
                || F(h, "broj")->asLargeInt() != offer.broj || !data::startEdit(h))
                throw InvoiceAborted();
            F(h, "firma")->setAsInteger(firma);
            h.post();
            if (h.lastOperationAborted())
                throw InvoiceAborted();
            m_sales.Qizapdate();
            if (!lines.isActive())
                lines.open();
            for (const BillLineCopy& l : copies) {
                lines.append();
                if (lines.lastOperationAborted())
                    throw InvoiceAborted();
                F(lines, "itemno")->setAsString(l.itemno);
                F(lines, "kol0")->setAsCurrency(l.kol0);
                {
                    // As typed into the column "Цена со ддв": the price
                    // chain works back from the price with VAT.
                    data::FieldSelection priceColumn(lines, QStringLiteral("cena02"));
                    F(lines, "cena02")->setAsCurrency(l.cena3);
                }
                lines.post();
                if (lines.lastOperationAborted())
                    throw InvoiceAborted();
            }
            m_sales.applyIssueLines();
            m_sales.izlez_total();
            if (m_sales.nextInvoice() == 0)
                throw InvoiceAborted();

            // The bill emptied: its lines gone, its totals 0.
            goods::Documents docs(c, writeRule());
            data::guardWrite(c, docs.rule());
            for (const goods::StockPlace& p : docs.removeBillLines(key))
                pairs.emplace_back(p.mag, p.itemno);
            QStringList zeroed;
            QVariantList zeros;
            for (const char* column : {"vkupno1", "vkupno2", "popust", "osn0", "vk1", "osn1", "ddv1", "vk2", "osn2",
                                       "ddv2", "vk5", "osn5", "ddv5"}) {
                zeroed << QLatin1String(column);
                zeros << 0;
            }
            c.exec(data::updateRows(QStringLiteral("dok3"), zeroed, zeros, QStringLiteral("dokbroj2"), key));
            result.iddok1 = F(h, "iddok1")->asLargeInt();
        });
    } catch (const InvoiceAborted&) {
        m_sales.restoreIssueAfterRollback();
        result.iddok1 = 0;
        return result;
    } catch (...) {
        m_sales.restoreIssueAfterRollback();
        throw;
    }
    for (const auto& [mag, itemno] : pairs)
        m_goods.dodaj_nesred(mag, itemno, 1);
    m_goods.sredi_nesred();
    Qdok3.refresh();
    if (Qpblok.isActive())
        Qpblok.refresh();
    return result;
}

} // namespace kovra::retail
