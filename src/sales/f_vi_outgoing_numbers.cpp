// The outgoing tab's invoice numbers, posting link and prints.

#include "sales/f_vi_outgoing.h"

namespace kovra::sales {

void OutgoingTab::buildNumbers() {}

} // namespace kovra::sales
