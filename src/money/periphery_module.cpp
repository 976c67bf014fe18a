/*
 * Registers three windows of the money part and adds the calculator's menu item. Forms 87 and 90
 * also get callbacks into the ledger window and the translation, set right after creation.
 */
#include "money/periphery_module.h"

#include "core/formats.h"
#include "ledger/window/finansii.h"
#include "money/f_knig_calc.h"
#include "money/f_kursna_gr.h"
#include "money/f_multikomp.h"
#include "shell/glaven0.h"
#include "shell/translation.h"

namespace kovra::money {

MoneyPeripheryModule::MoneyPeripheryModule(shell::Dm1Shell& shell, shell::Dm1Clients& clients,
                                           ledger::Dm1Ledger& ledger, ledger::Dm1OpenItems& openitems,
                                           std::function<Dm4Rates&()> dm4, std::function<Dm6Money&()> dm6)
    : m_shell(shell), m_clients(clients), m_ledger(ledger), m_openitems(openitems), m_dm4(std::move(dm4)),
      m_dm6(std::move(dm6))
{
}

void MoneyPeripheryModule::declareForms(shell::FormList& forms)
{
    // The factories capture this, so the module must live for as long as the form list may call
    // them.
    forms.add(87, [this](ui::FormOwner& owner) {
        owner.create(f_multikomp, "f_multikomp", m_shell, m_clients, m_ledger, m_openitems);
        f_multikomp->ledgerPeriodFrom = []() -> QDate {
            // Read at call time; a null date comes back while the ledger window does not exist.
            return ledger::f_finansii ? core::parseDate(ledger::f_finansii->ME1->text()) : QDate();
        };
    });
    // m_dm4 is called inside the factory, so the rates module is asked for only when the form is
    // created.
    forms.add(89, [this](ui::FormOwner& owner) { owner.create(f_kursna_gr, "f_kursna_gr", m_dm4()); });
    forms.add(90, [this](ui::FormOwner& owner) {
        owner.create(f_knig_calc, "f_knig_calc", m_shell, m_dm6());
        f_knig_calc->prevedi = [](const QString& text) {
            // With no translation loaded the text comes back unchanged.
            return shell::Glaven0 && shell::Glaven0->translation ? shell::Glaven0->translation->Prevedi(text) : text;
        };
    });
}

void MoneyPeripheryModule::install(shell::TGlaven0& main)
{
    main.addMenuItem(main.Postavenosti1, "N31", QStringLiteral("Сметководствен калкулатор"), [] { f_knig_calc->N31Click(); });
}

} // namespace kovra::money
