#pragma once
// Numbers and dates of the statement files, read field by field; what cannot
// be read names the file, the line and the field.

#include "money/statement_import.h"

#include <limits>

namespace kovra::money::detail {

// No amount of a statement comes near this; sums of many stay in range.
constexpr qint64 kLargest = 999'999'999'999;

// Reads numbers and dates of one line, naming the file, line and field when
// one cannot be read.
struct Fields {
    QString file;
    int line;

    [[noreturn]] void fail(const char* field, const QString& what) const
    {
        throw StatementFileError(file, line, QString::fromLatin1(field), what);
    }
    // Leading blanks, a sign and leading zeros are taken; nothing may follow
    // the digits.
    qint64 number(const char* field, const QString& text) const
    {
        qsizetype i = 0;
        while (i < text.size() && text.at(i) == u' ')
            ++i;
        bool negative = false;
        if (i < text.size() && (text.at(i) == u'-' || text.at(i) == u'+'))
            negative = text.at(i++) == u'-';
        const qsizetype digitsFrom = i;
        qint64 v = 0;
        for (; i < text.size() && text.at(i) >= u'0' && text.at(i) <= u'9'; ++i) {
            v = v * 10 + (text.at(i).unicode() - u'0');
            if (v > kLargest)
                fail(field, QStringLiteral("бројот \"%1\" е преголем").arg(text));
        }
        if (i == digitsFrom || i != text.size())
            fail(field, QStringLiteral("\"%1\" не е број").arg(text));
        return negative ? -v : v;
    }
    int integer(const char* field, const QString& text) const
    {
        const qint64 v = number(field, text);
        if (v > std::numeric_limits<int>::max() || v < std::numeric_limits<int>::min())
            fail(field, QStringLiteral("бројот \"%1\" е преголем").arg(text));
        return int(v);
    }
    QDate date(const char* field, const QString& day, const QString& month, const QString& year) const
    {
        const int y = integer(field, year);
        const QDate d(y, integer(field, month), integer(field, day));
        if (!d.isValid() || y < 1 || y > 9999)
            fail(field, QStringLiteral("\"%1.%2.%3\" не е датум").arg(day, month, year));
        return d;
    }
    // An amount written with two decimals: the last three characters
    // (separator and decimals) dropped, "." and "," removed; not rounded.
    qint64 wholeAmount(const char* field, const QString& text) const
    {
        QString t = text;
        t.chop(3);
        t.remove(u'.');
        t.remove(u',');
        return number(field, t);
    }
};

} // namespace kovra::money::detail
