#include "data/transaction.h"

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

namespace detail {

void runAttempts(Connection& c, const RetryRule& rule, const std::function<void()>& attempt)
{
    const auto raced = [&](const DbError& e) {
        return e.isDuplicateKey() && rule.raceKeys.contains(e.duplicateKey(), Qt::CaseInsensitive);
    };
    if (c.inTransaction()) {
        Transaction tx(c);
        try {
            attempt();
        } catch (const LostRace&) {
            throw;
        } catch (const DbError& e) {
            // The caller's transaction has to start again; its runner knows
            // deadlocks, not which keys this unit numbers.
            if (raced(e))
                throw LostRace(e.text());
            throw;
        }
        tx.commit();
        return;
    }
    const int attempts = std::max(1, rule.attempts);
    for (int n = 1;; ++n) {
        unsigned code = 0;
        QString why;
        try {
            Transaction tx(c);
            attempt();
            tx.commit();
            return;
        } catch (const LostRace& e) {
            why = e.text();
        } catch (const DbError& e) {
            if (!e.isDeadlock() && !raced(e))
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
