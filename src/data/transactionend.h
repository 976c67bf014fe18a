#pragma once
// Work on this side of the link that follows how the open transaction ends.
// A unit that marks something done before its transaction commits (a
// dataset's cached rows marked stored, a queue emptied) must put it back
// when the transaction ends otherwise: refused further on, or lost to
// another workstation and run again by the runner, whose next attempt
// would otherwise skip it.
//
//     data::whenTransactionEnds(c, [&queue](bool committed) {
//         if (committed)
//             queue.clear();
//     });

#include <functional>

namespace kovra::data {

class Connection;

// `then(true)` after the COMMIT of the open transaction of `c` (its
// outermost one), `then(false)` when it ends without one; the last one
// given runs first. Outside a transaction, `then(true)` at once. What
// `then(true)` throws comes out of the commit, after every other one ran;
// `then(false)` runs while a failure unwinds and must not throw.
void whenTransactionEnds(Connection& c, std::function<void(bool committed)> then);

namespace detail {
// By the connection, as its outermost transaction ends.
void transactionEnded(Connection& c, bool committed);
} // namespace detail

} // namespace kovra::data
