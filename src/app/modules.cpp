#include "app/modules.h"

#include "app/datamodules.h"
#include "ledger/f_auto2.h"
#include "ledger/f_firmi.h"
#include "ledger/f_konta.h"
#include "ledger/f_konta120220.h"
#include "ledger/finansii.h"
#include "ledger/session.h"
#include "shell/glaven0.h"
#include "shell/glaven_buttons.h"

#include <QMenu>

namespace kovra::app {

namespace {

using shell::Glaven0;

bool has(const char* right) { return Glaven0->prava.has(QLatin1String(right)); }

// "Финансии": the tiles' client is already current (the button's switch);
// the lists that may be stale are read again before the window shows.
void launchLedger()
{
    TDM1& dm = *DM1;
    if (dm.clientFlag(QStringLiteral("f_podgr")) == 1 && dm.Qkolkunalozi.isActive())
        dm.Qkolkunalozi.refresh();
    if (dm.Qgkniga.isActive())
        dm.Qgkniga.refresh();
    dm.flagkontiraj = false;
    dm.moze_scroll_nalog = true;
    ledger::f_finansii->showFromMainWindow();
}

void installLedger()
{
    shell::registerModule({QStringLiteral("B_finansii"), launchLedger, true});

    // Every activation: the schemes' and documents' scope, and the journal
    // on the new client and year for an operator who sees the ledger.
    shell::TGlaven0::addActivationStep([](bool) {
        DM1->followSession();
        if (Glaven0->prava.mayView(QStringLiteral("f01"), QStringLiteral("r01")))
            DM1->openJournal();
    });

    QMenu* tables = Glaven0->Tabeli1;
    Glaven0->addMenuItem(tables, "Firmi1", QStringLiteral("Фирми"), [] { ledger::showF_firmi(); });
    Glaven0->addMenuItem(tables, "Konta1", QStringLiteral("Конта"), [] {
        if (has("f01"))
            ledger::showF_konta();
    });
    Glaven0->addMenuItem(tables, "Konta1202201", QStringLiteral("Конта 120-220"), [] { ledger::showF_konta120220(); });
    Glaven0->addMenuItem(tables, "Semi1", QStringLiteral("Шеми за книжење"), [] {
        if (has("f10") || has("f00") || has("f01"))
            ledger::showF_auto2();
    });

    // The client register works with the partner window open and editable.
    DM1->partners.prepareRegister = [] {
        if (!DM1->Dm1Ledger::Qfirmi.isActive())
            DM1->Dm1Ledger::Qfirmi.open();
        ledger::Tf_firmi& partners = *ledger::f_firmi;
        if (!partners.Qfirmi.isActive()) {
            partners.setSession(ledger::currentSession(data::Connection::main()));
            partners.Fir_Refr();
        }
        partners.CheckBox1->setChecked(true);
    };

    // The ledger window's own permission item mirrors the main window's.
    QObject::connect(Glaven0, &shell::TGlaven0::wholeDocumentChanged, ledger::f_finansii,
                     [](bool on) { ledger::f_finansii->N19->setChecked(on); });
}

} // namespace

void installModules()
{
    // The list belongs to this set of forms; a new set starts it afresh.
    shell::TGlaven0::clearActivationSteps();
    installLedger();
}

} // namespace kovra::app
