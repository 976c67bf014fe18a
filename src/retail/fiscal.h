#pragma once
// A retail bill turned into fiscal receipts: the lines with a positive
// amount (and an item code and name) make the regular receipt, the lines
// with a negative amount the void one; each line's text, second text, tax
// code, quantity, price and discount follow the workstation's device kind.
// Kept apart from the window so that the rules read as a table.

#include "core/currency.h"
#include "devices/fisk_stavki.h"

#include <QString>

#include <optional>
#include <vector>

namespace kovra::retail::fiscal {

using core::Currency;

// One line of the bill as the receipt needs it.
struct BillLine {
    Currency iznos3;            // line amount
    QString itemno;
    QString opis_item;          // the item's name
    int ddvt = 0;               // the item's VAT tariff
    std::optional<int> mk;      // the item's "МК" flag; none without an item
    Currency kol0;              // quantity
    Currency cena3;             // price after discount
    Currency staracena;         // price before discount
    Currency rabatp;            // line discount percent
};

struct Receipts {
    devices::FiskStavki regular;
    devices::FiskStavki storno;
    int regularLines = 0;       // lines taken, also beyond the arrays' 201 slots
    int voidLines = 0;
    bool outsideVatVoid = false;   // a void line of family S for a client outside VAT was built
};

// The two lists of a bill. `grabat` is the bill's discount percent;
// `billDiscount` is "Попуст на сметка" shown and ticked.
Receipts build(const QString& kind, const std::vector<BillLine>& lines, Currency grabat, bool outsideVat,
               bool billDiscount);

// 100 - (100 - rabatp) x (100 - grabat) / 100 to the cent, 0 without discounts.
Currency combinedDiscount(Currency rabatp, Currency grabat);

struct Payment {
    Currency cash;
    Currency card;
};
// Cash and card of a regular receipt: both 0 unless the bill has a card
// part; then cash = the total less the card part (never below 0) and card =
// the card part, whole denars.
Payment payment(Currency vkupno2, Currency platviza);

// The register's port: comp.port (0 read as 1), unless the operator's own
// port reads as a whole number above 0.
int port(int compPort, const QString& operatorPort);

// Cash above 61500 must be paid through the bank.
bool stop_fiskalna(qint64 amount);

// ---- The cash invoice of an outgoing document
// One line of the document as the receipt needs it.
struct DocumentLine {
    Currency iznos02;           // line amount
    QString opis_item;          // the item's name
    QString opis;               // the line's description
    int ddvt = 0;
    std::optional<int> mk;
    Currency kol0;
    Currency cena02;            // unit price with VAT
};
// The two lists of a document whose kind has the sign `pob`: a line whose
// iznos02 x pob is above 0 goes to the regular receipt, below 0 to the void
// one, 0 nowhere. The text is the first 22 characters of the item's name,
// a blank and the description, trimmed; quantity |kol0|, price |cena02| to
// the cent, no discount. For family D a client outside VAT keeps the
// tariff letters.
Receipts buildCashInvoice(const QString& kind, const std::vector<DocumentLine>& lines, int pob, bool outsideVat);

// ---- Balancing amounts
// The four amounts (0 %, 5 %, 18 %, 10 %) as single lines: positive ones
// on the regular receipt as "ПРОМЕТ <rate>", negative ones on the void
// receipt as "СТОРНО <rate>" with the amount turned positive.
struct Balancing {
    qint64 rate0 = 0, rate5 = 0, rate18 = 0, rate10 = 0;
    qint64 sum() const { return rate0 + rate5 + rate18 + rate10; }
};
Receipts buildBalancing(const QString& kind, const Balancing& amounts, bool outsideVat);
// The tax code of a balancing line of `rate` (0, 5, 18, 10) for the kind.
qint32 balancingTaxCode(const QString& kind, int rate, bool outsideVat);

// A box's text as a whole number (blanks around allowed); none when it is
// not one.
std::optional<qint64> wholeNumber(const QString& text);

} // namespace kovra::retail::fiscal
