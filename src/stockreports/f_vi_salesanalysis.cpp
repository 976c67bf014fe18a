/*
 * Adds four tabs to the analysis page: sales, purchases, a monthly workbook and the value of a
 * warehouse over time. For the first two, salesFilter() joins the period, the current scope and
 * the ticked side lists into one filter, which a refresh stores in m_filter; details and workbooks
 * then use the stored copy, so they agree with the lists last computed. Both tabs share that copy,
 * so refreshing one replaces the filter of the other. The other two tabs work on the current
 * warehouse and may convert with the fixed euro rate.
 */
#include "stockreports/f_vi_salesanalysis.h"

#include "core/eurorate.h"
#include "core/paths.h"
#include "data/schema.h"
#include "data/sql.h"
#include "core/text.h"
#include "data/fields.h"
#include "goods/dm1_goods.h"
#include "goods/f_vi.h"
#include "goods/items/f_parts.h"
#include "goods/items/items.h"
#include "ledger/reports/reps.h"
#include "shell/dm1shell.h"
#include "stockreports/analysis.h"
#include "stockreports/f_vi_analysis.h"
#include "stockreports/monthlysales.h"
#include "stockreports/pagewidgets.h"
#include "stockreports/printouts.h"
#include "stockreports/warehousevalue.h"
#include "ui/chartview.h"
#include "ui/commandlabel.h"
#include "ui/dialogs.h"
#include "ui/form.h"

#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace kovra::stockreports {

using core::Currency;
using data::F;
using data::text;

namespace {

// Set as object name in the constructor and used by of() for the lookup; both must use the same
// text.
const char* const kPageName = "SalesAnalysisPage";

// Shift and a mouse release copy the grid.
void copyOnShift(ui::DBGrid* grid)
{
    // The handler is stored in the grid it captures, so the pointer cannot outlive its target.
    grid->onMouseUp = [grid](QMouseEvent* e) {
        if (e->modifiers() & Qt::ShiftModifier)
            grid->copyToClipboard();
    };
}

// All grids of this page come from here, which makes them read-only and gives them the copy
// function. The list pages later declare a local variable named grid, so there the grids have to
// be created before it.
ui::DBGrid* grid(QWidget* page, const char* name, data::DataSource* source, std::initializer_list<ui::ColumnSpec> cols)
{
    auto* g = make<ui::DBGrid>(page, name);
    g->setReadOnly(true);
    g->setDataSource(source);
    g->addColumns(cols);
    copyOnShift(g);
    return g;
}

// The current row's text of a side list that is ticked and open.
std::optional<QString> choice(const QCheckBox* box, data::MemTable& list, const char* field)
{
    // No value means no restriction. That is different from a row whose text is empty: a ticked
    // list standing on such a row returns an empty string and does restrict.
    if (!box->isChecked() || !list.isActive() || list.isEmpty())
        return std::nullopt;
    return text(list, field);
}

} // namespace

// The page is a child of the window, while its tabs live in the analysis page's PageControl, which
// must therefore exist already. The tables in lists are created on the goods connection before any
// grid is bound to them.
SalesAnalysisPage::SalesAnalysisPage(AnalysisPage& analysis, goods::Tf_vi& vi, goods::Dm1Goods& goods,
                                     shell::Dm1Shell& shell)
    : QObject(&vi), lists(goods.connection()), m_analysis(analysis), m_vi(vi), m_goods(goods), m_shell(shell)
{
    setObjectName(QString::fromLatin1(kPageName));
    auto* sales = make<QWidget>(analysis.PageControl, "TabSheetProdazba");
    sales->setToolTip(QStringLiteral("  Продажба на артикли"));
    analysis.PageControl->addTab(sales, QStringLiteral("Продажба"));
    buildSales(sales);
    auto* purchases = make<QWidget>(analysis.PageControl, "TabSheetNabavka");
    purchases->setToolTip(QStringLiteral("  Набавка на артикли"));
    analysis.PageControl->addTab(purchases, QStringLiteral("Набавка"));
    buildPurchases(purchases);
    auto* monthly = make<QWidget>(analysis.PageControl, "TabSheetMesecno");
    monthly->setToolTip(QStringLiteral("Анализа на месечни продажби по артикли, брендови и величини "));
    analysis.PageControl->addTab(monthly, QStringLiteral("Месечно"));
    buildMonthly(monthly);
    auto* value = make<QWidget>(analysis.PageControl, "TabSheetTop40");
    value->setToolTip(QStringLiteral("Временски промени на вредноста на магацинот"));
    analysis.PageControl->addTab(value, QStringLiteral("Топ 40"));
    buildValue(value);
}

