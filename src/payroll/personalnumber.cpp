#include "payroll/personalnumber.h"

#include <algorithm>

namespace kovra::payroll {

namespace {

struct BirthFields {
    int day = 0;
    int month = 0;
    int year = 0;
};

// Day, month and year as the number's first seven characters write them
// (one to three year digits); empty when a position is not a digit.
std::optional<BirthFields> birthFields(const QString& personalNumber)
{
    const QString head = personalNumber.trimmed().left(7);
    if (head.size() < 5)
        return std::nullopt;
    for (const QChar c : head)
        if (c < u'0' || c > u'9')
            return std::nullopt;
    const int digits = head.mid(4).toInt();
    return BirthFields{head.left(2).toInt(), head.mid(2, 2).toInt(), head.at(4) == u'0' ? 2000 + digits : 1000 + digits};
}

} // namespace

QDate birthDate(const QString& personalNumber)
{
    if (personalNumber.trimmed().size() < 7)
        return {};
    const std::optional<BirthFields> f = birthFields(personalNumber);
    return f ? QDate(f->year, f->month, f->day) : QDate();   // invalid for a day or month that does not exist
}

std::optional<QDate> birthDateInRange(const QString& personalNumber)
{
    const std::optional<BirthFields> f = birthFields(personalNumber);
    if (!f)
        return std::nullopt;
    const int month = std::clamp(f->month, 1, 12);
    return QDate(f->year, month, std::clamp(f->day, 1, QDate(f->year, month, 1).daysInMonth()));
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
