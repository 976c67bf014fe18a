#include "data/transaction.h"

#include <QHash>

namespace kovra::data {

LostRace::LostRace(const QString& what) : DbError(0, QStringLiteral("40001"), what) {}

ConflictError::ConflictError(unsigned lastCode, int attempts, const QString& last)
    : DbError(lastCode, QStringLiteral("40001"),
              QStringLiteral("the work was not saved: other workstations took the same numbers or locks on each of "
                             "%1 attempts (last: %2)")
                  .arg(attempts)
                  .arg(last)),
      m_attempts(attempts)
{
}

namespace {

// The connections whose open unit handles events now, with how many scopes
// say so; the program's windows and their connections live on one thread.
QHash<const Connection*, int>& handlingEvents()
{
    static QHash<const Connection*, int> open;
    return open;
}

} // namespace

EventsInsideUnit::EventsInsideUnit(Connection& c) : m_conn(c) { ++handlingEvents()[&m_conn]; }

EventsInsideUnit::~EventsInsideUnit()
{
    auto& open = handlingEvents();
    if (--open[&m_conn] <= 0)
        open.remove(&m_conn);
}

BusyConnection::BusyConnection()
    : DbError(0, QStringLiteral("HY000"),
              QStringLiteral("Програмата завршува друга работа: обидете се повторно кога таа ќе заврши"))
{
}

namespace detail {

void runAttempts(Connection& c, const RetryRule& rule, const std::function<void()>& attempt)
{
    const auto raced = [&](const DbError& e) {
        return e.isDuplicateKey() && rule.raceKeys.contains(e.duplicateKey(), Qt::CaseInsensitive);
    };
    if (c.inTransaction()) {
        if (handlingEvents().contains(&c))
            throw BusyConnection();
        // Joins the caller's transaction and runs once: its earlier work
        // cannot be re-run from here. A conflict ends the whole transaction
        // at once, so that even a caller that catches the error cannot go on
        // and commit half of it; the outermost runner runs it all again.
        Transaction tx(c);
        try {
            attempt();
        } catch (const DbError& e) {
            if (raced(e) || e.isConflict()) {
                c.abortTransaction(e.text(), true);
                if (raced(e))
                    throw LostRace(e.text());
            }
            throw;
        }
        tx.commit();
        return;
    }
    const int attempts = std::max(1, rule.attempts);
    for (int n = 1;; ++n) {
        QString why;
        unsigned code = 0;
        try {
            if (rule.gapLocks)
                c.exec(QByteArrayLiteral("SET TRANSACTION ISOLATION LEVEL REPEATABLE READ"));
            Transaction tx(c);
            attempt();
            tx.commit();
            return;
        } catch (const DbError& e) {
            if (!e.isConflict() && !raced(e))
                throw;
            code = e.code();
            why = e.text();
        }
        if (n >= attempts)
            throw ConflictError(code, n, why);
        Connection::pauseBeforeRetry(n);
    }
}

} // namespace detail

} // namespace kovra::data
