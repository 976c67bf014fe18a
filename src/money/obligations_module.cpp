/*
 * Registers the obligations window and connects it to the rest of the program through callbacks,
 * so that neither the window nor the outgoing tab has to know the other's wiring.
 */
#include "money/obligations_module.h"

#include "goods/f_vi.h"
#include "money/f_novafirma.h"
#include "money/f_obvrski.h"
#include "sales/f_vi_outgoing.h"
#include "shell/glaven0.h"

namespace kovra::money {

ObligationsModule::ObligationsModule(shell::Dm1Shell& shell, sales::Dm1Sales& sales, goods::Dm1Goods& goods,
                                     ledger::Dm1Findok& findok)
    : m_shell(shell), m_sales(sales), m_goods(goods), m_findok(findok)
{
}

void ObligationsModule::declareForms(shell::FormList& forms)
{
    // After the take-over window (73), which "Нова фирма" shows.
    forms.add(74, f_obvrski, "f_obvrski", m_shell, m_sales, m_goods, m_findok);
}

void ObligationsModule::install(shell::TGlaven0& main)
{
    // Without the window there is nothing to connect, and the outgoing tab's hook stays unset too.
    if (!f_obvrski)
        return;
    // Searches afresh on each call and gives nullptr while the goods window or its tab is absent,
    // so callers check the result.
    auto outgoing = []() -> sales::OutgoingTab* {
        return goods::f_vi ? goods::f_vi->findChild<sales::OutgoingTab*>(QStringLiteral("OutgoingTab")) : nullptr;
    };
    f_obvrski->outgoing = outgoing;
    // Holds main by reference, so main must outlive the use of this callback.
    f_obvrski->serviceMode = [&main] { return main.nolimit(); };
    f_obvrski->newFirm = [] {
        if (!f_novafirma)
            return;
        f_novafirma->showNormal();
        f_novafirma->raise();
    };
    if (sales::OutgoingTab* tab = outgoing())
        tab->recurringObligations = [](const sales::OutgoingTab::AutomaticObligations& o) {
            if (f_obvrski)
                f_obvrski->otvori(o.today);
        };
}

} // namespace kovra::money
