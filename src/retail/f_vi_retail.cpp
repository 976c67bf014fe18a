// The retail tab "Малопродажба": the shared containers and sub-pages every
// area of the tab fills, and the sales day's controls.

#include "retail/f_vi_retail.h"

#include "retail/dm1_retail.h"
#include "ui/layout.h"

#include <QBoxLayout>

namespace kovra::retail {

namespace {

// PageControl5's pages in index order.
const char* const kSubPageCaptions[] = {"Малопродажба", "Директно задолжување"};

} // namespace

RetailTab::RetailTab(goods::Tf_vi& vi, Dm1Retail& retail, Dm6Retail& dm6, goods::Dm1Goods& goods,
                     goods::Dm1Items& items, shell::Dm1Shell& shell, shell::Dm1Clients& clients,
                     ledger::Dm1Ledger& ledger, sales::Dm1Sales& sales)
    : QObject(&vi), m_vi(vi), m_retail(retail), m_dm6(dm6), m_goods(goods), m_items(items), m_shell(shell),
      m_clients(clients), m_ledger(ledger), m_sales(sales)
{
    setObjectName(QStringLiteral("RetailTab"));
    m_retail.status = [this](const QString& t) { m_vi.StatusBar1->showMessage(t); };
    dayBar = create<QWidget>("dayBar");
    PageControl5 = create<QTabWidget>("PageControl5");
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
    if (page && page->count() > 0 && page->itemAt(page->count() - 1)->spacerItem())
        delete page->takeAt(page->count() - 1);
    if (!page)
        page = new QVBoxLayout(m_vi.t_malop);
    page->insertWidget(0, dayBar);
    page->addWidget(PageControl5, 1);

    buildDay();
    buildBill();
    buildCharges();
}

RetailTab::~RetailTab() { m_retail.status = nullptr; }

void RetailTab::buildDay()
{
    ui::Box bar = ui::Box::horizontal(dayBar);
    m_vi.ME7->setVisible(true);
    m_vi.Edit9->setVisible(true);
    bar.labelled(QStringLiteral("Дата"), m_vi.ME7).labelled(QStringLiteral("Смена"), m_vi.Edit9).stretch();
}

} // namespace kovra::retail
