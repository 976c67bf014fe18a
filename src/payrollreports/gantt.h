#pragma once
// The bars of the later payroll's payslip chart: an employee's working-time
// periods within the month laid into chart rows (pripremi_gant).

#include <QList>
#include <QString>

#include <array>

namespace kovra::payrollreports {

class Dm2Payslips;

struct GanttPeriod {
    int den1 = 0;
    int den2 = 0;
    int denovi = 0;
    int vocas = 0;
    QString text;
};

struct GanttRow {
    int nn = 1;                  // chart rows the bars need
    std::array<int, 8> p{};      // first day, 0 = no bar
    std::array<int, 8> d{};      // last day less first day
    std::array<int, 8> v{};      // chart row from 1 at the bottom
    std::array<QString, 8> t;
};

// A period starting on or before the latest end seen so far goes a row up;
// periods beyond the eighth still count rows but get no bar.
GanttRow ganttRow(const QList<GanttPeriod>& periods);

// The text of a period: its movement's name for work of kind "001", the
// kind's name for other work, "Боледување" and "На ФЗО" for the other two
// sections, else the codes.
QString ganttText(int stip, const QString& tiprcas, const QString& sifdviz, const QString& vidstaz,
                  const QString& opis, const QString& opisdviz);

// A pay row of the later payroll as the chart needs it.
struct GanttPayRow {
    int sifra = 0;
    QString vrska2;
};

// Mplgraf filled with a row per pay row (each row's periods read through
// Qpln_graf for tenant `knig`), in the order given.
void pripremi_gant(Dm2Payslips& dm, const QList<GanttPayRow>& rows, int knig);

} // namespace kovra::payrollreports
