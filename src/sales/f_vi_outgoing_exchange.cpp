// The outgoing tab's "Превземи" and "Збирни вред." sub-tabs: take-overs,
// the number transfer, the totals, the buyer's history and the imports of
// outside point-of-sale programs. The data side is Dm1Sales's
// (dm1_sales_takeover.cpp, dm1_sales_outside.cpp).

#include "sales/f_vi_outgoing_exchange.h"

#include "core/errors.h"
#include "core/formats.h"
#include "core/paths.h"
#include "data/fields.h"
#include "goods/dm1_goods.h"
#include "goods/f_vi.h"
#include "goods/reports/dm1_goods_reports.h"
#include "ledger/window/finansii.h"
#include "sales/dm1_sales.h"
#include "sales/f_vi_outgoing.h"
#include "shell/clients.h"
#include "shell/dm1shell.h"
#include "ui/commandlabel.h"
#include "ui/dialogs.h"
#include "ui/form.h"
#include "ui/layout.h"
#include "ui/progress.h"

#include <QBoxLayout>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QScopeGuard>
#include <QStatusBar>

namespace kovra::sales {

using core::Currency;
using data::F;
using data::FieldType;
using data::hasRows;
using data::text;

namespace {

// Stands for "no source document". The labels double as state: Label411 holds the marked
// document's key, and this text there means that nothing is marked.
const QString kNoSource = QStringLiteral("-");
const QString kHasLines = QStringLiteral("Ima stavki vo dokumentot !");
const QString kWholeDocument = QStringLiteral("Потребна е дозвола за корекција на цел документ");

// Throws when the file cannot be opened, so an unreadable file is not mistaken for an empty one,
// which gives an empty array. Prevzemi_od_sardo and Prevzemi_od_IVRO catch the error and show its
// text; Prevzemi_ivro_fakt passes it on to its caller.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw core::FileError(QStringLiteral("Датотеката не може да се прочита"), path);
    return f.readAll();
}

} // namespace

OutgoingExchange::OutgoingExchange(goods::Tf_vi& vi, OutgoingTab& tab, Dm1Sales& sales, goods::Dm1Goods& goods,
                                   shell::Dm1Shell& shell, shell::Dm1Clients& clients, goods::Dm1GoodsReports* reports)
    : QObject(&tab), m_vi(vi), m_tab(tab), m_sales(sales), m_goods(goods), m_shell(shell), m_clients(clients), m_reports(reports)
{
    setObjectName(QStringLiteral("OutgoingExchange"));
    // The ledger window's partner card for its period, on the partner made
    // current in the register.
    partnerCard = [this](int firma) {
        // Comes before the test for the ledger window, so the partner becomes current in the
        // register even when that window does not exist.
        m_goods.postavi_firma(firma);
        if (!ledger::f_finansii)
            return;
        ledger::f_finansii->Label5Click();
        ledger::f_finansii->Button4Click();
    };
    // The order matters: buildImports appends its row and grid to m_summary, which buildSummary
    // sets.
    buildTakeOver();
    buildSummary();
    buildImports();
}

// ---------------------------------------------------------------- "Превземи"

