#pragma once
// Payroll as a module: the employee window, from the main menu's
// "Вработени" until the payroll windows open it, the reminders and the
// collective payments of a group client ("Плати МПИН").

#include "shell/subsystem.h"

#include <functional>

namespace kovra::shell {
class Dm1Shell;
}
namespace kovra::ledger {
class Dm1Ledger;
}

namespace kovra::payroll {

class Dm2Payroll;
class Dm2LaterPayroll;

class PayrollModule : public shell::Module {
public:
    // DM2 is made at its place in the creation order, after the module:
    // `dm2` and `later` reach its payroll parts once it exists. `showUnits`
    // shows the business-unit window; `materialStatus` shows a refusal's
    // text on the material-records window's status bar. The deductions
    // window searches creditors in `ledger`.
    PayrollModule(shell::Dm1Shell& shell, ledger::Dm1Ledger& ledger, std::function<Dm2Payroll&()> dm2,
                  std::function<Dm2LaterPayroll&()> later, std::function<void()> showUnits,
                  std::function<void(const QString&)> materialStatus);
    void declareForms(shell::FormList& forms) override;
    void install(shell::TGlaven0& main) override;
    // The main window's "Плати МПИН": for a group client the collective
    // payments on the month of the payroll it visited last, unfiltered,
    // obligation "101"; for any other the payroll window.
    void openPayroll();

private:
    shell::Dm1Shell& m_shell;
    ledger::Dm1Ledger& m_ledger;
    std::function<Dm2Payroll&()> m_dm2;
    std::function<Dm2LaterPayroll&()> m_later;
    std::function<void()> m_showUnits;
    std::function<void(const QString&)> m_materialStatus;
};

} // namespace kovra::payroll
