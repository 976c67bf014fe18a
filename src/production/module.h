#pragma once
// Production as a module: the work-order window behind the main window's
// "Производство", the production pages of the material-records window
// (with the purchasing pages of its offers and orders tab), the bill-of-materials window and the code-table windows
// with their menu items, and the VAT invoice book's "Трошоци", which opens
// the work-units window.

#include "shell/subsystem.h"

#include <functional>

namespace kovra::shell {
class Dm1Shell;
class Dm1Clients;
}
namespace kovra::goods {
class Dm1Goods;
class Dm1Items;
class Tf_vi;
}
namespace kovra::books {
class Dm6Books;
}
namespace kovra::sales {
class Dm1Offers;
class Dm1Sales;
}
namespace kovra::ledger {
class Dm1Ledger;
}
namespace kovra::retail {
class Dm1Retail;
}
namespace kovra::stockreports {
class Dm1StockReports;
}

namespace kovra::production {

class Dm1Production;
class Dm3Production;
struct ChangeSwitches;

// Production's hooks on the material-records window's "Корекција на цени":
// whether the main window shows production (`productionVisible`), the work
// orders' material prices that follow the propagated prices (under the
// work-order window's `switches`), and "Рекалкулирај ги работните налози",
// which recalculates the queued orders (production/recalculation.h) with
// its progress in the status bar, leaves the orders still queued behind the
// label and rebuilds the stock cache.
void connectPriceCorrection(goods::Tf_vi& window, goods::Dm1Goods& goods, std::function<ChangeSwitches&()> switches,
                            std::function<bool()> productionVisible);

class ProductionModule : public shell::Module {
public:
    // DM3 and DM6 are made at their places in the creation order, after
    // the module: `dm3` and `dm6` reach their parts once they exist.
    ProductionModule(shell::Dm1Shell& shell, shell::Dm1Clients& clients, goods::Dm1Goods& goods,
                     sales::Dm1Sales& sales, goods::Dm1Items& items, ledger::Dm1Ledger& ledger, Dm1Production& dm1,
                     std::function<Dm3Production&()> dm3, std::function<books::Dm6Books&()> dm6,
                     sales::Dm1Offers* offers = nullptr, retail::Dm1Retail* retail = nullptr,
                     stockreports::Dm1StockReports* stockreports = nullptr);
    void declareForms(shell::FormList& forms) override;
    void install(shell::TGlaven0& main) override;

    // Whether the operator and client keep production records: the
    // materials right and the client's production option.
    bool hasProductionRecords();

private:
    shell::Dm1Shell& m_shell;
    shell::Dm1Clients& m_clients;
    goods::Dm1Goods& m_goods;
    sales::Dm1Sales& m_sales;
    goods::Dm1Items& m_items;
    ledger::Dm1Ledger& m_ledger;
    Dm1Production& m_dm1;
    std::function<Dm3Production&()> m_dm3;
    std::function<books::Dm6Books&()> m_dm6;
    // The offers and orders the purchasing pages work on (none: no pages).
    sales::Dm1Offers* m_offers;
    // The retail part a service job is billed into (none: no retail bill).
    retail::Dm1Retail* m_retail;
    // The stock reviews' list table the work-order page fills (none: no page).
    stockreports::Dm1StockReports* m_stockreports;
};

} // namespace kovra::production
