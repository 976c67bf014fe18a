#pragma once
// The price chain of an incoming line: what a change in one of the lines
// grid's price columns recomputes. A rule answers only to the column being
// edited (the lines dataset's selected column), so values a rule writes into
// other columns start no further rule; only a new retail price `cena3`
// always recomputes `iznos3`. Every written value is rounded once, half to
// even at four decimals, from the exact product of its factors.

#include "core/currency.h"

#include <QString>

namespace kovra::goods {

// The lines grid's columns that carry a price rule.
enum PriceColumn : int {
    ColKol0 = 9,
    ColCena0 = 11,
    ColRabatp = 12,
    ColCena01 = 13,
    ColIznos01 = 14,
    ColRabatp2 = 15,
    ColDdvp = 16,
    ColCena02 = 17,
    ColIznos02 = 18,
    ColStaracena = 19,
};

struct PriceLine {
    core::Currency kol0;
    core::Currency cena0;      // list price
    core::Currency rabatp;     // discount on the list price, percent
    core::Currency cena01;     // price without VAT
    core::Currency iznos01;    // amount without VAT
    core::Currency rabatp2;    // discount after the price, percent
    core::Currency ddvp;       // VAT percent
    core::Currency cena02;     // price with VAT
    core::Currency iznos02;    // amount with VAT
    core::Currency staracena;  // old retail price (price levelling)
    core::Currency cena3;      // retail price
    core::Currency iznos3;     // retail amount
};

// What the rules read of the header, the kind and the warehouse.
struct PriceContext {
    QString dok;          // the kind
    QString mag;          // the warehouse code
    QString magVid;       // the warehouse's kind letter
    int fl2 = 0;          // the header's prices include VAT
    core::Currency grabat;// the header's discount, percent
    int dol = 0;          // the kind's incoming sign
};

// Runs the rule of `column` on the line (nothing for a column without one).
void applyPriceRule(int column, PriceLine& line, const PriceContext& c);
// The retail-price rule, run on every change of `cena3`.
void retailPriceRule(PriceLine& line, const PriceContext& c);

// gross / V / H as the rules that work back from a price with VAT take it
// (the discount chosen by `rabatp`, D not applied).
core::Currency netOfGross(core::Currency gross, const PriceLine& line, const PriceContext& c);

// v × num / den, rounded once half to even at four decimals (a zero `den`
// throws Currency's division error).
core::Currency scaled(core::Currency v, core::Currency num, core::Currency den);
// The value without a VAT of `percent` that v includes: v × 100 / (100 + percent).
core::Currency withoutVat(core::Currency v, core::Currency percent);
// The VAT of `percent` that v includes: v × percent / (100 + percent).
core::Currency vatIncluded(core::Currency v, core::Currency percent);

} // namespace kovra::goods