// Null when the page was not created on this window; just its direct children are searched, as the
// constructor parents the object there.
SalesAnalysisPage* SalesAnalysisPage::of(goods::Tf_vi& vi)
{
    return vi.findChild<SalesAnalysisPage*>(QString::fromLatin1(kPageName), Qt::FindDirectChildrenOnly);
}

void SalesAnalysisPage::status(const QString& t) { showStatusNow(m_vi.StatusBar1, t); }

// ------------------------------------------------------------------ sales

void SalesAnalysisPage::buildSales(QWidget* page)
{
    auto box = [page](const char* name, const char* caption, bool ticked) {
        auto* c = make<QCheckBox>(page, name, QString::fromUtf8(caption));
        c->setChecked(ticked);
        return c;
    };
    // These five boxes choose the document kinds. They have no handler, so a change takes effect
    // with the next refresh; the first four are ticked at the start.
    CheckBox51 = box("CheckBox51", "Испратници", true);
    CheckBox52 = box("CheckBox52", "Извоз", true);
    CheckBox53 = box("CheckBox53", "Готовински", true);
    CheckBox54 = box("CheckBox54", "Останати", true);
    CheckBox92 = box("CheckBox92", "Реверси", false);
    CheckBox57 = box("CheckBox57", "Сите фирми", false);
    CheckBox81 = box("CheckBox81", "комерцијал.", false);
    CheckBox82 = box("CheckBox82", "реони", false);
    CheckBox107 = box("CheckBox107", "Место", false);
    CheckBox84 = box("CheckBox84", "деловни един.", false);
    CheckBox104 = box("CheckBox104", "По цена", false);
    // clicked reacts to the user alone, unlike toggled, so a tick set by code does not start a
    // calculation.
    connect(CheckBox57, &QCheckBox::clicked, this, [this] { ui::guard([this] { Button157Click(); }); });
    connect(CheckBox81, &QCheckBox::clicked, this, [this] { ui::guard([this] { CheckBox81Click(); }); });
    connect(CheckBox82, &QCheckBox::clicked, this, [this] { ui::guard([this] { CheckBox82Click(); }); });
    connect(CheckBox107, &QCheckBox::clicked, this, [this] { ui::guard([this] { CheckBox107Click(); }); });
    connect(CheckBox84, &QCheckBox::clicked, this, [this] { ui::guard([this] { CheckBox84Click(); }); });
    Button157 = make<QPushButton>(page, "Button157", QStringLiteral("Рефреш"));
    ui::onClick(Button157, [this] { Button157Click(); });
    Button158 = make<QPushButton>(page, "Button158", QStringLiteral("Печати листа"));
    ui::onClick(Button158, [this] { Button158Click(); });
    // The label serves as a command: its second argument names the workbook, and a click runs the
    // export.
    Label469 = ui::asCommand(make<ui::ClickLabel>(page, "Label469", QStringLiteral("Excel")),
                             QStringLiteral("Kovra_Analiza Prodazba.xlsx"), [this] { ui::guard([this] { Label469Click(); }); });

    DBGrid89 = grid(page, "DBGrid89", &lists.DMizlezni_fir,
                    {{"fir_ime", "Купувач", 200},
                     {"fir_mesto", "Место", 90},
                     {"dolguva_f", "Износ", 90, false, "#,##0.00"},
                     {"Obvrska", "Обврска", 90, false, "#,##0.00"},
                     {"kmc_ime", "Комерц.", 90},
                     {"fir_reon", "реон", 70}});
    // Selecting a buyer reloads the two detail grids, so this grid is the master of the page.
    DBGrid89->onCellClick = [this](int) { ui::guard([this] { DBGrid89CellClick(); }); };
    DBGrid90 = grid(page, "DBGrid90", &lists.DMizlezni_mat,
                    {{"itemno", "Код", 70},
                     {"opis_item", "Артикал", 200},
                     {"em", "ем", 35},
                     {"kol", "Количина", 70, false, "#,##0.00"},
                     {"cena", "Цена", 80, false, "#,##0.0000"},
                     {"iznos", "Износ", 90, false, "#,##0.00"},
                     {"razlika", "Разлика", 80, false, "#,##0.00"},
                     {"dok_opis", "Документ", 90},
                     {"grp", "Група", 50},
                     {"grupa_opis", "Група опис", 110}});
    DBGrid90->onCellClick = [this](int) { ui::guard([this] { DBGrid90CellClick(); }); };
    DBGrid140 = grid(page, "DBGrid140", &lists.DMizlezni_doks,
                     {{"data", "Дата", 70, false, "dd-MM-yy"},
                      {"mag", "Маг", 40},
                      {"dok_opis", "Документ", 90},
                      {"broj", "Број", 50},
                      {"faktura", "Фактура", 80},
                      {"fir_ime", "Фирма", 160},
                      {"fir_mesto", "Место", 80},
                      {"fir_reon", "Реон", 60},
                      {"kmc_ime", "Комерцијалист", 90},
                      {"dolguva_f", "Износ", 90, false, "#,##0.00"},
                      {"datafak", "Забелеска", 120}});
    DBGrid128 = grid(page, "DBGrid128", &lists.DMizlezni_komc,
                     {{"kmc_ime", "Комерцијалист", 130}, {"dolguva_f", "Реализација", 90, false, "#,##0"}});
    DBGrid139 = grid(page, "DBGrid139", &lists.DMizlezni_reon,
                     {{"fir_reon", "Реон", 130}, {"dolguva_f", "Реализација", 90, false, "#,##0"}});
    DBGrid153 = grid(page, "DBGrid153", &lists.DMizlezni_mesto,
                     {{"fir_mesto", "Место", 130}, {"dolguva_f", "Реализација", 90, false, "#,##0"}});
    DBGrid143 = grid(page, "DBGrid143", &lists.DMizlezni_ded,
                     {{"firdel", "#", 35}, {"firdel_opis", "Деловна единица", 130},
                      {"dolguva_f", "Реализација", 90, false, "#,##0"}});
    // In these three lists the current row is itself part of the filter, so a click recomputes
    // everything, buyers included. g is captured by value because the loop variable is gone when
    // the click comes.
    for (ui::DBGrid* g : {DBGrid128, DBGrid139, DBGrid153})
        g->onCellClick = [this, g](int) {
            ui::guard([this, g] {
                g->raise();
                Button157Click();
            });
        };
    // The units list behaves differently: a click narrows the items and documents of the current
    // buyer and leaves the buyers list alone.
    DBGrid143->onCellClick = [this](int) { ui::guard([this] { DBGrid143CellClick(); }); };
    // The side lists stay hidden until their box is ticked; sideList() and CheckBox84Click show
    // them.
    for (ui::DBGrid* g : {DBGrid128, DBGrid139, DBGrid153, DBGrid143})
        g->hide();

    // From here on this variable hides the helper function of the same name, so further grids must
    // be created above this line.
    auto* grid = new QGridLayout(page);
    auto* boxes = new QHBoxLayout;
    for (QWidget* w : std::initializer_list<QWidget*>{CheckBox51, CheckBox52, CheckBox53, CheckBox54, CheckBox92,
                                                      CheckBox57, CheckBox104, Button157, Button158, Label469})
        boxes->addWidget(w);
    boxes->addStretch(1);
    grid->addLayout(boxes, 0, 0, 1, 2);
    auto* side = new QVBoxLayout;
    // Box and list alternate, so a list opens directly under the box that controls it.
    for (QWidget* w : std::initializer_list<QWidget*>{CheckBox81, DBGrid128, CheckBox82, DBGrid139, CheckBox107,
                                                      DBGrid153, CheckBox84, DBGrid143})
        side->addWidget(w);
    side->addStretch(1);
    grid->addLayout(side, 1, 0, 2, 1);
    grid->addWidget(DBGrid89, 1, 1);
    auto* details = new QHBoxLayout;
    details->addWidget(DBGrid90, 3);
    details->addWidget(DBGrid140, 2);
    grid->addLayout(details, 2, 1);
    grid->setColumnStretch(1, 1);
    grid->setRowStretch(1, 1);
    grid->setRowStretch(2, 1);
}

