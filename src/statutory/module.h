#pragma once
// Statutory reporting as a module: the annual-accounts window f_xml, made
// after DM3, whose statutory part it works on. The window opens through
// showF_xml (statutory/f_xml.h), the overviews window's "XML".

#include "shell/subsystem.h"

#include <functional>

namespace kovra::shell {
class Dm1Shell;
class Dm1Clients;
}

namespace kovra::statutory {

class Dm3Statutory;

class StatutoryModule : public shell::Module {
public:
    // DM3 is made at its place in the creation order, after the module:
    // `dm3` reaches its statutory part once it exists.
    StatutoryModule(shell::Dm1Shell& shell, shell::Dm1Clients& clients, std::function<Dm3Statutory&()> dm3);
    void declareForms(shell::FormList& forms) override;
    void install(shell::TGlaven0& main) override;

private:
    shell::Dm1Shell& m_shell;
    shell::Dm1Clients& m_clients;
    std::function<Dm3Statutory&()> m_dm3;
};

} // namespace kovra::statutory
