#include "office/filenames.h"

#include "core/errors.h"

#include <QDir>
#include <QFileInfo>

namespace kovra::office {

namespace {

bool isReserved(QChar c)
{
    // Characters no Windows or Unix file system takes in a name, so a file
    // written here can be copied to any workstation.
    static const QString reserved = QStringLiteral("<>:\"/\\|?*");
    return c.unicode() < 0x20 || c.unicode() == 0x7f || reserved.contains(c)
        || c.category() == QChar::Other_Control || c.category() == QChar::Other_Format;
}

bool isDeviceName(const QString& name)
{
    const QString base = name.section(QLatin1Char('.'), 0, 0).trimmed().toUpper();
    static const QStringList devices = {
        QStringLiteral("CON"), QStringLiteral("PRN"), QStringLiteral("AUX"), QStringLiteral("NUL")};
    if (devices.contains(base))
        return true;
    return base.size() == 4 && (base.startsWith(QLatin1String("COM")) || base.startsWith(QLatin1String("LPT")))
        && base.at(3).isDigit();
}

} // namespace

QString safeFileName(const QString& name)
{
    QString out;
    out.reserve(name.size());
    for (QChar c : name)
        out.append(isReserved(c) ? QChar(QLatin1Char('_')) : c);
    out = out.trimmed();
    // Leading dots would make hidden files or "..", trailing dots and blanks
    // are dropped by Windows and make two names mean one file.
    while (out.startsWith(QLatin1Char('.')))
        out.remove(0, 1);
    while (out.endsWith(QLatin1Char('.')) || out.endsWith(QLatin1Char(' ')))
        out.chop(1);
    out = out.trimmed();
    if (out.isEmpty())
        throw core::KovraError(QStringLiteral("No usable file name in \"%1\"").arg(name));
    if (isDeviceName(out))
        out.prepend(QLatin1Char('_'));
    return out;
}

QString pathUnder(const QString& dir, const QString& name)
{
    if (dir.isEmpty())
        throw core::KovraError(QStringLiteral("No folder given for \"%1\"").arg(name));
    const QString base = QDir::cleanPath(QFileInfo(dir).absoluteFilePath());
    const QString path = QDir::cleanPath(base + QLatin1Char('/') + safeFileName(name));
    if (QFileInfo(path).absolutePath() != base)
        throw core::KovraError(QStringLiteral("File name \"%1\" leaves the folder %2").arg(name, dir));
    return path;
}

} // namespace kovra::office
