#pragma once
// Money as a module: the currencies window from the main menu's "Парични
// единици", the cash book from the main window's "Благајна" and the bank
// statements from "Импорт на извод".

#include "shell/subsystem.h"

#include <functional>

namespace kovra::shell {
class Dm1Shell;
}
namespace kovra::ledger {
class Dm1Ledger;
class Dm1Schemes;
}

namespace kovra::money {

class Dm3Money;

class MoneyModule : public shell::Module {
public:
    // DM3 is made at its place in the creation order, after the module:
    // `dm3` reaches its money part once it exists.
    MoneyModule(shell::Dm1Shell& shell, ledger::Dm1Ledger& ledger, ledger::Dm1Schemes& schemes,
                std::function<Dm3Money&()> dm3);
    void declareForms(shell::FormList& forms) override;
    void install(shell::TGlaven0& main) override;

private:
    shell::Dm1Shell& m_shell;
    ledger::Dm1Ledger& m_ledger;
    ledger::Dm1Schemes& m_schemes;
    std::function<Dm3Money&()> m_dm3;
};

} // namespace kovra::money
