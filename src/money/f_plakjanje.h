#pragma once
// "Плаќање" (Tf_plakjanje, f_plakjanje), the payment plan: what the client
// owes its suppliers, their unpaid invoices, and payment lists composed of
// them (and of payments to employees) for the client's bank. The lists and
// orders are DM2's money part (dm2_money.h); the obligations and invoices
// come from the open-items engine into DM1's MFtemp (obligations.h).

#include "core/currency.h"
#include "ui/commandlabel.h"
#include "ui/dbcontrols.h"
#include "ui/dbgrid.h"
#include "ui/form.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <functional>

namespace kovra::shell {
class Dm1Shell;
class Dm1Clients;
} // namespace kovra::shell
namespace kovra::ledger {
class Dm1Ledger;
class Dm1OpenItems;
} // namespace kovra::ledger
namespace kovra::payroll {
class Dm2Payroll;
}

namespace kovra::money {

class Dm2Money;

// A line of the annual income return that a holiday allowance pays.
struct AllowanceLine {
    core::Currency neto;
    QString imeprez;
    int srab = 0;
};

class Tf_plakjanje : public ui::Form {
    Q_OBJECT
public:
    Tf_plakjanje(shell::Dm1Shell& shell, shell::Dm1Clients& clients, ledger::Dm1Ledger& ledger,
                 ledger::Dm1OpenItems& openitems, payroll::Dm2Payroll& payroll, Dm2Money& dm, QWidget* parent = nullptr);

    QLabel* Label1;             // "План за плаќање"
    ui::DBGrid* DBGrid4;        // payer accounts
    ui::DBGrid* DBGrid10;       // payer accounts, the taller one
    QCheckBox* CheckBox2;       // shows DBGrid10
    ui::DBGrid* DBGrid1;        // lists
    ui::DBNavigator* DBNavigator1;
    ui::DBText* DBText1;        // "Плаќање број"
    ui::DBEdit* DBEdit1;        // "Дата"
    ui::DBText* DBText2;        // total
    QPushButton* Button3;       // "Нов"
    ui::ClickLabel* Label5;     // "Бриши листа !!!"
    ui::ClickLabel* Label6;     // "освежи"
    ui::DBGrid* DBGrid2;        // "Поединечни плаќања"
    QPushButton* Button1;       // "Освежи"
    ui::DBGrid* DBGrid3;        // "Вкупна обврска по фирми"
    ui::DBGrid* DBGrid5;        // unpaid invoices of the partner
    ui::ClickLabel* Label7;     // sum of the selected invoices
    ui::ClickLabel* Label11;    // the partner's accounts
    ui::ClickLabel* Label12;
    ui::ClickLabel* Label13;
    ui::ClickLabel* Label14;
    ui::DBGrid* DBGrid6;        // payee search result
    ui::DBGrid* DBGrid7;        // the main partner pick list
    QPushButton* Button4;       // "Аванс од Плата"
    QCheckBox* CheckBox1;       // "Од пресметаната плата"
    QLineEdit* Edit1;           // the advance's amount
    QPushButton* Button5;       // "Превземи Регрес"
    QPushButton* Button2;       // "Креирај ПП30 налог за банка"
    ui::ClickLabel* Label9;     // "Excel fajl"
    QLabel* StatusBar1;

    // The overviews form's "План за плаќање": the client's bank accounts as
    // payer accounts, the lists on the last one, the obligations refreshed.
    void otvori();
    // "Освежи": the suppliers' obligations.
    void Button1Click();
    void postavi_zafirma(int firma);
    void Tris_snimi();
    // The selected invoices' sum into Label7.
    void DBGrid5CellClick();
    // One invoice into a new line.
    void DBGrid5DblClick();
    // The selected invoices into the partner's line (or a new one).
    void Label7Click();
    // A partner account into the current line.
    void accountLabelClick(int i);
    void DBGrid2ColExit();
    void DBGrid6CellClick();
    void DBGrid7CellClick();
    void Button3Click();
    void Label5Click();
    void Label6Click();
    // "Креирај ПП30 налог за банка": the payer's bank's payment-order file of
    // the current list, shown in its folder.
    void Button2Click();
    // "Excel fajl": the bank-neutral workbook of the current list, opened.
    void Label9Click();
    // "Аванс од Плата".
    void Button4Click();
    // "Превземи Регрес": a line per allowance above 0.
    void prevzemiRegres(const QList<AllowanceLine>& lines);
    // The annual income return's lines, given by that form, which also
    // shows "Превземи Регрес".
    std::function<QList<AllowanceLine>()> allowanceLines;

    // The overviews form's "Физички лица": natural persons' obligations
    // (purpose code 930) instead of firms'.
    bool naturalPersons = false;
    // The workstation's clock (tests set another).
    std::function<QDate()> today = [] { return QDate::currentDate(); };

protected:
    void FormClose() override;

private:
    // Appends a line; false when the rules refused it.
    bool appendLine();
    bool appendPartnerLine(int firma);
    void employeeLine(const QString& name, int sifra, core::Currency amount, const QString& cel, const QString& cel2);
    void showPartnerAccounts();
    void moveObligationsTo(int firma);
    QString purposeCode() const;

    shell::Dm1Shell& m_shell;
    shell::Dm1Clients& m_clients;
    ledger::Dm1Ledger& m_ledger;
    ledger::Dm1OpenItems& m_openitems;
    payroll::Dm2Payroll& m_payroll;
    Dm2Money& m_dm;
};

extern Tf_plakjanje* f_plakjanje;

} // namespace kovra::money
