#pragma once
// The main window. It carries the workstation's settings and session fields
// that the connection and login read, and the small helpers every window
// calls. The module buttons and menus are laid out at login.

#include "data/datamodule.h"
#include "shell/glaven_buttons.h"
#include "shell/login.h"
#include "shell/notifications.h"
#include "shell/operators.h"
#include "ui/form.h"

#include <QLabel>
#include <QStatusBar>
#include <QTimer>

#include <memory>

class QListWidget;
class QLineEdit;
class QMenu;
class QMenuBar;
class QPushButton;
class QVBoxLayout;

namespace kovra::ui {
class Box;
class ClickLabel;
class DBCtrlGrid;
class DBGrid;
class DBText;
} // namespace kovra::ui

namespace kovra::shell {

class Dm1Clients;
class Dm1Shell;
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
    // The document store's link context: the record whose files the store
    // form shows, filled by the window that opens it (origin code and
    // family, the record's key and group key, partner, three description
    // lines).
    QString linkpoteklo;
    QString poteklo2;
    QString linkvrska;
    QString linkgrupa;
    int linkfirma = 0;
    QString linkopis1;
    QString linkopis2;
    QString linkopis3;

    QStatusBar* StatusBar1 = nullptr;
    QTimer* Timer1 = nullptr;   // start, once
    QTimer* Timer2 = nullptr;   // login, started by the connection dialog
    QLabel* Label5 = nullptr;   // number of settings files: opens the chooser
    QLabel* Label11 = nullptr;  // channel number
    QLabel* Image4 = nullptr;   // mark of a remote channel
    QLabel* Lgodina = nullptr;  // session year
    ui::ClickLabel* Image_note = nullptr;   // unread internal messages: opens them

    // ---- session: messages, translation and the login timer's steps
    Notifications& notes();
    NotePoller& poller() { return *m_poller; }
    // Made once at start (Timer1Timer): the translation hooks and the login
    // timer's handler. Needs DM1 and DM7.
    void prepareSession();
    SessionStart* sessionStart() const { return m_sessionStart.get(); }
    // Terms collection mode of the logged-in operator.
    bool nolimit() const { return m_sessionStart && m_sessionStart->nolimit(); }
    // The login was refused: no activation.
    bool izleziodma() const { return m_sessionStart && m_sessionStart->izleziodma(); }
    // The material-records window's third tab (off after a clock warning for
    // a non-administrator).
    bool goodsThirdTabEnabled = true;

    // After the operators window: the module buttons and windows follow the
    // session operator's rights as they now stand.
    void rightsChanged();

    // SessionStartHost
    data::Session session() override;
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
    core::Currency vratikurs(const QString& currency, const QDate& date);
    QImage CaptureWindow(QWidget* window);
    void CaptureWindow0();

    // Image4 and Label11 show a channel other than the local one.
    void showChannelMark();
    // Year label: silver and black for the calendar year, else yellow and red.
    void setYearColour(bool currentYear);

    void Timer1Timer();

    // ---- client, year and language (glaven_session.cpp)
    // The logged-in operator's rights and client restriction.
    OperatorRights prava;
    int samoclient = 0;
    // Documents apply their changes after every post (clients.fl12).
    bool ap1 = false;
    QStringList mmesec;

    ui::DBText* DBText1 = nullptr;   // client name
    ui::DBText* DBText2 = nullptr;   // operator
    ui::DBText* DBText5 = nullptr;   // client number
    ui::DBText* DBText9 = nullptr;   // language
    ui::DBText* DBText6 = nullptr;   // tenant
    QLabel* Label15 = nullptr;       // "Notes"
    QLineEdit* Edit3 = nullptr;      // client search
    ui::DBCtrlGrid* DBCtrlGrid1 = nullptr;   // active-client tiles
    ui::DBGrid* DBGrid2 = nullptr;   // year list
    ui::DBGrid* DBGrid3 = nullptr;   // language list
    QListWidget* FLB3 = nullptr;     // settings files
    QLabel* Label4 = nullptr;
    QWidget* ButtonPanel = nullptr;  // the module buttons
    QMenuBar* MainMenu1 = nullptr;
    // The main menu's groups; modules add their items when their windows
    // are created (addMenuItem).
    QMenu* Dokumenti1 = nullptr;     // "Документи"
    QMenu* Tabeli1 = nullptr;        // "Табели"
    QMenu* Postavenosti1 = nullptr;  // "Поставености"
    QMenu* Pomos1 = nullptr;         // "Помош"
    // "Дозволена манипулација со цел документ": its check is the session-wide
    // whole-document permission.
    QAction* N18 = nullptr;
    // Pop-up menu of the client tiles; windows add their items to it as to
    // the main menu. Opening it empties the search box.
    QMenu* menu_glaven = nullptr;
    // An item whose handler runs guarded (errors shown, not thrown on). With
    // an owner the item belongs to it and leaves the menu when it goes.
    QAction* addMenuItem(QMenu* menu, const char* name, const QString& caption, std::function<void()> handler,
                         QObject* owner = nullptr);
    // The item's handler when the administrator right is missing.
    bool requireAdministrator();

