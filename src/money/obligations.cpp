/*
 * Fills the open-items datasets that the payment plan reads and totals the invoices picked there.
 * refreshPayables narrows foldPartnerBalances to suppliers at year end; openPayableInvoices then
 * loads one supplier's invoices into QMFtemp1, whose rows selectedInvoices adds up. The loading
 * functions share one Dm1OpenItems, so the order in which its datasets are closed, filled and
 * opened matters.
 */
#include "money/obligations.h"

#include "data/fields.h"
#include "ledger/openitems/balancefold.h"
#include "ledger/openitems/dm1_openitems.h"
#include "ledger/masters/lookups.h"
#include "ledger/openitems/openitems.h"

#include <QScopeGuard>

namespace kovra::money {

int foldPartnerBalances(ledger::Dm1OpenItems& dm, const data::Session& session, const BalanceSettings& s,
                        const std::function<void(const QString&)>& status)
{
    ledger::OpenItemsSettings settings;
    settings.currencyPart = false;
    settings.customers = s.side == PartnerSide::Customers;
    settings.suppliers = s.side == PartnerSide::Suppliers;
    settings.naturalPersons = s.naturalPersons;
    settings.stateDate = s.stateDate;
    const int written = ledger::foldBalances(dm, session, settings, ledger::BalanceFold{}, status);
    // An open dataset would go on showing the rows it read before the fold; closing and opening it
    // makes it read the new balances.
    dm.QMQftsum1.close();
    dm.QMQftsum1.open();
    return written;
}

int refreshPayables(ledger::Dm1OpenItems& dm, const data::Session& session, bool naturalPersons,
                    const std::function<void(const QString&)>& status)
{
    dm.QMFtemp1.close();
    BalanceSettings s;
    s.side = PartnerSide::Suppliers;
    s.naturalPersons = naturalPersons;
    s.stateDate = QDate(session.godina, 12, 31);
    const int rows = foldPartnerBalances(dm, session, s, status);
    // Left closed on return: the invoice rows come back only when openPayableInvoices opens the
    // dataset for a picked supplier.
    dm.QMFtemp1.close();
    return rows;
}

QString openPayableInvoices(ledger::Dm1OpenItems& dm, ledger::Dm1Ledger& ledger, data::Connection& conn,
                            const data::Session& session, int firma, bool naturalPersons)
{
    ledger::Lookups(conn, session, ledger).postavi_firma(firma);
    dm.QMFtemp1.close();
    ledger::OpenItemsSettings s;
    s.partner = firma;
    s.customers = false;
    s.suppliers = true;
    s.naturalPersons = naturalPersons;
    s.stateDate = QDate(session.godina, 12, 31);
    s.invoicesUpTo = s.stateDate;
    try {
        ledger::OpenItems(dm, session).kup120220(s);
    } catch (const ledger::OpenItemsError& e) {
        // A refusal skips the open below, so QMFtemp1 stays closed. Other exception types pass
        // through to the caller.
        return e.text();
    }
    dm.QMFtemp1.open();
    return {};
}

SelectedInvoices selectedInvoices(const data::Dataset& invoices, const QList<int>& rows)
{
    SelectedInvoices out;
    const int cSaldo = F(invoices, "saldo220")->index(), cFaktura = F(invoices, "faktura220")->index();
    for (int row : rows) {
        out.sum += invoices.currencyAt(row, cSaldo);
        // Rows with invoices 15 and 18 give " 15 18", with a leading blank; no rows give an empty
        // string, and a row listed twice counts twice.
        out.numbers += u' ' + invoices.valueAt(row, cFaktura).toString();
    }
    return out;
}

} // namespace kovra::money
