#include "stockreports/module.h"

#include "goods/f_vi.h"
#include "sales/f_vi_outgoing.h"
#include "stockreports/f_vi_finelists.h"
#include "stockreports/f_vi_stockcard.h"
#include "stockreports/f_vi_stockreviews.h"
#include "ui/form.h"

namespace kovra::stockreports {

StockReportsModule::StockReportsModule(shell::Dm1Shell& shell, goods::Dm1Goods& goods, goods::Dm1GoodsReports& reports,
                                       Dm1StockReports& dm, goods::Dm1Items& items, AnalysisParts analysis,
                                       MaintenanceParts maintenance)
    : m_shell(shell), m_goods(goods), m_reports(reports), m_dm(dm), m_items(items),
      m_analysisParts(std::move(analysis)), m_maintenanceParts(maintenance)
{
}

// The pages live on the goods module's window: no window of their own.
void StockReportsModule::declareForms(shell::FormList&) {}

void StockReportsModule::install(shell::TGlaven0&)
{
    if (goods::f_vi && !m_page)
        m_page = new StockReviewsPage(*goods::f_vi, m_dm, m_goods, m_reports, m_shell);
    if (goods::f_vi && !m_analysis && m_analysisParts.invoices && m_analysisParts.ledger)
        m_analysis = new AnalysisPage(*goods::f_vi, m_dm, m_goods, m_reports, m_shell, m_analysisParts);
    if (m_page && !m_card) {
        m_card = new StockCardPage(*goods::f_vi, *m_page, m_goods, m_reports, m_shell, &m_items);
        // The outgoing tab's "Картица" beside its item box; its lines refresh
        // the floating card while it is shown.
        if (auto* outgoing = goods::f_vi->findChild<sales::OutgoingTab*>()) {
            m_card->addCardButton(outgoing->Edit45, "Button24", [card = m_card] {
                return card ? card->outgoingLine() : std::nullopt;
            });
            outgoing->stockCardRefresh = [card = m_card](const QString& mag, const QString& itemno) {
                if (card && !card->DBGrid24->isHidden())
                    card->postavi_kartica2(mag, itemno);
            };
        }
    }
    if (m_card && !m_fine) {
        m_fine = new FineListsPage(*goods::f_vi, *m_page, *m_card, m_dm, m_goods, m_shell, &m_items);
        // The serial stock's title click and the lot grid's double click do
        // what the outgoing tab's own grids do: refresh, take the lot.
        if (auto* outgoing = goods::f_vi->findChild<sales::OutgoingTab*>()) {
            m_fine->DBGrid63->onTitleClick = [outgoing](int) { ui::guard([outgoing] { outgoing->DBGrid58TitleClick(); }); };
            m_card->DBGrid75->onDblClick = [outgoing] { ui::guard([outgoing] { outgoing->DBGrid57DblClick(); }); };
        }
    }
    if (m_card && !m_maintenance)
        m_maintenance = new MaintenancePage(*goods::f_vi, *m_card, m_dm, m_goods, m_reports, m_shell, m_maintenanceParts);
}

StockReviewsPage* StockReportsModule::page() const { return m_page.data(); }

} // namespace kovra::stockreports
