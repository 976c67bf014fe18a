#pragma once
// The "Останати" tab of the tax-forms window: the fourteen amount boxes of
// the offset request and the two requests' buttons (requests.h).

#include "ui/commandlabel.h"

#include <QLineEdit>
#include <QPushButton>
#include <QWidget>

namespace kovra::data {
class Connection;
}
namespace kovra::shell {
class Dm1Shell;
}

namespace kovra::statutory {

class RequestsPage : public QWidget {
    Q_OBJECT
public:
    RequestsPage(data::Connection& conn, shell::Dm1Shell& shell, QWidget* parent = nullptr);

    // Claims: ДДВ, ДДВ камата, ДД, ДД камата, ПДД, ПДД камата.
    QLineEdit* Edit6;
    QLineEdit* Edit7;
    QLineEdit* Edit8;
    QLineEdit* Edit9;
    QLineEdit* Edit10;
    QLineEdit* Edit11;
    // Debts: the same six, "Еднократна такса", "Глоби".
    QLineEdit* Edit12;
    QLineEdit* Edit13;
    QLineEdit* Edit14;
    QLineEdit* Edit15;
    QLineEdit* Edit16;
    QLineEdit* Edit17;
    QLineEdit* Edit18;
    QLineEdit* Edit19;
    QPushButton* Button19;         // "UJP-UN-32-38/1"
    ui::ClickLabel* Label183;      // "Нулирај"
    QPushButton* Button20;         // the certificate request

    void Button19Click();
    void Label183Click();
    void Button20Click();

private:
    QList<QLineEdit*> claims() const;
    QList<QLineEdit*> debts() const;

    data::Connection& m_conn;
    shell::Dm1Shell& m_shell;
};

} // namespace kovra::statutory
