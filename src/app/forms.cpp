#include "app/forms.h"

#include "app/datamodules.h"
#include "app/modules.h"
#include "ledger/f_auto2.h"
#include "ledger/f_firmi.h"
#include "ledger/f_konta.h"
#include "ledger/f_konta120220.h"
#include "ledger/finansii.h"
#include "shell/f_admin.h"
#include "shell/f_aktivni.h"
#include "shell/f_clients.h"
#include "shell/f_conn2.h"
#include "shell/f_log.h"
#include "shell/f_login.h"
#include "shell/f_notify.h"
#include "shell/f_pogresno_vreme.h"
#include "shell/f_users.h"
#include "shell/glaven0.h"

namespace kovra::app {

// The order is part of the program's behaviour: the main form first, the main
// data module second, then the windows and the other data modules at their
// places. Each subsystem adds its line, at its place, as its windows arrive.
void createForms(ui::FormOwner& owner)
{
    owner.create(shell::Glaven0, "Glaven0");
    owner.create(DM1, "DM1");
    owner.create(shell::F_conn2, "F_conn2");
    owner.create(shell::f_login, "f_login");
    owner.create(shell::f_pwd, "f_pwd");
    owner.create(shell::F_users, "F_users");
    owner.create(shell::f_admin, "f_admin");
    owner.create(shell::f_clients, "f_clients");
    owner.create(shell::f_aktivni, "f_aktivni");
    owner.create(ledger::f_finansii, "f_finansii");
    owner.create(ledger::f_konta, "f_konta");
    owner.create(ledger::f_firmi, "f_firmi");
    owner.create(ledger::f_konta120220, "f_konta120220");
    owner.create(ledger::f_auto2, "f_auto2");
    owner.create(shell::f_notify, "f_notify");
    owner.create(shell::f_pogresno_vreme, "f_pogresno_vreme");
    owner.create(DM7, "DM7");
    owner.create(shell::f_log, "f_log");
    installModules();
}

} // namespace kovra::app
