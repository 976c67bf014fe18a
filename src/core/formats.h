#pragma once
#include <QChar>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>

#include "core/currency.h"

namespace kovra::core {

class Settings;

// The workstation's regional form of shown and printed numbers and dates.
// A new workstation is Macedonian: "2.124,00" and "31.12.2026". Read once
// from the settings keys format.decimal, format.thousands and format.date (a
// Qt date format); a key that is missing or unusable keeps its default.
struct FormatSettings
{
    QChar decimalSeparator = u',';
    QChar thousandSeparator = u'.';
    QString shortDateFormat = QStringLiteral("dd.MM.yyyy");

    // The separator between the short date's day, month and year.
    QChar dateSeparator() const;
    // The form the settings give, key by key.
    static FormatSettings read(const Settings& settings);
    bool operator==(const FormatSettings&) const = default;
};
const FormatSettings& formatSettings();
// Replaces the workstation's form for the rest of the run (a settings
// dialog, a test); not meant to change while a window or report formats.
void setFormatSettings(const FormatSettings& settings);
// A date in the workstation's short date form.
QString shortDateText(const QDate& date);

// Dates are shown and typed as "dd-MM-yyyy", times as "H:mm:ss".
QString dateText(const QDate& date);
// Accepts one- or two-digit day and month ("5-3-2023"); anything else gives
// an invalid QDate.
QDate parseDate(const QString& text);
QString timeText(const QTime& time);
QString dateTimeText(const QDateTime& dateTime); // "dd-MM-yyyy H:mm:ss"

// Day 0 of the stored date-time numbers: 30-12-1899.
QDate zeroDate();
// Whole days since zeroDate() plus the fraction of the day, as local wall
// time. Before day 0 the fraction still counts forward from midnight, so
// -1.25 is 29-12-1899 06:00. Milliseconds are rounded.
QDateTime fromDelphiDateTime(double value);
double toDelphiDateTime(const QDateTime& dateTime);

// Number masks: '0' digit shown always, '#' digit shown if significant, the
// first '.' places the decimal point, any ',' turns on thousand grouping,
// quoted text ('..' or "..") and other characters before or after the digits
// are copied. Up to three sections "positive;negative;zero": a negative
// section is given the absolute value (its own text supplies any sign), the
// zero section is used when the value rounds to zero. Digits are rounded half
// away from zero on the value's 15-significant-digit text, so 2.675 with
// "0.00" is "2.68". An empty mask prints the value in general form.
// Throws KovraError for masks outside this set (exponents, text between digits).
// Without separators the workstation's (formatSettings()) are used: the mask's
// ',' and '.' only say where they go.
QString formatFloat(const QString& mask, double value);
QString formatFloat(const QString& mask, double value, QChar thousandSep, QChar decimalSep);
// The same masks for an amount, from its exact digits (no 15-digit limit).
QString formatFloat(const QString& mask, Currency value);
QString formatFloat(const QString& mask, Currency value, QChar thousandSep, QChar decimalSep);

// Reads a number typed with either '.' or ',' as decimal separator. When both
// appear, the last separator is the decimal one and the others group
// thousands; when one kind appears once it is the decimal separator, several
// times it groups thousands. Optional sign, surrounding blanks ignored.
// Text that is not a number gives 0 with *ok false.
double parseNumber(const QString& text, bool* ok = nullptr);
// parseNumber for an amount: plain digits with one separator exactly,
// whatever their length; grouped thousands as parseNumber reads them.
Currency parseAmount(const QString& text, bool* ok = nullptr);
// parseNumber without the flag: 0 for anything that is not a number.
double string2curr(const QString& text);

} // namespace kovra::core
