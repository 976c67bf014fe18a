/*
 * Stores, lists, marks and deletes operators' messages through four queries, and polls the unread
 * count on a timer. The constructor sets up the queries once without opening them; a call that
 * opens one first asks the session source for the tenant and operator, so a changed login counts
 * from that call on. Reading and marking both move the cursor of the one public Qnotes, so a call
 * that reopens the lists also changes the row toggleCurrent would act on. The poller holds no
 * message data: it asks for the count and hands it to its indicators.
 */
#include "shell/notifications.h"

#include "data/connection.h"
#include "data/fields.h"
#include "data/guard.h"
#include "shell/dm7shell.h"

namespace kovra::shell {

namespace {

using data::number;
using data::text;

} // namespace

Notifications::Notifications(data::Connection& conn, SessionSource session, Clock clock)
    : m_session(std::move(session)), m_clock(std::move(clock))
{
    Qnotes.setObjectName(QStringLiteral("Qnotes"));
    Qnotes.setConnection(&conn);
    // The outer join keeps a message whose sender has no row in users; its preteno_od is then
    // null. Messages with the same vreme are ordered by idnotification, the higher first.
    Qnotes.setSql(QStringList{QStringLiteral("select a.*, b.user_ime as preteno_od from notification a"),
                              QStringLiteral("left outer join users b on (b.knig=a.knig) and (b.user_id=a.odkoj)"),
                              QStringLiteral("where (a.knig=:knig) and (a.user_id=:user_id) "),
                              QStringLiteral("order by vreme desc, idnotification desc")});
    // The select also brings in a column of users, so the one table that posts and deletes write
    // to is named here.
    Qnotes.setUpdatingTable(QStringLiteral("notification"));
    Qnotes.setKeyFields(QStringLiteral("idnotification"));
    // Messages are the operators' own: sending one and marking or deleting
    // one's received ones need no right and belong to no year. The session
    // is asked as the write runs.
    auto rule = [this] { return data::WriteRule(m_session(), data::Right::none(), data::WriteScope::Any); };
    Qnotes.setWriteRule(rule);
    DQnotes.setObjectName(QStringLiteral("DQnotes"));
    DQnotes.setDataset(&Qnotes);

    Qnote_users.setObjectName(QStringLiteral("Qnote_users"));
    Qnote_users.setConnection(&conn);
    Qnote_users.setSql(QStringList{QStringLiteral("select user_id,user_ime,grm2,r10 from users"),
                                   QStringLiteral("where (knig=:knig)"), QStringLiteral("order by user_ime")});
    Qnote_users.setReadOnly(true);
    DQnote_users.setObjectName(QStringLiteral("DQnote_users"));
    DQnote_users.setDataset(&Qnote_users);

    Qnote_prati.setObjectName(QStringLiteral("Qnote_prati"));
    Qnote_prati.setConnection(&conn);
    // The false condition yields no rows whatever the tenant, yet opening still supplies the
    // columns that append needs.
    Qnote_prati.setSql(QStringList{QStringLiteral("select * from notification"),
                                   QStringLiteral("where (knig=:knig) and false")});
    Qnote_prati.setUpdatingTable(QStringLiteral("notification"));
    Qnote_prati.setKeyFields(QStringLiteral("idnotification"));
    Qnote_prati.setWriteRule(rule);

    Qnote_ima.setObjectName(QStringLiteral("Qnote_ima"));
    Qnote_ima.setConnection(&conn);
    Qnote_ima.setSql(QStringList{QStringLiteral("select count(vreme) as neprocitani from notification a"),
                                 QStringLiteral("where (a.knig=:knig) and (a.user_id=:user_id) and (procitana=0)")});
    Qnote_ima.setReadOnly(true);
}

QString Notifications::sentText(int count)
{
    return QStringLiteral("Пратени се %1 пораки.").arg(count);
}

void Notifications::prati_poraka(const QString& nakoj, const QString& subject, const QString& sodrzina)
{
    // One copy of the session serves the whole message, so its tenant and sender belong together.
    const data::Session s = m_session();
    Qnote_prati.close();
    Qnote_prati.setParam(QStringLiteral("knig"), s.knig);
    Qnote_prati.open();
    Qnote_prati.append();
    // Texts are limited to 5 characters for the codes, 45 for the subject and 255 for the body: of
    // a 300-character body the first 255 are stored.
    auto set = [this](const char* name, const QVariant& v) { Qnote_prati.fieldByName(QLatin1String(name))->setValue(v); };
    set("knig", s.knig);
    set("user_id", leftChars(nakoj, 5));
    set("odkoj", leftChars(s.userId, 5));
    set("subjekt", leftChars(subject, 45));
    set("poraka", leftChars(sodrzina, 255));
    set("procitana", 0);
    set("vreme", m_clock());
    Qnote_prati.post();
    Qnote_prati.close();
}

int Notifications::send(const QStringList& recipients, const QString& subject, const QString& text)
{
    // Checked before the loop, so a refused message reaches nobody. An empty recipient list is not
    // refused and returns 0.
    if (subject.isEmpty() || text.isEmpty())
        return -1;
    // Messages are posted one by one: an exception at the third recipient ends the loop with two
    // already posted. A code listed twice gets two messages.
    for (const QString& r : recipients)
        prati_poraka(r, subject, text);
    return int(recipients.size());
}

int Notifications::unreadCount()
{
    const data::Session s = m_session();
    Qnote_ima.close();
    Qnote_ima.setParam(QStringLiteral("knig"), s.knig);
    Qnote_ima.setParam(QStringLiteral("user_id"), s.userId);
    Qnote_ima.open();
    const int n = number(Qnote_ima, "neprocitani");
    Qnote_ima.close();
    return n;
}

void Notifications::openLists()
{
    const data::Session s = m_session();
    // Closed before the parameters change, so that the next open runs the select again with the
    // new values.
    Qnotes.close();
    Qnotes.setParam(QStringLiteral("knig"), s.knig);
    Qnotes.setParam(QStringLiteral("user_id"), s.userId);
    Qnotes.open();
    Qnote_users.close();
    Qnote_users.setParam(QStringLiteral("knig"), s.knig);
    Qnote_users.open();
}

QList<NoteMessage> Notifications::received()
{
    openLists();
    QList<NoteMessage> out;
    for (Qnotes.first(); !Qnotes.eof(); Qnotes.next())
        out.append({Qnotes.fieldByName(QStringLiteral("idnotification"))->asLargeInt(), text(Qnotes, "odkoj"),
                    text(Qnotes, "preteno_od"), Qnotes.fieldByName(QStringLiteral("vreme"))->asDateTime(),
                    text(Qnotes, "subjekt"), text(Qnotes, "poraka"), number(Qnotes, "procitana")});
    // The walk ends past the last row; this puts the shared cursor back on the newest message.
    Qnotes.first();
    return out;
}

QList<NoteOperator> Notifications::operators()
{
    openLists();
    QList<NoteOperator> out;
    for (Qnote_users.first(); !Qnote_users.eof(); Qnote_users.next())
        out.append({text(Qnote_users, "user_id"), text(Qnote_users, "user_ime"), text(Qnote_users, "grm2"),
                    number(Qnote_users, "r10")});
    Qnote_users.first();
    return out;
}

void Notifications::toggleCurrent()
{
    if (!Qnotes.isActive() || Qnotes.isEmpty())
        return;
    data::Field* f = Qnotes.fieldByName(QStringLiteral("procitana"));
    if (!data::startEdit(Qnotes))
        return;
    f->setAsInteger(f->asInteger() == 1 ? 0 : 1);
    Qnotes.post();
}

void Notifications::toggleRead(qint64 id)
{
    openLists();
    // Qnotes holds only the session operator's messages: another's id is not found.
    if (Qnotes.locate(QStringLiteral("idnotification"), id))
        toggleCurrent();
}

int Notifications::markAllRead()
{
    openLists();
    int n = 0;
    for (Qnotes.first(); !Qnotes.eof(); Qnotes.next()) {
        // Rows that are not 0 are passed over before an edit starts, and a row whose edit is
        // refused is not counted.
        if (number(Qnotes, "procitana") != 0 || !data::startEdit(Qnotes))
            continue;
        Qnotes.fieldByName(QStringLiteral("procitana"))->setAsInteger(1);
        Qnotes.post();
        ++n;
    }
    Qnotes.first();
    return n;
}

int Notifications::deleteRead()
{
    openLists();
    // The ids are gathered before the first delete, so the walk does not depend on where a removal
    // leaves the cursor.
    QList<qint64> read;
    for (Qnotes.first(); !Qnotes.eof(); Qnotes.next())
        if (number(Qnotes, "procitana") == 1)
            read << Qnotes.fieldByName(QStringLiteral("idnotification"))->asLargeInt();
    for (const qint64 id : read)
        if (Qnotes.locate(QStringLiteral("idnotification"), id))
            Qnotes.remove();
    Qnotes.first();
    return int(read.size());
}

// The poller keeps a reference, so the Notifications object must outlive it. The timer is only
// configured here; start sets it going.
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
    // One reading serves every indicator, and a count of 0 is passed on too, so an icon can be
    // switched off. An indicator must not register another while this loop runs, since that may
    // reallocate the list.
    const int n = m_notes.unreadCount();
    for (const auto& i : m_indicators)
        i(n);
    return n;
}

// The first timeout comes a full interval after the start; an immediate check needs a direct call
// of proveri_noti. Starting a running timer begins its interval anew.
void NotePoller::start() { m_timer.start(); }
void NotePoller::stop() { m_timer.stop(); }

} // namespace kovra::shell
