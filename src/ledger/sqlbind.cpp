/*
 * Joins escaped literals with commas. No values give empty bytes, which "in ()" cannot take.
 */
#include "ledger/sqlbind.h"

namespace kovra::ledger {

QByteArray literalList(data::Connection& conn, const QList<QVariant>& values)
{
    QByteArray out;
    for (const QVariant& v : values) {
        if (!out.isEmpty())
            out += ',';
        out += conn.literal(v);
    }
    return out;
}

} // namespace kovra::ledger
