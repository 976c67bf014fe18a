#include "stockreports/module.h"

#include "goods/f_vi.h"
#include "stockreports/f_vi_stockreviews.h"

namespace kovra::stockreports {

StockReportsModule::StockReportsModule(shell::Dm1Shell& shell, goods::Dm1Goods& goods, goods::Dm1GoodsReports& reports,
                                       Dm1StockReports& dm, AnalysisParts analysis)
    : m_shell(shell), m_goods(goods), m_reports(reports), m_dm(dm), m_analysisParts(std::move(analysis))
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
}

StockReviewsPage* StockReportsModule::page() const { return m_page.data(); }

} // namespace kovra::stockreports
