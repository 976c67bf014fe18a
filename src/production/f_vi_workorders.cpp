/*
 * Builds the work-order tab of the documents window and a floating panel showing where the current
 * item takes part in production. A refresh fills the order list, a click on an order reads its
 * receipts and requisitions, and a double click there opens the document in the window. The
 * datasets and calculations live in `overview`, so the code here passes it the session, the
 * filters and the chosen order or item, then repaints. The bulk costing buttons go through
 * prepareReceipts, a run in `overview`, then finishRun, in that order. The item panel opens from
 * small pictures placed on other tabs, and its clicks also move an order list supplied by the
 * caller.
 */
#include "production/f_vi_workorders.h"

#include "data/fields.h"
#include "goods/dm1_goods.h"
#include "goods/f_vi.h"
#include "goods/prices/f_vi_prices.h"
#include "ledger/reports/reps.h"
#include "production/f_vi_production.h"
#include "production/orderdocuments.h"
#include "shell/dm1shell.h"
#include "shell/glaven0.h"
#include "shell/translation.h"
#include "ui/commandlabel.h"
#include "ui/dialogs.h"
#include "ui/form.h"
#include "ui/namedwidgets.h"

#include <QApplication>
#include <QIcon>
#include <QBoxLayout>
#include <QGridLayout>
#include <QStatusBar>
#include <QStyle>
#include <QTabWidget>

#include <algorithm>

