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

#include <QString>
#include <QtGlobal>

#include <optional>

namespace kovra::data {
class Connection;
struct Session;
} // namespace kovra::data

namespace kovra::sales {

// The warehouse price of a lot in `mag`: its earliest receipt's cena_m1 or
// transfer's cena_m2 into the warehouse; none when nothing names the lot.
std::optional<core::Currency> lotWarehousePrice(data::Connection& conn, const data::Session& s, const QString& mag,
                                                const QString& itemno, const QString& lot);

// The line's new warehouse price (without writing it).
core::Currency issueWarehousePrice(data::Connection& conn, const data::Session& s, qint64 iddok2);

// The line repriced and written; false when the write guard refused it or
// there is no such line.
bool repriceIssueLine(data::Connection& conn, const data::Session& s, qint64 iddok2);

} // namespace kovra::sales
