#include "payroll/module.h"

#include "payroll/dm2_payroll.h"
#include "payroll/f_rab.h"
#include "payroll/f_reminder.h"
#include "shell/glaven0.h"

namespace kovra::payroll {

PayrollModule::PayrollModule(shell::Dm1Shell& shell, std::function<Dm2Payroll&()> dm2,
                             std::function<void()> showUnits, std::function<void(const QString&)> materialStatus)
    : m_shell(shell), m_dm2(std::move(dm2)), m_showUnits(std::move(showUnits)),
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
}

} // namespace kovra::payroll
