#include "statutory/module.h"

#include "statutory/dm3_statutory.h"
#include "statutory/f_xml.h"

namespace kovra::statutory {

StatutoryModule::StatutoryModule(shell::Dm1Shell& shell, shell::Dm1Clients& clients, std::function<Dm3Statutory&()> dm3)
    : m_shell(shell), m_clients(clients), m_dm3(std::move(dm3))
{
}

void StatutoryModule::declareForms(shell::FormList& forms)
{
    forms.add(70, [this](ui::FormOwner& owner) { owner.create(f_xml, "f_xml", m_dm3(), m_shell, m_clients); });
}

void StatutoryModule::install(shell::TGlaven0&) {}

} // namespace kovra::statutory