// Builds a fresh filter from what the controls say now and changes nothing itself. Without a valid
// range from the analysis page there is no filter, and the callers stop.
std::optional<SalesFilter> SalesAnalysisPage::salesFilter()
{
    const std::optional<goods::InvoiceRange> r = m_analysis.range();
    if (!r)
        return std::nullopt;
    const data::Session& s = m_shell.scope();
    SalesFilter f;
    f.kcg = s.kcg();
    f.kn_pgr = s.kn_pgr();
    f.knig = s.knig;
    f.mag1 = r->mag1;
    f.mag2 = r->mag2;
    f.d1 = r->d1;
    f.d2 = r->d2;
    f.kinds = salesKinds(CheckBox51->isChecked(), CheckBox52->isChecked(), CheckBox53->isChecked(),
                         CheckBox54->isChecked(), CheckBox92->isChecked());
    // A side list contributes the text of its current row, and only when it is ticked, open and
    // not empty.
    f.kmc = choice(CheckBox81, lists.Mizlezni_komc, "kmc_id");
    f.reon = choice(CheckBox82, lists.Mizlezni_reon, "fir_reon");
    // The region takes precedence over the place: with both boxes ticked and a region selected,
    // the place is not read and mesto stays without a value.
    if (!f.reon)
        f.mesto = choice(CheckBox107, lists.Mizlezni_mesto, "fir_mesto");
    f.firdel = choice(CheckBox84, lists.Mizlezni_ded, "firdel");
    f.byPrice = CheckBox104->isChecked();
    f.allFirms = CheckBox57->isChecked();
    return f;
}

