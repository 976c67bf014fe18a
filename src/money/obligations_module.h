#pragma once
// The recurring obligations as a module: the window "Автоматски обврски",
// opened by the outgoing tab's "Автоматски обврски" (its
// recurringObligations hook), billing through the sales part's outgoing
// documents and the finance part's direct entries.

#include "shell/subsystem.h"

namespace kovra::shell {
class Dm1Shell;
}
namespace kovra::sales {
class Dm1Sales;
}
namespace kovra::goods {
class Dm1Goods;
}
namespace kovra::ledger {
class Dm1Findok;
}

namespace kovra::money {

class ObligationsModule : public shell::Module {
public:
    ObligationsModule(shell::Dm1Shell& shell, sales::Dm1Sales& sales, goods::Dm1Goods& goods,
                      ledger::Dm1Findok& findok);
    void declareForms(shell::FormList& forms) override;
    void install(shell::TGlaven0& main) override;

private:
    shell::Dm1Shell& m_shell;
    sales::Dm1Sales& m_sales;
    goods::Dm1Goods& m_goods;
    ledger::Dm1Findok& m_findok;
};

} // namespace kovra::money
