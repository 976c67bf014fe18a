// The main window's side of the session start: what the login timer asks of
// the session record, the operator lists and the login and password forms.

#include "shell/glaven0.h"

#include "core/errors.h"
#include "data/fields.h"
#include "shell/dm1shell.h"
#include "shell/dm7shell.h"
#include "shell/f_conn2.h"
#include "shell/f_login.h"
#include "shell/f_pogresno_vreme.h"
#include "shell/session.h"
#include "shell/translation.h"
#include "shell/version.h"

namespace kovra::shell {

// The window borrows DM1 and does not own it. The pointer stays null until attachDataModules sets
// it, so a session step that runs too early throws here instead of dereferencing null.
Dm1Shell& TGlaven0::dm1() const
{
    if (!m_dm)
        throw core::KovraError(QStringLiteral("The main window has no data modules"));
    return *m_dm;
}

Notifications& TGlaven0::notes() { return dm1().notes; }

// Must run before prepareSession, which dereferences the m_poller made here. The callbacks left in
// dm capture this window, so they may be called only while it exists.
void TGlaven0::attachDataModules(Dm1Shell& dm)
{
    m_dm = &dm;
    m_poller = std::make_unique<NotePoller>(dm.notes);
    m_poller->addIndicator([this](int unread) { showUnread(unread); });
    // The flag is read at each call, so a switch between the live server and the backup copy is
    // seen without setting this callback again.
    dm.liveServer = [this] { return aktuelnakonekcija; };
    // Another window changed the whole-document permission: the menu item follows.
    dm.wholeDocumentChanged.subscribe([this](bool on) {
        // Comparing first means a notification that already matches the menu item does not run the
        // permission switch again.
        if (N18->isChecked() != on)
            setWholeDocument(on);
    });
}

void TGlaven0::prepareSession()
{
    // A repeated call keeps the objects already made. Without this a second SessionStart would be
    // built on the same Timer2 and the handlers connected twice.
    if (m_sessionStart)
        return;
    data::Connection& conn = data::Connection::main();
    Dm1Shell& dm = dm1();
    m_translation = std::make_unique<Translation>(conn, [&dm] { return dm.scope(); });
    m_translation->installHooks();
    // The public pointer is only an alias; m_translation owns the object.
    translation = m_translation.get();
    // The scope and the clock are passed as callables, so they are asked for when needed and not
    // frozen at the values of program start.
    m_sessionStart = std::make_unique<SessionStart>(*Timer2, *this, conn, dm.log, *m_poller,
                                                    [&dm] { return dm.clock(); });
    connect(m_sessionStart.get(), &SessionStart::collectionModeChanged, this,
            [this](const OperatorRights& rights) { m_translation->setCollectionMode(rights); });
    // A changed operator code may change whose messages are counted.
    dm.operatorCodeChanged = [this] { m_poller->proveri_noti(); };
}

void TGlaven0::showUnread(int unread)
{
    Image_note->setVisible(unread > 0);
    if (unread > 0) {
        Image_note->raise();
        // The text stays when the count falls back to 0.
        StatusBar1->showMessage(Notifications::unreadStatusText());
    }
}

data::Session TGlaven0::session() { return dm1().scope(); }

// Gives an empty string when the session record is closed or has no row. The open check stands
// before the row and field reads, and reopenOperators passes the result on as it is.
QString TGlaven0::workstationGroup()
{
    const Dm1Shell& dm = dm1();
    return dm.Qcomp.isActive() && !dm.Qcomp.isEmpty() ? dm.Qcomp.fieldByName(QStringLiteral("grus2"))->asString().trimmed()
                                                       : QString();
}

void TGlaven0::resetPostCounters() { dm1().Qcomp.resetPostCount(); }

void TGlaven0::markSessionOpen(const QDateTime& serverNow)
{
    // With no session record, or one that cannot be put into edit, nothing is written and the
    // login simply goes on.
    data::Query& q = dm1().Qcomp;
    if (!data::hasRows(q) || !data::startEdit(q))
        return;
    q.fieldByName(QStringLiteral("activ"))->setAsInteger(1);
    q.fieldByName(QStringLiteral("lastenter"))->setAsDateTime(serverNow);
    // The column knig0 takes the number knig02, not the text member that is also called knig0.
    q.fieldByName(QStringLiteral("knig0"))->setAsInteger(knig02);
    q.fieldByName(QStringLiteral("verzija"))->setAsDate(releaseDate());
    q.post();
    q.applyUpdates();
}

void TGlaven0::setStatus(const QString& text) { StatusBar1->showMessage(text); }

void TGlaven0::reopenOperators(bool allOperators) { dm1().reopenOperators(allOperators, workstationGroup()); }

SessionStartHost::LoginAnswer TGlaven0::askLogin()
{
    if (!f_login)
        throw core::KovraError(QStringLiteral("the login form has not been created"));
    Dm1Shell& dm = dm1();
    QList<QPair<QString, QString>> names;
    // The columns are looked up by field name and the rows read by number, so the names reach the
    // form in the order of Qusers.
    for (int r = 0; r < dm.Qusers.rowCount(); ++r)
        names.append({dm.Qusers.valueAt(r, dm.Qusers.fieldByName(QStringLiteral("user_id"))->index()).toString(),
                      dm.Qusers.valueAt(r, dm.Qusers.fieldByName(QStringLiteral("user_ime"))->index()).toString()});
    f_login->setOperators(names, session().userId);
    f_login->showModal();
    const LoginAnswer answer = f_login->answer();
    // The list writes the chosen operator into the session record.
    data::Query& q = dm.Qcomp;
    // The record is edited only when the choice differs from the stored operator. Without a
    // session record the answer is still returned.
    if (data::hasRows(q) && data::text(q, "user_id") != answer.userId && data::startEdit(q)) {
        q.fieldByName(QStringLiteral("user_id"))->setAsString(answer.userId);
        q.post();
    }
    return answer;
}

std::optional<QString> TGlaven0::askFirstPassword(const QString& userId)
{
    if (!f_pwd)
        throw core::KovraError(QStringLiteral("the password form has not been created"));
    f_pwd->startFirstPassword(dm1().Qusers.lookup(QStringLiteral("user_id"), userId, QStringLiteral("user_ime")).toString());
    // Closing the form with anything but Ok gives no value, which the caller can tell apart from
    // an accepted password, even an empty one.
    if (f_pwd->showModal() != ui::Answer::Ok)
        return std::nullopt;
    return f_pwd->accepted();
}

// Writes the operator together with the open mark and the server number in one post. Like
// markSessionOpen it does nothing when there is no editable session record.
void TGlaven0::operatorAccepted(const QString& userId, const QDateTime& now)
{
    data::Query& q = dm1().Qcomp;
    if (!data::hasRows(q) || !data::startEdit(q))
        return;
    q.fieldByName(QStringLiteral("user_id"))->setAsString(userId);
    q.fieldByName(QStringLiteral("lastenter"))->setAsDateTime(now);
    q.fieldByName(QStringLiteral("activ"))->setAsInteger(1);
    q.fieldByName(QStringLiteral("knig0"))->setAsInteger(knig02);
    q.post();
    // Other workstations and the workstation window see who works here.
    q.applyUpdates();
}

void TGlaven0::showMessage(const QString& text) { shell::showMessage(text); }

void TGlaven0::endAfterRefusedLogin()
{
    comp0();
    terminateProgram();
}

void TGlaven0::prepareMainWindow(const QString& userId)
{
    Dm1Shell& dm = dm1();
    dm.reopenOperatorLists(userId);
    // The rights are kept in prava because activateClient later hands them to prepareClients; this
    // step has to come before it.
    prava = Operators(dm.Qusers.connection(), dm.scope().knig).rightsOf(userId);
    refreshServerLabels();
}

void TGlaven0::translateMainWindow() { translate(); }

void TGlaven0::activateClient()
{
    // The client lists of the operator's groups, the client the workstation
    // last worked on, then its activation (module buttons included).
    if (!m_clients)
        return;
    const QString userId = session().userId;
    const data::Query& users = dm1().Qusers;
    prepareClients(userId, prava, users.lookup(QStringLiteral("user_id"), userId, QStringLiteral("grcl2")).toString(),
                   users.lookup(QStringLiteral("user_id"), userId, QStringLiteral("samoclient")).toInt());
}

void TGlaven0::rightsChanged()
{
    const QString userId = session().userId;
    // Before the client lists are attached or an operator is known there are no buttons to adjust,
    // so the call is ignored.
    if (!m_clients || userId.isEmpty())
        return;
    prava = dm1().actingRights();
    vidlivost0();
    vidlivost1();
}

void TGlaven0::showClockWarning(int offsetHours)
{
    // A missing warning form only drops the warning, while a missing login or password form
    // throws, since the login cannot go on without it.
    if (f_pogresno_vreme)
        f_pogresno_vreme->showWarning(offsetHours);
}

} // namespace kovra::shell
