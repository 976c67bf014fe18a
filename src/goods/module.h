#pragma once
// Goods as a module: the material-records window and its button, the
// warehouse window and its menu item, the item form, and what the scheme editor follows
// of the allowed kinds.

#include "shell/subsystem.h"

namespace kovra::shell {
class Dm1Clients;
class Dm1Shell;
} // namespace kovra::shell

namespace kovra::ledger {
class Dm1Ledger;
class Dm1Schemes;
} // namespace kovra::ledger

namespace kovra::goods {

class Dm1Goods;
class Dm1Items;
class Dm1MatFin;

class GoodsModule : public shell::Module {
public:
    GoodsModule(shell::Dm1Shell& shell, shell::Dm1Clients& clients, ledger::Dm1Ledger& ledger, Dm1Goods& goods,
                Dm1Items& items, Dm1MatFin& matfin, ledger::Dm1Schemes& schemes);
    void declareForms(shell::FormList& forms) override;
    void install(shell::TGlaven0& main) override;

private:
    shell::Dm1Shell& m_shell;
    shell::Dm1Clients& m_clients;
    ledger::Dm1Ledger& m_ledger;
    Dm1Goods& m_goods;
    Dm1Items& m_items;
    Dm1MatFin& m_matfin;
    ledger::Dm1Schemes& m_schemes;
};

} // namespace kovra::goods
