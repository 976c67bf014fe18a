/*
 * Prints and reads numbers, amounts and dates, taking separators and the short date form from one
 * shared object that is filled from the settings on first use. A finite double or a Currency is
 * printed by one path: it becomes a Decimal, formatDecimal parses the mask, picks a section and
 * rounds, and render assembles the text. For reading, parseAmount tries the exact Currency reader
 * before the floating one. The dashed dates and the date-time day numbers do not depend on the
 * settings.
 */
#include "core/formats.h"

#include "core/decimal.h"
#include "core/errors.h"
#include "core/settings.h"

#include <charconv>
#include <cmath>
#include <string>

namespace kovra::core {

using detail::Decimal;

namespace {

constexpr qint64 kMsPerDay = 86400000;

// One section of a number mask, reduced to what the output needs.
struct MaskSection
{
    QString prefix;
    QString suffix;
    bool hasDigits = false;
    bool grouping = false;
    int minInt = 0;
    int maxDec = 0;
    int minDec = 0;
};

struct MaskToken
{
    QChar placeholder; // '0', '#', '.', ','; null for literal text
    QString literal;
};

[[noreturn]] void unsupported(const QString& mask, const QString& why)
{
    throw KovraError(QStringLiteral("Number mask \"%1\": %2").arg(mask, why));
}

// Quotes stay in the section text for parseSection to strip; here they only keep a quoted ';' from
// splitting. The list has at least one entry, even for a mask without ';'.
QStringList splitSections(const QString& mask)
{
    QStringList sections{QString()};
    QChar quote;
    for (const QChar c : mask) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == u'\'' || c == u'"') {
            quote = c;
        } else if (c == u';') {
            sections.append(QString());
            continue;
        }
        sections.last() += c;
    }
    return sections;
}

// Tokenizes first, then locates the stretch from the first to the last digit placeholder or point;
// literals before it form the prefix, those after it the suffix. "#,##0.0#" gives grouping, minInt
// 1, minDec 1 and maxDec 2. Without such a placeholder all literal text lands in the prefix.
MaskSection parseSection(const QString& text, const QString& mask)
{
    QList<MaskToken> tokens;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'\'' || c == u'"') {
            const qsizetype end = text.indexOf(c, i + 1);
            const qsizetype stop = end < 0 ? text.size() : end;
            tokens.append({QChar(), text.mid(i + 1, stop - i - 1)});
            i = stop;
        } else if (c == u'0' || c == u'#' || c == u'.' || c == u',') {
            tokens.append({c, {}});
        } else if ((c == u'E' || c == u'e') && i + 1 < text.size()
                   && (text[i + 1] == u'+' || text[i + 1] == u'-')) {
            unsupported(mask, QStringLiteral("exponent formats are not supported"));
        } else {
            tokens.append({QChar(), QString(c)});
        }
    }

    qsizetype first = -1;
    qsizetype last = -1;
    for (qsizetype i = 0; i < tokens.size(); ++i) {
        const QChar p = tokens[i].placeholder;
        if (p == u'0' || p == u'#' || p == u'.') {
            if (first < 0)
                first = i;
            last = i;
        }
    }

    MaskSection section;
    bool afterPoint = false;
    bool zeroSeen = false;
    int decPlaces = 0;
    for (qsizetype i = 0; i < tokens.size(); ++i) {
        const MaskToken& t = tokens[i];
        if (t.placeholder == u',') {
            section.grouping = true;
        } else if (t.placeholder.isNull()) {
            if (first < 0 || i < first)
                section.prefix += t.literal;
            else if (i > last)
                section.suffix += t.literal;
            else
                unsupported(mask, QStringLiteral("text between digit placeholders is not supported"));
        } else if (t.placeholder == u'.') {
            if (afterPoint)
                unsupported(mask, QStringLiteral("more than one decimal point"));
            afterPoint = true;
        } else {
            section.hasDigits = true;
            const bool zero = t.placeholder == u'0';
            if (afterPoint) {
                ++decPlaces;
                if (zero)
                    section.minDec = decPlaces;
            } else {
                // From the first '0' on, every integer placeholder counts as required, so "0##"
                // asks for three digits, while "##0" asks for one.
                zeroSeen = zeroSeen || zero;
                if (zeroSeen)
                    ++section.minInt;
            }
        }
    }
    section.maxDec = decPlaces;
    return section;
}

