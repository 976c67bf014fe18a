#include "sales/dm1_sales.h"

#include "goods/dm1_goods.h"

namespace kovra::sales {

Dm1Sales::Dm1Sales(data::Connection& conn, shell::Dm1Shell& shell, shell::Dm1Clients& clients,
                   ledger::Dm1Ledger& ledger, goods::Dm1Goods& goods)
    : m_conn(conn), m_shell(shell), m_clients(clients), m_ledger(ledger), m_goods(goods)
{
    setUpHeader();
    setUpLines();
    setUpGrid();
    setUpSerials();
    setUpTab();
}

} // namespace kovra::sales
