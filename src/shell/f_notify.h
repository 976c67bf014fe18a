#pragma once
// The messages window: the operator's received messages and the sending of
// a new one to one or several operators of the tenant.

#include "ui/dbcontrols.h"
#include "ui/dbgrid.h"
#include "ui/form.h"

#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>

namespace kovra::shell {

class Dm1Shell;

class Notifications;
class NotePoller;

class Tf_notify : public ui::Form {
    Q_OBJECT
public:
    explicit Tf_notify(Dm1Shell& dm, QWidget* parent = nullptr);
    ~Tf_notify() override;

    // The windows' entry points: empty subject and text, normal state, shown.
    void open();
    // The service other windows send through.
    void prati_poraka(const QString& nakoj, const QString& subject, const QString& sodrzina);

    ui::DBGrid* DBGrid1 = nullptr;          // received
    ui::DBText* DBText1 = nullptr;          // sender
    ui::DBText* DBText2 = nullptr;          // subject
    ui::DBText* DBText3 = nullptr;          // text
    QLineEdit* Edit1 = nullptr;             // subject to send
    QPlainTextEdit* Memo1 = nullptr;        // text to send
    ui::DBGrid* DBGrid2 = nullptr;          // operators, several may be selected
    QPushButton* Button1 = nullptr;         // send
    QPushButton* Button2 = nullptr;         // mark all read
    QPushButton* Button3 = nullptr;         // delete read
    QPushButton* Button4 = nullptr;         // refresh
    QStatusBar* StatusBar1 = nullptr;

    void Button1Click();
    void Button2Click();
    void Button3Click();
    void Button4Click();
    // A click in the read column toggles the message.
    void DBGrid1CellClick(int col);

protected:
    void FormShow() override;
    void FormClose() override;

private:
    void reopen();
    Notifications& notes() { return m_notes; }
    Notifications& m_notes;
    NotePoller& poller();
};

extern Tf_notify* f_notify;

} // namespace kovra::shell
