/*
 * Keeps help-desk tickets and their chat in the tables helpdesk1 and helpdesk2, and takes incoming
 * notices out of the notification table. A ticket moves through faza: newTicket inserts a draft at
 * 0, submit raises it to 1, close sets 3 and reactivate brings it back to 2. Each write of
 * HelpDesk runs in a transaction that calls guardWrite first, and the phase changes test the phase
 * under a row lock before they update. Posts are tied to their ticket by year and number (godina,
 * tiket), while the methods that act on one ticket mostly take its row id.
 */
#include "shell/helpdesk.h"

#include "core/errors.h"
#include "data/schema.h"
#include "data/sql.h"
#include "data/transaction.h"
#include "shell/channelconnect.h"

#include <QFile>
#include <QFileInfo>

namespace kovra::shell {

namespace {

QString leftChars(const QString& s, int n)
{
    return s.left(n);
}

// Reads the current row by column name. A missing column and a null both come back as an invalid
// QVariant, which i() turns into 0 and s() into an empty string, so callers cannot tell these
// cases from a stored 0 or empty text.
struct Row {
    data::ResultSet& rs;
    QVariant v(const char* name) const
    {
        const int i = rs.columnIndex(QLatin1String(name));
        return i < 0 || rs.isNull(i) ? QVariant() : rs.value(i);
    }
    int i(const char* name) const { return v(name).toInt(); }
    QString s(const char* name) const { return v(name).toString(); }
};

// Expects a row of kTicketSelect, because ime_oper comes from the joined help_oper table and not
// from helpdesk1.
HelpTicket ticketOf(data::ResultSet& rs)
{
    const Row r{rs};
    HelpTicket t;
    t.id = r.i("idhelpdesk1");
    t.godina = r.i("godina");
    t.tiket = r.i("tiket");
    t.odknig = r.i("odknig");
    t.zaclient = r.i("zaclient");
    t.zagodina = r.i("zagodina");
    t.userId = r.s("user_id");
    t.compId = r.s("comp_id");
    t.datavreme = r.v("datavreme").toDateTime();
    t.opisknig = r.s("opisknig");
    t.opisuser = r.s("opisuser");
    t.opisklient = r.s("opisklient");
    t.mobilen = r.s("mobilen");
    t.anydesk = r.s("anydesk");
    t.itnost = r.i("itnost");
    t.vrateno = r.s("vrateno");
    t.vidproblem = r.s("vidproblem");
    t.problem = r.s("problem");
    t.faza = r.i("faza");
    t.screenfile = r.s("screenfile");
    t.nep1 = r.i("nep1");
    t.nep2 = r.i("nep2");
    t.targetoper = r.s("targetoper");
    t.agentName = r.s("ime_oper");
    return t;
}

// The outer join keeps tickets that have no matching agent; an inner join would drop them from the
// lists. Callers append their where clause directly, so the trailing space is needed, and they
// must use the alias a.
constexpr const char* kTicketSelect =
    "select a.*, b.ime_oper from helpdesk1 a left outer join help_oper b on (b.operator=a.targetoper) ";

// The ticket's phase, read under a lock in the writing transaction; -1 when
// it is gone.
int lockedPhase(data::Connection& c, int id)
{
    // The row stays locked until the transaction ends, so no other session can change the phase
    // between this check and the caller's write. A null phase is also reported as -1, which keeps
    // it apart from 0, a draft.
    const QVariant f = c.scalar("select faza from helpdesk1 where idhelpdesk1=? for update", {id});
    return f.isValid() && !f.isNull() ? f.toInt() : -1;
}

} // namespace

data::ConnectionParams helpDeskParams()
{
    return accountFromSettings(QStringLiteral("helpdesk"), QString(), 3336, QStringLiteral("kovra"));
}

bool helpDeskConfigured(const data::ConnectionParams& p)
{
    return accountConfigured(p);
}

QStringList applyHelpDeskSchema(const data::ConnectionParams& admin, const QString& database)
{
    return data::applySchemaDatabase(admin, database, QStringLiteral("helpdesk"), QStringLiteral("helpdesk.name"));
}

// Reads the subject by fixed positions: the phase digit at index 9 and the ticket number in up to
// ten characters from index 11. "HELPDESK 2 15" gives faza 2 and tiket 15. The characters at 8 and
// 10 are not checked, and a part that is absent or not numeric becomes 0 without rejecting the
// notice.
std::optional<HelpNotice> parseHelpNotice(const QString& subject)
{
    if (!subject.startsWith(QLatin1String("HELPDESK")))
        return std::nullopt;
    HelpNotice n;
    const QChar phase = subject.size() > 9 ? subject.at(9) : QChar();
    n.faza = phase.isDigit() ? phase.digitValue() : 0;
    bool ok = false;
    const int t = subject.mid(11, 10).trimmed().toInt(&ok);
    n.tiket = ok ? t : 0;
    return n;
}

// Returns the oldest notice for this user and deletes it together with the other notices on the
// same ticket. With notices for tickets 5, 7 and 5, the first 5 is returned, both 5s are deleted
// and 7 waits for the next call. The row locks make two sessions of the same user take turns, so
// they do not both take one notice.
std::optional<HelpNotice> takeHelpNotice(data::Connection& conn, const data::Session& session)
{
    return data::runTransaction(conn, [&](data::Connection& c) -> std::optional<HelpNotice> {
        data::guardWrite(c, data::WriteRule(session, data::Right::none(), data::WriteScope::Any));
        struct Found {
            qint64 id;
            HelpNotice notice;
        };
        std::vector<Found> all;
        {
            data::ResultSet rs = c.query(
                "select idnotification, subjekt from notification where (knig=?) and (user_id=?) and "
                "(subjekt like 'HELPDESK%') order by vreme, idnotification for update",
                {session.knig, session.userId});
            while (rs.next())
                if (const auto n = parseHelpNotice(rs.text(1)))
                    all.push_back({rs.value(0).toLongLong(), *n});
        }
        if (all.empty())
            return std::nullopt;
        const HelpNotice oldest = all.front().notice;
        // Notices whose number could not be read all carry tiket 0, so they are removed as one
        // group.
        for (const Found& f : all)
            if (f.notice.tiket == oldest.tiket)
                c.exec("delete from notification where idnotification=?", {f.id});
        return oldest;
    });
}

HelpDesk::HelpDesk(data::Connection& conn, HelpDeskPlace place, data::Session session)
    : m_conn(conn), m_place(std::move(place)), m_session(std::move(session))
{
}

QString HelpDesk::phaseName(int faza)
{
    switch (faza) {
    case 0: return QStringLiteral("Драфт верзија");
    case 1: return QStringLiteral("Поднесени барања");
    case 2: return QStringLiteral("Прифатени барања");
    case 3: return QStringLiteral("Затворени барањa");   // the last letter is a Latin a
    default: return QString();
    }
}

QString HelpDesk::agentState(int aktiven)
{
    switch (aktiven) {
    case 0: return QStringLiteral("Неактивен");
    case 1: return QStringLiteral("Слободен");
    case 2: return QStringLiteral("Зафатен");
    case 3: return QStringLiteral("На пауза");
    default: return QStringLiteral("Недефиниран");
    }
}

QString HelpDesk::urgencyName(int itnost)
{
    // The index is the stored itnost. The empty name at 0 stands for no choice yet, the value
    // newTicket writes and submit refuses.
    static const QStringList names{QString(), QStringLiteral("Информација"), QStringLiteral("Јавете се "),
                                   QStringLiteral("Не е итно"), QStringLiteral("Многу ИТНО")};
    return itnost > 0 && itnost < names.size() ? names.at(itnost) : QString();
}

data::WriteRule HelpDesk::rule() const
{
    // Tickets are the operator's own requests to the vendor: no module
    // right, no business year.
    return data::WriteRule(m_session, data::Right::none(), data::WriteScope::Any);
}

// Returns the row id (idhelpdesk1) that the other methods take, not the ticket number the user
// sees.
int HelpDesk::newTicket(const QDateTime& serverNow, const QString& place, const QString& screenfile)
{
    const int year = serverNow.date().year();
    data::RetryRule retry;
    // Two sessions can compute the same next number at once, so the key they would collide on is
    // named here for runTransaction's retry. The maximum is read inside the lambda, so that a
    // rerun works out a fresh number.
    retry.raceKeys << QStringLiteral("helpdesk1_tiket");
    return data::runTransaction(
        m_conn,
        [&](data::Connection& c) {
            data::guardWrite(c, rule());
            // Numbers start again each year: with 41 as the highest of the year the next is 42,
            // and with no ticket yet coalesce gives 0 + 1 = 1. The year comes from the server's
            // time, so a workstation with a wrong clock does not number into another year.
            const int next = c.scalar("select coalesce(max(tiket),0)+1 from helpdesk1 where godina=?", {year}).toInt();
            // Both contact fields are prefilled from one row, the latest submitted ticket of this
            // place that has a mobile number. With no such ticket they stay empty and the user has
            // to enter the number before submit accepts it.
            QString mobilen, anydesk;
            {
                data::ResultSet rs = c.query(
                    "select mobilen, anydesk from helpdesk1 where (odknig=?) and (comp_id=?) and (faza>0) and "
                    "(mobilen>'') order by datavreme desc limit 1",
                    {m_place.knig, m_place.compId});
                if (rs.next()) {
                    mobilen = rs.text(0);
                    anydesk = rs.text(1);
                }
            }
            // The zero itnost, zero faza and empty vidproblem and problem written here are exactly
            // what discardIfEmpty looks for. Changing a starting value means changing that
            // condition too, or untouched drafts would no longer be removed.
            c.exec("insert into helpdesk1 (godina,tiket,odknig,zaclient,zagodina,user_id,comp_id,datavreme,data,vreme,"
                   "opisknig,opisuser,opisklient,mobilen,anydesk,itnost,vrateno,vidproblem,problem,faza,screenfile,"
                   "nep1,nep2) values (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,0,?,'','',0,?,0,0)",
                   {year, next, m_place.knig, m_place.client, m_place.godina, leftChars(m_place.userId, 5),
                    leftChars(m_place.compId, 20), serverNow, serverNow.date(), serverNow.time(),
                    leftChars(m_place.tenantName, 25), leftChars(m_place.operatorName, 25),
                    leftChars(m_place.clientName, 25), mobilen, anydesk, place, leftChars(screenfile, 255)});
            return int(c.lastInsertId());
        },
        retry);
}

// The query must begin with kTicketSelect, since ticketOf picks its columns by name.
std::vector<HelpTicket> HelpDesk::readTickets(const data::Sql& sql)
{
    std::vector<HelpTicket> out;
    data::ResultSet rs = m_conn.query(sql);
    while (rs.next())
        out.push_back(ticketOf(rs));
    return out;
}

std::optional<HelpTicket> HelpDesk::ticket(int id)
{
    auto list = readTickets(data::Sql(kTicketSelect) + data::Sql("where a.idhelpdesk1=?", {id}));
    if (list.empty())
        return std::nullopt;
    return list.front();
}

// Counts the tickets of this place from the last kDays days, the first day included. Phases
// without tickets are missing from the result: two drafts and one closed ticket give only {0, 2}
// and {3, 1}.
std::vector<HelpPhaseCount> HelpDesk::phaseCounts(const QDate& today)
{
    std::vector<HelpPhaseCount> out;
    data::ResultSet rs = m_conn.query(
        "select faza, count(*) from helpdesk1 where (odknig=?) and (comp_id=?) and (data>=?) and (tiket>0) "
        "group by faza order by faza",
        {m_place.knig, m_place.compId, today.addDays(-kDays)});
    while (rs.next())
        out.push_back({rs.value(0).toInt(), rs.value(1).toInt()});
    return out;
}

// Oldest first; the row id settles the order of tickets with the same time, so the list does not
// shuffle between refreshes.
std::vector<HelpTicket> HelpDesk::tickets(int faza, const QDate& today)
{
    return readTickets(data::Sql(kTicketSelect)
                       + data::Sql("where (a.odknig=?) and (a.comp_id=?) and (a.faza=?) and (a.data>=?) "
                                   "order by a.datavreme, a.idhelpdesk1",
                                   {m_place.knig, m_place.compId, faza, today.addDays(-kDays)}));
}

std::vector<HelpAgent> HelpDesk::agents()
{
    std::vector<HelpAgent> out;
    data::ResultSet rs =
        m_conn.query(QStringLiteral("select operator, ime_oper, aktiven from help_oper where aktiven>=0 order by operator"));
    while (rs.next())
        out.push_back({rs.text(0), rs.text(1), rs.value(2).toInt()});
    return out;
}

// Ordering by row id gives the order in which the posts were stored, whatever their datavreme
// says.
std::vector<HelpPost> HelpDesk::chat(int godina, int tiket)
{
    std::vector<HelpPost> out;
    data::ResultSet rs = m_conn.query(
        "select idhelpdesk2, datavreme, konverz, user_id, operator1, procitano from helpdesk2 "
        "where (vid=2) and (godina=?) and (tiket=?) order by idhelpdesk2",
        {godina, tiket});
    while (rs.next()) {
        HelpPost p;
        p.id = rs.value(0).toInt();
        p.datavreme = rs.value(1).toDateTime();
        p.konverz = rs.text(2);
        p.userId = rs.text(3);
        p.operator1 = rs.text(4);
        p.procitano = rs.value(5).toInt();
        out.push_back(p);
    }
    return out;
}

// procitano is 1 for a starred post and 0 otherwise, so its sum is the number of stars: three
// posts with 1, 0 and 1 give posts 3 and starred 2. The sum over no rows is null, hence the
// coalesce.
HelpStars HelpDesk::stars(int godina, int tiket, bool requester)
{
    data::Sql sql("select count(*), coalesce(sum(procitano),0) from helpdesk2 where (vid=2) and (godina=?) and (tiket=?)",
                  {godina, tiket});
    // A filled user_id marks a post by the requester, as post() writes it; an agent's post has it
    // empty.
    sql += data::Sql(requester ? " and (user_id>'')" : " and (user_id='')");
    data::ResultSet rs = m_conn.query(sql);
    HelpStars s;
    if (rs.next()) {
        s.posts = rs.value(0).toInt();
        s.starred = rs.value(1).toInt();
    }
    return s;
}

// Returns false and writes nothing when the ticket is gone or closed. The phase is not among the
// updated columns, so saving a form that was loaded earlier cannot undo a submit or an agent's
// acceptance.
bool HelpDesk::save(const HelpTicket& t)
{
    return data::runTransaction(m_conn, [&](data::Connection& c) {
        data::guardWrite(c, rule());
        const int faza = lockedPhase(c, t.id);
        if (faza < 0 || faza == 3)
            return false;
        c.exec("update helpdesk1 set itnost=?, opisuser=?, mobilen=?, anydesk=?, vrateno=?, vidproblem=?, problem=? "
               "where idhelpdesk1=?",
               {t.itnost, leftChars(t.opisuser, 25), leftChars(t.mobilen, 20), leftChars(t.anydesk, 20), t.vrateno,
                leftChars(t.vidproblem, 180), t.problem, t.id});
        return true;
    });
}

// Returns an empty string on success, otherwise the text for the first check that failed: phase,
// urgency, name, then mobile number. The checks use the stored ticket, so edits in a form must go
// through save first.
QString HelpDesk::submit(int id, const HelpPictureStore& store)
{
    const auto t = ticket(id);
    if (!t || t->faza >= 1)
        return notDraftText();
    if (t->itnost == 0)
        return noUrgencyText();
    if (t->opisuser.trimmed().isEmpty())
        return noNameText();
    if (t->mobilen.trimmed().isEmpty())
        return noMobileText();
    // The ticket was read above without a lock and may have been submitted or cancelled since, so
    // the phase is tested again under the lock. Without this, two submits at once could both
    // succeed and both store the picture.
    const bool submitted = data::runTransaction(m_conn, [&](data::Connection& c) {
        data::guardWrite(c, rule());
        if (lockedPhase(c, id) != 0)
            return false;
        c.exec("update helpdesk1 set faza=1 where idhelpdesk1=?", {id});
        return true;
    });
    if (!submitted)
        return notDraftText();
    // The picture is read whole before anything is stored; a file gone
    // meanwhile leaves the ticket without one.
    const QFileInfo info(t->screenfile);
    // Runs after the transaction has ended, so the ticket stays submitted whatever happens to the
    // picture. An empty store function, a path that is not a file or a file that cannot be opened
    // just skips this step, and the result is still success.
    if (store && !t->screenfile.isEmpty() && info.isFile()) {
        QFile f(info.absoluteFilePath());
        if (f.open(QIODevice::ReadOnly)) {
            HelpPicture p;
            p.knig = t->odknig;
            p.client = t->zaclient;
            p.zagodina = t->zagodina;
            p.godina = t->godina;
            p.tiket = t->tiket;
            p.userId = t->userId;
            p.compId = t->compId;
            p.datavreme = t->datavreme;
            p.bytes = f.readAll();
            store(p);
        }
    }
    return QString();
}

// Only submitted and accepted tickets can be closed. A draft is ended by cancel or discardIfEmpty
// instead, which delete its row.
bool HelpDesk::close(int id)
{
    return data::runTransaction(m_conn, [&](data::Connection& c) {
        data::guardWrite(c, rule());
        const int faza = lockedPhase(c, id);
        if (faza != 1 && faza != 2)
            return false;
        c.exec("update helpdesk1 set faza=3 where idhelpdesk1=?", {id});
        return true;
    });
}

// The ticket returns to phase 2 even if it was closed straight from phase 1, so it does not go
// through submit again.
bool HelpDesk::reactivate(int id)
{
    return data::runTransaction(m_conn, [&](data::Connection& c) {
        data::guardWrite(c, rule());
        if (lockedPhase(c, id) != 3)
            return false;
        c.exec("update helpdesk1 set faza=2 where idhelpdesk1=?", {id});
        return true;
    });
}

// Deletes a draft or a submitted ticket together with its posts; from phase 2 on it can only be
// closed.
bool HelpDesk::cancel(int id)
{
    return data::runTransaction(m_conn, [&](data::Connection& c) {
        data::guardWrite(c, rule());
        const int faza = lockedPhase(c, id);
        if (faza != 0 && faza != 1)
            return false;
        int godina = 0;
        int tiket = 0;
        {
            data::ResultSet rs = c.query("select godina, tiket from helpdesk1 where idhelpdesk1=?", {id});
            if (rs.next()) {
                godina = rs.value(0).toInt();
                tiket = rs.value(1).toInt();
            }
        }
        // Posts hold only year and number, so both are read before the ticket row goes. They must
        // be deleted too, because newTicket takes the maximum plus one: after cancelling 42 as the
        // highest number, the next ticket is 42 again and would show any posts left behind.
        c.exec("delete from helpdesk2 where (godina=?) and (tiket=?)", {godina, tiket});
        c.exec("delete from helpdesk1 where idhelpdesk1=?", {id});
        return true;
    });
}

// Removes a draft in which neither urgency nor problem was filled in. The conditions are part of
// the delete itself, so a draft that has been saved with content or submitted meanwhile matches no
// row and false is returned. Name and mobile number are not considered, since newTicket may fill
// them in by itself.
bool HelpDesk::discardIfEmpty(int id)
{
    return data::runTransaction(m_conn, [&](data::Connection& c) {
        data::guardWrite(c, rule());
        const int n = int(c.exec("delete from helpdesk1 where (idhelpdesk1=?) and (faza=0) and (itnost=0) and "
                                 "(vidproblem='') and (coalesce(problem,'')='')",
                                 {id}));
        return n > 0;
    });
}

// Adds a requester's post in any phase but closed. Text of nothing but spaces is refused before a
// transaction starts; other text is stored as given, untrimmed.
bool HelpDesk::post(int id, const QString& text, const QDateTime& now)
{
    if (text.trimmed().isEmpty())
        return false;
    return data::runTransaction(m_conn, [&](data::Connection& c) {
        data::guardWrite(c, rule());
        const int faza = lockedPhase(c, id);
        if (faza < 0 || faza == 3)
            return false;
        QVariantList t;
        {
            data::ResultSet rs =
                c.query("select godina, tiket, user_id, targetoper from helpdesk1 where idhelpdesk1=?", {id});
            if (!rs.next())
                return false;
            // The post takes user_id and targetoper from the ticket, not from the session, so that
            // stars() and removeLastOwnPost recognise it as the requester's.
            t = {rs.value(0), rs.value(1), rs.text(2), rs.text(3)};
        }
        c.exec("insert into helpdesk2 (vid,godina,tiket,datavreme,data,vreme,konverz,user_id,operator1,flag) "
               "values (2,?,?,?,?,?,?,?,?,0)",
               {t[0], t[1], now, now.date(), now.time(), text, t[2], t[3]});
        // nep1 goes up by one with each post, while nep2 is cleared just as markSeen does: whoever
        // answers has seen the chat.
        c.exec("update helpdesk1 set nep1=nep1+1, nep2=0 where idhelpdesk1=?", {id});
        return true;
    });
}

bool HelpDesk::removeLastOwnPost(int id)
{
    return data::runTransaction(m_conn, [&](data::Connection& c) {
        data::guardWrite(c, rule());
        QVariantList t;
        {
            data::ResultSet rs =
                c.query("select godina, tiket, user_id from helpdesk1 where idhelpdesk1=? for update", {id});
            // Agents' posts have an empty user_id, so for a ticket without one the search below
            // would match them as the requester's own. The lock on the ticket row makes two calls
            // take turns, so each finds its own last post.
            if (!rs.next() || rs.text(2).isEmpty())
                return false;
            t = {rs.value(0), rs.value(1), rs.text(2)};
        }
        const QVariant last = c.scalar("select max(idhelpdesk2) from helpdesk2 where (vid=2) and (godina=?) and "
                                       "(tiket=?) and (user_id=?)",
                                       t);
        // max over no rows yields null, which means the requester has no post left to remove.
        if (last.isNull() || !last.isValid())
            return false;
        c.exec("delete from helpdesk2 where idhelpdesk2=?", {last});
        return true;
    });
}

bool HelpDesk::toggleStar(int ticketId, int postId)
{
    return data::runTransaction(m_conn, [&](data::Connection& c) {
        data::guardWrite(c, rule());
        const int faza = lockedPhase(c, ticketId);
        if (faza < 0 || faza == 3)
            return false;
        // 1-procitano turns 0 into 1 and 1 into 0 within the database, so no earlier read is
        // needed. The comparison of year and number ties the post to the locked ticket; a post of
        // another ticket matches no row and gives false.
        return c.exec("update helpdesk2 set procitano=1-procitano where (idhelpdesk2=?) and "
                      "((godina, tiket) = (select godina, tiket from helpdesk1 where idhelpdesk1=?))",
                      {postId, ticketId}) > 0;
    });
}

void HelpDesk::markSeen(int id)
{
    data::runTransaction(m_conn, [&](data::Connection& c) {
        data::guardWrite(c, rule());
        // The test on nep2 leaves the row unwritten when there is nothing to clear, which suits
        // repeated calls.
        c.exec("update helpdesk1 set nep2=0 where (idhelpdesk1=?) and (nep2<>0)", {id});
    });
}

} // namespace kovra::shell
