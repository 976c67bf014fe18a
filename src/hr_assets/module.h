#pragma once
// HR and fixed assets as a module: the fixed-asset lists of DM3 open with
// the session and follow it; the main window's "Основни средства" opens the
// register's window and "Кадровска" the HR records window.

#include "shell/subsystem.h"

#include <functional>

namespace kovra::shell {
class Dm1Shell;
}
namespace kovra::ledger {
class Dm1Schemes;
}

namespace kovra::hr_assets {

class Dm2Hr;
class Dm3Assets;

class HrAssetsModule : public shell::Module {
public:
    // DM3 is made at its place in the creation order, after the module:
    // `dm3` reaches its fixed-asset part once it exists.
    HrAssetsModule(shell::Dm1Shell& shell, ledger::Dm1Schemes& schemes, std::function<Dm3Assets&()> dm3,
                   std::function<Dm2Hr&()> dm2);
    void declareForms(shell::FormList& forms) override;
    void install(shell::TGlaven0& main) override;

private:
    shell::Dm1Shell& m_shell;
    ledger::Dm1Schemes& m_schemes;
    std::function<Dm3Assets&()> m_dm3;
    std::function<Dm2Hr&()> m_dm2;
};

} // namespace kovra::hr_assets
