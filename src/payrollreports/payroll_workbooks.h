#pragma once
// The payroll window's workbooks for the accountant: the open payroll's
// employees, additional (hour-kind) calculation and sick leave, the payroll
// year's sick leave, presence, net pay with sick pay less overtime, totals
// per payroll, use of annual leave and overtime per employee and month, and
// the current employee's deductions card. Each is a new workbook in the temp
// folder, opened with the desktop; read only.

#include <QString>

namespace kovra::payrollreports {

class Dm2PayrollReports;

enum class PayrollWorkbook {
    Payroll,          // "Плата во Excel"
    Additional,       // "Дополнителна пресметка во Excel" (saved under its fixed name)
    SickMonth,        // "Боледувања во Excel" of the open payroll
    SickYear,         // "Боледувања во Excel" of the year
    Presence,         // "Присутност во Excel"
    NetSickOvertime,  // "Neto+Boled-Preku"
    Cumulative,       // "Кумулатив по месеци"
    Leave,            // "Искористеност на одмори"
    Overtime,         // "Прекуврем. часови во година"
    DeductionsCard,   // "Картица на одбитоци во Excel"
};

class PayrollWorkbooks {
public:
    explicit PayrollWorkbooks(Dm2PayrollReports& dm);

    // The workbook written and opened; its path.
    QString write(PayrollWorkbook which);

private:
    QString payroll();
    QString additional();
    QString sickMonth();
    QString sickYear();
    QString presence();
    QString netSickOvertime();
    QString cumulative();
    QString leave();
    QString overtime();
    QString deductionsCard();
    QString vrska() const;
    QString godmes() const;
    QString kcg() const;
    QString year() const;

    Dm2PayrollReports& m_dm;
};

} // namespace kovra::payrollreports
