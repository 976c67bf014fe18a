#include "data/triggerswitch.h"

#include <mysql.h>

namespace kovra::data {

namespace {

QByteArray checkedName(const char* variable)
{
    const QByteArray name(variable);
    for (const char ch : name)
        if (!((ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9') || ch == '_'))
            throw DbError(0, QStringLiteral("HY000"), QStringLiteral("bad session variable name"), QString::fromLatin1(name));
    return name;
}

} // namespace

TriggersOff::TriggersOff(Connection& c, const char* variable)
    : m_conn(c)
{
    const QByteArray name = checkedName(variable);
    m_clear = "SET @" + name + " = NULL";
    c.exec("SET @" + name + " = 1");
}

TriggersOff::~TriggersOff()
{
    // Sent past the connection's own checks: a transaction it has marked as
    // rolled back refuses every statement, and this one must still go.
    MYSQL* h = m_conn.handle();
    if (h && mysql_real_query(h, m_clear.constData(), (unsigned long)m_clear.size()) != 0)
        m_conn.close();
}

} // namespace kovra::data
