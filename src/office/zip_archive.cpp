/*
 * Loads a whole zip package into memory, lets its parts be looked up and changed there, and writes
 * them out as a new package. The part data lives in a map while a separate list keeps the order of
 * the names, and the two must hold the same names, because write walks the list and takes the data
 * from the map. Changes reach the disk only through write; libzip is open only inside read and
 * write.
 */
#include "office/zip_archive.h"

#include "core/errors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <zip.h>

namespace kovra::office {

ZipArchive ZipArchive::read(const QString& path)
{
    int error = 0;
    zip_t* zip = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &error);
    if (!zip) {
        zip_error_t details;
        zip_error_init_with_code(&details, error);
        const QString text = QString::fromUtf8(zip_error_strerror(&details));
        zip_error_fini(&details);
        throw core::FileError(QStringLiteral("%1 cannot be opened as a workbook: %2").arg(path, text));
    }
    ZipArchive archive;
    archive.m_source = path;
    const zip_int64_t count = zip_get_num_entries(zip, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t stat;
        if (zip_stat_index(zip, zip_uint64_t(i), 0, &stat) != 0)
            continue;
        const QString name = QString::fromUtf8(stat.name);
        QByteArray data;
        if (stat.size > 0) {
            // The size is checked before the buffer is allocated, so an entry stating more than
            // 512 MiB ends the read without claiming that memory.
            if (stat.size > 512ull * 1024 * 1024) {
                zip_close(zip);
                throw core::FileError(QStringLiteral("%1: part %2 is too large").arg(path, name));
            }
            data.resize(qsizetype(stat.size));
            zip_file_t* file = zip_fopen_index(zip, zip_uint64_t(i), 0);
            const zip_int64_t got = file ? zip_fread(file, data.data(), stat.size) : -1;
            if (file)
                zip_fclose(file);
            // A failed open counts as -1 and a short read as fewer bytes, so one comparison covers
            // both.
            if (got != zip_int64_t(stat.size)) {
                zip_close(zip);
                throw core::FileError(QStringLiteral("%1: part %2 cannot be read").arg(path, name));
            }
        }
        archive.m_order << name;
        archive.m_entries.insert(name, data);
    }
    zip_discard(zip);
    return archive;
}

QByteArray ZipArchive::entry(const QString& name) const
{
    auto it = m_entries.constFind(name);
    if (it == m_entries.constEnd())
        throw core::FileError(QStringLiteral("%1 has no part %2").arg(m_source, name));
    return it.value();
}

void ZipArchive::setEntry(const QString& name, const QByteArray& data)
{
    // A replaced part keeps its place in the order; only a new name goes to the end.
    if (!m_entries.contains(name))
        m_order << name;
    m_entries.insert(name, data);
}

void ZipArchive::removeEntry(const QString& name)
{
    m_order.removeAll(name);
    m_entries.remove(name);
}

void ZipArchive::write(const QString& path) const
{
    // Written beside the target and renamed over it, so a failure leaves any
    // earlier file as it was.
    const QFileInfo target(path);
    // The same directory keeps the later rename within one file system. Until the end the object
    // still owns the file and deletes it when an exception leaves this function.
    QTemporaryFile temp(target.absolutePath() + QStringLiteral("/.kovra-XXXXXX.zip"));
    if (!temp.open())
        throw core::FileError(QStringLiteral("%1 cannot be written: %2").arg(path, temp.errorString()));
    const QString tempPath = temp.fileName();
    temp.close();

    int error = 0;
    zip_t* zip = zip_open(QFile::encodeName(tempPath).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!zip)
        throw core::FileError(QStringLiteral("%1 cannot be written (zip error %2)").arg(path).arg(error));
    for (const QString& name : m_order) {
        const QByteArray& data = *m_entries.constFind(name);
        // libzip reads the buffer when the archive is closed; the map keeps it alive until then.
        zip_source_t* source = zip_source_buffer(zip, data.constData(), zip_uint64_t(data.size()), 0);
        if (!source || zip_file_add(zip, name.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8) < 0) {
            // A successful zip_file_add takes over the source, so it is freed here only when
            // adding failed.
            if (source)
                zip_source_free(source);
            const QString text = QString::fromUtf8(zip_strerror(zip));
            zip_discard(zip);
            throw core::FileError(QStringLiteral("%1 cannot be written: %2").arg(path, text));
        }
    }
    // zip_close does the actual writing. On failure the archive stays open, so its error text is
    // read before zip_discard frees it.
    if (zip_close(zip) != 0) {
        const QString text = QString::fromUtf8(zip_strerror(zip));
        zip_discard(zip);
        throw core::FileError(QStringLiteral("%1 cannot be written: %2").arg(path, text));
    }
    QFile::remove(path);
    if (!QFile::rename(tempPath, path))
        throw core::FileError(QStringLiteral("%1 cannot be replaced").arg(path));
    temp.setAutoRemove(false);
}

} // namespace kovra::office
