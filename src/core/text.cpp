/*
 * Converts text between alphabets by looking up each character's position in one string and taking
 * the same position in another, then trims or upper-cases as the caller needs. The rest are
 * independent helpers for padding numbers, cutting keys, decimal separators and Roman numerals. No
 * function changes shared state.
 */
#include "core/text.h"

#include <QLocale>

namespace kovra::core {

namespace {

// The Macedonian alphabet, capitals then small letters, and its Latin
// counterparts by position.
const QString kCyrillic = QStringLiteral(
    "АБЦДЕФГХИЈКЛМНОПЉРСТУВЊЏЅЗШЌЃЖЧабцдефгхијклмнопљрстувњџѕзшќѓжч");
// Position is the only link between these strings, so all three must keep the same length and
// order.
const QString kKeyboard = QStringLiteral(
    "ABCDEFGHIJKLMNOPQRSTUVWXYZ[]\\@^abcdefghijklmnopqrstuvwxyz{}|`~");
// Several letters share a result, Ш and С both giving S, so this form cannot be turned back.
const QString kSearchKey = QStringLiteral(
    "ABCDEFGHIJKLMNOPQRSTUVWXYZSKGZcabcdefghijklmnopqrstuvwxyzskgzc");

QString replaceByPosition(const QString& text, const QString& from, const QString& to)
{
    QString out = text;
    for (QChar& c : out) {
        const qsizetype i = from.indexOf(c);
        // Characters not found in `from` stay as they are; `to` must be at least as long as
        // `from`.
        if (i >= 0)
            c = to[i];
    }
    return out;
}

QString upperAscii(QString text)
{
    for (QChar& c : text) {
        if (c >= u'a' && c <= u'z')
            c = QChar(c.unicode() - 32);
    }
    return text;
}

} // namespace

QString mb_en(const QString& text)
{
    return replaceByPosition(text, kCyrillic, kKeyboard).trimmed();
}

QString en_mb(const QString& text)
{
    return upperAscii(replaceByPosition(text, kKeyboard, kCyrillic)).trimmed();
}

QString mb_en2(const QString& text)
{
    // Mapping comes first: upperAscii does not touch Cyrillic, so a small ш must become s before
    // it can become S.
    return upperAscii(replaceByPosition(text, kCyrillic, kSearchKey)).trimmed();
}

QString normaliziraj_en(const QString& text)
{
    // No replacement character is itself replaced by a later pair, so the order does not matter.
    static const std::pair<QChar, QChar> pairs[] = {
        {u'\\', u'G'}, {u'@', u'Z'}, {u'^', u'C'}, {u'[', u'S'}, {u']', u'K'},
        {u'{', u's'},  {u'}', u'k'}, {u'|', u'g'}, {u'`', u'z'}, {u'~', u'c'}, {u'"', u' '},
    };
    QString out = text;
    for (const auto& [from, to] : pairs)
        out.replace(from, to);
    return out;
}

QString nulinapred(qint64 number, int width)
{
    const QString digits = QString::number(number);
    // Without this, right() would cut leading digits: 12345 at width 3 would give "345".
    if (width < digits.size())
        return digits;
    // 42 at width 5 gives "00042"; at width 20 it stops at 15 characters, the 13 zeros and two
    // digits.
    return (QStringLiteral("0000000000000") + digits).right(width);
}

QString beznuli(const QString& text)
{
    QString t = text.trimmed();
    // Text of zeros alone, such as "000", ends up empty.
    qsizetype i = 0;
    while (i < t.size() && (t[i] == u'0' || t[i] == u' '))
        ++i;
    return t.mid(i);
}

QString bez_posledna_taraba(const QString& key)
{
    const qsizetype i = key.lastIndexOf(u'#');
    return i < 0 ? key : key.left(i);
}

QString decimal_formula(const QString& text, QChar localeDecimalPoint)
{
    if (localeDecimalPoint != u',')
        return text;
    QString out = text;
    return out.replace(u',', u'.');
}

QString decimal_formula(const QString& text)
{
    const QString point = QLocale::system().decimalPoint();
    // The separator is a string; its first character decides, and '.' stands in when it is empty.
    return decimal_formula(text, point.isEmpty() ? QChar(u'.') : point[0]);
}

QString DecToRom(int number)
{
    // Largest first, with the subtractive pairs in place, so taking values greedily works: 1994
    // gives M, CM, XC, IV.
    static const std::pair<int, const char*> numerals[] = {
        {1000, "M"}, {900, "CM"}, {500, "D"}, {400, "CD"}, {100, "C"}, {90, "XC"}, {50, "L"},
        {40, "XL"},  {10, "X"},   {9, "IX"},  {5, "V"},   {4, "IV"},  {1, "I"},
    };
    QString out;
    for (const auto& [value, text] : numerals) {
        while (number >= value) {
            out += QLatin1String(text);
            number -= value;
        }
    }
    return out;
}

} // namespace kovra::core
