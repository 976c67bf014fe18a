/*
 * Identifies the machine and user from system files, Qt and the environment, each with fallbacks
 * for when a source is missing. Only the machine id is cached.
 */
#include "core/workstation.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QFile>
#include <QSysInfo>
#include <QTimeZone>

#include <pwd.h>
#include <unistd.h>

namespace kovra::core::workstation {

namespace {

QByteArray machineKey()
{
    for (const char* path : {"/etc/machine-id", "/var/lib/dbus/machine-id"}) {
        QFile file(QString::fromLatin1(path));
        if (file.open(QIODevice::ReadOnly)) {
            const QByteArray key = file.readAll().trimmed();
            // An empty file counts as missing, so the next source is tried.
            if (!key.isEmpty())
                return key;
        }
    }
    const QByteArray unique = QSysInfo::machineUniqueId();
    if (!unique.isEmpty())
        return unique;
    return hostName().toUtf8();
}

} // namespace

QString id()
{
    // Hashed once per process, so the id stays the same for the whole run.
    static const QString cached = QString::fromLatin1(
        QCryptographicHash::hash(machineKey(), QCryptographicHash::Sha256).left(4).toHex().toUpper());
    return cached;
}

QString hostName()
{
    return QSysInfo::machineHostName();
}

QString userName()
{
    const QString fromEnv = qEnvironmentVariable("USER");
    if (!fromEnv.isEmpty())
        return fromEnv;
    // The effective user, the same id tempDir() compares with the folder's owner.
    if (const passwd* pw = getpwuid(geteuid()))
        return QString::fromLocal8Bit(pw->pw_name);
    return QString::number(geteuid());
}

int timeZone()
{
    // Daylight saving is left out, and part hours are cut towards zero: 19800 seconds (5:30) gives
    // 5.
    return QTimeZone::systemTimeZone().standardTimeOffset(QDateTime::currentDateTime()) / 3600;
}

} // namespace kovra::core::workstation
