#include "payrollreports/module.h"

#include "money/f_plakjanje.h"
#include "payrollreports/dm2_payrollreports.h"
#include "payrollreports/f_pddgi.h"

namespace kovra::payrollreports {

PayrollReportsModule::PayrollReportsModule(ledger::Dm1Ledger& ledger, std::function<Dm2PayrollReports&()> dm2)
    : m_ledger(ledger), m_dm2(std::move(dm2))
{
}

void PayrollReportsModule::declareForms(shell::FormList& forms)
{
    // Right after DM2 (place 40), with the payroll windows that open it.
    forms.add(41, [this](ui::FormOwner& owner) { owner.create(f_pddgi, "f_pddgi", m_dm2(), m_ledger); });
}

// The payments window's "Превземи Регрес" takes the allowances of the
// return's current kind and is shown while that kind is "02".
void PayrollReportsModule::install(shell::TGlaven0&)
{
    if (!money::f_plakjanje)
        return;
    money::f_plakjanje->allowanceLines = [] { return f_pddgi->allowanceLines(); };
    f_pddgi->allowanceKindShown = [](bool shown) { money::f_plakjanje->Button5->setVisible(shown); };
}

void openAnnualReturn()
{
    if (f_pddgi)
        f_pddgi->otvori();
}

} // namespace kovra::payrollreports