void OutgoingExchange::buildTakeOver()
{
    QWidget* page = m_tab.subTabs[size_t(goods::outgoingpage::TakeOver)];
    auto link = [this](const char* name, const char* caption, const char* hint, void (OutgoingExchange::*click)()) {
        return ui::asCommand(m_tab.create<ui::ClickLabel>(name, QString::fromUtf8(caption)), QString::fromUtf8(hint),
                             [this, click] { (this->*click)(); });
    };
    auto button = [this](const char* name, const char* caption, void (OutgoingExchange::*click)()) {
        auto* b = m_tab.create<QPushButton>(name, QString::fromUtf8(caption));
        ui::onClick(b, [this, click] { (this->*click)(); });
        return b;
    };
    Label405 = link("Label405", "Појдовен документ", "Тековниот документ го припрема за превземање на податоци од него",
                    &OutgoingExchange::Label405Click);
    Label406 = m_tab.create<QLabel>("Label406", kNoSource);
    Label407 = m_tab.create<QLabel>("Label407", QStringLiteral("0"));
    Label408 = m_tab.create<QLabel>("Label408", kNoSource);
    Label409 = m_tab.create<QLabel>("Label409", kNoSource);
    Label411 = m_tab.create<QLabel>("Label411", kNoSource);
    CheckBox_nov = m_tab.create<QCheckBox>("CheckBox_nov", QStringLiteral("во нов"));
    CheckBox_nov->setChecked(true);
    Button244 = button("Button244", "Превземи податоци од појдовниот", &OutgoingExchange::Button244Click);
    // The button's enabled state is also the flag for "a source is marked". Label405Click flips
    // it, and the extra labels and CheckBox88 follow it, so it should not be enabled or disabled
    // from elsewhere.
    Button244->setEnabled(false);
    for (QLabel* l : {Label406, Label407, Label409})
        l->setVisible(false);

    Label410 = link("Label410", "Период", "Период за расход и групни операции", &OutgoingExchange::Label410Click);
    Edit_od = m_tab.create<QLineEdit>("Edit_od");
    Edit_do = m_tab.create<QLineEdit>("Edit_do");
    // Called while building, so the period fields start with the session's whole year and are not
    // empty.
    Label410Click();
    Button164 = button("Button164", "Трансфер на сите артикли", &OutgoingExchange::Button164Click);
    CheckBox_poramni = m_tab.create<QCheckBox>("CheckBox_poramni", QStringLiteral("Порамни за продавница"));
    Button284 = button("Button284", "Кало за период", &OutgoingExchange::Button284Click);
    Label515 = link("Label515", "Трансфер во број", "ГО МЕНУВА БРОЈОТ НА ДОКУМЕНТОТ ВО ДРУГ, ОПАСНО !!! administratorski prava",
                    &OutgoingExchange::Label515Click);
    Edit_transfer = m_tab.create<QLineEdit>("Edit_transfer");
    Edit_transfer->setMaximumWidth(80);

    Label518 = link("Label518", "Поврзан клиент", "Превземање од поврзан клиент", &OutgoingExchange::Label518Click);
    Panel_povrzan = m_tab.create<QFrame>("Panel_povrzan");
    Panel_povrzan->setFrameShape(QFrame::Box);
    Edit_povrzan1 = new QLineEdit(QStringLiteral("0"), Panel_povrzan);
    Edit_povrzanMag = new QLineEdit(QStringLiteral("M1"), Panel_povrzan);
    Edit_povrzan2 = new QLineEdit(QStringLiteral("0"), Panel_povrzan);
    Button124 = new QPushButton(QStringLiteral("Прев.од поврз.клиент"), Panel_povrzan);
    Button124->setObjectName(QStringLiteral("Button124"));
    ui::onClick(Button124, [this] { Button124Click(); });
    Button237 = new QPushButton(QStringLiteral("Превземи од поврзан клиент"), Panel_povrzan);
    Button237->setObjectName(QStringLiteral("Button237"));
    ui::onClick(Button237, [this] { Button237Click(); });
    Label517 = ui::asCommand(new ui::ClickLabel(QStringLiteral("X"), Panel_povrzan), {}, [this] { Label517Click(); });
    {
        // The block ends the life of the layout helpers before the panel is positioned. The three
        // rows hold the title with its closing X, the take by number alone, and the take by
        // warehouse and number.
        ui::Box panel = ui::Box::vertical(Panel_povrzan);
        panel.row().add(new QLabel(QStringLiteral("Од документ број"), Panel_povrzan)).stretch().add(Label517);
        panel.row().add(Edit_povrzan1).add(Button124);
        panel.row().add(Edit_povrzanMag).add(Edit_povrzan2).add(Button237);
    }
    Panel_povrzan->setGeometry(62, 23, 270, 124);
    Panel_povrzan->setVisible(false);

    Button280 = button("Button280", "Порачки од Продавници", &OutgoingExchange::Button280Click);
    DBGrid151 = m_tab.create<ui::DBGrid>("DBGrid151");
    DBGrid151->setDataSource(&m_sales.DQprofnar2);
    DBGrid151->setReadOnly(true);
    DBGrid151->addColumns({{"data", "Дата", 80}, {"mag2", "Продавница", 70}, {"broj", "Број", 60},
                           {"firma", "Фирма", 60}, {"mesto", "Место", 40}});
    // A click on a row takes that order over at once; there is no separate confirmation button.
    DBGrid151->onCellClick = [this](int) { ui::guard([this] { DBGrid151CellClick(); }); };
    DBGrid151->onTitleClick = [this](int) { DBGrid151->hide(); };
    DBGrid151->setFixedHeight(158);
    DBGrid151->setVisible(false);

    auto* rows = new QVBoxLayout;
    // Each call moves its widgets to the page and adds one left-aligned row. The lambda captures
    // locals by reference, so it must not outlive this function.
    auto line = [&](std::initializer_list<QWidget*> widgets) {
        auto* row = new QHBoxLayout;
        for (QWidget* w : widgets) {
            w->setParent(page);
            row->addWidget(w);
        }
        row->addStretch();
        rows->addLayout(row);
    };
    line({Label405, Label406, Label407, Label408, Label409, Label411, CheckBox_nov, Button244});
    line({Label410, Edit_od, Edit_do, Button164, CheckBox_poramni, Button284});
    line({Label515, Edit_transfer, Label518, Button280});
    DBGrid151->setParent(page);
    rows->addWidget(DBGrid151);
    Panel_povrzan->setParent(page);
    // Changing the parent puts a widget at the origin and hides it, so the geometry is set again
    // here. The panel is in no layout and floats over the rows, which is why it needs fixed
    // coordinates.
    Panel_povrzan->setGeometry(62, 23, 270, 124);
    Panel_povrzan->setVisible(false);
    // Puts the rows before the layout's last item. The lower bound of 0 covers an empty layout,
    // where the count minus one would be -1.
    if (auto* box = qobject_cast<QBoxLayout*>(page->layout()))
        box->insertLayout(std::max(0, box->count() - 1), rows);

    // The incoming tab's "од излезен документ" takes the mark from here.
    goods::Tf_vi& vi = m_vi;
    vi.takeOutgoingSource = [this] {
        // Reading uses the mark up: the label goes back to "-", so a second call returns an empty
        // string until Label405Click fills the label again.
        const QString key = Label411->text();
        Label411->setText(kNoSource);
        return key == kNoSource ? QString() : key;
    };
    // Label405Click is a toggle, so calling it while a source is marked ends the marking.
    vi.outgoingSourceUsed = [this] { Label405Click(); };
    // The incoming tab's "Период" puts this tab's period on the year too.
    if (auto* period = qobject_cast<ui::ClickLabel*>(vi.Label398))
        connect(period, &ui::ClickLabel::clicked, this, [this] { Label410Click(); });
}

// Switches the marking on or off by flipping Button244. The labels are refilled from the current
// document in both directions, or reset to "-" and 0 when there is none; the button's new state
// decides whether the extra ones are shown.
void OutgoingExchange::Label405Click()
{
    Button244->setEnabled(!Button244->isEnabled());
    const bool open = hasRows(m_goods.Qizlez1);
    Label406->setText(open ? text(m_goods.Qdok_iz, "dok_opis") : kNoSource);
    Label407->setText(open ? text(m_goods.Qizlez1, "broj") : QStringLiteral("0"));
    Label408->setText(open ? text(m_goods.Qizlez1, "dok") : kNoSource);
    Label409->setText(open ? text(m_goods.Qizlez1, "mag") : kNoSource);
    Label411->setText(open ? text(m_goods.Qizlez1, "dokbroj1") : kNoSource);
    for (QLabel* l : {Label406, Label407, Label409})
        l->setVisible(Button244->isEnabled());
    // CheckBox88 belongs to the window and not to this tab, but it is shown just while a source is
    // marked here.
    m_vi.CheckBox88->setVisible(Button244->isEnabled());
}

