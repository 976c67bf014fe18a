#pragma once
// "Договор за дело" (Tf_dogdelo, f_dogdelo): the payments of the session's
// client and year under service, author and other contracts, by the
// client's kinds of payment. The kinds on the left drive the payments grid;
// the month box serves the two listings and the monthly return; "Пренеси во
// ТРИС" writes the current kind's payment orders into the treasury's open
// list. Kinds and payments are posted at once.

#include "payrollreports/partnercolumn.h"
#include "ui/commandlabel.h"
#include "ui/dbgrid.h"
#include "ui/form.h"

#include <QDateTime>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <functional>

namespace kovra::ledger {
class Dm1Ledger;
}
namespace kovra::money {
class Dm2Money;
}

namespace kovra::payrollreports {

class Dm2PayrollReports;
class Dm2Contracts;

class Tf_dogdelo : public ui::Form {
    Q_OBJECT
public:
    Tf_dogdelo(Dm2PayrollReports& dm, ledger::Dm1Ledger& ledger, QWidget* parent = nullptr);

    ui::DBGrid* DBGrid2;            // kinds of payment
    ui::DBGrid* DBGrid1;            // payments of the current kind
    ui::DBGrid* DBGrid7;            // partner search hits
    QPushButton* Button1;           // "+1"
    ui::ClickLabel* Label5;         // "*"
    QLineEdit* Edit1;               // the month
    QPushButton* Button3;           // "Листинг"
    QPushButton* Button2;           // "Листинг за месец од плата"
    ui::ClickLabel* Image2;         // "Креирање на XML фајл"
    ui::ClickLabel* Label6;         // "Пренеси во ТРИС"
    QPushButton* Button6;           // "образец"
    QLabel* StatusBar1;

    // The payroll window's "Договор за дело": kinds and payments read
    // again, the window shown.
    void otvori();

    void Button1Click();
    void Label5Click();
    void Button3Click();
    void Button2Click();
    void Image2Click();
    void Label6Click();
    void Button6Click();
    // Ctrl+Del in the kinds: the kind with its payments.
    void deleteKind();
    // Leaving the search column: the partner search.
    void DBGrid1ColExit();

    // The treasury's payment lists and the treasury window; the program
    // wires them.
    std::function<money::Dm2Money&()> treasury;
    std::function<void()> showTreasury;
    // The clock (tests set another).
    std::function<QDateTime()> now = [] { return QDateTime::currentDateTime(); };

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    void status(const QString& text);

    Dm2PayrollReports& m_dm;
    Dm2Contracts& m_contracts;
    PartnerColumn m_partners;
};

extern Tf_dogdelo* f_dogdelo;

} // namespace kovra::payrollreports
