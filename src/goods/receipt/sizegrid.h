#pragma once
// The size columns of the colour rows grids (receipt and issue lines):
// columns 0 and 1 are the colour (or warehouse) and its name, 2..17 the
// size positions k1..k16.

#include "goods/receipt/colorsize.h"
#include "ui/dbgrid.h"

namespace kovra::goods {

inline void addSizeColumns(ui::DBGrid* g)
{
    for (int k = 1; k <= kSizePositions; ++k)
        g->addColumn(QStringLiteral("k%1").arg(k), QString::number(k), 38).format = QStringLiteral("#,###");
}

// The size group's titles on the size columns, and only its sizes shown.
inline void showSizes(ui::DBGrid* g, const SizeColumns& c)
{
    for (int k = 1; k <= kSizePositions; ++k) {
        ui::GridColumn& col = g->column(k + 1);
        if (!c.titles[size_t(k - 1)].isEmpty())
            col.title = c.titles[size_t(k - 1)];
        col.visible = k <= c.visible;
    }
    g->columnsChanged();
}

} // namespace kovra::goods
