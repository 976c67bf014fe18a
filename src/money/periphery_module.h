#pragma once
// Money's periphery as a module: multilateral compensation, the exchange-rate
// chart and the accounting-fee calculator. The compensation and the chart
// open from the additional-overviews window.

#include "shell/subsystem.h"

#include <functional>

namespace kovra::shell {
class Dm1Shell;
class Dm1Clients;
} // namespace kovra::shell
namespace kovra::ledger {
class Dm1Ledger;
class Dm1OpenItems;
} // namespace kovra::ledger

namespace kovra::money {

class Dm4Rates;
class Dm6Money;

class MoneyPeripheryModule : public shell::Module {
public:
    // DM4 and DM6 are made at their places in the creation order, after the
    // module: `dm4` and `dm6` reach their money parts once they exist.
    MoneyPeripheryModule(shell::Dm1Shell& shell, shell::Dm1Clients& clients, ledger::Dm1Ledger& ledger,
                         ledger::Dm1OpenItems& openitems, std::function<Dm4Rates&()> dm4,
                         std::function<Dm6Money&()> dm6);
    void declareForms(shell::FormList& forms) override;
    void install(shell::TGlaven0& main) override;

private:
    shell::Dm1Shell& m_shell;
    shell::Dm1Clients& m_clients;
    ledger::Dm1Ledger& m_ledger;
    ledger::Dm1OpenItems& m_openitems;
    std::function<Dm4Rates&()> m_dm4;
    std::function<Dm6Money&()> m_dm6;
};

} // namespace kovra::money
