#pragma once
// Import costing ("Увоз"): an import receipt (kind "uvoz") carries customs
// rows per customs tariff (uvoz2 vid 1) and cost rows of other partners'
// invoices (vid 2). These are the rules over them: a cost row's amounts, the
// tests and the distributions of the customs and import VAT actually paid,
// and "Калкулирај", which spreads the invoice value at the rate, the costs,
// the customs and the VAT over the lines of every receipt of one supplier
// invoice and sets their purchase prices. Pure functions, then the one
// service that writes the calculation (costImport).

#include "core/currency.h"
#include "goods/documents.h"

#include <QString>

#include <map>
#include <optional>
#include <vector>

namespace kovra::data {
class Connection;
struct Session;
} // namespace kovra::data

namespace kovra::goods {

// ---- cost rows (uvoz2 vid 2)
// The base in denars of a cost typed in the document's currency: kurs ×
// amount, whole (halves to even).
qint64 costBaseOfCurrency(core::Currency kurs, core::Currency iznoseur);
// What a cost row adds to its base: its VAT columns and fee.
struct CostAdditions {
    core::Currency ddv, ddv5, ddvt3, ddv2;
    qint64 taksa = 0;
    core::Currency sum() const;
};
// The amount with VAT of a base, and the base of an amount with VAT; whole.
qint64 costWithVat(qint64 iznos1, const CostAdditions& a);
qint64 costBase(qint64 iznos2, const CostAdditions& a);

// ---- tests and distributions over the customs tariffs
// The currency value (Σ iznos01) of a receipt's lines of one customs tariff
// and one item VAT tariff.
struct TariffValue {
    QString ctarifa;
    int ddvt = 0;
    core::Currency value;
};
// A customs row of the receipt.
struct CustomsRow {
    QString ctarifa;
    core::Currency iznoseur, carina;
};
// The customs rate (cartarifi.cprocent) of each registered tariff.
using CustomsRates = std::map<QString, core::Currency>;

// "Тест царина": Σ over the tariffs in the register of kurs × value ×
// percent / 100, whole.
qint64 expectedCustoms(core::Currency kurs, const std::vector<TariffValue>& values, const CustomsRates& rates);
// "Тест ддв": per item VAT tariff 1, 2, 3 (18 %, 5 %, 10 %), over the groups
// whose customs tariff has a row: (kurs × value + the row's customs) × the
// rate, whole. A tariff whose items fall in several VAT tariffs adds its
// whole customs to each group.
struct ExpectedVat {
    qint64 t1 = 0, t2 = 0, t3 = 0;
};
ExpectedVat expectedVat(core::Currency kurs, const std::vector<TariffValue>& values, const std::vector<CustomsRow>& rows);
// "Распредели царина": each row's customs for `paid` over the expected
// `expected` (expectedCustoms): kurs × iznoseur × percent / 100 × paid /
// expected, whole; 0 for a tariff outside the register. None when the
// expected customs is not above 0 (nothing changes).
std::optional<std::vector<qint64>> spreadCustoms(core::Currency kurs, const std::vector<CustomsRow>& rows,
                                                 const CustomsRates& rates, core::Currency paid, qint64 expected);
// "Распредели ддв" for item VAT tariff `ddvt` (1, 2 or 3: the rows' ddv,
// ddv5, ddvt3): (kurs × iznoseur + customs) × the rate × paid / expected,
// whole, for a row whose tariff has lines of that VAT tariff; 0 for the
// others. None when the expected VAT is not above 0.
std::optional<std::vector<qint64>> spreadVat(int ddvt, core::Currency kurs, const std::vector<CustomsRow>& rows,
                                             const std::vector<TariffValue>& values, core::Currency paid,
                                             qint64 expected);

// ---- "Калкулирај"
// The customs rows of the invoice's receipts summed per tariff.
struct TariffSums {
    core::Currency iznoseur, carina, ddv, ddv5, ddvt3;
};
// What the invoice's receipts give together: DEV Σ iznosdev, T1 Σ tros1
// (the cost rows' base), V1 Σ (tros5 + tros6) (the costs' first-tariff and
// forwarder's VAT), V2 Σ tros8 (second tariff), V3 Σ (prenddv + sm12)
// (third tariff of the customs and cost rows), and the customs rows of
// non-zero value per tariff.
struct InvoiceSums {
    core::Currency dev, t1, v1, v2, v3;
    std::map<QString, TariffSums> tariffs;
};
// A line as the calculation reads it: its currency value, quantity, and its
// item's VAT tariff and customs tariff.
struct CostingLine {
    core::Currency iznos01, kol0;
    int ddvt = 0;
    QString ctarifa;
};
// The receipt's currency values per item VAT tariff 1, 2, 3.
struct VatShares {
    core::Currency q1, q2, q3;
};
VatShares vatShares(const std::vector<CostingLine>& lines);
// A costed line's value without VAT X = kurs × a + T1 × a / DEV + customs ×
// a / tariff value, and with VAT W = X + the tariff's import VAT and the
// costs' VAT of its VAT tariff, each × a / the receipt's value of that VAT
// tariff. None for a line of quantity 0 or of a tariff without a customs
// row (it keeps its values). A total of 0 leaves its part out.
struct LineCost {
    core::Currency x, w;
};
std::optional<LineCost> costLine(const CostingLine& line, core::Currency kurs, const VatShares& shares,
                                 const InvoiceSums& sums);

// What "Калкулирај" did.
struct CostingRun {
    int receipts = 0;                 // receipts of the invoice
    int lines = 0;                    // lines costed
    std::vector<StockPlace> places;   // (warehouse, item) of the costed lines
};
// "Калкулирај" on receipt `dokbroj1`: every import receipt of the same
// client-year, supplier and invoice (the receipt alone when it has no
// invoice number) costed in one transaction of the runner, which first
// passes the write guard for each of them (goods right, the year, not
// posted, another operator's document): a refusal or a failure leaves every
// line as it was. Each receipt with a currency value has its lines costed
// (iznos1 X, iznos2 W, izn_ddv, cena1, cena2, cena_m1, dolguva_m1, and with
// the kind's f10 0 the retail price cena3 = cena2 whole, with its retail
// value), then the save rules of an import line (a shop books the retail
// value), and its header totals written again. Running it again gives the
// same figures.
CostingRun costImport(data::Connection& conn, const data::Session& session, const QString& dokbroj1);

} // namespace kovra::goods
