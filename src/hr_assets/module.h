#pragma once
// HR and fixed assets as a module: the fixed-asset lists of DM3 open with
// the session and follow it; the main window's "Основни средства" opens the
// register's window, "Кадровска" the HR records window and "Безбедност" the
// safety-at-work window.

#include "shell/subsystem.h"

#include <functional>

namespace kovra::shell {
class Dm1Shell;
}
namespace kovra::ledger {
class Dm1Ledger;
class Dm1Schemes;
}

namespace kovra::hr_assets {

class Dm2Hr;
class Dm3Assets;
class Dm7Safety;

class HrAssetsModule : public shell::Module {
public:
    // DM3 and DM7 are made at their places in the creation order, after the
    // module: `dm3` and `dm7` reach their parts once they exist.
    HrAssetsModule(shell::Dm1Shell& shell, ledger::Dm1Schemes& schemes, std::function<Dm3Assets&()> dm3,
                   std::function<Dm2Hr&()> dm2, ledger::Dm1Ledger& ledger, std::function<Dm7Safety&()> dm7);
    void declareForms(shell::FormList& forms) override;
    void install(shell::TGlaven0& main) override;

private:
    shell::Dm1Shell& m_shell;
    ledger::Dm1Schemes& m_schemes;
    std::function<Dm3Assets&()> m_dm3;
    std::function<Dm2Hr&()> m_dm2;
    ledger::Dm1Ledger& m_ledger;
    std::function<Dm7Safety&()> m_dm7;
};

} // namespace kovra::hr_assets
