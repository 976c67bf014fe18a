#pragma once
// The statement folder that the import reads, and the day's statement files
// taken over from the Downloads folder. Names come from directory listings
// and are only ever used as plain file names inside their folder: a name
// with a path separator or "." / ".." is refused, and nothing here starts a
// program or a shell.

#include <QDate>
#include <QString>
#include <QStringList>

namespace kovra::money {

class StatementFolder {
public:
    explicit StatementFolder(QString folder);
    const QString& path() const { return m_folder; }

    // Makes the folder with its parents when it is missing; false when it
    // cannot be made.
    bool ensure() const;
    // Names of the folder's files, by name.
    QStringList files() const;
    // Deletes every file of the folder; the names that could not be deleted.
    QStringList clear() const;
    // Deletes one file of the folder; false when it could not be deleted
    // or the name is no plain file name.
    bool remove(const QString& name) const;
    // The text of one file of the folder for the viewer (UTF-8 when it is
    // valid UTF-8, else the Cyrillic code page), at most `limit` bytes.
    QString text(const QString& name, qint64 limit = 1 << 20) const;
    // Copies `names` of folder `from` into this folder, replacing files of
    // the same name; the names that could not be copied.
    QStringList copyFrom(const QString& from, const QStringList& names) const;

    // The Downloads folder: the setting `folders.downloads`, else the
    // desktop's downloads folder.
    static QString downloadsFolder();
    // The statement files of `folder` last written on `day`: "*.300",
    // "*.txt", "*.xls" (".xlsx" too, read alike) and "*.dat", in that order,
    // each pattern's by name.
    static QStringList filesOfDay(const QString& folder, const QDate& day);
    static bool isPlainName(const QString& name);

private:
    QString m_folder;
};

} // namespace kovra::money
