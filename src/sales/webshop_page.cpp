/*
 * Builds the grid of stock export tasks and the floating panel of web orders, and turns button
 * clicks and two timers into calls on one WebShop object. After construction start() opens the
 * tasks and chooses how stock goes out: through the connector after a stock rebuild, or by the
 * daily timer. The rebuild path also needs followStockRebuilds(). Orders take another path:
 * requestWebOrders() starts a short poll, the poll fills the shop's tables, and the ordersRead
 * hook is told. The send mode, webapi and ordersvotek live in WebShop, so page and panel share
 * them.
 */
#include "sales/webshop_page.h"

#include "core/errors.h"
#include "data/fields.h"
#include "goods/stock.h"
#include "ui/commandlabel.h"
#include "ui/dbgrid.h"
#include "ui/dialogs.h"
#include "ui/form.h"
#include "ui/layout.h"
#include "ui/progress.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QGroupBox>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include <memory>

namespace kovra::sales {

using data::F;

// Only builds and wires the widgets. Neither timer runs and no task is opened until start() or
// requestWebOrders() is called.
WebTasksPage::WebTasksPage(WebShop& shop, QWidget* parent) : QWidget(parent), m_shop(shop)
{
    ui::Box box = ui::Box::vertical(this);

    ui::Box top = box.row();
    Button256 = new QPushButton(QStringLiteral("+1"), this);
    Button255 = new QPushButton(QStringLiteral("RUN"), this);
    CheckBoxExcel = new QCheckBox(QStringLiteral("Excel"), this);
    Button290 = new QPushButton(QStringLiteral("Прочитај web залиха"), this);
    Button291 = new QPushButton(QStringLiteral("Нарачки"), this);
    Label472 = ui::asCommand(new ui::ClickLabel(QStringLiteral("Import Orders"), this), {}, [this] { Label472Click(); });
    top.add(Button256).add(Button255).add(CheckBoxExcel).add(Button290).add(Button291).add(Label472).stretch();

    DBGrid145 = new ui::DBGrid(this);
    DBGrid145->setObjectName(QStringLiteral("DBGrid145"));
    DBGrid145->setDataSource(&shop.DQweb_task);
    DBGrid145->addColumns({{"vocas", "Тригер", 70, false, "HH:mm"},
                           {"mag", "MP1", 45},
                           {"mag2", "MP2", 45},
                           {"mag3", "MP3", 45},
                           {"mag4", "MP4", 45},
                           {"mag5", "MP5", 45},
                           {"mag6", "MP6", 45},
                           {"mag7", "MP7", 45},
                           {"imefajl", "Патека и фајл", 260},
                           {"lasttime", "Последно", 120, true, "dd.MM.yyyy HH:mm"},
                           {"aktiven", "", 30, true},
                           {"api", "API", 35, true}});
    // Columns are looked up by field name, so the list above can be reordered without touching
    // this loop.
    for (const char* f : {"aktiven", "api"})
        DBGrid145->column(DBGrid145->columnOf(QLatin1String(f))).setYesNo();
    DBGrid145->columnsChanged();
    // A check cell toggles (1 becomes 0, anything else 1) and the row is posted.
    DBGrid145->onCellClick = [this](int col) {
        // A column index outside the defined range gives an empty name, which matches neither
        // check column, so the click is ignored.
        const QString field = col >= 0 && col < DBGrid145->columnCountDefined() ? DBGrid145->column(col).field : QString();
        if (field != u"aktiven" && field != u"api")
            return;
        ui::guard([&] {
            data::Query& q = m_shop.Qweb_task;
            if (!data::hasRows(q))
                return;
            data::Field* f = q.fieldByName(field);
            const int next = f->asInteger() == 1 ? 0 : 1;
            q.edit();
            f->setAsInteger(next);
            q.post();
            // Moves the selection off the check cell once the row is posted.
            DBGrid145->setSelectedColumn(2);
        });
    };
    box.add(DBGrid145, 1);

    PanelApi = new QGroupBox(QStringLiteral("API трансфер на WEBSHOP"), this);
    ui::Box api = box.panel(PanelApi, Qt::Horizontal);
    RadioAuto = new QRadioButton(QStringLiteral("Автоматски"), PanelApi);
    RadioWhole = new QRadioButton(QStringLiteral("Цела залиха"), PanelApi);
    RadioPause = new QRadioButton(QStringLiteral("Паузирај"), PanelApi);
    // Set before the toggled signals are connected, so this does not write to the shop; it matches
    // the shop's initial mode, Automatic.
    RadioAuto->setChecked(true);
    Button283 = new QPushButton(QStringLiteral("Прати состојба"), PanelApi);
    api.add(RadioAuto).add(RadioWhole).add(RadioPause).add(Button283).stretch();
    // Stays hidden until start() finds an API task with a usable connector.
    PanelApi->setVisible(false);
    for (QRadioButton* r : {RadioAuto, RadioWhole, RadioPause})
        connect(r, &QRadioButton::toggled, this, [this](bool on) {
            // One click toggles two buttons, the old one off and the new one on. Reacting only to
            // the second runs syncSend() once, when the new choice is already set.
            if (on)
                syncSend();
        });

    ui::onClick(Button255, [this] { Button255Click(); });
    ui::onClick(Button256, [this] { Button256Click(); });
    ui::onClick(Button283, [this] { Button283Click(); });
    ui::onClick(Button290, [this] { Button290Click(); });
    ui::onClick(Button291, [this] { Button291Click(); });
    connect(CheckBoxExcel, &QCheckBox::toggled, this, [this](bool on) { m_shop.excel = on; });

    Timer11 = new QTimer(this);
    // Ten minutes. A task runs at the first tick after its trigger, not at the trigger itself:
    // with ticks at 07:55 and 08:05, a trigger of 08:00 runs at 08:05.
    Timer11->setInterval(600000);
    connect(Timer11, &QTimer::timeout, this, [this] { Timer11Timer(); });
    Timer15 = new QTimer(this);
    // Two seconds. As pollOrders() gives up after five ticks, a request waits about ten seconds
    // for the orders file.
    Timer15->setInterval(2000);
    connect(Timer15, &QTimer::timeout, this, [this] { Timer15Timer(); });
}

// Runs work and shows a KovraError as a dialog instead of letting it reach the Qt event loop.
// Returns true only when work finished; other exception types pass through. The result lets the
// orders poll tell a failure from a normal end.
bool WebTasksPage::guarded(const std::function<void()>& work)
{
    try {
        work();
        return true;
    } catch (const core::KovraError& e) {
        ui::dialogs().error(e.text());
        return false;
    }
}

// Copies the radio buttons into the shop's send mode; showSend() is the opposite direction. With
// neither Pause nor Whole checked the mode is Automatic.
void WebTasksPage::syncSend()
{
    m_shop.send = RadioPause->isChecked()   ? WebShop::Send::Pause
                  : RadioWhole->isChecked() ? WebShop::Send::WholeStock
                                            : WebShop::Send::Automatic;
}

// Checking a button fires its toggled signal and so syncSend(), which writes the same mode back;
// the two do not chase each other.
void WebTasksPage::showSend()
{
    QRadioButton* r = m_shop.send == WebShop::Send::Pause        ? RadioPause
                      : m_shop.send == WebShop::Send::WholeStock ? RadioWhole
                                                                 : RadioAuto;
    r->setChecked(true);
}

void WebTasksPage::start()
{
    // Reset before the tasks are opened, so that if openTasks() throws, the page is left with API
    // mode off and the panel hidden.
    m_shop.webapi = false;
    m_shop.ordersvotek = false;
    PanelApi->setVisible(false);
    guarded([this] {
        m_shop.openTasks();
        data::Query& q = m_shop.Qweb_task;
        // The first active task alone decides the mode for the whole page; inactive rows before it
        // are passed over. With no active task neither the API panel nor the daily timer is
        // switched on.
        for (q.first(); !q.eof(); q.next()) {
            if (F(q, "aktiven")->asInteger() != 1)
                continue;
            const QString program = WebShop::connectorPath();
            // All three conditions are needed. An API task whose connector is not set or not
            // executable falls back to the daily timer.
            if (F(q, "api")->asInteger() == 1 && !program.isEmpty() && QFileInfo(program).isExecutable()) {
                PanelApi->setVisible(true);
                m_shop.webapi = true;
            } else {
                Timer11->start();
            }
            break;
        }
        // The search moved the current row, and RUN works on the current task, so the cursor goes
        // back to the top.
        q.first();
    });
}

// Stops both timers but leaves webapi as it is, so rebuild notices are still handled while the
// page exists.
void WebTasksPage::stop()
{
    Timer11->stop();
    Timer15->stop();
}

void WebTasksPage::followStockRebuilds(goods::StockCache& stock)
{
    // Kept without ownership for Button283Click(), which sends this cache's queue.
    m_stock = &stock;
    // The cache outlives windows: the subscription ends with this page.
    auto alive = std::make_shared<QPointer<WebTasksPage>>(this);
    // The QPointer turns null when the page is destroyed, so a later rebuild returns at once.
    // webapi is read on every notice because start() can change it after subscribing.
    stock.queueRebuilt.subscribe([alive](const data::MemTable& queue) {
        WebTasksPage* page = *alive;
        if (!page || !page->m_shop.webapi)
            return;
        // Guarded here so that a failed send is shown to the user and does not throw a KovraError
        // into the cache that announced the rebuild.
        page->guarded([&] { page->m_shop.stockRebuilt(queue); });
    });
}

void WebTasksPage::Button255Click()
{
    if (!data::hasRows(m_shop.Qweb_task))
        return;
    // writeStockFile() writes nothing for a task without a file name, so the user is told here why
    // nothing would happen.
    if (F(m_shop.Qweb_task, "imefajl")->asString().trimmed().isEmpty()) {
        ui::dialogs().message(QStringLiteral("Задачата нема патека и фајл"));
        return;
    }
    ui::Progress box(this, QStringLiteral("RUN"), QStringLiteral("Залиха по магацини %1 од %2"));
    // The hook refers to the local progress box, and a false from step() stops the run. It must be
    // cleared before the box goes out of scope; guarded() swallows a KovraError, so the reset
    // below is reached after one too.
    m_shop.progress = [&box](int done, int total) { return box.step(done, total); };
    guarded([this] { m_shop.writeStockFile(); });
    m_shop.progress = nullptr;
}

void WebTasksPage::Button256Click()
{
    guarded([this] {
        // Without a currentWarehouse hook the new task gets an empty warehouse. The grid takes the
        // focus only if the row was added.
        m_shop.addTask(currentWarehouse ? currentWarehouse() : QString());
        DBGrid145->setFocus();
    });
}

void WebTasksPage::Button283Click()
{
    syncSend();
    // Before followStockRebuilds() has run there is no cache, and sendStock() receives a null
    // queue.
    guarded([this] { m_shop.sendStock(m_stock ? &m_stock->Mnesred : nullptr); });
}

void WebTasksPage::Button290Click()
{
    // Uses the default timeout, so the click can wait up to 120000 ms, two minutes, for the
    // connector.
    guarded([this] { m_shop.readShopStock(); });
}

void WebTasksPage::Button291Click()
{
    guarded([this] { m_shop.requestOrders(); });
}

void WebTasksPage::Label472Click()
{
    if (!importOrders || !data::hasRows(m_shop.Qweb_task))
        return;
    // The permission hook is optional: when it is unset the import goes ahead, when it is set its
    // false ends the click silently.
    if (wholeDocumentPermission && !wholeDocumentPermission())
        return;
    importOrders();
}

void WebTasksPage::Timer11Timer()
{
    syncSend();
    // Starts as true so that a tick that throws a KovraError keeps the timer running and is tried
    // again ten minutes later; only an explicit false from dailyTick() ends the daily run.
    bool goOn = true;
    guarded([&] { goOn = m_shop.dailyTick(); });
    // The buttons are set from the shop after the tick, so a mode changed during it becomes
    // visible.
    showSend();
    if (!goOn)
        Timer11->stop();
}

void WebTasksPage::requestWebOrders()
{
    guarded([this] {
        // The poll timer starts only if the shop accepted the request; it refuses while orders are
        // still shown.
        if (m_shop.startOrdersPoll())
            Timer15->start();
    });
}

void WebTasksPage::Timer15Timer()
{
    // Starts as false, the reverse of the daily timer: a read that fails ends the poll, so the
    // same error is not shown again every two seconds.
    bool goOn = false;
    const bool ok = guarded([&] {
        goOn = m_shop.pollOrders(proformaKind ? proformaKind() : QString(), orderWarehouse ? orderWarehouse() : QString());
    });
    // The timer is stopped before ordersRead() is called, so no further tick can arrive if that
    // hook opens a dialog.
    if (!goOn || !ok)
        Timer15->stop();
    if (ok && m_shop.ordersvotek && ordersRead)
        ordersRead();
}

// ---------------------------------------------------------------- the panel

WebOrdersPanel::WebOrdersPanel(WebShop& shop, QWidget* parent) : QWidget(parent), m_shop(shop)
{
    setObjectName(QStringLiteral("PanelWebOrders"));
    ui::Box box = ui::Box::vertical(this);
    ui::Box top = box.row();
    top.add(new QLabel(QStringLiteral("WEB Нарачки"), this)).stretch();
    ButtonTakeOver = new QPushButton(QStringLiteral("Превземи нарачка"), this);
    ButtonClose = new QPushButton(QStringLiteral("Затвори"), this);
    top.add(ButtonTakeOver).add(ButtonClose);

    GridOrders = new ui::DBGrid(this);
    GridOrders->setDataSource(&shop.DMOrders1);
    GridOrders->setReadOnly(true);
    GridOrders->addColumns({{"id", "Број", 60},
                            {"data", "Датум", 80, true, "dd.MM.yyyy"},
                            {"ime", "Купувач", 160},
                            {"adresa", "Адреса", 130},
                            {"mesto", "Место", 90},
                            {"tel", "Телефон", 80},
                            {"email", "e-mail", 110},
                            {"note", "Забелешка", 160}});
    GridOrders->columnsChanged();
    box.add(GridOrders, 1);

    GridItems = new ui::DBGrid(this);
    GridItems->setDataSource(&shop.DMorders2);
    GridItems->setReadOnly(true);
    GridItems->addColumns({{"itemno", "Шифра", 80},
                           {"imeart", "Артикал", 220},
                           {"qty", "Количина", 70, true, "#,##0.##"},
                           {"price", "Цена", 80, true, "#,##0.00"},
                           {"zaliha", "Залиха", 70, true, "#,##0.##"}});
    GridItems->columnsChanged();
    // Quantities above the free stock in red.
    GridItems->onDrawCell = [this](int row, int col, ui::CellStyle& style) {
        if (GridItems->column(col).field != u"qty")
            return;
        const auto amount = [&](const char* f) {
            return core::Currency::fromString(GridItems->valueAt(row, QLatin1String(f)).toString());
        };
        // An ordered 3 with a free stock of 2 turns red; 2 against 2 does not. Rows with usluga 1
        // are never coloured.
        if (GridItems->valueAt(row, QStringLiteral("usluga")).toInt() != 1 && amount("qty") > amount("zaliha"))
            style.foreground = Qt::red;
    };
    box.add(GridItems, 1);

    // The items shown are those of the current order.
    shop.MOrders1.afterScroll = [this](data::Dataset& ds) {
        const QVariant id = data::hasRows(ds) ? F(ds, "id")->value() : QVariant();
        // The id is captured by value, so the filter keeps showing the lines of the order that was
        // current at the last scroll, until the next scroll replaces it.
        m_shop.Morders2.setFilter([id](const data::Dataset& items) { return F(items, "id")->value() == id; });
        m_shop.Morders2.setFiltered(true);
    };
    ui::onClick(ButtonTakeOver, [this] {
        if (takeOver)
            takeOver();
    });
    ui::onClick(ButtonClose, [this] {
        // Clearing the flag is what allows the next orders request; hiding the panel alone would
        // leave startOrdersPoll() refusing.
        m_shop.ordersClosed();
        hide();
    });
    hide();
}

void WebOrdersPanel::showOrders()
{
    m_shop.MOrders1.first();
    // Called directly so that the item filter matches the first order even if first() did not move
    // the cursor.
    if (m_shop.MOrders1.afterScroll)
        m_shop.MOrders1.afterScroll(m_shop.MOrders1);
    // The panel has a fixed place in its parent's coordinates, and raise() puts it above its
    // sibling widgets.
    setGeometry(500, 0, 723, 455);
    show();
    raise();
}

} // namespace kovra::sales
