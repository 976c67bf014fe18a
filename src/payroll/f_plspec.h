#pragma once
// The special-case window (Tf_plspec, f_plspec, "Специјален случај"): the
// current pay row's month split between regular work, firm-paid and
// fund-paid sick leave, with the hours typed or worked out from day ranges,
// recalculated by "Спроведи" (SpecialCase), and the hours workbook.

#include "payroll/special_case.h"
#include "ui/form.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace kovra::shell {
class Dm1Shell;
}
namespace kovra::ui {
class ClickLabel;
}

namespace kovra::payroll {

class Dm2Payroll;
class Dm2LaterPayroll;
class Tf_pldodatoci;

class Tf_plspec : public ui::Form {
    Q_OBJECT
public:
    Tf_plspec(shell::Dm1Shell& shell, Dm2Payroll& dm2, Dm2LaterPayroll& later, AllowanceOps& allowances,
              QWidget* parent = nullptr);

    QLineEdit* Edit1;     // "Бруто ако нема боледување"
    QLineEdit* Edit2;     // "Нето ако нема боледување"
    QLineEdit* Edit7;     // "За часови"
    QLineEdit* Edit3;     // "Редовна работа"
    QLineEdit* Edit4;     // "Болед. плаќа фирма"
    QLineEdit* Edit5;     // "Плаќа фонд"
    QLineEdit* Edit6;     // "%"
    QLineEdit* Edit8;     // day pairs: regular work
    QLineEdit* Edit9;
    QLineEdit* Edit10;    // firm-paid leave
    QLineEdit* Edit11;
    QLineEdit* Edit12;    // fund-paid leave
    QLineEdit* Edit13;
    QCheckBox* CheckBox1; // "Корегирај "дополни до""
    QCheckBox* CheckBox2; // "Корегирај Додаток"
    QLabel* Label8;       // "Вкупно часови"
    ui::ClickLabel* Label11;  // "Разл."
    QLabel* Label17;      // days of the three ranges
    QLabel* Label18;
    QLabel* Label19;
    QLabel* Label20;      // "Вкупно ден"
    ui::ClickLabel* Label15;  // "Од": the day boxes emptied
    ui::ClickLabel* Label14;  // "Plata casovi.xlsx"
    QPushButton* Button1; // "Спроведи"

    SpecialCase special;

    // The payroll window's picture and menu item: the current row's net and
    // hours into the boxes, then shown.
    void openOnRow();
    // The boxes as numbers; a text that is not one is refused naming it.
    SpecialInput input() const;
    void Presmetaj();
    void Button1Click();
    void postavi_casovi();
    void Label11Click();
    void den12_smetaj(int pair);
    // A day box double-clicked: box 0..5 as Edit8..Edit13.
    void dayBoxDblClick(int box);
    void Label15Click();
    void Label14Click();

protected:
    void FormActivate() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLineEdit* dayBox(int box) const;
    int dayOf(int box) const;
    int denovi() const;
    void run(const std::function<void()>& operation);

    shell::Dm1Shell& m_shell;
    Dm2Payroll& m_dm2;
    bool m_filling = false;   // boxes set by the program: no change rules
};

extern Tf_plspec* f_plspec;

} // namespace kovra::payroll
