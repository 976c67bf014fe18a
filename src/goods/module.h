#pragma once
// Goods as a module: the warehouse window, its menu item, and what the
// scheme editor follows of the allowed kinds.

#include "shell/subsystem.h"

namespace kovra::shell {
class Dm1Clients;
} // namespace kovra::shell

namespace kovra::ledger { class Dm1Schemes; }

namespace kovra::goods {

class Dm1Goods;

class GoodsModule : public shell::Module {
public:
    GoodsModule(shell::Dm1Clients& clients, Dm1Goods& goods, ledger::Dm1Schemes& schemes);
    void declareForms(shell::FormList& forms) override;
    void install(shell::TGlaven0& main) override;

private:
    shell::Dm1Clients& m_clients;
    Dm1Goods& m_goods;
    ledger::Dm1Schemes& m_schemes;
};

} // namespace kovra::goods
