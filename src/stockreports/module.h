#pragma once
// The stock reviews as a module: their pages on the material-records
// window's "Прегледи" and "Admin", built once every window exists.

#include "shell/subsystem.h"
#include "stockreports/f_vi_analysis.h"
#include "stockreports/f_vi_maintenance.h"

#include <QPointer>

namespace kovra::shell { class Dm1Shell; }
namespace kovra::goods {
class Dm1Goods;
class Dm1GoodsReports;
class Dm1Items;
} // namespace kovra::goods

namespace kovra::stockreports {

class Dm1StockReports;
class StockReviewsPage;
class StockCardPage;
class FineListsPage;

class StockReportsModule : public shell::Module {
public:
    StockReportsModule(shell::Dm1Shell& shell, goods::Dm1Goods& goods, goods::Dm1GoodsReports& reports,
                       Dm1StockReports& dm, goods::Dm1Items& items, AnalysisParts analysis = {},
                       MaintenanceParts maintenance = {});
    void declareForms(shell::FormList& forms) override;
    void install(shell::TGlaven0& main) override;
    // The pages on the material-records window; none before install.
    StockReviewsPage* page() const;

private:
    shell::Dm1Shell& m_shell;
    goods::Dm1Goods& m_goods;
    goods::Dm1GoodsReports& m_reports;
    Dm1StockReports& m_dm;
    goods::Dm1Items& m_items;
    QPointer<StockReviewsPage> m_page;
    // The analysis page, when the parts it reads are given.
    AnalysisParts m_analysisParts;
    QPointer<AnalysisPage> m_analysis;
    QPointer<StockCardPage> m_card;
    QPointer<FineListsPage> m_fine;
    MaintenanceParts m_maintenanceParts;
    QPointer<MaintenancePage> m_maintenance;
};

} // namespace kovra::stockreports