QString groupThousands(const QString& digits, QChar separator)
{
    QString out;
    const qsizetype n = digits.size();
    for (qsizetype i = 0; i < n; ++i) {
        if (i > 0 && (n - i) % 3 == 0)
            out += separator;
        out += digits[i];
    }
    return out;
}

// Expects d already rounded to the section's maxDec, because the fraction is cut here, not
// rounded. integerPart is empty for zero, so 0.5 with "#.##" prints no digit before the point,
// while "0.##" prints one.
QString render(const MaskSection& section, const Decimal& d, bool minus, QChar thousandSep,
               QChar decimalSep)
{
    QString out = minus ? QStringLiteral("-") : QString();
    out += section.prefix;
    if (section.hasDigits) {
        QString whole = QString::fromStdString(d.integerPart());
        if (whole.size() < section.minInt)
            whole = whole.rightJustified(section.minInt, u'0');
        if (section.grouping)
            whole = groupThousands(whole, thousandSep);
        QString fraction = QString::fromStdString(d.fractionPart()).left(section.maxDec);
        while (fraction.size() > section.minDec && fraction.endsWith(u'0'))
            fraction.chop(1);
        out += whole;
        if (!fraction.isEmpty())
            out += decimalSep + fraction;
    }
    out += section.suffix;
    return out;
}

QString generalForm(const Decimal& d, QChar decimalSep)
{
    QString whole = QString::fromStdString(d.integerPart());
    QString fraction = QString::fromStdString(d.fractionPart());
    while (fraction.endsWith(u'0'))
        fraction.chop(1);
    if (whole.isEmpty())
        whole = QStringLiteral("0");
    QString out = (d.negative && !d.isZero()) ? QStringLiteral("-") + whole : whole;
    if (!fraction.isEmpty())
        out += decimalSep + fraction;
    return out;
}

// The order matters: the sign chooses the section, its decimals then decide the rounding, and only
// the rounded value shows whether the zero rule applies. With ',' as decimal separator, -1.5 gives
// "(1,50)" for "0.00;(0.00)" and "-1,50" for "0.00" alone.
QString formatDecimal(const QString& mask, Decimal d, QChar thousandSep, QChar decimalSep)
{
    if (mask.isEmpty())
        return generalForm(d, decimalSep);

    const QStringList texts = splitSections(mask);
    // The first three sections are parsed even if unused, so an unsupported one throws whatever
    // the value's sign; further sections are ignored.
    QList<MaskSection> sections;
    for (qsizetype i = 0; i < texts.size() && i < 3; ++i)
        sections.append(parseSection(texts[i], mask));

    const bool negative = d.negative && !d.isZero();
    d.negative = false;
    const MaskSection* use = &sections[0];
    bool minus = false;
    if (negative) {
        if (texts.size() >= 2 && !texts[1].isEmpty())
            use = &sections[1];
        else
            minus = true;
    }
    d.roundTo(use->maxDec, Decimal::Tie::AwayFromZero);
    if (d.isZero()) {
        // A value that shows as zero is zero: no sign, no negative section.
        minus = false;
        use = texts.size() >= 3 && !texts[2].isEmpty() ? &sections[2] : &sections[0];
        // The zero section may have other decimals than the one used for rounding, so a fresh zero
        // is made and padded to its maxDec.
        d = Decimal::fromDouble(0);
        d.roundTo(use->maxDec, Decimal::Tie::AwayFromZero);
    }
    return render(*use, d, minus, thousandSep, decimalSep);
}

