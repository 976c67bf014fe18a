/*
 * Writes activity rows to log_file in a transaction, stamped from the session and clock the object
 * was given. Both are asked at each call, so a row shows the session as it is then. Texts are cut
 * to their limits first.
 */
#include "shell/dm7shell.h"

#include "data/connection.h"
#include "data/guard.h"
#include "data/transaction.h"

namespace kovra::shell {

QString leftChars(const QString& text, int n)
{
    // A surrogate pair counts as one character but two units: n = 2 on a letter, a pair and a
    // letter keeps 3 units.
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
    // Read once, so date, time and god2 agree even at midnight.
    const QDateTime now = m_clock();
    try {
        data::runTransaction(m_conn, [&](data::Connection& c) {
            data::guardWrite(c, data::WriteRule(s, data::Right::none(), data::WriteScope::Any));
            c.exec("insert into log_file(data,vreme,aktivnost,opis,god2,knig,client,godina,"
                   "comp_id,comp_name,user_name,user_id) values(?,?,?,?,?,?,?,?,?,?,?,?)",
                   {now.date(), now.time(), leftChars(aktivnost, 45), leftChars(opis, 120), now.date().year(), s.knig,
                    s.client, s.godina, leftChars(s.compId, 20), leftChars(s.compName, 30), leftChars(s.userName, 20),
                    leftChars(s.userId, 5)});
        });
    } catch (const data::Refused& e) {
        // The backup server's copy keeps no log.
        if (!e.silent())
            throw;
    }
}

} // namespace kovra::shell
