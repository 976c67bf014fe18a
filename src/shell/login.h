#pragma once
// Operator login and the session start that follows it (the main form's
// login timer, Timer2), with the clock check and the message poll.

#include "shell/session_view.h"

#include <QObject>
#include <QStringList>
#include <QTimer>

#include <optional>

namespace kovra::data { class Connection; }

namespace kovra::shell {

class Dm7Shell;
class NotePoller;
class Translation;

enum class LoginOutcome {
    Accepted,
    NeedsPassword,   // the operator has no password yet and must set one now
    Refused,
};

// The close check of the login form. The operator must be one of the
// tenant's operators that this workstation lists (its group when the
// workstation has one), and the typed password's search key must match the
// stored hash. Nothing about the typed password is kept or logged.
LoginOutcome checkLogin(data::Connection& conn, int knig, const QString& workstationGroup, const QString& userId,
                        const QString& typed);

QString refusedLoginText();   // "Погрешна Лозинка или Оператор !"

// Clock check: whole hours between the workstation's clock and the server's,
// the server taken to run one hour east of Greenwich; halves round to even.
int clockOffsetHours(const QDateTime& workstation, const QDateTime& server, int timeZoneHours);

// The client groups an operator is limited to (users.grcl2): the trimmed text
// split at blanks.
QStringList clientGroupCodes(const QString& grcl2);

// What the login and session start need of the main form, the session
// record and the data modules they own. The main form implements it.
class SessionStartHost {
public:
    virtual ~SessionStartHost() = default;

    virtual data::Session session() = 0;
    virtual QString workstationGroup() = 0;               // comp.grus2
    virtual QDateTime serverTime() = 0;                   // servertime
    virtual void resetPostCounters() = 0;                 // FID of DM1, DM2, DM6
    // activ 1, lastenter the server's time, knig0, verzija; applied at once.
    virtual void markSessionOpen(const QDateTime& serverNow) = 0;
    virtual void setStatus(const QString& text) = 0;
    // QGrupausers and Qusers: all operators of the tenant, or one group's.
    virtual void reopenOperators(bool allOperators) = 0;

    struct LoginAnswer { QString userId; QString password; };
    // The login form, modal; its list writes the chosen operator into the
    // session record.
    virtual LoginAnswer askLogin() = 0;
    // The password form in first-password mode; nothing when cancelled.
    virtual std::optional<QString> askFirstPassword(const QString& userId) = 0;
    // Accepted: lastenter the workstation's time, activ 1, knig0; posted.
    virtual void operatorAccepted(const QString& userId, const QDateTime& now) = 0;
    virtual void showMessage(const QString& text) = 0;     // through the dialogs service
    // Refused: the session record cleared (comp0) and the program ended.
    virtual void endAfterRefusedLogin() = 0;

    // Steps after acceptance that belong to the main form: Qusers2,
    // Qprodavac, the active-clients grid, vidlivost0 and vidlivost1, Qclients
    // and Qaktivni (limited to clientGroupCodes of the operator), the session
    // record's client, grupak, grupaf, grupap.
    virtual void prepareMainWindow(const QString& userId) = 0;
    // Translates the main form into the session language (izberi_jazik2).
    virtual void translateMainWindow() = 0;
    // The client and year activation (aktiviraj_1).
    virtual void activateClient() = 0;
    // The material-records window's third tab; the clock warning window.
    virtual void setGoodsThirdTabEnabled(bool on) = 0;
    virtual void showClockWarning(int offsetHours) = 0;
};

// The login timer and what it runs.
class SessionStart : public QObject {
    Q_OBJECT
public:
    // `timer2` is the main form's login timer: the connection dialog's
    // acceptance and "Смени Оператор" start it, and each run stops it.
    SessionStart(QTimer& timer2, SessionStartHost& host, data::Connection& conn, Dm7Shell& log, NotePoller& poller,
                 Clock clock = systemClock(), QObject* parent = nullptr);

    QTimer& Timer2() { return m_timer; }
    void startLogin() { m_timer.start(); }
    void Timer2Timer();

    bool izleziodma() const { return m_refused; }
    bool pipi() const { return m_pipi; }
    void setPipi(bool on) { m_pipi = on; }
    // Terms collection mode of the logged-in operator (nolimit).
    bool nolimit() const { return m_nolimit; }
    void setTimeZone(std::function<int()> tz) { m_timeZone = std::move(tz); }

signals:
    // The logged-in operator's rights: collection mode when they hold it.
    void collectionModeChanged(const kovra::data::Rights& rights);

private:
    SessionStartHost& m_host;
    data::Connection& m_conn;
    Dm7Shell& m_log;
    NotePoller& m_poller;
    Clock m_clock;
    std::function<int()> m_timeZone;
    QTimer& m_timer;
    bool m_refused = false;
    bool m_pipi = false;
    bool m_nolimit = false;
};

} // namespace kovra::shell
