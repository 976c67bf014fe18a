/*
 * Finds the worksheets inside an .xlsx package and converts between the file's notations and Qt
 * values. The lookup starts at the package's root relationships, which lead to the workbook part;
 * that part's own relationships then turn each sheet's id into a path in the archive. The
 * remaining functions work on plain values: cell references to and from row and column numbers
 * starting at 1, day serials to and from dates, and a test of whether a number format shows a date
 * or time.
 */
#include "office/xlsx_parts.h"

#include "core/errors.h"

#include <QRegularExpression>
#include <QXmlStreamReader>

#include <cmath>

namespace kovra::office::xlsx {

namespace {

// Works on path segments: base "xl/worksheets/sheet1.xml" with target "../drawings/drawing1.xml"
// gives "xl/drawings/drawing1.xml". An empty base splits into one empty segment, which is removed,
// so the target is then taken from the package root.
QString resolve(const QString& base, const QString& target)
{
    // An absolute target counts from the package root, and archive entry names carry no leading
    // slash.
    if (target.startsWith(QLatin1Char('/')))
        return target.mid(1);
    QStringList parts = base.split(QLatin1Char('/'));
    parts.removeLast(); // the file name of the part that refers
    for (const QString& step : target.split(QLatin1Char('/'))) {
        if (step == QLatin1String(".."))
            parts.removeLast();
        else if (step != QLatin1String("."))
            parts << step;
    }
    return parts.join(QLatin1Char('/'));
}

// "xl/workbook.xml" gives "xl/_rels/workbook.xml.rels". Without a slash lastIndexOf returns -1, so
// the folder part is empty and the whole name is kept.
QString relsPathOf(const QString& part)
{
    const int slash = int(part.lastIndexOf(QLatin1Char('/')));
    return part.left(slash + 1) + QStringLiteral("_rels/") + part.mid(slash + 1) + QStringLiteral(".rels");
}

// Maps relationship id to archive path, already resolved against the referring part. A part
// without a relationships entry gives an empty map, and a repeated id keeps its last target.
QHash<QString, QString> relationships(const ZipArchive& zip, const QString& part)
{
    QHash<QString, QString> targets;
    const QString rels = relsPathOf(part);
    if (!zip.contains(rels))
        return targets;
    QXmlStreamReader xml(zip.entry(rels));
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == QLatin1String("Relationship"))
            targets.insert(xml.attributes().value(QLatin1String("Id")).toString(),
                           resolve(part, xml.attributes().value(QLatin1String("Target")).toString()));
    }
    return targets;
}

} // namespace

QString workbookPath(const ZipArchive& zip)
{
    if (zip.contains(QStringLiteral("_rels/.rels"))) {
        QXmlStreamReader xml(zip.entry(QStringLiteral("_rels/.rels")));
        while (!xml.atEnd()) {
            xml.readNext();
            // Only the end of the type is compared, because the transitional and strict forms of
            // the standard use different namespace prefixes before it.
            if (xml.isStartElement() && xml.name() == QLatin1String("Relationship")
                && xml.attributes().value(QLatin1String("Type")).endsWith(QLatin1String("/officeDocument")))
                return resolve(QString(), xml.attributes().value(QLatin1String("Target")).toString());
        }
    }
    return QStringLiteral("xl/workbook.xml");
}

// Sheets come in the order the workbook lists them; one whose id has no target is left out.
QList<SheetPart> sheetParts(const ZipArchive& zip, const QString& source)
{
    const QString book = workbookPath(zip);
    if (!zip.contains(book))
        throw core::FileError(QStringLiteral("%1 is not a workbook").arg(source));
    const QHash<QString, QString> targets = relationships(zip, book);
    QList<SheetPart> sheets;
    QXmlStreamReader xml(zip.entry(book));
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement() || xml.name() != QLatin1String("sheet"))
            continue;
        QString id;
        // The id is matched by local name, so the namespace prefix the file chose ("r:" or
        // another) does not matter; "sheetId" is a different local name and is not picked up.
        for (const QXmlStreamAttribute& a : xml.attributes())
            if (a.name() == QLatin1String("id"))
                id = a.value().toString();
        const QString path = targets.value(id);
        if (!path.isEmpty())
            sheets.append(SheetPart{xml.attributes().value(QLatin1String("name")).toString(), path});
    }
    // A parse error also ends the loop above, so it has to be told apart from a normal end here,
    // or a truncated list would be returned.
    if (xml.hasError())
        throw core::FileError(QStringLiteral("%1: %2: %3").arg(source, book, xml.errorString()));
    return sheets;
}

// Takes one whole reference, with or without "$": "$AB$12" gives column 1 * 26 + 2 = 28 and row
// 12. Use row and col only when it returns true, since some failures leave them partly filled.
bool parseCellRef(QStringView ref, int& row, int& col)
{
    qsizetype i = 0;
    col = 0;
    row = 0;
    if (i < ref.size() && ref[i] == QLatin1Char('$'))
        ++i;
    for (; i < ref.size() && ref[i].isLetter(); ++i) {
        const char16_t u = ref[i].toUpper().unicode();
        if (u < 'A' || u > 'Z')
            return false;
        col = col * 26 + (u - 'A' + 1);
        // Checked after each letter, so a long run of letters stops before the int can overflow;
        // the row loop does the same.
        if (col > kMaxColumns) {
            row = col = 0;
            return false;
        }
    }
    if (i < ref.size() && ref[i] == QLatin1Char('$'))
        ++i;
    const qsizetype digits = i;
    for (; i < ref.size() && ref[i].isDigit(); ++i) {
        row = row * 10 + (ref[i].unicode() - '0');
        if (row > kMaxRows) {
            row = col = 0;
            return false;
        }
    }
    return col > 0 && row > 0 && i == ref.size() && digits < ref.size();
}

