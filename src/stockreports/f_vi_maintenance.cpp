/*
 * Builds the maintenance controls inside tab pages of an existing window and runs their commands.
 * The constructor creates the widgets and binds the grids to tables that live in the data modules;
 * the handlers then read the input boxes, call those modules and report in the status bar or a
 * message box. Corrections pass a permission check, a date check and a warehouse check before
 * anything is posted, and they need the sales module. Two grids on different tabs show the same
 * table, Mvlezizlez, so the command that filled it last decides what both display. The card
 * exports take their warehouse and period from the stock reviews page.
 */
#include "stockreports/f_vi_maintenance.h"

#include "core/formats.h"
#include "core/text.h"
#include "data/fields.h"
#include "data/sql.h"
#include "goods/dm1_goods.h"
#include "goods/f_vi.h"
#include "goods/reports/dm1_goods_reports.h"
#include "goods/stock.h"
#include "ledger/reports/reps.h"
#include "office/desktop.h"
#include "office/filenames.h"
#include "office/workbook.h"
#include "report/exports.h"
#include "sales/dm1_sales.h"
#include "sales/f_vi_outgoing.h"
#include "shell/clients.h"
#include "shell/dm1shell.h"
#include "stockreports/cardprints.h"
#include "stockreports/dm1_stockreports.h"
#include "stockreports/equalisation.h"
#include "stockreports/f_vi_analysis.h"
#include "stockreports/f_vi_stockcard.h"
#include "stockreports/f_vi_stockreviews.h"
#include "stockreports/pagewidgets.h"
#include "stockreports/printouts.h"
#include "stockreports/stockcard.h"
#include "ui/dialogs.h"
#include "ui/form.h"

#include <QElapsedTimer>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QStatusBar>
#include <QTabWidget>
#include <QVBoxLayout>

