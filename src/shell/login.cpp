/*
 * Checks an operator's login and runs the session start around it. One tick of the login timer
 * marks the session open, shows the login form, lets checkLogin decide, and takes a first password
 * where none is stored. A refused login is logged and ends the program; an accepted one goes on to
 * rights, main window, client activation, message polling and the clock check. The windows and the
 * session record are reached through the host interface, so the order of the steps is kept here.
 */
#include "shell/login.h"

#include "core/text.h"
#include "core/workstation.h"
#include "data/connection.h"
#include "data/guard.h"
#include "shell/dm7shell.h"
#include "shell/notifications.h"
#include "shell/operators.h"
#include "shell/password.h"

#include <cmath>

namespace kovra::shell {

QString refusedLoginText()
{
    return QStringLiteral("Погрешна Лозинка или Оператор !");
}

// The group narrows the query itself, so an operator outside the workstation's group is refused
// like an unknown one. An empty stored password is reported before the typed one is looked at.
LoginOutcome checkLogin(data::Connection& conn, int knig, const QString& workstationGroup, const QString& userId,
                        const QString& typed)
{
    if (userId.isEmpty())
        return LoginOutcome::Refused;
    data::Sql sql("select user_pwd from users where knig=? and user_id=?", {knig, userId});
    if (!workstationGroup.isEmpty())
        sql += data::Sql(" and grus2=?", {workstationGroup});
    auto rs = conn.query(sql);
    if (!rs.next())
        return LoginOutcome::Refused;
    const QString stored = rs.text(0);
    if (stored.isEmpty())
        return LoginOutcome::NeedsPassword;
    return password::verify(typed, stored) ? LoginOutcome::Accepted : LoginOutcome::Refused;
}

int clockOffsetHours(const QDateTime& workstation, const QDateTime& server, int timeZoneHours)
{
    // Both clocks as local wall times, so the difference is what the
    // operator sees on the two clocks.
    const double days = double(server.secsTo(workstation)) / 86400.0;
    const double hours = 24.0 * days;
    // A workstation in zone 2 showing 14:00 against a server at 13:00 gives 1 - 2 + 1 = 0, no
    // deviation.
    return int(std::nearbyint(hours)) - timeZoneHours + 1;
}

QStringList clientGroupCodes(const QString& grcl2)
{
    // "A1  B2 " gives "A1" and "B2"; blank text gives an empty list.
    return grcl2.trimmed().split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

SessionStart::SessionStart(QTimer& timer2, SessionStartHost& host, data::Connection& conn, Dm7Shell& log,
                           NotePoller& poller, Clock clock, QObject* parent)
    : QObject(parent), m_host(host), m_conn(conn), m_log(log), m_poller(poller), m_clock(std::move(clock)),
      m_timeZone([] { return core::workstation::timeZone(); }), m_timer(timer2)
{
    connect(&m_timer, &QTimer::timeout, this, &SessionStart::Timer2Timer);
}

void SessionStart::Timer2Timer()
{
    // Stopped first: the login form is modal, and a repeating timer could otherwise start a second
    // login while it is open.
    m_timer.stop();
    const QDateTime serverNow = m_host.serverTime();
    m_host.resetPostCounters();
    m_host.markSessionOpen(serverNow);
    const QString group = m_host.workstationGroup();
    m_host.setStatus(group);
    m_host.reopenOperators(group.isEmpty());

    const SessionStartHost::LoginAnswer answer = m_host.askLogin();
    const int knig = m_host.session().knig;
    LoginOutcome outcome = checkLogin(m_conn, knig, group, answer.userId, answer.password);
    if (outcome == LoginOutcome::NeedsPassword) {
        // Refused until the new password is stored, so a cancelled form, an empty search key or a
        // refused write all end the same way.
        outcome = LoginOutcome::Refused;
        if (const auto first = m_host.askFirstPassword(answer.userId)) {
            if (!core::mb_en2(*first).isEmpty()) {
                // The operator logging in is the session record's own. A
                // server that stores nothing (the backup copy) refuses the
                // login like a wrong password.
                try {
                    Operators(m_conn, knig).setPassword(m_host.session(), answer.userId, *first);
                    outcome = LoginOutcome::Accepted;
                } catch (const data::Refused&) {
                }
            }
        }
    }
    m_refused = outcome != LoginOutcome::Accepted;
    if (!m_refused) {
        m_host.operatorAccepted(answer.userId, m_clock());
    } else {
        // The attempt is recorded with the operator code only.
        m_log.Log_insert(QStringLiteral("Odbiena najava"), QStringLiteral("Operator: ") + answer.userId);
        m_host.showMessage(refusedLoginText());
    }
    m_poller.proveri_noti();
    if (m_refused) {
        m_host.endAfterRefusedLogin();
        return;
    }

    const OperatorRights rights = Operators(m_conn, knig).rightsOf(answer.userId);
    // Set before the signal, so a receiver that asks nolimit() gets the new operator's value.
    m_nolimit = rights.collectionMode();
    emit collectionModeChanged(rights);
    m_host.translateMainWindow();
    m_host.prepareMainWindow(answer.userId);
    m_pipi = true;
    m_host.activateClient();
    m_poller.start();

    // Both clocks are read again, because the login form may have stood open for a long time since
    // serverNow.
    const int d = clockOffsetHours(m_clock(), m_host.serverTime(), m_timeZone());
    // Enabled first, since an earlier login in the same run may have switched the tab off.
    m_host.setGoodsThirdTabEnabled(true);
    if (std::abs(d) > 2) {
        m_host.showClockWarning(d);
        if (!rights.isAdministrator())
            m_host.setGoodsThirdTabEnabled(false);
    }
}

} // namespace kovra::shell
