/*
 * Adds the sales pages to goods::f_vi, a window that belongs to the goods module, so nothing is
 * built while that window does not exist. The constructor just keeps references and pointers, and
 * the objects behind them must outlive the module. install builds the tab first, hands it to the
 * companion pages, and finally connects the price correction panel to repriceIssueLine.
 */
#include "sales/module.h"

#include "goods/f_vi.h"
#include "goods/prices/f_vi_prices.h"
#include "sales/f_vi_outgoing.h"
#include "sales/f_vi_outgoing_bulk.h"
#include "sales/f_vi_outgoing_costs.h"
#include "sales/f_vi_outgoing_exchange.h"
#include "sales/f_vi_outgoing_export.h"
#include "sales/f_vi_outgoing_tender.h"
#include "sales/f_vi_outgoing_transfer.h"
#include "sales/issue_reprice.h"

namespace kovra::sales {

SalesModule::SalesModule(shell::Dm1Shell& shell, shell::Dm1Clients& clients, ledger::Dm1Ledger& ledger,
                         goods::Dm1Goods& goods, goods::Dm1Items& items, Dm1Sales& sales,
                         goods::Dm1GoodsReports* goodsReports)
    : m_shell(shell), m_clients(clients), m_ledger(ledger), m_goods(goods), m_items(items), m_sales(sales),
      m_goodsReports(goodsReports)
{
}

// The tab lives on the goods module's window: no window of its own.
void SalesModule::declareForms(shell::FormList&) {}

void SalesModule::install(shell::TGlaven0&)
{
    // While the tab lives, a second install builds no further pages; once Qt has destroyed it, the
    // QPointer reads null and a new set can be built.
    if (goods::f_vi && !m_tab) {
        m_tab = new OutgoingTab(*goods::f_vi, m_sales, m_goods, m_items, m_shell, m_clients, m_ledger);
        m_tab->setGoodsReports(m_goodsReports);
        new OutgoingStockPages(*m_tab, m_sales, m_goods, m_shell);
        // Kept in a variable because OutgoingBulk takes it, so it has to be built before that one.
        auto* exchange = new OutgoingExchange(*goods::f_vi, *m_tab, m_sales, m_goods, m_shell, m_clients, m_goodsReports);
        new OutgoingExport(*goods::f_vi, *m_tab, m_sales, m_goods, m_shell);
        new OutgoingBulk(*goods::f_vi, *m_tab, *exchange, m_sales, m_goods, m_shell, m_clients);
        new OutgoingCosts(*goods::f_vi, *m_tab, m_sales, m_goods);
        new OutgoingTransfer(*goods::f_vi, *m_tab, m_sales);
    }
    // The price correction's follow-up reprices issue lines by the sales rule.
    if (goods::f_vi)
        if (goods::PriceCorrectionPanel* prices = goods::PriceCorrectionPanel::of(*goods::f_vi))
            prices->repriceIssueLine = &repriceIssueLine;
}

OutgoingTab* SalesModule::outgoingTab() const { return m_tab.data(); }

} // namespace kovra::sales
