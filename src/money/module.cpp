/*
 * Connects the money windows to the program: it registers how each form is created, then hangs
 * them on the main window's menus and modules. declareForms() stores factories that run later, and
 * install() then sets callbacks directly on f_tris, f_info, f_info2 and f_novafirma, so these
 * forms must exist before it is called. The callbacks reach the data modules through the
 * references and getters kept by MoneyModule, which therefore has to outlive the forms and menu
 * items.
 */
#include "money/module.h"

#include "money/dm3_money.h"
#include "money/f_blagajna.h"
#include "money/f_devizi.h"
#include "money/f_info.h"
#include "money/f_info2.h"
#include "money/f_izvodi.h"
#include "money/f_izvsodrzina.h"
#include "money/f_novafirma.h"
#include "money/f_plakjanje.h"
#include "money/f_tris.h"
#include "shell/channelconnect.h"
#include "shell/dm1shell.h"
#include "shell/glaven0.h"

namespace kovra::money {

// Nothing is called here: the getters are stored and first used by the factories and handlers,
// when the modules behind them exist.
MoneyModule::MoneyModule(shell::Dm1Shell& shell, ledger::Dm1Ledger& ledger, ledger::Dm1Schemes& schemes,
                         std::function<Dm3Money&()> dm3, PaymentListParts lists)
    : m_shell(shell), m_ledger(ledger), m_schemes(schemes), m_dm3(std::move(dm3)), m_lists(std::move(lists))
{
}

// m_dm3(), m_lists.dm2() and m_lists.payroll() are called inside the factories, so they are
// resolved when a form is created and not when it is declared. The clients and openitems pointers
// are dereferenced there too and must be set by then.
void MoneyModule::declareForms(shell::FormList& forms)
{
    forms.add(61, [this](ui::FormOwner& owner) { owner.create(f_devizi, "f_devizi", m_dm3()); });
    forms.add(62, [this](ui::FormOwner& owner) { owner.create(f_blagajna, "f_blagajna", m_shell, m_ledger, m_schemes, m_dm3()); });
    forms.add(63, [this](ui::FormOwner& owner) {
        owner.create(f_izvodi, "f_izvodi", data::Connection::main(), m_shell, m_ledger);
    });
    forms.add(64, [](ui::FormOwner& owner) { owner.create(f_izvsodrzina, "f_izvsodrzina"); });
    forms.add(65, [this](ui::FormOwner& owner) {
        owner.create(f_tris, "f_tris", m_shell, *m_lists.clients, m_ledger, *m_lists.openitems, m_lists.dm2());
    });
    forms.add(66, [this](ui::FormOwner& owner) {
        owner.create(f_plakjanje, "f_plakjanje", m_shell, *m_lists.clients, m_ledger, *m_lists.openitems,
                     m_lists.payroll(), m_lists.dm2());
    });    forms.add(68, [this](ui::FormOwner& owner) { owner.create(f_info, "f_info", m_shell); });
    forms.add(69, [this](ui::FormOwner& owner) { owner.create(f_info2, "f_info2", m_shell); });
    forms.add(73, [this](ui::FormOwner& owner) { owner.create(f_novafirma, "f_novafirma", m_shell); });
}

void MoneyModule::install(shell::TGlaven0& main)
{
    main.addModule({QStringLiteral("B_blagajna"), [&main] {
                        // The months are taken from the main window at each opening, before the
                        // cash book is refreshed and shown.
                        f_blagajna->months = main.mmesec;
                        f_blagajna->Label7Click();
                        f_blagajna->test_blagajna();
                        f_blagajna->show();
                        f_blagajna->raise();
                    },
                    true});
    // Until the overviews window has its command, the statements open here.
    main.addMenuItem(main.Dokumenti1, "Importnaizvod1", QStringLiteral("Импорт на извод"), [] { f_izvodi->otvori(); });
    main.addMenuItem(main.Tabeli1, "N27", QStringLiteral("Парични единици"), [] {
        f_devizi->showNormal();
        f_devizi->raise();
    });
    main.addModule({QStringLiteral("b_tris"), [] { f_tris->otvori(); }, true});
    f_tris->epddReturn = m_lists.epdd;
    f_tris->showTaxForms = m_lists.showTaxForms;
    // The account with the vendor: the vendor's own tenant sees its overview
    // of the customers, every other tenant its account; live server only.
    f_info->connectionParams = [&main] { return vendorParams(main.izbran_server()); };
    // The list is built from Mserveri at each call, so the windows get its current content and not
    // a copy from start-up.
    auto channels = [this] { return shell::channelList(m_shell.Mserveri); };
    f_info2->channels = channels;
    f_novafirma->channels = channels;
    main.addMenuItem(main.Pomos1, "SostojbaLorven1", QStringLiteral("Состојба со Лорвен"), [this] {
        if (!m_shell.liveServer())
            return;
        // The tenant is compared at the click, so a change of tenant while the program runs leads
        // to the right window.
        if (m_shell.scope().knig == f_info2->settings.tenant)
            f_info2->open();
        else
            f_info->open();
    });
    // Every activation: the registers of the tenant, the own list of the year.
    m_shell.activation.onActivation(&main, [this](const data::Session&, bool) { m_dm3().openRegisters(); });
    // "Рекалкулирај" of the whole year follows the whole-document permission.
    m_shell.wholeDocumentChanged.subscribe([](bool on) {
        // The pointer is tested because the permission can change while there is no cash book
        // window.
        if (f_blagajna)
            f_blagajna->Label8->setEnabled(on);
    });
}

} // namespace kovra::money
