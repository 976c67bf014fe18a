#pragma once
// "Трезор" (Tf_tris, f_tris): the treasury payment lists of a budget
// client. Its sub-accounts, its lists of the year with their date, cycle,
// value date, pay month and signatory, the orders of the current list added
// form by form, recipients from the partner register, and the list written
// as the treasury's transfer file. The rules of the rows are DM2's money
// part (dm2_money.h); the file's formats treasury_format.h.

#include "data/memtable.h"
#include "money/treasury_payroll.h"
#include "ui/commandlabel.h"
#include "ui/dbcontrols.h"
#include "ui/dbgrid.h"
#include "ui/form.h"
#include "report/prepared.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace kovra::shell {
class Dm1Shell;
class Dm1Clients;
} // namespace kovra::shell
namespace kovra::ledger {
class Dm1Ledger;
class Dm1OpenItems;
}
namespace kovra::ui {
class Box;
}

namespace kovra::money {

class Dm2Money;

class Tf_tris : public ui::Form {
    Q_OBJECT
public:
    Tf_tris(shell::Dm1Shell& shell, shell::Dm1Clients& clients, ledger::Dm1Ledger& ledger,
            ledger::Dm1OpenItems& openitems, Dm2Money& dm, QWidget* parent = nullptr);

    // sub-accounts
    ui::DBGrid* DBGrid1;      // "Подсметка", "бен."
    ui::DBGrid* DBGrid6;      // the editable one: account, sub-account, class, name
    QCheckBox* CheckBox1;
    // lists
    ui::DBGrid* DBGrid3;
    ui::DBNavigator* DBNavigator1;
    ui::DBEdit* DBEdit1;      // data
    ui::DBEdit* DBEdit2;      // cikl
    ui::DBEdit* DBEdit3;      // valuta
    ui::DBEdit* DBEdit4;      // godmes
    ui::DBLookupComboBox* DBLookupComboBox1;   // signatory
    ui::DBCheckBox* DBCheckBox1;               // "Без дата и валута"
    QPushButton* Button4;     // "Нов"
    QPushButton* Button5;     // "?"
    ui::DBGrid* DBGrid5;      // pay months
    data::MemTable Mmeseci;
    data::DataSource DMmeseci{&Mmeseci};
    // orders
    QPushButton* Button1;     // "60"
    QPushButton* Button2;     // "62"
    QPushButton* Button3;     // "70"
    QPushButton* Button12;    // "76"
    QPushButton* Button18;    // "80"
    QPushButton* Button13;    // "90"
    QPushButton* Button14;    // "91"
    QPushButton* Button17;    // "92"
    QPushButton* Button15;    // "93"
    QPushButton* Button16;    // "94"
    ui::DBGrid* DBGrid2;
    ui::DBEdit* DBEdit5;      // the order's partner
    ui::DBLookupComboBox* DBLookupComboBox2;   // expense account
    ui::DBLookupComboBox* DBLookupComboBox3;   // revenue account
    ui::DBGrid* DBGrid7;      // partner search result
    ui::ClickLabel* Label11;  // ">>валута"
    ui::ClickLabel* Label9;   // "Валута"
    ui::ClickLabel* Label21;  // ">>р.конто"
    ui::ClickLabel* Label5;   // "Бриши листа !!!"
    ui::ClickLabel* Label19;  // "Додели на фирма"
    // the file
    ui::DBEdit* DBEdit6;      // "Трезорски знак"
    QPushButton* Button8;     // "Креирај фајл"
    QCheckBox* CheckBox2;     // "TXT"
    QLineEdit* Edit1;         // the folder
    QPushButton* Button10;    // "Folder"
    // list tools
    QPushButton* Button21;    // "Дополнителни активности"
    QWidget* Panel1;          // their panel
    QPushButton* Button22;    // "X"
    QLineEdit* Edit2;         // "Клиент"
    QLineEdit* Edit3;         // "Плаќање #"
    QPushButton* Button19;    // "Дополни листа"
    QLineEdit* Edit4;         // "Остануват %"
    QLineEdit* Edit5;         // "Втора подсметка"
    QCheckBox* CheckBox3;     // "Во нов циклус"
    QPushButton* Button23;    // "Изврши поделба"
    QPushButton* Button24;    // "План за плаќање"
    ui::DBGrid* DBGrid8;      // suppliers' obligations
    ui::DBGrid* DBGrid9;      // their open invoices
    ui::ClickLabel* Label20;  // sum of the selected invoices
    QPushButton* Button9;     // "Спецификација скратена"
    QPushButton* Button11;    // "Спецификација  проширена"
    // payroll
    QPushButton* Button6;     // "Пренос од плата"
    QCheckBox* CheckBox4;     // "Нето и придонеси"
    QCheckBox* CheckBox5;     // "Камати"
    QCheckBox* CheckBox6;     // "Одбитоци"
    QPushButton* Button7;     // "одб.->фирми"
    ui::DBGrid* DBGrid4;      // payees of payroll obligations
    QPushButton* Button20;    // "Пренос од Е-ПДД"
    ui::ClickLabel* Label22;  // "folio"
    QLabel* StatusBar1;

