// The retail tab's bill and its lines.

#include "retail/f_vi_retail.h"

namespace kovra::retail {

void RetailTab::buildBill() {}

} // namespace kovra::retail
