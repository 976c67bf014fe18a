#pragma once
// The warehouse price of many (warehouse, item) pairs at once, for a list
// priced in one go (a work order's materials).

#include "goods/reports/valuation.h"
#include "goods/stock.h"

#include <QHash>
#include <QList>

namespace kovra::goods {

// nab_cena of every pair at one point of the sequence: `at` gives the
// point, the basis and the kind (its mag and itemno are not read). The
// same rules and sums, every answer equal to nab_cena's; the movements of
// all the pairs are summed in one statement (per 1,000 pairs), which reads
// in full only the lines whose header counts. Keyed by StockPair::key() of
// each pair given.
//
// With `parallel` above 1 the pairs are spread over that many statements,
// read at once, each on a connection of its own (the server runs one
// statement on one core). Those reads see only committed documents, not
// what the caller's open unit has written: a caller whose unit has written
// receipts, issues or transfers that count reads with 1.
QHash<QString, PurchasePrice> nab_cenaOfPairs(data::Connection& conn, const data::Session& s, const PricePoint& at,
                                             const QList<StockPair>& pairs, int parallel = 1);

} // namespace kovra::goods
