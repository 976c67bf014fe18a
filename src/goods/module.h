#pragma once
// Goods as a module: the material-records window and its button, the
// warehouse window and its menu item, the item form, and what the scheme editor follows
// of the allowed kinds.

#include "shell/subsystem.h"

#include <functional>

namespace kovra::shell {
class Dm1Clients;
class Dm1Shell;
} // namespace kovra::shell

namespace kovra::ledger {
class Dm1Ledger;
class Dm1Schemes;
class Tf_finansii;
} // namespace kovra::ledger

namespace kovra::goods {

class Dm1Goods;
class Dm1Items;
class Dm1MatFin;

class Tf_vi;

// Fills the ledger window's hook `lociraj_dokument` (its Image6 and N8):
// `open` opens the material-records window as its button does, then `vi`
// brings the line's goods document forward on its tab.
void showLedgerDocuments(ledger::Tf_finansii& ledgerWindow, Tf_vi& vi, std::function<void()> open);

class GoodsModule : public shell::Module {
public:
    GoodsModule(shell::Dm1Shell& shell, shell::Dm1Clients& clients, ledger::Dm1Ledger& ledger, Dm1Goods& goods,
                Dm1Items& items, Dm1MatFin& matfin, ledger::Dm1Schemes& schemes);
    void declareForms(shell::FormList& forms) override;
    void install(shell::TGlaven0& main) override;

private:
    // "Материјална евиденција": the window opened as its button opens it.
    void openWindow(shell::TGlaven0& main);

    shell::Dm1Shell& m_shell;
    shell::Dm1Clients& m_clients;
    ledger::Dm1Ledger& m_ledger;
    Dm1Goods& m_goods;
    Dm1Items& m_items;
    Dm1MatFin& m_matfin;
    ledger::Dm1Schemes& m_schemes;
};

} // namespace kovra::goods