// One character that is not a digit or a sign, or the default.
QChar separatorSetting(const Settings& settings, const QString& key, QChar def)
{
    const QString v = settings.value(key);
    return v.size() == 1 && !v[0].isDigit() && v[0] != u'-' && v[0] != u'+' ? v[0] : def;
}

FormatSettings& currentFormatSettings()
{
    // Filled on the first call, not at program start. formatSettings and setFormatSettings share
    // this one object, so a reference handed out earlier sees a replacement.
    static FormatSettings settings = FormatSettings::read(Settings::instance());
    return settings;
}

} // namespace

FormatSettings FormatSettings::read(const Settings& settings)
{
    FormatSettings f;
    const QChar decimal = separatorSetting(settings, QStringLiteral("format.decimal"), f.decimalSeparator);
    const QChar thousands = separatorSetting(settings, QStringLiteral("format.thousands"), f.thousandSeparator);
    // The two are taken as a pair: if only format.thousands is set, to ',', it equals the default
    // decimal separator and both defaults stay.
    if (decimal != thousands) {
        f.decimalSeparator = decimal;
        f.thousandSeparator = thousands;
    }
    // A date format must give back the date it printed.
    const QString date = settings.value(QStringLiteral("format.date"));
    // The year in the 2000s catches two-digit forms: Qt reads "dd.MM.yy" back as 1926, so that
    // format is refused and the default stays.
    const QDate probe(2026, 12, 31);
    if (!date.isEmpty() && QDate::fromString(probe.toString(date), date) == probe)
        f.shortDateFormat = date;
    return f;
}

QChar FormatSettings::dateSeparator() const
{
    for (const QChar c : shortDateFormat)
        if (!c.isLetter())
            return c;
    return u'.';
}

const FormatSettings& formatSettings()
{
    return currentFormatSettings();
}

void setFormatSettings(const FormatSettings& settings)
{
    currentFormatSettings() = settings;
}

QString shortDateText(const QDate& date)
{
    return date.toString(formatSettings().shortDateFormat);
}

QString dateText(const QDate& date)
{
    return date.toString(QStringLiteral("dd-MM-yyyy"));
}

QDate parseDate(const QString& text)
{
    return QDate::fromString(text.trimmed(), QStringLiteral("d-M-yyyy"));
}

QString timeText(const QTime& time)
{
    return time.toString(QStringLiteral("H:mm:ss"));
}

QString dateTimeText(const QDateTime& dateTime)
{
    // Without this check an invalid value would print as a lone blank.
    if (!dateTime.isValid())
        return {};
    return dateText(dateTime.date()) + u' ' + timeText(dateTime.time());
}

QDate zeroDate()
{
    return QDate(1899, 12, 30);
}

QDateTime fromDelphiDateTime(double value)
{
    // Beyond this the day count leaves any calendar the program can use.
    if (!std::isfinite(value) || std::fabs(value) > 1e9)
        return {};
    // Truncation goes toward zero and the fraction is used by its absolute value: -2.5 is day -2
    // plus half a day, 28-12-1899 12:00.
    const double days = std::trunc(value);
    qint64 ms = std::llround(std::fabs(value - days) * kMsPerDay);
    QDate date = zeroDate().addDays(qint64(days));
    // Rounding can reach a full day, which QTime cannot hold: 1.9999999999 gives 86400000 ms and
    // becomes midnight of the next day.
    if (ms >= kMsPerDay) {
        ms -= kMsPerDay;
        date = date.addDays(1);
    }
    return QDateTime(date, QTime::fromMSecsSinceStartOfDay(int(ms)));
}

double toDelphiDateTime(const QDateTime& dateTime)
{
    if (!dateTime.isValid())
        return 0;
    const double days = double(zeroDate().daysTo(dateTime.date()));
    const double fraction = double(dateTime.time().msecsSinceStartOfDay()) / kMsPerDay;
    // Mirrors fromDelphiDateTime: before day 0 the fraction is subtracted, so 28-12-1899 12:00
    // gives -2 - 0.5 = -2.5.
    return days >= 0 ? days + fraction : days - fraction;
}