    // The main window's "Трезорско плаќање": the lists of the session's
    // client and year, on the last list.
    void otvori();
    void Tris_snimi();
    void Button4Click();
    void Button5Click();
    void DBGrid5CellClick();
    // The order forms; each adds one order.
    void Button1Click();
    void Button2Click();
    void Button3Click();
    void Button12Click();
    void Button18Click();
    void Button13Click();
    void Button14Click();
    void Button17Click();
    void Button15Click();
    void Button16Click();
    void DBGrid2ColExit();
    void Izbrana_firma(int firma);
    void Label11Click();
    void Label9Click();
    void Label21Click();
    void Label5Click();
    void Label19Click();
    // "Креирај фајл", "Folder".
    void Button8Click();
    void Button10Click();
    // The list tools: panel, copy, split, payment plan, order sheets.
    void Button21Click();
    void Button22Click();
    void Button19Click();
    void Button23Click();
    void Button24Click();
    void DBGrid8CellClick();
    void DBGrid9CellClick();
    void DBGrid9DblClick();
    void Label20Click();
    void Button9Click();
    void Button11Click();
    // The short or extended order sheet of the current list.
    report::PreparedReport orderSheet(bool extended);
    // Payroll: "Пренос од плата", "одб.->фирми", "Пренос од Е-ПДД", "folio".
    void Button6Click();
    void Button7Click();
    void Button20Click();
    void Label22Click();
    // The payroll window, shown when the payroll has no folio number.
    std::function<void()> showPayroll;
    // The current e-PDD return, and the tax-forms window shown when it has
    // no folio number.
    std::function<EpddReturnView()> epddReturn;
    std::function<void()> showTaxForms;

    // The folder the file goes to and the file of the current list.
    QString folder() const;
    QString filePath() const;

    // The workstation's clock (tests set another).
    std::function<QDate()> today = [] { return QDate::currentDate(); };

protected:
    void FormActivate() override;
    void FormClose() override;

private:
    // Appends an order with `obrazec`; false when the rules refused it.
    bool addOrder(const QString& obrazec, bool payerRule = true);
    void fillOrder(std::initializer_list<std::pair<const char*, QString>> values);
    void postOrder();
    void showSystemButtons();
    void recipientByNumber();
    void everyOrder(const std::function<void(data::Dataset&)>& change);
    void createListTools(ui::Box& form);
    // The partner of the invoice grid's current row on a new order of form
    // "60"; false when none was added.
    bool invoiceOrder();

    shell::Dm1Shell& m_shell;
    shell::Dm1Clients& m_clients;
    ledger::Dm1Ledger& m_ledger;
    ledger::Dm1OpenItems& m_openitems;
    Dm2Money& m_dm;
};

extern Tf_tris* f_tris;

} // namespace kovra::money
