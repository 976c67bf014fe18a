// The outgoing tab "Излез": the shared containers and sub-tabs every area
// of the tab fills, the editing switches, the header boxes and their saves,
// the warehouse, kind and document lists and the searches.

#include "sales/f_vi_outgoing.h"

#include "goods/dm1_goods.h"
#include "sales/dm1_sales.h"
#include "ui/form.h"
#include "ui/layout.h"

#include <QBoxLayout>
#include <QSpacerItem>

namespace kovra::sales {

namespace {

// PageControl1's pages in index order.
const char* const kSubTabCaptions[] = {
    "Збирни вредности", "Производство", "Превземи", "Трошкови", "Книжење", "Сериски бр.", "Фактура",
    "Документи",        "Извоз",        "Шпед",     "Позиција", "Лот",     "Порачки",     "Минимална",
    "Линкови",          "Декларации",   "Бои и велич.", "Резерв.", "Набавки", "Податоци", "Тендер",
};

} // namespace

OutgoingTab::OutgoingTab(goods::Tf_vi& vi, Dm1Sales& sales, goods::Dm1Goods& goods, goods::Dm1Items& items,
                         shell::Dm1Shell& shell, shell::Dm1Clients& clients, ledger::Dm1Ledger& ledger)
    : QObject(&vi), m_vi(vi), m_sales(sales), m_goods(goods), m_items(items), m_shell(shell), m_clients(clients),
      m_ledger(ledger)
{
    setObjectName(QStringLiteral("OutgoingTab"));
    headerArea = create<QWidget>("headerArea");
    numbersBar = create<QWidget>("numbersBar");
    linesArea = create<QWidget>("linesArea");
    PageControl1 = create<QTabWidget>("PageControl1");
    for (const char* caption : kSubTabCaptions) {
        subTabs.push_back(new QWidget(PageControl1));
        PageControl1->addTab(subTabs.back(), QString::fromUtf8(caption));
        PageControl1->setTabVisible(PageControl1->count() - 1, false);
    }
    connect(PageControl1, &QTabWidget::currentChanged, this, [this] { ui::guard([this] { PageControl1Change(); }); });

    // The window laid the tab out with its warning mark on top and a
    // stretch below: the areas take the stretch's place.
    auto* page = qobject_cast<QBoxLayout*>(m_vi.TabSheet3->layout());
    if (page && page->count() > 0 && page->itemAt(page->count() - 1)->spacerItem())
        delete page->takeAt(page->count() - 1);
    ui::Box box(page ? page : new QVBoxLayout(m_vi.TabSheet3));
    box.add(headerArea).add(numbersBar).add(linesArea, 1).add(PageControl1);

    buildHeader();
    buildLinesGrid();
    buildNumbers();
    buildLots();
}

// ---------------------------------------------------------------- header

void OutgoingTab::buildHeader()
{
    // The switches the header's guards read: unticking "Може промени"
    // unticks "Може нов", ticking "Може нов" ticks "Може промени".
    CheckBox1 = create<QCheckBox>("CheckBox1", QStringLiteral("Може промени"));
    CheckBox4 = create<QCheckBox>("CheckBox4", QStringLiteral("Може нов"));
    connect(CheckBox4, &QCheckBox::toggled, this, [this](bool on) {
        m_goods.izlezSwitches.mozeNov = on;
        if (on)
            CheckBox1->setChecked(true);
    });
    connect(CheckBox1, &QCheckBox::toggled, this, [this](bool on) {
        m_goods.izlezSwitches.mozePromeni = on;
        if (!on)
            CheckBox4->setChecked(false);
    });

    DBEdit15 = create<ui::DBEdit>("DBEdit15");
    DBEdit15->setDataSource(&m_goods.DQizlez1);
    DBEdit15->setDataField(QStringLiteral("nalog"));
    DBEdit15->setMaximumWidth(80);
    DBEdit15->onEnter = [this] { DBEdit15Enter(); };
    DBEdit15->onExit = [this] { DBEdit15Exit(); };

    ui::Box area = ui::Box::vertical(headerArea);
    area.layout()->setContentsMargins(0, 0, 0, 0);
    area.row().add(CheckBox4).add(CheckBox1).labelled(QStringLiteral("Налог"), DBEdit15).stretch();
}

void OutgoingTab::Qizapdate() { m_sales.Qizapdate(); }

void OutgoingTab::brisi_prazen_izlez() { m_sales.brisi_prazen_izlez(); }

void OutgoingTab::DBEdit15Enter() { m_sales.doz2 = true; }

void OutgoingTab::DBEdit15Exit() { Qizapdate(); }

void OutgoingTab::PageControl1Change()
{
    switch (PageControl1->currentIndex()) {
    case kSubColourSize:
        if (colourSizeShown)
            colourSizeShown();
        break;
    case kSubReservations:
        if (m_sales.reservationsRefresh)
            m_sales.reservationsRefresh();
        break;
    case kSubTender:
        if (tenderShown)
            tenderShown();
        break;
    default:
        break;
    }
}

} // namespace kovra::sales
