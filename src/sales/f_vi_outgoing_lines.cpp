// The outgoing tab's lines grid and its totals.

#include "sales/f_vi_outgoing.h"

namespace kovra::sales {

void OutgoingTab::buildLinesGrid() {}

} // namespace kovra::sales
