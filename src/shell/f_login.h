#pragma once
// The login form and the password form.

#include "shell/login.h"
#include "ui/form.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

namespace kovra::shell {

class Operators;

// f_login: the operator list and the password box; the check runs when the
// form closes (SessionStart).
class Tf_login : public ui::DialogForm {
    Q_OBJECT
public:
    explicit Tf_login(QWidget* parent = nullptr);
    ~Tf_login() override;

    // The operators the workstation lists (Qusers), by name; `current` is
    // the session record's operator.
    void setOperators(const QList<QPair<QString, QString>>& idAndName, const QString& current);
    SessionStartHost::LoginAnswer answer() const;

    QComboBox* DBLookupComboBox2;
    QLineEdit* Edit1;
    QPushButton* Button1;

protected:
    void FormShow() override;
};

// f_pwd: a new password typed twice. In change mode it stores the password
// and the name of the operator (the acting session's own, or any for an
// administrator); in first-password mode it only hands the password back to
// the login.
class Tf_pwd : public ui::DialogForm {
    Q_OBJECT
public:
    explicit Tf_pwd(QWidget* parent = nullptr);
    ~Tf_pwd() override;

    void startChange(Operators& ops, const data::Session& acting, const QString& userId, const QString& userIme);
    void startFirstPassword(const QString& userIme);
    // The password accepted by "Ok" (first-password mode).
    QString accepted() const { return m_accepted; }

    QLineEdit* Edit3;   // operator's name
    QLineEdit* Edit1;
    QLineEdit* Edit2;
    QPushButton* Button1;

    void Button1Click();

private:
    Operators* m_ops = nullptr;
    data::Session m_acting;
    QString m_userId;
    QString m_accepted;
};

extern Tf_login* f_login;
extern Tf_pwd* f_pwd;

} // namespace kovra::shell
