#include "shell/dm7shell.h"

#include "data/connection.h"

namespace kovra::shell {

QString leftChars(const QString& text, int n)
{
    int units = 0;
    for (int chars = 0; chars < n && units < text.size(); ++chars)
        units += (text.at(units).isHighSurrogate() && units + 1 < text.size()) ? 2 : 1;
    return text.left(units);
}

Dm7Shell::Dm7Shell(data::Connection& conn, SessionSource session, Clock clock)
    : m_conn(conn), m_session(std::move(session)), m_clock(std::move(clock))
{
}


void Dm7Shell::Log_insert(const QString& aktivnost, const QString& opis)
{
    const data::Session s = m_session();
    const QDateTime now = m_clock();
    auto lit = [this](const QVariant& v) { return m_conn.literal(v); };
    m_conn.exec(QByteArray("insert into log_file(data,vreme,aktivnost,opis,god2,knig,client,godina,"
                           "comp_id,comp_name,user_name,user_id) values(")
                + lit(now.date()) + ',' + lit(now.time()) + ',' + lit(leftChars(aktivnost, 45)) + ','
                + lit(leftChars(opis, 120)) + ',' + lit(now.date().year()) + ',' + lit(s.knig) + ','
                + lit(s.client) + ',' + lit(s.godina) + ',' + lit(leftChars(s.compId, 20)) + ','
                + lit(leftChars(s.compName, 30)) + ',' + lit(leftChars(s.userName, 20)) + ','
                + lit(leftChars(s.userId, 5)) + ')');
}

} // namespace kovra::shell
