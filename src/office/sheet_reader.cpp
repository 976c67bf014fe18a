/*
 * Loads a whole .xlsx, .xls or delimited text file into sparse grids in memory and reads cells
 * from them as text, numbers, amounts or dates. open() picks the loader by the file's first bytes;
 * each loader passes its cells through Grid::set, which drops empty ones, so a missing key means
 * an empty cell. Callers count sheets, rows and columns from 1. The reading methods work on the
 * sheet last chosen with selectSheet and convert the stored value at each call. Content that does
 * not convert throws a FileError naming the cell.
 */
#include "office/sheet_reader.h"

#include "core/errors.h"
#include "office/compound_file.h"
#include "office/xlsx_parts.h"
#include "office/zip_archive.h"

#include <QFile>
#include <QFileInfo>
#include <QXmlStreamReader>

#include <freexl.h>

#include <cmath>

namespace kovra::office {

namespace {

// Row in the upper 32 bits and column in the lower, so no two positions share a key: row 2, column
// 3 gives 2 * 4294967296 + 3 = 8589934595.
quint64 key(int row, int col)
{
    return (quint64(row) << 32) | quint32(col);
}

QString readText(QXmlStreamReader& xml)
{
    // Text of <si> or <is>: plain <t>, or the <t> of each rich-text run;
    // phonetic hints (<rPh>) are not part of the value.
    QString text;
    const QString end = xml.name().toString();
    int phonetic = 0;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            if (xml.name() == QLatin1String("rPh"))
                ++phonetic;
            else if (xml.name() == QLatin1String("t") && phonetic == 0)
                text += xml.readElementText();
        } else if (xml.isEndElement()) {
            if (xml.name() == QLatin1String("rPh"))
                --phonetic;
            else if (xml.name() == end)
                break;
        }
    }
    return text;
}

// QXmlStreamReader reports atEnd() on malformed input just as at the end of the document. Each
// reading loop must be followed by this check, or a damaged part would pass for a short one.
void failOn(const QXmlStreamReader& xml, const QString& source, const QString& part)
{
    if (xml.hasError())
        throw core::FileError(QStringLiteral("%1: %2, line %3: %4").arg(source, part).arg(xml.lineNumber()).arg(xml.errorString()));
}

// A file shorter than the signature simply does not match, so open() sends an empty file to the
// text loader.
bool looksLike(const QString& path, const QByteArray& magic)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw core::FileError(QStringLiteral("%1 cannot be read: %2").arg(path, file.errorString()));
    return file.read(magic.size()) == magic;
}

} // namespace

// rows and columns grow only with stored values, so they give the last row and column that have
// content, not the size a file declares; cells with formatting alone do not count. A second value
// for the same position replaces the first, while an empty one leaves it in place.
void SheetReader::Grid::set(int row, int col, const QVariant& value)
{
    if (!value.isValid() || (value.typeId() == QMetaType::QString && value.toString().isEmpty()))
        return;
    cells.insert(key(row, col), value);
    rows = std::max(rows, row);
    columns = std::max(columns, col);
}

DelimitedFormat SheetReader::defaultTextFormat()
{
    DelimitedFormat format;
    format.delimiter = QLatin1Char(';');
    format.codepage = core::Codepage::Cp1251;
    format.quoting = true;
    return format;
}

// The extension plays no part: a delimited text saved under an .xls name still reaches fromText.
SheetReader SheetReader::open(const QString& path, const DelimitedFormat& textFormat)
{
    if (looksLike(path, QByteArrayLiteral("PK\x03\x04")))
        return fromXlsx(path);
    if (looksLike(path, QByteArrayLiteral("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1")))
        return fromXls(path);
    return fromText(path, textFormat);
}

