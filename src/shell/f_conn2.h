#pragma once
// The connection dialog: the operator types the confirmation word, the
// program connects through the chosen channel, checks the tenant's password
// and opens the workstation's session record.

#include "ui/commandlabel.h"
#include "ui/form.h"

#include <QLabel>
#include <QLineEdit>
#include <QStatusBar>
#include <QTimer>

namespace kovra::shell {

class Dm1Shell;

class TF_conn2 : public ui::DialogForm {
    Q_OBJECT
public:
    explicit TF_conn2(Dm1Shell& dm, QWidget* parent = nullptr);
    ~TF_conn2() override;

    QLabel* Label1 = nullptr;
    QLineEdit* Edit1 = nullptr;
    ui::ClickLabel* Lkanal = nullptr;
    QLabel* Label2 = nullptr;
    QStatusBar* StatusBar1 = nullptr;
    QTimer* Timer1 = nullptr;   // the session-record step, 500 ms after connecting

    // Workstation identifier of the connecting machine.
    QString diskserial;
    QString compName;
    QString userName;

    // The word that starts the connection, on the Latin and the Cyrillic
    // keyboard layout (settings conn.confirm_word, conn.confirm_word_cyrillic).
    static QStringList confirmationWords();

    void conect_MyCon();
    void Edit1Change(const QString& text);
    void LkanalClick();
    void Timer1Timer();
    void FormActivate() override;
    void FormClose() override;

private:
    void refuse(const QString& message);
    Dm1Shell& m_dm;
};

extern TF_conn2* F_conn2;

} // namespace kovra::shell
