/*
 * Launches the external program named in the settings, reporting each handled failure in a dialog
 * instead of to the caller.
 */
#include "payroll/mpin_client.h"

#include "core/errors.h"
#include "core/settings.h"
#include "office/desktop.h"
#include "ui/dialogs.h"

#include <QFileInfo>

namespace kovra::payroll {

void startMpinClient()
{
    const QString program = core::Settings::instance().value(QStringLiteral("programs.mpin_client")).trimmed();
    if (program.isEmpty()) {
        ui::dialogs().warning(QStringLiteral("Не е поставен МПИН клиентскиот софтвер (поставка programs.mpin_client)."));
        return;
    }
    // False for a missing path as well as for one that cannot be executed, so both get the same
    // message.
    if (!QFileInfo(program).isExecutable()) {
        ui::dialogs().warning(QStringLiteral("Не постои МПИН клиентскиот софтвер %1").arg(program));
        return;
    }
    // Only KovraError becomes a message here; other exceptions pass on to the caller.
    try {
        office::Desktop::instance().startProgram(program, {});
    } catch (const core::KovraError& e) {
        ui::dialogs().error(QString::fromUtf8(e.what()));
    }
}

} // namespace kovra::payroll
