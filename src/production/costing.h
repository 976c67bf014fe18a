#pragma once
// The production cost of intakes: the purchase values (cena01, iznos01) of
// the lines of an order's receipts from production derived from what its
// requisitions issued. Each operation saves the changed lines again by the
// receipt line's rule (goods/prices/documentpass.h) and writes the
// receipt's totals, all in one unit of the transaction runner under the
// receipts' write rule (the materials right, a posted receipt refused).
// Only receipts of the session's client-year are written; with "g-1" the
// previous year's documents are read.

#include "core/currency.h"
#include "data/session.h"
#include "goods/documents.h"
#include "production/orderdocuments.h"

#include <QString>

#include <vector>

namespace kovra::data { class Connection; }

namespace kovra::production {

// What an operation changed: how many lines it wrote and the stock places
// (warehouse, item) whose cached values follow.
struct Costed {
    int lines = 0;
    std::vector<goods::StockPlace> places;
};

class Costing {
public:
    Costing(data::Connection& conn, const data::Session& session);

    // "Рекалк" of the receipts page: every line of the order's receipts (a
    // receipt in a warehouse of price basis 0 is left) takes its share by
    // quantity of the value issued for its product and version.
    Costed recalculate(const OrderScope& o);

    // "распред. %": the requisitions' total spread over every line of the
    // order's receipts by weight (quantity × the item's weight, or the
    // quantity for an item without one). Lines whose weight sums to 0 give
    // `zeroWeight` and nothing is changed.
    struct Spread {
        Costed costed;
        bool zeroWeight = false;
    };
    Spread spreadByWeight(const OrderScope& o);

    // "рек. цена 0": what the requisitions issued above receipt `dokbroj1`'s
    // warehouse value goes onto its first line with a quantity and no price.
    Costed recalculateZeroPrice(const OrderScope& o, const QString& dokbroj1);

    // "Рекалк" of the issues page: for each line of requisition
    // `requisition` that issued more than the order's receipts took in for
    // outputs of that input, the line of receipt `receipt` with that input
    // and version and no warehouse price takes the difference.
    Costed recalculateFromIssue(const OrderScope& o, const QString& requisition, const QString& receipt);

private:
    data::Connection& m_conn;
    data::Session m_session;
};

} // namespace kovra::production