// For the session year 2024 the fields become 1 January 2024 and 31 December 2024. Whatever the
// user typed there is overwritten.
void OutgoingExchange::Label410Click()
{
    const int year = m_shell.session().godina;
    Edit_od->setText(core::dateText(QDate(year, 1, 1)));
    Edit_do->setText(core::dateText(QDate(year, 12, 31)));
}

void OutgoingExchange::Button244Click()
{
    // The key is copied before the label is reset, so the take-over works on the marked document
    // and the mark cannot be used a second time meanwhile.
    const QString source = Label411->text();
    Label411->setText(kNoSource);
    if (source != kNoSource && !source.isEmpty()) {
        // Ticked before the take-over, as DBGrid151CellClick and Button284Click also do before
        // they call Dm1Sales.
        m_tab.CheckBox4->setChecked(true);
        m_sales.takeOverSource(source, CheckBox_nov->isChecked());
    }
    // The button had to be enabled to be clicked, so this toggle switches the marking off again.
    // It runs even when no source was marked, and so do the totals.
    Label405Click();
    m_tab.iz_ap_total();
}

void OutgoingExchange::Label518Click()
{
    Panel_povrzan->setVisible(!Panel_povrzan->isVisible());
    // The panel overlaps the page's rows, so it has to be raised or it could open behind them.
    Panel_povrzan->raise();
}

// Closes everything the take-over page can have open over itself: the panel, the shop orders grid
// and the query Qprofnar2.
void OutgoingExchange::Label517Click()
{
    Panel_povrzan->hide();
    DBGrid151->hide();
    m_sales.Qprofnar2.close();
}

void OutgoingExchange::Button124Click()
{
    // The plain variant: the flag is false and no warehouse is passed. Only a document that
    // already has lines gets a message; the totals are worked out again whatever the result.
    if (m_sales.takeFromLinkedClient(false, QString(), Edit_povrzan1->text()) == Dm1Sales::LinkedTake::HasLines)
        ui::dialogs().message(kHasLines);
    m_tab.iz_ap_total();
}

void OutgoingExchange::Button237Click()
{
    const Dm1Sales::LinkedTake r = m_sales.takeFromLinkedClient(true, Edit_povrzanMag->text(), Edit_povrzan2->text());
    // Differs from Button124Click in that any result but Done leaves before the number check and
    // the totals, since nothing was taken over.
    if (r == Dm1Sales::LinkedTake::HasLines) {
        ui::dialogs().message(kHasLines);
        return;
    }
    if (r != Dm1Sales::LinkedTake::Done)
        return;
    // A number this client gave another partner is taken back, past the
    // voucher the copy may carry.
    m_sales.doz2 = true;
    const Dm1Sales::InvoiceCheck check = m_sales.checkInvoiceNumber();
    m_sales.doz2 = false;
    if (check.taken)
        ui::dialogs().message(check.message);
    m_tab.iz_ap_total();
}

void OutgoingExchange::Button280Click()
{
    // The button works as a toggle: with the list open, a click only closes it and does not query
    // the orders again.
    if (DBGrid151->isVisible()) {
        DBGrid151->hide();
        return;
    }
    if (!m_sales.openShopOrders()) {
        ui::dialogs().message(QStringLiteral("Нема нови порачки од добавувач"));
        return;
    }
    DBGrid151->show();
    DBGrid151->raise();
}

void OutgoingExchange::DBGrid151CellClick()
{
    // Hidden first, so the list is closed on each way out, including the two that end in a
    // message.
    DBGrid151->hide();
    m_tab.CheckBox4->setChecked(true);
    switch (m_sales.takeShopOrder()) {
    case Dm1Sales::ShopOrder::NoTransferKind:
        ui::dialogs().message(QStringLiteral("Нема документ Испратница МП"));
        return;
    case Dm1Sales::ShopOrder::NoDispatchKind:
        ui::dialogs().message(QStringLiteral("Нема документ Испратница Купувач"));
        return;
    // Refused is treated like Done here: no message is shown and the totals are still refreshed.
    // Only the two missing document kinds return before that.
    case Dm1Sales::ShopOrder::Done:
    case Dm1Sales::ShopOrder::Refused:
        break;
    }
    m_tab.iz_ap_total();
}

void OutgoingExchange::Button164Click()
{
    // The right to change a whole document is tested first, ahead of everything that looks at the
    // reports or the lines.
    if (!m_shell.wholeDocument()) {
        m_vi.StatusBar1->showMessage(kWholeDocument);
        return;
    }
    if (!m_reports)
        return;
    // One line is tolerated: with a row count of 0 or 1 the transfer goes on, with 2 it stops with
    // the message.
    if (m_goods.Qizlez2.rowCount() >= 2) {
        ui::dialogs().message(kHasLines);
        return;
    }
    m_sales.transferStock(CheckBox_poramni->isChecked(), m_reports->Qvlezizlez);
    m_tab.iz_ap_total();
}