void SalesAnalysisPage::Button157Click()
{
    const std::optional<SalesFilter> f = salesFilter();
    if (!f)
        return;
    // Stored before the lists are opened, because openBuyerDetail() and later clicks read m_filter
    // instead of the controls.
    m_filter = *f;
    status(QStringLiteral("Се пресметува..."));
    // The buyers come first, as the details need the current buyer from that list.
    lists.openBuyers(m_filter);
    openBuyerDetail();
    status(QString::number(lists.Mizlezni_fir.recordCount()));
}

void SalesAnalysisPage::openBuyerDetail()
{
    // With no buyers an empty code is passed and both detail lists are still reopened, so they go
    // through the same path as for a real buyer.
    const QString cfirma = lists.Mizlezni_fir.isEmpty() ? QString() : text(lists.Mizlezni_fir, "cfirma");
    lists.openItems(m_filter, cfirma);
    lists.openDocuments(m_filter, cfirma);
    for (ui::DBGrid* g : {DBGrid89, DBGrid90, DBGrid140})
        g->viewport()->update();
}

// Common handler of three side boxes; open names the loader of the list in question. When
// unticked, the list is hidden and choice() stops returning its row, so the refresh at the end
// removes the restriction.
void SalesAnalysisPage::sideList(QCheckBox* box, ui::DBGrid* g, int height,
                                 void (SalesAnalysis::*open)(const SalesFilter&))
{
    g->setVisible(box->isChecked());
    g->setFixedHeight(height);
    if (box->isChecked()) {
        // Without a valid range the method ends here, before the refresh, and the results on
        // screen stay.
        const std::optional<SalesFilter> f = salesFilter();
        if (!f)
            return;
        (lists.*open)(*f);
        g->raise();
    }
    // The refresh must follow the loading: the new list's current row is already part of the
    // filter, so ticking the box narrows the buyers at once, before a row is clicked.
    Button157Click();
}

void SalesAnalysisPage::CheckBox81Click() { sideList(CheckBox81, DBGrid128, 152, &SalesAnalysis::openSalesmen); }
void SalesAnalysisPage::CheckBox82Click() { sideList(CheckBox82, DBGrid139, 163, &SalesAnalysis::openRegions); }
void SalesAnalysisPage::CheckBox107Click() { sideList(CheckBox107, DBGrid153, 163, &SalesAnalysis::openPlaces); }

void SalesAnalysisPage::CheckBox84Click()
{
    // Units belong to one buyer, so this box does not use sideList(). Unticking hides the list and
    // leaves the results as they are until the next refresh.
    DBGrid143->setFixedHeight(163);
    DBGrid143->setVisible(CheckBox84->isChecked());
    DBGrid143->raise();
    postavi_delovniedinici();
}

// Loads the units of the current buyer and recomputes the page without losing that buyer.
void SalesAnalysisPage::postavi_delovniedinici()
{
    data::MemTable& buyers = lists.Mizlezni_fir;
    // Read before the refresh below, which reloads the buyers and may leave another row current; 0
    // stands for no buyer.
    const int firma = buyers.isActive() && !buyers.isEmpty() ? F(buyers, "firma")->asInteger() : 0;
    // DBGrid89CellClick calls this on each click, so the method ends here when the units are not
    // wanted.
    if (!CheckBox84->isChecked())
        return;
    const std::optional<SalesFilter> f = salesFilter();
    if (!f)
        return;
    lists.openUnits(*f, firma);
    DBGrid143->viewport()->update();
    DBGrid143->raise();
    Button157Click();
    // Goes back to the remembered buyer and loads his details again, because the refresh loaded
    // them for whichever row was current then. If the buyer is no longer listed, the refresh's own
    // result stands.
    if (buyers.locate(QStringLiteral("firma"), firma))
        openBuyerDetail();
}

void SalesAnalysisPage::DBGrid89CellClick()
{
    data::MemTable& buyers = lists.Mizlezni_fir;
    if (!buyers.isActive() || buyers.isEmpty())
        return;
    // The details come from the stored filter. The window's firm is set next, and the units last,
    // since with the box ticked that step reloads the whole page and returns to this buyer.
    openBuyerDetail();
    m_vi.postavi_firma(F(buyers, "firma")->asInteger());
    postavi_delovniedinici();
}

void SalesAnalysisPage::DBGrid90CellClick()
{
    data::MemTable& items = lists.Mizlezni_mat;
    // Makes the clicked item the window's current one; an unopened or empty list is ignored.
    if (items.isActive() && !items.isEmpty())
        m_vi.postaviPart(text(items, "itemno"));
}

