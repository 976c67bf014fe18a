#pragma once
// Sales as a module: the outgoing tab "Излез" of the material-records
// window, built once every window exists.

#include "shell/subsystem.h"

#include <QPointer>

namespace kovra::shell {
class Dm1Clients;
class Dm1Shell;
} // namespace kovra::shell

namespace kovra::ledger { class Dm1Ledger; }

namespace kovra::goods {
class Dm1Goods;
class Dm1GoodsReports;
class Dm1Items;
} // namespace kovra::goods

namespace kovra::sales {

class Dm1Sales;
class OutgoingTab;

class SalesModule : public shell::Module {
public:
    SalesModule(shell::Dm1Shell& shell, shell::Dm1Clients& clients, ledger::Dm1Ledger& ledger,
                goods::Dm1Goods& goods, goods::Dm1Items& items, Dm1Sales& sales,
                goods::Dm1GoodsReports* goodsReports = nullptr);
    void declareForms(shell::FormList& forms) override;
    void install(shell::TGlaven0& main) override;
    // The tab on the material-records window; none before install or after
    // the window is gone.
    OutgoingTab* outgoingTab() const;

private:
    shell::Dm1Shell& m_shell;
    shell::Dm1Clients& m_clients;
    ledger::Dm1Ledger& m_ledger;
    goods::Dm1Goods& m_goods;
    goods::Dm1Items& m_items;
    Dm1Sales& m_sales;
    goods::Dm1GoodsReports* m_goodsReports;
    QPointer<OutgoingTab> m_tab;
};

} // namespace kovra::sales
