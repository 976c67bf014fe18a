#include "data/numbers.h"

#include <algorithm>
#include <stdexcept>

namespace kovra::data {

void lockRow(Connection& c, const QString& name)
{
    if (!c.inTransaction())
        throw std::logic_error("a lock row is taken inside the transaction it guards");
    // One statement makes the row or, when it is there, locks it exclusively
    // (a duplicate under ON DUPLICATE KEY UPDATE is locked for update).
    c.exec("insert into lock_rows (name) values (?) on duplicate key update last_no=last_no", {name});
}

void lockRows(Connection& c, QStringList names)
{
    names.sort();
    names.removeDuplicates();
    for (const QString& n : std::as_const(names))
        lockRow(c, n);
}

qint64 claimNumber(Connection& c, const QString& series, const Sql& lastTaken, qint64 first)
{
    lockRow(c, series);
    const qint64 next = std::max(c.scalar(lastTaken).toLongLong() + 1, first);
    c.exec("update lock_rows set last_no=? where name=?", {next, series});
    return next;
}

} // namespace kovra::data