void SalesAnalysisPage::DBGrid143CellClick()
{
    data::MemTable& units = lists.Mizlezni_ded;
    if (!units.isActive() || units.isEmpty())
        return;
    // The unit is written straight into the stored filter, so a workbook exported afterwards is
    // limited to it as well. The next refresh builds the filter anew.
    m_filter.firdel = text(units, "firdel");
    const QString cfirma = lists.Mizlezni_fir.isEmpty() ? QString() : text(lists.Mizlezni_fir, "cfirma");
    lists.openItems(m_filter, cfirma);
    lists.openDocuments(m_filter, cfirma);
    DBGrid90->viewport()->update();
    DBGrid140->viewport()->update();
}

// Used for both sales and purchases; layout selects the report and also names the preview. Without
// the report module nothing is printed. The period is taken from the analysis boxes as they read
// now, while the rows come from the last refresh.
void SalesAnalysisPage::printItems(const char* layout, data::Dataset& rows, const QString& name,
                                   const QString& place, const QString& opis4)
{
    if (!ledger::f_reps)
        return;
    const AnalysisBoxes b = m_analysis.boxes();
    ledger::f_reps->showPreview(partnerItemsReport(m_goods.connection(), m_shell.scope(), *ledger::f_reps, layout,
                                                   rows, {name, place, b.maskEdit1 + QStringLiteral("   ") + b.maskEdit2,
                                                          opis4}),
                                QString::fromLatin1(layout));
}

void SalesAnalysisPage::Button158Click()
{
    data::MemTable& buyers = lists.Mizlezni_fir;
    if (!buyers.isActive() || buyers.isEmpty())
        return;
    // The printed buyer is first made the window's current firm, as a click on his row would do.
    m_vi.postavi_firma(F(buyers, "firma")->asInteger());
    // One line holds one restriction, and later tests overwrite earlier ones: with a salesman and
    // a unit both ticked, the unit's name is printed. The names are used here, where the filter
    // uses kmc_id and firdel.
    QString opis4;
    if (const auto kmc = choice(CheckBox81, lists.Mizlezni_komc, "kmc_ime"))
        opis4 = *kmc;
    if (const auto reon = choice(CheckBox82, lists.Mizlezni_reon, "fir_reon"))
        opis4 = *reon;
    if (const auto unit = choice(CheckBox84, lists.Mizlezni_ded, "firdel_opis"))
        opis4 = *unit;
    printItems("frxRQizlezni_mat", lists.Mizlezni_mat, text(buyers, "fir_ime"), text(buyers, "fir_mesto"), opis4);
}

void SalesAnalysisPage::Label469Click()
{
    // The document kinds double as the sign that a filter was stored, since a default filter has
    // none.
    if (m_filter.kinds.isEmpty())   // no "Рефреш" yet
        return;
    status(QStringLiteral("Експорт во ексцел фајл"));
    const AnalysisBoxes b = m_analysis.boxes();
    // The rows follow the stored filter, but the two period texts are read from the boxes at this
    // moment. The returned text goes to the status bar.
    status(lists.salesWorkbook(m_filter, b.maskEdit1, b.maskEdit2, translated));
}

// ------------------------------------------------------------------ purchases

void SalesAnalysisPage::buildPurchases(QWidget* page)
{
    Button155 = make<QPushButton>(page, "Button155", QStringLiteral("Рефреш"));
    ui::onClick(Button155, [this] { Button155Click(); });
    Button156 = make<QPushButton>(page, "Button156", QStringLiteral("Печати листа"));
    ui::onClick(Button156, [this] { Button156Click(); });
    Label471 = ui::asCommand(make<ui::ClickLabel>(page, "Label471", QStringLiteral("Excel")),
                             QStringLiteral("Kovra_Analiza Nabavka.xlsx"), [this] { ui::guard([this] { Label471Click(); }); });
    Label491 = ui::asCommand(make<ui::ClickLabel>(page, "Label491", QStringLiteral("Стави ги артиклите во група")),
                             QString(), [this] { ui::guard([this] { Label491Click(); }); });
    // Holds the group code for the label beside it, which puts the listed items into that group.
    Edit81 = make<QLineEdit>(page, "Edit81");
    Edit81->setMaximumWidth(60);
    DBGrid86 = grid(page, "DBGrid86", &lists.DMvlezni_fir,
                    {{"fir_ime", "Добавувач", 220}, {"fir_mesto", "Место", 100},
                     {"pobaruva_f", "Износ", 100, false, "#,##0"}});
    // Works like the buyers grid on the sales tab: the selected supplier determines the items in
    // the grid beside it.
    DBGrid86->onCellClick = [this](int) { ui::guard([this] { DBGrid86CellClick(); }); };
    DBGrid88 = grid(page, "DBGrid88", &lists.DMvlezni_mat,
                    {{"itemno", "Код", 70},
                     {"opis_item", "Артикал", 220},
                     {"em", "ем", 35},
                     {"kol", "Количина", 80, false, "#,##0.00"},
                     {"cena", "Цена", 80, false, "#,##0.00"},
                     {"iznos", "Износ", 90, false, "#,##0"}});
    DBGrid88->onCellClick = [this](int) { ui::guard([this] { DBGrid88CellClick(); }); };

    auto* column = new QVBoxLayout(page);
    auto* head = new QHBoxLayout;
    for (QWidget* w : std::initializer_list<QWidget*>{Button155, Button156, Label471})
        head->addWidget(w);
    head->addStretch(1);
    head->addWidget(Label491);
    head->addWidget(Edit81);
    column->addLayout(head);
    auto* grids = new QHBoxLayout;
    grids->addWidget(DBGrid86, 2);
    grids->addWidget(DBGrid88, 3);
    column->addLayout(grids, 1);
}

