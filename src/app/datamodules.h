#pragma once
// The program's data modules, assembled from the parts each subsystem
// declares beside its code. A part joins its module by being listed here.

#include "data/datamodule.h"
#include "ledger/dm1_journal.h"
#include "ledger/dm1_ledger.h"
#include "ledger/dm1_schemes.h"
#include "ledger/findok.h"
#include "shell/clients.h"
#include "shell/dm1shell.h"
#include "shell/dm7shell.h"

namespace kovra::app {

// DM1: the main data module. The shell's session record and client lists
// come first; the ledger's parts read them.
class TDM1 : public data::DataModule,
             public shell::Dm1Shell,
             public shell::Dm1Clients,
             public ledger::Dm1Ledger,
             public ledger::Dm1Journal,
             public ledger::Dm1Schemes,
             public ledger::Dm1Findok {
    Q_OBJECT
public:
    TDM1();
    ~TDM1() override;

    // The ledger's session-scoped state after an activation: the scope of
    // the schemes and financial documents, and the live-server switch.
    void followSession();
};

// DM7: the activity log and what joins it.
class TDM7 : public data::DataModule, public shell::Dm7Shell {
    Q_OBJECT
public:
    TDM7();
    ~TDM7() override;
};

extern TDM1* DM1;
extern TDM7* DM7;

} // namespace kovra::app
