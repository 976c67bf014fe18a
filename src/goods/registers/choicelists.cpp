/*
 * Wires a chooser grid so that title clicks change its height and cell clicks move the document
 * list, with expanded() asked at each click and documents held by reference, so it must outlive
 * the handlers.
 */
#include "goods/registers/choicelists.h"

#include "data/query.h"
#include "ui/dbgrid.h"

#include <algorithm>

namespace kovra::goods {

void setUpChoiceList(ui::DBGrid* grid, bool warehouses, std::function<bool()> expanded, data::Query& documents)
{
    grid->setReadOnly(true);
    grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    grid->setFixedHeight(kChoiceCompact);
    grid->onCellClick = [grid, expanded, &documents](int) {
        if (!expanded())
            grid->setFixedHeight(kChoiceCompact);
        if (documents.isActive())
            documents.last();
    };
    grid->onTitleClick = [grid, warehouses, expanded](int) {
        if (expanded())
            return;
        const int rows = grid->dataset() ? grid->dataset()->recordCount() : 0;
        // Three warehouses give 77, lifted to 93; thirty give 563, cut to 547.
        const int tall = warehouses ? std::clamp(18 * rows + 23, 93, 547) : std::max(18 * rows + 23, kChoiceCompact);
        grid->setFixedHeight(grid->height() > kChoiceCompact ? kChoiceCompact : tall);
        grid->raise();
    };
}

} // namespace kovra::goods
