#pragma once
// The transaction runner: a unit of work (a callable that gets the
// connection) run in one transaction, and run again from its start when it
// lost to another workstation: a deadlock (1213), a lock wait that timed out
// (1205), a transaction that one of those ended under a nested unit or a
// cut-off result (DbError::isConflict), or a unique key the caller names
// refusing a row another workstation wrote first (or the unit throwing
// LostRace). Between attempts it waits a short random while; after the last
// one it gives up with ConflictError, nothing of the work saved.
//
//     const int n = runTransaction(conn, [&](Connection& c) {
//         const qint64 next = claimNumber(c, series, Sql("select max(firma) from firmi where kn_fgr=?", {group}));
//         c.exec("insert into firmi (kn_fgr, firma) values (?,?)", {group, next});
//         return next;
//     });
//
// Run inside a transaction that is already open, the unit joins it and runs
// once: the earlier work of that transaction cannot be re-run from here, so
// a conflict ends the whole transaction at once (the connection refuses
// every later statement of it) and the outermost runner runs it again.

#include "data/connection.h"

#include <functional>
#include <optional>
#include <type_traits>

namespace kovra::data {

// Another workstation took the number (or the row) this work counted on.
class LostRace : public DbError {
public:
    explicit LostRace(const QString& what);
};

// Every attempt lost a race; code() is the last attempt's error (0 when the
// unit threw LostRace).
class ConflictError : public DbError {
public:
    ConflictError(unsigned lastCode, int attempts, const QString& last);
    int attempts() const { return m_attempts; }

private:
    int m_attempts;
};

// A unit that lets the program handle its events between its steps (its
// window repaints, its progress box moves) while its transaction is open
// holds this meanwhile: a unit an event handler starts on the same
// connection then is refused with BusyConnection and writes nothing, where
// it would join the open transaction and be committed or rolled back with
// work it knows nothing of (a timer's import ending with a cancelled run).
class EventsInsideUnit {
public:
    explicit EventsInsideUnit(Connection& c);
    ~EventsInsideUnit();
    EventsInsideUnit(const EventsInsideUnit&) = delete;
    EventsInsideUnit& operator=(const EventsInsideUnit&) = delete;

private:
    Connection& m_conn;
};

// A unit started while another one on the connection handles events.
class BusyConnection : public DbError {
public:
    BusyConnection();
};

struct RetryRule {
    int attempts = 12;
    // Unique keys, as the schema names them, whose duplicate entry means the
    // number was taken meanwhile. Any other duplicate is an error at once.
    QStringList raceKeys;
    // The unit's locking reads also lock the gaps beside the rows they find
    // (repeatable read for this transaction), so that a row another
    // workstation would insert where this unit found none waits for it: a
    // check that something does not exist before removing what it would
    // refer to. A nested unit takes the outer transaction as it is.
    bool gapLocks = false;
};

namespace detail {
void runAttempts(Connection& c, const RetryRule& rule, const std::function<void()>& attempt);
}

template <class Unit>
auto runTransaction(Connection& c, Unit&& unit, const RetryRule& rule = {})
{
    using Result = std::invoke_result_t<Unit&, Connection&>;
    if constexpr (std::is_void_v<Result>) {
        detail::runAttempts(c, rule, [&] { unit(c); });
    } else {
        std::optional<Result> result;
        detail::runAttempts(c, rule, [&] { result.emplace(unit(c)); });
        return std::move(*result);
    }
}

} // namespace kovra::data
