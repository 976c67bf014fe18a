#pragma once
// One supplier invoice over several receipts: the dependent costs of the
// invoice (transport, customs and the like, VAT included) spread over the
// lines of every receipt that carries it. The collective invoice's list and
// its carry into earlier receipts are DM1's (dm1_goods_invoicing.cpp).

#include "core/currency.h"
#include "goods/documents.h"

#include <QString>

#include <vector>

namespace kovra::data {
class Connection;
struct Session;
} // namespace kovra::data

namespace kovra::goods {

// The receipts of one invoice: kind, partner and invoice number in one
// client-year, any warehouse.
struct InvoiceReceipts {
    QString kcg;
    QString dok;
    int firma = 0;
    QString faktura;
};

struct CostSpread {
    int receipts = 0;                  // receipts whose lines took the costs
    int lines = 0;
    core::Currency total;              // the lines' amounts with VAT after the spread
    std::vector<StockPlace> places;    // warehouses and items whose value changed
};

// Spreads `costs` over every line of the invoice's receipts: with T the
// receipts' invoice amounts (pobaruva_f), each line's amount with VAT
// becomes iznos2 × (T + costs) / T, rounded once at four decimals, as if
// typed into the amount column (the price rule and the save rules of the
// line follow), and every receipt's header totals are written again. One
// transaction: the write guard for each receipt (the goods right, the year,
// not posted, another operator's), so one that may not change leaves all
// of them as they were (data::Refused). Nothing when T is 0.
CostSpread spreadDependentCosts(data::Connection& conn, const data::Session& session, const InvoiceReceipts& which,
                                core::Currency costs);

} // namespace kovra::goods