namespace kovra::production {

using data::F;
using data::hasRows;
using data::text;

namespace {

// Serves both as the object name given in the constructor and as the key by which of() finds the
// page, so the two must stay the same.
const char kPageName[] = "WorkOrdersPage";
const QColor kGreen(0x90, 0xee, 0x90);
const QColor kSilver(0xc0, 0xc0, 0xc0);
const QColor kYellow(0xff, 0xff, 0x00);
const QString kPictureHint = QStringLiteral("Каде учевствува артиклот во производна евиденција");
// The receipts tab's sub-tab "Производство".
constexpr int kProductionTab = 1;

// Passed to the workbook export as its translating function. Text comes back unchanged while the
// main window or its translation does not exist.
QString translated(const QString& t)
{
    shell::Translation* tr = shell::Glaven0 ? shell::Glaven0->translation : nullptr;
    return tr ? tr->Prevedi(t) : t;
}

// The analysis tab's inner pages; made on it when the stock reviews gave it none.
QTabWidget* analysisTabs(goods::Tf_vi& vi)
{
    // The tab control may already have been made under this name by other code; reusing it keeps
    // the inner pages together instead of adding a second control.
    if (auto* tabs = vi.TabSheet34->findChild<QTabWidget*>(QStringLiteral("PageControl9")))
        return tabs;
    // qobject_cast gives null for a null layout too, so this one test covers a tab that has no
    // layout yet.
    auto* column = qobject_cast<QBoxLayout*>(vi.TabSheet34->layout());
    if (!column)
        column = new QVBoxLayout(vi.TabSheet34);
    auto* tabs = ui::named<QTabWidget>(vi.TabSheet34, "PageControl9");
    column->addWidget(tabs, 1);
    return tabs;
}

// A row of another year is painted silver.
void paintOtherYear(data::Dataset& ds, int row, int godina, ui::CellStyle& style)
{
    // The validity test matters because an invalid QDate reports year 0, which would paint undated
    // rows silver. With godina 2024, a row of 2023-12-30 turns silver, while one of 2024-01-02 or
    // with no date keeps its background.
    const QVariant d = ds.valueAt(row, F(ds, "data")->index());
    if (d.toDate().isValid() && d.toDate().year() != godina)
        style.background = kSilver;
}

} // namespace

// The window is the QObject parent, so it owns this page and deletes it. Construction must come
// after the production pages are built, because attachPictures looks up their buttons by name and
// skips a picture whose button is not there. `Mpro2` and `goods` are held or used by reference and
// have to outlive the page.
WorkOrdersPage::WorkOrdersPage(goods::Tf_vi& vi, data::MemTable& Mpro2, goods::Dm1Goods& goods, shell::Dm1Shell& shell,
                               std::function<data::Query*()> orderList)
    : QObject(&vi), overview(goods.connection(), Mpro2), m_vi(vi), m_goods(goods), m_shell(shell),
      m_orderList(std::move(orderList))
{
    setObjectName(QString::fromLatin1(kPageName));
    QTabWidget* tabs = analysisTabs(m_vi);
    auto* page = ui::named<QWidget>(tabs, "TabSheetRN");
    tabs->addTab(page, QStringLiteral("Работни налози"));
    buildPage(page);
    buildPanel();
    attachPictures();
}

WorkOrdersPage::~WorkOrdersPage() = default;

// Gives null when the window has no such page. The search stops at direct children, which is
// enough because the constructor makes the page a child of the window itself.
WorkOrdersPage* WorkOrdersPage::of(goods::Tf_vi& vi)
{
    return vi.findChild<WorkOrdersPage*>(QString::fromLatin1(kPageName), Qt::FindDirectChildrenOnly);
}

// ---------------------------------------------------------------- building

void WorkOrdersPage::buildPage(QWidget* page)
{
    Edit37 = ui::named<QLineEdit>(page, "Edit37");
    Edit37->setMaximumWidth(120);
    // Leaving the filter field reruns the list, as ticking the last-year box does. CheckBox31 has
    // no handler here, so a change to it takes effect at the next refresh.
    ui::onExit(Edit37, [this] { Button153Click(); });
    CheckBox74 = ui::named<QCheckBox>(page, "CheckBox74", QStringLiteral("+ мината год."));
    ui::onClick(CheckBox74, [this] { Button153Click(); });
    CheckBox31 = ui::named<QCheckBox>(page, "CheckBox31", QStringLiteral("Само активни"));
    Button153 = ui::namedButton(page, "Button153", "Освежи", [this] { Button153Click(); });
    Label247 = ui::commandLabel(page, "Label247", QStringLiteral("Експорт во Excel"), {}, [this] { Label247Click(); });
    CheckBox61 = ui::named<QCheckBox>(page, "CheckBox61", QStringLiteral("Може промени"));
    ui::onClick(CheckBox61, [this] { CheckBox61Click(); });
    Button159 = ui::namedButton(page, "Button159", "Рекалкулирај ги сите приеми во производство по % распределба",
                                [this] { Button159Click(); });
    Button174 = ui::namedButton(page, "Button174", "Рекалкулирај ги сите приеми во производство по Recalc",
                                [this] { Button174Click(); });
    // The bulk runs rewrite many receipts at once, so their buttons start disabled and CheckBox61
    // has to be ticked first.
    for (QPushButton* b : {Button159, Button174})
        b->setEnabled(false);
    // Both radio buttons have the same parent, and Qt makes such buttons exclusive, so no button
    // group is needed. The choice is read by Button174Click; Button159Click ignores it.
    RadioButton22 = ui::named<QRadioButton>(page, "RadioButton22", QStringLiteral("По Документи"));
    RadioButton23 = ui::named<QRadioButton>(page, "RadioButton23", QStringLiteral("По Налози"));
    RadioButton22->setChecked(true);
    Button207 = ui::namedButton(page, "Button207", "Употребен материјал", [this] { Button207Click(); });

    DBGrid81 = ui::named<ui::DBGrid>(page, "DBGrid81");
    DBGrid81->setReadOnly(true);
    DBGrid81->setDataSource(&overview.DMpro2);
    DBGrid81->addColumns({{"orderno", "Работен налог", 110},
                          {"mag1", "Во маг.", 60},
                          {"nd", "# при", 45},
                          {"dolguva_m1", "Долгува", 100, false, "#,##0.00"},
                          {"mag2", "Од маг.", 60},
                          {"np", "# исп", 45},
                          {"pobaruva_m1", "Побарува", 100, false, "#,##0.00"}});
    // The row being painted is not necessarily the current one, so values are read by row number
    // and not through the current record. balancedTotals decides from the two document counts and
    // the two amounts, and green marks an order it accepts.
    DBGrid81->onDrawCell = [this](int row, int, ui::CellStyle& style) {
        data::MemTable& t = overview.Mpro2;
        if (balancedTotals(t.valueAt(row, F(t, "nd")->index()).toInt(), t.valueAt(row, F(t, "np")->index()).toInt(),
                           t.currencyAt(row, F(t, "dolguva_m1")->index()),
                           t.currencyAt(row, F(t, "pobaruva_m1")->index())))
            style.background = kGreen;
    };
    DBGrid81->onCellClick = [this](int) { ui::guard([this] { DBGrid81CellClick(); }); };

    DBGrid82 = ui::named<ui::DBGrid>(page, "DBGrid82");
    DBGrid82->setReadOnly(true);
    DBGrid82->setDataSource(&overview.DQpro21);
    DBGrid82->addColumns({{"mag", "Магацин", 55},
                          {"broj", "Пр. број", 60},
                          {"data", "Дата", 80},
                          {"nalog", "кн.налог", 70},
                          {"dolguva_m1", "Долгува", 100, false, "#,##0.00"}});
    // The yellow test comes second on purpose of order: a financial receipt from another year is
    // first set silver and then ends yellow, so the document kind outranks the year.
    DBGrid82->onDrawCell = [this](int row, int, ui::CellStyle& style) {
        data::Query& q = overview.Qpro21;
        paintOtherYear(q, row, m_shell.scope().godina, style);
        if (q.valueAt(row, F(q, "dok")->index()).toString() == kFinancialReceipt)
            style.background = kYellow;
    };
    DBGrid82->onDblClick = [this] { ui::guard([this] { DBGrid82DblClick(); }); };

    DBGrid83 = ui::named<ui::DBGrid>(page, "DBGrid83");
    DBGrid83->setReadOnly(true);
    DBGrid83->setDataSource(&overview.DQpro22);
    DBGrid83->addColumns({{"mag", "Магацин", 55},
                          {"broj", "Треб. бр.", 60},
                          {"data", "Дата", 80},
                          {"nalog", "кн. налог", 70},
                          {"pobaruva_m1", "Побарува", 100, false, "#,##0.00"}});
    DBGrid83->onDrawCell = [this](int row, int, ui::CellStyle& style) {
        paintOtherYear(overview.Qpro22, row, m_shell.scope().godina, style);
    };
    DBGrid83->onDblClick = [this] { ui::guard([this] { DBGrid83DblClick(); }); };

    auto* v = new QVBoxLayout(page);
    auto* boxes = new QHBoxLayout;
    boxes->addWidget(new QLabel(QStringLiteral("Листа на работни налози со влезни и излезни документи"), page));
    boxes->addWidget(Edit37);
    // The list type is spelled out because the widgets have different classes, and a plain braced
    // list of mixed pointers would not deduce a common type.
    for (QWidget* w : std::initializer_list<QWidget*>{CheckBox74, CheckBox31, Button153, Label247})
        boxes->addWidget(w);
    boxes->addStretch(1);
    v->addLayout(boxes);
    auto* grids = new QHBoxLayout;
    grids->addWidget(DBGrid81, 3);
    auto* details = new QVBoxLayout;
    details->addWidget(DBGrid82, 1);
    details->addWidget(DBGrid83, 1);
    details->addWidget(Button207, 0, Qt::AlignLeft);
    grids->addLayout(details, 2);
    v->addLayout(grids, 1);
    auto* bulk = new QGridLayout;
    bulk->addWidget(CheckBox61, 0, 0);
    bulk->addWidget(Button159, 0, 1, 1, 3);
    bulk->addWidget(Button174, 1, 1);
    bulk->addWidget(RadioButton22, 1, 2);
    bulk->addWidget(RadioButton23, 1, 3);
    bulk->setColumnStretch(4, 1);
    v->addLayout(bulk);
}

// The panel is a child of the window but is put in no layout, so it floats over the other content.
// Its position is set by panel8_podesi when it is shown.
void WorkOrdersPage::buildPanel()
{
    Panel8 = ui::named<QFrame>(&m_vi, "Panel8");
    Panel8->setFrameShape(QFrame::Panel);
    Panel8->setAutoFillBackground(true);
    Label285 = ui::commandLabel(Panel8, "Label285", QStringLiteral(" x "), QStringLiteral("Затвори"),
                                [this] { Panel8->setVisible(false); });
    // The grid pointer is taken by reference so that the helper fills the member itself; passing
    // it by value would leave the member unset.
    auto grid = [this](ui::DBGrid*& g, const char* name, data::DataSource* source,
                       std::initializer_list<ui::ColumnSpec> columns) {
        g = ui::named<ui::DBGrid>(Panel8, name);
        g->setReadOnly(true);
        g->setDataSource(source);
        g->addColumns(columns);
    };
    grid(DBGrid96, "DBGrid96", &overview.DQrn_itemno,
         {{"orderno", "Работен налог", 90}, {"orderno2", "Во материјално", 90}, {"glavennalog", "Главен налог", 90},
          {"itemno", "Артикал", 90}});
    grid(DBGrid97, "DBGrid97", &overview.DQrn_it1,
         {{"data", "Дата", 85}, {"mag", "Маг", 40}, {"broj", "Док. број", 60}, {"orderno", "Работен налог", 90}});
    grid(DBGrid99, "DBGrid99", &overview.DQrn_it3,
         {{"data", "Дата", 85}, {"mag", "Маг", 40}, {"broj", "Док. број", 60}, {"orderno", "Работен налог", 90}});
    grid(DBGrid98, "DBGrid98", &overview.DQrn_it2,
         {{"data", "Дата", 85}, {"mag", "Маг", 40}, {"broj", "Док. број", 60}, {"orderno", "Работен налог", 90},
          {"kol0", "Количина", 70, false, "#,##0.###"}});
    // This grid shows a dataset of the goods module, not of `overview`. It is filled by the
    // itemDocuments call in panel8_podesi.
    grid(DBGrid100, "DBGrid100", &m_goods.DQprodazbi,
         {{"data", "Дата", 85}, {"mag", "Маг", 40}, {"datafak", "Забел.", 90}, {"fir_ime", "Купувач", 150},
          {"faktura", "Фактура", 70}});
    grid(DBGrid112, "DBGrid112", &overview.DQdok_pro2k,
         {{"orderno", "Работен налог", 90}, {"mag", "Маг", 40}, {"dok", "Док.", 40},
          {"vlez", "Влез", 70, false, "#,##0.###"}, {"izlez", "Излез", 70, false, "#,##0.###"}});
    grid(DBGrid113, "DBGrid113", &overview.DQdok_pro2m,
         {{"data", "Дата", 85}, {"dokbroj1", "Докмент број", 130}, {"mag1", "Маг1", 40}, {"mag2", "Маг2", 40},
          {"fir_ime", "Фирма", 130}, {"vlez", "Влез", 70, false, "#,##0.###"},
          {"izlez", "Излез", 70, false, "#,##0.###"}});
    DBGrid96->onCellClick = [this](int) { ui::guard([this] { positionOrderList(); }); };
    DBGrid112->onCellClick = [this](int) { ui::guard([this] { DBGrid112CellClick(); }); };
    DBGrid113->onCellClick = [this](int) { ui::guard([this] { positionOrderList(); }); };
    // Opens the document of the current row, and does nothing on an empty list. An empty `dok`
    // means the kind is read from the row. With `line` false, 0 is passed in place of the row's
    // iddok2, so the document is asked for without a particular line.
    auto open = [this](data::Dataset& ds, int vid, const QString& dok, bool line) {
        if (!hasRows(ds))
            return;
        m_vi.postavi_dokument(vid, text(ds, "mag"), dok.isEmpty() ? text(ds, "dok") : dok,
                              F(ds, "iddok1")->asLargeInt(), line ? F(ds, "iddok2")->asLargeInt() : 0);
    };
    // The helper is captured by value because it is a local of this method, while the handlers
    // stay on the grids long after it returns.
    DBGrid97->onDblClick = [this, open] { ui::guard([&] { open(overview.Qrn_it1, 1, kProductionReceipt, true); }); };
    DBGrid98->onDblClick = [this, open] { ui::guard([&] { open(overview.Qrn_it2, 2, kRequisition, true); }); };
    DBGrid99->onDblClick = [this, open] { ui::guard([&] { open(overview.Qrn_it3, 2, kRequisition, false); }); };
    // These rows can be of different kinds, so both the vid and the document kind come from the
    // row, unlike the three grids above where they are fixed.
    DBGrid100->onDblClick = [this, open] {
        ui::guard([&] { open(m_goods.Qprodazbi, data::number(m_goods.Qprodazbi, "vid"), QString(), true); });
    };

    auto label = [this](const char* caption) { return new QLabel(QString::fromUtf8(caption), Panel8); };
    auto* g = new QGridLayout(Panel8);
    auto* head = new QHBoxLayout;
    head->addWidget(label("Артикал во производство"));
    head->addStretch(1);
    head->addWidget(Label285);
    g->addLayout(head, 0, 0, 1, 3);
    g->addWidget(label("Подналози во производство"), 1, 0);
    g->addWidget(label("Приемници од производство"), 1, 1);
    g->addWidget(label("Требовници во производство за готов производ"), 1, 2);
    g->addWidget(DBGrid96, 2, 0);
    g->addWidget(DBGrid97, 2, 1);
    g->addWidget(DBGrid99, 2, 2);
    g->addWidget(label("Требовници во производство како сировина"), 3, 0);
    g->addWidget(label("Продажби фактури - извоз"), 3, 1, 1, 2);
    g->addWidget(DBGrid98, 4, 0);
    g->addWidget(DBGrid100, 4, 1, 1, 2);
    g->addWidget(label("Кумулатив количини за артикал по работни налози, магацини и документи"), 5, 0);
    g->addWidget(label("Аналитички книжења за налог, магацин и документ"), 5, 1, 1, 2);
    g->addWidget(DBGrid112, 6, 0);
    g->addWidget(DBGrid113, 6, 1, 1, 2);
    // Hidden until a picture is clicked; the cross label in its corner hides it again.
    Panel8->setVisible(false);
}

// Puts up to three clickable pictures on the window, each opening the item panel through
// panel8_podesi. The two on the production pages depend on those pages being there; the one on the
// review tab is made in any case.
void WorkOrdersPage::attachPictures()
{
    const QIcon icon = m_vi.style()->standardIcon(QStyle::SP_FileDialogDetailedView);
    // The index picks both the object name and the slot in `pictures`: 0 gives Image_rn1, 1 gives
    // Image_rn2 and 2 gives Image_rn3.
    auto picture = [&](QWidget* parent, int i) {
        auto* p = ui::named<ui::ClickLabel>(parent, i == 0 ? "Image_rn1" : i == 1 ? "Image_rn2" : "Image_rn3");
        p->setPixmap(icon.pixmap(20, 20));
        p->setToolTip(kPictureHint);
        p->setCursor(Qt::PointingHandCursor);
        connect(p, &ui::ClickLabel::clicked, this, [this] { ui::guard([this] { panel8_podesi(); }); });
        pictures[i] = p;
        return p;
    };
    // On the production pages, in the row of their title.
    auto intoTitleRow = [&](const char* anchorName, int i) {
        // Finds the title row through a known button: its parent's grid must hold a box layout in
        // cell (0, 0). Each step tolerates null, so if the button is missing, as when the outgoing
        // production page was left out, no picture is made and its slot is not written here.
        auto* anchor = m_vi.findChild<QPushButton*>(QLatin1String(anchorName));
        auto* grid = anchor ? qobject_cast<QGridLayout*>(anchor->parentWidget()->layout()) : nullptr;
        QLayoutItem* top = grid ? grid->itemAtPosition(0, 0) : nullptr;
        if (auto* row = top ? qobject_cast<QBoxLayout*>(top->layout()) : nullptr)
            row->insertWidget(1, picture(anchor->parentWidget(), i));
    };
    intoTitleRow("Button11", 0);
    intoTitleRow("Button28", 1);
    // On the review tab, at the top of its column.
    QWidget* reviews = m_vi.TabSheet4;
    // A tab without a layout gets a vertical one first, so the fixed position further down is used
    // just for a layout that is not a box.
    if (!reviews->layout())
        new QVBoxLayout(reviews);
    QLabel* p = picture(reviews, 2);
    if (auto* column = qobject_cast<QBoxLayout*>(reviews->layout()))
        column->insertWidget(0, p, 0, Qt::AlignLeft);
    else
        p->move(4, 4);
}

// Long runs block the event loop, so pending events are handled here to let the message appear.
// User input is excluded, which keeps a click from starting a second run inside the first; Qt
// holds such events until the run is over.
void WorkOrdersPage::status(const QString& t)
{
    m_vi.StatusBar1->showMessage(t);
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

// ------------------------------------------------------------ the list

void WorkOrdersPage::Button153Click()
{
    // The filters are read from the widgets at the moment of the call, so the button, the field's
    // exit and the last-year box all lead to the same result.
    overview.refresh(m_shell.scope(), Edit37->text(), CheckBox74->isChecked(), CheckBox31->isChecked());
    // Row colours are computed while drawing, so a repaint brings them in line with the new rows.
    DBGrid81->viewport()->update();
}

// Reads the receipts and requisitions of the clicked order. The last-year box is read again here,
// so changing it affects the details as well as the list.
void WorkOrdersPage::DBGrid81CellClick()
{
    if (!hasRows(overview.Mpro2))
        return;
    overview.openDetails(m_shell.scope(), CheckBox74->isChecked(), text(overview.Mpro2, "orderno"));
    DBGrid82->viewport()->update();
    DBGrid83->viewport()->update();
}

void WorkOrdersPage::DBGrid82DblClick()
{
    data::Query& q = overview.Qpro21;
    if (!hasRows(q))
        return;
    // A financial correction opens as itself, a receipt as a production receipt.
    m_vi.postavi_dokument(1, text(q, "mag"), text(q, "dok"), F(q, "iddok1")->asLargeInt(), 0);
}

// The kind is the constant for requisitions, whereas the receipts grid has to read it from the row
// because it mixes two kinds.
void WorkOrdersPage::DBGrid83DblClick()
{
    data::Query& q = overview.Qpro22;
    if (!hasRows(q))
        return;
    m_vi.postavi_dokument(2, text(q, "mag"), kRequisition, F(q, "iddok1")->asLargeInt(), 0);
}

// The first message goes through status(), so it is painted before the export blocks the window.
// Afterwards the path returned by the export takes its place.
void WorkOrdersPage::Label247Click()
{
    status(QStringLiteral("Експорт во ексцел фајл"));
    const QString path = overview.workbook(translated);
    m_vi.StatusBar1->showMessage(path);
}

// Reads the material used by the current order and previews it as a report. The row count reaches
// the status bar even when the reports module is absent, since the test for it comes later.
void WorkOrdersPage::Button207Click()
{
    if (!hasRows(overview.Mpro2))
        return;
    const QString orderno = text(overview.Mpro2, "orderno");
    const int rows = overview.openUsedMaterial(m_shell.scope(), CheckBox74->isChecked(), orderno);
    m_vi.StatusBar1->showMessage(QString::number(rows));
    if (!ledger::f_reps)
        return;
    ledger::Tf_reps& reps = *ledger::f_reps;
    // The header row has to be open before the order number is written into it, and posted before
    // the report is prepared, or the title would lack the order.
    reps.newHeaderRow();
    F(reps.Mtemp, "opis1")->setAsString(orderno);
    reps.Mtemp.post();
    report::Report rep = overview.usedMaterialReport(orderno);
    const data::Session s = m_shell.scope();
    ledger::ReportTitle title;
    title.klient = s.clientName;
    title.godina = s.godina;
    // The titles and layout are set on the report before it is prepared for preview. The same
    // layout name goes to both calls and must match.
    reps.prepare(rep, QStringLiteral("frxRQproizv22a"), title);
    reps.showPreview(rep.prepare(), QStringLiteral("frxRQproizv22a"));
}

// ---------------------------------------------------------- bulk costing

void WorkOrdersPage::CheckBox61Click()
{
    for (QPushButton* b : {Button159, Button174})
        b->setEnabled(CheckBox61->isChecked());
}

// The flag belongs to the production page's "g-1" box, not to this tab. Without production pages
// it counts as not ticked.
bool WorkOrdersPage::lastYearCosting() const
{
    ProductionPages* pages = ProductionPages::of(m_vi);
    return pages && pages->CheckBox75->isChecked();
}

// Gate for both bulk runs: it refuses, without a message, unless the receipts tab is on production
// receipts. Otherwise it brings that sub-tab forward and saves open documents, so that the costing
// reads what was typed and not the older stored rows.
bool WorkOrdersPage::prepareReceipts()
{
    if (text(m_goods.Qdok_vl, "dok") != kProductionReceipt)
        return false;
    m_vi.PG1->setCurrentIndex(goods::Tf_vi::PageIncoming);
    m_vi.PageControl2->setCurrentIndex(kProductionTab);
    m_goods.saveOpenDocuments();
    return true;
}

// Closes a bulk run. Stock is rebuilt first for the warehouse and item pairs the run reports, then
// the window goes back to the document that was current, and then the production page is
// refreshed, so it reads after both. Failures are told before the final count of costed receipts.
void WorkOrdersPage::finishRun(const BulkRun& run, const QString& dokbroj1)
{
    std::vector<std::pair<QString, QString>> pairs;
    for (const goods::StockPlace& p : run.places)
        pairs.emplace_back(p.mag, p.itemno);
    // A run that touched no stock place skips the rebuild.
    if (!pairs.empty())
        goods::rebuildStock(m_goods, pairs);
    // The number is empty when no receipt was current at the start, and then there is nothing to
    // return to.
    if (!dokbroj1.isEmpty())
        m_goods.lociraj_dokument(dokbroj1);
    if (ProductionPages* pages = ProductionPages::of(m_vi))
        pages->Button22Click();
    if (!run.failures.isEmpty())
        ui::dialogs().message(QStringLiteral("Не се пресметани:\n") + run.failures.join(u'\n'));
    m_vi.StatusBar1->showMessage(QStringLiteral("Готово: %1").arg(run.costed));
}

// Costs the receipts of the chosen warehouse by percentage spread. The radio buttons play no part
// here.
void WorkOrdersPage::Button159Click()
{
    if (!prepareReceipts())
        return;
    // The writes run in the session the rows were entered in, with its rights.
    const data::Session s = m_goods.writer();
    // Noted before the run, so that finishRun can bring the window back to this receipt.
    const QString current = text(m_goods.Qvlez1, "dokbroj1");
    const BulkRun run = overview.costReceipts(s, overview.warehouseReceipts(s, text(m_goods.QMag_vl, "mag")),
                                              WorkOrderOverview::Method::Spread, lastYearCosting(),
                                              [this](const QString& t) { status(t); });
    finishRun(run, current);
}

// Costs by the Recalc method, either receipt by receipt or order by order, as the radio buttons
// say. Both ways start from the same receipts of the chosen warehouse; the second also hands over
// a list of orders.
void WorkOrdersPage::Button174Click()
{
    if (!prepareReceipts())
        return;
    // The writes run in the session the rows were entered in, with its rights.
    const data::Session s = m_goods.writer();
    const QString current = text(m_goods.Qvlez1, "dokbroj1");
    const std::vector<ReceiptRef> receipts = overview.warehouseReceipts(s, text(m_goods.QMag_vl, "mag"));
    auto progress = [this](const QString& t) { status(t); };
    BulkRun run;
    if (RadioButton23->isChecked()) {
        // From the selected order to the end of the list.
        data::MemTable& t = overview.Mpro2;
        QStringList orders;
        const int field = F(t, "orderno")->index();
        // recNo counts from 1 and row indexes from 0. On the third of five orders the loop starts
        // at 2 and collects the third, fourth and fifth. On an empty list max() keeps the start at
        // 0 and the loop ends at once, leaving no orders.
        for (int row = std::max(0, t.recNo() - 1); row < t.rowCount(); ++row)
            orders << t.valueAt(row, field).toString();
        run = overview.costOrders(s, receipts, orders, lastYearCosting(), progress);
    } else {
        run = overview.costReceipts(s, receipts, WorkOrderOverview::Method::Recalc, lastYearCosting(), progress);
    }
    finishRun(run, current);
}

// ------------------------------------------------------ item in production

void WorkOrdersPage::panel8_podesi()
{
    // The panel appears just when Panel3 is hidden and is itself hidden otherwise. isHidden reads
    // the widget's own flag, so a parent that is not showing does not change the answer.
    Panel8->setVisible(m_vi.Panel3->isHidden());
    const data::Session s = m_shell.scope();
    const QString itemno = text(m_goods.Qparts, "itemno");
    if (!Panel8->isHidden()) {
        // No layout manages the panel, so its place is set by hand, and raise() puts it above its
        // siblings.
        Panel8->setGeometry(24, 43, 1102, 500);
        Panel8->raise();
        overview.openItem(s, itemno);
        m_goods.itemDocuments(0, 999999, s.godina);
    }
    // Read whether or not the panel is showing. The totals come first, and the lines follow them
    // here just as they do after a click on a totals row.
    overview.openItemTotals(s, itemno);
    overview.openItemLines(s, itemno);
}

// Rereads the booking lines for the item after a click in the totals, then moves the order list.
// The item is taken again from the goods list, so it follows that list's current row.
void WorkOrdersPage::DBGrid112CellClick()
{
    overview.openItemLines(m_shell.scope(), text(m_goods.Qparts, "itemno"));
    positionOrderList();
}

// Moves the caller's order list to the order current in DBGrid96. The key is taken from that
// dataset even when the click came from DBGrid112 or DBGrid113.
void WorkOrdersPage::positionOrderList()
{
    // An empty std::function throws when called, so it is tested first. The list may also be null
    // or not open, and then the click leaves it alone.
    data::Query* list = m_orderList ? m_orderList() : nullptr;
    if (!list || !list->isActive() || !hasRows(overview.Qrn_itemno))
        return;
    list->locate(QStringLiteral("corderno"), text(overview.Qrn_itemno, "corderno"));
}

} // namespace kovra::production
