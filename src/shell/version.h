#pragma once
// The program's version and release date: shown by "About" and the main
// window, and stored in the session record (comp.verzija) at every login.

#include <QDate>
#include <QString>

namespace kovra::shell {

inline const QString& productName()
{
    static const QString name = QStringLiteral("Kovra Business Suite");
    return name;
}

inline const QString& programVersion()
{
    static const QString version = QStringLiteral("2.01");
    return version;
}

// The release date of this version; its row of verzii ships with the
// installation data (schema/reference/verzii.csv).
inline QDate releaseDate() { return QDate(2025, 5, 5); }

} // namespace kovra::shell
