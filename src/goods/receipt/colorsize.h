#pragma once
// The colour/size matrix of goods lines: which of the sixteen size
// positions a size group shows and under what titles, how a colour's stock
// is taken into a line's colour row, and the serial-number rules of a line.

#include "core/currency.h"

#include <QString>

#include <array>
#include <utility>
#include <vector>

namespace kovra::goods {

constexpr int kSizePositions = 16;
using SizeRow = std::array<int, kSizePositions>;

struct SizeColumns {
    std::array<QString, kSizePositions> titles;   // empty: the column keeps its title
    int visible = 0;                              // k1 .. k<visible> are shown
};

// The sizes of a group in `red` order (isize, red): a title for each red
// of 1..16; the last size's red decides how many size columns show, even
// when it is above 16 (then all sixteen).
SizeColumns sizeColumns(const std::vector<std::pair<QString, int>>& sizes);

// The size position (1..16) of a stock grid's column: columns 0 and 1 are
// the colour's code and name, 2..17 the sizes; 0 for a colour column.
int sizePosition(int gridColumn);

// A double click on the stock grid at `gridColumn`: a size column takes
// that one size, a colour column all sixteen.
void takeSizes(SizeRow& row, const SizeRow& stock, int gridColumn);

// 1, 0 or -1 as a line's movement quantity is positive, zero or negative.
int movementSign(core::Currency quantity);

// Whether a line takes one more serial number: an item with a positive
// sbkol always; otherwise while the line quantity is above the serial
// count.
bool serialAccepted(int sbkol, core::Currency kol0, qint64 kol_sb);

} // namespace kovra::goods
