#include "shell/notifications.h"

#include "data/connection.h"
#include "shell/dm7shell.h"

namespace kovra::shell {

Notifications::Notifications(data::Connection& conn, SessionSource session, Clock clock)
    : m_conn(conn), m_session(std::move(session)), m_clock(std::move(clock))
{
}

QString Notifications::sentText(int count)
{
    return QStringLiteral("Пратени се %1 пораки.").arg(count);
}

void Notifications::prati_poraka(const QString& nakoj, const QString& subject, const QString& sodrzina)
{
    const SessionView s = m_session();
    auto lit = [this](const QVariant& v) { return m_conn.literal(v); };
    m_conn.exec(QByteArray("insert into notification(knig,user_id,odkoj,vreme,subjekt,poraka,procitana) values(")
                + lit(s.knig) + ',' + lit(leftChars(nakoj, 5)) + ',' + lit(leftChars(s.userId, 5)) + ','
                + lit(m_clock()) + ',' + lit(leftChars(subject, 45)) + ',' + lit(leftChars(sodrzina, 255))
                + ",0)");
}

int Notifications::send(const QStringList& recipients, const QString& subject, const QString& text)
{
    if (subject.isEmpty() || text.isEmpty())
        return -1;
    for (const QString& r : recipients)
        prati_poraka(r, subject, text);
    return int(recipients.size());
}

int Notifications::unreadCount()
{
    const SessionView s = m_session();
    return m_conn.scalar(QString::fromUtf8("select count(vreme) as neprocitani from notification a where (a.knig="
                                           + m_conn.literal(s.knig) + ") and (a.user_id=" + m_conn.literal(s.userId)
                                           + ") and (procitana=0)"))
        .toInt();
}

QList<NoteMessage> Notifications::received()
{
    const SessionView s = m_session();
    auto rs = m_conn.query(QByteArray("select a.idnotification,a.odkoj,b.user_ime,a.vreme,a.subjekt,a.poraka,a.procitana "
                                      "from notification a left outer join users b on (b.knig=a.knig) and (b.user_id=a.odkoj) "
                                      "where (a.knig=")
                           + m_conn.literal(s.knig) + ") and (a.user_id=" + m_conn.literal(s.userId)
                           + ") order by a.vreme desc, a.idnotification desc");
    QList<NoteMessage> out;
    while (rs.next())
        out.append({rs.value(0).toLongLong(), rs.text(1), rs.text(2), rs.value(3).toDateTime(), rs.text(4),
                    rs.text(5), rs.value(6).toInt()});
    return out;
}

QList<NoteOperator> Notifications::operators()
{
    const SessionView s = m_session();
    auto rs = m_conn.query(QByteArray("select user_id,user_ime,grm2,r10 from users where (knig=") + m_conn.literal(s.knig)
                           + ") order by user_ime");
    QList<NoteOperator> out;
    while (rs.next())
        out.append({rs.text(0), rs.text(1), rs.text(2), rs.value(3).toInt()});
    return out;
}

void Notifications::toggleRead(qint64 id)
{
    const SessionView s = m_session();
    m_conn.exec(QByteArray("update notification set procitana=if(procitana=1,0,1) where idnotification=")
                + m_conn.literal(id) + " and knig=" + m_conn.literal(s.knig) + " and user_id="
                + m_conn.literal(s.userId));
}

int Notifications::markAllRead()
{
    const SessionView s = m_session();
    return int(m_conn.exec(QByteArray("update notification set procitana=1 where knig=") + m_conn.literal(s.knig)
                           + " and user_id=" + m_conn.literal(s.userId) + " and procitana=0"));
}

int Notifications::deleteRead()
{
    const SessionView s = m_session();
    return int(m_conn.exec(QByteArray("delete from notification where knig=") + m_conn.literal(s.knig)
                           + " and user_id=" + m_conn.literal(s.userId) + " and procitana=1"));
}

NotePoller::NotePoller(Notifications& notes, QObject* parent)
    : QObject(parent), m_notes(notes)
{
    m_timer.setObjectName(QStringLiteral("Timer4"));
    m_timer.setInterval(100000);
    connect(&m_timer, &QTimer::timeout, this, [this] { proveri_noti(); });
}

void NotePoller::addIndicator(Indicator indicator)
{
    m_indicators.push_back(std::move(indicator));
}

int NotePoller::proveri_noti()
{
    const int n = m_notes.unreadCount();
    for (const auto& i : m_indicators)
        i(n);
    return n;
}

void NotePoller::start() { m_timer.start(); }
void NotePoller::stop() { m_timer.stop(); }

} // namespace kovra::shell
