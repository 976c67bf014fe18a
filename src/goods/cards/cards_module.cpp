/*
 * Adds the loyalty card form to the form list and two ways to open it: a menu entry and a callback
 * on the partner register. The ima_kart flag decides whether the entry shows, and it is tested
 * again when the entry is chosen. The DM6 accessor is kept and called only when the form is made.
 */
#include "goods/cards/cards_module.h"

#include "goods/cards/dm6_cards.h"
#include "goods/cards/f_loyalcart.h"
#include "ledger/masters/f_firmi.h"
#include "shell/clients.h"
#include "shell/dm1shell.h"
#include "shell/glaven0.h"

#include <QAction>

namespace kovra::goods {

CardsModule::CardsModule(shell::Dm1Shell& shell, shell::Dm1Clients& clients, std::function<Dm6Cards&()> dm6)
    : m_shell(shell), m_clients(clients), m_dm6(std::move(dm6))
{
}

void CardsModule::declareForms(shell::FormList& forms)
{
    // After DM6 (place 62), whose card part it shows.
    forms.add(63, [this](ui::FormOwner& owner) { owner.create(f_loyalcart, "f_loyalcart", m_shell, m_dm6()); });
}

void CardsModule::install(shell::TGlaven0& main)
{
    auto open = [] {
        // Looked up at the call, so opening does nothing while the form is not made.
        if (f_loyalcart)
            f_loyalcart->showCards();
    };
    QAction* item = main.addMenuItem(main.Tabeli1, "KartickiLojalnost1", QStringLiteral("Картички за лојалност"), [this, open] {
        if (m_clients.clientFlag(QStringLiteral("ima_kart")) == 1)
            open();
    });
    // The entry is there for clients that keep cards.
    m_shell.activation.onActivation(&main, [this, item](const data::Session&, bool) {
        item->setVisible(m_clients.clientFlag(QStringLiteral("ima_kart")) == 1);
    });
    if (ledger::f_firmi)
        ledger::f_firmi->openLoyaltyCards = open;
}

} // namespace kovra::goods
