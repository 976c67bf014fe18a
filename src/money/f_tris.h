#pragma once
// "Трезор" (Tf_tris, f_tris): the treasury payment lists of a budget
// client. Its sub-accounts, its lists of the year with their date, cycle,
// value date, pay month and signatory, the orders of the current list added
// form by form, recipients from the partner register, and the list written
// as the treasury's transfer file. The rules of the rows are DM2's money
// part (dm2_money.h); the file's formats treasury_format.h.

#include "data/memtable.h"
#include "ui/commandlabel.h"
#include "ui/dbcontrols.h"
#include "ui/dbgrid.h"
#include "ui/form.h"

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
}

namespace kovra::money {

class Dm2Money;

class Tf_tris : public ui::Form {
    Q_OBJECT
public:
    Tf_tris(shell::Dm1Shell& shell, shell::Dm1Clients& clients, ledger::Dm1Ledger& ledger, Dm2Money& dm,
            QWidget* parent = nullptr);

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

    shell::Dm1Shell& m_shell;
    shell::Dm1Clients& m_clients;
    ledger::Dm1Ledger& m_ledger;
    Dm2Money& m_dm;
};

extern Tf_tris* f_tris;

} // namespace kovra::money
