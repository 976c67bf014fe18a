// The offers tab's sub-tab "Влез-Излез": the current order formed into an
// invoice, a supplier receipt, an issue in the outgoing kind or a transfer
// of its confirmed quantities (sales/forming.h), sold at the till (the
// retail tab's operation), the undelivered shop orders and the web orders'
// request.

#include "sales/f_vi_offers.h"

#include "data/fields.h"
#include "goods/dm1_goods.h"
#include "sales/dm1_offers.h"
#include "sales/dm1_sales.h"
#include "sales/webshop_page.h"
#include "ui/dialogs.h"
#include "ui/form.h"
#include "ui/layout.h"

namespace kovra::sales {

namespace {

// A check box of a tab page ticked, as the operator ticks it.
void tick(QWidget* page, const char* name)
{
    // A page without a check box of that name gives null and is left as it is.
    if (auto* box = page->findChild<QCheckBox*>(QLatin1String(name)))
        box->setChecked(true);
}

} // namespace

void OffersTab::buildForming()
{
    // Built first because the undelivered list's grid further down takes the address of forming's
    // data source.
    forming = std::make_unique<OrderForming>(data::Connection::main(), m_shell, m_goods, m_sales, m_offers,
                                             m_vi.autoizlez);
    // The issue lines' quantity rule reads the window's automatic issue.
    if (!m_sales.autoizlez)
        m_sales.autoizlez = &m_vi.autoizlez;

    auto* page = new QWidget(PageControl6);
    // The index comes from addTab, so PageControl6 must already exist, and the tab's place depends
    // on how many pages were added before it.
    kSubForming = PageControl6->addTab(page, QStringLiteral("Влез-Излез"));
    DBEdit_ecd = create<ui::DBEdit>("DBEdit_ecd");
    DBEdit_nfakt = create<ui::DBEdit>("DBEdit_nfakt");
    for (auto [e, field, width] : {std::tuple{DBEdit_ecd, "ECD", 120}, std::tuple{DBEdit_nfakt, "nfakt", 70}}) {
        e->setDataSource(&m_offers.DQprof1);
        e->setDataField(QLatin1String(field));
        e->setFixedWidth(width);
        // Leaving either field writes the header at once; there is no separate save for them.
        e->onExit = [this] { Qprofapdate(); };
    }
    RadioButton47 = create<QRadioButton>("RadioButton47", QStringLiteral("Испратница купувач Фактура"));
    RadioButton48 = create<QRadioButton>("RadioButton48", QStringLiteral("Готовинска фактура"));
    RadioButton49 = create<QRadioButton>("RadioButton49", QStringLiteral("Авансна фактура"));
    RadioButton50 = create<QRadioButton>("RadioButton50", QStringLiteral("Малопродажба"));
    RadioButton51 = create<QRadioButton>("RadioButton51", QStringLiteral("Приемница од добавувач"));
    RadioButton52 = create<QRadioButton>(
        "RadioButton52", QStringLiteral("Испратница - Преносница од Резервација Порачка во Поставен излезен документ"));
    RadioButton53 = create<QRadioButton>("RadioButton53", QStringLiteral("Преносница од потврдени количини"));
    // The default choice is never tested by name: Button104Click treats it as what remains when
    // none of the other six is checked.
    RadioButton47->setChecked(true);
    // The till's bill is the retail tab's: it connects the sale.
    RadioButton50->setEnabled(false);

    // The handler is passed as a member pointer and copied into the click's lambda, because that
    // lambda is called long after this helper has returned.
    auto button = [this](const char* name, const char* caption, void (OffersTab::*click)()) {
        auto* b = create<QPushButton>(name, QString::fromUtf8(caption));
        ui::onClick(b, [this, click] { (this->*click)(); });
        return b;
    };
    Button104 = button("Button104", "Формирај материјален документ", &OffersTab::Button104Click);
    Button149 = button("Button149", "Формирај: Приемница од добавувач од Порачка", &OffersTab::Button149Click);
    Button150 = button("Button150",
                       "Формирај: Испратница - Преносница од Резервација - Порачка во Поставен излезен документ",
                       &OffersTab::Button150Click);
    Button219 = button("Button219", "Формирај преносница од потврдени количини", &OffersTab::Button219Click);
    Button221 = button("Button221", "Листа на неиспорачани нарачки", &OffersTab::Button221Click);
    Button292 = button("Button292", "web orders", &OffersTab::Button292Click);
    Button192 = button("Button192", "Понуда во Малопродажба", &OffersTab::Button192Click);
    // Stays disabled, like RadioButton50, until connectRetail is given a sale to run.
    Button192->setEnabled(false);
    for (QPushButton* b : {Button149, Button150})
        b->setMaximumWidth(420);

    DBGrid126 = create<ui::DBGrid>("DBGrid126");
    DBGrid126->setDataSource(&forming->DQprof_neisp);
    DBGrid126->setReadOnly(true);
    DBGrid126->addColumns({{"broj", "Нарачка", 70}, {"data", "Дата", 80}, {"mag2", "Од место", 80},
                           {"mag", "Продавница -  магацин", 120}});
    DBGrid126->onCellClick = [this](int) { DBGrid126CellClick(); };
    DBGrid126->onTitleClick = [this](int) { DBGrid126->hide(); };
    // The grid belongs to t_komercija and not to the new page, so it can lie over the whole
    // PageControl6 whichever sub-tab is current. It stays hidden until Button221Click places it,
    // and a click on a title hides it again.
    DBGrid126->setParent(m_vi.t_komercija);
    DBGrid126->setFixedHeight(175);
    DBGrid126->hide();

    ui::Box b = ui::Box::vertical(page);
    b.flow()
        .labelled(new QLabel(QStringLiteral("Поврзан документ"), page), DBEdit_ecd)
        .labelled(new QLabel(QStringLiteral("Фактура"), page), DBEdit_nfakt)
        .add(RadioButton47)
        .add(RadioButton48)
        .add(RadioButton49)
        .add(RadioButton50);
    b.flow().add(RadioButton51).add(RadioButton52).add(RadioButton53);
    b.flow().add(Button104).add(Button219).add(Button221).add(Button292).add(Button192);
    b.flow().add(Button149).add(Button150);
}

void OffersTab::formed(const OrderForming::Formed& f, int page)
{
    // Three outcomes arrive here: a refusal text is shown and nothing moves; no refusal and an
    // empty dok means nothing was formed and ends silently; a filled dok leads the operator to the
    // new document's page.
    if (!f.refusal.isEmpty()) {
        ui::dialogs().message(f.refusal);
        return;
    }
    if (f.dok.isEmpty())
        return;
    CheckBox20->setChecked(true);
    // Any page other than PageIncoming is handled as outgoing, with TabSheet3 and CheckBox4.
    QWidget* tab = page == goods::Tf_vi::PageIncoming ? m_vi.TabSheet2 : m_vi.TabSheet3;
    tick(tab, page == goods::Tf_vi::PageIncoming ? "CheckBox2" : "CheckBox4");
    // The page constant doubles as the tab index of PG1, so the order of PG1's tabs must match the
    // Tf_vi page constants.
    m_vi.PG1->setCurrentIndex(page);
    if (m_goods.guardStatus)
        m_goods.guardStatus(QStringLiteral("Ok"));
}

void OffersTab::Button104Click()
{
    // The four choices that are not invoices return early, each through its own forming call and
    // target page. What is left is an invoice, and only then is its kind worked out.
    ui::guard([this] {
        if (RadioButton50->isChecked())
            return Button192Click();
        if (RadioButton51->isChecked())
            return formed(forming->formReceipt(), goods::Tf_vi::PageIncoming);
        if (RadioButton52->isChecked())
            return formed(forming->formIssue(), goods::Tf_vi::PageOutgoing);
        if (RadioButton53->isChecked())
            return formed(forming->formConfirmedTransfer(), goods::Tf_vi::PageOutgoing);
        // With RadioButton49 checked, for example, the first test fails and the second gives
        // Advance; with RadioButton47 both fail and the kind is Dispatch.
        const OrderForming::Invoice kind = RadioButton48->isChecked()   ? OrderForming::Invoice::Cash
                                           : RadioButton49->isChecked() ? OrderForming::Invoice::Advance
                                                                        : OrderForming::Invoice::Dispatch;
        formed(forming->formInvoice(kind), goods::Tf_vi::PageOutgoing);
    });
}

void OffersTab::Button149Click()
{
    ui::guard([this] { formed(forming->formReceipt(), goods::Tf_vi::PageIncoming); });
}

void OffersTab::Button150Click()
{
    ui::guard([this] { formed(forming->formIssue(), goods::Tf_vi::PageOutgoing); });
}

void OffersTab::Button219Click()
{
    ui::guard([this] { formed(forming->formConfirmedTransfer(), goods::Tf_vi::PageOutgoing); });
}

void OffersTab::Button221Click()
{
    ui::guard([this] {
        // The kinds must be open before locate can place them on pormp. This happens ahead of the
        // visibility test, so the kind is set by the click that closes the list as well as by the
        // one that opens it.
        if (!m_offers.Qdok_prof.isActive())
            m_offers.Qdok_prof.open();
        m_offers.Qdok_prof.locate(QStringLiteral("dok"), QStringLiteral("pormp"));
        if (DBGrid126->isVisible()) {
            DBGrid126->hide();
            return;
        }
        // The list is read again at each opening, not on closing, so it shows the orders as they
        // stand at that click.
        forming->refreshUndelivered();
        DBGrid126->setGeometry(PageControl6->geometry().left(), PageControl6->geometry().top(), 380, 175);
        DBGrid126->show();
        // The grid shares its parent with other controls; without raise it could be drawn beneath
        // them.
        DBGrid126->raise();
    });
}

void OffersTab::DBGrid126CellClick()
{
    ui::guard([this] {
        if (!data::hasRows(forming->Qprof_neisp))
            return;
        // The number is kept as a plain value before the refresh and the reopening, so neither can
        // change which order was clicked.
        const qint64 broj = forming->Qprof_neisp.fieldByName(QStringLiteral("broj"))->asLargeInt();
        m_offers.Qprof.refresh();
        m_offers.reopenOffer(broj);
        DBGrid126->hide();
    });
}

void OffersTab::connectRetail(std::function<void(Dm1Offers&)> sell)
{
    // The parameter is empty or unspecified after the move, so the two lines below test the
    // member. An empty function turns both controls off again.
    m_sellAtTill = std::move(sell);
    RadioButton50->setEnabled(bool(m_sellAtTill));
    Button192->setEnabled(bool(m_sellAtTill));
}

void OffersTab::Button192Click()
{
    ui::guard([this] {
        // Button104Click also comes here directly, without passing through the button's enabled
        // state, so the sale and the current order are both checked again.
        if (m_sellAtTill && data::hasRows(m_offers.Qprof1))
            m_sellAtTill(m_offers);
    });
}

void OffersTab::Button292Click()
{
    ui::guard([this] {
        // webTasks may be unset; the click then does nothing.
        if (webTasks)
            webTasks->requestWebOrders();
    });
}

} // namespace kovra::sales
