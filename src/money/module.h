#pragma once
// Money as a module: the currencies window from the main menu's "Парични
// единици", the cash book from the main window's "Благајна", the bank
// statements from "Импорт на извод", the treasury's payment lists from
// "Трезорско плаќање" and the payment plan from "План за плаќање".

#include "money/treasury_payroll.h"
#include "shell/subsystem.h"

#include <functional>

namespace kovra::shell {
class Dm1Shell;
class Dm1Clients;
}
namespace kovra::ledger {
class Dm1Ledger;
class Dm1Schemes;
class Dm1OpenItems;
}
namespace kovra::payroll {
class Dm2Payroll;
}

namespace kovra::money {

class Dm2Money;
class Dm3Money;

// The parts of DM1 and DM2 the payment lists read; DM2 is made at its place
// in the creation order, after the module, so its parts come through getters.
struct PaymentListParts {
    shell::Dm1Clients* clients = nullptr;
    ledger::Dm1OpenItems* openitems = nullptr;
    std::function<Dm2Money&()> dm2;
    std::function<payroll::Dm2Payroll&()> payroll;
    // The treasury's "Пренос од Е-ПДД": the current e-PDD return of the
    // tax-forms window, and that window shown.
    std::function<EpddReturnView()> epdd;
    std::function<void()> showTaxForms;
};

class MoneyModule : public shell::Module {
public:
    // DM3 is made at its place in the creation order, after the module:
    // `dm3` reaches its money part once it exists.
    MoneyModule(shell::Dm1Shell& shell, ledger::Dm1Ledger& ledger, ledger::Dm1Schemes& schemes,
                std::function<Dm3Money&()> dm3, PaymentListParts lists);
    void declareForms(shell::FormList& forms) override;
    void install(shell::TGlaven0& main) override;

private:
    shell::Dm1Shell& m_shell;
    ledger::Dm1Ledger& m_ledger;
    ledger::Dm1Schemes& m_schemes;
    std::function<Dm3Money&()> m_dm3;
    PaymentListParts m_lists;
};

} // namespace kovra::money
