/*
 * Adds the production controls to the documents form: pulling materials for a receipt, handing
 * over products for an issue, materials of a work order, and the monthly and periodic batches.
 * Handlers first save the open documents, let Generators, Costing or Batches do the work, then
 * pass the result to finish(), which reports it, rebuilds the touched stock and returns to the
 * document. The receipts and issues pages share one list query, refilled by dok_orderno() for the
 * order of the current document. Batch steps return true to let a chain go on, and their check
 * boxes remember what is still to be done.
 */
#include "production/f_vi_production.h"

#include "core/formats.h"
#include "core/text.h"
#include "data/fields.h"
#include "goods/dm1_goods.h"
#include "goods/f_vi.h"
#include "goods/kindviews.h"
#include "goods/prices/f_vi_prices.h"
#include "goods/receipt/incoming.h"
#include "production/batches.h"
#include "production/costing.h"
#include "production/generators.h"
#include "production/needs.h"
#include "production/orderprints.h"
#include "sales/dm1_sales.h"
#include "sales/f_vi_outgoing.h"
#include "shell/dm1shell.h"
#include "shell/glaven0.h"
#include "shell/translation.h"
#include "ui/dialogs.h"
#include "ui/form.h"
#include "ui/namedwidgets.h"

#include <QApplication>
#include <QEvent>
#include <QScopeGuard>
#include <QTabWidget>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace kovra::production {

using core::Currency;
using data::F;
using data::hasRows;
using data::text;

namespace {

// Serves as the object name set in the constructor and as the key by which of() finds the object
// again, so both must use this constant.
const char kPageName[] = "ProductionPages";
// The receipts tab's sub-tab "Производство" (PageControl2's second page).
constexpr int kProductionTab = 1;

using ui::namedButton;

// Used by the lists of both the receipts and the issues page. The field names must stay in step
// with the select list built in the constructor.
const ui::ColumnSpec kListColumns[] = {
    {QStringLiteral("mag"), QStringLiteral("Маг."), 45},
    {QStringLiteral("dok"), QStringLiteral("Док."), 45},
    {QStringLiteral("broj"), QStringLiteral("Број"), 55},
    {QStringLiteral("data"), QStringLiteral("Датум"), 80},
    {QStringLiteral("nalog"), QStringLiteral("Налог"), 60},
    {QStringLiteral("pobaruva_m1"), QStringLiteral("Побарува"), 95, true, QStringLiteral("#,##0.00")},
    {QStringLiteral("dolguva_m1"), QStringLiteral("Должи"), 95, true, QStringLiteral("#,##0.00")},
};

QString amount(Currency v) { return core::formatFloat(QStringLiteral("#,##0.00"), v); }

const ui::ColumnSpec kShortageColumns[] = {
    {QStringLiteral("itemno2"), QStringLiteral("Артикал"), 80},
    {QStringLiteral("opis_item"), QStringLiteral("Опис на материјалот"), 220},
    {QStringLiteral("mag"), QStringLiteral("Маг."), 45},
    {QStringLiteral("potrebna"), QStringLiteral("Потребно"), 80, true, QStringLiteral("#,##0.####")},
    {QStringLiteral("zaliha"), QStringLiteral("Залиха"), 80, true, QStringLiteral("#,##0.####")},
    {QStringLiteral("nedostasuva"), QStringLiteral("Недостас."), 80, true, QStringLiteral("#,##0.####")},
};

// The moze column is the quantity takeMaterials() puts on the issue.
const ui::ColumnSpec kMaterialColumns[] = {
    {QStringLiteral("itemno2"), QStringLiteral("Артикал"), 80},
    {QStringLiteral("opis_item"), QStringLiteral("Име на артиклот"), 220},
    {QStringLiteral("kol"), QStringLiteral("Потребно"), 75, true, QStringLiteral("#,##0.####")},
    {QStringLiteral("trebov"), QStringLiteral("Требув."), 75, true, QStringLiteral("#,##0.####")},
    {QStringLiteral("need"), QStringLiteral("Остаток"), 75, true, QStringLiteral("#,##0.####")},
    {QStringLiteral("nazaliha"), QStringLiteral("На лагер"), 75, true, QStringLiteral("#,##0.####")},
    {QStringLiteral("moze"), QStringLiteral("Може"), 75, true, QStringLiteral("#,##0.####")},
};

// A flat button that reads as a label.
QPushButton* namedLabel(QWidget* parent, const char* name, const char* caption, std::function<void()> click)
{
    QPushButton* b = namedButton(parent, name, caption, std::move(click));
    b->setFlat(true);
    b->setCursor(Qt::PointingHandCursor);
    return b;
}

// A sub-tab shown and hidden with a control of the header (the kind views
// show the header's work-order box for the kinds that carry one).
class TabFollows : public QObject {
public:
    // The page is the parent, so the filter is destroyed together with the tab it controls. The
    // starting state comes from isHidden(), which tells whether the control itself was hidden even
    // while its window is not yet on screen.
    TabFollows(QWidget* control, QTabWidget* tabs, QWidget* page) : QObject(page), m_tabs(tabs), m_page(page)
    {
        control->installEventFilter(this);
        follow(!control->isHidden());
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        // These two events report the control itself being shown or hidden, not its whole window,
        // so closing the form or switching pages does not remove the tab.
        if (event->type() == QEvent::ShowToParent || event->type() == QEvent::HideToParent)
            follow(event->type() == QEvent::ShowToParent);
        // Returning false lets the control go on to handle the event itself; the filter only
        // watches.
        return false;
    }

private:
    // The index is looked up on each call, so the tab is still found if others are added or moved.
    // Hiding it keeps the page and its contents.
    void follow(bool on) { m_tabs->setTabVisible(m_tabs->indexOf(m_page), on); }
    QTabWidget* m_tabs;
    QWidget* m_page;
};

// A text in the operator's language.
QString translated(const QString& text)
{
    // Falls back to the text unchanged while the main form or its translation does not exist.
    return shell::Glaven0 && shell::Glaven0->translation ? shell::Glaven0->translation->Prevedi(text) : text;
}

} // namespace

