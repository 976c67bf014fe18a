#pragma once
// "HELP DESK": the workstation's tickets to the vendor's support by phase,
// the current ticket's fields, its chat and the agents' states. It works on
// its own connection to the help-desk server (helpdesk.*).

#include "data/memtable.h"
#include "shell/helpdesk.h"
#include "ui/dbgrid.h"
#include "ui/form.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>

#include <functional>
#include <memory>

namespace kovra::shell {

class Dm1Shell;
class HelpChatCanvas;

class Tf_helpdesk : public ui::Form {
    Q_OBJECT
public:
    explicit Tf_helpdesk(Dm1Shell& dm, QWidget* parent = nullptr);
    ~Tf_helpdesk() override;

    // The entry points: a new ticket for the place of the problem and its
    // screenshot (empty place: just the lists), or the ticket of a notice.
    void openForProblem(const QString& place, const QString& screenfile);
    void openForNotice(const HelpNotice& notice);

    static QString notSetUpText() { return QStringLiteral("Серверот за корисничка подршка не е поставен."); }

    // Filled by the installation: where the help desk is (default the
    // helpdesk.* settings), who asks, the server time, and the document
    // store that keeps the screenshots (the books fill it).
    std::function<data::ConnectionParams()> connectionParams = [] { return helpDeskParams(); };
    std::function<HelpDeskPlace()> place;
    std::function<QDateTime()> serverNow = [] { return QDateTime::currentDateTime(); };
    HelpPictureStore storePicture;
    // The sound of a new agent post.
    std::function<void()> beep;

    QLabel* Label1 = nullptr;               // heading
    data::MemTable Mfaze;                   // phases: faza, opis_faza, kolku
    data::DataSource DMfaze;
    ui::DBGrid* DBGrid1 = nullptr;
    data::MemTable Mtiketi;                 // tickets of the phase
    data::DataSource DMtiketi;
    ui::DBGrid* DBGrid2 = nullptr;
    data::MemTable Magenti;                 // agents
    data::DataSource DMagenti;
    ui::DBGrid* DBGrid3 = nullptr;
    QComboBox* ComboBox1 = nullptr;         // urgency
    QLineEdit* Edit1 = nullptr;             // requester
    QLineEdit* Edit2 = nullptr;             // mobile
    QLineEdit* Edit3 = nullptr;             // remote desktop id
    QPlainTextEdit* Memo1 = nullptr;        // place of the problem
    QLineEdit* Edit4 = nullptr;             // short description
    QPlainTextEdit* Memo2 = nullptr;        // extended description
    QLineEdit* Edit5 = nullptr;             // chat text
    QScrollArea* ScrollBox1 = nullptr;
    HelpChatCanvas* Chat = nullptr;
    QLabel* LabelStars = nullptr;
    QPushButton* BitBtn1 = nullptr;         // "Ново барање"
    QPushButton* BitBtn2 = nullptr;         // "Активирај"
    QPushButton* BitBtn3 = nullptr;         // "Затвори го барањето"
    QPushButton* BitBtn4 = nullptr;         // "Реактивирај барање"
    QPushButton* BitBtn5 = nullptr;         // "Поништи го барањето"
    QPushButton* BitBtn6 = nullptr;         // "Бриши 1"
    QPushButton* BitBtn7 = nullptr;         // " i "
    QLabel* LabelInfo = nullptr;            // usage text
    QTimer* Timer1 = nullptr;               // refresh, 2 s

    // The current ticket's row id (0 when none) and phase.
    int currentTicket() const { return m_ticketId; }
    int currentPhase() const { return m_faza; }
    HelpDesk* service() { return m_desk.get(); }

    void BitBtn1Click();
    void BitBtn2Click();
    void BitBtn3Click();
    void BitBtn4Click();
    void BitBtn5Click();
    void BitBtn6Click();
    void BitBtn7Click();
    void Edit5Enter();
    // One refresh step; every fifth also refreshes the lists.
    void Timer1Timer();
    // Stands on a phase and a ticket (by number) of the lists.
    void standOn(int faza, int tiket);

protected:
    void FormClose() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildControls();
    void buildLayout();
    bool activate();
    void refreshPhases();
    void refreshTickets();
    void refreshAgents();
    void showTicket();
    void storeFields();
    void setButtons();
    void redrawChat(bool force);
    void ticketClicked();

    Dm1Shell& m_dm;
    std::unique_ptr<data::Connection> m_conn;
    std::unique_ptr<HelpDesk> m_desk;
    int m_faza = 0;
    int m_ticketId = 0;
    int m_tiket = 0;
    int m_godina = 0;
    int m_ticks = 0;
    int m_agentPosts = -1;
    QString m_chatSignature;
    bool m_loading = false;
    QString m_pendingPlace;
    QString m_pendingScreen;
    std::optional<HelpNotice> m_pendingNotice;
};

extern Tf_helpdesk* f_helpdesk;

class TGlaven0;
// Shows the help desk, with a new ticket when the main window's
// helplokacija names a place (with its screenfajl); both are emptied.
void showHelpDesk(TGlaven0& main);
// dali_helpdesk: the oldest help-desk notice of the operator opens its
// ticket (its notices deleted); false when none waits. The unread count is
// refreshed in every case.
bool dali_helpdesk(TGlaven0& main);

} // namespace kovra::shell