void OutgoingExchange::Button284Click()
{
    if (!m_shell.wholeDocument()) {
        m_vi.StatusBar1->showMessage(kWholeDocument);
        return;
    }
    // Both ends must parse as dates, or nothing is started. The typed texts are passed on next to
    // the parsed dates, so shrinkage receives the period in both forms.
    const QDate from = core::parseDate(Edit_od->text());
    const QDate to = core::parseDate(Edit_do->text());
    if (!from.isValid() || !to.isValid()) {
        ui::dialogs().message(QStringLiteral("Периодот не е датум"));
        return;
    }
    m_tab.CheckBox4->setChecked(true);
    switch (m_sales.shrinkage(from, to, Edit_od->text(), Edit_do->text())) {
    case Dm1Sales::Shrinkage::NoKind:
        ui::dialogs().message(QStringLiteral("Активирајте документ РАСХОД !"));
        return;
    case Dm1Sales::Shrinkage::Nothing:
        ui::dialogs().message(QStringLiteral("Нема ништо за расход !"));
        return;
    // Done and Refused both go on to the totals. The two cases above them explain themselves in a
    // dialog and return.
    case Dm1Sales::Shrinkage::Done:
    case Dm1Sales::Shrinkage::Refused:
        break;
    }
    m_tab.iz_ap_total();
}

void OutgoingExchange::Label515Click()
{
    const QString target = Edit_transfer->text();
    // Cleared as soon as it is read, so another click cannot repeat the renumbering with the same
    // target; the number has to be typed again.
    Edit_transfer->clear();
    QStatusBar* status = m_vi.StatusBar1;
    status->showMessage(QStringLiteral("Трансфер на содржина"));
    // Each outcome replaces the interim status text: the two refusals clear it and open a dialog,
    // while success overwrites it with the closing message.
    switch (m_sales.renumberIssue(target)) {
    case Dm1Sales::Renumber::BadParameters:
        status->clearMessage();
        ui::dialogs().message(QStringLiteral("Промената нема да се изврши, неправилни параметри"));
        break;
    case Dm1Sales::Renumber::Exists:
        status->clearMessage();
        ui::dialogs().message(QStringLiteral("Документ со овој број веќе постои, преносот нема да се изврши"));
        break;
    case Dm1Sales::Renumber::Done:
        status->showMessage(QStringLiteral("Завршен трансфер"));
        break;
    }
}

// ---------------------------------------------------------------- "Збирни вред."

void OutgoingExchange::buildSummary()
{
    QWidget* page = m_tab.subTabs[size_t(goods::outgoingpage::Summary)];
    // Makes a text bound to one field of the current issue and names it after that field, for
    // example DBText_osn0. The values follow the data source, so no code here refreshes them.
    auto value = [&](const char* field) {
        auto* t = new ui::DBText(page);
        t->setObjectName(QStringLiteral("DBText_%1").arg(QLatin1String(field)));
        t->setDataSource(&m_goods.DQizlez1);
        t->setDataField(QLatin1String(field));
        t->setMinimumWidth(80);
        return t;
    };
    auto* grid = new QGridLayout;
    const char* captions[] = {"Тарифа 0", "Тарифа 1", "Тарифа 2", "Тарифа 3"};
    // The arrays run in parallel, one index per tariff row. The fourth row, "Тарифа 3", reads the
    // fields ending in 5, while ddv3 and vkup3 belong to the totals row below, so the caption's
    // digit must not be used to work out a field name.
    const char* bases[] = {"osn0", "osn1", "osn2", "osn5"};
    const char* vats[] = {nullptr, "ddv1", "ddv2", "ddv5"};
    const char* totals[] = {nullptr, "vkup1", "vkup2", "vkup5"};
    grid->addWidget(new QLabel(QStringLiteral("Основица"), page), 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("ДДВ"), page), 0, 2);
    grid->addWidget(new QLabel(QStringLiteral("Излез со ддв"), page), 0, 3);
    for (int i = 0; i < 4; ++i) {
        grid->addWidget(new QLabel(QString::fromUtf8(captions[i]), page), i + 1, 0);
        grid->addWidget(value(bases[i]), i + 1, 1);
        // A null entry leaves the cell empty. That is the case for index 0, which has a base but
        // no VAT and no total.
        if (vats[i])
            grid->addWidget(value(vats[i]), i + 1, 2);
        if (totals[i])
            grid->addWidget(value(totals[i]), i + 1, 3);
    }
    grid->addWidget(new QLabel(QStringLiteral("Вкупно"), page), 5, 0);
    grid->addWidget(value("osn03"), 5, 1);
    grid->addWidget(value("ddv3"), 5, 2);
    grid->addWidget(value("vkup3"), 5, 3);
    // Laid out in columns 4 and 5 of the same grid, starting at row 0 beside the headings. The
    // eight pairs fill rows 0 to 7, two more than the tariff table uses.
    const std::pair<const char*, const char*> further[] = {
        {"Маг.излез", "pobaruva_m1"}, {"Маг2. влез", "dolguva_m2"}, {"Маг.влез", "dolguva_m1"},
        {"Маг2. изл", "pobaruva_m2"}, {"6690:", "v6690"},         {"ддв.чл.32", "prenddv"},
        {"Viza", "tros3"},            {"усл.", "pusluga"}};
    int row = 0;
    for (const auto& [caption, field] : further) {
        grid->addWidget(new QLabel(QString::fromUtf8(caption), page), row, 4);
        grid->addWidget(value(field), row, 5);
        ++row;
    }

    Image14 = m_tab.create<QToolButton>("Image14");
    Image14->setText(QStringLiteral("Продажби"));
    Image14->setToolTip(QStringLiteral("Прикажи ги сите продажби на тој купувач"));
    // The same message serves two cases, since showBuyerSales returns false both without a partner
    // and without any rows.
    ui::onClick(Image14, [this] {
        if (!showBuyerSales(false))
            m_vi.StatusBar1->showMessage(QStringLiteral("Нема ништо !"));
    });
    Image18 = m_tab.create<QToolButton>("Image18");
    Image18->setText(QStringLiteral("Продажби лани"));
    Image18->setToolTip(QStringLiteral("Прикажи ги сите продажби на тој купувач од минатата година"));
    ui::onClick(Image18, [this] {
        if (!showBuyerSales(true))
            m_vi.StatusBar1->showMessage(QStringLiteral("Нема ништо !"));
    });
    Label442 = ui::asCommand(m_tab.create<ui::ClickLabel>("Label442", QStringLiteral("ФИН")),
                             QStringLiteral("Финансиска картичка"), [this] { Label442Click(); });
    // The object name ends in "_iz" although the member does not, so a search by object name needs
    // the longer form.
    DBGrid73 = m_tab.create<ui::DBGrid>("DBGrid73_iz");
    DBGrid73->setDataSource(&m_goods.DQmat_vi);
    DBGrid73->setReadOnly(true);
    DBGrid73->addColumns({{"mag", "Магацин", 50}, {"dok_opis", "Документ", 120}, {"broj", "Број", 50},
                          {"data", "Дата", 75}, {"faktura", "Фактура", 90}, {"itemno", "Артикал", 70},
                          {"opis_item", "Име на артиклот", 200}, {"em", "е.м.", 35}, {"kol0", "Количина", 70},
                          {"cena02", "Цена", 70}, {"iznos02", "Износ", 80}});
    DBGrid73->onTitleClick = [this](int) { DBGrid73->hide(); };
    DBGrid73->setVisible(false);

    auto* side = new QVBoxLayout;
    auto* history = new QHBoxLayout;
    history->addWidget(Image14);
    history->addWidget(Image18);
    history->addWidget(Label442);
    history->addStretch();
    side->addLayout(history);
    auto* top = new QHBoxLayout;
    top->addLayout(grid);
    top->addLayout(side);
    top->addStretch();
    auto* box = new QVBoxLayout(page);
    box->addLayout(top);
    // Kept for buildImports, which adds the import row and its grid below this block.
    m_summary = box;
    m_tab.PageControl1->setTabVisible(goods::outgoingpage::Summary, true);
}

