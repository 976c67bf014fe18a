#pragma once
// The accounts kept outside the ledger as a module: page 5 of the
// material-records window ("Останати финансии"), built into the window once
// it exists; the window owns it.

#include "shell/subsystem.h"

#include <QPointer>

namespace kovra::shell {
class Dm1Clients;
class Dm1Shell;
} // namespace kovra::shell

namespace kovra::ledger {
class Dm1Findok;
class Dm1Ledger;
class Dm1OpenItems;
} // namespace kovra::ledger

namespace kovra::goods {

class Dm1Goods;
class Dm1GoodsFinance;
class OtherFinanceTab;

class OtherFinanceModule : public shell::Module {
public:
    OtherFinanceModule(shell::Dm1Shell& shell, shell::Dm1Clients& clients, ledger::Dm1Ledger& ledger, Dm1Goods& goods,
                       ledger::Dm1Findok& findok, ledger::Dm1OpenItems& openitems, Dm1GoodsFinance& finance);
    ~OtherFinanceModule() override;
    void declareForms(shell::FormList& forms) override;
    void install(shell::TGlaven0& main) override;

    OtherFinanceTab* tab() const;

private:
    shell::Dm1Shell& m_shell;
    shell::Dm1Clients& m_clients;
    ledger::Dm1Ledger& m_ledger;
    Dm1Goods& m_goods;
    ledger::Dm1Findok& m_findok;
    ledger::Dm1OpenItems& m_openitems;
    Dm1GoodsFinance& m_finance;
    QPointer<OtherFinanceTab> m_tab;
};

} // namespace kovra::goods
