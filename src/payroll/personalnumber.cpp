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

int birthYearAfter1000(const QString& personalNumber)
{
    const QString digits = personalNumber.mid(4, 3);
    if (digits.size() < 3)
        return 0;
    for (const QChar c : digits)
        if (c < u'0' || c > u'9')
            return 0;
    return 1000 + digits.toInt();
}

int starost(const QDate& datarg, const QString& personalNumber, int year)
{
    const int age = datarg.isValid() && datarg > QDate(1900, 1, 1) ? year - datarg.year()
                                                                   : year - birthYearAfter1000(personalNumber);
    return age > 90 ? 45 : age;
}

} // namespace kovra::payroll