    // Shows the item form on DM1's current item (its group current, its
    // code in the search box); the goods module sets itemFormOpener.
    void Otvori_Fparts();
    std::function<void()> itemFormOpener;

    // ---- main-menu commands (glaven_commands.cpp)
    ui::ClickLabel* Label1 = nullptr;    // "Верзија"; opens the versions
    ui::ClickLabel* Label13 = nullptr;   // the release date; opens the versions
    ui::DBText* DBText10 = nullptr;      // the newest version the server lists
    QLabel* Label14 = nullptr;           // "BACKUP SERVER"
    QAction* Artikli1 = nullptr;         // "Артикли"
    QAction* Standardi1 = nullptr;       // "Стандарди"
    QAction* BrzinaServer1 = nullptr;    // "Брзина на врска со сервер"
    QAction* BekapServer1 = nullptr;     // "Конекција на БЕКАП сервер" (checked: on the backup copy)
    QAction* ZaProgramot1 = nullptr;     // "За програмот"
    QAction* LogirajDrug1 = nullptr;     // pop-up: "Логирај се со друг оператор"
    QAction* OtstraniKlient1 = nullptr;  // pop-up: "Отстрани го клиентот од тековна година"
    QAction* IzleziPopup1 = nullptr;     // pop-up: "Излези без снимање"
    QAction* BekapServer2 = nullptr;     // pop-up twin of BekapServer1
    // Shows the items window on the first group's last item; the goods
    // module sets it.
    std::function<void()> itemsWindowOpener;
    void Artikli1Click();
    void Standardi1Click();
    // The graded time the database server takes to accept a connection.
    void BrzinaServer1Click();
    // The switch between the live server and the channel's backup copy
    // (only on a channel above 0); the labels follow in every case.
    void BekapServer1Click();
    void OtstraniKlient1Click();
    // Version labels on the live server, "BACKUP SERVER" on the backup copy,
    // whose version list is read again.
    void refreshServerLabels();
    void showVersions();

    bool wholeDocument() const;
    // What other windows do to the permission: check or uncheck N18, then
    // its click handler.
    void setWholeDocument(bool on);
    void N18Click();
    // Form and message translation; set by whoever creates it.
    Translation* translation = nullptr;

    // The session record the window works on (DM1's shell part); once,
    // when every data module exists.
    void attachDataModules(Dm1Shell& dm);
    // Binds the window to DM1's session record and client lists.
    void attachSession(Dm1Clients& clients);
    // Login steps of the main window: rights, client groups, the lists, the
    // client the workstation last worked on; then the activation.
    void prepareClients(const QString& userId, const OperatorRights& rights, const QString& grcl2, int samo);

    void aktiviraj_1();
    // After the client register or the active-clients window: both client
    // lists back on the session's client, ap1 from its fl12, and the
    // activation.
    void returnToSessionClient(Dm1Clients& clients);
    void init_kngrupi();
    void DBCtrlGrid1Click();
    // The year list's and the language list's choice (current row).
    void DBText7Click();
    void DBGrid2CellClick();
    void DBText9Click();
    void DBGrid3CellClick();
    void Edit3Change();
    void edit3key(QChar key);
    void Edit3Exit();
    void vidlivost0();
    void vidlivost1();
    void Label5Click();
    void FLB3Click();
    // A module button: the client switch first, then the module's launch.
    void moduleButtonClick(const QString& button);
    // A module's button: it appears when its rule shows it; the same button
    // added again replaces the earlier launch.
    void addModule(ModuleLauncher launcher);
    QPushButton* moduleButton(const QString& name) const;
    int layoutHeight() const { return m_layoutHeight; }

signals:
    // The whole-document permission changed; module windows mirror it.
    void wholeDocumentChanged(bool on);

protected:
    void FormClose() override;
    bool FormKeyDown(QKeyEvent* event) override;

private:
    void buildSessionArea(ui::Box& form);
    void buildMenus();
    void buildCommandItems();
    void colourYearLabel();
    void postComp(const std::function<void()>& change);
    int m_layoutHeight = 580;
    Dm1Shell& dm1() const;
    Dm1Shell* m_dm = nullptr;
    Dm1Clients* m_clients = nullptr;
    std::vector<ModuleLauncher> m_modules;
    QVBoxLayout* m_buttonLayout = nullptr;
    QString m_searchKey;

private:
    bool readIni(const QString& path);
    void showUnread(int unread);
    QString m_izbranServer;
    std::unique_ptr<NotePoller> m_poller;
    std::unique_ptr<Translation> m_translation;
    std::unique_ptr<SessionStart> m_sessionStart;
};

// The program's main window, created first.
extern TGlaven0* Glaven0;

// The session language's translator of a report layout (izberi_jazik3); none
// before the main window and its translation exist: the layout as drawn.
std::function<QString(const QString&, const QString&)> layoutTranslator(const QString& layout);

} // namespace kovra::shell