bool OutgoingExchange::showBuyerSales(bool lastYear)
{
    const data::Session s = m_shell.session();
    // For the session year 2024, lastYear gives 2023, and the period below runs from 1 January to
    // 31 December 2023.
    const int year = lastYear ? s.godina - 1 : s.godina;
    data::Query& q = m_goods.Qmat_vi;
    // Closed and hidden before the partner is tested, so a failed call does not leave the previous
    // buyer's sales on the screen.
    q.close();
    DBGrid73->hide();
    const int firma = hasRows(m_goods.Qizlez1) ? data::number(m_goods.Qizlez1, "firma") : 0;
    if (firma <= 0)
        return false;
    // The previous year by its own client-year key, open in the session or not.
    q.setParam(QStringLiteral("kcg"), s.kcgOf(year));
    q.setParam(QStringLiteral("cfirma"), s.cfirma(firma));
    q.setParam(QStringLiteral("vid"), 2);
    q.setParam(QStringLiteral("fir_del"), QString());
    q.setParam(QStringLiteral("od"), QDate(year, 1, 1));
    q.setParam(QStringLiteral("do"), QDate(year, 12, 31));
    q.open();
    if (q.isEmpty())
        return false;
    // Moved to the window itself, so the grid can lie over more than its own sub-tab. The change
    // of parent hides it and resets its position, so geometry, show and raise have to follow in
    // this order.
    DBGrid73->setParent(&m_vi);
    DBGrid73->setGeometry(320, 3, 917, 310);
    DBGrid73->show();
    DBGrid73->raise();
    return true;
}

void OutgoingExchange::Label442Click()
{
    const int firma = hasRows(m_goods.Qizlez1) ? data::number(m_goods.Qizlez1, "firma") : 0;
    // partnerCard is a replaceable function, so it is tested before the call. A partner number of
    // 0, which also stands for no current issue, opens nothing.
    if (partnerCard && firma > 0)
        partnerCard(firma);
}

// ---------------------------------------------------------------- outside point-of-sale programs

