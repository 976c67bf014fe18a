#pragma once
// Many rows of one table in few statements: rows are gathered into
// multi-row INSERTs of up to kInsertBatchBytes each, and the ids the server
// gave them are worked out from the first one (last_insert_id of the
// statement) and the server's auto-increment step. Where the server may
// interleave the ids of concurrent multi-row inserts (innodb_autoinc_lock_mode
// 2) the ids would not be consecutive, so every row then goes alone.
// The dataset's cached updates and the writers of many lines share it.

#include <QString>
#include <QStringList>
#include <QVariantList>

#include <vector>

namespace kovra::data {

class Connection;

// A multi-row INSERT stops growing once its text reaches this size.
inline constexpr qsizetype kInsertBatchBytes = 1 << 20;

// How the server numbers the rows of one multi-row INSERT.
struct AutoIncrement {
    qint64 step = 1;          // @@auto_increment_increment
    bool consecutive = true;  // one statement's rows take first + k * step
};
AutoIncrement autoIncrement(Connection& c);

// The ids of the `rows` rows the connection's last INSERT numbered, in the
// order of its values.
std::vector<qint64> insertedIds(const Connection& c, size_t rows, const AutoIncrement& ai);

// `rows` (each with a value for every one of `columns`; an invalid QVariant
// writes the column's default) into `table`, whose key the server numbers;
// the new keys in the order given. The caller has checked the names; every
// value is bound. Runs in the caller's transaction.
std::vector<qint64> insertRows(Connection& c, const QString& table, const QStringList& columns,
                               const std::vector<QVariantList>& rows);

} // namespace kovra::data
