/*
 * Cuts separated lines into fields and pulls digits out of free text; both field readers skip n -
 * 1 separators the same way and differ in what they do when no separator follows.
 */
#include "money/statement_text.h"

namespace kovra::money {

namespace {

// The text after n - 1 separators (the text as far as it got when fewer
// separators are left).
QStringView skipFields(QStringView text, QChar separator, int n)
{
    for (int i = 1; i < n; ++i) {
        const qsizetype at = text.indexOf(separator);
        if (at < 0)
            break;
        text = text.mid(at + 1);
    }
    return text;
}

bool isAsciiDigit(QChar c) { return c >= u'0' && c <= u'9'; }

} // namespace

QString delodstring(const QString& text, QChar separator, int n)
{
    const QStringView rest = skipFields(text, separator, n);
    const qsizetype end = rest.indexOf(separator);
    return end < 0 ? QString() : rest.left(end).toString();
}

// For "a;b", field 2 is "b" here but empty in delodstring. Field 9 is also "b", because skipping
// stops at the last separator, so a result does not prove that the field exists.
QString del_od_string(const QString& text, QChar separator, int n)
{
    const QStringView rest = skipFields(text, separator, n);
    const qsizetype end = rest.indexOf(separator);
    return (end < 0 ? rest : rest.left(end)).trimmed().toString();
}

// "12-34" reads as 1234; signs and separators are simply dropped.
int stringvoint(const QString& text)
{
    QString digits = QStringLiteral("0");
    for (QChar c : text)
        if (isAsciiDigit(c))
            digits += c;
    bool ok = false;
    const int v = digits.toInt(&ok);
    return ok ? v : 0;
}

QString stringvonumstring(const QString& text)
{
    QString out;
    for (QChar c : text)
        if (isAsciiDigit(c) || c == u',' || c == u'.')
            out += c;
    return out;
}

} // namespace kovra::money
