#include "app/modules.h"

#include "app/datamodules.h"
#include "ledger/module.h"
#include "shell/module.h"

namespace kovra::app {

std::vector<std::shared_ptr<shell::Module>> programModules(TDM1& dm)
{
    return {
        std::make_shared<shell::ShellModule>(dm.shell, dm.clients),
        std::make_shared<ledger::LedgerModule>(dm.shell, dm.clients, dm.ledger, dm.journal, dm.schemes,
                                                dm.reports),
    };
}

} // namespace kovra::app
