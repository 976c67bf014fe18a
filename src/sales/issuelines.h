#pragma once
// What saving an issue line writes (movement, warehouse values, denar
// amounts, VAT, reverse-charge VAT, discount amount), the quantity rule's
// verdict against the stock, and the figures shown beside a line. Pure
// functions over the line's values; the lines dataset
// (dm1_sales_lines.cpp) reads and writes them.

#include "core/currency.h"
#include "goods/document.h"
#include "sales/pricechain_iz.h"

#include <QString>

#include <optional>

namespace kovra::sales {

struct IssueLine {
    IssuePrices p;
    bool usluga = false;      // a service line
    // written on save (cena_m1, cena_m2 are read too: the caller fills cena_m1 first)
    core::Currency kol_vl, kol_iz, kol_vl2, kol_iz2;
    core::Currency cena_m1, cena_m2, dolguva_m1, pobaruva_m1, dolguva_m2, pobaruva_m2;
    core::Currency cena1, iznos1, cena2, iznos2, cena3, iznos3;
    core::Currency izn_ddv, izn_ddv2, izn_ddv3, prenddv, izn_rab;
};

struct IssueSaveContext {
    IssuePriceContext price;
    goods::KindFlags kind;
    QString mag2;             // the receiving warehouse, empty for none
    int magCgrupa = 0;        // the issuing warehouse's price basis
    core::Currency kurs;      // the header's rate
    bool reverseCharge = false;   // the header's fl2 or fl3
    bool ddvplt = false;      // the client's VAT on dispatches to the own shop
};

// The currency kinds whose amounts are converted to denars on saving
// (islon keeps its denar prices).
bool convertsOnSave(const QString& dok);   // izvoz, trsp2, crdnt, dbtnt

// The values of a saved line from its chain and its warehouse price
// cena_m1 (already decided by the caller, shop rules included).
void saveIssueLine(IssueLine& l, const IssueSaveContext& c);

// The quantity rule against the stock.
struct StockVerdict {
    bool shortfall = false;   // the quantity exceeds the stock by more than 0.001
    QString status;           // the status bar's text
    QString message;          // the message, empty under automatic issue
    core::Currency cut;       // the quantity a refusing warehouse leaves
};
// `available` is the free stock A (or the lot's L), `lot` empty for the
// warehouse check.
StockVerdict stockVerdict(core::Currency kol0, core::Currency available, const QString& itemno, const QString& lot,
                          bool automatic);
// The free stock of a cache row: its quantity (0.001 when below that), less
// the reservations of others when the client keeps reservations.
core::Currency freeStock(std::optional<core::Currency> kolicina, core::Currency reserved, core::Currency ownReserved,
                         bool rezerv);
// A lot's balance as the rule reads it: 0.001 when the lot is not listed,
// 0.01 when it is 0.01 or less.
core::Currency lotBalance(std::optional<core::Currency> kol);
// Quantities in messages and descriptions: no grouping, at most four
// decimals, no trailing zeros.
QString quantityText(core::Currency v);

// The line's figures for printing and the grid.
struct IssueLineShown {
    QString em2, opis2;
    core::Currency m3, t3, tb3;
};
struct IssueLineTexts {
    QString opis_item, opis, lot, em, descr_item, unt;
    QString packunit;
    core::Currency pack_kol, pack_num;
    core::Currency dm3, tezina, bruto;
    bool packages = false;    // the client's mat_modeli
};
IssueLineShown issueLineShown(const IssueLineTexts& t, core::Currency kol0, const QString& dok);

// The consistency indicator of an isk or povK line: the whole-unit
// differences between the amounts and the prices, divided by ten on a line
// above 100000; 0 for other kinds and for quantity 0.
int issueMismatch(const IssuePrices& l, const IssuePriceContext& c);
// The same indicator for a line of any kind (0 for quantity 0).
int priceMismatch(const IssuePrices& l, const IssuePriceContext& c);

} // namespace kovra::sales
