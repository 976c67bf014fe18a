/*
 * GoogleTest finds these printers by argument-dependent lookup, so they stay in the global
 * namespace beside QString.
 */
#pragma once
// Readable QString values in test failure messages.

#include <QString>
#include <QStringList>

#include <ostream>

inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
inline void PrintTo(const QStringList& l, std::ostream* os)
{
    *os << '{';
    // Items a and b print as {"a", "b"}, an empty list as {}.
    for (qsizetype i = 0; i < l.size(); ++i)
        *os << (i ? ", \"" : "\"") << l[i].toStdString() << '"';
    *os << '}';
}
