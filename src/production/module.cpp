/*
 * Ties production into the application: its windows are declared first, then `install` hangs
 * pages, hooks and menu entries on the main window and on the windows of other modules. It finds
 * those windows through global pointers and their tabs through `findChild`, so it has to run once
 * they are built; a part whose window or tab is absent is passed over. DM3 and DM6 arrive as
 * functions and are asked for at the moment of use. Price corrections run through a queue of
 * orders that the recalculation shortens and hands back.
 */
#include "production/module.h"

#include "books/dm6_books.h"
#include "books/f_kvif.h"
#include "goods/f_vi.h"
#include "goods/prices/f_vi_prices.h"
#include "goods/registers/registers.h"
#include "production/codetables.h"
#include "production/dm1_production.h"
#include "production/dm3_production.h"
#include "production/f_codetables.h"
#include "production/f_lon.h"
#include "production/f_nar_production.h"
#include "production/f_vi_production.h"
#include "production/f_vi_workorders.h"
#include "production/f_rnal.h"
#include "production/f_rnal_service.h"
#include "production/f_sostav.h"
#include "production/recalculation.h"
#include "retail/f_vi_retail.h"
#include "sales/dm1_offers.h"
#include "sales/dm1_sales.h"
#include "sales/f_vi_offers.h"
#include "sales/f_vi_outgoing.h"
#include "shell/dm1shell.h"
#include "shell/glaven0.h"
#include "stockreports/dm1_stockreports.h"
#include "ui/dialogs.h"

#include <QCoreApplication>
#include <QStatusBar>

