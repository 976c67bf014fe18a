/*
 * Works out the program's folders from an override, environment variables, settings or defaults,
 * and creates the ones it settles on itself. Most go through ensureDir, while tempDir does its own
 * stricter creation and checks. One mutex guards the override. Settings calls workDir while
 * holding its own lock, so nothing here may read Settings with this mutex held.
 */
#include "core/paths.h"

#include "core/errors.h"
#include "core/settings.h"
#include "core/workstation.h"

#include <QDir>
#include <QFileInfo>
#include <QMutex>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace kovra::core::paths {

namespace {

QMutex mutex;
QString workDirOverride;

QString ensureDir(const QString& path)
{
    const QString clean = QDir::cleanPath(QDir(path).absolutePath());
    if (!QDir().mkpath(clean))
        throw FileError(QStringLiteral("Cannot create folder"), clean);
    return clean;
}

QString envOr(const char* name, const QString& fallback)
{
    // A variable that is set but empty counts as unset.
    const QString value = qEnvironmentVariable(name);
    return value.isEmpty() ? fallback : value;
}

} // namespace

QString workDir()
{
    QMutexLocker lock(&mutex);
    if (!workDirOverride.isEmpty())
        return ensureDir(workDirOverride);
    return ensureDir(envOr("KOVRA_WORKDIR", QDir::homePath() + QStringLiteral("/Kovra")));
}

void setWorkDir(const QString& path)
{
    QMutexLocker lock(&mutex);
    // Stored unchecked; the folder is made at the next workDir() call. An empty path drops the
    // override again.
    workDirOverride = path;
}

QString settingFolder(const QString& key, const QString& defaultName)
{
    const QString named = Settings::instance().value(key).trimmed();
    // A setting of blanks only counts as unset. A named folder comes back as written, so a
    // relative one stays relative.
    return named.isEmpty() ? QDir(workDir()).filePath(defaultName) : named;
}

QString importDir() { return settingFolder(QStringLiteral("folders.import"), QStringLiteral("import")); }

QString tempDir()
{
    QString user = workstation::userName();
    // A slash would add a folder level: user "a/b" gives kovra-a_b.
    user.replace(u'/', u'_');
    const QString path = QDir::cleanPath(QDir(envOr(
        "KOVRA_TEMPDIR", QDir::tempPath() + QStringLiteral("/kovra-") + user)).absolutePath());
    const QByteArray native = QFile::encodeName(path);

    QMutexLocker lock(&mutex);
    const QString parent = QFileInfo(path).path();
    // Only the parent is made with mkpath, because the last level must have mode 0700 from the
    // moment it exists.
    if (!QDir().mkpath(parent))
        throw FileError(QStringLiteral("Cannot create folder"), parent);
    // EEXIST is no failure here: the checks below decide whether the existing folder can be used.
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
        throw FileError(QStringLiteral("Cannot create temporary folder (%1)")
                            .arg(QString::fromLocal8Bit(std::strerror(errno))),
                        path);
    // lstat: a symlink planted under the shared temp folder must not be followed.
    struct stat st {};
    if (::lstat(native.constData(), &st) != 0 || !S_ISDIR(st.st_mode))
        throw FileError(QStringLiteral("Temporary folder is not a directory"), path);
    if (st.st_uid != ::geteuid())
        throw FileError(QStringLiteral("Temporary folder belongs to another user"), path);
    // Any group or other bit is refused: 0750 & 077 leaves 050, while 0700 leaves 0.
    if ((st.st_mode & 077) != 0)
        throw FileError(QStringLiteral("Temporary folder is open to other users"), path);
    return path;
}

QString dataDir()
{
    return ensureDir(envOr("KOVRA_DATADIR", QDir::homePath() + QStringLiteral("/.local/share/kovra")));
}

QString tempFile(const QString& name)
{
    if (name.isEmpty() || name == u"." || name == u".." || name.contains(u'/')
        || name.contains(u'\\') || name.contains(QChar(u'\0')))
        throw FileError(QStringLiteral("Not a plain file name"), name);
    return tempDir() + u'/' + name;
}

} // namespace kovra::core::paths
