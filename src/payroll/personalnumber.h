#pragma once
// What a personal number (матичен број) tells of its holder. Its first seven
// characters are the date of birth: day, month and the last three digits of
// the year, a year beginning with 0 in the 2000s (003 is 2003) and any other
// in the 1000s (985 is 1985).

#include <QDate>
#include <QString>

namespace kovra::payroll {

// The date of birth the personal number carries; invalid when its first
// seven characters are not digits of a real date.
QDate birthDate(const QString& personalNumber);

} // namespace kovra::payroll
