#include "goods/module.h"

#include "core/formats.h"
#include "goods/dm1_goods.h"
#include "goods/items/dm1_items.h"
#include "goods/documents.h"
#include "goods/items/f_parts.h"
#include "goods/items/f_barcode.h"
#include "goods/registers/f_mag.h"
#include "goods/f_vi.h"
#include "ledger/posting/dm1_schemes.h"
#include "ledger/window/finansii.h"
#include "shell/dm1shell.h"
#include "shell/glaven0.h"
#include "ui/commandlabel.h"

namespace kovra::goods {

GoodsModule::GoodsModule(shell::Dm1Shell& shell, shell::Dm1Clients& clients, ledger::Dm1Ledger& ledger,
                         Dm1Goods& goods, Dm1Items& items, Dm1MatFin& matfin, ledger::Dm1Schemes& schemes)
    : m_shell(shell), m_clients(clients), m_ledger(ledger), m_goods(goods), m_items(items), m_matfin(matfin),
      m_schemes(schemes)
{
}

void GoodsModule::declareForms(shell::FormList& forms)
{
    forms.add(13, f_vi, "f_vi", m_shell, m_clients, m_ledger, m_goods, m_matfin);
    forms.add(31, f_mag, "f_mag", m_goods, m_clients);
    forms.add(32, f_parts, "f_parts", m_shell, m_clients, m_ledger, m_goods, m_items);
    forms.add(33, f_barcode, "f_barcode", m_shell, m_clients, m_goods, m_items);
}

void showLedgerDocuments(ledger::Tf_finansii& ledgerWindow, Tf_vi& vi, std::function<void()> open)
{
    ledgerWindow.lociraj_dokument = [&vi, open = std::move(open)](const QString& dokbroj1) {
        open();
        vi.lociraj_dokument(dokbroj1);
    };
}

void GoodsModule::openWindow(shell::TGlaven0& main)
{
    Tf_vi& w = *f_vi;
    w.nesreduvaj = false;
    w.status1 = 0;
    w.webapi = false;
    w.ordersvotek = false;
    m_goods.dp_orig = 0;
    w.ME7->setText(core::dateText(m_shell.clock().date()));
    // "Период" as if clicked: the period boxes on the session's year, here
    // and on the tabs that follow this one's period.
    if (auto* period = qobject_cast<ui::ClickLabel*>(w.Label398))
        emit period->clicked();
    if (main.prava.has(QStringLiteral("r10")) && w.PG1->isTabVisible(Tf_vi::PageRetail))
        w.PG1->setCurrentIndex(Tf_vi::PageRetail);
    w.showNormal();
    w.raise();
    w.activateWindow();
}

void GoodsModule::install(shell::TGlaven0& main)
{
    // "Материјална евиденција": the tabs follow the rights through the main
    // window's adaptation; the opening resets the fields other features
    // leave behind, and a retail operator starts on the retail tab.
    main.addModule({QStringLiteral("B_materijalno"), [this, &main] { openWindow(main); }, true});
    if (ledger::f_finansii && f_vi)
        showLedgerDocuments(*ledger::f_finansii, *f_vi, [this, &main] { openWindow(main); });
    // The main window's message poll shows the window's marker too.
    main.poller().addIndicator([](int unread) {
        if (!f_vi)
            return;
        f_vi->Image_note->setVisible(unread > 0);
        if (unread > 0)
            f_vi->StatusBar1->showMessage(shell::Notifications::unreadStatusText());
    });
    // A client or year switch ends a lot distribution and an import.
    m_shell.activation.onActivation(&main, [this](const data::Session&, bool) {
        if (f_vi)
            f_vi->stop2 = 0;
        m_goods.flagimport = false;
    });

    // The item form on DM1's current item, for every area that shows it;
    // the material-records window lists word-search hits for the lines.
    main.itemFormOpener = [] {
        if (f_parts)
            f_parts->showOnCurrentItem();
    };
    main.itemsWindowOpener = [] {
        if (f_parts)
            f_parts->showOnFirstGroup();
    };
    if (f_vi)
        f_vi->attachItems(m_items);

    // The operators window's code change moves the documents' owner.
    m_shell.changeDocumentOwner = [this](const data::Session& acting, const QString& oldCode, const QString& newCode) {
        Documents(m_shell.Qusers.connection(), data::WriteRule(acting, data::Right("f00"), data::WriteScope::Any))
            .changeOwner(oldCode, newCode);
    };

    main.addMenuItem(main.Tabeli1, "Magacini1", QStringLiteral("Магацини"), [] { showF_mag(); });
    // The scheme editor's posting kinds follow the allowed kind in view.
    m_goods.postingKindShown.subscribe([this](const QString& vidkn) {
        if (m_schemes.Qak0.isActive() && !vidkn.isEmpty())
            m_schemes.Qak0.locate(QStringLiteral("vidkn"), vidkn);
    });
}

} // namespace kovra::goods
