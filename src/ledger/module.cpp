#include "ledger/module.h"

#include "ledger/reports/analytic.h"
#include "ledger/journal/dm1_journal.h"
#include "ledger/dm1_ledger.h"
#include "ledger/posting/f_auto2.h"
#include "ledger/masters/f_firmi.h"
#include "ledger/masters/f_konta.h"
#include "ledger/masters/f_konta120220.h"
#include "ledger/window/finansii.h"
#include "ledger/masters/firmi.h"
#include "ledger/reports/reps.h"
#include "ledger/reports/trialbalance.h"
#include "shell/clients.h"
#include "shell/dm1shell.h"
#include "shell/f_standardi.h"
#include "shell/glaven0.h"

#include <QMenu>

namespace kovra::ledger {

LedgerModule::LedgerModule(shell::Dm1Shell& shell, shell::Dm1Clients& clients, Dm1Ledger& ledger,
                           Dm1Journal& journal, Dm1Schemes& schemes, Dm1Reports& reports, Dm1Analytic& analytic)
    : m_shell(shell), m_clients(clients), m_ledger(ledger), m_journal(journal), m_schemes(schemes),
      m_reports(reports), m_analytic(analytic)
{
}

void LedgerModule::declareForms(shell::FormList& forms)
{
    forms.add(10, f_finansii, "f_finansii", m_journal);
    forms.add(11, f_konta, "f_konta", m_shell, m_ledger);
    forms.add(12, f_firmi, "f_firmi", m_shell, m_ledger);
    forms.add(15, f_reps, "f_reps");
    forms.add(16, shell::f_standardi, "f_standardi", m_shell, m_reports.Qstandardi);
    forms.add(17, f_konta120220, "f_konta120220", m_shell);
    forms.add(22, f_auto2, "f_auto2", m_schemes);
}

void LedgerModule::install(shell::TGlaven0& main)
{
    // "Финансии": the tiles' client is already current (the button's
    // switch); the lists that may be stale are read again before the window
    // shows.
    main.addModule({QStringLiteral("B_finansii"), [this] {
                        Dm1Journal& dm = m_journal;
                        if (m_clients.clientFlag(QStringLiteral("f_podgr")) == 1 && dm.Qkolkunalozi.isActive())
                            dm.Qkolkunalozi.refresh();
                        if (dm.Qgkniga.isActive())
                            dm.Qgkniga.refresh();
                        dm.flagkontiraj = false;
                        dm.moze_scroll_nalog = true;
                        f_finansii->Label29Click();   // the year label: the session year
                        f_finansii->showFromMainWindow();
                    },
                    true});

    f_finansii->attachReports(m_reports, *f_reps);
    // The standards window edits the reports' list of the session client.
    m_reports.bindStandards(m_shell);
    shell::f_standardi->reopen = [this] { m_reports.openStandards(m_shell.scope()); };
    f_finansii->attachAnalytic(m_analytic);
    f_finansii->attachExchange(m_schemes,
                               [this](const QString& c, const QDate& d) { return m_shell.vratikurs(c, d); });

    // Every activation: the journal on the new client and year for an
    // operator who sees the ledger.
    m_shell.activation.onActivation(&main, [this, &main](const data::Session&, bool) {
        if (main.prava.mayView(QStringLiteral("f01"), QStringLiteral("r01")))
            m_journal.openJournal();
    });

    auto has = [&main](const char* right) { return main.prava.has(QLatin1String(right)); };
    QMenu* tables = main.Tabeli1;
    main.addMenuItem(tables, "Firmi1", QStringLiteral("Фирми"), [] { showF_firmi(); });
    main.addMenuItem(tables, "Konta1", QStringLiteral("Конта"), [has] {
        if (has("f01"))
            showF_konta();
    });
    main.addMenuItem(tables, "Konta1202201", QStringLiteral("Конта 120-220"), [] { showF_konta120220(); });
    main.addMenuItem(tables, "Semi1", QStringLiteral("Шеми за книжење"), [has] {
        if (has("f10") || has("f00") || has("f01"))
            showF_auto2();
    });

    // The client register names partner 1 after the client, asks for the
    // initial partners, and works with the partner window open and editable.
    m_clients.clientNamed.subscribe([this](int grupaf, const QString& cl_ime) {
        data::Session s = m_shell.scope();
        s.grupaf = grupaf;   // the named client's group, not necessarily the session's
        PartnerRegister(data::Connection::main(), s).nameClientPartner(cl_ime);
    });
    m_clients.initialPartnersWanted.subscribe(
        [this] { PartnerRegister(data::Connection::main(), m_shell.session()).initialPartners(); });
    m_clients.registerOpening.subscribe([this] {
        if (!m_ledger.Qfirmi.isActive())
            m_ledger.Qfirmi.open();
        Tf_firmi& partners = *f_firmi;
        if (!partners.Qfirmi.isActive()) {
            partners.takeSession();
            partners.Fir_Refr();
        }
        partners.CheckBox1->setChecked(true);
    });

    // The ledger window's own permission items and its lines grid's
    // selection of several rows follow the session's permission.
    m_shell.wholeDocumentChanged.subscribe([](bool on) {
        if (f_finansii)
            f_finansii->wholeDocumentChanged(on);
    });
}

} // namespace kovra::ledger
