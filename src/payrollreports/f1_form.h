#pragma once
// The form F-1 of budget-funded clients: the payroll open in a payroll
// window added into the client's own F-1 workbook, employee by employee on
// the line of the employee's personal number, with the client's heading,
// the totals of the budget block, formulas and serial numbers; saved in
// place and opened. Four variants: A "Obrazec F1", B "F1 koreg.", C
// "Obrazec F-1.xls" of the first-generation window, D the same of the
// XML-era window.

#include "core/currency.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <map>

namespace kovra::payroll {
class Dm2LaterPayroll;
}

namespace kovra::payrollreports {

class Dm2PayrollReports;

enum class F1Variant { A, B, C, D };

// One payroll row's values for the form: amounts by the form's column and
// the years and months of service.
struct F1Line {
    QString mbroj, ime, prezime;
    std::map<int, core::Currency> amounts;
    int godstaz = 0, messtaz = 0;
};

// A and B: the budget block's seven totals (gross, net, pension, health,
// employment, additional health, tax).
using F1Totals = std::array<core::Currency, 7>;

struct F1Cell {
    int row, col;
    QString text;
};

struct F1Outcome {
    QStringList missing;        // A: names without a line in the form, one per payroll row
    QStringList unmatched;      // template lines whose number is no employee's of the payroll
    QStringList withoutNumber;  // payroll rows without a personal number (not written)
};

// The payroll lines of a variant with their totals.
struct F1Data {
    QList<F1Line> lines;
    F1Totals totals{};
};

// Fills the open F-1 workbook at `path` (read whole first) and writes it
// back in place. `kindergarten`: variant A's template of one column less.
F1Outcome fillF1(F1Variant v, bool kindergarten, const QString& path, const QList<F1Cell>& heading, const F1Data& data);

class F1Form {
public:
    F1Form(Dm2PayrollReports& dm, payroll::Dm2LaterPayroll* later);

    // The variant for the payroll open in its window (`box`: the text of
    // the window's Edit6 for C and D); the operator is told what could not
    // be placed; the workbook written is opened. Empty when nothing was
    // written (no template).
    QString run(F1Variant v, const QString& box = {});

    // The variant's lines of the open payroll.
    F1Data linesOf(F1Variant v, bool kindergarten);

private:
    F1Data firstGeneration(F1Variant v, bool kindergarten);
    F1Data xmlEra();

    Dm2PayrollReports& m_dm;
    payroll::Dm2LaterPayroll* m_later;
};

} // namespace kovra::payrollreports
