#include "payrollreports/module.h"

#include "payrollreports/dm2_payrollreports.h"
#include "payrollreports/f_pddgi.h"

namespace kovra::payrollreports {

PayrollReportsModule::PayrollReportsModule(ledger::Dm1Ledger& ledger, std::function<Dm2PayrollReports&()> dm2,
                                           std::function<void()> linkPayments)
    : m_ledger(ledger), m_dm2(std::move(dm2)), m_linkPayments(std::move(linkPayments))
{
}

void PayrollReportsModule::declareForms(shell::FormList& forms)
{
    // Right after DM2 (place 40), with the payroll windows that open it.
    forms.add(41, [this](ui::FormOwner& owner) { owner.create(f_pddgi, "f_pddgi", m_dm2(), m_ledger); });
}

void PayrollReportsModule::install(shell::TGlaven0&)
{
    if (m_linkPayments)
        m_linkPayments();
}

void openAnnualReturn()
{
    if (f_pddgi)
        f_pddgi->otvori();
}

} // namespace kovra::payrollreports
