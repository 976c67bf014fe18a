// The outgoing tab's sub-tabs "Резерв." and "Порачки", built by the offers
// tab because they move through the offers and orders: the reservations of
// the issue and of its line's item, their release by the issued quantities,
// the take-over of reserved lines, and the warehouse's undelivered
// reservations.

#include "sales/f_vi_offers.h"

#include "data/fields.h"
#include "goods/dm1_goods.h"
#include "sales/dm1_offers.h"
#include "sales/dm1_sales.h"
#include "sales/f_vi_outgoing.h"
#include "ui/commandlabel.h"
#include "ui/form.h"
#include "ui/layout.h"

#include <QStatusBar>

namespace kovra::sales {

using data::hasRows;
using data::text;

namespace {

// Hooks the reservations logic into two sub-tabs of the outgoing tab and turns clicks there into
// actions. attachOutgoing must run first: it creates the Reservations object, chains it to the
// sales module's callbacks and builds the grids, while the handlers after it use reservations and
// m_outgoing without a check. From the lists, rows go into the issue through takeRows or
// pren_pon3, or a row leads back to its offer or order through showReservation or reopenOffer.
constexpr int kOrdersGridLow = 41;
// Heights in pixels for DBGrid67. The low one folds the orders list so that DBGrid68, which has
// the stretch, gets the room; the high one unfolds it for picking.
constexpr int kOrdersGridHigh = 158;

} // namespace

void OffersTab::attachOutgoing(OutgoingTab& outgoing)
{
    // Kept because takeReservedRows and DBGrid68DblClick later work on this tab's DBGrid10, so the
    // outgoing tab has to outlive those calls.
    m_outgoing = &outgoing;
    reservations = std::make_unique<Reservations>(data::Connection::main(), m_shell, m_goods, m_sales, m_offers);
    QTabWidget* pages = outgoing.PageControl1;
    // Captures the pointer by value, since the local is gone when the callback runs. The page is
    // compared at call time, so the answer follows the operator's tab changes.
    reservations->shown = [pages] { return pages->currentIndex() == OutgoingTab::kSubReservations; };
    // The lists follow the issue and its line while the sub-tab is shown.
    auto refreshBefore = m_sales.reservationsRefresh;
    // The earlier handler is copied and called first; a plain assignment would silence whoever set
    // it. Attach only once, since a second call would wrap this handler too and run the refresh
    // twice.
    m_sales.reservationsRefresh = [this, refreshBefore] {
        if (refreshBefore)
            refreshBefore();
        reservations->refresh();
    };
    auto itemBefore = m_sales.lineItemShown;
    // Chained the same way, but a change of line runs refreshOthers alone instead of the full
    // refresh.
    m_sales.lineItemShown = [this, itemBefore] {
        if (itemBefore)
            itemBefore();
        reservations->refreshOthers();
    };

    // The click function is copied into the inner lambda because the helper's own argument ends
    // with the call.
    auto command = [this](const char* name, const char* caption, const char* hint, std::function<void()> click) {
        auto* label = new ui::ClickLabel(QString::fromUtf8(caption), &m_vi);
        label->setObjectName(QLatin1String(name));
        return ui::asCommand(label, QString::fromUtf8(hint), [click] { ui::guard(click); });
    };
    // The sources passed in are members of the Reservations object, so that object must live as
    // long as the grids use them.
    auto grid = [this](const char* name, data::DataSource* source) {
        auto* g = new ui::DBGrid(&m_vi);
        g->setObjectName(QLatin1String(name));
        g->setDataSource(source);
        g->setReadOnly(true);
        return g;
    };

    // "Резерв."
    QWidget* own = outgoing.subTabs[size_t(OutgoingTab::kSubReservations)];
    Label303 = command("Label303", "Резервации", "Освежи табела со резервации", [this] { reservations->refresh(); });
    // Label304 and Label341 share caption and hint; only the flag differs. True releases through
    // releaseOwn and sits above the left list, false through releaseOthers above the right one.
    Label304 = command("Label304", "Ослободи од Резервација !!!", "Излезните количини ги ослободува од резервации",
                       [this] { releaseReservations(true); });
    Label341 = command("Label341", "Ослободи од Резервација !!!", "Излезните количини ги ослободува од резервации",
                       [this] { releaseReservations(false); });
    Label305 = command("Label305", "Превземи селекција", "", [this] { takeReservedRows(false); });
    Label537 = command("Label537", "Превз. сите", "", [this] { takeReservedRows(true); });
    DBGrid107 = grid("DBGrid107", &reservations->DQrez_list);
    // Label305 reads selectedRows() from this grid, so several reservations can be taken in one
    // go.
    DBGrid107->setMultiSelect(true);
    DBGrid107->addColumns({{"dok", "Вид", 45}, {"dokbroj1", "Документ", 130}, {"itemno", "Артикал", 80},
                           {"kol0", "Количина", 70}, {"opis_item", "Опис", 180}, {"data", "Дата", 75}});
    DBGrid108 = grid("DBGrid108", &reservations->DQrez_drugi);
    DBGrid108->addColumns({{"dok", "Вид", 45}, {"dokbroj1", "Документ", 130}, {"kol0", "Количина", 70},
                           {"data", "Дата", 75}, {"fir_ime", "Фирма", 150}, {"orderno", "Налог", 70},
                           {"datafak", "Продавн.", 60}});
    // The two lists live in different places: Qrez_list belongs to the sales module, Qrez_drugi to
    // the Reservations object.
    DBGrid107->onDblClick = [this] { ui::guard([this] { showReservationOf(m_sales.Qrez_list); }); };
    DBGrid108->onDblClick = [this] { ui::guard([this] { showReservationOf(reservations->Qrez_drugi); }); };
    {
        ui::Box box = ui::Box::horizontal(own);
        ui::Box left = box.column(1);
        left.row()
            .add(new QLabel(QStringLiteral("Резервирано за овој купувач или налог"), own))
            .add(Label303)
            .add(Label304)
            .add(Label305)
            .add(Label537)
            .stretch();
        left.add(DBGrid107, 1);
        ui::Box right = box.column(1);
        right.row().add(new QLabel(QStringLiteral("Други резервации"), own)).add(Label341).stretch();
        right.add(DBGrid108, 1);
    }
    pages->setTabVisible(OutgoingTab::kSubReservations, true);

    // "Порачки"
    QWidget* orders = outgoing.subTabs[size_t(goods::outgoingpage::Orders)];
    Button90 = new QPushButton(QStringLiteral("Рефреш"), &m_vi);
    Button91 = new QPushButton(QStringLiteral("Пренеси артикли"), &m_vi);
    Button92 = new QPushButton(QStringLiteral("Поништи резервација"), &m_vi);
    Button90->setObjectName(QStringLiteral("Button90"));
    Button91->setObjectName(QStringLiteral("Button91"));
    Button92->setObjectName(QStringLiteral("Button92"));
    ui::onClick(Button90, [this] { Button90Click(); });
    ui::onClick(Button91, [this] { Button91Click(); });
    ui::onClick(Button92, [this] { Button92Click(); });
    DBGrid67 = grid("DBGrid67", &reservations->DQpon2);
    DBGrid67->addColumns({{"broj", "Број", 50}, {"data", "Дата", 75}, {"dok", "Вид", 45}, {"dok_opis", "Опис", 110},
                          {"fir_ime", "Фирма", 160}, {"datafak", "Продавн.", 60}});
    DBGrid67->onCellClick = [this](int) { ui::guard([this] { DBGrid67CellClick(); }); };
    // The title click only changes the grid's height and touches no data, so it runs without the
    // guard.
    DBGrid67->onTitleClick = [this](int) { DBGrid67TitleClick(); };
    DBGrid68 = grid("DBGrid68", &reservations->DQpon3);
    DBGrid68->addColumns({{"itemno", "Артикал", 80}, {"opis_item", "Опис", 200}, {"em", "ем", 35},
                          {"kol0", "Количина", 70}, {"cena02", "Цена со ддв", 80}, {"ddvt", "ДДВ", 35}});
    DBGrid68->onCellClick = [this](int) { ui::guard([this] { DBGrid68CellClick(); }); };
    DBGrid68->onDblClick = [this] { ui::guard([this] { DBGrid68DblClick(); }); };
    DBGrid67->setFixedHeight(kOrdersGridLow);
    {
        ui::Box box = ui::Box::vertical(orders);
        box.row()
            .add(new QLabel(QStringLiteral("Неиспорачани резервации"), orders))
            .add(Button90)
            .add(Button91)
            .add(Button92)
            .stretch();
        box.add(DBGrid67).add(DBGrid68, 1);
    }
    pages->setTabVisible(goods::outgoingpage::Orders, true);
}

// Passes the release a callback that forwards item numbers to the status handler, tested at each
// call because it may be unset. "Готово" is written last, so it replaces the last item number; an
// exception from the release skips it.
void OffersTab::releaseReservations(bool own)
{
    auto status = [this](const QString& itemno) {
        if (m_goods.guardStatus)
            m_goods.guardStatus(itemno);
    };
    CheckBox20->setChecked(true);
    DBGrid64->setSelectedColumn(4);
    if (own)
        reservations->releaseOwn(status);
    else
        reservations->releaseOthers(status);
    if (m_goods.guardStatus)
        m_goods.guardStatus(QStringLiteral("Готово"));
}

// An empty row list passed to takeRows stands for all rows. That is why the selection case falls
// back to the current row and returns if there is none: with nothing selected and the cursor on
// row 3 it passes {3}, while "Превз. сите" passes {}.
void OffersTab::takeReservedRows(bool all)
{
    QList<int> rows;
    if (!all) {
        rows = DBGrid107->selectedRows();
        if (rows.isEmpty() && hasRows(m_sales.Qrez_list))
            rows << m_sales.Qrez_list.currentRow();
        if (rows.isEmpty())
            return;
    }
    // The quantity column is found by field name, so reordering the grid's columns does not break
    // it. With the focus set at the end, the operator lands on the quantities.
    m_outgoing->DBGrid10->setSelectedColumn(m_outgoing->DBGrid10->columnOf(QStringLiteral("kol0")));
    reservations->takeRows(rows);
    m_outgoing->DBGrid10->setFocus();
}

// Serves both reservation lists, since the dataset comes in as an argument. The orders page is
// brought to the front before the document is looked up.
void OffersTab::showReservationOf(const data::Dataset& list)
{
    m_vi.PG1->setCurrentIndex(goods::Tf_vi::PageOrders);
    reservations->showReservation(list);
}

void OffersTab::Button90Click()
{
    ui::guard([this] {
        reservations->refreshOrders();
        // Unfolded after the refresh so that an order can be picked; the click on a row folds it
        // again. raise() puts the grid above any sibling it overlaps.
        DBGrid67->setFixedHeight(kOrdersGridHigh);
        DBGrid67->raise();
    });
}

void OffersTab::Button91Click()
{
    ui::guard([this] {
        data::Query& lines = reservations->Qpon3;
        if (!lines.isActive())
            return;
        for (int r = 0; r < lines.rowCount(); ++r) {
            // pren_pon3 gets the dataset without a row number, so the cursor has to be moved
            // before each call.
            lines.setCurrentRow(r);
            pren_pon3(lines);
        }
        // Runs after the whole loop, so an exception on one line leaves the order unmarked.
        reservations->markTaken();
    });
}

// CheckBox20 is ticked only when cancelReservation reports success; otherwise it keeps its state.
void OffersTab::Button92Click()
{
    ui::guard([this] {
        if (reservations->cancelReservation())
            CheckBox20->setChecked(true);
    });
}

void OffersTab::DBGrid67CellClick()
{
    DBGrid67->setFixedHeight(kOrdersGridLow);
    data::Query& list = reservations->Qpon2;
    if (!hasRows(list))
        return;
    // reopenOffer receives only the number, so the document kind has to be made current first. If
    // the kind is not found, nothing is reopened.
    if (m_offers.Qdok_prof.locate(QStringLiteral("dok"), text(list, "dok")))
        m_offers.reopenOffer(data::F(list, "broj")->asLargeInt());
}

void OffersTab::DBGrid67TitleClick()
{
    // A toggle: at 158 the height exceeds 41 and drops to 41; at 41 it does not and goes to 158.
    DBGrid67->setFixedHeight(DBGrid67->height() > kOrdersGridLow ? kOrdersGridLow : kOrdersGridHigh);
}

// Looks up the clicked line's item among the issue's lines by its code; nothing is copied, unlike
// on a double click.
void OffersTab::DBGrid68CellClick()
{
    if (hasRows(reservations->Qpon3))
        m_sales.locateLineItem(text(reservations->Qpon3, "itemno"));
}

// Carries over the current line alone and, unlike Button91Click, does not call markTaken.
void OffersTab::DBGrid68DblClick()
{
    if (!hasRows(reservations->Qpon3))
        return;
    pren_pon3(reservations->Qpon3);
    m_outgoing->DBGrid10->setFocus();
}

} // namespace kovra::sales
