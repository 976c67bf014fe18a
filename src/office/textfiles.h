#pragma once
#include "core/codepage.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QSaveFile;

namespace kovra::office {

enum class LineEnd { CrLf, Lf };

// One field of a fixed-width record.
struct FixedField
{
    enum class Align { Left, Right };
    QString name;
    int width = 0;
    Align align = Align::Left;
    QChar pad = QLatin1Char(' ');
    bool cuttable = false; // a longer value is cut instead of refused
};

struct FixedWidthFormat
{
    QList<FixedField> fields;
    core::Codepage codepage = core::Codepage::Cp1251;
    LineEnd lineEnd = LineEnd::CrLf;
    // Lines the reader passes over (blank lines, records of another kind in
    // a file of several), asked of each line in order but the blank last
    // ones; unset: none.
    std::function<bool(const QString& line)> skipLine;
    int recordWidth() const;
};

struct DelimitedFormat
{
    QChar delimiter = QLatin1Char(';');
    core::Codepage codepage = core::Codepage::Cp1251;
    LineEnd lineEnd = LineEnd::CrLf;
    // With quoting, values holding the delimiter, quotes or line breaks are
    // written in double quotes; without it they are refused.
    bool quoting = false;
    // Names used in messages; with fieldCount > 0 every record must have
    // exactly that many fields.
    QStringList fieldNames;
    int fieldCount = 0;
};

// Builds a text file record by record and writes it whole (or not at all).
// Every refusal is a KovraError naming the record and the field.
class FixedWidthWriter
{
public:
    explicit FixedWidthWriter(FixedWidthFormat format);
    void writeRecord(const QStringList& values);
    QByteArray bytes() const { return m_bytes; }
    void save(const QString& path) const;

private:
    FixedWidthFormat m_format;
    QByteArray m_bytes;
    int m_records = 0;
};

class DelimitedWriter
{
public:
    explicit DelimitedWriter(DelimitedFormat format);
    void writeRecord(const QStringList& values);
    QByteArray bytes() const { return m_bytes; }
    void save(const QString& path) const;

private:
    DelimitedFormat m_format;
    QByteArray m_bytes;
    int m_records = 0;
};

// The same records written into `path` as they come, in constant memory: the
// text goes to a temporary file beside it, which takes the file's place at
// commit(). Dropped without commit(), the old file stays as it was. Refusals
// are DelimitedWriter's; a write that fails is a FileError.
class DelimitedFileWriter
{
public:
    DelimitedFileWriter(const QString& path, DelimitedFormat format);
    ~DelimitedFileWriter();
    DelimitedFileWriter(const DelimitedFileWriter&) = delete;
    DelimitedFileWriter& operator=(const DelimitedFileWriter&) = delete;
    void writeRecord(const QStringList& values);
    // A record its writer has already joined with the delimiter and encoded
    // in the file's code page, its values made fit (no delimiter, quote or
    // line break inside one): only control bytes and the field count are
    // checked. For long files whose lines are built without text values.
    void writeEncodedLine(QByteArrayView line);
    void commit();
    int records() const { return m_records; }

private:
    void flush();

    DelimitedFormat m_format;
    std::unique_ptr<QSaveFile> m_file;
    QString m_path;
    QByteArray m_buffer;
    int m_records = 0;
};

// Writes `bytes` to `path` whole or not at all (FileError).
void saveBytes(const QString& path, const QByteArray& bytes);

// Readers return every record or throw FileError naming the source and the
// line; nothing of a malformed file is returned. Fixed-width values come
// without their padding. Either line end is accepted; blank last lines are
// ignored, and a UTF-8 byte order mark is skipped.
QList<QStringList> readFixedWidth(const QByteArray& data, const FixedWidthFormat& format, const QString& sourceName);
QList<QStringList> readFixedWidthFile(const QString& path, const FixedWidthFormat& format);
QList<QStringList> readDelimited(const QByteArray& data, const DelimitedFormat& format, const QString& sourceName);
QList<QStringList> readDelimitedFile(const QString& path, const DelimitedFormat& format);

} // namespace kovra::office
