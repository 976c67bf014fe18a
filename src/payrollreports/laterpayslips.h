#pragma once
// Payslips of the later payroll generation (frxRIsplist): a page per
// employee with the periods of the month by section, the contributions and
// net, the deductions, and a chart of the working-time periods drawn by the
// payroll window's time chart.

#include "report/prepared.h"

#include <QImage>

namespace kovra::payroll {
class Dm2Payroll;
class Dm2LaterPayroll;
}

namespace kovra::payrollreports {

class Dm2Payslips;

class LaterPayslips {
public:
    LaterPayslips(Dm2Payslips& dm, payroll::Dm2Payroll& payroll, payroll::Dm2LaterPayroll& later);

    // The payslips of the month open in the later payroll window for
    // employee `sifra` (0 or less: every employee, by unit and code).
    report::PreparedReport prepare(int sifra);
    // Isp_Listin2: always on screen (`kade` is not used).
    void Isp_Listin2(int sifra, int kade);

    // The chart of the current Mplgraf row for a month of `days` days.
    QImage chart(int year, int month, int days) const;

private:
    Dm2Payslips& m_dm;
    payroll::Dm2Payroll& m_payroll;
    payroll::Dm2LaterPayroll& m_later;
};

} // namespace kovra::payrollreports
