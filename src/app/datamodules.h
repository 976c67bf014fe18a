#pragma once
// The program's data modules, assembled from the parts each subsystem
// declares beside its code. A part joins its module by being listed here.

#include "data/datamodule.h"
#include "shell/clients.h"
#include "shell/dm1shell.h"
#include "shell/dm7shell.h"

namespace kovra::app {

// DM1: the main data module.
class TDM1 : public data::DataModule, public shell::Dm1Shell, public shell::Dm1Clients {
    Q_OBJECT
public:
    TDM1();
    ~TDM1() override;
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
