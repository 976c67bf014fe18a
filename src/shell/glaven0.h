#pragma once
// The main window. It carries the workstation's settings and session fields
// that the connection and login read, and the small helpers every window
// calls. The module buttons and menus are laid out at login.

#include "shell/text.h"
#include "ui/form.h"

#include <QLabel>
#include <QStatusBar>
#include <QTimer>

namespace kovra::shell {

class TGlaven0 : public ui::Form {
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
    QString m_izbranServer;
};

// The program's main window, created first.
extern TGlaven0* Glaven0;

} // namespace kovra::shell
