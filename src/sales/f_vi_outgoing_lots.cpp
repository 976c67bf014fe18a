// The outgoing tab's lots and serial numbers.

#include "sales/f_vi_outgoing.h"

namespace kovra::sales {

void OutgoingTab::buildLots() {}

} // namespace kovra::sales