QString formatFloat(const QString& mask, double value)
{
    const FormatSettings& f = formatSettings();
    return formatFloat(mask, value, f.thousandSeparator, f.decimalSeparator);
}

QString formatFloat(const QString& mask, double value, QChar thousandSep, QChar decimalSep)
{
    // Must come before Decimal::fromDouble, which needs an exponent in the number's text; the mask
    // is ignored for these values.
    if (std::isnan(value))
        return QStringLiteral("NAN");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
    return formatDecimal(mask, Decimal::fromDouble(value), thousandSep, decimalSep);
}

QString formatFloat(const QString& mask, Currency value)
{
    const FormatSettings& f = formatSettings();
    return formatFloat(mask, value, f.thousandSeparator, f.decimalSeparator);
}

QString formatFloat(const QString& mask, Currency value, QChar thousandSep, QChar decimalSep)
{
    return formatDecimal(mask, Decimal::fromScaled(value.raw(), 4), thousandSep, decimalSep);
}

double parseNumber(const QString& text, bool* ok)
{
    if (ok)
        *ok = false;
    const QString s = text.trimmed();
    qsizetype start = 0;
    std::string number;
    if (start < s.size() && (s[start] == u'-' || s[start] == u'+')) {
        // A plus sign is skipped, not copied, because std::from_chars does not accept it.
        if (s[start] == u'-')
            number += '-';
        ++start;
    }

    int dots = 0;
    int commas = 0;
    qsizetype lastSep = -1;
    for (qsizetype i = start; i < s.size(); ++i) {
        if (s[i] == u'.' || s[i] == u',') {
            (s[i] == u'.' ? dots : commas)++;
            lastSep = i;
        }
    }
    // Stays -1 when no separator is decimal. "1.234,56" reads as 1234.56 and "1,234" as 1.234, but
    // "1.234.567" has only grouping and reads as 1234567.
    qsizetype decimalPos = -1;
    if ((dots > 0 && commas > 0) || dots + commas == 1)
        decimalPos = lastSep;
    if (dots > 0 && commas > 0 && (s[lastSep] == u'.' ? dots : commas) > 1)
        return 0;

    // QChar::isDigit also accepts digits of other scripts; the limit to ASCII keeps the cast to
    // char below valid.
    auto isDigit = [&](qsizetype i) { return i >= start && i < s.size() && s[i].isDigit() && s[i].unicode() < 128; };
    bool anyDigit = false;
    for (qsizetype i = start; i < s.size(); ++i) {
        if (isDigit(i)) {
            number += char(s[i].unicode());
            anyDigit = true;
        } else if (i == decimalPos) {
            number += '.';
        } else if ((s[i] == u'.' || s[i] == u',') && isDigit(i - 1) && isDigit(i + 1)) {
            continue; // thousand separator
        } else {
            return 0;
        }
    }
    if (!anyDigit)
        return 0;
    double value = 0;
    // Reads independently of the locale; a value outside double's range, like an unread tail,
    // counts as not a number.
    const auto res = std::from_chars(number.data(), number.data() + number.size(), value);
    if (res.ec != std::errc() || res.ptr != number.data() + number.size())
        return 0;
    if (ok)
        *ok = true;
    return value;
}

Currency parseAmount(const QString& text, bool* ok)
{
    // The exact reader refuses a second separator, so "1.234,56" falls through to parseNumber and
    // is rounded to four decimals by fromDouble. There a number beyond the range throws KovraError
    // rather than clearing *ok.
    bool exact = false;
    const Currency c = Currency::fromString(text, &exact);
    if (exact) {
        if (ok)
            *ok = true;
        return c;
    }
    bool read = false;
    const double v = parseNumber(text, &read);
    if (ok)
        *ok = read;
    return read ? Currency::fromDouble(v) : Currency();
}

double string2curr(const QString& text)
{
    return parseNumber(text);
}

} // namespace kovra::core