void OutgoingExchange::buildImports()
{
    Mimport_sardo.setObjectName(QStringLiteral("Mimport_sardo"));
    // These names are used again in addSale and saleAt. A column added or renamed here has to be
    // changed in both, or a sale would not come back from the table as it was put in.
    const std::pair<const char*, FieldType> fields[] = {
        {"id", FieldType::LargeInt},     {"itemno", FieldType::String},    {"kol", FieldType::Currency},
        {"cena", FieldType::Currency},   {"prava_cena", FieldType::Currency}, {"suma", FieldType::LargeInt},
        {"firma", FieldType::LargeInt},  {"fir_ime", FieldType::String},   {"opis1", FieldType::String},
        {"opis2", FieldType::String},    {"tip", FieldType::Integer},      {"smena", FieldType::Integer},
        {"nakarticka", FieldType::LargeInt}, {"data", FieldType::Date}};
    for (const auto& [name, type] : fields)
        Mimport_sardo.addFieldDef(QLatin1String(name), type, type == FieldType::String ? 40 : 0);
    // Comes after all the field definitions, since the table is created from them.
    Mimport_sardo.createTable();

    Button263 = m_tab.create<QPushButton>("Button263", QStringLiteral("Импорт фактура од Sardo"));
    ui::onClick(Button263, [this] {
        Prevzemi_od_sardo();
        Timer13->start();
    });
    Button268 = m_tab.create<QPushButton>("Button268", QStringLiteral("Импорт ИВРО"));
    ui::onClick(Button268, [this] {
        // Unlike Prevzemi_od_sardo, this import does not touch the timer itself, so the start
        // after it is what sets the repeated import going.
        Prevzemi_od_IVRO();
        Timer13->start();
    });
    RadioButton39 = m_tab.create<QRadioButton>("RadioButton39", QStringLiteral("Смет."));
    RadioButton40 = m_tab.create<QRadioButton>("RadioButton40", QStringLiteral("Факт."));
    RadioButton39->setChecked(true);
    CheckBox103 = m_tab.create<QCheckBox>("CheckBox103", QStringLiteral("SARDO: Импорт за дата од документ"));
    Label478 = ui::asCommand(m_tab.create<ui::ClickLabel>("Label478", QStringLiteral("очисти сметки")), {},
                             [this] { Label478Click(); });
    Label482 = ui::asCommand(m_tab.create<ui::ClickLabel>("Label482", QStringLiteral("врати сметка")), {},
                             [this] { Label482Click(); });
    DBGrid147 = m_tab.create<ui::DBGrid>("DBGrid147");
    DBGrid147->setDataSource(&DMimport_sardo);
    DBGrid147->setReadOnly(true);
    DBGrid147->addColumns({{"id", "Број", 50}, {"itemno", "Артикал", 60}, {"kol", "Количина", 70},
                           {"cena", "Цена", 70}, {"suma", "Износ", 70}, {"fir_ime", "Фирма", 180},
                           {"opis1", "Опис", 150}, {"smena", "Смена", 40}});
    DBGrid147->onCellClick = [this](int) { ui::guard([this] { DBGrid147CellClick(); }); };
    DBGrid147->setVisible(false);
    Timer13 = new QTimer(this);
    Timer13->setObjectName(QStringLiteral("Timer13"));
    // In milliseconds, so the import repeats every 90 seconds. The timer is not started here; an
    // import or a click in the list does that.
    Timer13->setInterval(90000);
    connect(Timer13, &QTimer::timeout, this, [this] { ui::guard([this] { Timer13Timer(); }); });
    // Hidden until offerImports finds something to import. CheckBox103 is not in this list and
    // stays visible.
    for (QWidget* w : std::initializer_list<QWidget*>{Button263, Button268, RadioButton39, RadioButton40, Label478,
                                                       Label482})
        w->setVisible(false);

    QWidget* page = m_tab.subTabs[size_t(goods::outgoingpage::Summary)];
    auto* row = new QHBoxLayout;
    for (QWidget* w : std::initializer_list<QWidget*>{Button263, CheckBox103, Button268, RadioButton39, RadioButton40,
                                                       Label478, Label482}) {
        w->setParent(page);
        row->addWidget(w);
    }
    row->addStretch();
    DBGrid147->setParent(page);
    m_summary->addLayout(row);
    m_summary->addWidget(DBGrid147, 1);
    m_summary->addStretch();

    // nova_faktura1 prints through this function object, so the printing can be replaced or left
    // empty without touching the booking.
    printInvoice = [this] { m_tab.pecati_izlezna(3); };
    // The last import as the window closes, while the timer runs.
    m_vi.closing = [this] {
        // An inactive timer means that no import was used in this window, so closing does not
        // start one.
        if (!Timer13->isActive())
            return;
        Timer13Timer();
        // Stopped after the import and not before it, because Prevzemi_od_sardo starts the timer
        // again on its way out.
        Timer13->stop();
    };
    // The sources are looked for on each switch to the outgoing page, so an export that appears
    // while the program runs is offered without a restart.
    connect(m_vi.PG1, &QTabWidget::currentChanged, this, [this](int page) {
        if (page == goods::Tf_vi::PageOutgoing)
            offerImports();
    });
}

void OutgoingExchange::offerImports()
{
    // Both findings are kept in members because Timer13Timer reads them to decide which imports to
    // run. The fuel import needs its file to exist; the receipts need a configured path that is
    // really a folder.
    m_fuelOffered = QFileInfo::exists(fuelExportPath());
    const QString receipts = receiptFolder(m_clients.clientText(QStringLiteral("localpath")));
    m_receiptsOffered = !receipts.isEmpty() && QFileInfo(receipts).isDir();
    Button263->setVisible(m_fuelOffered);
    for (QWidget* w : std::initializer_list<QWidget*>{Button268, RadioButton39, RadioButton40, Label478, Label482})
        w->setVisible(m_receiptsOffered);
}

// Both imports share this one table, so each empties it before filling it, and rows of the two are
// not mixed.
void OutgoingExchange::clearSales()
{
    Mimport_sardo.emptyTable();
}

void OutgoingExchange::addSale(const OutsideSale& s)
{
    Mimport_sardo.append();
    F(Mimport_sardo, "id")->setAsLargeInt(s.id);
    F(Mimport_sardo, "itemno")->setAsString(s.itemno);
    F(Mimport_sardo, "kol")->setAsCurrency(s.kol);
    F(Mimport_sardo, "cena")->setAsCurrency(s.cena);
    F(Mimport_sardo, "prava_cena")->setAsCurrency(s.prava_cena);
    F(Mimport_sardo, "suma")->setAsLargeInt(s.suma);
    F(Mimport_sardo, "firma")->setAsLargeInt(s.firma);
    F(Mimport_sardo, "fir_ime")->setAsString(s.fir_ime);
    F(Mimport_sardo, "opis1")->setAsString(s.opis1);
    F(Mimport_sardo, "opis2")->setAsString(s.opis2);
    F(Mimport_sardo, "tip")->setAsInteger(s.tip);
    F(Mimport_sardo, "smena")->setAsInteger(s.smena);
    F(Mimport_sardo, "nakarticka")->setAsLargeInt(s.nakarticka);
    // A sale without a valid date leaves the field unset, so no made-up day gets into the table.
    if (s.data.isValid())
        F(Mimport_sardo, "data")->setAsDate(s.data);
    Mimport_sardo.post();
}

// The reverse of addSale. It returns a copy, so the callers can go on using the sale after its row
// has been removed or the table refilled.
OutsideSale OutgoingExchange::saleAt(int row) const
{
    const data::MemTable& t = Mimport_sardo;
    auto at = [&](const char* name) { return t.valueAt(row, F(t, name)->index()); };
    OutsideSale s;
    s.id = at("id").toLongLong();
    s.itemno = at("itemno").toString();
    // The amounts are read through currencyAt and not through a variant, so they stay in the
    // Currency type.
    s.kol = t.currencyAt(row, F(t, "kol")->index());
    s.cena = t.currencyAt(row, F(t, "cena")->index());
    s.prava_cena = t.currencyAt(row, F(t, "prava_cena")->index());
    s.suma = at("suma").toLongLong();
    s.firma = at("firma").toLongLong();
    s.fir_ime = at("fir_ime").toString();
    s.opis1 = at("opis1").toString();
    s.opis2 = at("opis2").toString();
    s.tip = at("tip").toInt();
    s.smena = at("smena").toInt();
    s.nakarticka = at("nakarticka").toLongLong();
    s.data = at("data").toDate();
    return s;
}

