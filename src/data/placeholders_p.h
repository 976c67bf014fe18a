#pragma once
// Where the placeholders of a statement are: `:name` and `?` outside quoted
// text ('...', "...", `...`) and comments (-- , #, /* */). One scanner for the
// query's parameters (QString) and for Sql (UTF-8 bytes).

#include <QChar>
#include <QtGlobal>

namespace kovra::data::detail {

inline char16_t unit(QChar c) { return c.unicode(); }
inline char16_t unit(char c) { return char16_t(static_cast<unsigned char>(c)); }

inline bool isNameChar(QChar c) { return c.isLetterOrNumber() || c == u'_'; }
// In UTF-8 every byte of a non-ASCII character counts: names may be Cyrillic.
inline bool isNameChar(char c)
{
    const auto u = static_cast<unsigned char>(c);
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || u >= 0x80;
}

// Calls found(at, length) for each placeholder in text order: length 1 for
// `?`, otherwise `:` and the name.
template <class View, class Found>
void scanPlaceholders(View s, Found&& found)
{
    const qsizetype n = s.size();
    qsizetype i = 0;
    while (i < n) {
        const char16_t c = unit(s[i]);
        if (c == u'\'' || c == u'"' || c == u'`') {
            // Quoted text: doubled quotes and backslash escapes stay inside.
            ++i;
            while (i < n && unit(s[i]) != c) {
                if (unit(s[i]) == u'\\' && c != u'`')
                    ++i;
                ++i;
            }
            ++i;
        } else if (c == u'-' && i + 1 < n && unit(s[i + 1]) == u'-'
                   && (i + 2 >= n || unit(s[i + 2]) == u' ' || unit(s[i + 2]) == u'\t' || unit(s[i + 2]) == u'\n'
                       || unit(s[i + 2]) == u'\r')) {
            while (i < n && unit(s[i]) != u'\n')
                ++i;
        } else if (c == u'#') {
            while (i < n && unit(s[i]) != u'\n')
                ++i;
        } else if (c == u'/' && i + 1 < n && unit(s[i + 1]) == u'*') {
            i += 2;
            while (i < n && !(unit(s[i]) == u'*' && i + 1 < n && unit(s[i + 1]) == u'/'))
                ++i;
            i += 2;
        } else if (c == u'?') {
            found(i, qsizetype(1));
            ++i;
        } else if (c == u':' && i + 1 < n && isNameChar(s[i + 1]) && (i == 0 || unit(s[i - 1]) != u':')) {
            qsizetype j = i + 1;
            while (j < n && isNameChar(s[j]))
                ++j;
            found(i, j - i);
            i = j;
        } else {
            ++i;
        }
    }
}

} // namespace kovra::data::detail