// The documents form is the QObject parent and so owns this object. The outgoing tab may be null;
// then the issues and materials pages are not built and their widgets must not be touched.
ProductionPages::ProductionPages(goods::Tf_vi& vi, sales::OutgoingTab* outgoing, goods::Dm1Goods& goods,
                                 sales::Dm1Sales& sales, shell::Dm1Shell& shell)
    : QObject(&vi), m_vi(vi), m_outgoing(outgoing), m_goods(goods), m_sales(sales), m_shell(shell),
      m_reports(goods.connection(), goods.Qdok_pro)
{
    setObjectName(QString::fromLatin1(kPageName));
    data::Query& list = m_goods.Qdok_pro;
    list.setObjectName(QStringLiteral("Qdok_pro"));
    list.setConnection(&m_goods.connection());
    list.setReadOnly(true);
    // The orderno<>'' condition matters: without it an empty order would match the documents that
    // carry no order at all. With it, refreshing while no document is current simply gives an
    // empty list.
    list.setSql(QStringList{
        QStringLiteral("select iddok1, dokbroj1, mag, dok, broj, data, nalog, pobaruva_m1, dolguva_m1 from dok1"),
        QStringLiteral("where (kcg in (:kcg,:kcg2)) and (orderno=:orderno) and (orderno<>'') and (dok=:dok)"),
        QStringLiteral("order by mag, broj")});
    buildReceipts(m_vi.PageControl2->widget(kProductionTab));
    if (m_outgoing) {
        buildIssues(m_outgoing->subTabs[goods::outgoingpage::Production]);
        buildMaterials();
    }
    buildBatches(m_vi.Admin);
}

// Looks among the form's direct children only and gives null when the form has no production
// pages, so callers have to check the result.
ProductionPages* ProductionPages::of(goods::Tf_vi& vi)
{
    return vi.findChild<ProductionPages*>(QString::fromLatin1(kPageName), Qt::FindDirectChildrenOnly);
}

// ---------------------------------------------------------------- building

void ProductionPages::buildReceipts(QWidget* page)
{
    auto* title = ui::namedTitle(page, "Label92", QStringLiteral("Производство N->1"));
    Button11 = namedButton(page, "Button11", "Повлечи сировини од составници", [this] { Button11Click(); });
    // Enabled by unticking CheckBox47 or by running the shortage test, and disabled again after a
    // pull. The starting state agrees with the box, which begins ticked.
    Button11->setEnabled(false);
    Button177 = namedButton(page, "Button177", "1", [this] { Button177Click(); });
    Button177->setToolTip(QStringLiteral("Повлечи за еден готов прозвод"));
    Button177->setMaximumWidth(30);
    Button22 = namedButton(page, "Button22", "рефреш", [this] { Button22Click(); });
    CheckBox47 = ui::named<QCheckBox>(page, "CheckBox47", QStringLiteral("Земи колку има"));
    CheckBox47->setChecked(true);
    ui::onClick(CheckBox47, [this] { CheckBox47Click(); });
    CheckBox75 = ui::named<QCheckBox>(page, "CheckBox75", QStringLiteral("g-1"));
    Button23 = namedButton(page, "Button23", "Рекалк", [this] { Button23Click(); });
    Button23->setToolTip(QStringLiteral("Рекалкулира влезни цени од излезните сировини"));
    Button147 = namedButton(page, "Button147", "распред. %", [this] { Button147Click(); });
    Button147->setToolTip(QStringLiteral("Ги распределува цените пропорцијално со тежината по артикал"));
    Button149 = namedButton(page, "Button149", "рек. цена 0", [this] { Button149Click(); });
    Button149->setToolTip(QStringLiteral(
        "Рекалкулира прва цена што е 0 (другите се внесуваат рачно) до вредност на излезните сировини"));
    DBGrid23 = ui::named<ui::DBGrid>(page, "DBGrid23");
    // This page and the issues page each make a data source over the same query, so both grids
    // always show the list that was refreshed last.
    DBGrid23->setDataSource(new data::DataSource(&m_goods.Qdok_pro, this));
    DBGrid23->addColumns(kListColumns);
    DBGrid23->onDblClick = [this] { DBGrid23DblClick(); };
    Label93 = ui::named<QLabel>(page, "Label93", QStringLiteral("0.00"));
    Label93->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    Label297 = namedLabel(page, "Label297", "Тест матер. недостаток", [this] { Label297Click(); });
    Label298 = namedLabel(page, "Label298", "материј. потреб. требув.", [this] { Label298Click(); });
    Button32 = namedButton(page, "Button32", "Печати произв. калкулација", [this] { Button32Click(); });
    // Over the receipts tab, outside its layouts, shown by the shortage test.
    QWidget* receipts = m_vi.PageControl2->parentWidget() ? m_vi.PageControl2->parentWidget() : page;
    DBGrid106 = ui::named<ui::DBGrid>(receipts, "DBGrid106");
    DBGrid106->setDataSource(new data::DataSource(&m_sales.Qproizv5, this));
    DBGrid106->addColumns(kShortageColumns);
    DBGrid106->onDblClick = [this] { DBGrid106DblClick(); };
    DBGrid106->hide();

    auto* grid = new QGridLayout(page);
    grid->setContentsMargins(6, 4, 6, 4);
    auto* top = new QHBoxLayout;
    top->addWidget(title);
    top->addWidget(Button11);
    top->addWidget(Button177);
    top->addWidget(CheckBox47);
    top->addWidget(CheckBox75);
    top->addWidget(Label297);
    top->addWidget(Label298);
    top->addWidget(Button32);
    top->addStretch(1);
    grid->addLayout(top, 0, 0, 1, 2);
    grid->addWidget(DBGrid23, 1, 0, 3, 1);
    auto* side = new QVBoxLayout;
    for (QWidget* w : {static_cast<QWidget*>(Button22), static_cast<QWidget*>(Button23), static_cast<QWidget*>(Button147),
                       static_cast<QWidget*>(Button149)})
        side->addWidget(w);
    side->addStretch(1);
    side->addWidget(Label93);
    grid->addLayout(side, 1, 1, 3, 1);
    grid->setColumnStretch(0, 1);
}

