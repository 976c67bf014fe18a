#pragma once
// Price tools of the outgoing tab: the current line's warehouse outgoing
// price ("Маг.изл. цена"), the receiving price by a margin return, and the
// line amounts rebuilt from the net price ("**") or from the item's retail
// price on a daily retail report ("*"). Amounts keep four decimals.

#include "core/currency.h"

#include <QString>

#include <optional>

namespace kovra::goods { class Dm1Goods; }

namespace kovra::sales {

class Dm1Sales;

// The current line of the open issue (Qizlez2 under Qizlez1) at its
// warehouse's outgoing price, posted through the line's rules: a service at
// 0 (not posted when it already is); in an "M" warehouse priced at cost the
// item's cena0; else a kept lot's receipt price (unchanged when no receipt
// names the lot) or the warehouse's price of its price basis. The price is
// kept as set, 0 included (the line's save does not fill it from the cost).
enum class LinePriced { Set, Unchanged, UnknownItem, Refused };
LinePriced setWarehousePrice(Dm1Sales& sales, goods::Dm1Goods& goods);

// A margin typed as a percent; 0 when it does not read as a number.
core::Currency typedMargin(const QString& text);
// The receiving price that leaves `margin` percent on the selling price.
core::Currency marginReturnPrice(const core::Currency& cena01, const core::Currency& margin);

// A line's amounts from its net price ("**").
struct NetPriced {
    core::Currency kol0, cena01, cena_m1, cena_m2, ddvp, rabatp, rabatp2;
};
struct NetAmounts {
    core::Currency iznos01, cena02, iznos02, pobaruva_m1, dolguva_m2;
};
// `noVat`: reverse charge, waste or exemption on the header (fl2, fl3, fl6).
NetAmounts amountsFromNetPrice(const NetPriced& line, const core::Currency& grabat, bool noVat);

// A daily retail report's line without a retail price ("*"): priced at the
// item's price cena0; none when it has a retail price or no item price.
struct RetailPriced {
    core::Currency kol0, cena0, cena3, staracena, ddvp;
};
struct RetailAmounts {
    core::Currency cena3, iznos3, izn_ddv3, iznos2;
};
std::optional<RetailAmounts> missingRetailPrice(const RetailPriced& line);

} // namespace kovra::sales