// The document's date is used only when the box is ticked and there is a current issue; otherwise
// the session clock decides. The import passes this one date on for reading, booking and looking
// up what is invoiced.
QDate OutgoingExchange::importDate() const
{
    if (CheckBox103->isChecked() && hasRows(m_goods.Qizlez1))
        return F(m_goods.Qizlez1, "data")->asDate();
    return m_shell.clock().date();
}

void OutgoingExchange::Prevzemi_od_sardo()
{
    // Stopped so that a tick cannot enter the import again while it is still working. The guard
    // starts the timer on every way out, early returns and exceptions included.
    Timer13->stop();
    const auto restart = qScopeGuard([this] { Timer13->start(); });
    // An open list is only closed, without a new import. When the timer finds the list open, that
    // tick hides it and the next one, 90 seconds later, reads the export.
    if (DBGrid147->isVisible()) {
        DBGrid147->hide();
        return;
    }
    m_ivroMode = false;
    clearSales();
    const QString path = fuelExportPath();
    if (!QFileInfo::exists(path))
        return;
    const QDate date = importDate();
    std::vector<OutsideSale> sales;
    try {
        sales = readFuelExport(readAll(path), QFileInfo(path).fileName(), date);
    } catch (const core::FileError& e) {
        ui::dialogs().message(e.text());
        return;
    }
    // The export is split in two: cash sales are grouped by shift and booked right here, while
    // partner sales go to the list further down to become invoices.
    const std::vector<ShiftSales> shifts = cashShifts(sales);
    {
        ui::Progress progress(&m_vi, QStringLiteral("Sardo"), QStringLiteral("Смена %1 од %2"));
        int done = 0;
        for (const ShiftSales& shift : shifts) {
            // Breaking off skips the remaining shifts only. Those already booked stay booked, and
            // the partner sales are still listed.
            if (!progress.step(done++, int(shifts.size())))
                break;
            m_sales.bookShift(shift, date);
        }
    }
    // The same export can be read many times over, so sales already invoiced for the date are
    // looked up and left out of the list.
    const QList<qint64> invoiced = m_sales.invoicedSales(date);
    // The marker file changes the whole run: with it no partner is looked up, a single sale is not
    // invoiced by itself, and nova_faktura1 books with partner 0 and does not print.
    const bool marker = QFileInfo::exists(fuelMarkerPath());
    for (const OutsideSale& s : sales) {
        if (s.tip != kPartnerSale || invoiced.contains(s.id))
            continue;
        if (!marker)
            m_sales.partnerByRegistry(s.firma, s.fir_ime, true);
        addSale(s);
    }
    Mimport_sardo.first();
    // A single sale needs no choice, so it is invoiced without a click; two or more wait for one.
    // A booked sale leaves the table, so the list then stays hidden, while a refused one remains
    // and is shown.
    if (!marker && Mimport_sardo.rowCount() == 1)
        nova_faktura1();
    DBGrid147->setVisible(Mimport_sardo.rowCount() > 0);
}

// Invoices the current row of the list. It serves both the fuel list and single receipt invoices;
// m_ivroMode decides whose date counts and whether anything is printed.
void OutgoingExchange::nova_faktura1()
{
    if (!hasRows(Mimport_sardo))
        return;
    const int row = Mimport_sardo.currentRow();
    const OutsideSale s = saleAt(row);
    const bool marker = QFileInfo::exists(fuelMarkerPath());
    const int firma = marker ? 0 : m_sales.partnerByRegistry(s.firma, s.fir_ime, false);
    // A receipt brings its own date, while a fuel sale takes the date of the import.
    const QDate date = m_ivroMode ? s.data : importDate();
    const Dm1Sales::Booked b = m_sales.bookSaleInvoice(s, firma, date, s.opis1 + QStringLiteral("; ") + s.opis2);
    // Number 0 means that nothing was booked, so the row stays in the list and can be tried again.
    if (b.broj == 0)
        return;
    // The row is selected again by its index, so the one removed is the one booked even if the
    // current row moved in between.
    Mimport_sardo.setCurrentRow(row);
    Mimport_sardo.remove();
    // Called twice to give two printouts, but only for fuel sales without the marker file.
    if (!m_ivroMode && !marker && printInvoice) {
        printInvoice();
        printInvoice();
    }
}

void OutgoingExchange::Prevzemi_od_IVRO()
{
    // Set before anything is read, because DBGrid147CellClick uses this flag to tell how a clicked
    // row is to be booked.
    m_ivroMode = true;
    clearSales();
    const QString folder = receiptFolder(m_clients.clientText(QStringLiteral("localpath")));
    if (!folder.isEmpty()) {
        const QDir dir(folder);
        // Taken in name order, so the list comes out the same each time the folder is read again.
        for (const QString& name : dir.entryList({QStringLiteral("s*.dat")}, QDir::Files, QDir::Name)) {
            try {
                Prevzemi_ivro_smetki(name);
            } catch (const core::FileError& e) {
                ui::dialogs().message(e.text());
                // An unreadable file ends the reading, so a folder that has become unreachable
                // gives one message and not one for each file. Receipts read before it stay in the
                // list.
                break;
            }
        }
    }
    Mimport_sardo.first();
    DBGrid147->setVisible(Mimport_sardo.rowCount() > 0);
}

