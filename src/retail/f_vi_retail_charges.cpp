// The retail tab's direct charges of persons.

#include "retail/f_vi_retail.h"

namespace kovra::retail {

void RetailTab::buildCharges() {}

} // namespace kovra::retail
