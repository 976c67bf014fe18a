/*
 * Plain arithmetic on values, with no dataset or database behind it: size positions count from 1
 * to 16 for callers and are shifted by one into the zero-based arrays.
 */
#include "goods/receipt/colorsize.h"

#include <algorithm>

namespace kovra::goods {

SizeColumns sizeColumns(const std::vector<std::pair<QString, int>>& sizes)
{
    SizeColumns c;
    for (const auto& [isize, red] : sizes)
        if (red >= 1 && red <= kSizePositions)
            c.titles[size_t(red - 1)] = isize;
    // The last pair decides, not the largest red, so the caller's order matters: reds 3, 12, 7
    // show seven columns.
    if (!sizes.empty())
        c.visible = std::clamp(sizes.back().second, 0, kSizePositions);
    return c;
}

int sizePosition(int gridColumn)
{
    return gridColumn >= 2 && gridColumn < 2 + kSizePositions ? gridColumn - 1 : 0;
}

void takeSizes(SizeRow& row, const SizeRow& stock, int gridColumn)
{
    if (const int k = sizePosition(gridColumn))
        row[size_t(k - 1)] = stock[size_t(k - 1)];
    else
        row = stock;
}

int movementSign(core::Currency quantity)
{
    const core::Currency zero;
    return quantity > zero ? 1 : quantity < zero ? -1 : 0;
}

bool serialAccepted(int sbkol, core::Currency kol0, qint64 kol_sb)
{
    return sbkol > 0 || kol0 > core::Currency::fromUnits(kol_sb);
}

} // namespace kovra::goods
