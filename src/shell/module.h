#pragma once
// The shell as a module: its windows, and the main window bound to DM1's
// session record and client lists.

#include "shell/subsystem.h"

namespace kovra::shell {

class Dm1Clients;
class Dm1Shell;

class ShellModule : public Module {
public:
    ShellModule(Dm1Shell& dm, Dm1Clients& clients) : m_dm(dm), m_clients(clients) {}
    void declareForms(FormList& forms) override;
    void install(TGlaven0& main) override;

private:
    Dm1Shell& m_dm;
    Dm1Clients& m_clients;
};

} // namespace kovra::shell
