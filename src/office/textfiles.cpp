/*
 * Turns lists of text values into fixed-width or delimited records in a chosen code page, and
 * parses such data back into lists. On the way out a record is checked, laid out and encoded as
 * one line before it joins the writer's bytes, so a refused record adds nothing to the output. Two
 * writers keep the whole text in memory until save(), while the third passes its buffer to a
 * QSaveFile as it fills and needs commit() at the end. On the way in the whole input is decoded
 * first, then split into records, with line numbers kept for the errors.
 */
#include "office/textfiles.h"

#include "core/errors.h"

#include <QFile>
#include <QSaveFile>

namespace kovra::office {

namespace {

QByteArray lineEndBytes(LineEnd end)
{
    return end == LineEnd::CrLf ? QByteArrayLiteral("\r\n") : QByteArrayLiteral("\n");
}

// Falls back to the position, counted from 1, when the name is empty or the index lies past the
// names: index 2 without a name gives "field 3". The delimited reader can ask for such an index,
// since a malformed line may hold more fields than there are names.
QString fieldLabel(const QStringList& names, int index)
{
    if (index < names.size() && !names.at(index).isEmpty())
        return QStringLiteral("field \"%1\"").arg(names.at(index));
    return QStringLiteral("field %1").arg(index + 1);
}

// Covers 0x00 to 0x1F and 0x7F, so tab, CR and LF count as control characters too. Callers that
// allow one of these must test for it first.
bool isControl(QChar c)
{
    return c.unicode() < 0x20 || c.unicode() == 0x7f;
}

// Wraps the conversion error in one that names the record and the field, which the code page
// conversion itself knows nothing about.
QByteArray encodeField(const QString& value, core::Codepage codepage, int record, const QString& label)
{
    try {
        return core::toCodepage(value, codepage);
    } catch (const core::KovraError& e) {
        throw core::KovraError(QStringLiteral("Record %1, %2: \"%3\" cannot be written in this code page (%4)")
                                   .arg(record)
                                   .arg(label, value, e.text()));
    }
}

QByteArray readBytes(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw core::FileError(QStringLiteral("%1 cannot be read: %2").arg(path, file.errorString()));
    return file.readAll();
}

// Takes the data by value because the byte order mark is cut from it before conversion. The mark
// is looked for only in UTF-8; in another code page the same three bytes are ordinary text.
QString decode(QByteArray data, core::Codepage codepage, const QString& source)
{
    if (codepage == core::Codepage::Utf8 && data.startsWith("\xEF\xBB\xBF"))
        data.remove(0, 3);
    try {
        return core::fromCodepage(data, codepage);
    } catch (const core::EncodingError& e) {
        // Name the line, so the user can find the bad byte.
        const QString lossy = core::fromCodepage(data, codepage, true);
        const qsizetype bad = lossy.indexOf(QChar::ReplacementCharacter);
        const int line = bad < 0 ? 1 : int(QStringView(lossy).left(bad).count(QLatin1Char('\n'))) + 1;
        throw core::FileError(QStringLiteral("%1: line %2: not %3 text (%4)").arg(source).arg(line).arg(core::codepageName(codepage), e.text()));
    }
}

core::FileError lineError(const QString& source, int line, const QString& what)
{
    return core::FileError(QStringLiteral("%1: line %2: %3").arg(source).arg(line).arg(what));
}

// One record's line with its line end; `record` counts from 1 for messages.
// The line is encoded whole (plain ASCII directly); only a line the code
// page cannot carry is encoded field by field, to name the field.
QByteArray delimitedLine(const DelimitedFormat& format, const QStringList& values, int record)
{
    // A fieldCount of 0 turns this check off, and records may then differ in length.
    if (format.fieldCount > 0 && values.size() != format.fieldCount)
        throw core::KovraError(QStringLiteral("Record %1 has %2 values for %3 fields")
                                   .arg(record)
                                   .arg(values.size())
                                   .arg(format.fieldCount));
    const QChar quote = QLatin1Char('"');
    QString line;
    // Stays true only while the delimiter and every character of the values are below 0x80; one
    // character above that sends the whole line through the code page conversion.
    bool ascii = format.delimiter.unicode() < 0x80;
    QStringList texts;
    texts.reserve(values.size());
    for (int i = 0; i < values.size(); ++i) {
        const QString& value = values.at(i);
        bool needsQuotes = false;
        // The order of the tests matters: the delimiter and line breaks are caught before
        // isControl(), so a tab used as delimiter, or a CR or LF, asks for quotes instead of being
        // refused as a control character.
        for (QChar c : value) {
            const char16_t u = c.unicode();
            if (u >= 0x80) {
                ascii = false;
            } else if (c == format.delimiter || c == quote) {
                needsQuotes = true;
            } else if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
                needsQuotes = true;
            } else if (isControl(c)) {
                throw core::KovraError(QStringLiteral("Record %1, %2: control characters cannot be written")
                                           .arg(record)
                                           .arg(fieldLabel(format.fieldNames, i)));
            }
        }
        if (needsQuotes && !format.quoting)
            throw core::KovraError(QStringLiteral("Record %1, %2: \"%3\" holds a separator, quote or line break this file cannot carry")
                                       .arg(record)
                                       .arg(fieldLabel(format.fieldNames, i), value));
        if (i > 0)
            line += format.delimiter;
        if (needsQuotes) {
            // Inner quotes are doubled before the outer ones are added: a"b becomes "a""b", which
            // readDelimited() turns back into a"b.
            const QString quoted = quote + QString(value).replace(quote, QStringLiteral("\"\"")) + quote;
            line += quoted;
            texts << quoted;
        } else {
            line += value;
            texts << value;
        }
    }
    QByteArray bytes;
    if (ascii) {
        bytes = line.toLatin1();
    } else {
        try {
            bytes = core::toCodepage(line, format.codepage);
        } catch (const core::KovraError&) {
            // Runs only to find the culprit: encodeField() throws at the first value that cannot
            // be encoded, with its record and field. If every value passes alone, the original
            // error is thrown on.
            for (int i = 0; i < texts.size(); ++i)
                encodeField(texts.at(i), format.codepage, record, fieldLabel(format.fieldNames, i));
            throw;
        }
    }
    return bytes + lineEndBytes(format.lineEnd);
}

} // namespace

