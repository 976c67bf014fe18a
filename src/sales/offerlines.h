#pragma once
// The figures of offer and order lines: the rules of the price chain where
// they differ from the issue chain (pricechain_iz.h, whose factors and other
// rules they share), the default price of a chosen item, what saving a line
// writes, the header totals, the whole-document recalculations, the printed
// texts, and the quantity to order of a procurement order with its supplier
// pack. Pure functions over the line's values; the lines dataset
// (dm1_offers_lines.cpp, dm1_offers_quantities.cpp) reads and writes them.

#include "core/currency.h"
#include "sales/pricechain_iz.h"

#include <QString>

#include <vector>

namespace kovra::sales {

// Kinds in a foreign currency and language: VAT 0, the item's cena5, totals
// with decimals, Latin texts.
bool isForeignOfferKind(const QString& dok);   // poen, poren, prinv
// Kinds whose quantities are checked against the stock.
bool isStockWarnedOfferKind(const QString& dok);   // prof, poen, prinv, pon, rez
// The procurement order: quantity to order and a supplier per line.
inline bool isProcurementOrder(const QString& dok) { return dok == u"plpor"; }

// The quantity typed: the amounts follow; the price with VAT comes again
// from the net price, to three decimals.
void applyOfferQuantity(IssuePrices& l, const IssuePriceContext& c);
// The net price typed: the amounts and the price with VAT follow; a 100 %
// second discount counts as none.
void applyOfferNetPrice(IssuePrices& l, const IssuePriceContext& c);
// The default price `p` of a chosen item lands in cena0; with a price above
// 0 the price with VAT follows from it with the first and the document
// discount, the net price divided by the line's VAT factor.
void applyOfferDefaultPrice(IssuePrices& l, const IssuePriceContext& c, core::Currency p);
// The document discount changed: a line with a first discount is priced
// from cena0 again, any other from its net price and amount.
void reapplyOfferDiscount(IssuePrices& l, const IssuePriceContext& c);

// What saving a line writes.
struct OfferLineSaved {
    core::Currency cena1, iznos1, cena2, iznos2, izn_ddv, izn_rab;
};
OfferLineSaved saveOfferLine(const IssuePrices& l, const IssuePriceContext& c);

// A line as the totals read it.
struct OfferTotalsLine {
    core::Currency iznos01, iznos1, iznos2, izn_ddv, ddvp;
    core::Currency kol_p[3];
    int conf_p[3] = {0, 0, 0};
    int rec_p[3] = {0, 0, 0};
};
struct OfferTotals {
    core::Currency osn0, osn1, osn2, osn5, ddv1, ddv2, ddv5, vkup1, vkup2, vkup5, vkup3;
    bool ok1 = false;   // every planned delivery confirmed (the first line plans one)
    bool ok2 = false;   // every planned delivery received
};
// The header totals of a kind's lines: by VAT rate, whole units except for
// the foreign kinds; the base without VAT of the foreign kinds and the
// procurement order is the net amount before the second discount.
OfferTotals offerTotals(const std::vector<OfferTotalsLine>& lines, const QString& dok);

// The printed description and unit.
struct OfferLineTexts {
    QString opis_item, opis, em, descr_item, unt;
};
struct OfferLineShown {
    QString opis2, em2;
};
// `latin`: a foreign kind, or a partner invoiced in English (vidfakt "I").
OfferLineShown offerLineShown(const OfferLineTexts& t, bool latin);

// ---- quantities to order
// What free stock covers of the wanted quantity and what is left to order.
struct OrderQuantity {
    core::Currency covered;   // cena3
    core::Currency toOrder;   // kol_por
};
OrderQuantity orderQuantity(core::Currency kol0, core::Currency staracena, core::Currency kol_rez, bool processing);
// The quantity to order in whole supplier packs (the pack size `pe` taken to
// whole units): a remainder above 0.1 takes one more pack, a smaller one
// stays as it is.
core::Currency packRounded(core::Currency kolPor, core::Currency pe);
// The supplier's price of a line: its own currency's (cena2) for a supplier
// abroad (a country code other than "807"), else the home price (cena1).
core::Currency supplierPrice(const QString& drz_sif, core::Currency cena1, core::Currency cena2);

} // namespace kovra::sales
