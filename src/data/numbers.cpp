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
    if (!c.inTransaction())
        throw std::logic_error("lock rows are taken inside the transaction they guard");
    names.sort();
    names.removeDuplicates();
    // One statement per batch; the server takes the rows in the order given.
    constexpr qsizetype kBatch = 500;
    for (qsizetype from = 0; from < names.size(); from += kBatch) {
        const qsizetype n = std::min(kBatch, names.size() - from);
        QByteArray text("insert into lock_rows (name) values (?)");
        for (qsizetype i = 1; i < n; ++i)
            text += ",(?)";
        text += " on duplicate key update last_no=last_no";
        QVariantList values;
        values.reserve(n);
        for (qsizetype i = 0; i < n; ++i)
            values << names.at(from + i);
        c.exec(Sql(text, values));
    }
}

qint64 claimNumber(Connection& c, const QString& series, const Sql& lastTaken, qint64 first, qint64 count)
{
    if (count < 1)
        throw std::invalid_argument("a claim takes at least one number");
    lockRow(c, series);
    // Read and recorded in one statement while the row is held: its
    // subquery reads what is committed now, with no lock on the series'
    // rows, and LAST_INSERT_ID hands the last number back without another trip.
    Sql record("update lock_rows set last_no=last_insert_id(greatest(coalesce((");
    record += lastTaken;
    record += Sql("),0)+1, ?)+?) where name=?", {first, count - 1, series});
    c.exec(record);
    return qint64(c.lastInsertId()) - (count - 1);
}

} // namespace kovra::data
