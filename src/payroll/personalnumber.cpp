#include "payroll/personalnumber.h"

namespace kovra::payroll {

QDate birthDate(const QString& personalNumber)
{
    const QString head = personalNumber.trimmed().left(7);
    if (head.size() < 7)
        return {};
    for (const QChar c : head)
        if (c < u'0' || c > u'9')
            return {};
    const int day = head.left(2).toInt();
    const int month = head.mid(2, 2).toInt();
    const int digits = head.mid(4, 3).toInt();
    const int year = head.at(4) == u'0' ? 2000 + digits : 1000 + digits;
    return QDate(year, month, day);   // invalid for a day or month that does not exist
}

} // namespace kovra::payroll
