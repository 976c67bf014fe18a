#pragma once
// The operators window: the tenant's operators with their rights as yes/no
// columns, the operator groups, and the password of the current operator
// set through the password form. Only an administrator opens it, and every
// change is checked again by DM1.Qusers' guard.

#include "ui/dbcontrols.h"
#include "ui/dbgrid.h"
#include "ui/form.h"

#include <QLineEdit>
#include <QPushButton>

namespace kovra::shell {

class Dm1Shell;

// The right columns as the window shows them, with the area's caption and
// whether the column lets the operator change (true) or only view.
struct RightColumn {
    QString column;
    QString caption;
    bool change;
};
const QList<RightColumn>& rightCaptions();

class TF_users : public ui::Form {
    Q_OBJECT
public:
    explicit TF_users(Dm1Shell& dm, QWidget* parent = nullptr);
    ~TF_users() override;

    ui::DBGrid* DBGrid1 = nullptr;     // operators
    ui::DBGrid* DBGrid2 = nullptr;     // operator groups
    ui::DBEdit* DBEdit1 = nullptr;     // e-mail
    ui::DBEdit* DBEdit2 = nullptr;     // warehouse whose stock the operator sees
    ui::DBEdit* DBEdit3 = nullptr;     // port of the fiscal register
    QPushButton* Button1 = nullptr;    // new operator
    QPushButton* Button2 = nullptr;    // set the password
    QPushButton* Button3 = nullptr;    // clear the password
    QPushButton* Button4 = nullptr;    // new group
    QLineEdit* Edit1 = nullptr;        // new operator code (collection mode)
    QPushButton* Button5 = nullptr;    // "Smeni kod na operator"

    void Button1Click();
    void Button2Click();
    void Button3Click();
    void Button4Click();
    void Button5Click();

protected:
    void FormShow() override;
    void FormClose() override;

private:
    QString currentUser() const;
    Dm1Shell& m_dm;
};

extern TF_users* F_users;

} // namespace kovra::shell
