#pragma once
// "ПДД-ГИ" (Tf_pddgi, f_pddgi): the annual personal-income-tax return per
// employee of the session's client and year. The kinds of income on the
// left drive the rows grid; the payroll months, the fills, the prints, the
// return's files and the detail file's import act on the current kind.
// Every change needs "Може промени"; the client's submitter and manager
// (the fields under the grids) are saved as the window closes.

#include "payrollreports/annualreturn.h"
#include "payrollreports/partnercolumn.h"
#include "ui/commandlabel.h"
#include "ui/dbcontrols.h"
#include "ui/dbgrid.h"
#include "ui/form.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <functional>

namespace kovra::ledger {
class Dm1Ledger;
}

namespace kovra::payrollreports {

class Dm2PayrollReports;

class Tf_pddgi : public ui::Form {
    Q_OBJECT
public:
    Tf_pddgi(Dm2PayrollReports& dm, ledger::Dm1Ledger& ledger, QWidget* parent = nullptr);

    QLineEdit* me1;                 // the date of the decision
    QCheckBox* CheckBox2;           // "Може промени"
    ui::DBGrid* DBGrid1;            // kinds
    ui::DBGrid* DBGrid2;            // rows of the current kind
    ui::DBGrid* DBGrid3;            // payroll months
    ui::DBGrid* DBGrid4;            // tax by municipality
    ui::DBGrid* DBGrid7;            // partner search hits
    QPushButton* Button1;           // "Рефреш"
    QPushButton* Button4;           // "Превземи од плата"
    QLabel* Label2;                 // "Регрес"
    QLineEdit* Edit1;               // the holiday allowance's amount
    QPushButton* Button7;           // "Превземи од плата" of the allowance
    QPushButton* Button9;           // "Решение за Регрес"
    QPushButton* Button5;           // "Превземи од Договор на дело"
    ui::ClickLabel* Label7;         // "Превземи од  gi_poed.txt"
    ui::ClickLabel* Image1;         // "Иницирај почетни видови"
    ui::ClickLabel* Image2;         // "Креирање на XML фајл"
    ui::ClickLabel* Label4;         // "Бриши список !!!"
    QPushButton* Button2;           // "Прегледи"
    QPushButton* Button3;           // "Уверенија"
    QCheckBox* CheckBox1;           // "1 лице"
    QPushButton* Button8;           // "Test"
    ui::ClickLabel* Label9;         // "Персонален данок"
    ui::ClickLabel* Label8;         // "komercijalna.txt"
    QPushButton* Button6;           // "образец"
    ui::DBEdit* DBEditKontakt;      // the client's submitter, with the personal number
    ui::DBEdit* DBEditEmbg1;
    ui::DBEdit* DBEditUpravitel;    // the client's manager, with the personal number
    ui::DBEdit* DBEditEmbg2;
    QLabel* StatusBar1;

    // The payroll window's "ПДД-ГИ": code list, kinds and rows read again,
    // today's date in me1, the window shown.
    void otvori();

    void Button1Click();
    void Button4Click();
    void Button7Click();
    void Button5Click();
    void Label7Click();
    void Image1Click();
    void Image2Click();
    void Label4Click();
    void Button2Click();
    void Button3Click();
    void Button9Click();
    void Button8Click();
    void Label9Click();
    void Button6Click();
    void DBGrid2DblClick();
    // Leaving the search column: the partner search.
    void DBGrid2ColExit();

    AnnualReturn& service() { return m_return; }

    // The payments window's "Превземи Регрес" follows the current kind
    // (shown for kind "02" only); the program wires it.
    std::function<void(bool shown)> allowanceKindShown;
    // The holiday allowances of the current kind (kind "02"), for the
    // payments window: employee, name and net.
    struct PaidAllowance {
        int srab = 0;
        QString imeprez;
        core::Currency neto;
    };
    QList<PaidAllowance> allowanceLines();
    // Today (tests set another).
    std::function<QDate()> today = [] { return QDate::currentDate(); };

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    void kindChanged();
    void status(const QString& text);

    Dm2PayrollReports& m_dm;
    AnnualReturn m_return;
    PartnerColumn m_partners;
};

extern Tf_pddgi* f_pddgi;

} // namespace kovra::payrollreports
