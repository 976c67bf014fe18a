#pragma once
// The later payroll's deductions window (Tf_plodbitocin, f_plodbitocin,
// "Кредити и одбитоци на нето"): the month's deduction kinds with their
// creditor, fixed part, percentage and marks, "+1" for a new kind, "?" for
// the month's total and the list of kinds, the creditor search, the
// employee box with its hit list, the rows of the current kind with the
// "Зав" mark, the employee's unpaid credit series and the commands that
// stop and reactivate a series.

#include "ui/dbcontrols.h"
#include "ui/dbgrid.h"
#include "ui/form.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>

namespace kovra::shell {
class Dm1Shell;
}
namespace kovra::ledger {
class Dm1Ledger;
}

namespace kovra::payroll {

class Dm2Payroll;
class Dm2LaterPayroll;

class Tf_plodbitocin : public ui::Form {
    Q_OBJECT
public:
    Tf_plodbitocin(shell::Dm1Shell& shell, ledger::Dm1Ledger& ledger, Dm2Payroll& dm2, Dm2LaterPayroll& later,
                   QWidget* parent = nullptr);

    // Columns of the rows grid.
    enum Column { ColSifra, ColIme, ColPrezime, ColPartija, ColOpis, ColObvrska, ColRata, ColIznos, ColZav };

    QLabel* Label1;              // the client
    QLabel* Label2;              // the payroll month and suffix
    QLineEdit* Edit1;            // the kind's number
    ui::DBEdit* DBEdit1;         // "Опис"
    ui::DBEdit* DBEdit2;         // "* Фирма"
    ui::DBEdit* DBEdit3;         // "Фиксен износ"
    ui::DBEdit* DBEdit4;         // "Процент од нето"
    ui::DBText* DBText1;         // the creditor's name
    ui::DBText* DBText2;         // "Вкупно"
    ui::DBCheckBox* DBCheckBox1; // "Кредит на рати"
    ui::DBCheckBox* DBCheckBox2; // "Збирен налог"
    ui::DBCheckBox* DBCheckBox3; // "Синдикат"
    ui::DBNavigator* DBNavigator1;
    QPushButton* Button1;        // "+1"
    QPushButton* Button2;        // "?"
    QLineEdit* Edit2;            // the creditor search ("Барај")
    QLineEdit* Edit3;            // the employee box
    ui::DBGrid* DBGrid1;         // the rows of the kind
    ui::DBGrid* DBGrid2;         // the unpaid series
    ui::DBGrid* DBGrid3;         // the list of kinds
    ui::DBGrid* DBGrid4;         // the creditor candidates
    ui::DBGrid* DBGrid5;         // the employee hits
    QPushButton* Button3;        // "Стопирај кредит на рати"
    QPushButton* Button4;        // "Реактивирај кредит на рати"
    QStatusBar* StatusBar1;

    // Shown on the month's deduction `broj` and its row of the employee
    // `csifra`.
    void showOn(int broj, const QString& csifra);
    void Button1Click();
    void Button2Click();
    void Edit2Exit();
    void DBGrid1Click();
    void finishSeries(bool finished);

protected:
    void FormShow() override;

private:
    shell::Dm1Shell& m_shell;
    ledger::Dm1Ledger& m_ledger;
    Dm2Payroll& m_dm2;
    Dm2LaterPayroll& m_later;
};

extern Tf_plodbitocin* f_plodbitocin;

} // namespace kovra::payroll
