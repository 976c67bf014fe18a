#pragma once
// An issue line repriced at its warehouse price ("Маг.изл. цена") by
// statement: a service at 0; in a warehouse whose code begins with "M" or
// priced by planned prices, the receipt price of the line's lot (warehouse
// keeping lots) or else the purchase price before the line; in any other
// warehouse the item's price of the warehouse's price group. Its stock
// values follow, and so does the second warehouse's price of a transfer
// into an M, K or O warehouse. Written through goods::Documents under the
// issues' write rule.

#include "core/currency.h"

#include <QtGlobal>

namespace kovra::data {
class Connection;
struct Session;
} // namespace kovra::data

namespace kovra::sales {

// The line's new warehouse price (without writing it).
core::Currency issueWarehousePrice(data::Connection& conn, const data::Session& s, qint64 iddok2);

// The line repriced and written; false when the write guard refused it or
// there is no such line.
bool repriceIssueLine(data::Connection& conn, const data::Session& s, qint64 iddok2);

} // namespace kovra::sales
