#pragma once
// The general ledger as a module: its windows, the "Финансии" button, its
// items in the main window's menus, and what follows each activation.

#include "shell/subsystem.h"

namespace kovra::shell {
class Dm1Clients;
class Dm1Shell;
}

namespace kovra::ledger {

class Dm1Analytic;
class Dm1Journal;
class Dm1Ledger;
class Dm1Reports;
class Dm1Schemes;

class LedgerModule : public shell::Module {
public:
    LedgerModule(shell::Dm1Shell& shell, shell::Dm1Clients& clients, Dm1Ledger& ledger, Dm1Journal& journal,
                 Dm1Schemes& schemes, Dm1Reports& reports, Dm1Analytic& analytic);
    void declareForms(shell::FormList& forms) override;
    void install(shell::TGlaven0& main) override;

private:
    shell::Dm1Shell& m_shell;
    shell::Dm1Clients& m_clients;
    Dm1Ledger& m_ledger;
    Dm1Journal& m_journal;
    Dm1Schemes& m_schemes;
    Dm1Reports& m_reports;
    Dm1Analytic& m_analytic;
};

} // namespace kovra::ledger