void SalesAnalysisPage::Button155Click()
{
    // The filter is built by the same method as for sales, so boxes and side lists on the sales
    // tab have their say here too.
    const std::optional<SalesFilter> f = salesFilter();
    if (!f)
        return;
    m_filter = *f;
    lists.openSuppliers(m_filter);
    // Calling the click handler loads the items of the supplier that is current after the reload.
    DBGrid86CellClick();
}

void SalesAnalysisPage::DBGrid86CellClick()
{
    data::MemTable& suppliers = lists.Mvlezni_fir;
    if (!suppliers.isActive())
        return;
    // An empty supplier list gives 0. The items are still reloaded with it, but the window's firm
    // is left alone, which is why the last test asks for a number above 0.
    const int firma = suppliers.isEmpty() ? 0 : F(suppliers, "firma")->asInteger();
    lists.openSupplierItems(m_filter, firma);
    DBGrid86->viewport()->update();
    DBGrid88->viewport()->update();
    if (firma > 0)
        m_vi.postavi_firma(firma);
}

void SalesAnalysisPage::DBGrid88CellClick()
{
    data::MemTable& items = lists.Mvlezni_mat;
    // Same link to the window as in the sales items, here for the purchased item.
    if (items.isActive() && !items.isEmpty())
        m_vi.postaviPart(text(items, "itemno"));
}

void SalesAnalysisPage::Button156Click()
{
    data::MemTable& suppliers = lists.Mvlezni_fir;
    if (!suppliers.isActive() || suppliers.isEmpty())
        return;
    m_vi.postavi_firma(F(suppliers, "firma")->asInteger());
    // The last text is empty because the purchase print names no salesman, region or unit.
    printItems("frxRQvlezni_mat", lists.Mvlezni_mat, text(suppliers, "fir_ime"), text(suppliers, "fir_mesto"),
               QString());
}

void SalesAnalysisPage::Label471Click()
{
    // The filter is shared, so a refresh on the sales tab satisfies this test too.
    if (m_filter.kinds.isEmpty())   // no "Рефреш" yet
        return;
    status(QStringLiteral("Експорт во ексцел фајл"));
    const AnalysisBoxes b = m_analysis.boxes();
    status(lists.purchaseWorkbook(m_filter, b.maskEdit1, b.maskEdit2, translated));
}

// Puts all items now listed for the current supplier into the group typed in Edit81, then reloads
// the list.
void SalesAnalysisPage::Label491Click()
{
    // The item form's switches that permit changing and adding items.
    const goods::ItemSwitches sw{true, true};
    // The item form may not have been created. If it exists, its two boxes are ticked to agree
    // with the switches passed below, and they stay ticked afterwards.
    if (goods::f_parts) {
        goods::f_parts->CheckBox1->setChecked(true);
        goods::f_parts->CheckBox2->setChecked(true);
    }
    // The code is trimmed, converted and put in upper case, so the group is found regardless of
    // how it was typed.
    const QString grp = core::mb_en2(Edit81->text().trimmed()).toUpper();
    data::MemTable& suppliers = lists.Mvlezni_fir;
    data::MemTable& items = lists.Mvlezni_mat;
    if (grp.isEmpty() || !suppliers.isActive() || suppliers.isEmpty() || !items.isActive())
        return;
    // An item may occur in several rows, and each code is collected once in order of appearance:
    // A, B, A gives A, B. The loop leaves the table at its end, which the reload below makes good.
    QStringList itemnos;
    for (items.first(); !items.eof(); items.next())
        if (!itemnos.contains(text(items, "itemno")))
            itemnos << text(items, "itemno");
    // A refusal by the register is shown in the status bar and ends the command without a reload.
    // Other exceptions are not caught here and pass to the caller.
    try {
        goods::ItemRegister(m_goods.connection(), m_shell.activation.current())
            .assignGroup(sw, grp, text(suppliers, "fir_ime"), itemnos);
    } catch (const goods::ItemRefused& e) {
        status(e.refusal().text);
        return;
    }
    // Reopens the items of the same supplier with the stored filter, so the list reflects the new
    // assignment.
    lists.openSupplierItems(m_filter, F(suppliers, "firma")->asInteger());
    DBGrid88->viewport()->update();
    status(QStringLiteral("Ok"));
}