namespace kovra::stockreports {

using core::Currency;
using data::F;
using data::hasRows;
using data::text;

namespace {

// Object name shared by the constructor, which sets it, and of(), which searches for it; the two
// must stay equal or the lookup returns null.
const char* const kPageName = "MaintenancePage";
const QColor kGreen(0x90, 0xee, 0x90);

// Returns the page's vertical layout, or installs a new one when there is none. The page must have
// either no layout or a vertical one, because a QWidget keeps the layout it already has.
QVBoxLayout* columnOf(QWidget* page)
{
    auto* column = qobject_cast<QVBoxLayout*>(page->layout());
    return column ? column : new QVBoxLayout(page);
}

// The sub-tab named `caption` of the tab page `page`, made current.
void showSubTab(QWidget* page, const QString& caption)
{
    // findChildren searches recursively, so tab widgets nested deeper in the page are examined
    // too. Captions are compared exactly; when none matches, the current tabs stay as they are.
    for (QTabWidget* tabs : page->findChildren<QTabWidget*>())
        for (int i = 0; i < tabs->count(); ++i)
            if (tabs->tabText(i) == caption) {
                tabs->setCurrentIndex(i);
                // The first match ends the search, so a second tab with the same caption elsewhere
                // in the page is left alone.
                return;
            }
}

} // namespace

// The object becomes a Qt child of the window, which deletes it and lets of() find it. The data
// modules are kept as references and must outlive it. The analysis and stock reviews pages have to
// exist on the window before this runs, since they are looked up here once.
MaintenancePage::MaintenancePage(goods::Tf_vi& vi, StockCardPage& card, Dm1StockReports& dm, goods::Dm1Goods& goods,
                                 goods::Dm1GoodsReports& reports, shell::Dm1Shell& shell,
                                 const MaintenanceParts& parts)
    : QObject(&vi), m_vi(vi), m_card(card), m_dm(dm), m_goods(goods), m_reports(reports), m_shell(shell),
      m_parts(parts)
{
    setObjectName(QString::fromLatin1(kPageName));
    // Without a sales module m_equalisations stays null and the correction handlers stop at their
    // test of it. An issue flag pointer that is already set is kept; a null one is pointed at the
    // window's flag, which must then live as long as the sales module reads it.
    if (m_parts.sales) {
        // The issue lines read the window's automatic-issue flag.
        if (!m_parts.sales->autoizlez)
            m_parts.sales->autoizlez = &m_vi.autoizlez;
        m_equalisations = std::make_unique<Equalisations>(goods.connection(), shell, goods, reports, *m_parts.sales,
                                                          m_vi.autoizlez);
    }
    // Both builders insert above the last item of the same column, so calling them in this order
    // puts the detailed card below the equalisations when the page already ends with such an item.
    buildEqualisations(m_vi.Admin);
    buildCards(m_vi.Admin);
    // The inner pages of "Анализа"; without the analysis page's own inner
    // pages they get a tab row of their own there.
    QTabWidget* inner = nullptr;
    // With an analysis page the three new tabs join its own row, after the tabs already there; the
    // order of the addTab calls is the order on screen.
    if (AnalysisPage* analysis = AnalysisPage::of(m_vi))
        inner = analysis->PageControl;
    else
        columnOf(m_vi.TabSheet34)->addWidget(inner = make<QTabWidget>(m_vi.TabSheet34, "PageControl9"), 1);
    auto* tenders = make<QWidget>(inner, "TabSheetTender");
    inner->addTab(tenders, QStringLiteral("Тендери"));
    buildTenders(tenders);
    auto* serials = make<QWidget>(inner, "TabSheetSb");
    inner->addTab(serials, QStringLiteral("Сериски броеви"));
    auto* missing = make<QWidget>(inner, "TabSheetNepostoecki");
    inner->addTab(missing, QStringLiteral("Непостоечки "));
    buildChecks(serials, missing);
}

// Defined here because the header only forward-declares Equalisations, and unique_ptr needs the
// complete type to delete it.
MaintenancePage::~MaintenancePage() = default;

// Returns null when no such page was created on this window, so callers have to test the result.
// The search covers direct children only, matching the parent given in the constructor.
MaintenancePage* MaintenancePage::of(goods::Tf_vi& vi)
{
    return vi.findChild<MaintenancePage*>(QString::fromLatin1(kPageName), Qt::FindDirectChildrenOnly);
}

// ---------------------------------------------------------------- building

void MaintenancePage::buildEqualisations(QWidget* page)
{
    // The group holds two kinds of command with shared inputs: vomag5 is the receiving warehouse
    // of the transfer and also the warehouse that the three corrections work on.
    auto* group = make<QGroupBox>(page, "TabSheetManipulacija", QStringLiteral("Манипулација со магацини"));
    odmag5 = make<QLineEdit>(group, "odmag5", QStringLiteral("М1"));
    vomag5 = make<QLineEdit>(group, "vomag5", QStringLiteral("М1"));
    MaskEdit9 = make<QLineEdit>(group, "MaskEdit9");
    for (QLineEdit* e : {odmag5, vomag5, MaskEdit9})
        e->setMaximumWidth(90);
    // The end date is copied once, while building. Later edits on the reviews page do not reach
    // this box, and without that page it starts empty.
    if (auto* reviews = StockReviewsPage::of(m_vi))
        MaskEdit9->setText(reviews->ME2->text());
    CheckBox65 = make<QCheckBox>(group, "CheckBox65", QStringLiteral("Не мора да има на залиха во излезниот магацин"));
    // Creates a button and ties it to a member function. The pointer h is captured by value,
    // because the click comes long after this method has returned.
    auto button = [this, group](const char* name, const char* caption, void (MaintenancePage::*h)()) {
        auto* b = make<QPushButton>(group, name, QString::fromUtf8(caption));
        ui::onClick(b, [this, h] { (this->*h)(); });
        return b;
    };
    Button152 = button("Button152", "Дополни минусни количини од Магацин ", &MaintenancePage::Button152Click);
    Button152->setToolTip(QStringLiteral("Првиот магацин, ги дополнува минусните количини од залиха од вториот"));
    Button246 = button("Button246", "Влез: Спроведи финансиско порамнување на магацин до салдо по влезни цени",
                       &MaintenancePage::Button246Click);
    Button253 = button("Button253", "Излез: Спроведи финансиско порамнување на магацин до салдо по влезни цени",
                       &MaintenancePage::Button253Click);
    Button45 = button("Button45", "Спроведи Финансиско порамнување во Влез по основ на количини=0 и салдо#0",
                      &MaintenancePage::Button45Click);
    auto* g = new QGridLayout(group);
    // The target warehouse stands in the first row and the source in the second, the reverse of
    // the order in which the two boxes are created; the tooltip of Button152 counts them in this
    // screen order.
    g->addWidget(new QLabel(QStringLiteral("Дополни минусни во магацин"), group), 0, 0);
    g->addWidget(vomag5, 0, 1);
    g->addWidget(new QLabel(QStringLiteral("Со преносница ММ од магацин"), group), 1, 0);
    g->addWidget(odmag5, 1, 1);
    g->addWidget(CheckBox65, 1, 2);
    g->addWidget(Button152, 2, 0, 1, 3);
    // This date belongs to the three corrections below it; the transfer above does not read it.
    g->addWidget(new QLabel(QStringLiteral("До"), group), 3, 0);
    g->addWidget(MaskEdit9, 3, 1);
    g->addWidget(Button246, 4, 0, 1, 3);
    g->addWidget(Button253, 5, 0, 1, 3);
    g->addWidget(Button45, 6, 0, 1, 3);
    QVBoxLayout* column = columnOf(page);
    // Inserts before the last item of the column. With two items the index is 1, so the last one
    // stays at the bottom; with an empty column 0 - 1 is raised to 0.
    column->insertWidget(std::max(0, column->count() - 1), group);
}

void MaintenancePage::buildCards(QWidget* page)
{
    // The exports join the group "Залиха во магацини".
    auto* stock = page->findChild<QGroupBox*>(QStringLiteral("TabSheetZaliha"));
    // The group belongs to another page object and is found by name, so it may be missing; the
    // buttons then become children of the page itself.
    QWidget* host = stock ? static_cast<QWidget*>(stock) : page;
    Button274 = make<QPushButton>(host, "Button274", QStringLiteral("Export на материјални картици за тековен магацин vo EXCEL"));
    Button228 = make<QPushButton>(host, "Button228", QStringLiteral("Export на материјални картици за тековен магацин vo PDF"));
    ui::onClick(Button274, [this] { Button274Click(); });
    ui::onClick(Button228, [this] { Button228Click(); });
    // Adding to the layout needs both the group and a layout in it, hence the double test.
    if (stock && stock->layout()) {
        stock->layout()->addWidget(Button274);
        stock->layout()->addWidget(Button228);
    }

    auto* group = make<QGroupBox>(page, "TabSheetDetalna", QStringLiteral("Детална картица"));
    Button166 = make<QPushButton>(group, "Button166", QStringLiteral("Освежи"));
    ui::onClick(Button166, [this] { Button166Click(); });
    DBGrid76 = make<ui::DBGrid>(group, "DBGrid76");
    DBGrid76->setReadOnly(true);
    // The grid shows nothing of its own accord: the query behind it is opened by Button166Click.
    DBGrid76->setDataSource(&m_dm.detailed.DQzaliha2a);
    DBGrid76->addColumns({{"mag", "Маг.", 50},
                          {"itemno", "Артикал", 90},
                          {"dok_opis", "Документ", 160},
                          {"broj", "Број", 60},
                          {"data", "Дата", 80},
                          {"kol_vl", "Влез", 80, false, "#,##0.00"},
                          {"kol_iz", "Излез", 80, false, "#,##0.00"}});
    // A click on any column title acts like the refresh button; the column index is ignored and no
    // sorting takes place here.
    DBGrid76->onTitleClick = [this](int) { ui::guard([this] { Button166Click(); }); };
    auto* v = new QVBoxLayout(group);
    v->addWidget(Button166, 0, Qt::AlignLeft);
    v->addWidget(DBGrid76, 1);
    QVBoxLayout* column = columnOf(page);
    // Uses the same position rule as the equalisations group, but with a stretch of 1 so that the
    // grid takes the spare height.
    column->insertWidget(std::max(0, column->count() - 1), group, 1);
}

void MaintenancePage::buildTenders(QWidget* page)
{
    Edit49 = make<QLineEdit>(page, "Edit49");
    Edit49->setMaximumWidth(120);
    CheckBox78 = make<QCheckBox>(page, "CheckBox78", QStringLiteral("+ мината год."));
    CheckBox77 = make<QCheckBox>(page, "CheckBox77", QStringLiteral("Само активни"));
    // Ticked before the toggled signal is connected further down, so building the page does not
    // start a query.
    CheckBox77->setChecked(true);
    Button248 = make<QPushButton>(page, "Button248", QStringLiteral("Освежи"));
    Button251 = make<QPushButton>(page, "Button251", QStringLiteral("Печати"));
    ui::onClick(Button248, [this] { Button248Click(); });
    ui::onClick(Button251, [this] { Button251Click(); });
    // Leaving the box refreshes the list even when the text was not changed.
    ui::onExit(Edit49, [this] { Button248Click(); });
    // toggled also fires when code changes the tick, so setting either box from elsewhere reloads
    // the tenders as well.
    for (QCheckBox* c : {CheckBox77, CheckBox78})
        connect(c, &QCheckBox::toggled, this, [this] { ui::guard([this] { Button248Click(); }); });

    DBGrid133 = make<ui::DBGrid>(page, "DBGrid133");
    DBGrid133->setReadOnly(true);
    DBGrid133->setDataSource(&m_dm.tenders.DMpro2);
    DBGrid133->addColumns({{"orderno", "Тендер број", 100},
                           {"data", "Дата", 80},
                           {"fir_ime", "Фирма", 170},
                           {"zabeleska", "Забелешка", 170},
                           {"dolguva_m1", "Вредност", 100, false, "#,##0.00"},
                           {"mag2", "Маг.", 60},
                           {"np", "# исп", 45},
                           {"pobaruva_m1", "Испорачано", 100, false, "#,##0.00"}});
    // DBGrid133TitleClick compares the height with this same 245 to tell the small state from the
    // large one; change both together.
    DBGrid133->setFixedHeight(245);
    // Marks a tender as settled when ordered and delivered value differ by less than 10. The cells
    // are read by row number, which leaves the table's current record where it is while painting.
    // The column is not tested, so the whole row turns green.
    DBGrid133->onDrawCell = [this](int row, int, ui::CellStyle& style) {
        data::MemTable& t = m_dm.tenders.Mpro2;
        const Currency d = t.currencyAt(row, F(t, "dolguva_m1")->index()) - t.currencyAt(row, F(t, "pobaruva_m1")->index());
        // The sign is dropped so that deliveries above the order count too: 1200 against 1191
        // differs by 9 and is green, 1200 against 1211 differs by 11 and is not, and exactly 10 is
        // not either.
        if ((d < Currency() ? -d : d) < Currency::fromUnits(10))
            style.background = kGreen;
    };
    DBGrid133->onCellClick = [this](int) { ui::guard([this] { DBGrid133CellClick(); }); };
    DBGrid133->onTitleClick = [this](int) { ui::guard([this] { DBGrid133TitleClick(); }); };

    DBGrid134 = make<ui::DBGrid>(page, "DBGrid134");
    DBGrid134->setReadOnly(true);
    DBGrid134->setDataSource(&m_dm.tenders.DQpri_tender);
    DBGrid134->addColumns({{"mag", "Маг.", 50},
                           {"broj", "Пр.број", 60},
                           {"data", "Дата", 80},
                           {"pobaruva_f", "Испорачано", 100, false, "#,##0.00"}});
    DBGrid134->onDblClick = [this] { ui::guard([this] { DBGrid134DblClick(); }); };

    DBGrid135 = make<ui::DBGrid>(page, "DBGrid135");
    DBGrid135->setReadOnly(true);
    // This is the table that the serial number check also fills, so running that check replaces
    // the tender balance shown here.
    DBGrid135->setDataSource(&m_goods.DMvlezizlez);
    DBGrid135->addColumns({{"itemno", "Артикал", 80},
                           {"opis_item", "Име на артиклот", 180},
                           {"em", "ем", 35},
                           {"kvlez", "Предвидено", 80, false, "#,##0.00"},
                           {"kizlez", "Испорачано", 80, false, "#,##0.00"},
                           {"ksaldo", "Неиспорачано", 80, false, "#,##0.00"},
                           {"cena", "Цена", 80, false, "#,##0.00"},
                           {"dolguva", "Вред. тенд.", 90, false, "#,##0.00"},
                           {"pobaruva", "Вр. испор.", 90, false, "#,##0.00"},
                           {"saldo", "За испрака", 90, false, "#,##0.00"}});
    // Column 5 is ksaldo, counted from 0 in the list above; inserting a column before it means
    // changing this number. The remainder is rounded first, so 0.3 left undelivered still counts
    // as done.
    DBGrid135->onDrawCell = [this](int row, int col, ui::CellStyle& style) {
        data::MemTable& t = m_goods.Mvlezizlez;
        if (col == 5 && t.currencyAt(row, F(t, "ksaldo")->index()).roundToUnits() == 0)
            style.background = kGreen;
    };

    auto* v = new QVBoxLayout(page);
    auto* boxes = new QHBoxLayout;
    boxes->addWidget(new QLabel(QStringLiteral("Тендер"), page));
    for (QWidget* w : std::initializer_list<QWidget*>{Edit49, CheckBox78, CheckBox77, Button248, Button251})
        boxes->addWidget(w);
    boxes->addStretch(1);
    v->addLayout(boxes);
    v->addWidget(new QLabel(QStringLiteral("Листа на тендери"), page));
    // No stretch is given because the grid has a fixed height; the lower part of the page absorbs
    // the rest.
    v->addWidget(DBGrid133);
    auto* lower = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    left->addWidget(new QLabel(QStringLiteral("Приемници - Испратници"), page));
    left->addWidget(DBGrid134, 1);
    auto* right = new QVBoxLayout;
    right->addWidget(new QLabel(QStringLiteral("Состојба на тендерот"), page));
    right->addWidget(DBGrid135, 1);
    lower->addLayout(left, 1);
    // Stretch 3 against 1 gives the wide balance grid about three quarters of the width.
    lower->addLayout(right, 3);
    v->addLayout(lower, 1);
}

// Fills two separate tabs. The serial check borrows the shared table Mvlezizlez, while the two
// tests on the second tab have datasets of their own and can stand side by side.
void MaintenancePage::buildChecks(QWidget* serials, QWidget* missing)
{
    Button222 = make<QPushButton>(serials, "Button222", QStringLiteral("Освежи"));
    ui::onClick(Button222, [this] { Button222Click(); });
    DBGrid127 = make<ui::DBGrid>(serials, "DBGrid127");
    DBGrid127->setReadOnly(true);
    DBGrid127->setDataSource(&m_goods.DMvlezizlez);
    // The field names do not describe the content here: the check stores document data and counts
    // in columns such as isize2, kizlez and ksaldo, so the captions are the guide to what a column
    // holds on this tab.
    DBGrid127->addColumns({{"grupa_opis", "Документ", 160},
                           {"isize2", "Број", 60},
                           {"itemno", "Артикал", 90},
                           {"opis_item", "Опис", 200},
                           {"kvlez", "Количина", 80, false, "#,##0.00"},
                           {"kizlez", "# sb1", 60, false, "#,##0"},
                           {"ksaldo", "# sb2", 60, false, "#,##0"}});
    DBGrid127->onDblClick = [this] { ui::guard([this] { DBGrid127DblClick(); }); };
    auto* sv = new QVBoxLayout(serials);
    sv->addWidget(Button222, 0, Qt::AlignLeft);
    sv->addWidget(DBGrid127, 1);

    Button154 = make<QPushButton>(missing, "Button154", QStringLiteral("Тест за непостоечки артикли"));
    Button191 = make<QPushButton>(missing, "Button191", QStringLiteral("Nepostoecki firmi vo finansii"));
    ui::onClick(Button154, [this] { Button154Click(); });
    ui::onClick(Button191, [this] { Button191Click(); });
    DBGrid87 = make<ui::DBGrid>(missing, "DBGrid87");
    DBGrid87->setReadOnly(true);
    DBGrid87->setDataSource(&m_dm.checks.DQtestParts);
    // One column is defined but hidden; it stays in the list and can be shown by changing its
    // visibility alone.
    DBGrid87->addColumns({{"itemno", "Арткал", 80},
                          {"mag", "Магацин", 50},
                          {"data", "Дата", 80},
                          {"dok_opis", "Документ", 130},
                          {"cbroj", "Број", 70},
                          {"fir_ime", "Фирма", 150},
                          {"mag2", "од во", 45},
                          ui::ColumnSpec{"nalog", "Книг. налог", 70}.setVisible(false),
                          {"vlez", "Кол. влез", 70, false, "#,##0.00"},
                          {"izlez", "Кол. излез", 70, false, "#,##0.00"},
                          {"cena", "Маг.цена", 80, false, "#,##0.00"},
                          {"dolguva", "Долгува", 90, false, "#,##0.00"},
                          {"pobaruva", "Побарува", 90, false, "#,##0.00"}});
    DBGrid87->onDblClick = [this] { ui::guard([this] { DBGrid87DblClick(); }); };
    DBGrid116 = make<ui::DBGrid>(missing, "DBGrid116");
    DBGrid116->setReadOnly(true);
    DBGrid116->setDataSource(&m_dm.checks.DQtestFirmi);
    DBGrid116->addColumns({{"firma", "Фирма", 60},
                           {"client", "Клиент", 50},
                           {"godina", "Година", 50},
                           {"nalog", "Налог", 70},
                           {"data", "Дата", 80},
                           {"opis", "Опис", 200},
                           {"dolguva", "Долгува", 90, false, "#,##0.00"},
                           {"pobaruva", "Побарува", 90, false, "#,##0.00"}});
    auto* mv = new QVBoxLayout(missing);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(Button154);
    buttons->addWidget(Button191);
    buttons->addStretch(1);
    mv->addLayout(buttons);
    mv->addWidget(new QLabel(QStringLiteral("Непостоечки артикли (!!!)"), missing));
    mv->addWidget(DBGrid87, 2);
    mv->addWidget(DBGrid116, 1);
}

// ---------------------------------------------------------------- shared

void MaintenancePage::status(const QString& t) { showStatusNow(m_vi.StatusBar1, t); }

// An empty message means there is nothing to tell, which lets the callers pass on the message of a
// result without testing it first.
void MaintenancePage::shown(const QString& message)
{
    if (!message.isEmpty())
        ui::dialogs().message(message);
}

// Tests the permission for whole documents and reports a refusal itself, in the status bar rather
// than in a dialog. Callers just return on false.
bool MaintenancePage::mayRun()
{
    if (m_shell.wholeDocument())
        return true;
    m_vi.StatusBar1->showMessage(QStringLiteral("Потребна е дозвола за корекција на цел документ"));
    return false;
}

// Reads a warehouse code and writes the converted, trimmed form back into the box, so the user
// sees exactly the code that is then looked up.
QString MaintenancePage::warehouseBox(QLineEdit* box)
{
    const QString mag = core::mb_en2(box->text()).trimmed();
    box->setText(mag);
    return mag;
}

// A code counts as known only within the current knig and client, so one that exists for another
// client is refused. An empty code returns false without a query.
bool MaintenancePage::knownWarehouse(const QString& mag)
{
    const data::Session s = m_shell.scope();
    return !mag.isEmpty() &&
           m_goods.connection()
                   .scalar(data::Sql("select count(*) from mag where (knig=?) and (client=?) and (mag=?)",
                                     {s.knig, s.client, mag}))
                   .toInt() > 0;
}

// ---------------------------------------------------------------- equalisations

void MaintenancePage::Button152Click()
{
    // The permission is asked first so that a refused user gets the status text; a missing
    // m_equalisations ends the command silently.
    if (!mayRun() || !m_equalisations)
        return;
    const QString source = warehouseBox(odmag5);
    const QString target = warehouseBox(vomag5);
    // The target is checked before the source, and the first unknown code ends the command; if
    // both are wrong, just the target is reported.
    for (const QString& mag : {target, source})
        if (!knownWarehouse(mag)) {
            shown(QStringLiteral("Нема магацин ") + mag);
            return;
        }
    // The outgoing page is brought forward after the checks have passed, so a refusal leaves the
    // user at the input boxes.
    m_vi.PG1->setCurrentIndex(goods::Tf_vi::PageOutgoing);
    // The tick is handed on as the permission to transfer even when the source warehouse lacks the
    // stock.
    shown(m_equalisations->fillNegatives(source, target, CheckBox65->isChecked()).message);
}

// Checks run in the order permission, date, warehouse, and the first failure ends the command; the
// date comes before the warehouse because it needs no query. A returned value also guarantees that
// m_equalisations exists, which is why the callers use it without a test of their own.
std::optional<std::pair<QString, QDate>> MaintenancePage::correctionTarget()
{
    if (!mayRun() || !m_equalisations)
        return std::nullopt;
    const QString target = warehouseBox(vomag5);
    const QDate upTo = core::parseDate(MaskEdit9->text().trimmed());
    if (!upTo.isValid()) {
        shown(QStringLiteral("Невалиден датум !"));
        return std::nullopt;
    }
    if (!knownWarehouse(target)) {
        shown(QStringLiteral("Нема магацин ") + target);
        return std::nullopt;
    }
    return std::pair{target, upTo};
}

void MaintenancePage::Button246Click()
{
    const auto t = correctionTarget();
    if (!t)
        return;
    // Shows the incoming page before the correction runs, since that is the side this command
    // works on.
    m_vi.PG1->setCurrentIndex(goods::Tf_vi::PageIncoming);
    shown(m_equalisations->correctToIncomingPrices(t->first, t->second, Equalisations::Side::Incoming).message);
}

void MaintenancePage::Button253Click()
{
    // The permission is tested here as well, because a refused user must leave before the totals
    // step at the end. mayRun is called just for its message. A wrong date or an unknown
    // warehouse, by contrast, skips the correction but still reaches that step.
    if (!m_shell.wholeDocument()) {
        mayRun();
        return;
    }
    if (const auto t = correctionTarget()) {
        m_vi.PG1->setCurrentIndex(goods::Tf_vi::PageOutgoing);
        shown(m_equalisations->correctToIncomingPrices(t->first, t->second, Equalisations::Side::Outgoing).message);
    }
    // The outgoing header's totals, whether a document was made or not.
    if (auto* outgoing = m_vi.findChild<sales::OutgoingTab*>())
        outgoing->iz_ap_total();
}

// Works on the same warehouse and end date as the two price corrections, but calls the routine for
// values left on zero quantity, with no choice of side.
void MaintenancePage::Button45Click()
{
    const auto t = correctionTarget();
    if (!t)
        return;
    m_vi.PG1->setCurrentIndex(goods::Tf_vi::PageIncoming);
    shown(m_equalisations->clearValuesWithoutQuantity(t->first, t->second).message);
}

// ---------------------------------------------------------------- card exports

void MaintenancePage::Button274Click()
{
    // The export has no inputs of its own: without the reviews page, or when that page yields no
    // filter, it ends before a workbook is created.
    auto* reviews = StockReviewsPage::of(m_vi);
    if (!reviews)
        return;
    const std::optional<StockListFilter> f = reviews->filter();
    if (!f)
        return;
    status(QStringLiteral("Експорт во ексцел фајл"));
    const data::Session s = m_shell.scope();
    office::Workbook book;
    office::Sheet& sheet = book.sheet(1);
    writeCardsHeading(sheet, f->mag, [](const QString& t) { return translated(t); });
    // The PDF export builds its list with the same call, so for the same filter both exports cover
    // the same items in the same order.
    const std::vector<StockListItem> items = cardItems(m_reports, m_goods, s, f->mag, f->d1, f->d2, f->bySummaryName);
    // This timer hides the member function shown() inside the method, so messages cannot be sent
    // through that function here.
    QElapsedTimer shown;
    shown.start();
    writeWarehouseCards(sheet, 5, m_goods.connection(), s, f->mag, f->d1, f->d2, items, [this, &shown](const StockListItem& it) {
        // Limits the status updates to one per 100 ms: items reported after 30 and 60 ms are
        // passed over, one at 110 ms is displayed and restarts the clock. A long list is thus not
        // slowed by repainting for every item.
        if (shown.elapsed() < 100)
            return;
        shown.restart();
        status(it.itemno);
    });
    // The last item is left current with its code on the clipboard, as
    // making each item current in turn leaves it.
    if (!items.empty())
        m_vi.set_itemno(items.back().itemno);
    // The file is saved after all cards are written, and its full path is left in the status bar
    // as the result.
    const QString path = book.saveToTemp(cardsWorkbookName(f->mag));
    m_vi.StatusBar1->showMessage(path);
}

void MaintenancePage::Button228Click()
{
    auto* reviews = StockReviewsPage::of(m_vi);
    // The report module is dereferenced inside the loop, so its presence is settled before any
    // folder or file is touched.
    if (!reviews || !ledger::f_reps)
        return;
    const std::optional<StockListFilter> f = reviews->filter();
    if (!f)
        return;
    const data::Session s = m_shell.scope();
    const QString clientName =
        m_goods.connection()
            .scalar(data::Sql("select cl_ime from clients where (knig=?) and (client=?)", {s.knig, s.client}))
            .toString();
    const QString folder = cardsFolder(s, clientName);
    CardPrintHeader h;
    // Period and warehouse are the same on all cards and are set once; the item fields of h are
    // overwritten on each pass.
    h.opis1 = reviews->ME1->text() + QStringLiteral("  ") + reviews->ME2->text();
    // The code comes from the filter and the description from the current row of Qmag, so the two
    // belong together only while Qmag stands on the filtered warehouse.
    h.magacin = f->mag + QStringLiteral(" - ") + text(m_goods.Qmag, "mag_opis");
    const std::vector<StockListItem> items = cardItems(m_reports, m_goods, s, f->mag, f->d1, f->d2, f->bySummaryName);
    for (const StockListItem& it : items) {
        status(it.itemno);
        // Reopens the card object of the stock card page for each item, and the report reads it
        // straight afterwards, so the opening must come first. When the loop ends, that page's
        // card holds the last item, which set_itemno then makes current in the window.
        m_card.card.open(s, f->mag, it.itemno, s.godina, f->d1, f->d2);
        h.itemno = it.itemno;
        h.opis_item = it.opis_item;
        h.em = it.em;
        // One file per item, named from warehouse and item code, all in the same client folder.
        report::exportPdf(stockCardReport(m_goods.connection(), s, *ledger::f_reps, m_card.card, h),
                          office::pathUnder(folder, cardPdfName(f->mag, it.itemno)));
    }
    if (!items.empty())
        m_vi.set_itemno(items.back().itemno);
    m_vi.StatusBar1->showMessage(folder);
    // The folder is opened even when the item list was empty.
    office::Desktop::instance().openFolder(folder);
}

void MaintenancePage::Button166Click()
{
    // The detailed card follows the rows now current in the warehouse and item lists, not the
    // filter of the reviews page.
    const QString mag = text(m_goods.Qmag, "mag").trimmed();
    const QString itemno = text(m_goods.Qparts, "itemno");
    m_dm.detailed.open(m_shell.scope(), mag, itemno);
    // The totals belong to the card opened just above, so they are read after open().
    m_vi.StatusBar1->showMessage(detailedCardStatus(m_dm.detailed.totals()));
}

// ---------------------------------------------------------------- tenders

void MaintenancePage::Button248Click()
{
    // The grid is detached while the table is refilled, so it does not follow the intermediate
    // states, and attached again afterwards.
    DBGrid133->setDataSource(nullptr);
    m_dm.tenders.refresh(m_shell.scope(), Edit49->text(), CheckBox78->isChecked(), CheckBox77->isChecked());
    DBGrid133->setDataSource(&m_dm.tenders.DMpro2);
    DBGrid133->viewport()->update();
}

void MaintenancePage::DBGrid133CellClick()
{
    // Selecting a tender passes its firm to the window, loads its deliveries and then has the
    // window prepare the balance. Both lower grids are repainted last, once the data is in place.
    data::MemTable& t = m_dm.tenders.Mpro2;
    if (!hasRows(t))
        return;
    const QString orderno = text(t, "orderno");
    m_vi.postavi_firma(F(t, "firma")->asInteger());
    m_dm.tenders.openDeliveries(m_shell.scope(), CheckBox78->isChecked(), orderno);
    m_vi.Sredi_tender(orderno);
    DBGrid134->viewport()->update();
    DBGrid135->viewport()->update();
}

void MaintenancePage::DBGrid133TitleClick()
{
    // Toggles between two heights: 245 becomes 460, and any other height goes back to 245. raise()
    // keeps the enlarged grid above the neighbours it may cover.
    DBGrid133->setFixedHeight(DBGrid133->height() == 245 ? 460 : 245);
    DBGrid133->raise();
}

void MaintenancePage::DBGrid134DblClick()
{
    data::Query& q = m_dm.tenders.Qpriisp_tender;
    if (!hasRows(q))
        return;
    const QString dok = text(q, "dok");
    // Document kinds "prd" and "povd" give 1, the incoming side, and all other kinds give 2, the
    // outgoing side; the same two numbers select the tab in DBGrid127DblClick.
    const int vid = (dok == u"prd" || dok == u"povd") ? 1 : 2;
    m_vi.postavi_dokument(vid, text(q, "mag"), dok, F(q, "iddok1")->asLargeInt(), 0);
}

void MaintenancePage::Button251Click()
{
    data::MemTable& t = m_dm.tenders.Mpro2;
    if (!hasRows(t) || !ledger::f_reps)
        return;
    m_vi.postavi_firma(F(t, "firma")->asInteger());
    // The report takes the balance and the deliveries as they stand in their tables, so the
    // tender's row has to be clicked before printing for them to match the header row.
    ledger::f_reps->showPreview(tenderReport(m_goods.connection(), m_shell.scope(), *ledger::f_reps, t,
                                             m_goods.Mvlezizlez, m_dm.tenders.Qpriisp_tender),
                                QStringLiteral("frxRTender"));
}

// ---------------------------------------------------------------- checks

void MaintenancePage::Button222Click()
{
    // The warehouse typed on the analysis page has priority. When that page is absent or its code
    // is empty or unknown, the current row of the warehouse list is used, without a message.
    QString mag;
    if (AnalysisPage* analysis = AnalysisPage::of(m_vi))
        mag = core::mb_en2(analysis->Edit35->text()).trimmed();
    if (!knownWarehouse(mag))
        mag = text(m_goods.Qmag, "mag").trimmed();
    // The check writes its rows into the shared table and returns a number, which is shown as the
    // result.
    const int n = m_dm.checks.serialCheck(m_shell.scope(), mag, m_goods.Mvlezizlez);
    DBGrid127->viewport()->update();
    m_vi.StatusBar1->showMessage(QString::number(n));
}

void MaintenancePage::DBGrid127DblClick()
{
    data::MemTable& rows = m_goods.Mvlezizlez;
    if (!hasRows(rows))
        return;
    // An empty or non-numeric text converts to 0, so such a row is dropped by the next test just
    // like any other unexpected number.
    const int vid = text(rows, "isize16").toInt();
    if (vid != 1 && vid != 2)
        return;
    // The arguments follow the order used for tender deliveries, so isize1 carries the warehouse,
    // grp the document kind and isize3 the document's number in the database.
    m_vi.postavi_dokument(vid, text(rows, "isize1"), text(rows, "grp"), text(rows, "isize3").toLongLong(),
                          text(rows, "isize4").toLongLong());
    // Runs after the document was selected, so the serial number tab that opens belongs to that
    // document: 1 leads to TabSheet2, 2 to TabSheet3.
    showSubTab(vid == 1 ? m_vi.TabSheet2 : m_vi.TabSheet3, QStringLiteral("Сериски бр."));
}

void MaintenancePage::Button154Click() { m_dm.checks.openMissingItems(m_shell.scope()); }

void MaintenancePage::Button191Click()
{
    // The test compares against the clients module's list; when that module was not supplied, the
    // button does nothing.
    if (m_parts.clients)
        m_dm.checks.openMissingPartners(m_shell.scope(), m_parts.clients->Qclients);
}

void MaintenancePage::DBGrid87DblClick() { m_goods.najdi_dokument(m_dm.checks.QtestParts); }

} // namespace kovra::stockreports