// Collects what cells refer to before reading any sheet: the date base, the shared texts and the
// date styles. Cells point into the last two by index, so those lists must keep the order and full
// length of the file's own, empty texts included.
SheetReader SheetReader::fromXlsx(const QString& path)
{
    const ZipArchive zip = ZipArchive::read(path);
    SheetReader reader;
    reader.m_path = path;

    bool base1904 = false;
    {
        const QString book = xlsx::workbookPath(zip);
        QXmlStreamReader xml(zip.entry(book));
        while (!xml.atEnd()) {
            xml.readNext();
            if (xml.isStartElement() && xml.name() == QLatin1String("workbookPr")) {
                const auto v = xml.attributes().value(QLatin1String("date1904"));
                base1904 = v == QLatin1String("1") || v == QLatin1String("true");
            }
        }
        failOn(xml, path, book);
    }

    QStringList shared;
    if (zip.contains(QStringLiteral("xl/sharedStrings.xml"))) {
        QXmlStreamReader xml(zip.entry(QStringLiteral("xl/sharedStrings.xml")));
        while (!xml.atEnd()) {
            xml.readNext();
            if (xml.isStartElement() && xml.name() == QLatin1String("si"))
                shared << readText(xml);
        }
        failOn(xml, path, QStringLiteral("xl/sharedStrings.xml"));
    }

    // Which cell styles show dates.
    QList<bool> dateStyles;
    if (zip.contains(QStringLiteral("xl/styles.xml"))) {
        QHash<int, QString> custom;
        QXmlStreamReader xml(zip.entry(QStringLiteral("xl/styles.xml")));
        // A cell's s attribute indexes the xf elements inside cellXfs only. cellStyleXfs has xf
        // elements of its own, and counting those would shift every index.
        bool inCellXfs = false;
        while (!xml.atEnd()) {
            xml.readNext();
            if (xml.isStartElement()) {
                if (xml.name() == QLatin1String("numFmt"))
                    custom.insert(xml.attributes().value(QLatin1String("numFmtId")).toInt(),
                                  xml.attributes().value(QLatin1String("formatCode")).toString());
                else if (xml.name() == QLatin1String("cellXfs"))
                    inCellXfs = true;
                else if (inCellXfs && xml.name() == QLatin1String("xf")) {
                    const int id = xml.attributes().value(QLatin1String("numFmtId")).toInt();
                    // A format defined in the workbook is judged by its code, with -1 in place of
                    // the id; otherwise the id decides.
                    dateStyles << xlsx::isDateFormat(custom.contains(id) ? -1 : id, custom.value(id));
                }
            } else if (xml.isEndElement() && xml.name() == QLatin1String("cellXfs")) {
                inCellXfs = false;
            }
        }
        failOn(xml, path, QStringLiteral("xl/styles.xml"));
    }

    for (const xlsx::SheetPart& part : xlsx::sheetParts(zip, path)) {
        Grid grid;
        grid.name = part.name;
        QXmlStreamReader xml(zip.entry(part.path));
        int row = 0;
        int col = 0;
        while (!xml.atEnd()) {
            xml.readNext();
            if (!xml.isStartElement())
                continue;
            if (xml.name() == QLatin1String("row")) {
                // The r attribute may be left out: such a row follows the one before it, so after
                // row 5 comes 6, and the first row is 1.
                const auto r = xml.attributes().value(QLatin1String("r"));
                bool ok = true;
                row = r.isEmpty() ? row + 1 : r.toInt(&ok);
                if (!ok || row < 1 || row > xlsx::kMaxRows)
                    throw core::FileError(QStringLiteral("%1: sheet \"%2\" has a row numbered \"%3\"")
                                              .arg(path, part.name, r.isEmpty() ? QString::number(row) : r.toString()));
                col = 0;
            } else if (xml.name() == QLatin1String("c")) {
                const QXmlStreamAttributes attrs = xml.attributes();
                int refRow = 0;
                int refCol = 0;
                const auto ref = attrs.value(QLatin1String("r"));
                // A cell's own reference overrides the running position and also moves it: after
                // C5, a cell without a reference lands in D5.
                if (xlsx::parseCellRef(ref, refRow, refCol)) {
                    row = refRow;
                    col = refCol;
                } else if (!ref.isEmpty()) {
                    throw core::FileError(QStringLiteral("%1: sheet \"%2\" has a cell at \"%3\"").arg(path, part.name, ref.toString()));
                } else if (++col > xlsx::kMaxColumns) {
                    throw core::FileError(QStringLiteral("%1: sheet \"%2\", row %3 goes past the last column").arg(path, part.name).arg(row));
                }
                const QString type = attrs.value(QLatin1String("t")).toString();
                const int style = attrs.value(QLatin1String("s")).toInt();
                QString raw;
                QString inline_;
                bool hasInline = false;
                // Reads to the end of the cell. Other children, such as a formula, are skipped
                // whole, so a formula cell yields its stored result.
                while (!xml.atEnd()) {
                    xml.readNext();
                    if (xml.isStartElement() && xml.name() == QLatin1String("v"))
                        raw = xml.readElementText();
                    else if (xml.isStartElement() && xml.name() == QLatin1String("is")) {
                        inline_ = readText(xml);
                        hasInline = true;
                    } else if (xml.isStartElement())
                        xml.skipCurrentElement();
                    else if (xml.isEndElement() && xml.name() == QLatin1String("c"))
                        break;
                }
                QVariant value;
                if (type == QLatin1String("s")) {
                    // raw is an index into the shared texts, counted from 0: with 3 texts, 0 to 2
                    // are accepted and 3 throws. A missing or non-numeric index throws as well.
                    bool ok = false;
                    const int index = raw.toInt(&ok);
                    if (!ok || index < 0 || index >= shared.size())
                        throw core::FileError(QStringLiteral("%1: sheet \"%2\", cell %3 points to a missing text")
                                                  .arg(path, part.name, xlsx::cellRef(row, col)));
                    value = shared.at(index);
                } else if (type == QLatin1String("inlineStr")) {
                    value = hasInline ? inline_ : raw;
                } else if (type == QLatin1String("str") || type == QLatin1String("e")) {
                    value = raw;
                } else if (type == QLatin1String("b")) {
                    if (!raw.isEmpty())
                        value = raw.trimmed() == QLatin1String("1");
                } else if (type == QLatin1String("d")) {
                    const QDateTime when = QDateTime::fromString(raw, Qt::ISODate);
                    value = when.time() == QTime(0, 0) ? QVariant(when.date()) : QVariant(when);
                } else if (!raw.isEmpty()) {
                    // Dates are usually stored as plain numbers, and only the cell's style tells
                    // the two apart. A style number outside the list counts as no date.
                    bool ok = false;
                    const double number = raw.toDouble(&ok);
                    if (!ok)
                        throw core::FileError(QStringLiteral("%1: sheet \"%2\", cell %3 holds \"%4\" where a number belongs")
                                                  .arg(path, part.name, xlsx::cellRef(row, col), raw));
                    // A number no date can show stays a number.
                    const QVariant date = style >= 0 && style < dateStyles.size() && dateStyles.at(style) ? xlsx::fromSerial(number, base1904)
                                                                                                          : QVariant();
                    value = date.isValid() ? date : QVariant(number);
                }
                // A cell without a reference ahead of the first row still has row 0; it has no
                // position and is left out.
                if (row > 0 && col > 0)
                    grid.set(row, col, value);
            }
        }
        failOn(xml, path, part.path);
        reader.m_sheets << grid;
    }
    if (reader.m_sheets.isEmpty())
        throw core::FileError(QStringLiteral("%1 has no worksheets").arg(path));
    return reader;
}

