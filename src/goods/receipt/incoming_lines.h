#pragma once
// What saving an incoming line writes: its movement quantities, warehouse
// prices and amounts, VAT, retail VAT, transferred VAT and the warehouse
// value; and the figures the lines grid shows beside a line. Pure functions
// over the line's values; the lines dataset (dm1_goods_incoming_lines.cpp)
// reads and writes them.

#include "core/currency.h"
#include "goods/items/pricechain.h"

#include <QString>

namespace kovra::goods {

struct SavedLine {
    // entered
    core::Currency kol0, cena01, cena02, iznos01, iznos02, cena3, staracena, rabatp, rabatp2, ddvp;
    core::Currency ddvpp;   // the percent of the line's VAT tariff
    // written on save
    core::Currency kol_vl, kol_iz;
    core::Currency cena1, cena2, iznos1, iznos2, izn_ddv;
    core::Currency iznos3, izn_ddv3, prenddv;
    core::Currency cena_m1, dolguva_m1, pobaruva_m1;
};

struct SaveContext {
    QString dok;            // the kind
    QString magVid;         // the warehouse's kind letter: M, P, K, O ...
    int fl2 = 0;            // the header's prices include VAT
    core::Currency grabat;  // the header's discount, percent
    int mat = 0, dol = 0, pob = 0;   // the kind's flags
    bool flagimport = false;         // an importer writes the lines: its warehouse prices stay
};

// The entered figures of a line (quantity, prices, amounts, discounts, VAT
// and retail value) taken from its prices as the lines grid holds them.
void takeEntered(SavedLine& line, const PriceLine& price);

// The values of a saved line. Fields a kind or warehouse does not compute
// keep what the line holds.
void saveLine(SavedLine& line, const SaveContext& c);

// The mismatch count of a receipt line (`test_razlika`): how far the amounts
// and prices with and without VAT disagree, in whole units; 0 for kinds
// other than `prd` and `povd` and for quantity 0.
int mismatchCount(const PriceLine& line, const PriceContext& c);

} // namespace kovra::goods