void OutgoingExchange::Prevzemi_ivro_smetki(const QString& fileName)
{
    const QString folder = receiptFolder(m_clients.clientText(QStringLiteral("localpath")));
    // The pattern s*.dat lets more names through than isReceiptFileName accepts, so the name is
    // tested again before the file is opened.
    if (folder.isEmpty() || !isReceiptFileName(fileName))
        return;
    if (const std::optional<OutsideSale> s = readReceipt(readAll(QDir(folder).filePath(fileName)), fileName))
        addSale(*s);
}

void OutgoingExchange::Prevzemi_ivro_fakt(const QString& fileName)
{
    // A plain name of the folder's files only.
    if (fileName.isEmpty() || QFileInfo(fileName).fileName() != fileName || fileName == u".." || fileName == u".")
        return;
    // Makes nova_faktura1 use the receipt's own date and skip the printing.
    m_ivroMode = true;
    clearSales();
    const QString path = QDir(receiptInvoiceFolder()).filePath(fileName);
    if (const std::optional<OutsideSale> s = readReceipt(readAll(path), fileName, false))
        addSale(*s);
    // When the file gives no receipt, nothing is booked and the file stays where it is.
    if (Mimport_sardo.rowCount() != 1)
        return;
    Mimport_sardo.first();
    nova_faktura1();
    moveReplacing(path, QDir(receiptInvoiceBackFolder()).filePath(fileName));
}

void OutgoingExchange::nova_faktura2()
{
    if (!hasRows(Mimport_sardo))
        return;
    OutsideSale s = saleAt(Mimport_sardo.currentRow());
    const QString folder = receiptFolder(m_clients.clientText(QStringLiteral("localpath")));
    // Booked with partner 0. For receipts fir_ime holds the file name, which is why it also serves
    // below to find the file.
    const Dm1Sales::Booked b = m_sales.bookSaleInvoice(s, 0, s.data, s.fir_ime);
    if (b.broj == 0)
        return;
    m_tab.Edit6->setFocus();
    // The file leaves the folder only after the booking, so a refused receipt is found again at
    // the next reading.
    moveReplacing(QDir(folder).filePath(s.fir_ime), core::paths::tempFile(s.fir_ime));
    // Goes back to the default choice, so the next click books a cash receipt unless the user asks
    // for an invoice again.
    RadioButton40->setChecked(false);
    RadioButton39->setChecked(true);
    Prevzemi_od_IVRO();
}

void OutgoingExchange::nova_gotovinska_ispratnica2()
{
    if (!hasRows(Mimport_sardo))
        return;
    const OutsideSale s = saleAt(Mimport_sardo.currentRow());
    const QString folder = receiptFolder(m_clients.clientText(QStringLiteral("localpath")));
    if (m_sales.bookReceiptLine(s).broj == 0)
        return;
    // Kept in the temp folder and not deleted, because Label482Click fetches it from there when
    // the receipt is taken back.
    moveReplacing(QDir(folder).filePath(s.fir_ime), core::paths::tempFile(s.fir_ime));
    Prevzemi_od_IVRO();
}

void OutgoingExchange::Label478Click()
{
    // Every receipt as a line of its day's cash dispatch note.
    int left = Mimport_sardo.rowCount();
    // Each booking reloads the list from the folder, so the first row is always the next one. A
    // refused receipt stays first, and the counter stops it from being tried forever: three
    // receipts allow three attempts at most.
    while (hasRows(Mimport_sardo) && left-- > 0) {
        Mimport_sardo.first();
        nova_gotovinska_ispratnica2();
    }
}

void OutgoingExchange::Label482Click()
{
    // Works only on a document of kind is2k that has lines; on any other the click does nothing.
    if (!hasRows(m_goods.Qizlez2) || text(m_goods.Qizlez1, "dok") != u"is2k")
        return;
    // Only a receipt's own plain name, booked and kept in the temp folder.
    const QString name = text(m_goods.Qizlez2, "opis").trimmed();
    const QString folder = receiptFolder(m_clients.clientText(QStringLiteral("localpath")));
    if (!isReceiptFileName(name) || folder.isEmpty()) {
        ui::dialogs().message(QStringLiteral("Ставката не е сметка: %1").arg(name));
        return;
    }
    const QString kept = core::paths::tempFile(name);
    // Tested before the line is removed. Without the kept file the receipt could not go back to
    // the folder, and removing the line would lose it.
    if (!QFileInfo::exists(kept)) {
        ui::dialogs().message(QStringLiteral("Сметката %1 ја нема").arg(name));
        return;
    }
    if (!m_sales.removeReceiptLine())
        return;
    // Moved only after the line is gone, so the same receipt is not both booked and waiting in the
    // folder. The import after it puts the receipt back in the list.
    moveReplacing(kept, QDir(folder).filePath(name));
    Prevzemi_od_IVRO();
}

void OutgoingExchange::DBGrid147CellClick()
{
    // Held during the booking, since a tick would empty and refill the table that the clicked row
    // is read from. The guard starts the timer even if it was not running before.
    Timer13->stop();
    const auto restart = qScopeGuard([this] { Timer13->start(); });
    if (!m_ivroMode) {
        nova_faktura1();
        // A fuel sale closes the list after one booking. For receipts the list is rebuilt from the
        // folder, so the user can go on clicking.
        DBGrid147->hide();
        return;
    }
    if (RadioButton39->isChecked())
        nova_gotovinska_ispratnica2();
    else if (RadioButton40->isChecked())
        nova_faktura2();
}

void OutgoingExchange::Timer13Timer()
{
    goods::Tf_vi& vi = m_vi;
    vi.PG1->setCurrentIndex(goods::Tf_vi::PageOutgoing);
    // Called directly because the tab widget signals only a change of page; with the outgoing page
    // already open, the switch above would not look for the sources.
    offerImports();
    if (m_fuelOffered)
        Prevzemi_od_sardo();
    if (m_receiptsOffered)
        Prevzemi_od_IVRO();
}

} // namespace kovra::sales
