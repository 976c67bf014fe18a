#include "payroll/employee_search.h"

#include "payroll/dm2_payroll.h"
#include "ui/dbgrid.h"
#include "ui/dialogs.h"

#include <algorithm>

namespace kovra::payroll {

std::optional<int> codeInBox(const QString& text)
{
    QString digits;
    for (QChar c : text.left(8))
        if (c.isDigit())
            digits += c;
    if (digits.isEmpty())
        return std::nullopt;
    return digits.toInt();
}

void showOver(ui::DBGrid* grid, int x, int y, int width, int height)
{
    grid->setGeometry(x, y, width, height);
    grid->show();
    grid->raise();
}

void showEmployeeHits(Dm2Payroll& dm, const QString& text, ui::DBGrid* hits, const ui::DBGrid* rows, int cap)
{
    hits->hide();
    if (text.trimmed().isEmpty())
        return;
    dm.barajime(text, 1);
    if (!dm.Qbaraj.isActive())
        return;
    if (dm.Qbaraj.isEmpty()) {
        ui::dialogs().message(QStringLiteral("Нема избор ! "));
        return;
    }
    showOver(hits, rows->x() + 20, rows->y() + 20, 460, std::min(dm.Qbaraj.recordCount() * 18 + 23, cap));
}

} // namespace kovra::payroll
