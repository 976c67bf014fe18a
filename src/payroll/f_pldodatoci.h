#pragma once
// The allowances window (Tf_pldodatoci, f_pldodatoci, "Додатоци"): the
// allowance kinds of the payroll month current on the payroll window with
// the employees' amounts under the current kind, new kinds, the employee
// search, and the bulk operations that fill a kind by a rule (AllowanceOps).

#include "payroll/allowance_ops.h"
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
namespace kovra::ui {
class ClickLabel;
}

namespace kovra::payroll {

class Dm2Payroll;

class Tf_pldodatoci : public ui::Form {
    Q_OBJECT
public:
    Tf_pldodatoci(shell::Dm1Shell& shell, Dm2Payroll& dm2, QWidget* parent = nullptr);

    ui::DBGrid* DBGrid1;          // "Листа на додатоци"
    ui::DBGrid* DBGrid2;          // "Лица на кои се доделува додаток"
    QPushButton* Button1;         // "+1"
    ui::DBEdit* DBEdit1;          // f1 "F1 колона"
    ui::DBCheckBox* DBCheckBox1;  // "Во минат труд"
    QLineEdit* Edit1;             // "Барај"
    ui::DBGrid* DBGrid4;          // the search's hits
    QPushButton* Button2;         // "Додаток (бр.20) на реализација"
    QLineEdit* Edit2;             // price per m3
    QPushButton* Button3;         // "Дополнување (бр.21) до минимална плата": shown without an action
    QPushButton* Button4;         // "Пополни со Редовност"
    QLineEdit* Edit3;             // the bonus of Button4 and Button8
    QPushButton* Button8;         // "Редовност според часовите"
    QPushButton* Button6;         // "за 1"
    QPushButton* Button5;         // "Разлика"
    QCheckBox* CheckBox1;         // "Корекција според работни часови"
    QPushButton* Button7;         // "% +"
    ui::ClickLabel* Label6;       // "Превземи договорна нето плата"
    ui::ClickLabel* Label7;       // "Пополни со %1 од бодови по редовни часови"
    ui::ClickLabel* Label8;       // "Пополни со %2 од бодови по ноќни часови": shown without an action
    ui::ClickLabel* Label9;       // "Нормализирај додаток за боледување"
    QStatusBar* StatusBar1;

    AllowanceOps ops;

    // Shown on allowance `broj` and the employee `csifra` (the payroll
    // window's double click); 0 keeps the current kind.
    void showOn(int broj, const QString& csifra);
    void Button1Click();
    void DBCheckBox1MouseUp();
    void Button2Click();
    void Button4Click();
    void Button8Click();
    void Button6Click();
    void Button5Click();
    void Button7Click();
    void Label6Click();
    void Label7Click();
    void Label9Click();

protected:
    void FormActivate() override;
    void FormShow() override;

private:
    // An amount box's number; a text that is not one gets a message naming
    // the box.
    std::optional<Currency> boxNumber(QLineEdit* box, const QString& label);
    void run(const std::function<void()>& operation);

    shell::Dm1Shell& m_shell;
    Dm2Payroll& m_dm2;
};

extern Tf_pldodatoci* f_pldodatoci;

} // namespace kovra::payroll
