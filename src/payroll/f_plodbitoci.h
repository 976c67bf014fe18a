#pragma once
// The deductions window (Tf_plodbitoci, f_plodbitoci, "Одбитоци "): the
// deduction kinds of the payroll month current on the payroll window with
// their creditor, fixed amount, percentage and marks; the employees' rows
// of the current kind with the finished mark; the employee's open loans on
// the kind's credit line; and the operations of DeductionOps (numbers,
// loans, filling from a payroll, the check), the printed list and the
// workbook.

#include "payroll/deduction_ops.h"
#include "ui/dbcontrols.h"
#include "ui/dbgrid.h"
#include "ui/form.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>

namespace kovra::shell {
class Dm1Shell;
}
namespace kovra::ledger {
class Dm1Ledger;
}
namespace kovra::ui {
class ClickLabel;
}

namespace kovra::payroll {

class Dm2Payroll;

class Tf_plodbitoci : public ui::Form {
    Q_OBJECT
public:
    Tf_plodbitoci(shell::Dm1Shell& shell, ledger::Dm1Ledger& ledger, Dm2Payroll& dm2, QWidget* parent = nullptr);

    // Columns of the rows grid.
    enum Column { ColSifra, ColIme, ColPrezime, ColPartija, ColBrpri, ColOpis, ColObvrska, ColRata, ColIznos, ColZav };

    ui::DBGrid* DBGrid1;          // the list of kinds, shown by "?"
    QPushButton* Button2;         // "?"
    QLineEdit* Edit2;             // "Број"
    QPushButton* Button1;         // "+1"
    ui::DBEdit* DBEdit1;          // opis
    ui::DBEdit* DBEdit2;          // "* Фирма"
    ui::DBEdit* DBEdit3;          // "Фиксен износ"
    ui::DBEdit* DBEdit4;          // "Процент од нето"
    ui::DBText* DBText1;          // the creditor's name
    QLineEdit* Edit3;             // the creditor search
    ui::DBGrid* DBGrid7;          // the creditor candidates
    ui::DBCheckBox* DBCheckBox1;  // "Активен"
    ui::DBCheckBox* DBCheckBox2;  // "Кредит на рати"
    ui::DBCheckBox* DBCheckBox3;  // "Збирен налог"
    ui::DBCheckBox* DBCheckBox4;  // "Синдикат"
    ui::DBNavigator* DBNavigator2;
    ui::DBGrid* DBGrid2;          // the employees' rows of the kind
    QLineEdit* Edit1;             // "Барај"
    ui::DBGrid* DBGrid4;          // the search's hits
    ui::DBGrid* DBGrid3;          // "Неотплатени партии за кредит на корисник"
    QLineEdit* Edit4;             // "Претходна пресметка": year
    QLineEdit* Edit5;             // month
    QLineEdit* Edit6;             // mark
    QPushButton* Button4;         // "Превземи Ефективна"
    QCheckBox* CheckBox1;         // "За исплата"
    ui::ClickLabel* Label12;      // "Стопирај кредит на рати"
    ui::ClickLabel* Label13;      // "Реактивирај кредит на рати"
    ui::ClickLabel* Label9;       // "Тест"
    QPushButton* Button3;         // "Печати"
    ui::ClickLabel* Label11;      // "Excel"
    QStatusBar* StatusBar1;

    DeductionOps ops;

    // The payroll window's picture: the payroll's year, month and mark into
    // "Претходна пресметка", then shown.
    void open();
    // Shown on deduction `broj` and its row `idpl_odbitok2` (or of csifra).
    void showOn(int broj, const QVariant& idpl_odbitok2, const QString& csifra = {});
    void Button2Click();
    void Edit2Exit();
    void Button1Click();
    void DBEdit1Exit();
    void Edit3Exit();
    void DBGrid7Click();
    void DBGrid3DblClick();
    void DBGrid2Exit();
    void Button4Click();
    void Label12Click();
    void Label13Click();
    void Label9Click();
    void Button3Click();
    // The workbook of the current deduction, written into the temp folder;
    // its path.
    QString Label11Click();

protected:
    void FormShow() override;
    void FormActivate() override;
    void FormClose() override;

private:
    void run(const std::function<void()>& operation);
    void kindChanged();
    bool locked() const;

    shell::Dm1Shell& m_shell;
    ledger::Dm1Ledger& m_ledger;
    Dm2Payroll& m_dm2;
};

extern Tf_plodbitoci* f_plodbitoci;

} // namespace kovra::payroll