void ProductionPages::buildIssues(QWidget* page)
{
    auto* title = ui::namedTitle(page, "Label95", QStringLiteral("Производство 1->N"));
    CheckBox66 = ui::named<QCheckBox>(page, "CheckBox66");
    ui::onClick(CheckBox66, [this] { CheckBox66Click(); });
    Button28 = namedButton(page, "Button28", "Предај готови производи по составници", [this] { Button28Click(); });
    Button29 = namedButton(page, "Button29", "рефреш", [this] { Button29Click(); });
    Button26 = namedButton(page, "Button26", "Рекалк", [this] { Button26Click(); });
    // Kept disabled until CheckBox66 is ticked, which guards against starting a handover or
    // recalculation by mistake.
    for (QPushButton* b : {Button28, Button29, Button26})
        b->setEnabled(false);
    DBGrid25 = ui::named<ui::DBGrid>(page, "DBGrid25");
    DBGrid25->setDataSource(new data::DataSource(&m_goods.Qdok_pro, this));
    DBGrid25->addColumns(kListColumns);
    DBGrid25->onDblClick = [this] { DBGrid25DblClick(); };
    Label96 = ui::named<QLabel>(page, "Label96", QStringLiteral("0.00"));
    Label96->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    Edit82 = ui::named<QLineEdit>(page, "Edit82");
    Edit83 = ui::named<QLineEdit>(page, "Edit83");
    // The quantity starts at 1, so a pull without further typing covers one unit of the product.
    Edit84 = ui::named<QLineEdit>(page, "Edit84", QStringLiteral("1"));
    Edit83->setMaximumWidth(50);
    Edit84->setMaximumWidth(60);
    Button278 = namedButton(page, "Button278", "Повлечи", [this] { Button278Click(); });
    Button33 = namedButton(page, "Button33", "Печати произв. калкулац.", [this] { Button33Click(); });

    auto* grid = new QGridLayout(page);
    grid->setContentsMargins(6, 4, 6, 4);
    auto* top = new QHBoxLayout;
    top->addWidget(title);
    top->addWidget(CheckBox66);
    top->addWidget(Button28);
    top->addWidget(Button29);
    top->addWidget(Button26);
    top->addWidget(Button33);
    top->addStretch(1);
    grid->addLayout(top, 0, 0, 1, 2);
    grid->addWidget(DBGrid25, 1, 0, 3, 1);
    auto* side = new QGridLayout;
    side->addWidget(new QLabel(QStringLiteral("За ГП"), page), 0, 0);
    side->addWidget(Edit82, 0, 1);
    side->addWidget(Edit83, 0, 2);
    side->addWidget(new QLabel(QStringLiteral("кол"), page), 1, 0);
    side->addWidget(Edit84, 1, 1);
    side->addWidget(Button278, 1, 2);
    side->addWidget(Label96, 2, 0, 1, 3);
    side->setRowStretch(3, 1);
    grid->addLayout(side, 1, 1, 3, 1);
    grid->setColumnStretch(0, 1);
}

void ProductionPages::buildMaterials()
{
    TabRabNalog = new QWidget(m_outgoing->PageControl1);
    TabRabNalog->setObjectName(QStringLiteral("TabRabNalog"));
    m_outgoing->PageControl1->addTab(TabRabNalog, QStringLiteral("Раб.налог"));
    auto* title = ui::namedTitle(TabRabNalog, "Label300", QStringLiteral("Материјали за работен налог"));
    Button95 = namedButton(TabRabNalog, "Button95", "Рефреш", [this] { Button95Click(); });
    Button96 = namedButton(TabRabNalog, "Button96", "Земи ги сите", [this] { Button96Click(); });
    DBGrid71 = ui::named<ui::DBGrid>(TabRabNalog, "DBGrid71");
    DBGrid71->setDataSource(&m_reports.DQvi_rn1);
    DBGrid71->addColumns(kMaterialColumns);
    DBGrid71->onDblClick = [this] { DBGrid71DblClick(); };
    auto* grid = new QGridLayout(TabRabNalog);
    grid->setContentsMargins(6, 4, 6, 4);
    auto* top = new QHBoxLayout;
    top->addWidget(title);
    top->addWidget(Button95);
    top->addWidget(Button96);
    top->addStretch(1);
    grid->addLayout(top, 0, 0);
    grid->addWidget(DBGrid71, 1, 0);
    // The order box is found by its object name. When the form has none, the tab simply stays
    // visible. The TabFollows object needs no pointer kept here because the tab page owns it.
    if (auto* orderBox = m_vi.findChild<QWidget*>(QStringLiteral("DBEdit14")))
        new TabFollows(orderBox, m_outgoing->PageControl1, TabRabNalog);
}

