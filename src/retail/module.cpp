#include "retail/module.h"

#include "goods/f_vi.h"
#include "retail/f_vi_retail.h"
#include "sales/f_vi_offers.h"
#include "sales/f_vi_outgoing.h"

namespace kovra::retail {

namespace {
// The outgoing lines grid's column "Цена со ддв" (cena02).
constexpr int kOutgoingPriceWithVat = 21;
} // namespace

RetailModule::RetailModule(shell::Dm1Shell& shell, shell::Dm1Clients& clients, ledger::Dm1Ledger& ledger,
                           goods::Dm1Goods& goods, goods::Dm1Items& items, sales::Dm1Sales& sales,
                           Dm1Retail& retail, std::function<Dm6Retail&()> dm6, goods::Dm1GoodsReports& reports)
    : m_shell(shell), m_clients(clients), m_ledger(ledger), m_goods(goods), m_items(items), m_sales(sales),
      m_retail(retail), m_dm6(std::move(dm6)), m_reports(reports)
{
}

// The tab lives on the goods module's window: no window of its own.
void RetailModule::declareForms(shell::FormList&) {}

void RetailModule::install(shell::TGlaven0&)
{
    if (!goods::f_vi || m_tab)
        return;
    goods::Tf_vi& vi = *goods::f_vi;
    m_tab = new RetailTab(vi, m_retail, m_dm6(), m_goods, m_items, m_shell, m_clients, m_ledger, m_sales);
    m_tab->installCorrections(m_reports);
    m_tab->installReviews(m_reports);
    // The offers module built its tab before: its sale at the till is this tab's.
    if (auto* offers = vi.findChild<sales::OffersTab*>(QStringLiteral("OffersTab"), Qt::FindDirectChildrenOnly))
        m_tab->installOffers(*offers);
    // The sales module built the outgoing tab before: the sub-tab "Фискален"
    // goes onto it, and "Во фактура" brings it forward on the new invoice.
    auto* out = vi.findChild<sales::OutgoingTab*>(QString(), Qt::FindDirectChildrenOnly);
    if (!out)
        return;
    m_tab->installOutgoing(*out);
    QPointer<sales::OutgoingTab> outgoing(out);
    m_tab->invoiceShown = [&vi, outgoing] {
        if (!outgoing)
            return;
        vi.PG1->setCurrentWidget(vi.TabSheet3);
        outgoing->CheckBox4->setChecked(true);
        outgoing->DBGrid10->setSelectedColumn(kOutgoingPriceWithVat);
        outgoing->DBGrid10->setFocus();
    };
}

RetailTab* RetailModule::retailTab() const { return m_tab.data(); }

} // namespace kovra::retail
