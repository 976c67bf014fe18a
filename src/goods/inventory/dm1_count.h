#pragma once
// The count's book serial numbers read through DM1's serial balances
// (Osvezi_vi_sb, the incoming tab's Mvi_sb).

#include "goods/inventory/count.h"

namespace kovra::goods {

class Dm1Goods;

// The book serial numbers of an item as DM1's serial balances give them
// (nothing for a client without serial numbers).
BookSerials serialBalancesOf(Dm1Goods& goods);

} // namespace kovra::goods
