#pragma once
// The month dialog of the first-generation payroll (Tf_plnova, f_plnova,
// "Манипулации"): a new month made from an earlier one with its rows,
// allowances and deductions, a correction payroll for chosen employees
// ("/123"), and a whole month deleted.

#include "payroll/dm2_payroll.h"
#include "ui/form.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>

#include <array>
#include <functional>

namespace kovra::shell {
class Dm1Shell;
}
namespace kovra::ui {
class ClickLabel;
}

namespace kovra::payroll {

// What the month windows of both payroll generations share: the month after
// a month ("01" of the next year after "12"), and what they say of a
// refused new month or of a delete (the missing permission in the window's
// status bar, a locked month as a message). deleteTold is true when the
// month was deleted.
struct NextMonth {
    int year = 0;
    QString mes;
};
NextMonth nextMonth(int year, const QString& mes);
void newMonthTold(Dm2Payroll::NewMonthResult result);
bool deleteTold(Dm2Payroll::DeleteResult result, QStatusBar* status);
// The seven boxes both month windows start with, made on `form` as Edit1 to
// Edit7: the source year, month and "+", the new year, month and "+", the
// obligation.
std::array<QLineEdit*, 7> makeMonthBoxes(ui::Form& form);

class Tf_plnova : public ui::Form {
    Q_OBJECT
public:
    Tf_plnova(shell::Dm1Shell& shell, Dm2Payroll& dm2, QWidget* parent = nullptr);

    QLineEdit* Edit1;          // source year
    QLineEdit* Edit2;          // source month
    QLineEdit* Edit3;          // source mark
    QLineEdit* Edit4;          // target year
    QLineEdit* Edit5;          // target month
    QLineEdit* Edit6;          // target mark
    QLineEdit* Edit7;          // obligation
    QCheckBox* CheckPrazna;    // "Празна"
    QCheckBox* CheckPresmetka; // "Пресметка"
    QCheckBox* CheckZadrski;   // "Задршки"
    QCheckBox* CheckDodatok;   // "Додаток"
    QCheckBox* CheckNeto103;   // "103: Нето во одбиток"
    QCheckBox* CheckCasovi;    // "Дополнителни часови"
    QCheckBox* CheckEden103;   // "1 враб.103"
    QPushButton* BitBtn2;      // "Формирај нов месец со подататоците  од претходниот"
    QPushButton* BitBtn1;      // "Бриши цела пресметка за месец"
    ui::ClickLabel* Label7;    // "/123"
    ui::ClickLabel* Label8;    // "prenos.xls"
    QStatusBar* StatusBar1;

    // The dialog from the open payroll: the source is it, the target the
    // next month with the same mark ("01" of the next year after "12").
    void openFrom(int year, const QString& mes, const QString& kroz, const QString& obvrska);
    // The employees the payroll window has selected (or its current one),
    // for a payroll of chosen employees.
    std::function<QList<int>()> chosenEmployees;
    // The payroll window after the dialog closes: its calendar on the month.
    std::function<void()> monthShown;

    void BitBtn2Click();
    void BitBtn1Click();
    void Label7Click();
    // The open empty month filled from the transfer workbook.
    void Label8Click();

protected:
    void FormActivate() override;
    void FormClose() override;

private:
    shell::Dm1Shell& m_shell;
    Dm2Payroll& m_dm2;
};

extern Tf_plnova* f_plnova;

} // namespace kovra::payroll
