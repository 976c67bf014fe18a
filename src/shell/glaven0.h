#pragma once
// The main window. It carries the workstation's settings and session fields
// that the connection and login read, and the small helpers every window
// calls. The module buttons and menus are laid out at login.

#include "shell/login.h"
#include "shell/notifications.h"
#include "shell/text.h"
#include "ui/form.h"

#include <QLabel>
#include <QStatusBar>
#include <QTimer>

#include <memory>

namespace kovra::shell {

class ClickLabel;
class Translation;

class TGlaven0 : public ui::Form, public SessionStartHost {
    Q_OBJECT
public:
    explicit TGlaven0(QWidget* parent = nullptr);
    ~TGlaven0() override;

    // ---- settings file and channel (filled by test_ini / izberiini)
    QString knig0;
    QString pwd0;
    QString conn0;
    QString complus;
    int serverno = -1;
    int knig00 = 0;
    int knig02 = 0;
    int nini = 0;
    QString imefajl;
    QString tid;
    // Live endpoints; false connects to the channel's backup copy.
    bool aktuelnakonekcija = true;
    // The after-connect steps run once per connection dialog.
    bool mozekonekcija = true;
    // The connection dialog connects without the confirmation word.
    bool directconect = false;
    // The next session activation reloads the client's lists.
    bool pipi = false;
    QString screenfajl;
    QString helplokacija;

    QStatusBar* StatusBar1 = nullptr;
    QTimer* Timer1 = nullptr;   // start, once
    QTimer* Timer2 = nullptr;   // login, started by the connection dialog
    QLabel* Label5 = nullptr;   // number of settings files: opens the chooser
    QLabel* Label11 = nullptr;  // channel number
    QLabel* Image4 = nullptr;   // mark of a remote channel
    QLabel* Lgodina = nullptr;  // session year
    ClickLabel* Image_note = nullptr;   // unread internal messages: opens them
    ClickLabel* Luser = nullptr;        // the operator's name: a click changes the operator

    // ---- session: messages, translation and the login timer's steps
    Notifications& notes() { return *m_notes; }
    NotePoller& poller() { return *m_poller; }
    // Made once at start (Timer1Timer): the translation hooks and the login
    // timer's handler. Needs DM1 and DM7.
    void prepareSession();
    SessionStart* sessionStart() const { return m_sessionStart.get(); }
    Translation* translation() const { return m_translation.get(); }
    // Terms collection mode of the logged-in operator.
    bool nolimit() const { return m_sessionStart && m_sessionStart->nolimit(); }
    // The login was refused: no activation.
    bool izleziodma() const { return m_sessionStart && m_sessionStart->izleziodma(); }
    // "Смени Оператор": the login runs again without reconnecting.
    void smeniOperator() { Timer2->start(); }
    // The material-records window's third tab (off after a clock warning for
    // a non-administrator).
    bool goodsThirdTabEnabled = true;

    // Steps of the main window's other parts, run by the login: the client
    // lists, module buttons and window adaptation for the operator; the
    // client and year activation; the module buttons again after the
    // operators window changed rights. Each may stay unset.
    std::function<void(const QString& userId)> onPrepareMainWindow;
    std::function<void()> onActivateClient;
    std::function<void()> onRightsChanged;

    // SessionStartHost
    SessionView session() override;
    QString workstationGroup() override;
    QDateTime serverTime() override { return servertime(); }
    void resetPostCounters() override;
    void markSessionOpen(const QDateTime& serverNow) override;
    void setStatus(const QString& text) override;
    void reopenOperators(bool allOperators) override;
    LoginAnswer askLogin() override;
    std::optional<QString> askFirstPassword(const QString& userId) override;
    void operatorAccepted(const QString& userId, const QDateTime& now) override;
    void showMessage(const QString& text) override;
    void endAfterRefusedLogin() override;
    void prepareMainWindow(const QString& userId) override;
    void translateMainWindow() override;
    void activateClient() override;
    void setGoodsThirdTabEnabled(bool on) override { goodsThirdTabEnabled = on; }
    void showClockWarning(int offsetHours) override;

    bool test_ini();
    int izberiini(const QString& fileName);
    bool test_ini2();
    void pref_server(int mode);
    void serveri();
    QString izbran_server() const { return m_izbranServer; }
    static QString dns_conn0(const QString& host) { return host; }
    // The session record key: workstation identifier and trimmed suffix.
    QString comp_id() const;

    void comp0();
    QDateTime servertime();
    double vratikurs(const QString& currency, const QDate& date);
    QImage CaptureWindow(QWidget* window);
    void CaptureWindow0();

    static QString mb_en(const QString& t) { return shell::mb_en(t); }
    static QString en_mb(const QString& t) { return shell::en_mb(t); }
    static QString mb_en2(const QString& t) { return shell::mb_en2(t); }
    static QString normaliziraj_en(const QString& t) { return shell::normaliziraj_en(t); }
    static QString nulinapred(qint64 n, int width) { return shell::nulinapred(n, width); }
    static QString beznuli(const QString& t) { return shell::beznuli(t); }
    static QString bez_posledna_taraba(const QString& k) { return shell::bez_posledna_taraba(k); }
    static QString decimal_formula(const QString& t) { return shell::decimal_formula(t); }
    static QString DecToRom(int n) { return shell::DecToRom(n); }
    static int time_zone() { return shell::time_zone(); }

    // Image4 and Label11 show a channel other than the local one.
    void showChannelMark();
    // Year label: silver and black for the calendar year, else yellow and red.
    void setYearColour(bool currentYear);

    void Timer1Timer();

private:
    bool readIni(const QString& path);
    void showUnread(int unread);
    QString m_izbranServer;
    std::unique_ptr<Notifications> m_notes;
    std::unique_ptr<NotePoller> m_poller;
    std::unique_ptr<Translation> m_translation;
    std::unique_ptr<SessionStart> m_sessionStart;
};

// The program's main window, created first.
extern TGlaven0* Glaven0;

} // namespace kovra::shell
