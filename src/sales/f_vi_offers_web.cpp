// The offers tab's web-shop exchange: the task page in the "web" sub-tab,
// the panel "WEB Нарачки" over the tab with the take-over of its orders, the
// timers following the session and the send after stock-cache rebuilds.

#include "sales/f_vi_offers.h"

#include "data/fields.h"
#include "goods/dm1_goods.h"
#include "sales/dm1_offers.h"
#include "sales/webshop.h"
#include "sales/webshop_page.h"
#include "shell/dm1shell.h"
#include "ui/dialogs.h"
#include "ui/form.h"
#include "ui/layout.h"

#include <QPointer>
#include <QStatusBar>

namespace kovra::sales {

using data::F;
using data::hasRows;
using data::text;

// Runs its body once: a second call returns at the first test, so the page, the panel and the
// session listener are not created twice. The shop is built first because both widgets hold on to
// it.
void OffersTab::attachWebShop(goods::Dm1GoodsReports& reports)
{
    if (m_webShop)
        return;
    m_webShop = std::make_unique<WebShop>(data::Connection::main(), m_shell, reports);
    WebShop& shop = *m_webShop;

    webTasks = new WebTasksPage(shop, webPage);
    webTasks->setObjectName(QStringLiteral("WebTasksPage"));
    ui::Box::vertical(webPage).add(webTasks, 1);
    // These callbacks read the current rows when they are called, so the tasks follow whatever
    // warehouse and kind the user has selected by then.
    webTasks->currentWarehouse = [this] { return text(m_goods.Qmag, "mag"); };
    webTasks->proformaKind = [this] { return text(m_offers.Qdok_prof, "dok"); };
    webTasks->orderWarehouse = [this] { return text(m_goods.Qmag_iz, "mag"); };
    webTasks->wholeDocumentPermission = [this] { return m_shell.wholeDocument(); };
    webTasks->importOrders = [] {
        ui::dialogs().message(QStringLiteral("Формата за увоз на нарачки од web продавницата сè уште не е дел од "
                                             "програмата. Нарачките се превземаат преку панелот \"WEB Нарачки\"."));
    };
    webTasks->followStockRebuilds(m_goods.stock);

    PanelWebOrders = new WebOrdersPanel(shop, m_vi.t_komercija);
    PanelWebOrders->setAutoFillBackground(true);
    PanelWebOrders->takeOver = [this] { ui::guard([this] { takeOverCurrentWebOrder(); }); };
    // ordersvotek is cleared by this click handler. Code that closes the panel therefore clicks
    // the button instead of calling hide(), which would leave the flag set.
    connect(PanelWebOrders->ButtonClose, &QPushButton::clicked, this, [this] { m_vi.ordersvotek = false; });
    webTasks->ordersRead = [this] {
        m_vi.ordersvotek = true;
        PanelWebOrders->showOrders();
    };

    // A client or year switch stops the timers; the new client-year's tasks
    // choose again.
    m_shell.activation.onActivation(this, [this](const data::Session&, bool) { startWebShop(); });
    // A session that was already open when the shop is attached is started directly.
    if (m_shell.activation.current().isOpen())
        startWebShop();
}

// Stops before starting, so tasks of the previous session do not run on into the new one. With no
// open session it only stops and closes.
void OffersTab::startWebShop()
{
    if (!m_webShop)
        return;
    webTasks->stop();
    if (!PanelWebOrders->isHidden())
        PanelWebOrders->ButtonClose->click();
    if (m_shell.activation.current().isOpen())
        webTasks->start();
    // The flags are copied last: closing the panel above has just set m_vi.ordersvotek to false,
    // and the shop's own value must win.
    m_vi.webapi = m_webShop->webapi;
    m_vi.ordersvotek = m_webShop->ordersvotek;
}

// Copies the current order and its lines out of the memory tables, hands them to
// takeOverWebOrder() and then deletes them from the panel. If the take-over throws, the deletion
// is not reached and the rows remain.
void OffersTab::takeOverCurrentWebOrder()
{
    if (!m_webShop)
        return;
    data::MemTable& orders = m_webShop->MOrders1;
    data::MemTable& lines = m_webShop->Morders2;
    if (!hasRows(orders))
        return;
    WebOrder order;
    order.id = F(orders, "id")->asLargeInt();
    order.ime = text(orders, "ime");
    order.adresa = text(orders, "adresa");
    order.mesto = text(orders, "mesto");
    order.tel = text(orders, "tel");
    order.email = text(orders, "email");
    order.note = text(orders, "note");
    // An empty date is passed on as an invalid QDateTime instead of a converted value.
    order.data = F(orders, "data")->isNull() ? QDateTime() : F(orders, "data")->asDateTime();

    // The id is copied into the filter, so the filter does not depend on where the orders table
    // stands later.
    const QVariant id = F(orders, "id")->value();
    lines.setFilter([id](const data::Dataset& ds) { return F(ds, "id")->value() == id; });
    lines.setFiltered(true);
    std::vector<WebOrderItem> items;
    for (lines.first(); !lines.eof(); lines.next())
        items.push_back({order.id, text(lines, "itemno"), F(lines, "qty")->asCurrency(), F(lines, "price")->asCurrency()});

    const WebTakeOver done = takeOverWebOrder(order, items);
    if (done.created)
        m_vi.StatusBar1->showMessage(QStringLiteral("Нарачка ID:%1 превземена во документ %2").arg(order.id).arg(done.broj));

    // The order leaves the panel; the panel closes with the last one.
    while (!lines.isEmpty()) {
        // The filter is still on, so this loop empties only the lines of this order and those of
        // other orders stay.
        lines.first();
        lines.remove();
    }
    orders.remove();
    if (orders.isEmpty()) {
        // Goes through the button so that its handler also clears ordersvotek.
        PanelWebOrders->ButtonClose->click();
        return;
    }
    m_vi.ordersvotek = true;
    PanelWebOrders->showOrders();
}

} // namespace kovra::sales
