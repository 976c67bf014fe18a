/*
 * Registers the shell's windows under their numbers and connects them to the main window.
 * declareForms names each window's variable together with the data objects it is built on; install
 * then attaches the data modules and session, adds menu items and gives the help-desk window its
 * two callbacks. install uses the window pointers directly, so the windows must exist before it
 * runs.
 */
#include "shell/module.h"

#include "shell/clients.h"
#include "shell/dm1shell.h"
#include "shell/f_about.h"
#include "shell/f_admin.h"
#include "shell/f_aktivni.h"
#include "shell/f_clients.h"
#include "shell/f_conn2.h"
#include "shell/f_dali.h"
#include "shell/f_helpdesk.h"
#include "shell/f_log.h"
#include "shell/f_login.h"
#include "shell/f_notify.h"
#include "shell/f_pogresno_vreme.h"
#include "shell/f_users.h"
#include "shell/f_verzija.h"
#include "shell/glaven0.h"

namespace kovra::shell {

void ShellModule::declareForms(FormList& forms)
{
    forms.add(2, F_conn2, "F_conn2", m_dm);
    forms.add(3, f_login, "f_login");
    forms.add(4, f_pwd, "f_pwd");
    forms.add(5, f_about, "f_about", m_dm, m_clients);
    forms.add(6, F_users, "F_users", m_dm);
    forms.add(7, f_admin, "f_admin", m_dm);
    forms.add(8, f_clients, "f_clients", m_dm, m_clients);
    forms.add(9, f_aktivni, "f_aktivni", m_dm, m_clients);
    forms.add(13, f_verzija, "f_verzija", m_dm);
    forms.add(43, f_notify, "f_notify", m_dm);
    forms.add(44, f_helpdesk, "f_helpdesk", m_dm);
    forms.add(67, f_pogresno_vreme, "f_pogresno_vreme");
    forms.add(80, f_dali, "f_dali");
    forms.add(96, f_log, "f_log", m_dm);
}

void ShellModule::install(TGlaven0& main)
{
    main.attachDataModules(m_dm);
    main.attachSession(m_clients);
    f_clients->installMenuItems(main);
    f_aktivni->installMenuItems(main);
    // Who asks the help desk: the session, the workstation key and the
    // names of the tenant, operator and client; the tenant database's clock.
    f_helpdesk->place = [this, &main] {
        // The session is read when the callback runs, so a ticket carries the tenant, client and
        // operator of that moment. The callback keeps references to this module and the main
        // window, and both must outlive its use.
        const data::Session s = m_dm.scope();
        HelpDeskPlace p;
        p.knig = s.knig;
        p.client = s.client;
        p.godina = s.godina;
        p.userId = s.userId;
        p.compId = main.comp_id();
        p.tenantName = m_dm.Qusers.connection().scalar("select descr from knig where knig=?", {s.knig}).toString();
        p.operatorName = m_dm.Qusers.lookup(QStringLiteral("user_id"), s.userId, QStringLiteral("user_ime")).toString();
        p.clientName = s.clientName;
        return p;
    };
    // A callback and not a stored time, so each request asks the main window anew.
    f_helpdesk->serverNow = [&main] { return main.servertime(); };
}

} // namespace kovra::shell
