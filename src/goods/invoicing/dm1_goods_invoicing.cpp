// DM1's collective invoice: the receipts of the open receipt's partner and
// kind up to its invoice date that carry its invoice number or none, the
// invoice carried into those without one, and the invoice's dependent costs
// spread over every receipt of the invoice (goods/invoicing/invoicing.h).

#include "data/fields.h"
#include "data/sql.h"
#include "data/transaction.h"
#include "goods/dm1_goods.h"
#include "goods/documents.h"
#include "goods/invoicing/invoicing.h"
#include "shell/dm1shell.h"

#include <map>

namespace kovra::goods {

using core::Currency;
using data::F;
using data::hasRows;
using data::Sql;
using data::text;

// Has to run before the first openInvoiceReceipts, which sets parameters of this statement. The
// list is read-only; changes to its receipts go through Documents.
void Dm1Goods::setUpInvoicing()
{
    Qnvlfak.setConnection(&m_conn);
    Qnvlfak.setObjectName(QStringLiteral("Qnvlfak"));
    // The date limit is bound to the open receipt's invoice date. With invoice F7 of 10 March, a
    // receipt of 8 March carrying F7 or an empty number is listed, while one carrying F8 or dated
    // 12 March is not. A null faktura matches neither branch.
    Qnvlfak.setSql(QStringList{"select iddok1, dokbroj1, mag, dok, broj, data, datafak, nalog, faktura, pobaruva_f from dok1",
                               "where (kcg=:kcg) and (dok=:dok) and (firma=:firma)"
                               " and ((faktura=:faktura) or (faktura='')) and (data<=:data)",
                               "order by data, mag, broj"});
    Qnvlfak.setReadOnly(true);
}

// Closed before the parameters change, so that open() runs the statement with the new values.
// Reads the current row of Qvlez1, so callers check first that there is one.
void Dm1Goods::openInvoiceReceipts()
{
    Qnvlfak.close();
    Qnvlfak.setParam(QStringLiteral("kcg"), m_shell.scope().kcg());
    Qnvlfak.setParam(QStringLiteral("dok"), text(Qvlez1, "dok"));
    Qnvlfak.setParam(QStringLiteral("firma"), F(Qvlez1, "firma")->asInteger());
    Qnvlfak.setParam(QStringLiteral("faktura"), text(Qvlez1, "faktura"));
    Qnvlfak.setParam(QStringLiteral("data"), F(Qvlez1, "dfak")->asDate());
    Qnvlfak.open();
}

// Returns no value without an open receipt or a partner, which the caller can tell from a true
// total of zero. Receipts still without an invoice number are in the sum too, since the list
// includes them.
std::optional<Currency> Dm1Goods::refreshInvoiceReceipts()
{
    if (!hasRows(Qvlez1) || F(Qvlez1, "firma")->asInteger() <= 0)
        return std::nullopt;
    openInvoiceReceipts();
    Currency total;
    const int amount = F(Qnvlfak, "pobaruva_f")->index();
    // Sums by row and column index, so the list's cursor does not move; locate then puts it on the
    // open receipt.
    for (int r = 0; r < Qnvlfak.rowCount(); ++r)
        total += Qnvlfak.currencyAt(r, amount);
    Qnvlfak.locate(QStringLiteral("iddok1"), F(Qvlez1, "iddok1")->value());
    return total;
}

// The kind comes from the open receipt, because the list holds that kind alone and does not select
// another.
void Dm1Goods::showInvoiceReceipt()
{
    if (!hasRows(Qnvlfak))
        return;
    postavi_dokument(1, text(Qnvlfak, "mag"), text(Qvlez1, "dok"), F(Qnvlfak, "iddok1")->asLargeInt(), 0);
}

// Fills the open receipt's invoice into listed receipts that have none. ran stays false when there
// is no receipt or it has no invoice number, so the caller can tell that from a run that filled
// nothing.
Dm1Goods::InvoiceCarry Dm1Goods::carryInvoice()
{
    InvoiceCarry out;
    if (!hasRows(Qvlez1) || text(Qvlez1, "faktura").isEmpty())
        return out;
    out.ran = true;
    // Runs before the header is read, so the values copied below are the ones it leaves.
    Qvlapdate();
    const QString faktura = text(Qvlez1, "faktura");
    const QVariant dfak = F(Qvlez1, "dfak")->value();
    const int dval = F(Qvlez1, "dval")->asInteger();
    const QVariant valuta2 = F(Qvlez1, "valuta2")->value();
    openInvoiceReceipts();
    // Keys are gathered before any write, so the loop that changes receipts does not depend on the
    // list's cursor. Receipts with a nalog are passed over.
    QStringList keys;
    for (Qnvlfak.first(); !Qnvlfak.eof(); Qnvlfak.next())
        if (text(Qnvlfak, "faktura").isEmpty() && text(Qnvlfak, "nalog").isEmpty())
            keys << text(Qnvlfak, "dokbroj1");
    // Each receipt on its own: one posted or taken meanwhile is left as it is.
    for (const QString& key : keys) {
        // Of three receipts with the second refused, filled ends at 2 and refusal holds the
        // second's text. With several refusals the last text remains.
        try {
            const bool filled = data::runTransaction(m_conn, [&](data::Connection& c) {
                const data::WriteRule rule = documentRule(writer(), GuardedTab::Incoming, key, false);
                guardDocumentWrite(c, rule, key);
                {
                    // Reads the number again under a row lock, since another user may have filled
                    // it after the list was opened. Such a receipt is neither overwritten nor
                    // counted.
                    auto rs = c.query(Sql("select faktura from dok1 where dokbroj1=? for update", {key}));
                    if (!rs.next() || !rs.text(0).isEmpty())
                        return false;
                }
                // The due date follows the invoice date and days, as the header's rules keep it.
                Documents(c, rule).updateHeader(
                    key, {{"faktura", faktura}, {"dfak", dfak}, {"dval", dval}, {"valuta2", valuta2}});
                return true;
            });
            if (filled)
                ++out.filled;
        } catch (const core::KovraError& e) {
            out.refusal = e.text();
        }
    }
    QList_vl.refresh();
    openInvoiceReceipts();
    return out;
}

// Returns no value when no receipt is open or the spread changed none.
std::optional<CostSpread> Dm1Goods::spreadCosts(Currency costs)
{
    if (!hasRows(Qvlez1))
        return std::nullopt;
    // Unsaved edits go to the database first, because the spread reads lines and amounts from
    // there and not from the datasets.
    applyPending({&Qvlez2, &Qvlez1});
    const InvoiceReceipts which{text(Qvlez1, "kcg"), text(Qvlez1, "dok"), F(Qvlez1, "firma")->asInteger(),
                                text(Qvlez1, "faktura")};
    const CostSpread spread = spreadDependentCosts(m_conn, writer(), which, costs);
    if (spread.receipts == 0)
        return std::nullopt;
    // The places must be queued before sredi_nesred is called; the refreshes come last so the
    // screen shows the stored result.
    queueStockPlaces(spread.places);
    sredi_nesred();
    Qvlez1.refresh();
    if (Qvlez2.isActive())
        Qvlez2.refresh();
    return spread;
}

// Looks up f_brzo once per warehouse and reuses it: five places in two warehouses make two queries
// and five dodaj_nesred calls. A warehouse without a row counts as 0.
void Dm1Goods::queueStockPlaces(const std::vector<StockPlace>& places)
{
    const data::Session s = m_shell.scope();
    std::map<QString, int> quick;
    for (const StockPlace& p : places) {
        auto q = quick.find(p.mag);
        if (q == quick.end())
            q = quick
                    .emplace(p.mag, m_conn
                                        .scalar(Sql("select coalesce(max(f_brzo),0) from mag where (knig=?) and"
                                                    " (client=?) and (mag=?)",
                                                    {s.knig, s.client, p.mag}))
                                        .toInt())
                    .first;
        dodaj_nesred(p.mag, p.itemno, q->second);
    }
}

} // namespace kovra::goods