// Walks each sheet cell by cell through FreeXL and maps its cell types to Qt values. FreeXL counts
// rows and columns from 0 and the grid from 1, hence the + 1 at each hand-over.
SheetReader SheetReader::fromXls(const QString& path)
{
    {
        // The whole file is checked before the library walks it.
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            throw core::FileError(QStringLiteral("%1 cannot be read: %2").arg(path, file.errorString()));
        const QString fault = compoundFileFault(file.readAll());
        if (!fault.isEmpty())
            throw core::FileError(QStringLiteral("%1 cannot be read as an .xls workbook: %2").arg(path, fault));
    }
    const void* handle = nullptr;
    const int rc = freexl_open(QFile::encodeName(path).constData(), &handle);
    if (rc != FREEXL_OK) {
        // A failed open may still have set the handle, which then has to be closed before the
        // throw.
        if (handle)
            freexl_close(handle);
        throw core::FileError(QStringLiteral("%1 cannot be read as an .xls workbook (error %2)").arg(path).arg(rc));
    }
    // Closes the workbook on every way out from here, the throws in the loop included. Names and
    // cell texts belong to FreeXL, so they are copied into Qt values while the handle is open.
    std::unique_ptr<const void, int (*)(const void*)> owner(handle, freexl_close);

    unsigned int count = 0;
    if (freexl_get_info(handle, FREEXL_BIFF_SHEET_COUNT, &count) != FREEXL_OK)
        throw core::FileError(QStringLiteral("%1: worksheets cannot be listed").arg(path));
    SheetReader reader;
    reader.m_path = path;
    for (unsigned short index = 0; index < count; ++index) {
        const char* name = nullptr;
        unsigned int rows = 0;
        unsigned short columns = 0;
        // The order matters: dimensions and cell values are those of the active worksheet, so the
        // sheet is selected before either is asked for.
        if (freexl_get_worksheet_name(handle, index, &name) != FREEXL_OK || freexl_select_active_worksheet(handle, index) != FREEXL_OK
            || freexl_worksheet_dimensions(handle, &rows, &columns) != FREEXL_OK)
            throw core::FileError(QStringLiteral("%1: worksheet %2 cannot be read").arg(path).arg(index + 1));
        Grid grid;
        grid.name = QString::fromUtf8(name);
        for (unsigned int r = 0; r < rows; ++r) {
            for (unsigned short c = 0; c < columns; ++c) {
                FreeXL_CellValue cell;
                if (freexl_get_cell_value(handle, r, c, &cell) != FREEXL_OK)
                    throw core::FileError(QStringLiteral("%1: sheet \"%2\", cell %3 cannot be read").arg(path, grid.name, xlsx::cellRef(int(r) + 1, c + 1)));
                QVariant value;
                switch (cell.type) {
                // Integers become double as well, because text(), number() and date() recognise a
                // stored number by that type alone.
                case FREEXL_CELL_INT: value = double(cell.value.int_value); break;
                case FREEXL_CELL_DOUBLE: value = cell.value.double_value; break;
                case FREEXL_CELL_TEXT:
                case FREEXL_CELL_SST_TEXT: value = QString::fromUtf8(cell.value.text_value); break;
                case FREEXL_CELL_DATE: value = QDate::fromString(QString::fromUtf8(cell.value.text_value), Qt::ISODate); break;
                case FREEXL_CELL_DATETIME: {
                    // FreeXL delivers dates and times as text. Midnight is taken to mean no time
                    // of day, so the cell becomes a plain date, as in fromXlsx.
                    const QDateTime when = QDateTime::fromString(QString::fromUtf8(cell.value.text_value), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
                    value = when.time() == QTime(0, 0) ? QVariant(when.date()) : QVariant(when);
                    break;
                }
                case FREEXL_CELL_TIME: value = QTime::fromString(QString::fromUtf8(cell.value.text_value), Qt::ISODate); break;
                default: break;
                }
                grid.set(int(r) + 1, c + 1, value);
            }
        }
        reader.m_sheets << grid;
    }
    if (reader.m_sheets.isEmpty())
        throw core::FileError(QStringLiteral("%1 has no worksheets").arg(path));
    return reader;
}

// Makes one sheet, named after the file without its last extension: sales.north.csv gives
// "sales.north". Every cell is stored as a string, so numbers and dates are interpreted only when
// number() or date() reads them.
SheetReader SheetReader::fromText(const QString& path, const DelimitedFormat& format)
{
    SheetReader reader;
    reader.m_path = path;
    Grid grid;
    grid.name = QFileInfo(path).completeBaseName();
    const QList<QStringList> records = readDelimitedFile(path, format);
    for (int r = 0; r < records.size(); ++r)
        for (int c = 0; c < records.at(r).size(); ++c)
            grid.set(r + 1, c + 1, records.at(r).at(c));
    reader.m_sheets << grid;
    return reader;
}

QStringList SheetReader::sheetNames() const
{
    QStringList names;
    for (const Grid& g : m_sheets)
        names << g.name;
    return names;
}

// Takes a position counted from 1 and stores it counted from 0. A wrong one throws before
// m_current changes, so the earlier choice stands.
void SheetReader::selectSheet(int index)
{
    if (index < 1 || index > m_sheets.size())
        throw core::KovraError(QStringLiteral("%1 has no sheet %2").arg(m_path).arg(index));
    m_current = index - 1;
}

// If several names match without regard to case, the first sheet wins.
void SheetReader::selectSheet(const QString& name)
{
    for (int i = 0; i < m_sheets.size(); ++i) {
        if (m_sheets.at(i).name.compare(name, Qt::CaseInsensitive) == 0) {
            m_current = i;
            return;
        }
    }
    throw core::KovraError(QStringLiteral("%1 has no sheet \"%2\"").arg(m_path, name));
}

const SheetReader::Grid& SheetReader::current() const
{
    return m_sheets.at(m_current);
}

int SheetReader::rowCount() const
{
    return current().rows;
}

int SheetReader::columnCount() const
{
    return current().columns;
}

// Numbers below 1 are turned away, since a negative column would be packed into the key as a huge
// one. A position past the content is simply not found; both cases give an invalid QVariant.
QVariant SheetReader::value(int row, int col) const
{
    if (row < 1 || col < 1)
        return {};
    return current().cells.value(key(row, col));
}

// Relies on set() never storing an empty string. A cell that holds only blanks is stored and so is
// not empty.
bool SheetReader::isEmpty(int row, int col) const
{
    return !value(row, col).isValid();
}

QString SheetReader::where(int row, int col) const
{
    return QStringLiteral("%1: sheet \"%2\", cell %3").arg(m_path, current().name, xlsx::cellRef(row, col));
}

QString SheetReader::text(int row, int col) const
{
    const QVariant v = value(row, col);
    switch (v.typeId()) {
    case QMetaType::Double: {
        const double d = v.toDouble();
        // Below 1e15 a whole number is exact in a double and fits qint64, so it prints as plain
        // digits. The rest get 15 significant digits, which hides binary rounding: 0.1 + 0.2
        // prints as 0.3.
        if (d == std::floor(d) && std::abs(d) < 1e15)
            return QString::number(qint64(d));
        return QString::number(d, 'g', 15);
    }
    case QMetaType::QDate: return v.toDate().toString(QStringLiteral("dd.MM.yyyy"));
    case QMetaType::QDateTime: return v.toDateTime().toString(QStringLiteral("dd.MM.yyyy HH:mm:ss"));
    case QMetaType::Bool: return v.toBool() ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    default: return v.toString();
    }
}

// An empty cell counts as 0 and a boolean as 1 or 0, while a date throws rather than pass as its
// serial number. Text is parsed, so a cell with only blanks throws although an empty one does not.
double SheetReader::number(int row, int col) const
{
    const QVariant v = value(row, col);
    if (!v.isValid())
        return 0;
    if (v.typeId() == QMetaType::Double)
        return v.toDouble();
    if (v.typeId() == QMetaType::Bool)
        return v.toBool() ? 1 : 0;
    if (v.typeId() == QMetaType::QDate || v.typeId() == QMetaType::QDateTime)
        throw core::FileError(QStringLiteral("%1 holds a date where a number belongs").arg(where(row, col)));
    QString t = v.toString().trimmed();
    t.remove(QLatin1Char(' ')).remove(QChar(0xa0));
    // "1.234,56" and "1,234.56": the last separator is the decimal one.
    const qsizetype comma = t.lastIndexOf(QLatin1Char(','));
    const qsizetype dot = t.lastIndexOf(QLatin1Char('.'));
    // In "1.234,56" the comma comes later: the dot goes and the comma becomes a dot, giving
    // 1234.56. A lone comma is decimal too, so "1,234" is 1.234. Several commas without a dot, as
    // in "1,234,567", turn into several dots and the parse fails.
    if (comma > dot) {
        t.remove(QLatin1Char('.'));
        t.replace(QLatin1Char(','), QLatin1Char('.'));
    } else if (comma >= 0) {
        // Here a dot follows the commas, so they only group digits: "1,234.56" becomes 1234.56.
        t.remove(QLatin1Char(','));
    }
    bool ok = false;
    const double d = t.toDouble(&ok);
    if (!ok)
        throw core::FileError(QStringLiteral("%1 holds \"%2\" where a number belongs").arg(where(row, col), v.toString()));
    return d;
}

core::Currency SheetReader::amount(int row, int col) const
{
    const double d = number(row, col);
    // Text such as "nan" parses as a double and would slip past the size comparison, so finiteness
    // is tested separately. Exactly 1e12, of either sign, still passes.
    if (!std::isfinite(d) || std::fabs(d) > 1e12)
        throw core::FileError(QStringLiteral("%1 holds \"%2\", too large for an amount").arg(where(row, col), text(row, col)));
    return core::Currency::fromDouble(d);
}

// An empty cell gives a null date, whereas text or a number that is no date throws, so callers can
// tell the two apart. A time of day is dropped.
QDate SheetReader::date(int row, int col) const
{
    const QVariant v = value(row, col);
    if (!v.isValid())
        return {};
    if (v.typeId() == QMetaType::QDate)
        return v.toDate();
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime().date();
    if (v.typeId() == QMetaType::Double) {
        // Covers numbers whose cell style did not mark them as dates: they are read as date
        // serials here.
        const QVariant d = xlsx::fromSerial(v.toDouble());
        if (!d.isValid())
            throw core::FileError(QStringLiteral("%1 holds %2 where a date belongs").arg(where(row, col)).arg(v.toDouble()));
        return d.typeId() == QMetaType::QDate ? d.toDate() : d.toDateTime().date();
    }
    const QString t = v.toString().trimmed();
    // A format must fit the whole text. Slashes are read day first, so "05/03/2024" is 5 March and
    // not 3 May.
    for (const char* format : {"dd.MM.yyyy", "d.M.yyyy", "dd-MM-yyyy", "dd/MM/yyyy", "yyyy-MM-dd"}) {
        const QDate d = QDate::fromString(t, QLatin1String(format));
        if (d.isValid())
            return d;
    }
    throw core::FileError(QStringLiteral("%1 holds \"%2\" where a date belongs").arg(where(row, col), t));
}

} // namespace kovra::office
