/*
 * Builds statement text from escaped values and asks information_schema which tables and columns
 * the current database has. The three schema checks send their names through bind.
 */
#include "ledger/sqlutil.h"

namespace kovra::ledger::sql {

// "50%" becomes "%50\%%": the inner sign is matched as a character, the outer two stay wildcards.
QString containsPattern(const QString& word)
{
    QString esc;
    esc.reserve(word.size() + 4);
    for (QChar c : word) {
        if (c == u'%' || c == u'_' || c == u'\\')
            esc.append(u'\\');
        esc.append(c);
    }
    return u'%' + esc + u'%';
}

// Goes through the text once and does not scan inserted literals, so a "?" inside a value stays as
// it is. Too few or too many values throw std::logic_error.
QByteArray bind(data::Connection& c, const char* text, const QVariantList& values)
{
    QByteArray out;
    int next = 0;
    for (const char* p = text; *p; ++p) {
        if (*p == '?') {
            if (next >= values.size())
                throw std::logic_error("sql::bind: more placeholders than values");
            out += c.literal(values.at(next++));
        } else {
            out += *p;
        }
    }
    if (next != values.size())
        throw std::logic_error("sql::bind: more values than placeholders");
    return out;
}

bool tableExists(data::Connection& c, const QString& table)
{
    return c.scalar(QString::fromUtf8(bind(c,
               "select count(*) from information_schema.tables "
               "where table_schema = database() and table_name = ?", {table})))
               .toInt() > 0;
}

bool columnExists(data::Connection& c, const QString& table, const QString& column)
{
    return c.scalar(QString::fromUtf8(bind(c,
               "select count(*) from information_schema.columns "
               "where table_schema = database() and table_name = ? and column_name = ?",
               {table, column})))
               .toInt() > 0;
}

QStringList tablesWithColumn(data::Connection& c, const QString& column)
{
    QStringList out;
    // The join to information_schema.tables is there to leave out views, which also list their
    // columns.
    auto rs = c.query(bind(c,
        "select c.table_name from information_schema.columns c "
        "join information_schema.tables t on t.table_schema = c.table_schema "
        "and t.table_name = c.table_name and t.table_type = 'BASE TABLE' "
        "where c.table_schema = database() and c.column_name = ? order by c.table_name",
        {column}));
    while (rs.next())
        out << rs.text(0);
    return out;
}

} // namespace kovra::ledger::sql
