#include "ledger/sqlbind.h"

#include "core/errors.h"

namespace kovra::ledger {

QByteArray bindSql(data::Connection& conn, const char* sql, std::initializer_list<QVariant> values)
{
    QByteArray out;
    auto it = values.begin();
    for (const char* p = sql; *p; ++p) {
        if (*p != '?') {
            out += *p;
            continue;
        }
        if (it == values.end())
            throw core::KovraError(QStringLiteral("Too few values for statement: %1").arg(QString::fromUtf8(sql)));
        out += conn.literal(*it++);
    }
    if (it != values.end())
        throw core::KovraError(QStringLiteral("Too many values for statement: %1").arg(QString::fromUtf8(sql)));
    return out;
}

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
