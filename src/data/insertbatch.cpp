/*
 * Builds multi-row INSERT statements from value lists and works out the keys the server gave the
 * rows. insertRows asks for the server's numbering settings once, sends a statement whenever the
 * batch is full, and reads the connection's last id straight after each exec, before another
 * INSERT can replace it.
 */
#include "data/insertbatch.h"

#include "data/connection.h"
#include "data/sql.h"

#include <algorithm>
#include <stdexcept>

namespace kovra::data {

AutoIncrement autoIncrement(Connection& c)
{
    AutoIncrement ai;
    ResultSet rs = c.query(QStringLiteral("SELECT @@auto_increment_increment, @@innodb_autoinc_lock_mode"));
    if (rs.next()) {
        ai.step = std::max<qint64>(1, rs.value(0).toLongLong());
        ai.consecutive = rs.value(1).toInt() != 2;
    }
    return ai;
}

std::vector<qint64> insertedIds(const Connection& c, size_t rows, const AutoIncrement& ai)
{
    std::vector<qint64> ids;
    ids.reserve(rows);
    // For a multi-row INSERT MySQL reports the id of the first row, not the last: with first 100,
    // step 2 and three rows the ids are 100, 102 and 104.
    const qint64 first = qint64(c.lastInsertId());
    for (size_t k = 0; k < rows; ++k)
        ids.push_back(first + qint64(k) * ai.step);
    return ids;
}

std::vector<qint64> insertRows(Connection& c, const QString& table, const QStringList& columns,
                               const std::vector<QVariantList>& rows)
{
    std::vector<qint64> ids;
    if (rows.empty())
        return ids;
    ids.reserve(rows.size());
    const AutoIncrement ai = autoIncrement(c);
    QByteArray head = "insert into " + Connection::identifier(table) + " (";
    for (qsizetype i = 0; i < columns.size(); ++i)
        head += (i ? "," : "") + Connection::identifier(columns.at(i));
    head += ") values ";

    QByteArray sql;
    size_t inStatement = 0;
    auto send = [&] {
        c.exec(sql);
        const std::vector<qint64> got = insertedIds(c, inStatement, ai);
        ids.insert(ids.end(), got.begin(), got.end());
        sql.clear();
        inStatement = 0;
    };
    for (const QVariantList& row : rows) {
        // Batches sent before a row of the wrong length is met are not undone here; that is left
        // to the caller's transaction.
        if (row.size() != columns.size())
            throw std::logic_error("a row to insert has not one value per column");
        QByteArray marks = "(";
        QVariantList bound;
        for (qsizetype i = 0; i < row.size(); ++i) {
            marks += i ? "," : "";
            if (row.at(i).isValid()) {
                marks += '?';
                bound << row.at(i);
            } else {
                marks += "default";
            }
        }
        marks += ')';
        sql += (inStatement ? QByteArray(",") : head) + Sql(marks, bound).render(c);
        ++inStatement;
        // The size is tested after the row is added, so a statement can pass kInsertBatchBytes by
        // its last row, and a single huge row still goes out.
        if (!ai.consecutive || sql.size() >= kInsertBatchBytes)
            send();
    }
    if (inStatement)
        send();
    return ids;
}

} // namespace kovra::data
