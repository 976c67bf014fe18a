#pragma once
// The kinds list of the production windows: the client's work-order kinds
// (DM3.Qrn_vid) in a grid that rests 41 pixels high; a click on its title
// opens it to 18 pixels a kind + 23 (at least 93) or closes it again;
// choosing a kind closes it and hands the kind to `choose`.

#include "ui/dbgrid.h"

#include <functional>

namespace kovra::production {

class Dm3Production;

void setUpKindsList(ui::DBGrid* grid, Dm3Production& dm3, std::function<void(const QString&)> choose);
// What a click on the list's title does.
void kindsListTitleClick(ui::DBGrid* grid, Dm3Production& dm3);

} // namespace kovra::production