void saveBytes(const QString& path, const QByteArray& bytes)
{
    QSaveFile file(path);
    // The steps run in order and stop at the first failure. Without a successful commit() the
    // QSaveFile drops its temporary file, so an existing file at the path keeps its content.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw core::FileError(QStringLiteral("%1 cannot be written: %2").arg(path, file.errorString()));
}

// Counts characters, not bytes; the reader compares it with the length of a decoded line, so it
// also holds for code pages with several bytes to a character.
int FixedWidthFormat::recordWidth() const
{
    int width = 0;
    for (const FixedField& field : fields)
        width += field.width;
    return width;
}

FixedWidthWriter::FixedWidthWriter(FixedWidthFormat format) : m_format(std::move(format)) {}

void FixedWidthWriter::writeRecord(const QStringList& values)
{
    // Numbered from 1 for messages. The counter itself moves only after the record is accepted, so
    // a refused record's number is used again by the next one.
    const int record = m_records + 1;
    if (values.size() != m_format.fields.size())
        throw core::KovraError(QStringLiteral("Record %1 has %2 values for %3 fields")
                                   .arg(record)
                                   .arg(values.size())
                                   .arg(m_format.fields.size()));
    QByteArray line;
    for (int i = 0; i < values.size(); ++i) {
        const FixedField& field = m_format.fields.at(i);
        QString value = values.at(i);
        // Checked before padding. CR and LF are refused here as well, since a line break inside a
        // value would split the record in two.
        for (QChar c : value) {
            if (isControl(c))
                throw core::KovraError(QStringLiteral("Record %1, field \"%2\": control characters cannot be written")
                                           .arg(record)
                                           .arg(field.name));
        }
        if (value.size() > field.width) {
            if (!field.cuttable)
                throw core::KovraError(QStringLiteral("Record %1, field \"%2\": \"%3\" is longer than %4 characters")
                                           .arg(record)
                                           .arg(field.name, value)
                                           .arg(field.width));
            // Keeps the first field.width characters and drops the end, whatever the alignment.
            value.truncate(field.width);
        }
        // Fills the value to the exact width, which keeps the later fields at their positions: "7"
        // in a right-aligned field of width 5 padded with '0' becomes "00007".
        value = field.align == FixedField::Align::Left ? value.leftJustified(field.width, field.pad)
                                                        : value.rightJustified(field.width, field.pad);
        // Encoded field by field, not as a whole line, so that an error can name the field. The
        // bytes gather in a local line and reach m_bytes only when all fields have passed.
        line += encodeField(value, m_format.codepage, record, QStringLiteral("field \"%1\"").arg(field.name));
    }
    m_bytes += line + lineEndBytes(m_format.lineEnd);
    ++m_records;
}

