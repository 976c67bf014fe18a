#pragma once
// The printed overviews of one first-generation payroll (the payroll open
// in the payroll window): the list for signature and the contributions (a
// layout, or a workbook), the summary statement for paying the payroll,
// the cumulative overview, the per-unit overview and the declaration.

#include "core/currency.h"
#include "report/prepared.h"

#include <QList>
#include <QString>

#include <array>
#include <functional>

namespace kovra::payroll {
class Dm2Payroll;
}

namespace kovra::payrollreports {

class Dm2PayrollLists;
class Dm2Payslips;

enum class PayrollList { Signature, Contributions, Summary, Cumulative, PerUnit, Declaration };

// The layout of a list.
QString layoutName(PayrollList list);

// One pay row as the summary statement reads it.
struct SummaryRow {
    int sifra = 0;
    QString edin;
    core::Currency dosl, plata_vkup, plataef1;
};

struct SummaryTotals {
    core::Currency net;       // plataef1 of the payroll
    core::Currency gross;     // plata_vkup
    core::Currency tax;       // persdan
    std::array<core::Currency, 10> kinds{};   // izn0 .. izn9 of the additional calculation
    core::Currency monthlyExemption;          // pl_mpar.dosl
};

// The statement's values izn1 .. izn19 (index 0 unused). The amounts split
// by hour kind are net / gross x the kind's amount, exactly, to whole
// denars with halves to the even neighbour; 0 when the gross is not above 0.
std::array<qint64, 20> summaryStatement(const SummaryTotals& totals, const QList<SummaryRow>& rowsByCode);

class PayrollLists {
public:
    PayrollLists(Dm2PayrollLists& dm, Dm2Payslips& slips, payroll::Dm2Payroll& payroll);

    // "За деловна единица": the unit the signature list, the contributions
    // and the per-unit overview are narrowed to; empty: every unit.
    std::function<QString()> unitFilter = [] { return QString(); };

    // The list as a layout, filled (the payroll saved first).
    report::PreparedReport prepare(PayrollList list);
    // "во Excel" of the signature list and the contributions: the workbook
    // written into the temp folder and opened; its path.
    QString workbook(PayrollList list);
    // The payroll window's command: the workbook, else the layout shown.
    void show(PayrollList list, bool excel);

private:
    void openRows();
    void fillSummary();
    QString operatorName();

    Dm2PayrollLists& m_dm;
    Dm2Payslips& m_slips;
    payroll::Dm2Payroll& m_payroll;
};

} // namespace kovra::payrollreports
