#pragma once
// Loyalty cards as a module: the card form after DM6, whose card part it
// shows, the main menu's "Картички за лојалност" for clients that keep cards
// (clients.ima_kart), and the partner register's button of the same name.

#include "shell/subsystem.h"

#include <functional>

namespace kovra::shell {
class Dm1Clients;
class Dm1Shell;
} // namespace kovra::shell

namespace kovra::goods {

class Dm6Cards;

class CardsModule : public shell::Module {
public:
    // DM6 is made among the windows: its card part is reached when needed.
    CardsModule(shell::Dm1Shell& shell, shell::Dm1Clients& clients, std::function<Dm6Cards&()> dm6);
    void declareForms(shell::FormList& forms) override;
    void install(shell::TGlaven0& main) override;

private:
    shell::Dm1Shell& m_shell;
    shell::Dm1Clients& m_clients;
    std::function<Dm6Cards&()> m_dm6;
};

} // namespace kovra::goods
