/*
 * Shows the work-order kinds in a read-only grid whose own height is the only record of whether
 * the list is open or closed.
 */
#include "production/kindslist.h"

#include "production/dm3_production.h"
#include "production/rules.h"

namespace kovra::production {

namespace {
constexpr int Collapsed = 41;
}

void setUpKindsList(ui::DBGrid* grid, Dm3Production& dm3, std::function<void(const QString&)> choose)
{
    grid->setDataSource(&dm3.DQrn_vid);
    grid->setReadOnly(true);
    grid->addColumns({{"rn_vid", "Вид", 50}, {"opis_vid", "Група на работни налози", 260}});
    grid->setFixedHeight(Collapsed);
    grid->onTitleClick = [grid, &dm3](int) { kindsListTitleClick(grid, dm3); };
    grid->onCellClick = [grid, &dm3, choose = std::move(choose)](int) {
        const data::Query& kinds = dm3.Qrn_vid;
        // A closed or empty query hands `choose` an empty string, so it must accept one.
        choose(kinds.isActive() && !kinds.isEmpty() ? kinds.fieldByName(QStringLiteral("rn_vid"))->asString()
                                                    : QString());
        grid->setFixedHeight(Collapsed);
    };
}

void kindsListTitleClick(ui::DBGrid* grid, Dm3Production& dm3)
{
    // A closed query counts as no kinds.
    grid->setFixedHeight(kindsListHeight(grid->height(), dm3.Qrn_vid.isActive() ? dm3.Qrn_vid.recordCount() : 0));
    // Raised so that the opened list covers its neighbours.
    grid->raise();
}

} // namespace kovra::production