void FixedWidthWriter::save(const QString& path) const
{
    saveBytes(path, m_bytes);
}

DelimitedWriter::DelimitedWriter(DelimitedFormat format) : m_format(std::move(format)) {}

void DelimitedWriter::writeRecord(const QStringList& values)
{
    m_bytes += delimitedLine(m_format, values, m_records + 1);
    ++m_records;
}

void DelimitedWriter::save(const QString& path) const
{
    saveBytes(path, m_bytes);
}

// Opens the output at once, so a path that cannot be written fails here and not after records have
// been produced.
DelimitedFileWriter::DelimitedFileWriter(const QString& path, DelimitedFormat format)
    : m_format(std::move(format)), m_file(std::make_unique<QSaveFile>(path)), m_path(path)
{
    if (!m_file->open(QIODevice::WriteOnly))
        throw core::FileError(QStringLiteral("%1 cannot be written: %2").arg(path, m_file->errorString()));
}

// Defined here because the header only forward-declares QSaveFile, and unique_ptr needs the
// complete type to delete it. Destroying an uncommitted QSaveFile discards what was written.
DelimitedFileWriter::~DelimitedFileWriter() = default;

void DelimitedFileWriter::writeRecord(const QStringList& values)
{
    m_buffer += delimitedLine(m_format, values, m_records + 1);
    ++m_records;
    // Written out once 65536 bytes have gathered, which saves a file write per record. The buffer
    // can pass that mark by part of the last line.
    if (m_buffer.size() >= 1 << 16)
        flush();
}

void DelimitedFileWriter::writeEncodedLine(QByteArrayView line)
{
    const int record = m_records + 1;
    // A line has one field more than it has delimiters: a;b;c holds two and counts as three, and
    // an empty line counts as one. Quotes are not interpreted, so a delimiter between quotes would
    // be counted as well.
    int fields = 1;
    for (char c : line) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7f)
            throw core::KovraError(QStringLiteral("Record %1: control characters cannot be written").arg(record));
        if (c == m_format.delimiter.unicode())
            ++fields;
    }
    if (m_format.fieldCount > 0 && fields != m_format.fieldCount)
        throw core::KovraError(QStringLiteral("Record %1 has %2 values for %3 fields").arg(record).arg(fields).arg(m_format.fieldCount));
    m_buffer += line;
    m_buffer += lineEndBytes(m_format.lineEnd);
    ++m_records;
    if (m_buffer.size() >= 1 << 16)
        flush();
}

// An empty buffer is harmless: zero bytes written equals its size. The buffer is cleared only
// after all of it was accepted.
void DelimitedFileWriter::flush()
{
    if (m_file->write(m_buffer) != m_buffer.size())
        throw core::FileError(QStringLiteral("%1 cannot be written: %2").arg(m_path, m_file->errorString()));
    m_buffer.clear();
}

void DelimitedFileWriter::commit()
{
    // The buffer usually still holds the last records, and they must reach the temporary file
    // before it replaces the target.
    flush();
    if (!m_file->commit())
        throw core::FileError(QStringLiteral("%1 cannot be written: %2").arg(m_path, m_file->errorString()));
}

QList<QStringList> readFixedWidth(const QByteArray& data, const FixedWidthFormat& format, const QString& sourceName)
{
    QStringList lines = decode(data, format.codepage, sourceName).split(QLatin1Char('\n'));
    // A last line end leaves an empty string after split(), which would otherwise fail the width
    // check. Lines of spaces alone at the end are dropped as well; blank lines further up stay and
    // must be skipped by skipLine or match the width.
    while (!lines.isEmpty() && lines.last().trimmed().isEmpty())
        lines.removeLast();
    const int width = format.recordWidth();
    QList<QStringList> records;
    for (int n = 0; n < lines.size(); ++n) {
        QString line = lines.at(n);
        // The split is at LF only, so a CR LF file leaves a CR here that would make each line one
        // character too wide.
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        // Asked before the width check, so records of another length can be passed over. Skipped
        // lines still count in n, which keeps line numbers in errors true to the source.
        if (format.skipLine && format.skipLine(line))
            continue;
        if (line.size() != width)
            throw lineError(sourceName, n + 1, QStringLiteral("record is %1 characters wide, expected %2").arg(line.size()).arg(width));
        QStringList values;
        int at = 0;
        for (const FixedField& field : format.fields) {
            QString value = line.mid(at, field.width);
            at += field.width;
            // Space padding is trimmed on both sides whatever the alignment, so spaces at the
            // edges of a value do not survive a round trip.
            if (field.pad == QLatin1Char(' ')) {
                value = value.trimmed();
            } else if (field.align == FixedField::Align::Right) {
                // Leaves the last character even if it is the pad, so a zero-padded "00000" reads
                // as "0" and not as empty; "00120" reads as "120".
                while (value.size() > 1 && value.startsWith(field.pad))
                    value.remove(0, 1);
            } else {
                // Left-aligned values lose all pad characters at the end, and a field of nothing
                // but padding reads as empty.
                while (value.endsWith(field.pad))
                    value.chop(1);
            }
            values << value;
        }
        records << values;
    }
    return records;
}