// ------------------------------------------------------------------ monthly workbook

namespace {

// Position is meaning here: the index is the month number less 1, and the same order fills the
// list box.
const char* const kMonths[] = {"Јануари", "Февруари", "Март",     "Април",    "Мај",      "Јуни",
                               "Јули",    "Август",   "Септември", "Октомври", "Ноември", "Декември"};

} // namespace

void SalesAnalysisPage::buildMonthly(QWidget* page)
{
    // Bound to the goods module's own warehouse list, so a row selected here is current wherever
    // that list is used.
    DBGrid119 = grid(page, "DBGrid119", &m_goods.DQmag, {{"mag", "Маг", 50}, {"mag_opis", "Име на магацинот", 160}});
    // As on the value tab, a title click asks the analysis page for a refresh and computes nothing
    // on this tab.
    DBGrid119->onTitleClick = [this](int) { m_analysis.deferRefresh(); };
    ListBox1 = make<QListWidget>(page, "ListBox1");
    for (const char* name : kMonths)
        ListBox1->addItem(QString::fromUtf8(name));
    ListBox1->setMaximumWidth(130);
    Button196 = make<QPushButton>(page, "Button196", QStringLiteral("Пополни Excel образец"));
    ui::onClick(Button196, [this] { Button196Click(); });
    Label338 = make<QLabel>(page, "Label338", QStringLiteral("Analiza na prodazba.xlsx"));
    auto* row = new QHBoxLayout(page);
    row->addWidget(DBGrid119, 2);
    row->addWidget(ListBox1, 1);
    auto* right = new QVBoxLayout;
    right->addWidget(Button196);
    right->addWidget(Label338);
    right->addStretch(1);
    row->addLayout(right, 1);
}

void SalesAnalysisPage::Button196Click()
{
    data::Query& mag = m_goods.Qmag;
    if (!mag.isActive() || mag.isEmpty())
        return;
    QString setting;
    // setting receives the configured text, so the message can quote what could not be read as a
    // rate. The test comes before any calculation, because the job cannot be built without a rate.
    const std::optional<Currency> rate = core::fixedEurRate(&setting);
    if (!rate) {
        ui::dialogs().message(QStringLiteral("\"money.fixed_eur_rate\": \"%1\" не е курс").arg(setting));
        return;
    }
    const data::Session& s = m_shell.scope();
    MonthlyJob job;
    job.mag = text(mag, "mag").trimmed();
    job.magName = text(mag, "mag_opis").trimmed();
    job.clientName = m_goods.connection()
                         .scalar(data::Sql("select cl_ime from clients where knig=? and client=?", {s.knig, s.client}))
                         .toString();
    job.year = s.godina;
    // Rows count from 0, so row 2 becomes month 3 and takes kMonths[2]. With nothing selected
    // currentRow() is -1, the month becomes 0 and the name stays empty.
    job.month = ListBox1->currentRow() + 1;
    if (job.month >= 1 && job.month <= 12)
        job.monthName = translated(QString::fromUtf8(kMonths[job.month - 1]));
    // The template is read from the templates folder and the result goes to the configured report
    // folder, so the two are kept apart.
    job.templatePath = QDir(data::templatesDir()).filePath(QStringLiteral("Analiza na prodazba.xlsx"));
    job.outputFolder = core::paths::settingFolder(QStringLiteral("folders.reports"), QStringLiteral("Reporti"));
    job.eurRate = *rate;
    status(QStringLiteral("Се пресметува..."));
    MonthlySales sales(m_goods.connection(), s);
    const MonthlyResult result = fillMonthlyWorkbook(sales, job);
    // A message in the result replaces the path: it is shown in a dialog, and the status bar is
    // not given a file name.
    if (!result.message.isEmpty()) {
        ui::dialogs().message(result.message);
        return;
    }
    status(result.path);
}

// ------------------------------------------------------------------ value over time

