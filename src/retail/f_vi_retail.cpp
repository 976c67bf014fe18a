// The retail tab "Малопродажба": the shared containers and sub-pages every
// area of the tab fills, and the sales day's controls.

#include "retail/f_vi_retail.h"

#include "core/formats.h"
#include "retail/dm1_retail.h"
#include "shell/clients.h"
#include "shell/dm1shell.h"
#include "ui/commandlabel.h"
#include "ui/dialogs.h"
#include "ui/form.h"
#include "ui/layout.h"

#include <QBoxLayout>

#include <algorithm>

namespace kovra::retail {

namespace {

// PageControl5's pages in index order.
const char* const kSubPageCaptions[] = {"Малопродажба", "Директно задолжување", "Прегледи"};

} // namespace

// Order matters: the containers come first, because buildDay and what follows place their controls
// in dayBar, subPages and posButtons, and the layout of posButtons must already exist for the
// button strip.
RetailTab::RetailTab(goods::Tf_vi& vi, Dm1Retail& retail, Dm6Retail& dm6, goods::Dm1Goods& goods,
                     goods::Dm1Items& items, shell::Dm1Shell& shell, shell::Dm1Clients& clients,
                     ledger::Dm1Ledger& ledger, sales::Dm1Sales& sales)
    : QObject(&vi), m_vi(vi), m_retail(retail), m_dm6(dm6), m_goods(goods), m_items(items), m_shell(shell),
      m_clients(clients), m_ledger(ledger), m_sales(sales)
{
    setObjectName(QStringLiteral("RetailTab"));
    // Both callbacks capture this tab, so they are valid only while it lives; the destructor takes
    // them back. dayBoxes reads the boxes at each call and so returns what is typed at that
    // moment, activated or not.
    m_retail.status = [this](const QString& t) { m_vi.StatusBar1->showMessage(t); };
    m_retail.dayBoxes = [this] { return Dm1Retail::DayChoice{m_vi.ME7->text(), m_vi.Edit9->text()}; };
    dayBar = create<QWidget>("dayBar");
    PageControl5 = create<QTabWidget>("PageControl5");
    // The pages are added in caption order, so one index serves both subPages and the tabs of
    // PageControl5; kSubPos and kSubCharges depend on that order.
    for (const char* caption : kSubPageCaptions) {
        subPages.push_back(new QWidget(PageControl5));
        PageControl5->addTab(subPages.back(), QString::fromUtf8(caption));
    }
    for (QWidget* sub : subPages)
        new QVBoxLayout(sub);
    posButtons = new QWidget(subPages[kSubPos]);
    posButtons->setObjectName(QStringLiteral("posButtons"));
    new QHBoxLayout(posButtons);
    subPages[kSubPos]->layout()->addWidget(posButtons);

    // The window laid the page out with the reviews' dates and a stretch
    // below: the day bar goes on top, the sub-pages take the stretch's place.
    auto* page = qobject_cast<QBoxLayout*>(m_vi.t_malop->layout());
    // Only a trailing spacer is removed, never a widget. takeAt hands the item over to the caller,
    // hence the delete.
    if (page && page->count() > 0 && page->itemAt(page->count() - 1)->spacerItem())
        delete page->takeAt(page->count() - 1);
    // A page without a layout gives null in the cast above and gets a new one here, so the two
    // insertions below work either way.
    if (!page)
        page = new QVBoxLayout(m_vi.t_malop);
    page->insertWidget(0, dayBar);
    page->addWidget(PageControl5, 1);

    buildDay();
    buildBill();
    buildCharges();
    buildFiscal();
    buildPos();
    buildCard();
    buildTicket();
    buildPartner();
    buildRegister();
}

// The data module is held by reference and is not destroyed with the tab; a callback left in place
// would run on a dead object.
RetailTab::~RetailTab()
{
    m_retail.status = nullptr;
    m_retail.dayBoxes = nullptr;
}

void RetailTab::buildDay()
{
    DBEditShop = create<ui::DBEdit>("DBEditShop");
    DBEditShop->setDataSource(&m_shell.DQcomp);
    DBEditShop->setDataField(QStringLiteral("prod_mp"));
    DBEditTill = create<ui::DBEdit>("DBEditTill");
    DBEditTill->setDataSource(&m_shell.DQcomp);
    DBEditTill->setDataField(QStringLiteral("kasa2"));
    // Shop and till start read-only and are unlocked by LabelRetailClick. Any change in them
    // counts as a new choice of day and makes the activation available again.
    for (ui::DBEdit* box : {DBEditShop, DBEditTill}) {
        box->setMaximumWidth(60);
        box->setReadOnly(true);
        box->setPostOnExit(true);
        box->onChange = [this] { dayChoiceChanged(); };
    }
    m_vi.ME7->setVisible(true);
    m_vi.Edit9->setVisible(true);
    m_vi.ME7->setMaximumWidth(90);
    m_vi.Edit9->setMaximumWidth(30);
    // textEdited fires for typing only, not for setText, so code that fills these boxes has to
    // call dayChoiceChanged itself, as GridDaysCellClick does.
    for (QLineEdit* box : {m_vi.ME7, m_vi.Edit9})
        connect(box, &QLineEdit::textEdited, this, [this] { dayChoiceChanged(); });
    CheckPrevYear = create<QCheckBox>("CheckPrevYear", QStringLiteral("Претходна година"));
    CheckPrevYear->setVisible(false);
    Button43 = create<QPushButton>("Button43", QStringLiteral("Активирај продажба"));
    ui::onClick(Button43, [this] { Button43Click(); });
    auto* label = create<ui::ClickLabel>("LabelRetail", QStringLiteral("Малопродажба"));
    label->setToolTip(QStringLiteral("Промена на ознака за Продавница и Број на каса"));
    label->setCursor(Qt::PointingHandCursor);
    label->setStyleSheet(QStringLiteral("QLabel { color: #1a4f8b; font-weight: bold; }"));
    connect(label, &ui::ClickLabel::clicked, this, [this] { ui::guard([this] { LabelRetailClick(); }); });
    LabelRetail = label;
    // Its enabled state also serves as the switch for choosing another day: LabelRetailClick reads
    // it to decide whether to open or close that choice.
    ButtonPrevDays = create<QPushButton>("ButtonPrevDays", QStringLiteral("Претходни продажби"));
    ButtonPrevDays->setEnabled(false);
    ui::onClick(ButtonPrevDays, [this] { ButtonPrevDaysClick(); });

    // The earlier days and the chosen day's bills, hidden until
    // "Претходни продажби".
    GridDays = create<ui::DBGrid>("GridDays");
    GridDays->setDataSource(&m_retail.DQPdata);
    GridDays->setReadOnly(true);
    GridDays->addColumn(QStringLiteral("data"), QStringLiteral("Дата"), 70).setFormat(QStringLiteral("dd-MM-yy"));
    GridDays->addColumn(QStringLiteral("smena"), QStringLiteral("Смена"), 45);
    GridDays->addColumn(QStringLiteral("user_ime"), QStringLiteral("Оператор"), 110);
    // The clicked column does not matter, since the whole row stands for a day and shift.
    GridDays->onCellClick = [this](int) { GridDaysCellClick(); };
    GridDays->onTitleClick = [this](int) { toggleHeight(GridDays, kDaysHigh); };
    GridDayBills = create<ui::DBGrid>("GridDayBills");
    GridDayBills->setDataSource(&m_retail.DQdok3);
    GridDayBills->setReadOnly(true);
    GridDayBills->addColumns({
        {"pblok", "Сметка"},   {"vkupno2", "Вкупно"},  {"platviza", "Картичка"}, {"platil", "Платил"},
        {"fisk", "Фискална"},  {"nablok", "Блок"},     {"vogotovo", "Готово"},   {"odlozeno", "Одложено"},
        {"fir_ime", "Партнер"},
    });
    GridDayBills->onTitleClick = [this](int) { toggleHeight(GridDayBills, kBillsHigh); };
    // Hidden from the start. The hidden state of GridDays is read elsewhere too: showParkedBills
    // shows the parked bills only while it is hidden.
    for (ui::DBGrid* grid : {GridDays, GridDayBills}) {
        grid->setFixedHeight(kListLow);
        grid->setVisible(false);
    }

    ui::Box bar = ui::Box::vertical(dayBar);
    bar.row()
        .add(LabelRetail)
        .labelled(QStringLiteral("Продавница"), DBEditShop)
        .labelled(QStringLiteral("Каса"), DBEditTill)
        .labelled(QStringLiteral("Дата"), m_vi.ME7)
        .labelled(QStringLiteral("Смена"), m_vi.Edit9)
        .add(CheckPrevYear)
        .add(Button43)
        .add(ButtonPrevDays)
        .stretch();
    bar.row().add(GridDays, 1, Qt::AlignTop).add(GridDayBills, 3, Qt::AlignTop);

    Button41 = create<QPushButton>("Button41", QStringLiteral("Нова F7"));
    Button41->setToolTip(QStringLiteral("Затворање на сметката без фискален принтер"));
    ui::onClick(Button41, [this] { Button41Click(); });
    Button42 = create<QPushButton>("Button42", QStringLiteral("Фискална сметкa F8"));
    // Starts disabled, as does Button114 below, which LabelRetailClick enables.
    Button42->setEnabled(false);
    Button114 = create<QPushButton>("Button114", QStringLiteral("Врати се една сметка"));
    Button114->setEnabled(false);
    Image16 = create<QLabel>("Image16", QStringLiteral("Продавате под друга дата"));
    Image16->setStyleSheet(QStringLiteral("QLabel { background: #c0392b; color: white; padding: 2px 6px; }"));
    Image16->setVisible(false);
    ui::Box strip(qobject_cast<QBoxLayout*>(posButtons->layout()));
    strip.add(Button41).add(Button42).add(Button114).stretch().add(Image16);

    DBGrid85 = create<ui::DBGrid>("DBGrid85");
    DBGrid85->setParent(subPages[kSubPos]);
    DBGrid85->setDataSource(&m_retail.DQonwait);
    DBGrid85->setReadOnly(true);
    DBGrid85->addColumn(QStringLiteral("pblok"), QStringLiteral("Сметка"), 60);
    DBGrid85->addColumn(QStringLiteral("masa"), QStringLiteral("Маса"), 50);
    DBGrid85->addColumn(QStringLiteral("vkupno2"), QStringLiteral("Вкупно"), 90).setFormat(QStringLiteral("#,##0.00"));
    // Floats over the page outside any layout, so its position and height are set by hand, here
    // and again each time showParkedBills shows it.
    DBGrid85->setGeometry(0, 40, 230, parkedBillsHeight(0));
    DBGrid85->setVisible(false);
    // Opening, reloading and closing all lead to the same method, which works out the state
    // afresh. The closed signal matters as well: without it the grid would stay up over a closed
    // dataset.
    for (auto signal : {&data::Dataset::opened, &data::Dataset::rowsReset, &data::Dataset::closed})
        connect(&m_retail.Qonwait, signal, this, [this] { showParkedBills(); });
}

// 18 pixels per row and 23 on top, kept between 106 and 282: 4 rows would need 95 and get 106, 5
// rows get 113, and from 15 rows (293) it stays at 282.
int RetailTab::parkedBillsHeight(int rows) { return std::clamp(18 * rows + 23, 106, 282); }

void RetailTab::showParkedBills()
{
    const data::Query& q = m_retail.Qonwait;
    // A closed query counts as no rows, so recordCount is not asked of it.
    const int rows = q.isActive() ? q.recordCount() : 0;
    // isHidden tells whether the grid itself was hidden, whatever tab is in front; isVisible would
    // also be false just because a parent is not shown. The parked bills also give way while the
    // point of sale is disabled.
    if (rows == 0 || !GridDays->isHidden() || !subPages[kSubPos]->isEnabled()) {
        DBGrid85->setVisible(false);
        return;
    }
    // At the top right of the bill, beside the item box.
    const QWidget* page = subPages[kSubPos];
    // The left edge is held at 0, so on a narrow page the grid does not slide out of view.
    DBGrid85->setGeometry(std::max(0, page->width() - kItemBoxWidth - DBGrid85->width() - 24), 40, DBGrid85->width(),
                          parkedBillsHeight(rows));
    DBGrid85->setVisible(true);
    DBGrid85->raise();
    // Widened and narrowed by a pixel: the grid repaints every row.
    ui::GridColumn& first = DBGrid85->column(0);
    first.setWidth(first.width + 1);
    DBGrid85->columnsChanged();
    first.setWidth(first.width - 1);
    DBGrid85->columnsChanged();
}

// Makes the activation available again after nov_fisk has disabled it. The choice itself is
// applied only when Button43Click runs.
void RetailTab::dayChoiceChanged() { Button43->setEnabled(true); }

void RetailTab::Button43Click()
{
    // The point of sale brought forward.
    subPages[kSubPos]->setEnabled(true);
    PageControl5->setCurrentIndex(kSubPos);
    DBEditShop->setEnabled(true);
    Dm1Retail::DayChoice choice;
    choice.date = m_vi.ME7->text();
    choice.shift = m_vi.Edit9->text();
    choice.previousYear = CheckPrevYear->isChecked();
    const Dm1Retail::DayOpening day = m_retail.activateDay(choice);
    // The only outcome that ends here: sellers, price group, parked bills and the banner keep
    // their former state.
    if (day.outcome == Dm1Retail::DayOutcome::OtherYear) {
        ui::dialogs().message(day.message);
        return;
    }
    if (!day.message.isEmpty())
        ui::dialogs().message(day.message);
    // The sellers are opened before the first bill is started. Other outcomes skip this and go on
    // with the common tail.
    if (day.outcome == Dm1Retail::DayOutcome::Opened) {
        m_retail.openSellers();
        // The bill becomes current with the next bill's timer, which
        // disables the activation.
        Button41Click();
        m_vi.StatusBar1->showMessage(QStringLiteral("A 18"));
    }
    // The tail runs after refused input too.
    m_vi.StatusBar1->showMessage(QStringLiteral("A 19"));
    // 0 means that no usable group was found; the item box then keeps the field it had. Group 2
    // binds it to cena2.
    const int priceGroup = m_retail.shopPriceGroup();
    if (priceGroup == 0)
        ui::dialogs().message(Dm1Retail::kBadPriceGroup);
    else
        // The item box shows the found item's price of the shop's group.
        DBText72->setDataField(QStringLiteral("cena") + QString::number(priceGroup));
    if (m_retail.Qonwait.isActive())
        m_retail.Qonwait.refresh();
    // Read after the activation, so that the banner reflects the day now in force and not the one
    // before it.
    Image16->setVisible(m_retail.sellingUnderOtherDate());
}

void RetailTab::nov_fisk()
{
    Button41->setFocus();
    // A result of 0 means no new bill: everything below is skipped, so the activation stays
    // available and the panels remain as they were.
    if (m_retail.nextBill() == 0)
        return;
    // From here on a bill is current, so the day controls are locked: activation and the earlier
    // days are disabled and the charges page is hidden until LabelRetailClick brings it back.
    Button43->setEnabled(false);
    showColourColumns();
    ButtonPrevDays->setEnabled(false);
    PageControl5->setTabVisible(kSubCharges, false);
    Image16->setVisible(m_retail.sellingUnderOtherDate());
    DBCheckBox11->setLocked(true);
    // Every new bill starts without the partner panel.
    Panel1->setVisible(false);
}

void RetailTab::LabelRetailClick()
{
    // The right decides only about choosing another day, shop or till. The steps after this block
    // run for every user.
    const data::Rights rights = m_shell.session().rights;
    if (rights.isAdministrator() || rights.has(QStringLiteral("f_afis"))) {
        // An enabled button means the choice is open, so this click closes it and hides both
        // lists; otherwise the click opens it and puts the cursor in the date box. The lists
        // themselves appear only with ButtonPrevDaysClick.
        if (ButtonPrevDays->isEnabled()) {
            DBEditTill->setReadOnly(true);
            ButtonPrevDays->setEnabled(false);
            m_vi.ME7->setEnabled(false);
            GridDays->setVisible(false);
            GridDayBills->setVisible(false);
            CheckPrevYear->setVisible(false);
        } else {
            DBEditShop->setReadOnly(false);
            DBEditTill->setReadOnly(false);
            ButtonPrevDays->setEnabled(true);
            CheckPrevYear->setVisible(true);
            m_vi.ME7->setEnabled(true);
            m_vi.ME7->setFocus();
        }
    }
    // Undoes part of what nov_fisk locked, with or without the right above: the activation and the
    // charges page come back.
    Button43->setEnabled(true);
    Button114->setEnabled(true);
    PageControl5->setTabVisible(kSubCharges, true);
    if (m_retail.Qdok3b.isActive())
        m_retail.Qdok3b.refresh();
}

void RetailTab::ButtonPrevDaysClick()
{
    // The day is only for the log entry and stays empty when the list of days is closed or has no
    // row. The entry is written both when the lists are shown and when they are hidden.
    const QString day = m_retail.QPdata.isActive() && !m_retail.QPdata.isEmpty()
                            ? core::dateText(m_retail.QPdata.fieldByName(QStringLiteral("data"))->asDate())
                            : QString();
    m_shell.log.Log_insert(QStringLiteral("Malopr., Aktiv. Prethodni "),
                           m_shell.Qcomp.fieldByName(QStringLiteral("prod_mp"))->asString() + u' ' + day);
    // GridDays stands for both lists, so they appear and vanish together. Each time they return to
    // the low height, whatever the titles had set.
    const bool show = GridDays->isHidden();
    for (ui::DBGrid* grid : {GridDays, GridDayBills}) {
        grid->setFixedHeight(kListLow);
        grid->setVisible(show);
    }
}

void RetailTab::GridDaysCellClick()
{
    const data::Dataset& days = m_retail.QPdata;
    if (!days.isActive() || days.isEmpty())
        return;
    // Filling the boxes from code does not emit textEdited, so the change is reported by hand
    // below. The day is only chosen here and still has to be activated.
    m_vi.ME7->setText(core::dateText(days.fieldByName(QStringLiteral("data"))->asDate()));
    m_vi.Edit9->setText(days.fieldByName(QStringLiteral("smena"))->asString());
    dayChoiceChanged();
}

void RetailTab::toggleHeight(ui::DBGrid* grid, int high)
{
    // setFixedHeight sets the minimum and maximum alike, so maximumHeight gives back the height
    // set last and no separate flag is needed. Any height other than high is treated as low and
    // enlarged.
    grid->setFixedHeight(grid->maximumHeight() == high ? kListLow : high);
}

} // namespace kovra::retail