void ProductionPages::buildBatches(QWidget* page)
{
    auto* group = ui::named<QGroupBox>(page, "TabSheetMesecen", QStringLiteral("Месечен работен налог"));
    auto* heading = new QLabel(QStringLiteral("Автоматско спроведување на месечен работен налог "), group);
    Edit39 = ui::named<QLineEdit>(group, "Edit39", QStringLiteral("M1"));
    Edit40 = ui::named<QLineEdit>(group, "Edit40", QStringLiteral("M2"));
    Edit41 = ui::named<QLineEdit>(group, "Edit41", QStringLiteral("0"));
    ME13 = ui::named<QLineEdit>(group, "ME13");
    ME14 = ui::named<QLineEdit>(group, "ME14");
    Edit54 = ui::named<QLineEdit>(group, "Edit54");
    for (QLineEdit* e : {Edit39, Edit40, Edit41, ME13, ME14, Edit54})
        e->setMaximumWidth(90);
    // A change of either date writes the end date's text over the order number, so a number typed
    // by hand has to be entered after both dates.
    for (QLineEdit* e : {ME13, ME14})
        QObject::connect(e, &QLineEdit::textChanged, this, [this] { Edit54->setText(ME14->text()); });
    // Takes the member pointer by reference so that it can fill it in. The boxes made here start
    // ticked, which means that each step is still to be done.
    auto box = [&](QCheckBox*& c, const char* name, const char* caption) {
        c = ui::named<QCheckBox>(group, name, QString::fromUtf8(caption));
        c->setChecked(true);
    };
    box(CheckBox42, "CheckBox42",
        "Формирај Излез на целата залиха од Сировини со документ Требовница во производство за Работен  налог");
    box(CheckBox43, "CheckBox43", "Формирај Влез за порамнување на негативаната залиха за Готов производ со Работен налог");
    box(CheckBox44, "CheckBox44", "Влез, Производство: Рефреш и распредели %, Спроведи цени во излезни документи");
    box(CheckBox45, "CheckBox45", "Влез, Производство: Повлечи од составници");
    box(CheckBox46, "CheckBox46", "Влез, Производство: Спроведи цени во излезни документи");
    box(CheckBox62, "CheckBox62", "Формирај Влез за порамнување на негативаната залиха за Готов производ ");
    box(CheckBox63, "CheckBox63", "Влез, Производство: Повлечи од составници");
    box(CheckBox96, "CheckBox96", "Само за готови производи со составници");
    box(CheckBox97, "CheckBox97", "Земи сировини колку има");
    ui::onClick(CheckBox97, [this] { CheckBox47Click(); });
    // pullOptions() reads CheckBox47 and not this box, so the choice made here reaches a pull only
    // when it is copied over as the focus leaves. The handler is then called to bring Button11 in
    // line.
    ui::onExit(CheckBox97, [this] {
        CheckBox47->setChecked(CheckBox97->isChecked());
        CheckBox47Click();
    });
    Button167 = namedButton(group, "Button167", "1", [this] { step1(); });
    Button168 = namedButton(group, "Button168", "2", [this] { step2(); });
    Button169 = namedButton(group, "Button169", "3", [this] { step3(); });
    Button171 = namedButton(group, "Button171", "1+2+3", [this] { Button171Click(); });
    Button170 = namedButton(group, "Button170", "4", [this] { step4(); });
    Button172 = namedButton(group, "Button172", "5", [this] { step5(); });
    Button173 = namedButton(group, "Button173", "Месечен 2+4+5", [this] { Button173Click(); });
    Button211 = namedButton(group, "Button211", "2", [this] { periodicStep2(); });
    Button212 = namedButton(group, "Button212", "4", [this] { periodicStep4(); });
    Button210 = namedButton(group, "Button210", "Дневен 2+4+5", [this] { Button210Click(); });

    auto* inputs = new QGridLayout;
    auto label = [&](int row, int col, const char* text) {
        inputs->addWidget(new QLabel(QString::fromUtf8(text), group), row, col);
    };
    label(0, 0, "Магацин за сировини");
    inputs->addWidget(Edit39, 0, 1);
    label(0, 2, "(Треба да има позитивна залиха)");
    label(1, 0, "Магацин за готови");
    inputs->addWidget(Edit40, 1, 1);
    label(1, 2, "(Треба да има негативна залиха)");
    label(2, 0, "Месец ");
    inputs->addWidget(Edit41, 2, 1);
    label(2, 2, "(ке се користи налог мес/год)");

    auto frame = [&](const char* name, const char* caption) {
        return ui::named<QGroupBox>(group, name, QString::fromUtf8(caption));
    };
    // CheckBox96 sits in this frame, yet step2() and periodicStep2() both read it, so it also
    // affects the monthly and periodic chains.
    QGroupBox* plain = frame("GroupBox11", "Без составници");
    auto* p = new QGridLayout(plain);
    p->addWidget(Button167, 0, 0);
    p->addWidget(CheckBox42, 0, 1);
    p->addWidget(Button168, 1, 0);
    p->addWidget(CheckBox43, 1, 1);
    p->addWidget(CheckBox96, 2, 1);
    p->addWidget(Button169, 3, 0);
    p->addWidget(CheckBox44, 3, 1);
    p->addWidget(Button171, 4, 0);
    QGroupBox* monthly = frame("GroupBox12", "Со составници МЕСЕЧЕН");
    auto* m = new QGridLayout(monthly);
    // Points to button 2 in the frame above, because the monthly chain begins with that same
    // step2().
    m->addWidget(new QLabel(QStringLiteral("<----2"), monthly), 0, 0);
    m->addWidget(Button170, 1, 0);
    m->addWidget(CheckBox45, 1, 1);
    m->addWidget(Button172, 2, 0);
    m->addWidget(CheckBox46, 2, 1);
    m->addWidget(CheckBox97, 3, 1);
    m->addWidget(Button173, 4, 0, 1, 2);
    QGroupBox* periodic = frame("GroupBox13", "Со составници ДНЕВЕН - Периодичен");
    auto* d = new QGridLayout(periodic);
    d->addWidget(new QLabel(QStringLiteral("Дата за работен налог"), periodic), 0, 0);
    d->addWidget(ME13, 0, 1);
    d->addWidget(new QLabel(QStringLiteral("Крајна дата сировини"), periodic), 1, 0);
    d->addWidget(ME14, 1, 1);
    d->addWidget(new QLabel(QStringLiteral("РН број"), periodic), 2, 0);
    d->addWidget(Edit54, 2, 1);
    d->addWidget(Button211, 3, 0);
    d->addWidget(CheckBox62, 3, 1);
    d->addWidget(Button212, 4, 0);
    d->addWidget(CheckBox63, 4, 1);
    d->addWidget(Button210, 5, 0, 1, 2);

    auto* outer = new QVBoxLayout(group);
    outer->addWidget(heading);
    outer->addLayout(inputs);
    // One under the other: their long captions side by side would not fit a laptop's screen.
    for (QGroupBox* f : {plain, monthly, periodic})
        outer->addWidget(f);
    // The cast gives null when the page has no layout yet, and one is made then. Otherwise the
    // group goes in at index 0, above what the page already holds.
    auto* column = qobject_cast<QVBoxLayout*>(page->layout());
    if (!column)
        column = new QVBoxLayout(page);
    column->insertWidget(0, group);
}

// ------------------------------------------------------------------ helpers

