#pragma once
// A new row of a cached query written at once inside the caller's unit.

#include <functional>

namespace kovra::data {

class Query;

// Appends a row to a cached query, lets `fill` set it, posts and applies it
// in the caller's transaction. False, with nothing kept, when a guard
// refuses the insert or the post; when anything throws, the row and the
// pending changes are dropped and the exception goes on, so the runner can
// run the unit again from the rows as they were.
bool appendApplied(Query& q, const std::function<void()>& fill);

} // namespace kovra::data
