#pragma once
// The pieces every writer of work orders shares inside its transaction: the
// write rule of production, the change guard on the order read with a
// locking read, the order's material totals, and the insert of a new order
// under its series' turn. Only the work-order services include this.

#include "data/connection.h"
#include "data/guard.h"
#include "data/session.h"
#include "production/workorders.h"

namespace kovra::production::detail {

// Production's write rule: f06, or r06, in the business year.
data::WriteRule productionRule(const data::Session& s);

// The write guard, then the order read FOR UPDATE and the change guard on
// it; a refusal throws OrderRefused with the guard's text.
void guardOrder(data::Connection& c, const data::Session& s, const ChangeSwitches& sw, const QString& corderno);

// The state boxes' override: the write guard, the order read FOR UPDATE
// and the change guard with the override on and the order taken as open
// (a closed order's box is saved); the right and the author rule refuse
// as ever.
void guardStateBox(data::Connection& c, const data::Session& s, const QString& corderno);

// The order's material value, products covered (the least of its lines),
// whether it has material lines (ima_norm) and the markup that follows.
void materialTotals(data::Connection& c, const QString& corderno);

// Inserts a new order of the session's client and year. `norderno` 0 takes
// the next number of the kind; a number typed by hand is taken under the
// same series' turn and refused when the kind already has it. Checks the
// right, the product and its version; the caller checks "Може нов".
QString insertOrder(data::Connection& c, const data::Session& s, const NewOrder& order, qint64 norderno = 0);

} // namespace kovra::production::detail
