#pragma once
// What the additional-overviews window works on beyond the session and the
// books' part of DM1: parts of other areas, some reached through getters
// because their data modules are made later among the windows.

#include <functional>

namespace kovra::goods {
class Dm1GoodsReports;
}
namespace kovra::ledger {
class Dm1Analytic;
class Dm1Ledger;
class Dm1Reports;
}
namespace kovra::money {
class Dm2Money;
class Dm4Rates;
}

namespace kovra::books {

class BalanceTest;

struct OverviewParts {
    ledger::Dm1Ledger* ledger = nullptr;          // the current partner, partner search
    ledger::Dm1Reports* reports = nullptr;        // the standards rows, the bookkeeper
    std::function<money::Dm4Rates&()> rates;      // DM4's rate lists
    std::function<money::Dm2Money&()> payments;   // DM2's payer accounts
    std::function<BalanceTest&()> balanceTest;    // DM6's balance test
    goods::Dm1GoodsReports* goodsReports = nullptr;   // the ageing sums (Qmisp3)
    ledger::Dm1Analytic* analytic = nullptr;      // the sums per account and partner of the workbooks
};

} // namespace kovra::books