namespace kovra::production {

namespace {

const QString NoProduction = QStringLiteral("Nemate proizvodna evidencija");

// What the status bar says after a recalculation: the issue lines the
// guard refused and the orders left in the queue, with their reasons.
QString recalculationSummary(const RecalcOutcome& out)
{
    // With 2 lines skipped and order 17 failing for reason R, the text reads "Gotovo, прескокнати:
    // 2; не се рекалкулирани: 17 (R)". A run without either leaves the first word alone.
    QString text = QStringLiteral("Gotovo");
    if (out.skipped > 0)
        text += QStringLiteral(", прескокнати: %1").arg(out.skipped);
    if (!out.failed.empty()) {
        QStringList orders;
        for (const OrderFailure& f : out.failed)
            orders << f.orderno + QStringLiteral(" (") + f.reason + u')';
        text += QStringLiteral("; не се рекалкулирани: ") + orders.join(QStringLiteral(", "));
    }
    return text;
}

} // namespace

// Does nothing when the window has no price panel. `switches` is called anew for each price
// followed, so the current switches apply and their owner need not exist yet when the hooks are
// set. `window` and `goods` are held by reference and must outlive the panel's hooks.
void connectPriceCorrection(goods::Tf_vi& window, goods::Dm1Goods& goods, std::function<ChangeSwitches&()> switches,
                            std::function<bool()> productionVisible)
{
    goods::PriceCorrectionPanel* prices = goods::PriceCorrectionPanel::of(window);
    if (!prices)
        return;
    prices->productionVisible = std::move(productionVisible);
    prices->productionMaterialPrice = [&goods, switches](const QString& kcgmi, const QString& orderno, core::Currency cena) {
        followMaterialPrice(goods.connection(), goods.writer(), switches(), kcgmi, orderno, cena);
    };
    prices->Label318Click = [&window, &goods, prices] {
        // Taken before the run, so that the operator can be brought back to the same document once
        // the stock is rebuilt; empty when there was none.
        const QString current = goods::currentIncoming(goods);
        auto status = [&window](const QString& text) {
            window.StatusBar1->showMessage(text);
            // The run holds the event loop, so the message would not be painted until its end.
            // User input is left waiting, otherwise a second click could start another run inside
            // this one.
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        };
        const RecalcOutcome out =
            Recalculation(goods.connection(), goods.writer(), prices->repriceIssueLine).run(prices->Morder_nesred, status);
        // The queue becomes what the run left over. Orders that failed stay in it and keep the
        // label visible for another attempt; an empty queue hides it.
        prices->Morder_nesred = out.Morder_nesred;
        prices->Label318->setVisible(!prices->Morder_nesred.isEmpty());
        goods::rebuildStock(goods, out.touched);
        window.PG1->setCurrentIndex(goods::Tf_vi::PageIncoming);
        if (!current.isEmpty())
            goods.lociraj_dokument(current);
        window.StatusBar1->showMessage(recalculationSummary(out));
    };
}

ProductionModule::ProductionModule(shell::Dm1Shell& shell, shell::Dm1Clients& clients, goods::Dm1Goods& goods,
                                   sales::Dm1Sales& sales, goods::Dm1Items& items, ledger::Dm1Ledger& ledger, Dm1Production& dm1,
                                   std::function<Dm3Production&()> dm3, std::function<books::Dm6Books&()> dm6,
                                   sales::Dm1Offers* offers, retail::Dm1Retail* retail,
                                   stockreports::Dm1StockReports* stockreports)
    : m_shell(shell), m_clients(clients), m_goods(goods), m_sales(sales), m_items(items), m_ledger(ledger), m_dm1(dm1), m_dm3(std::move(dm3)),
      m_dm6(std::move(dm6)), m_offers(offers), m_retail(retail), m_stockreports(stockreports)
{
}

// The number is the form's place in the creation order, not the order of these calls. The entries
// that need DM3 or DM6 are lambdas, so the functions behind them are called when the form is
// created and not while it is being declared.
void ProductionModule::declareForms(shell::FormList& forms)
{
    forms.add(77, f_sostav, "f_sostav", m_dm1, m_items);
    // After DM3 (place 60) and DM6 (62), whose datasets they show.
    forms.add(78, [this](ui::FormOwner& owner) { owner.create(f_rnvidovi, "f_rnvidovi", m_dm1, m_dm3()); });
    forms.add(79, [this](ui::FormOwner& owner) { owner.create(f_oper, "f_oper", m_dm3()); });
    forms.add(82, [this](ui::FormOwner& owner) { owner.create(f_rnal, "f_rnal", m_dm3(), m_items, m_ledger); });
    forms.add(82, [this](ui::FormOwner& owner) { owner.create(f_lon, "f_lon", m_dm3()); });
    forms.add(81, [this](ui::FormOwner& owner) {
        owner.create(f_rnedin, "f_rnedin", m_dm1, m_dm3(), m_dm6().DQes_trosvid);
    });
}

// True only when the user holds the right `f02` and the current client's `f_proiz` is exactly 1.
// The right is tested first, which spares the query for users without it. The scope is read on
// each call, so a change of client counts at once.
bool ProductionModule::hasProductionRecords()
{
    const data::Session s = m_shell.scope();
    if (!s.rights.has(QStringLiteral("f02")))
        return false;
    return data::Connection::main()
               .scalar("select f_proiz from clients where (knig=?) and (client=?)", {s.knig, s.client})
               .toInt()
        == 1;
}

void ProductionModule::install(shell::TGlaven0& main)
{
    // The production pages of the material-records window, after the sales
    // module built its outgoing tab.
    if (goods::f_vi && !ProductionPages::of(*goods::f_vi)) {
        // The hook below reads the checkbox at each count, so a change of the tick applies to the
        // next one without further wiring.
        auto* pages = new ProductionPages(*goods::f_vi, goods::f_vi->findChild<sales::OutgoingTab*>(), m_goods, m_sales,
                                          m_shell);
        // The material need counts the stock as "Земи колку има" says.
        m_sales.countMaterialStock = [pages] { return pages->CheckBox47->isChecked(); };
    }
    // The analysis tab's "Работни налози" and the item-in-production panel,
    // on the stock reviews' list table.
    if (goods::f_vi && m_stockreports && !WorkOrdersPage::of(*goods::f_vi))
        new WorkOrdersPage(*goods::f_vi, m_stockreports->tenders.Mpro2, m_goods, m_shell,
                           [this] { return &m_dm3().Qrn_lista; });
    // The purchasing pages on the offers and orders tab, which the offers
    // module built; the tab's work-orders hook reads their list again.
    if (goods::f_vi && m_offers)
        if (auto* tab = goods::f_vi->findChild<sales::OffersTab*>(); tab && !SupplyOrderPages::of(*tab)) {
            // The hook keeps a plain pointer to these pages, so they must live as long as the
            // offers module may call it.
            auto* pages = new SupplyOrderPages(*goods::f_vi, *tab, *m_offers, m_goods, m_dm3());
            m_offers->workOrdersRefresh = [pages] { pages->osvezi_Qrn_nalit(); };
        }
    // "Корекција на цени": the work orders follow the propagated prices.
    if (goods::f_vi)
        connectPriceCorrection(*goods::f_vi, m_goods, [this]() -> ChangeSwitches& { return m_dm3().switches; },
                               [&main] {
                                   // Looked up on each call because the button is added only
                                   // further down. `isHidden` asks whether the button itself was
                                   // hidden; `isVisible` would also be false whenever its window
                                   // is not on screen.
                                   const QPushButton* b = main.moduleButton(QStringLiteral("B_proizv"));
                                   return b && !b->isHidden();
                               });
    main.addModule({QStringLiteral("B_proizv"), [] { f_rnal->otvori(); }, true});
    if (f_rnal)
        f_rnal->openItemsWindow = [&main] { main.Otvori_Fparts(); };
    // "Сервис" bills through the outgoing tab's writer and the retail bill,
    // and shows them on the material-records window.
    if (f_rnal) {
        // A reference into the service page's own billing record, so the assignments below take
        // effect there directly. `retail` may be null, and the hooks further down are set only
        // when their tab is found.
        RnalService::Billing& b = f_rnal->Servis->billing;
        b.sales = &m_sales;
        b.goods = &m_goods;
        b.retail = m_retail;
        // Uses the global window without a test, which holds because it is given only to hooks set
        // while that window exists. `showNormal` brings it back when minimised, `raise` puts it in
        // front.
        auto showPage = [](int page) {
            goods::f_vi->PG1->setCurrentIndex(page);
            goods::f_vi->showNormal();
            goods::f_vi->raise();
        };
        if (goods::f_vi)
            if (auto* outgoing = goods::f_vi->findChild<sales::OutgoingTab*>()) {
                b.showOutgoing = [outgoing, showPage] {
                    showPage(goods::Tf_vi::PageOutgoing);
                    outgoing->CheckBox4->setChecked(true);
                };
                b.printInvoice = [outgoing] { outgoing->Button7Click(); };
            }
        if (goods::f_vi)
            if (auto* till = goods::f_vi->findChild<retail::RetailTab*>())
                b.readyRetail = [till, showPage] {
                    showPage(goods::Tf_vi::PageRetail);
                    till->readyBill();
                };
    }
    main.addModule({QStringLiteral("b_lon"), [] { f_lon->otvori(); }, true});
    main.addMenuItem(main.Tabeli1, "N14", QStringLiteral("Составници - Нормативи"), [this] {
        // Tested at the click rather than when the menu is built, so the entry stays in place and
        // answers for the client and rights of that moment.
        if (!hasProductionRecords()) {
            ui::dialogs().message(NoProduction);
            return;
        }
        goods::showRegister(f_sostav);
    });
    main.addMenuItem(main.Tabeli1, "N21", QStringLiteral("Видови на работни налози"), [this] {
        Dm3Production& dm3 = m_dm3();
        // Both tables are opened ahead of the test below, so they are open even when the window is
        // then refused.
        openCodeTable(dm3.Qsezoni, m_shell);
        openCodeTable(dm3.Qrn_vid, m_shell);
        if (!hasProductionRecords()) {
            ui::dialogs().message(NoProduction);
            return;
        }
        goods::showRegister(f_rnvidovi);
    });
    // Shared by the menu entry and the button on the books window. An already open query is
    // refreshed, so kinds changed elsewhere show up; a closed one is opened.
    auto units = [this] {
        data::Query& kinds = m_dm6().Qes_trosvid;
        if (kinds.isActive())
            kinds.refresh();
        else
            kinds.open();
        goods::showRegister(f_rnedin);
    };
    main.addMenuItem(main.Tabeli1, "N26", QStringLiteral("Дел. един. за работни налози"), units);
    if (books::f_kvif) {
        books::f_kvif->Label4->show();
        // With the books window as context, Qt drops the connection when that window is destroyed.
        // The lambda also holds this module, which has to outlive the window.
        QObject::connect(books::f_kvif->Label4, &QPushButton::clicked, books::f_kvif, units);
    }
}

} // namespace kovra::production
