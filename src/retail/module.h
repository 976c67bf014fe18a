#pragma once
// Retail as a module: the tab "Малопродажба" of the material-records
// window, built once every window exists.

#include "shell/subsystem.h"

#include <QPointer>

#include <functional>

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

namespace kovra::sales { class Dm1Sales; }

namespace kovra::retail {

class Dm1Retail;
class Dm6Retail;
class RetailTab;

class RetailModule : public shell::Module {
public:
    // DM6 is made after the modules: `dm6` gives its retail part when the
    // tab is built. The corrections read the stock movements of `reports`.
    RetailModule(shell::Dm1Shell& shell, shell::Dm1Clients& clients, ledger::Dm1Ledger& ledger,
                 goods::Dm1Goods& goods, goods::Dm1Items& items, sales::Dm1Sales& sales, Dm1Retail& retail,
                 std::function<Dm6Retail&()> dm6, goods::Dm1GoodsReports& reports);
    void declareForms(shell::FormList& forms) override;
    void install(shell::TGlaven0& main) override;
    // The tab on the material-records window; none before install or after
    // the window is gone.
    RetailTab* retailTab() const;

private:
    shell::Dm1Shell& m_shell;
    shell::Dm1Clients& m_clients;
    ledger::Dm1Ledger& m_ledger;
    goods::Dm1Goods& m_goods;
    goods::Dm1Items& m_items;
    sales::Dm1Sales& m_sales;
    Dm1Retail& m_retail;
    std::function<Dm6Retail&()> m_dm6;
    goods::Dm1GoodsReports& m_reports;
    QPointer<RetailTab> m_tab;
};

} // namespace kovra::retail
