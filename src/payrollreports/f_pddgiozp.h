#pragma once
// "ПДД-ГИ/ОЗП" (Tf_pddgiozp, f_pddgiozp): the annual return of income paid
// to other recipients (the buy-in of farm produce) of the session's client
// and year, from the ledger window's "ги/озп". The rows come from the
// ledger's debits with an income code, by hand or from the transfer file;
// the window writes the return's files and prints certificates and an
// overview. Every change of rows needs "Може промени".

#include "payrollreports/otherincome.h"
#include "payrollreports/partnercolumn.h"
#include "ui/commandlabel.h"
#include "ui/dbcontrols.h"
#include "ui/dbgrid.h"
#include "ui/form.h"

#include <QCheckBox>
#include <QDateTime>
#include <QLabel>
#include <QPushButton>

#include <functional>

namespace kovra::ledger {
class Dm1Ledger;
}

namespace kovra::payrollreports {

class Dm2PayrollReports;
class Dm2OtherIncome;

class Tf_pddgiozp : public ui::Form {
    Q_OBJECT
public:
    Tf_pddgiozp(Dm2PayrollReports& dm, ledger::Dm1Ledger& ledger, QWidget* parent = nullptr);

    QLabel* Label1;                     // the heading
    QCheckBox* CheckBox1;               // "Може промени"
    ui::DBGrid* DBGrid1;                // the rows
    ui::DBGrid* DBGrid7;                // partner search hits
    ui::DBLookupComboBox* DBLookupComboBox1;   // the current row's income code
    QPushButton* Button1;               // "Превземи означени од финансии"
    QPushButton* Button2;               // "Пренеси код на сите"
    ui::ClickLabel* Label2;             // "Избриши ги пренесенте од финансии !!!"
    ui::ClickLabel* Label3;             // "Избриши ги рачно внесените (фирма=0)"
    ui::ClickLabel* Label4;             // the total
    QPushButton* Button3;               // "Генерирај фајлови"
    ui::ClickLabel* Image1;             // "Креирање на XML фајл"
    ui::ClickLabel* Label6;             // "vo GIZ_POED"
    ui::ClickLabel* Label5;             // "Превземи од GIZ_POED.TXT"
    QPushButton* Button4;               // "Уверенија"
    QCheckBox* CheckBox2;               // "за 1 лице"
    QPushButton* Button5;               // "Прегледи"
    QPushButton* Button6;               // "образец"
    QLabel* StatusBar1;

    // The ledger window's "ги/озп": codes and rows read again, the window shown.
    void otvori();

    void Button1Click();
    void Button2Click();
    void Label2Click();
    void Label3Click();
    void Label4Click();
    void Button3Click();
    void Image1Click();
    void Label6Click();
    void Label5Click();
    void Button4Click();
    void Button5Click();
    void Button6Click();
    // Leaving the search column: the partner search.
    void DBGrid1ColExit();

    OtherIncome& service() { return m_service; }
    // The clock (tests set another).
    std::function<QDateTime()> now = [] { return QDateTime::currentDateTime(); };

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    void status(const QString& text);

    Dm2OtherIncome& m_dm;
    OtherIncome m_service;
    PartnerColumn m_partners;
};

extern Tf_pddgiozp* f_pddgiozp;

} // namespace kovra::payrollreports