void ProductionPages::status(const QString& text)
{
    m_vi.StatusBar1->showMessage(text);
    // Lets the new text be painted during a long operation. User input is held back, so a click
    // cannot start a second operation inside the running one.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

// Saves before reading, so what follows works from stored rows. An empty result means there is no
// receipt. Some handlers call it for the saving alone and ignore the result.
QString ProductionPages::currentReceipt()
{
    m_goods.saveOpenDocuments();
    return hasRows(m_goods.Qvlez1) ? text(m_goods.Qvlez1, "dokbroj1") : QString();
}

// The counterpart for issues, with the same saving and the same empty result when there is none.
QString ProductionPages::currentIssue()
{
    m_goods.saveOpenDocuments();
    return hasRows(m_goods.Qizlez1) ? text(m_goods.Qizlez1, "dokbroj1") : QString();
}

void ProductionPages::showTab(int page) { m_vi.PG1->setCurrentIndex(page); }

// Collects the settings on the receipts side. Button28Click() replaces mayChange afterwards,
// because an issue has its own box for that.
PullOptions ProductionPages::pullOptions() const
{
    PullOptions o;
    o.mayChange = m_vi.CheckBox3->isChecked();
    o.lastYear = CheckBox75->isChecked();
    o.capAtStock = CheckBox47->isChecked();
    return o;
}

// The common end of the operations. A refusal does not return early: warnings are still shown, and
// any stock places handed over are still rebuilt. Recalculations use it too, by filling in nothing
// but the places.
void ProductionPages::finish(const Generated& g, const QString& dokbroj1)
{
    if (!g.done())
        ui::dialogs().message(g.refusal);
    for (const QString& w : g.warnings)
        ui::dialogs().message(w);
    if (!g.places.empty()) {
        std::vector<std::pair<QString, QString>> pairs;
        for (const goods::StockPlace& p : g.places)
            pairs.emplace_back(p.mag, p.itemno);
        goods::rebuildStock(m_goods, pairs);
    }
    // Done last, after the stock has been rebuilt, so the user ends on the document the operation
    // started from. An empty number leaves the position alone.
    if (!dokbroj1.isEmpty())
        m_goods.lociraj_dokument(dokbroj1);
}

// Refills the shared list and its totals. The totals come from a separate reading of the order's
// documents, not from adding up the grid's rows.
void ProductionPages::dok_orderno(const QString& orderno, const QString& dok)
{
    const OrderScope o = OrderScope::of(m_goods.writer(), orderno, CheckBox75->isChecked());
    data::reopen(m_goods.Qdok_pro, {{"kcg", o.kcg}, {"kcg2", o.kcg2}, {"orderno", o.orderno}, {"dok", dok}});
    const ListSums sums = listSums(orderDocuments(m_goods.connection(), o, dok));
    Label93->setText(amount(sums.pobaruva_m1));
    // Label96 belongs to the issues page and exists only when the outgoing tab was given.
    if (m_outgoing)
        Label96->setText(amount(sums.dolguva_m1));
}

// ------------------------------------------------------------ receipts page

void ProductionPages::CheckBox47Click() { Button11->setEnabled(!CheckBox47->isChecked()); }

// Lists the requisitions of the current receipt's order. Without a receipt the order is empty and
// the list comes out empty.
void ProductionPages::Button22Click()
{
    dok_orderno(hasRows(m_goods.Qvlez1) ? text(m_goods.Qvlez1, "orderno") : QString(), kRequisition);
}

// Pulls materials for the whole receipt. Its number is taken before the generator runs, so
// finish() can come back to it whatever documents were opened meanwhile.
void ProductionPages::Button11Click()
{
    const QString receipt = currentReceipt();
    status(QStringLiteral("Формирање на нови документи"));
    finish(Generators(m_goods, m_sales).pullOrder(receipt, pullOptions()), receipt);
    showTab(goods::Tf_vi::PageIncoming);
    Button22Click();
    status(QStringLiteral("Готово"));
    // Each pull has to be released anew, by the shortage test or by unticking the stock box.
    Button11->setEnabled(false);
}

// Pulls for the current receipt line alone, identified by product code and version. Both are
// copied before the pull, since finish() may move the line cursor when it locates the receipt.
void ProductionPages::Button177Click()
{
    const QString receipt = currentReceipt();
    if (!hasRows(m_goods.Qvlez2))
        return;
    const QString itemno = text(m_goods.Qvlez2, "itemno");
    const QString verz = text(m_goods.Qvlez2, "verz");
    status(QStringLiteral("Формирање на нов izlez"));
    finish(Generators(m_goods, m_sales).pullProduct(receipt, itemno, verz, pullOptions()), receipt);
    showTab(goods::Tf_vi::PageIncoming);
    Button22Click();
    status(QStringLiteral("Готово"));
}

// After Button22Click() the list holds the issues belonging to a receipt, so opening one leads to
// the outgoing page.
void ProductionPages::DBGrid23DblClick()
{
    if (!hasRows(m_goods.Qdok_pro))
        return;
    m_goods.lociraj_dokument(text(m_goods.Qdok_pro, "dokbroj1"));
    showTab(goods::Tf_vi::PageOutgoing);
}

// Reprices the receipts of the order from the materials issued to it. The touched places are
// wrapped in a Generated so that finish() rebuilds the stock and locates the receipt again.
void ProductionPages::Button23Click()
{
    const QString receipt = currentReceipt();
    if (receipt.isEmpty())
        return;
    const OrderScope o = OrderScope::of(m_goods.writer(), text(m_goods.Qvlez1, "orderno"), CheckBox75->isChecked());
    Generated g;
    g.places = Costing(m_goods.connection(), m_goods.writer()).recalculate(o).places;
    finish(g, receipt);
}

void ProductionPages::Button147Click()
{
    const QString receipt = currentReceipt();
    if (receipt.isEmpty())
        return;
    const OrderScope o = OrderScope::of(m_goods.writer(), text(m_goods.Qvlez1, "orderno"), CheckBox75->isChecked());
    const Costing::Spread s = Costing(m_goods.connection(), m_goods.writer()).spreadByWeight(o);
    // With a total weight of 0 there are no shares to divide by. The user is told that the prices
    // were not spread, and the stock is not rebuilt.
    if (s.zeroWeight) {
        ui::dialogs().message(QStringLiteral("Вкупната тежина на ставките е 0: цените не се распределени"));
        return;
    }
    Generated g;
    g.places = s.costed.places;
    finish(g, receipt);
}

// Unlike Button23Click(), it passes the receipt's number along with the order, because the line
// with price 0 is looked for in that one document.
void ProductionPages::Button149Click()
{
    const QString receipt = currentReceipt();
    if (receipt.isEmpty())
        return;
    Button22Click();
    const OrderScope o = OrderScope::of(m_goods.writer(), text(m_goods.Qvlez1, "orderno"), CheckBox75->isChecked());
    Generated g;
    g.places = Costing(m_goods.connection(), m_goods.writer()).recalculateZeroPrice(o, receipt).places;
    finish(g, receipt);
}

// Works as a toggle: a second click hides the grid without counting again. CheckBox47 is held
// ticked meanwhile, and the guard restores it on each way out, including the early returns.
void ProductionPages::Label297Click()
{
    const bool counted = CheckBox47->isChecked();
    CheckBox47->setChecked(true);
    const auto restore = qScopeGuard([&] { CheckBox47->setChecked(counted); });
    if (!DBGrid106->isHidden()) {
        DBGrid106->hide();
        return;
    }
    // Called for its saving, so the shortage is counted from the receipt as it now stands.
    currentReceipt();
    const OrderScope o = OrderScope::of(m_goods.writer(), text(m_goods.Qvlez1, "orderno"), CheckBox75->isChecked());
    // Documents without an order are not one order's.
    if (o.orderno.isEmpty()) {
        ui::dialogs().message(kNoWorkOrder);
        return;
    }
    data::Query& shortage = m_sales.Qproizv5;
    // The filter is off while the query is opened with its new parameters and goes back on
    // afterwards, so it is applied to the new rows.
    shortage.setFiltered(false);
    data::reopen(shortage, {{"kcg", o.kcg}, {"kcg2", o.kcg2}, {"orderno", o.orderno}, {"dok", kProductionReceipt}});
    shortage.setFiltered(true);
    // Once the shortage has been shown, the pull is allowed even though the stock box is still
    // ticked.
    Button11->setEnabled(true);
    QWidget* over = DBGrid106->parentWidget();
    // No layout manages this grid, so its place is set by hand on each showing: the full width of
    // its parent, 167 high, starting 79 from the top.
    DBGrid106->setGeometry(0, 79, over->width(), 167);
    DBGrid106->show();
    DBGrid106->raise();
    DBGrid106->repaint();
}

void ProductionPages::DBGrid106DblClick()
{
    status(QStringLiteral("Експорт во ексцел фајл"));
    // The stock is counted as the test counted it, whatever the box says now.
    const bool counted = CheckBox47->isChecked();
    CheckBox47->setChecked(true);
    const auto restore = qScopeGuard([&] { CheckBox47->setChecked(counted); });
    // The rows come from the query the shortage test opened; the export does not run the test
    // again. Texts pass through translated() on their way into the workbook.
    const office::Workbook book = shortageWorkbook(m_sales.Qproizv5, text(m_goods.Qvlez1, "orderno"), translated);
    status(book.saveToTemp(kShortageWorkbook));
}

void ProductionPages::Label298Click()
{
    currentReceipt();
    // The last argument is fixed to false, so the previous-year box has no effect here, and the
    // needs are read for the one kcg value.
    const OrderScope o = OrderScope::of(m_goods.writer(), text(m_goods.Qvlez1, "orderno"), false);
    m_reports.openNeeds(o.kcg, o.orderno);
    report::Report rep = needsReport(m_reports, o.orderno);
    showReport(m_goods.writer(), rep, QStringLiteral("frxRQproizv6"));
}

void ProductionPages::Button32Click()
{
    // The report reads the shared list, which may still hold the other page's documents, so it is
    // refilled for this receipt first.
    Button22Click();
    const OrderScope o = OrderScope::of(m_goods.writer(), text(m_goods.Qvlez1, "orderno"), CheckBox75->isChecked());
    const QString dok = text(m_goods.Qvlez1, "dok");
    // A receipt with an empty dok is calculated as a production receipt.
    m_reports.openCalculation(o, dok.isEmpty() ? kProductionReceipt : dok);
    m_reports.openInputs(&m_reports.DQproizv3a, o, kRequisition);
    report::Report rep = receiptCalculationReport(m_reports, m_goods.Qdok_pro, o.orderno);
    // The queries are closed after the report is built but before it is shown, so the report
    // builder has to take everything it needs from them while they are open.
    m_reports.closeInputs();
    for (data::Query* q : {&m_reports.Qproizv_isp, &m_reports.Qproizv3b})
        q->close();
    showReport(m_goods.writer(), rep, QStringLiteral("frxRQproizv22"));
}

// -------------------------------------------------------------- issues page

void ProductionPages::CheckBox66Click()
{
    for (QPushButton* b : {Button28, Button29, Button26})
        b->setEnabled(CheckBox66->isChecked());
}

// The mirror of Button22Click(): it lists the production receipts of the current issue's order.
void ProductionPages::Button29Click()
{
    dok_orderno(hasRows(m_goods.Qizlez1) ? text(m_goods.Qizlez1, "orderno") : QString(), kProductionReceipt);
}

void ProductionPages::Button28Click()
{
    const QString issue = currentIssue();
    PullOptions o = pullOptions();
    // The permission to change comes from the outgoing tab's own box, replacing the one
    // pullOptions() read from the receipts side.
    o.mayChange = m_outgoing && m_outgoing->CheckBox1->isChecked();
    status(QStringLiteral("Формирање на нови документи"));
    finish(Generators(m_goods, m_sales).handOver(issue, o), issue);
    Button29Click();
    status(QStringLiteral("Готово"));
}

void ProductionPages::Button26Click()
{
    const QString issue = currentIssue();
    // The refreshed list supplies the receipt to be recalculated. When the order has none there is
    // nothing to price, and the method stops.
    Button29Click();
    if (issue.isEmpty() || !hasRows(m_goods.Qdok_pro))
        return;
    const OrderScope o = OrderScope::of(m_goods.writer(), text(m_goods.Qizlez1, "orderno"), CheckBox75->isChecked());
    Generated g;
    g.places = Costing(m_goods.connection(), m_goods.writer())
                   .recalculateFromIssue(o, issue, text(m_goods.Qdok_pro, "dokbroj1"))
                   .places;
    finish(g, issue);
    status(QStringLiteral("Готово"));
}

// The opposite direction of DBGrid23DblClick(): the list here holds receipts, so the incoming page
// is shown.
void ProductionPages::DBGrid25DblClick()
{
    if (!hasRows(m_goods.Qdok_pro))
        return;
    m_goods.lociraj_dokument(text(m_goods.Qdok_pro, "dokbroj1"));
    showTab(goods::Tf_vi::PageIncoming);
}

// Puts the components of one product's bill on the current issue. An empty product is ignored
// silently, a quantity that is not a number is reported, and without an issue nothing happens.
void ProductionPages::Button278Click()
{
    if (Edit82->text().trimmed().isEmpty())
        return;
    bool ok = false;
    const Currency quantity = Currency::fromString(Edit84->text(), &ok);
    if (!ok) {
        ui::dialogs().message(QStringLiteral("Невалидна количина !"));
        return;
    }
    if (!hasRows(m_goods.Qizlez1))
        return;
    std::vector<sales::Dm1Sales::CarriedLine> lines;
    for (const BillPart& p : billParts(m_goods.connection(), m_goods.writer(), Edit82->text(), Edit83->text().trimmed(),
                                       quantity)) {
        // The component becomes the line's item, while the product and its version are kept beside
        // it to tell what it was taken for. The quantity was already passed to billParts(), so
        // kol0 is not multiplied again.
        sales::Dm1Sales::CarriedLine l;
        l.itemno = p.component;
        l.kol0 = p.kol0;
        l.itemno2 = p.product;
        l.verz = p.verz;
        lines.push_back(l);
    }
    // The issue's line rules price and cut the lines; the stock is not
    // checked while the pull runs.
    const goods::AutomaticDocuments automatic(m_goods);
    m_sales.carryLines(lines, sales::Dm1Sales::Carry::Production);
}

void ProductionPages::Button33Click()
{
    currentIssue();
    // Refills the shared list with this order's receipts, which the report reads together with the
    // issue.
    Button29Click();
    const OrderScope o = OrderScope::of(m_goods.writer(), text(m_goods.Qizlez1, "orderno"), CheckBox75->isChecked());
    m_reports.openInputs(&m_goods.DQizlez2, o, kProductionReceipt);
    report::Report rep =
        issueCalculationReport(m_reports, m_goods.Qizlez1, m_goods.Qizlez2, m_goods.Qdok_pro, o.orderno);
    m_reports.closeInputs();
    m_reports.Qproizv_isp.close();
    showReport(m_goods.writer(), rep, QStringLiteral("frxRQproizv23"));
}

// ---------------------------------------------------- work-order materials

void ProductionPages::Button95Click()
{
    const QString issue = currentIssue();
    const QString orderno = text(m_goods.Qizlez1, "orderno").trimmed();
    // Leaves the earlier list and its m_materialsOf untouched, so takeMaterials() can still tell
    // that the list belongs to another issue.
    if (issue.isEmpty() || orderno.isEmpty())
        return;
    m_reports.openMaterials(text(m_goods.Qizlez1, "kcg"), orderno, text(m_goods.Qizlez1, "mag"));
    // Recorded after the list has been opened, so it names the issue whose materials are really on
    // the screen.
    m_materialsOf = issue;
}

void ProductionPages::takeMaterials(bool all)
{
    // A list read for another requisition is read again first; a row
    // chosen on it is not taken, nor anything while the list is not this
    // requisition's.
    const QString issue = currentIssue();
    // With issue A listed and issue B current, the list is read again for B. "Take all" then goes
    // on with the new rows, while a double click stops, because the row it chose belonged to A.
    if (issue.isEmpty() || m_materialsOf != issue) {
        Button95Click();
        if (!all || issue.isEmpty() || m_materialsOf != issue)
            return;
    }
    data::Query& materials = m_reports.Qvi_rn1;
    if (!hasRows(materials))
        return;
    std::vector<sales::Dm1Sales::CarriedLine> lines;
    auto take = [&](data::Dataset& row) {
        // The line takes the quantity that can be issued, not the one still needed: moze 12.5
        // gives a line of 12.5, while 0 or a negative amount gives no line.
        const Currency moze = data::amount(row, "moze");
        if (moze <= Currency())
            return;
        sales::Dm1Sales::CarriedLine l;
        l.itemno = text(row, "itemno2");
        l.kol0 = moze;
        lines.push_back(l);
    };
    if (all)
        data::eachRow(materials, take);
    else
        take(materials);
    m_sales.carryLines(lines, sales::Dm1Sales::Carry::Production);
    // The new lines change what is left to issue, so the list is read again. Otherwise a second
    // press would offer the same quantities once more.
    Button95Click();
}

void ProductionPages::Button96Click() { takeMaterials(true); }

void ProductionPages::DBGrid71DblClick() { takeMaterials(false); }

// ------------------------------------------------------------------ batches

namespace {

// Step `done` unticks its box; a stop keeps it.
bool ran(QCheckBox* box, bool done)
{
    if (done)
        box->setChecked(false);
    return done;
}

} // namespace

// Each step gets its own Batches with progress sent to the status bar. The callback holds this
// object, so a Batches must not outlive the pages.
Batches ProductionPages::batches()
{
    Batches b(m_goods, m_sales);
    b.status = [this](const QString& t) { status(t); };
    return b;
}

// Works out the order number and the first and last day from the month typed in, the working year
// and a sign taken from the finished-goods warehouse. A bad month is reported here, so the steps
// simply return false.
std::optional<MonthlyOrder> ProductionPages::month(Batches& b)
{
    const auto o = monthlyOrder(Edit41->text(), m_goods.writer().godina, b.orderSign(core::mb_en2(Edit40->text())));
    if (!o)
        ui::dialogs().message(kBadMonth);
    return o;
}

// Turns the outcome of a document-making step into a message or a move to the new document. The
// empty Generated has no places, so finish() does nothing but locate.
bool ProductionPages::made(const Step& s, int tab)
{
    if (!s.done()) {
        ui::dialogs().message(s.refusal);
        return false;
    }
    showTab(tab);
    finish({}, s.dokbroj1);
    return true;
}

// An unticked box counts as success, so a chain passes over it. If 1+2+3 stops at step 2,
// CheckBox42 is already cleared and CheckBox43 still ticked, so the next press resumes at step 2.
// Repeating a finished step needs its box ticked again.
bool ProductionPages::step1()
{
    if (!CheckBox42->isChecked())
        return true;
    Batches b = batches();
    const auto o = month(b);
    // Without a valid month the rest is not evaluated, so the box keeps its tick. The same holds
    // when made() reports a refusal.
    return o && ran(CheckBox42, made(b.issueRawStock(Edit39->text(), *o), goods::Tf_vi::PageOutgoing));
}

bool ProductionPages::step2()
{
    if (!CheckBox43->isChecked())
        return true;
    Batches b = batches();
    const auto o = month(b);
    // The month's first and last day bound the balancing, and the last argument false tells it
    // apart from the periodic run. The receipt it makes becomes current, and the following step
    // works on that receipt.
    return o
        && ran(CheckBox43, made(b.balanceNegativeStock(Edit40->text(), o->orderno, o->first, o->last,
                                                       CheckBox96->isChecked(), false),
                                goods::Tf_vi::PageIncoming));
}

bool ProductionPages::step3()
{
    if (!CheckBox44->isChecked())
        return true;
    Button22Click();
    // Prices are spread over the receipt before Button80Click() carries them into the issues; in
    // the other order the issues would get the old prices.
    Button147Click();
    if (auto* prices = goods::PriceCorrectionPanel::of(m_vi))
        prices->Button80Click();
    showTab(goods::Tf_vi::PageIncoming);
    return ran(CheckBox44, true);
}

bool ProductionPages::step4()
{
    if (!CheckBox45->isChecked())
        return true;
    Batches b = batches();
    const auto o = month(b);
    if (!o)
        return false;
    // Works on whichever receipt is current, which inside the chain is the one step2() has just
    // made and located.
    const QString receipt = currentReceipt();
    showTab(goods::Tf_vi::PageIncoming);
    if (!pulled(b.pullWithDates(receipt, o->orderno, o->last, o->first, true, m_shell.wholeDocument(), pullOptions()),
                receipt))
        return false;
    Button22Click();
    return ran(CheckBox45, true);
}

bool ProductionPages::pulled(const Step& s, const QString& receipt)
{
    // Runs for a refused step as well, so stock places it had already touched are still rebuilt
    // and the receipt is located again.
    finish(s.generated, receipt);
    // A refused pull said why already.
    if (!s.done() && s.generated.done())
        ui::dialogs().message(s.refusal);
    return s.done();
}

// The last step of both the monthly and the periodic chain, so CheckBox46 in the monthly frame
// governs it in either case.
bool ProductionPages::step5()
{
    if (!CheckBox46->isChecked())
        return true;
    if (auto* prices = goods::PriceCorrectionPanel::of(m_vi))
        prices->Button80Click();
    showTab(goods::Tf_vi::PageIncoming);
    return ran(CheckBox46, true);
}

// Gives the work-order date first and the end date for materials second. If either is invalid, a
// single message is shown and there is no result.
std::optional<std::pair<QDate, QDate>> ProductionPages::periodDates()
{
    const QDate workDate = core::parseDate(ME13->text().trimmed());
    const QDate end = core::parseDate(ME14->text().trimmed());
    if (!workDate.isValid() || !end.isValid()) {
        ui::dialogs().message(QStringLiteral("Невалиден датум !"));
        return std::nullopt;
    }
    return std::pair{workDate, end};
}

// The dates are checked before the box, so an invalid date stops the chain even when this step is
// unticked.
bool ProductionPages::periodicStep2()
{
    const auto dates = periodDates();
    if (!dates)
        return false;
    if (!CheckBox62->isChecked())
        return true;
    // The end date is passed as both the first and the last day, and the order number is used
    // exactly as typed in Edit54.
    return ran(CheckBox62, made(batches().balanceNegativeStock(Edit40->text(), Edit54->text(), dates->second,
                                                               dates->second, CheckBox96->isChecked(), true),
                                goods::Tf_vi::PageIncoming));
}

// Unlike step4(), an unticked box does not skip this step: pullWithDates() still runs and is told
// through its pull argument not to pull.
bool ProductionPages::periodicStep4()
{
    const auto dates = periodDates();
    if (!dates)
        return false;
    const bool pull = CheckBox63->isChecked();
    const QString receipt = currentReceipt();
    // Uses the receipt's own date, falling back to the end date when no receipt is current.
    const QDate pullDate = hasRows(m_goods.Qvlez1) ? F(m_goods.Qvlez1, "data")->asDate() : dates->second;
    showTab(goods::Tf_vi::PageIncoming);
    if (!pulled(batches().pullWithDates(receipt, Edit54->text(), pullDate, dates->first, pull, m_shell.wholeDocument(),
                                        pullOptions()),
                receipt))
        return false;
    if (pull)
        CheckBox63->setChecked(false);
    return true;
}

// The limit to products with bills is lifted for this chain, since its frame works without bills,
// and the user's choice is put back afterwards. The && stops at the first step that fails.
void ProductionPages::Button171Click()
{
    const bool onlyBoms = CheckBox96->isChecked();
    CheckBox96->setChecked(false);
    (void)(step1() && step2() && step3());
    CheckBox96->setChecked(onlyBoms);
}

// Steps run from left to right and a false result ends the chain, so prices are not carried into
// issues after a failed pull.
void ProductionPages::Button173Click() { (void)(step2() && step4() && step5()); }

// Shares its last step with the monthly chain but takes its dates and order number from the
// periodic frame.
void ProductionPages::Button210Click() { (void)(periodicStep2() && periodicStep4() && step5()); }

} // namespace kovra::production
