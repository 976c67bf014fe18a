#pragma once
// Payroll reports and income-tax returns as a module: the annual return per
// employee ("ПДД-ГИ"), which the payroll window opens through
// openAnnualReturn, and the payroll window's payslips, pay cards and salary
// certificate.

#include "shell/subsystem.h"

#include <functional>
#include <memory>

namespace kovra::shell {
class Dm1Shell;
}
namespace kovra::ledger {
class Dm1Ledger;
}

namespace kovra::payrollreports {

class Dm2PayrollReports;
class Payslips;
class PayCard;
class LaterPayslips;
class PayrollLists;
class Trud1;
class F1Form;
class PayrollWorkbooks;
class AuditExport;

class PayrollReportsModule : public shell::Module {
public:
    // DM2 is made at its place in the creation order, after the module:
    // `dm2` reaches its payroll-reports part once it exists. `linkPayments`
    // joins the window to the payments window's "Превземи Регрес" once every
    // window exists.
    PayrollReportsModule(ledger::Dm1Ledger& ledger, std::function<Dm2PayrollReports&()> dm2,
                         std::function<void()> linkPayments);
    ~PayrollReportsModule() override;
    void declareForms(shell::FormList& forms) override;
    void install(shell::TGlaven0& main) override;

private:
    void installOtherIncomeButton();

    ledger::Dm1Ledger& m_ledger;
    std::function<Dm2PayrollReports&()> m_dm2;
    std::function<void()> m_linkPayments;
    std::unique_ptr<Payslips> m_payslips;
    std::unique_ptr<PayCard> m_payCard;
    std::unique_ptr<LaterPayslips> m_laterPayslips;
    std::unique_ptr<PayrollLists> m_lists;
    std::unique_ptr<Trud1> m_trud1;
    std::unique_ptr<F1Form> m_f1;
    std::unique_ptr<F1Form> m_laterF1;
    std::unique_ptr<PayrollWorkbooks> m_workbooks;
    std::unique_ptr<AuditExport> m_audit;
};

// The payroll window's "ПДД-ГИ": the annual return of the session's client
// and year, read afresh, with today's date, shown.
void openAnnualReturn();
// The payroll window's "Договор за дело": the service contracts of the
// session's client and year, read afresh, shown.
void openServiceContracts();

} // namespace kovra::payrollreports
