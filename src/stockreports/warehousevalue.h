#pragma once
// The value of one warehouse's stock day by day: an opening balance at the
// start date (every movement of the business year up to and including it),
// then one row per day with movements up to the end date with the day's
// value in, value out and the running balance. Each amount is divided by
// the divisor (1 for denars, the fixed euro rate) and rounded half to even
// to whole units per day, before it enters the balance.

#include "core/currency.h"

#include <QDate>
#include <QList>
#include <QString>

namespace kovra::data {
class Connection;
class MemTable;
} // namespace kovra::data

namespace kovra::stockreports {

struct ValueDay {
    QDate data;
    core::Currency dolguva, pobaruva, saldo;
};

// a / b rounded half to even to whole units, exactly.
core::Currency roundedQuotient(core::Currency a, core::Currency b);

// The rows: the opening row (dated `start`, its balance as value in) and
// the days after `start` up to `end`. The warehouse's own lines of kinds of
// class 1, 2 and 4 and the transfers it received, lines without an item
// left out.
QList<ValueDay> warehouseValue(data::Connection& c, const QString& kcg, const QString& mag, const QDate& start,
                               const QDate& end, core::Currency divisor);

// The rows into the stock-list table (data, dolguva, pobaruva, saldo),
// which is emptied first.
void fillWarehouseValue(const QList<ValueDay>& days, data::MemTable& Mvlezizlez);

} // namespace kovra::stockreports
