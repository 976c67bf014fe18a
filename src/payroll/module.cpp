#include "payroll/module.h"

#include "data/fields.h"
#include "payroll/dm2_payroll.h"
#include "payroll/dm2_later.h"
#include "payroll/f_pl_super.h"
#include "payroll/f_mpin.h"
#include "payroll/f_platin2.h"
#include "payroll/f_plati.h"
#include "payroll/f_pldop.h"
#include "payroll/f_plnova.h"
#include "payroll/f_plnova2.h"
#include "payroll/f_plmat1.h"
#include "payroll/f_plmat3.h"
#include "payroll/f_plodbitocin.h"
#include "payroll/f_plodbitoci.h"
#include "payroll/f_pldodatoci.h"
#include "payroll/f_plspec.h"
#include "payroll/f_rab.h"
#include "payroll/f_reminder.h"
#include "shell/clients.h"
#include "shell/glaven0.h"

namespace kovra::payroll {

PayrollModule::PayrollModule(shell::Dm1Shell& shell, ledger::Dm1Ledger& ledger, std::function<Dm2Payroll&()> dm2,
                             std::function<Dm2LaterPayroll&()> later, std::function<void()> showUnits,
                             std::function<void(const QString&)> materialStatus)
    : m_shell(shell), m_ledger(ledger), m_dm2(std::move(dm2)), m_later(std::move(later)), m_showUnits(std::move(showUnits)),
      m_materialStatus(std::move(materialStatus))
{
}

void PayrollModule::declareForms(shell::FormList& forms)
{
    // Right after DM2 (place 40, declared after the modules' windows).
    forms.add(41, [this](ui::FormOwner& owner) {
        m_dm2().materialStatus = m_materialStatus;
        owner.create(f_rab, "f_rab", m_shell, m_dm2());
        f_rab->showUnits = m_showUnits;
    });
    // The reminders, opened by the payroll window on its current pay row.
    forms.add(41, [this](ui::FormOwner& owner) { owner.create(f_reminder, "f_reminder", m_shell, m_dm2()); });
    // The collective payments of a group client.
    forms.add(41, [this](ui::FormOwner& owner) { owner.create(f_pl_super, "f_pl_super", m_shell, m_dm2()); });
    // The later payroll's deductions and credits, opened by its window.
    forms.add(41, [this](ui::FormOwner& owner) {
        owner.create(f_plodbitocin, "f_plodbitocin", m_shell, m_ledger, m_dm2(), m_later());
    });
    // The first-generation payroll's allowances, deductions and special
    // case, opened from its window.
    forms.add(41, [this](ui::FormOwner& owner) {
        owner.create(f_pldodatoci, "f_pldodatoci", m_shell, m_dm2());
        owner.create(f_plodbitoci, "f_plodbitoci", m_shell, m_ledger, m_dm2());
        owner.create(f_plspec, "f_plspec", m_shell, m_dm2(), m_later(), f_pldodatoci->ops);
    });
    // The first-generation payroll window and its month dialog, opened by
    // "Плати МПИН" for a client that is not a group.
    forms.add(41, [this](ui::FormOwner& owner) {
        owner.create(f_plati, "f_plati", m_shell, m_dm2(), m_later());
        owner.create(f_plnova, "f_plnova", m_shell, m_dm2());
        f_plnova->chosenEmployees = [] { return f_plati->chosenEmployees(); };
        f_plnova->monthShown = [] { f_plati->showMonthOnCalendar(); };
        owner.create(f_mpin, "f_mpin", m_shell, m_dm2(), *f_plati);
        f_plati->onMpinWindow = [] {
            f_mpin->showNormal();
            f_mpin->raise();
        };
        f_plati->mpinStatus = [](const QString& line) { f_mpin->setStatus(line); };
    });
    // The later payroll's window, opened by "Плати Е-ПДД", and its month
    // window.
    forms.add(41, [this](ui::FormOwner& owner) {
        owner.create(f_platin2, "f_platin2", m_later().connection(), m_shell, m_dm2(), m_later());
        owner.create(f_plnova2, "f_plnova2", m_later());
    });
    // The additional calculation and the output-based pay: the entries open
    // from the additional calculation, the kinds from the entries and the
    // main menu.
    forms.add(41, [this](ui::FormOwner& owner) {
        owner.create(f_plmat3, "f_plmat3", m_dm2());
        owner.create(f_plmat1, "f_plmat1", m_shell, m_dm2());
        owner.create(f_pldop, "f_pldop", m_shell, m_dm2());
        f_plmat1->showKinds = [] {
            f_plmat3->showNormal();
            f_plmat3->raise();
        };
        f_pldop->openEntries = [] {
            f_plmat1->showNormal();
            f_plmat1->raise();
        };
    });
}

void PayrollModule::install(shell::TGlaven0& main)
{
    // Opened on its own, no payroll window waits for its new employees.
    main.addMenuItem(main.Tabeli1, "Vraboteni1", QStringLiteral("Вработени"), [] {
        f_rab->mestoplata = 0;
        f_rab->Mrab.emptyTable();
        f_rab->showNormal();
        f_rab->raise();
    });
    main.addMenuItem(main.Tabeli1, "N19", QStringLiteral("Видови на учинок за плата"), [] {
        f_plmat3->showNormal();
        f_plmat3->raise();
    });
    // "Плати МПИН": a group client pays through the collective payments.
    main.addModule({QStringLiteral("B_plati"), [this] { openPayroll(); }, true});
    // "Плати Е-ПДД": the later payroll on the client's last month.
    main.addModule({QStringLiteral("B_platin"), [] { f_platin2->open(); }, true});
}

void PayrollModule::openPayroll()
{
    Dm2Payroll& dm = m_dm2();
    shell::Dm1Clients& clients = dm.clients();
    if (clients.clientFlag(QStringLiteral("superclient")) != 1) {
        if (f_plati)
            f_plati->open();
        return;
    }
    dm.flagimport = false;
    dm.mozebrisi = true;
    for (data::Query* q : {&dm.Qpl_god, &dm.Qplata1})
        if (!q->isActive())
            q->open();
    dm.Qpl_god.locate(QStringLiteral("godina"), clients.clientFlag(QStringLiteral("plata_godina")));
    const QString vrska = clients.clientText(QStringLiteral("plata_vrska"));
    QString godmes;
    if (!vrska.isEmpty() && dm.Qplata1.locate(QStringLiteral("vrska"), vrska))
        godmes = data::F(dm.Qplata1, "godmes")->asString();
    if (!dm.Qpls_mes.isActive())
        dm.Qpls_mes.open();
    if (!godmes.isEmpty())
        dm.Qpls_mes.locate(QStringLiteral("godmes"), godmes);
    dm.filterPayment(std::nullopt);
    f_pl_super->Edit1->setText(QStringLiteral("101"));
    f_pl_super->show();
    f_pl_super->raise();
}

} // namespace kovra::payroll
