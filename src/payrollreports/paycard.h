#pragma once
// The employee's pay card over the last N months (frxRQprosek), the card of
// hours and amounts per hour kind (frxRQprosek2) and the salary certificate
// (frxRrpotvrda), from the first-generation payroll window.

#include "core/currency.h"
#include "report/prepared.h"

#include <QList>
#include <QString>

#include <optional>

namespace kovra::payroll {
class Dm2Payroll;
}

namespace kovra::payrollreports {

class Dm2Payslips;

// The first and last "yyyy-MM" of the N months that end with month M of
// year Y.
std::pair<QString, QString> monthsBack(int year, int month, int n);

// The certificate's average: the net pay of the rows above 0, averaged and
// brought to whole denars with halves to even; nothing without such a row.
std::optional<qint64> averageNet(const QList<core::Currency>& nets);

enum class PayCardPrint { Card, Hours, Certificate };

class PayCard {
public:
    PayCard(Dm2Payslips& dm, payroll::Dm2Payroll& payroll);
    // The print for the current pay row's employee over the months of the
    // box `months` (a whole number, else an error naming the box).
    report::PreparedReport prepare(PayCardPrint print, const QString& months);
    void show(PayCardPrint print, const QString& months);

private:
    Dm2Payslips& m_dm;
    payroll::Dm2Payroll& m_payroll;
};

} // namespace kovra::payrollreports
