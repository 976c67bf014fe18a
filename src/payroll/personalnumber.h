#pragma once
// What a personal number (матичен број) tells of its holder. Its first seven
// characters are the date of birth: day, month and the last three digits of
// the year, a year beginning with 0 in the 2000s (003 is 2003) and any other
// in the 1000s (985 is 1985).

#include <QDate>
#include <QString>

#include <optional>

namespace kovra::payroll {

// The date of birth the personal number carries; invalid when its first
// seven characters are not digits of a real date.
QDate birthDate(const QString& personalNumber);

// The date of birth as the labour statistics read it: a number of only five
// or six characters carries a one- or two-digit year, and a day or month out
// of range is brought to the nearest day of the month (00 is the 1st, 35-02
// the last of February). Empty when a day, month or year position is not a
// digit, or there is no year digit.
std::optional<QDate> birthDateInRange(const QString& personalNumber);

// The year of birth as the payroll's analysis reads it: the number's
// characters 5 to 7 taken as the year after 1000 (985 is 1985, 005 is 1005);
// 0 when they are not three digits.
int birthYearAfter1000(const QString& personalNumber);

// An employee's age in whole years in `year` for the analysis exports: by
// the date of birth when it is after 1 January 1900, else by
// birthYearAfter1000; an age above 90 counts as 45.
int starost(const QDate& datarg, const QString& personalNumber, int year);

} // namespace kovra::payroll
