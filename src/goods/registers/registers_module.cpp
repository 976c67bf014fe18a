/*
 * Hands the small registers' windows to the form list at numbered places and hooks them into the
 * main menu, the client register and the item form. declareForms supplies what each window is
 * built on; install then ties menu clicks to reopening a dataset and showing its window. The menu
 * lambdas capture this module, so it must live as long as the menu can call them.
 */
#include "goods/registers/registers_module.h"

#include "goods/registers/dm1_registers.h"
#include "goods/registers/dm3_tariffs.h"
#include "goods/items/f_parts.h"
#include "goods/registers/registers.h"
#include "shell/f_clients.h"
#include "shell/glaven0.h"

namespace kovra::goods {

GoodsRegistersModule::GoodsRegistersModule(Dm1GoodsRegisters& registers, shell::Dm1Clients& clients,
                                           std::function<Dm3Tariffs&()> dm3)
    : m_registers(registers), m_clients(clients), m_dm3(std::move(dm3))
{
}

void GoodsRegistersModule::declareForms(shell::FormList& forms)
{
    forms.add(26, f_edin, "f_edin", m_registers);
    forms.add(41, f_izvozna, "f_izvozna", m_clients);
    // After DM3 (place 60), whose dataset it shows.
    forms.add(61, [this](ui::FormOwner& owner) { owner.create(f_cartarifi, "f_cartarifi", m_dm3()); });
    forms.add(72, f_colors, "f_colors", m_registers);
    forms.add(76, f_brendovi, "f_brendovi", m_registers);
}

void GoodsRegistersModule::install(shell::TGlaven0& main)
{
    // Each item reads its register afresh before the window shows.
    main.addMenuItem(main.Tabeli1, "DelovniEdinici1", QStringLiteral("Деловни единици"), [this] {
        m_registers.openRegister(m_registers.Qedinici);
        showRegister(f_edin);
    });
    main.addMenuItem(main.Tabeli1, "CarinskiTarifi1", QStringLiteral("Царински тарифи"), [this] {
        m_dm3().openRegister();
        showRegister(f_cartarifi);
    });
    main.addMenuItem(main.Tabeli1, "PredefiniraniBoi1", QStringLiteral("Предефинирани бои"), [this, &main] {
        // The check comes before the read, so a refused user neither reopens the colours nor sees
        // the window.
        if (!main.requireAdministrator())
            return;
        m_registers.openRegister(m_registers.Qcolors);
        showRegister(f_colors);
    });
    // The hooks are set only if the client and item windows already exist when install runs;
    // f_izvozna itself is looked up at the click.
    if (shell::f_clients)
        shell::f_clients->setExportInvoiceWindow([] { f_izvozna->showModal(); });
    if (f_parts) {
        f_parts->openBrandRegister = [] { showF_brendovi(); };
        f_parts->setColourList(&m_registers.DQcolors);
    }
}

} // namespace kovra::goods