void SalesAnalysisPage::buildValue(QWidget* page)
{
    DBGrid93 = grid(page, "DBGrid93", &m_goods.DQmag, {{"mag", "Маг", 50}, {"mag_opis", "Име на магацинот", 160}});
    // Selecting another warehouse recomputes the value at once, like the refresh button and the
    // currency box.
    DBGrid93->onCellClick = [this](int) { ui::guard([this] { Button163Click(); }); };
    // A title click refreshes the top list of "Топ 100", not this page.
    DBGrid93->onTitleClick = [this](int) { m_analysis.deferRefresh(); };
    Button163 = make<QPushButton>(page, "Button163", QStringLiteral("рефреш"));
    ui::onClick(Button163, [this] { Button163Click(); });
    // The caption is fixed text; the rate that is applied comes from the settings each time
    // Button163Click runs.
    CheckBox39 = make<QCheckBox>(page, "CheckBox39", QStringLiteral("Во ЕУР 61.5"));
    connect(CheckBox39, &QCheckBox::clicked, this, [this] { ui::guard([this] { Button163Click(); }); });
    // Shows Mvlezizlez, a table other pages fill too, so their commands can replace the rows while
    // the chart keeps its own points.
    DBGrid94 = grid(page, "DBGrid94", &m_goods.DMvlezizlez,
                    {{"data", "Дата", 70, false, "dd-MM-yy"},
                     {"dolguva", "Долгува", 100, false, "#,##0"},
                     {"pobaruva", "Побарува", 100, false, "#,##0"},
                     {"saldo", "Салдо", 100, false, "#,##0"}});
    // All four columns in sight beside the chart, which takes the rest.
    DBGrid94->setMinimumWidth(410);
    DBChart1 = make<ui::ChartView>(page, "DBChart1");
    // The series is created once and its handle kept, because each refresh empties and refills it.
    m_valueSeries = DBChart1->addLineSeries(QStringLiteral("Салдо"));
    DBChart1->setDateLabels(QStringLiteral("dd-MM"), 0);

    // This variable hides the grid() helper from here on, so it comes after both grids of the tab.
    auto* grid = new QGridLayout(page);
    auto* left = new QVBoxLayout;
    left->addWidget(DBGrid93, 1);
    auto* head = new QHBoxLayout;
    head->addWidget(Button163);
    head->addWidget(CheckBox39);
    head->addStretch(1);
    left->addLayout(head);
    left->addWidget(DBGrid94, 2);
    grid->addLayout(left, 0, 0);
    grid->addWidget(DBChart1, 0, 1);
    grid->setColumnStretch(1, 1);
}

void SalesAnalysisPage::Button163Click()
{
    // A divisor of 1 keeps the amounts in the local currency; with the box ticked the fixed euro
    // rate takes its place. A rate that cannot be read ends the command, so amounts in the wrong
    // currency are never shown under that tick.
    Currency divisor = Currency::fromUnits(1);
    if (CheckBox39->isChecked()) {
        QString setting;
        const std::optional<Currency> rate = core::fixedEurRate(&setting);
        if (!rate) {
            ui::dialogs().message(QStringLiteral("\"money.fixed_eur_rate\": \"%1\" не е курс").arg(setting));
            return;
        }
        divisor = *rate;
    }
    const AnalysisBoxes b = m_analysis.boxes();
    const QDate start = analysisDate(b.maskEdit1), end = analysisDate(b.maskEdit2);
    // Both dates are tested before the status text changes, so a refusal does not leave
    // "calculating" on screen.
    if (!start.isValid() || !end.isValid()) {
        ui::dialogs().message(QStringLiteral("Невалиден датум !"));
        return;
    }
    data::Query& mag = m_goods.Qmag;
    if (!mag.isActive() || mag.isEmpty())
        return;
    status(QStringLiteral("Се пресметува..."));
    const QList<ValueDay> days =
        warehouseValue(m_goods.connection(), m_shell.scope().kcg(), text(mag, "mag").trimmed(), start, end, divisor);
    // Grid and chart are filled from the same list of days, so they agree after each refresh.
    fillWarehouseValue(days, m_goods.Mvlezizlez);
    DBGrid94->viewport()->update();
    // Without this the points of the previous warehouse or period would remain in the series.
    DBChart1->clearPoints(m_valueSeries);
    // Both limits start at 0, so the zero line is always within the chart: values from 100 to 200
    // give 0 to 200, and values from -50 to -10 give -50 to 0.
    double low = 0, high = 0;
    for (const ValueDay& d : days) {
        const double v = d.saldo.toDouble();
        DBChart1->append(m_valueSeries, d.data, v);
        low = std::min(low, v);
        high = std::max(high, v);
    }
    // A single day would make an axis without length, so the end is at least one day after the
    // start: one value on 5 March is drawn from 5 to 6 March.
    DBChart1->setDateRange(days.first().data, std::max(days.last().data, days.first().data.addDays(1)));
    // Leaves 5 percent of room above the curve, so a highest value of 200 gives 210. When all
    // values are 0 the two limits coincide, and the range becomes 0 to 1 instead of having no
    // height.
    DBChart1->setValueRange(low, high > low ? high * 1.05 : low + 1);
    status(QString::number(days.size()));
}

} // namespace kovra::stockreports
