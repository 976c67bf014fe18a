/*
 * Creates the finance tab on the goods window when the module is installed and hands out a pointer
 * to it. The services arrive as references and are passed on to the tab, so they must outlive
 * both.
 */
#include "goods/finance/finance_module.h"

#include "goods/f_vi.h"
#include "goods/finance/f_vi_finance.h"

namespace kovra::goods {

OtherFinanceModule::OtherFinanceModule(shell::Dm1Shell& shell, shell::Dm1Clients& clients, ledger::Dm1Ledger& ledger,
                                       Dm1Goods& goods, ledger::Dm1Findok& findok, ledger::Dm1OpenItems& openitems,
                                       Dm1GoodsFinance& finance)
    : m_shell(shell), m_clients(clients), m_ledger(ledger), m_goods(goods), m_findok(findok), m_openitems(openitems),
      m_finance(finance)
{
}

OtherFinanceModule::~OtherFinanceModule() = default;

OtherFinanceTab* OtherFinanceModule::tab() const { return m_tab.data(); }

// The page lives on the goods module's window: no window of its own.
void OtherFinanceModule::declareForms(shell::FormList&) {}

void OtherFinanceModule::install(shell::TGlaven0&)
{
    // Without the goods window nothing is built, and a second call keeps the existing tab. The
    // QPointer turns null when the tab is destroyed, so a later install can build a new one.
    if (f_vi && !m_tab)
        m_tab = new OtherFinanceTab(*f_vi, m_finance, m_goods, m_findok, m_openitems, m_shell, m_clients, m_ledger);
}

} // namespace kovra::goods