QList<QStringList> readFixedWidthFile(const QString& path, const FixedWidthFormat& format)
{
    return readFixedWidth(readBytes(path), format, path);
}

// Walks the text once, character by character, with quoted and wasQuoted as its state. For
// example, a;"x;y" with quoting on gives the two values a and x;y, because the delimiter between
// the quotes is taken as text.
QList<QStringList> readDelimited(const QByteArray& data, const DelimitedFormat& format, const QString& sourceName)
{
    const QString text = decode(data, format.codepage, sourceName);
    const QChar quote = QLatin1Char('"');
    QList<QStringList> records;
    QStringList record;
    QString value;
    int line = 1;
    // Where the current record began. It falls behind line when a quoted value spans several
    // lines, and errors about the whole record use it.
    int recordLine = 1;
    bool quoted = false;     // inside a quoted value
    bool wasQuoted = false;  // the current value was quoted and has closed

    auto endRecord = [&]() {
        record << value;
        value.clear();
        wasQuoted = false;
        // A blank line arrives as one empty value. It is dropped before the field count is
        // checked, so blank lines are passed over anywhere in the text.
        const bool blank = record.size() == 1 && record.first().isEmpty();
        if (!blank) {
            if (format.fieldCount > 0 && record.size() != format.fieldCount)
                throw lineError(sourceName, recordLine, QStringLiteral("%1 fields, expected %2").arg(record.size()).arg(format.fieldCount));
            records << record;
        }
        record.clear();
    };

    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (quoted) {
            if (c == quote) {
                // Two quotes in a row inside a quoted value stand for one; the second is skipped
                // so that it does not close the value.
                if (i + 1 < text.size() && text.at(i + 1) == quote) {
                    value += quote;
                    ++i;
                } else {
                    quoted = false;
                    wasQuoted = true;
                }
            } else {
                // Only LF is counted, so a CR LF inside a quoted value adds one line. Both
                // characters stay in the value.
                if (c == QLatin1Char('\n'))
                    ++line;
                value += c;
            }
            continue;
        }
        // Tested before wasQuoted, as are the line breaks below: after a closing quote only these,
        // or the end of the text, may follow.
        if (c == format.delimiter) {
            record << value;
            value.clear();
            wasQuoted = false;
        } else if (c == QLatin1Char('\n') || c == QLatin1Char('\r')) {
            // CR LF is taken as one break, so it neither ends a second record nor counts twice. A
            // CR alone also ends the record.
            if (c == QLatin1Char('\r') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n'))
                ++i;
            endRecord();
            ++line;
            recordLine = line;
        } else if (wasQuoted) {
            throw lineError(sourceName, line, QStringLiteral("text after a closing quote in %1").arg(fieldLabel(format.fieldNames, int(record.size()))));
        } else if (c == quote && format.quoting) {
            // A quote opens a quoted value only as its first character. With quoting off this
            // branch is not reached, and quotes are kept as plain text.
            if (!value.isEmpty())
                throw lineError(sourceName, line, QStringLiteral("quote inside an unquoted value in %1").arg(fieldLabel(format.fieldNames, int(record.size()))));
            quoted = true;
        } else {
            value += c;
        }
    }
    // Reports the line where the record starts, because an unclosed quote swallows everything
    // after it and line would point to the end of the text.
    if (quoted)
        throw lineError(sourceName, recordLine, QStringLiteral("quoted value is not closed"));
    // Takes in a last record that has no line end. After a final line end all three conditions are
    // false, so no extra record appears; wasQuoted covers a text that ends in an empty quoted
    // value.
    if (!value.isEmpty() || !record.isEmpty() || wasQuoted)
        endRecord();
    return records;
}

QList<QStringList> readDelimitedFile(const QString& path, const DelimitedFormat& format)
{
    return readDelimited(readBytes(path), format, path);
}

} // namespace kovra::office
