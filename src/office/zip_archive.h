#pragma once
#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>

namespace kovra::office {

// The parts of a zip package (an .xlsx) we read or rewrite. Throws FileError
// naming the file for anything that is not a readable zip.
class ZipArchive
{
public:
    // Reads every entry into memory; workbooks are small.
    static ZipArchive read(const QString& path);

    bool contains(const QString& name) const { return m_entries.contains(name); }
    QByteArray entry(const QString& name) const;
    void setEntry(const QString& name, const QByteArray& data);
    void removeEntry(const QString& name);
    QStringList names() const { return m_order; }

    // Writes all entries to a new zip file, replacing it whole.
    void write(const QString& path) const;

private:
    QString m_source;
    QStringList m_order;
    QMap<QString, QByteArray> m_entries;
};

} // namespace kovra::office
