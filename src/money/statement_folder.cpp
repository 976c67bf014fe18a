/*
 * Lists, shows, deletes and copies in the files of one folder, and picks a day's statement files
 * from another. The methods that take file names test them with isPlainName before a file is
 * touched, and report failure by returning names, false or empty text. No listing is kept, so a
 * call sees the disk as it is then.
 */
#include "money/statement_folder.h"

#include "core/codepage.h"
#include "core/settings.h"
#include "money/statement_import.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStringDecoder>

namespace kovra::money {

StatementFolder::StatementFolder(QString folder) : m_folder(std::move(folder)) {}

bool StatementFolder::isPlainName(const QString& name)
{
    // filePath would let "../a" climb out of the folder; the backslash is refused too, as Windows
    // takes it for a separator.
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") && !name.contains(u'/')
        && !name.contains(u'\\') && !name.contains(QChar(0));
}

bool StatementFolder::ensure() const { return QDir().mkpath(m_folder); }

QStringList StatementFolder::files() const
{
    return QDir(m_folder).entryList(QDir::Files | QDir::Hidden, QDir::Name | QDir::IgnoreCase);
}

QStringList StatementFolder::clear() const
{
    QStringList failed;
    for (const QString& name : files())
        if (!remove(name))
            failed << name;
    return failed;
}

bool StatementFolder::remove(const QString& name) const
{
    if (!isPlainName(name))
        return false;
    // isFile looks through a link to its target, so isSymLink is asked as well: a link whose
    // target is gone can still be deleted.
    const QFileInfo info(QDir(m_folder).filePath(name));
    // Only a file of the folder itself; a link is removed, never followed.
    if (!info.isFile() && !info.isSymLink())
        return false;
    return QFile::remove(info.filePath());
}

QString StatementFolder::text(const QString& name, qint64 limit) const
{
    if (!isPlainName(name))
        return {};
    QFile f(QDir(m_folder).filePath(name));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = f.read(limit);
    QStringDecoder utf8(QStringDecoder::Utf8);
    // The decoding happens as the QString is made, so hasError counts only after this line. A
    // character cut in two by `limit` is held back and is no error.
    const QString text = utf8.decode(bytes);
    if (!utf8.hasError())
        return text;
    return core::fromCodepage(bytes, core::Codepage::Cp1251, true);
}

QStringList StatementFolder::copyFrom(const QString& from, const QStringList& names) const
{
    QStringList failed;
    for (const QString& name : names) {
        const QString source = QDir(from).filePath(name);
        const QString target = QDir(m_folder).filePath(name);
        if (!isPlainName(name) || !QFileInfo(source).isFile()) {
            failed << name;
            continue;
        }
        // QFile::copy does not overwrite, so an older file of the name has to go first.
        if (QFileInfo::exists(target) && !QFile::remove(target)) {
            failed << name;
            continue;
        }
        if (!QFile::copy(source, target))
            failed << name;
    }
    return failed;
}

QString StatementFolder::downloadsFolder()
{
    const QString set = core::Settings::instance().value(QStringLiteral("folders.downloads")).trimmed();
    return set.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::DownloadLocation) : set;
}

QStringList StatementFolder::filesOfDay(const QString& folder, const QDate& day)
{
    const QFileInfoList entries = QDir(folder).entryInfoList(QDir::Files, QDir::Name | QDir::IgnoreCase);
    QStringList out;
    // The patterns form the outer loop, so b.300 comes before a.txt.
    for (const char* pattern : {"*.300", "*.txt", "*.xls", "*.dat"})
        for (const QFileInfo& f : entries)
            if (f.lastModified().date() == day && matchesPattern(f.fileName(), QString::fromLatin1(pattern))
                && !out.contains(f.fileName()))
                out << f.fileName();
    return out;
}

} // namespace kovra::money