QString columnName(int col)
{
    QString name;
    while (col > 0) {
        // Letters act as digits 1 to 26 with no zero, hence the col - 1: 28 gives "B" and leaves
        // 1, which gives "A", so "AB"; 26 gives "Z" and leaves 0. A column below 1 yields an empty
        // name.
        const int rest = (col - 1) % 26;
        name.prepend(QChar(char16_t('A' + rest)));
        col = (col - 1) / 26;
    }
    return name;
}

QString cellRef(int row, int col)
{
    return columnName(col) + QString::number(row);
}

double toSerial(const QDateTime& when, bool base1904)
{
    const QDate base = base1904 ? QDate(1904, 1, 1) : QDate(1899, 12, 30);
    double days = double(base.daysTo(when.date()));
    // 1 January 1900 is 2 days after the base and becomes 1; 28 February becomes 59, while 1 March
    // stays 61.
    if (!base1904 && days < 61)
        days -= 1; // the spreadsheet's day numbers before its phantom 29 Feb 1900
    return days + when.time().msecsSinceStartOfDay() / 86400000.0;
}

QVariant fromSerial(double serial, bool base1904)
{
    constexpr double kLastDay = 2958465; // 31.12.9999
    // Written as a negated comparison so that NaN, which fails every comparison, is rejected too.
    if (!(std::fabs(serial) <= kLastDay + 1))
        return {};
    // Floor rather than truncation keeps the time of day positive: -0.25 is day -1 at 18:00.
    double whole = std::floor(serial);
    const qint64 ms = qint64(std::llround((serial - whole) * 86400000.0));
    QDate date;
    // Reverses the shift in toSerial. Serials 60 and 61 both give 1 March 1900, as day 60 does not
    // exist in the real calendar.
    if (base1904)
        date = QDate(1904, 1, 1).addDays(qint64(whole));
    else
        date = QDate(1899, 12, 30).addDays(qint64(whole) + (whole < 61 ? 1 : 0));
    // A serial without a time part comes back as a QDate, not a QDateTime, so the caller can tell
    // them apart by type.
    if (ms == 0)
        return date;
    // A fraction just under 1 can round up to a full day, which is midnight of the next date.
    if (ms >= 86400000)
        return date.addDays(1);
    // Whole seconds: the stored fraction carries float noise.
    return QDateTime(date, QTime::fromMSecsSinceStartOfDay(int((ms + 500) / 1000 * 1000)));
}

bool isDateFormat(int builtinId, const QString& formatCode)
{
    if ((builtinId >= 14 && builtinId <= 22) || (builtinId >= 27 && builtinId <= 36) || (builtinId >= 45 && builtinId <= 47)
        || (builtinId >= 50 && builtinId <= 58))
        return true;
    if (formatCode.isEmpty())
        return false;
    // Only the first section counts; quoted text, escapes and [colour] or
    // [$-locale] brackets are not format letters.
    QString code;
    QString inBracket;
    bool quoted = false;
    bool bracket = false;
    for (qsizetype i = 0; i < formatCode.size(); ++i) {
        const QChar c = formatCode.at(i);
        if (quoted) {
            quoted = c != QLatin1Char('"');
        } else if (bracket) {
            if (c == QLatin1Char(']')) {
                bracket = false;
                // [h], [mm], [ss] are elapsed time; [Red] or [$-409] are not.
                static const QRegularExpression elapsed(QStringLiteral("^[hms]+$"), QRegularExpression::CaseInsensitiveOption);
                // "[h]:mm" contributes "h:mm", whereas "[Red]0.00" leaves just "0.00" and its "d"
                // is not counted.
                if (elapsed.match(inBracket).hasMatch())
                    code += inBracket;
                inBracket.clear();
            } else {
                inBracket += c;
            }
        } else if (c == QLatin1Char('"')) {
            quoted = true;
        } else if (c == QLatin1Char('[')) {
            bracket = true;
        } else if (c == QLatin1Char('\\') || c == QLatin1Char('_') || c == QLatin1Char('*')) {
            // Skips the character that follows as well, so "0\d" is reduced to "0".
            ++i;
        } else if (c == QLatin1Char(';')) {
            // Reached only outside quotes and brackets, so a semicolon in quoted text does not end
            // the section.
            break;
        } else {
            code += c;
        }
    }
    code = code.toLower();
    code.remove(QStringLiteral("general"));
    for (QChar c : code)
        if (c == QLatin1Char('d') || c == QLatin1Char('m') || c == QLatin1Char('y') || c == QLatin1Char('h') || c == QLatin1Char('s'))
            return true;
    return false;
}

} // namespace kovra::office::xlsx
