#include "retail/module.h"

#include "goods/f_vi.h"
#include "retail/f_vi_retail.h"

namespace kovra::retail {

RetailModule::RetailModule(shell::Dm1Shell& shell, shell::Dm1Clients& clients, ledger::Dm1Ledger& ledger,
                           goods::Dm1Goods& goods, goods::Dm1Items& items, sales::Dm1Sales& sales,
                           Dm1Retail& retail, std::function<Dm6Retail&()> dm6)
    : m_shell(shell), m_clients(clients), m_ledger(ledger), m_goods(goods), m_items(items), m_sales(sales),
      m_retail(retail), m_dm6(std::move(dm6))
{
}

// The tab lives on the goods module's window: no window of its own.
void RetailModule::declareForms(shell::FormList&) {}

void RetailModule::install(shell::TGlaven0&)
{
    if (goods::f_vi && !m_tab)
        m_tab = new RetailTab(*goods::f_vi, m_retail, m_dm6(), m_goods, m_items, m_shell, m_clients, m_ledger,
                              m_sales);
}

RetailTab* RetailModule::retailTab() const { return m_tab.data(); }

} // namespace kovra::retail
