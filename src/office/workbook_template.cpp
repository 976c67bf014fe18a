/*
 * Fills in an existing .xlsx and saves it under a new name, leaving untouched parts of the package
 * as they were. A sheet is parsed on first use: its rows move out of the XML document into sorted
 * maps, where cells are changed and rows inserted, and saveAs writes them back as text into the
 * emptied sheetData. Styles are parsed when the first cell turns bold, while pictures wait in a
 * list until saving. The order within saveAs matters, because later steps read back from the
 * archive what earlier ones stored.
 */
#include "office/workbook_template.h"

#include "core/errors.h"
#include "office/xlsx_parts.h"
#include "office/xml.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QTextStream>

namespace kovra::office {

namespace {

// Tags are compared without their prefix, since a file may write "x:row" as well as "row".
QString localName(const QDomElement& e)
{
    return e.tagName().section(QLatin1Char(':'), -1);
}

// Keeps the colon, "x:" for "x:row", so the result can be put straight in front of a tag name;
// without a prefix it is empty.
QString prefixOf(const QDomElement& e)
{
    const QString tag = e.tagName();
    const qsizetype colon = tag.indexOf(QLatin1Char(':'));
    return colon < 0 ? QString() : tag.left(colon + 1);
}

// Looks at direct children alone and gives the first match, or a null element, which further QDom
// calls accept quietly.
QDomElement child(const QDomElement& parent, const QString& name)
{
    for (QDomElement e = parent.firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
        if (localName(e) == name)
            return e;
    return {};
}

// Adds an element before its descendants, so the list follows document order and also holds
// matches nested in other matches.
void collect(const QDomElement& parent, const QString& name, QList<QDomElement>& found)
{
    for (QDomElement e = parent.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        if (localName(e) == name)
            found << e;
        collect(e, name, found);
    }
}

// Elements by local name at any depth (the sheet's tags may carry a prefix).
QList<QDomElement> descendants(const QDomElement& root, const QString& name)
{
    QList<QDomElement> found;
    if (!root.isNull())
        collect(root, name, found);
    return found;
}

int rowNumber(const QDomElement& row)
{
    return row.attribute(QStringLiteral("r")).toInt();
}

int columnOf(const QDomElement& cell)
{
    int row = 0;
    int col = 0;
    xlsx::parseCellRef(cell.attribute(QStringLiteral("r")), row, col);
    return col;
}

// Cell references in formulas and ranges: rows from `before` on move down
// by `count`. References to other sheets ("Sheet2!A5"), inside quoted text,
// and names that only look like cells ("LOG10(") stay.
QString shiftRefs(const QString& text, int before, int count)
{
    // The lookbehind also bars "$", otherwise "Sheet2!$A$5" would still match from its "A". The
    // lookahead bars digits, otherwise "LOG10(" would match as "LOG1".
    static const QRegularExpression ref(
        QStringLiteral("(?<![A-Za-z0-9_.!$])(\\$?)([A-Za-z]{1,3})(\\$?)([0-9]+)(?![A-Za-z0-9_(!])"));
    QString out;
    qsizetype at = 0;
    bool quoted = false;
    qsizetype segment = 0;
    // Emits the text from segment up to end: quoted text as it is, the rest with its references
    // moved. With before = 5 and count = 2, "SUM(A4:$B$5)" becomes "SUM(A4:$B$7)"; the dollar
    // signs stay but do not hold the row.
    auto flush = [&](qsizetype end) {
        const QString chunk = text.mid(segment, end - segment);
        if (quoted) {
            out += chunk;
            return;
        }
        qsizetype last = 0;
        auto it = ref.globalMatch(chunk);
        while (it.hasNext()) {
            const QRegularExpressionMatch m = it.next();
            out += chunk.mid(last, m.capturedStart() - last);
            int row = m.captured(4).toInt();
            if (row >= before)
                row += count;
            out += m.captured(1) + m.captured(2) + m.captured(3) + QString::number(row);
            last = m.capturedEnd();
        }
        out += chunk.mid(last);
    };
    for (; at < text.size(); ++at) {
        if (text.at(at) == QLatin1Char('"')) {
            // The stretch before the quote is flushed while quoted still describes it. An opening
            // quote then starts the next segment, a closing one is added by hand. So
            // IF(A5="A5",A6) with before = 5 and count = 1 gives IF(A6="A5",A7).
            flush(at);
            segment = at;
            quoted = !quoted;
            if (!quoted) {
                out += QLatin1Char('"');
                segment = at + 1;
            }
        }
    }
    flush(at);
    return out;
}

// Text as XML character data or an attribute value: the markup characters
// escaped, and the control characters XML cannot carry left out (a tab,
// line feed and carriage return stay).
void appendEscaped(QByteArray& out, const QString& text)
{
    // Working byte by byte is fine in UTF-8, as all bytes of a multi-byte character are above 0x7f
    // and match no case here.
    const QByteArray utf8 = text.toUtf8();
    for (const char ch : utf8) {
        switch (ch) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        // A raw carriage return would be turned into a line feed by the XML parser that reads the
        // file.
        case '\r': out += "&#13;"; break;
        default:
            // char may be signed; without the cast the bytes of non-ASCII characters would count
            // as negative and be dropped.
            if (static_cast<unsigned char>(ch) >= 0x20 || ch == '\t' || ch == '\n')
                out += ch;
        }
    }
}

// Column letters have no zero digit, hence the c - 1 in both steps. Column 28 gives "B", then (28
// - 1) / 26 = 1 gives "A", and reversed that is "AB". The last column, 16384, needs three letters,
// so the buffer suffices.
void appendRef(QByteArray& out, int row, int col)
{
    char letters[4];
    int n = 0;
    for (int c = col; c > 0; c = (c - 1) / 26)
        letters[n++] = char('A' + (c - 1) % 26);
    while (n > 0)
        out += letters[--n];
    out += QByteArray::number(row);
}

void appendAttribute(QByteArray& out, const QString& name, const QString& value)
{
    out += ' ';
    out += name.toUtf8();
    out += "=\"";
    appendEscaped(out, value);
    out += '"';
}

// The element as the template had it, children and all.
void appendNode(QByteArray& out, const QDomNode& node)
{
    QString text;
    QTextStream stream(&text);
    // Indent -1 adds no whitespace, which could otherwise end up inside the cell's content.
    node.save(stream, -1);
    stream.flush();
    out += text.toUtf8();
}

} // namespace

// Reads the archive and the list of sheets; the sheets themselves are parsed later, by part().
WorkbookTemplate WorkbookTemplate::open(const QString& path)
{
    WorkbookTemplate t;
    t.m_path = path;
    t.m_zip = ZipArchive::read(path);
    for (const xlsx::SheetPart& part : xlsx::sheetParts(t.m_zip, path)) {
        t.m_names << part.name;
        // Lower-case keys let callers name a sheet in any case, while m_names keeps the spelling
        // of the file.
        t.m_parts.insert(part.name.toLower(), part.path);
    }
    const QByteArray book = t.m_zip.entry(xlsx::workbookPath(t.m_zip));
    static const QRegularExpression flag(QStringLiteral("date1904=\"(1|true)\""));
    // The flag picks the date system, and with it the serial numbers that serialised() writes for
    // dates.
    t.m_base1904 = flag.match(QString::fromUtf8(book)).hasMatch();
    return t;
}

QStringList WorkbookTemplate::sheetNames() const
{
    return m_names;
}

// Gives the parsed sheet, loading it on the first call. Loading counts as use: saveAs writes back
// every loaded sheet, even one that was merely asked about.
WorkbookTemplate::Part& WorkbookTemplate::part(const QString& sheet)
{
    const QString path = m_parts.value(sheet.toLower());
    if (path.isEmpty())
        throw core::KovraError(QStringLiteral("%1 has no sheet \"%2\"").arg(m_path, sheet));
    auto it = m_loaded.find(path);
    if (it != m_loaded.end())
        return it.value();

    Part p;
    p.doc = readXml(m_zip.entry(path), m_path + QLatin1Char(':') + path);
    const QDomElement root = p.doc.documentElement();
    // Column styles are kept as ranges min..max, as one col element can cover many columns. cellAt
    // falls back on them for new cells.
    for (QDomElement c = child(root, QStringLiteral("cols")).firstChildElement(); !c.isNull(); c = c.nextSiblingElement())
        if (c.hasAttribute(QStringLiteral("style")))
            p.columnStyles.append({c.attribute(QStringLiteral("min")).toInt(), c.attribute(QStringLiteral("max")).toInt(),
                                   c.attribute(QStringLiteral("style"))});
    QDomElement data = child(root, QStringLiteral("sheetData"));
    p.hasData = !data.isNull();
    if (p.hasData) {
        p.prefix = prefixOf(data);
        for (QDomElement r = data.firstChildElement(); !r.isNull(); r = r.nextSiblingElement()) {
            if (localName(r) != QLatin1String("row"))
                continue;
            Row& row = p.rows[rowNumber(r)];
            const QDomNamedNodeMap attrs = r.attributes();
            // The row number is left out because the map key carries it from now on; a stored copy
            // would be wrong after insertRows.
            for (int a = 0; a < attrs.size(); ++a)
                if (attrs.item(a).nodeName() != QLatin1String("r"))
                    row.attributes.append({attrs.item(a).nodeName(), attrs.item(a).nodeValue()});
            for (QDomElement c = r.firstChildElement(); !c.isNull(); c = c.nextSiblingElement())
                if (localName(c) == QLatin1String("c"))
                    row.cells[columnOf(c)].node = c;
        }
        // The cell elements live on through the handles in row.cells. Emptying sheetData makes the
        // document save it as a single empty tag, which serialised() looks for.
        while (!data.firstChild().isNull())
            data.removeChild(data.firstChild());
    }
    return m_loaded.insert(path, std::move(p)).value();
}

// Every write goes through here. It finds the cell or creates it, with its row if need be, after
// checking limits and sheet. A created cell is not yet marked as written; the caller does that.
WorkbookTemplate::Cell& WorkbookTemplate::cellAt(const QString& sheet, int row, int col)
{
    if (row < 1 || row > 1048576 || col < 1 || col > 16384)
        throw core::KovraError(QStringLiteral("Cell (%1, %2) is outside a worksheet").arg(row).arg(col));
    Part& p = part(sheet);
    if (!p.hasData)
        throw core::FileError(QStringLiteral("%1: sheet \"%2\" has no cell data").arg(m_path, sheet));
    Row& r = p.rows[row];
    // try_emplace leaves an existing cell alone and tells through made whether the style still has
    // to be chosen.
    auto [at, made] = r.cells.try_emplace(col);
    Cell& cell = at->second;
    if (made) {
        // A new cell looks like its row, or else its column.
        auto attribute = [&r](const char* name) -> const QString* {
            for (const auto& [n, v] : r.attributes)
                if (n == QLatin1String(name))
                    return &v;
            return nullptr;
        };
        // A row's style counts just when the row says customFormat="1"; otherwise the style of the
        // column range that holds col is taken, if there is one.
        const QString* custom = attribute("customFormat");
        const QString* rowStyle = attribute("s");
        if (custom && *custom == QLatin1String("1") && rowStyle) {
            cell.style = *rowStyle;
        } else {
            for (const Part::ColumnStyle& c : std::as_const(p.columnStyles))
                if (c.min <= col && col <= c.max)
                    cell.style = c.style;
        }
    }
    return cell;
}

// Sorts out unusable types before cellAt is called, so a refused value leaves the sheet unchanged.
// Types outside the list must convert to a number. A null value is stored as an invalid QVariant
// and empties the cell, which keeps its style.
void WorkbookTemplate::setValue(const QString& sheet, int row, int col, const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::UnknownType:
    case QMetaType::QString:
    case QMetaType::Bool:
    case QMetaType::QDate:
    case QMetaType::QDateTime:
        break;
    default: {
        bool ok = false;
        value.toDouble(&ok);
        if (!value.isNull() && !ok)
            throw core::KovraError(QStringLiteral("A cell cannot hold a value of type %1").arg(QString::fromLatin1(value.typeName())));
    }
    }
    Cell& cell = cellAt(sheet, row, col);
    // From here on serialised() builds the cell from value and formula; the template's element
    // lends just its attributes.
    cell.written = true;
    cell.formula.clear();
    cell.value = value.isNull() ? QVariant() : value;
}

// The file format stores formulas without the equals sign, so "=SUM(A1:A3)" is kept as
// "SUM(A1:A3)", and a lone "=" is refused.
void WorkbookTemplate::setFormula(const QString& sheet, int row, int col, const QString& formula)
{
    const QString text = formula.startsWith(QLatin1Char('=')) ? formula.mid(1) : formula;
    if (text.trimmed().isEmpty())
        throw core::KovraError(QStringLiteral("An empty formula for cell (%1, %2)").arg(row).arg(col));
    Cell& cell = cellAt(sheet, row, col);
    cell.written = true;
    cell.value = QVariant();
    cell.formula = text;
    // Makes saveAs ask for a full calculation on opening.
    m_formulas = true;
}

void WorkbookTemplate::setBold(const QString& sheet, int row, int col)
{
    Cell& cell = cellAt(sheet, row, col);
    // A template's cell keeps what it holds, in the bold twin of its style;
    // a new one is written, empty until a value comes.
    if (!cell.node.isNull()) {
        // Changing the element's own attribute serves both cases: an untouched cell is saved as
        // that element, and a written one copies its attributes. A cell without a style counts as
        // format 0.
        cell.node.setAttribute(QStringLiteral("s"), boldStyle(cell.node.attribute(QStringLiteral("s"), QStringLiteral("0"))));
        return;
    }
    cell.style = boldStyle(cell.style.isEmpty() ? QStringLiteral("0") : cell.style);
    cell.written = true;
}

// Gives the index of a cell format equal to the given one but bold, adding it to the styles on
// first request. Later requests for the same style come from m_bold, so a thousand cells of one
// style share one new format.
QString WorkbookTemplate::boldStyle(const QString& style)
{
    if (auto it = m_bold.constFind(style); it != m_bold.constEnd())
        return it.value();
    // The styles part is found through the workbook's relationships rather than under a fixed
    // name. It is parsed once; a non-null m_styles also tells saveAs to write it back.
    if (m_styles.isNull()) {
        const QString book = xlsx::workbookPath(m_zip);
        const QString folder = QFileInfo(book).path();
        const QString rels = folder + QStringLiteral("/_rels/") + QFileInfo(book).fileName() + QStringLiteral(".rels");
        if (m_zip.contains(rels)) {
            const QDomDocument relsXml = readXml(m_zip.entry(rels), m_path + QLatin1Char(':') + rels);
            for (const QDomElement& r : descendants(relsXml.documentElement(), QStringLiteral("Relationship")))
                if (r.attribute(QStringLiteral("Type")).endsWith(QLatin1String("/styles"))) {
                    const QString target = r.attribute(QStringLiteral("Target"));
                    // A target with a leading slash counts from the package root, which archive
                    // names lack; others are relative to the workbook's folder. With the workbook
                    // in "xl", both "/xl/styles.xml" and "styles.xml" give "xl/styles.xml".
                    m_stylesPath = target.startsWith(QLatin1Char('/')) ? target.mid(1)
                                                                        : QDir::cleanPath(folder + QLatin1Char('/') + target);
                }
        }
        if (m_stylesPath.isEmpty() || !m_zip.contains(m_stylesPath))
            throw core::FileError(QStringLiteral("%1 has no styles part: a cell cannot be made bold").arg(m_path));
        m_styles = readXml(m_zip.entry(m_stylesPath), m_path + QLatin1Char(':') + m_stylesPath);
    }
    const QDomElement root = m_styles.documentElement();
    QDomElement fonts = child(root, QStringLiteral("fonts"));
    QDomElement xfs = child(root, QStringLiteral("cellXfs"));
    if (fonts.isNull() || xfs.isNull())
        throw core::FileError(QStringLiteral("%1: its styles have no fonts or cell formats").arg(m_path));
    // Styles refer to fonts and cell formats by position, from 0, so elements are picked by
    // counting.
    auto nth = [](const QDomElement& parent, int index) {
        int i = 0;
        for (QDomElement e = parent.firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
            if (i++ == index)
                return e;
        return QDomElement();
    };
    auto count = [](const QDomElement& parent) {
        int n = 0;
        for (QDomElement e = parent.firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
            ++n;
        return n;
    };
    const QDomElement xf = nth(xfs, style.toInt());
    if (xf.isNull())
        throw core::FileError(QStringLiteral("%1: cell format %2 is missing").arg(m_path, style));
    const QDomElement font = nth(fonts, xf.attribute(QStringLiteral("fontId"), QStringLiteral("0")).toInt());
    if (font.isNull())
        throw core::FileError(QStringLiteral("%1: the font of cell format %2 is missing").arg(m_path, style));
    // Fonts are shared between cell formats, so the font is copied; changing it in place would
    // turn other cells bold.
    QDomElement boldFont = font.cloneNode(true).toElement();
    if (child(boldFont, QStringLiteral("b")).isNull())
        boldFont.insertBefore(m_styles.createElement(prefixOf(boldFont) + QStringLiteral("b")), boldFont.firstChild());
    fonts.appendChild(boldFont);
    // Appending keeps all existing indexes valid. With 12 fonts, 0 to 11, the copy gets index 12
    // and the count attribute becomes 13; the cell formats below follow the same pattern.
    const int fontId = count(fonts) - 1;
    fonts.setAttribute(QStringLiteral("count"), fontId + 1);
    QDomElement boldXf = xf.cloneNode(true).toElement();
    boldXf.setAttribute(QStringLiteral("fontId"), fontId);
    // Tells the spreadsheet that this format's own font applies.
    boldXf.setAttribute(QStringLiteral("applyFont"), 1);
    xfs.appendChild(boldXf);
    const QString index = QString::number(count(xfs) - 1);
    xfs.setAttribute(QStringLiteral("count"), index.toInt() + 1);
    m_bold.insert(style, index);
    return index;
}

// Tells whether the template's formula still stands in the cell. Once setValue or setFormula has
// written there, the answer is false. Uses find throughout, so asking adds no rows or cells.
bool WorkbookTemplate::hasFormula(const QString& sheet, int row, int col)
{
    const Part& p = part(sheet);
    const auto r = p.rows.find(row);
    if (r == p.rows.end())
        return false;
    const auto c = r->second.cells.find(col);
    return c != r->second.cells.end() && !c->second.written && !child(c->second.node, QStringLiteral("f")).isNull();
}

// Moves the rows from beforeRow on down by count, adjusts the references in this sheet, then fills
// the gap with empty rows styled like the one above. Cell elements keep their old addresses for
// now; serialised() sets them from the map keys.
void WorkbookTemplate::insertRows(const QString& sheet, int beforeRow, int count)
{
    if (beforeRow < 1 || count < 0)
        throw core::KovraError(QStringLiteral("Cannot insert %1 rows before row %2").arg(count).arg(beforeRow));
    if (count == 0)
        return;
    Part& p = part(sheet);
    if (!p.hasData)
        return;
    // Matters just when there are rows to move: a last row of 1048570 cannot go down by 10.
    if (!p.rows.empty() && p.rows.rbegin()->first >= beforeRow && p.rows.rbegin()->first + count > 1048576)
        throw core::KovraError(QStringLiteral("%1: sheet \"%2\" would pass the last row").arg(m_path, sheet));

    // The rows from beforeRow on move down, the last first.
    std::map<int, Row> moved;
    // Rows go through a second map so that a new number cannot hit a row still waiting to move.
    // With beforeRow = 5 and count = 2, row 5 becomes 7 while the old row 7 may still be in
    // p.rows.
    for (auto it = p.rows.lower_bound(beforeRow); it != p.rows.end();)
        moved.emplace_hint(moved.end(), it->first + count, std::move(it->second)), it = p.rows.erase(it);
    // No keys can clash: what stayed lies below beforeRow, what moved starts at beforeRow + count.
    p.rows.merge(moved);

    QDomDocument& doc = p.doc;
    for (auto& [n, row] : p.rows) {
        for (auto& [col, cell] : row.cells) {
            // Template formulas alone are adjusted. One given through setFormula keeps its text,
            // so it should name the rows as they stand after the insertion.
            if (cell.written || cell.node.isNull())
                continue;
            for (QDomElement f : descendants(cell.node, QStringLiteral("f"))) {
                // A formula shared by or spread over several cells carries their range in this
                // attribute, and it has to move with them.
                if (f.hasAttribute(QStringLiteral("ref")))
                    f.setAttribute(QStringLiteral("ref"), shiftRefs(f.attribute(QStringLiteral("ref")), beforeRow, count));
                const QString text = f.text();
                // A formula element without text takes its formula from another cell, so there is
                // nothing to rewrite.
                if (!text.isEmpty()) {
                    while (!f.firstChild().isNull())
                        f.removeChild(f.firstChild());
                    f.appendChild(doc.createTextNode(shiftRefs(text, beforeRow, count)));
                }
            }
        }
    }
    const QDomElement root = doc.documentElement();
    // Each end of a range moves by itself: for two rows before row 5, "A5:C5" becomes "A7:C7",
    // while "A4:C6" grows to "A4:C8".
    for (QDomElement m : descendants(root, QStringLiteral("mergeCell")))
        m.setAttribute(QStringLiteral("ref"), shiftRefs(m.attribute(QStringLiteral("ref")), beforeRow, count));
    // An sqref may list several ranges separated by spaces; shiftRefs treats each reference in it
    // on its own.
    for (const QString& name : {QStringLiteral("conditionalFormatting"), QStringLiteral("dataValidation")})
        for (QDomElement e : descendants(root, name))
            e.setAttribute(QStringLiteral("sqref"), shiftRefs(e.attribute(QStringLiteral("sqref")), beforeRow, count));
    for (QDomElement h : descendants(root, QStringLiteral("hyperlink")))
        h.setAttribute(QStringLiteral("ref"), shiftRefs(h.attribute(QStringLiteral("ref")), beforeRow, count));

    // New rows styled like the row above them, without its values.
    const auto above = p.rows.find(beforeRow - 1);
    // With no row above, as when inserting before row 1, the gap needs no entries: a row missing
    // from the map is simply blank.
    if (above == p.rows.end())
        return;
    Row styled;
    styled.attributes = above->second.attributes;
    for (const auto& [col, cell] : above->second.cells) {
        // A template cell has its style in the element, one added later in cell.style, so both
        // places are asked. Cells without a style are not copied.
        const bool ownStyle = cell.node.isNull() ? !cell.style.isEmpty() : cell.node.hasAttribute(QStringLiteral("s"));
        if (!ownStyle)
            continue;
        Cell& c = styled.cells[col];
        c.style = cell.node.isNull() ? cell.style : cell.node.attribute(QStringLiteral("s"));
        // The copy has no element behind it and would vanish on saving unless marked as written.
        c.written = true;
    }
    for (int i = 0; i < count; ++i)
        p.rows[beforeRow + i] = styled;
}

// Gives the sheet's XML with its rows put back. Rows are written as text instead of being rebuilt
// as elements, and the maps supply them in ascending order, as the format wants. The document
// keeps its empty sheetData, so the sheet can be serialised again after further changes.
QByteArray WorkbookTemplate::serialised(Part& p) const
{
    const QDomElement root = p.doc.documentElement();
    int minRow = 0, minCol = 0, maxRow = 0, maxCol = 0;
    for (const auto& [n, row] : p.rows) {
        if (row.cells.empty())
            continue;
        // 0 stands for "none yet", which works because rows and columns start at 1.
        minRow = minRow ? std::min(minRow, n) : n;
        maxRow = std::max(maxRow, n);
        minCol = minCol ? std::min(minCol, row.cells.begin()->first) : row.cells.begin()->first;
        maxCol = std::max(maxCol, row.cells.rbegin()->first);
    }
    QDomElement dimension = child(root, QStringLiteral("dimension"));
    if (!dimension.isNull() && maxRow > 0) {
        const QString from = xlsx::cellRef(minRow, minCol);
        const QString to = xlsx::cellRef(maxRow, maxCol);
        // A single used cell is written as "B2", not "B2:B2".
        dimension.setAttribute(QStringLiteral("ref"), from == to ? from : from + QLatin1Char(':') + to);
    }
    QByteArray xml = p.doc.toByteArray(-1);
    if (!p.hasData)
        return xml;

    const QByteArray pre = p.prefix.toUtf8();
    QByteArray data;
    data.reserve(qsizetype(p.rows.size()) * 64);
    // Tags repeat the prefix of the template's sheetData, so they stay in the same namespace as
    // the rest of the sheet.
    data += '<' + pre + "sheetData>";
    for (auto& [n, row] : p.rows) {
        data += '<' + pre + "row r=\"" + QByteArray::number(n) + '"';
        for (const auto& [name, value] : row.attributes)
            appendAttribute(data, name, value);
        if (row.cells.empty()) {
            data += "/>";
            continue;
        }
        data += '>';
        for (auto& [col, cell] : row.cells) {
            QByteArray ref;
            appendRef(ref, n, col);
            // An untouched cell goes out as the template's element, with the address it has now. A
            // cell created just to place a picture has a null element; both calls then do nothing
            // and no cell is written.
            if (!cell.written) {
                cell.node.setAttribute(QStringLiteral("r"), QString::fromLatin1(ref));
                appendNode(data, cell.node);
                continue;
            }
            data += '<' + pre + "c r=\"" + ref + '"';
            if (cell.node.isNull()) {
                if (!cell.style.isEmpty())
                    appendAttribute(data, QStringLiteral("s"), cell.style);
            } else {
                // Written over the template's cell: its style and other
                // attributes stay, its type follows the value.
                const QDomNamedNodeMap attrs = cell.node.attributes();
                for (int a = 0; a < attrs.size(); ++a) {
                    const QString name = attrs.item(a).nodeName();
                    // The address is already written, and the old type would misread the new
                    // value: a number left with t="s" would be taken for an index into the shared
                    // strings.
                    if (name != QLatin1String("r") && name != QLatin1String("t"))
                        appendAttribute(data, name, attrs.item(a).nodeValue());
                }
            }
            // Asked before the value, because setFormula leaves the value empty. No result is
            // stored beside the formula.
            if (!cell.formula.isEmpty()) {
                data += "><" + pre + "f>";
                appendEscaped(data, cell.formula);
                data += "</" + pre + "f></" + pre + "c>";
                continue;
            }
            const QVariant& v = cell.value;
            // Finishes the cell's open tag and adds the value. A null type leaves out the t
            // attribute, which means a number.
            auto number = [&](const QByteArray& text, const char* type) {
                if (type)
                    data += QByteArray(" t=\"") + type + '"';
                data += "><" + pre + "v>" + text + "</" + pre + "v></" + pre + "c>";
            };
            switch (v.typeId()) {
            case QMetaType::UnknownType:
                // Closes the cell without content but with its style, so an emptied cell keeps its
                // look.
                data += "/>";
                break;
            case QMetaType::QString: {
                QString text = v.toString();
                if (text.startsWith(QLatin1Char('\'')))
                    text.remove(0, 1);
                // Inline text saves touching the shared strings part, and xml:space keeps leading
                // and trailing blanks.
                data += " t=\"inlineStr\"><" + pre + "is><" + pre + "t xml:space=\"preserve\">";
                appendEscaped(data, text);
                data += "</" + pre + "t></" + pre + "is></" + pre + "c>";
                break;
            }
            case QMetaType::Bool:
                number(v.toBool() ? "1" : "0", "b");
                break;
            case QMetaType::QDate:
                // A date is stored as a plain number and no format is added here, so it shows as a
                // date just where the cell's style has a date format. 17 digits carry a double
                // without loss.
                number(QByteArray::number(xlsx::toSerial(v.toDate().startOfDay(), m_base1904), 'g', 17), nullptr);
                break;
            case QMetaType::QDateTime:
                number(QByteArray::number(xlsx::toSerial(v.toDateTime(), m_base1904), 'g', 17), nullptr);
                break;
            default:
                number(QByteArray::number(v.toDouble(), 'g', 17), nullptr);
            }
        }
        data += "</" + pre + "row>";
    }
    data += "</" + pre + "sheetData>";

    // The document was saved with its sheetData empty: the rows go in there.
    const QByteArray empty = '<' + pre + "sheetData/>";
    const qsizetype at = xml.indexOf(empty);
    if (at < 0)
        throw core::FileError(QStringLiteral("%1: the sheet's cell data cannot be written back").arg(m_path));
    xml.replace(at, empty.size(), data);
    return xml;
}

// Queues the picture; the archive is changed by writePictures during saveAs. The extension is
// compared without case but must be "png" or "jpeg", so "jpg" is refused.
void WorkbookTemplate::addPicture(const QString& sheet, int row, int col, const Picture& picture)
{
    cellAt(sheet, row, col);   // checks the sheet and the cell
    const QString ext = picture.extension.toLower();
    if (ext != QLatin1String("png") && ext != QLatin1String("jpeg"))
        throw core::KovraError(QStringLiteral("A picture is placed as png or jpeg, not %1").arg(picture.extension));
    Picture p = picture;
    p.extension = ext;
    // cellAt has just loaded the sheet, so this finds the existing entry.
    m_loaded[m_parts.value(sheet.toLower())].pictures.append({row, col, p});
}

namespace {

const QString kRelsNs = QStringLiteral("http://schemas.openxmlformats.org/package/2006/relationships");
const QString kDocRelNs = QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/relationships");
const QString kDrawingType = QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/relationships/drawing");
const QString kImageType = QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/relationships/image");

// The package keeps a part's relationships in a _rels folder beside it: "xl/worksheets/sheet1.xml"
// has them in "xl/worksheets/_rels/sheet1.xml.rels".
QString relsPathOf(const QString& part)
{
    const QFileInfo f(part);
    return f.path() + QStringLiteral("/_rels/") + f.fileName() + QStringLiteral(".rels");
}

// A part's path from a relationship's target, relative to the part's folder.
QString resolved(const QString& part, const QString& target)
{
    if (target.startsWith(QLatin1Char('/')))
        return target.mid(1);
    return QDir::cleanPath(QFileInfo(part).path() + QLatin1Char('/') + target);
}

// A part without relationships has no such file, so an empty document is made up; the caller
// stores it.
QDomDocument relationships(const ZipArchive& zip, const QString& path, const QString& source)
{
    if (zip.contains(path))
        return readXml(zip.entry(path), source + QLatin1Char(':') + path);
    QDomDocument doc;
    doc.setContent(QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
                                  "<Relationships xmlns=\"%1\"/>").arg(kRelsNs));
    return doc;
}

QString addRelationship(QDomDocument& rels, const QString& type, const QString& target)
{
    QSet<QString> ids;
    for (const QDomElement& r : descendants(rels.documentElement(), QStringLiteral("Relationship")))
        ids.insert(r.attribute(QStringLiteral("Id")));
    // The count is merely a starting guess, since ids may have gaps: with rId1 and rId3 present it
    // tries rId3, finds it taken and settles on rId4.
    int n = ids.size() + 1;
    while (ids.contains(QStringLiteral("rId%1").arg(n)))
        ++n;
    const QString id = QStringLiteral("rId%1").arg(n);
    QDomElement r = rels.createElement(QStringLiteral("Relationship"));
    r.setAttribute(QStringLiteral("Id"), id);
    r.setAttribute(QStringLiteral("Type"), type);
    r.setAttribute(QStringLiteral("Target"), target);
    rels.documentElement().appendChild(r);
    return id;
}

// Returns the first unused number but reserves nothing, so the caller must store an entry under
// that name before asking again.
QString freeName(const ZipArchive& zip, const QString& pattern)
{
    for (int n = 1;; ++n)
        if (const QString name = pattern.arg(n); !zip.contains(name))
            return name;
}

} // namespace

// Adds the waiting pictures of one sheet to the package. Sheet, drawing and image form a chain of
// relationships: the sheet points to its drawing, the drawing to each image. An existing drawing
// is extended, since a sheet has at most one; otherwise one is created and registered.
void WorkbookTemplate::writePictures(const QString& sheetPath, Part& p)
{
    const QString source = m_path;
    const QString sheetRels = relsPathOf(sheetPath);
    QDomDocument rels = relationships(m_zip, sheetRels, source);
    QDomElement root = p.doc.documentElement();

    // The sheet's drawing, or a new one.
    QString drawingPath;
    if (const QDomElement drawing = child(root, QStringLiteral("drawing")); !drawing.isNull()) {
        // The fallback finds the attribute by its literal name when the document has no namespace
        // information for it, as with the element created further down.
        const QString id = drawing.attributeNS(kDocRelNs, QStringLiteral("id"),
                                               drawing.attribute(QStringLiteral("r:id")));
        for (const QDomElement& r : descendants(rels.documentElement(), QStringLiteral("Relationship")))
            if (r.attribute(QStringLiteral("Id")) == id)
                drawingPath = resolved(sheetPath, r.attribute(QStringLiteral("Target")));
    }
    const QString typesPath = QStringLiteral("[Content_Types].xml");
    QDomDocument types = readXml(m_zip.entry(typesPath), source + QLatin1Char(':') + typesPath);
    QDomElement typesRoot = types.documentElement();
    // Registers a content type unless the key is there already, so several png pictures share one
    // entry. "Default" covers an extension, "Override" a single part.
    auto addType = [&](const QString& kind, const QString& keyName, const QString& key, const QString& contentType) {
        for (const QDomElement& e : descendants(typesRoot, kind))
            if (e.attribute(keyName).compare(key, Qt::CaseInsensitive) == 0)
                return;
        QDomElement e = types.createElement(kind);
        e.setAttribute(keyName, key);
        e.setAttribute(QStringLiteral("ContentType"), contentType);
        typesRoot.appendChild(e);
    };

    const QString xdr = QStringLiteral("http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing");
    QDomDocument drawing;
    if (drawingPath.isEmpty() || !m_zip.contains(drawingPath)) {
        drawingPath = freeName(m_zip, QStringLiteral("xl/drawings/drawing%1.xml"));
        drawing.setContent(QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
                                          "<xdr:wsDr xmlns:xdr=\"%1\" xmlns:a=\"http://schemas.openxmlformats.org/"
                                          "drawingml/2006/main\"/>")
                               .arg(xdr));
        const QString id = addRelationship(rels, kDrawingType, QStringLiteral("../drawings/") + QFileInfo(drawingPath).fileName());
        QDomElement el = p.doc.createElement(prefixOf(root) + QStringLiteral("drawing"));
        // Declared on the element itself, so that the r prefix works even if the sheet's root does
        // not declare it.
        el.setAttribute(QStringLiteral("xmlns:r"), kDocRelNs);
        el.setAttribute(QStringLiteral("r:id"), id);
        // The drawing comes before these in a worksheet; after everything else.
        QDomElement before;
        // A worksheet's children have a fixed order, so the first element that must follow the
        // drawing is looked for.
        for (QDomElement e = root.firstChildElement(); !e.isNull() && before.isNull(); e = e.nextSiblingElement())
            for (const char* name : {"legacyDrawing", "legacyDrawingHF", "drawingHF", "picture", "oleObjects", "controls",
                                     "webPublishItems", "tableParts", "extLst"})
                if (localName(e) == QLatin1String(name))
                    before = e;
        if (before.isNull())
            root.appendChild(el);
        else
            root.insertBefore(el, before);
        addType(QStringLiteral("Override"), QStringLiteral("PartName"), QLatin1Char('/') + drawingPath,
                QStringLiteral("application/vnd.openxmlformats-officedocument.drawing+xml"));
    } else {
        drawing = readXml(m_zip.entry(drawingPath), source + QLatin1Char(':') + drawingPath);
    }
    const QString drawingRelsPath = relsPathOf(drawingPath);
    QDomDocument drawingRels = relationships(m_zip, drawingRelsPath, source);

    QDomElement wsDr = drawing.documentElement();
    int shapeId = descendants(wsDr, QStringLiteral("cNvPr")).size() + 1;
    // Drawings measure in EMU, 914400 to the inch; at 96 pixels per inch that makes 9525 each.
    constexpr qint64 kEmuPerPixel = 9525;
    for (const Part::Placed& placed : p.pictures) {
        const Picture& pic = placed.picture;
        const QString media = freeName(m_zip, QStringLiteral("xl/media/image%1.") + pic.extension);
        // Stored at once, so that freeName gives the next picture another name.
        m_zip.setEntry(media, pic.data);
        addType(QStringLiteral("Default"), QStringLiteral("Extension"), pic.extension,
                pic.extension == QLatin1String("png") ? QStringLiteral("image/png") : QStringLiteral("image/jpeg"));
        const QString rid = addRelationship(drawingRels, kImageType, QStringLiteral("../media/") + QFileInfo(media).fileName());
        // A 200 pixel width gives 1905000. The product is taken in 64 bits, and a size of 0 or
        // less counts as one pixel.
        const QString cx = QString::number(qint64(std::max(pic.width, 1)) * kEmuPerPixel);
        const QString cy = QString::number(qint64(std::max(pic.height, 1)) * kEmuPerPixel);
        // The picture is pinned by its top left corner to one cell, counted from 0, and has a
        // fixed size. Each arg() call fills the lowest markers left, in all places where they
        // occur, so the calls must keep the order of the numbers.
        const QString anchor =
            QStringLiteral(
                "<xdr:oneCellAnchor xmlns:xdr=\"%1\" xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\""
                " xmlns:r=\"%2\"><xdr:from><xdr:col>%3</xdr:col><xdr:colOff>0</xdr:colOff><xdr:row>%4</xdr:row>"
                "<xdr:rowOff>0</xdr:rowOff></xdr:from><xdr:ext cx=\"%5\" cy=\"%6\"/><xdr:pic><xdr:nvPicPr>"
                "<xdr:cNvPr id=\"%7\" name=\"Picture %7\"/><xdr:cNvPicPr><a:picLocks noChangeAspect=\"1\"/></xdr:cNvPicPr>"
                "</xdr:nvPicPr><xdr:blipFill><a:blip r:embed=\"%8\"/><a:stretch><a:fillRect/></a:stretch></xdr:blipFill>"
                "<xdr:spPr><a:xfrm><a:off x=\"0\" y=\"0\"/><a:ext cx=\"%5\" cy=\"%6\"/></a:xfrm><a:prstGeom prst=\"rect\">"
                "<a:avLst/></a:prstGeom></xdr:spPr></xdr:pic><xdr:clientData/></xdr:oneCellAnchor>")
                .arg(xdr, kDocRelNs)
                .arg(placed.col - 1)
                .arg(placed.row - 1)
                .arg(cx, cy)
                .arg(shapeId++)
                .arg(rid);
        QDomDocument one;
        one.setContent(anchor);
        // The anchor was parsed as a document of its own and has to be imported before the drawing
        // can take it in.
        wsDr.appendChild(drawing.importNode(one.documentElement(), true));
    }
    // Everything but the sheet goes back into the archive here; the sheet's new drawing element is
    // still in p.doc and is saved by serialised().
    m_zip.setEntry(drawingPath, drawing.toByteArray(-1));
    m_zip.setEntry(drawingRelsPath, drawingRels.toByteArray(-1));
    m_zip.setEntry(sheetRels, rels.toByteArray(-1));
    m_zip.setEntry(typesPath, types.toByteArray(-1));
    // A second saveAs must not place the same pictures again.
    p.pictures.clear();
}

// Brings all pending changes into the archive and writes it to path. The template's own file is
// refused as a target.
void WorkbookTemplate::saveAs(const QString& path)
{
    if (QFileInfo(path).absoluteFilePath() == QFileInfo(m_path).absoluteFilePath())
        throw core::FileError(QStringLiteral("A template is saved under a new name, not over %1").arg(m_path));
    // Pictures come before the sheets are serialised, because placing them may add a drawing
    // element to the sheet's document.
    for (auto it = m_loaded.begin(); it != m_loaded.end(); ++it)
        if (!it.value().pictures.isEmpty())
            writePictures(it.key(), it.value());
    for (auto it = m_loaded.begin(); it != m_loaded.end(); ++it)
        m_zip.setEntry(it.key(), serialised(it.value()));

    // The calculation chain lists formula cells by position; once cells moved
    // or changed it is stale, and the workbook recalculates on opening instead.
    if (!m_loaded.isEmpty() && m_zip.contains(QStringLiteral("xl/calcChain.xml"))) {
        // The part goes together with its content type and its relationship; either one left
        // behind would point to a part that no longer exists.
        m_zip.removeEntry(QStringLiteral("xl/calcChain.xml"));
        const QString types = QStringLiteral("[Content_Types].xml");
        QDomDocument typesXml = readXml(m_zip.entry(types), m_path + QLatin1Char(':') + types);
        for (QDomElement o : descendants(typesXml.documentElement(), QStringLiteral("Override")))
            if (o.attribute(QStringLiteral("PartName")) == QLatin1String("/xl/calcChain.xml"))
                o.parentNode().removeChild(o);
        m_zip.setEntry(types, typesXml.toByteArray(-1));
        const QString book = xlsx::workbookPath(m_zip);
        const QString rels = QFileInfo(book).path() + QStringLiteral("/_rels/") + QFileInfo(book).fileName() + QStringLiteral(".rels");
        if (m_zip.contains(rels)) {
            QDomDocument relsXml = readXml(m_zip.entry(rels), m_path + QLatin1Char(':') + rels);
            for (QDomElement r : descendants(relsXml.documentElement(), QStringLiteral("Relationship")))
                if (r.attribute(QStringLiteral("Type")).endsWith(QLatin1String("/calcChain")))
                    r.parentNode().removeChild(r);
            m_zip.setEntry(rels, relsXml.toByteArray(-1));
        }
        QDomDocument bookXml = readXml(m_zip.entry(book), m_path + QLatin1Char(':') + book);
        QDomElement calc = child(bookXml.documentElement(), QStringLiteral("calcPr"));
        if (!calc.isNull()) {
            calc.setAttribute(QStringLiteral("fullCalcOnLoad"), QStringLiteral("1"));
            m_zip.setEntry(book, bookXml.toByteArray(-1));
        }
    }
    // Non-null just when a bold style was asked for; otherwise the template's styles part stays as
    // it was.
    if (!m_styles.isNull())
        m_zip.setEntry(m_stylesPath, m_styles.toByteArray(-1));
    if (m_formulas) {
        // Formulas are written without a computed value: the workbook
        // computes them all when it is opened.
        const QString book = xlsx::workbookPath(m_zip);
        // Read from the archive again, so a calcPr changed a few lines above is included.
        QDomDocument bookXml = readXml(m_zip.entry(book), m_path + QLatin1Char(':') + book);
        QDomElement root = bookXml.documentElement();
        QDomElement calc = child(root, QStringLiteral("calcPr"));
        if (calc.isNull()) {
            calc = bookXml.createElement(prefixOf(root) + QStringLiteral("calcPr"));
            // calcPr follows the sheets, external references and defined names.
            QDomElement after = child(root, QStringLiteral("sheets"));
            // The names stand in schema order, so the last one present wins and calcPr goes behind
            // it.
            for (const char* name : {"functionGroups", "externalReferences", "definedNames"})
                if (QDomElement e = child(root, QLatin1String(name)); !e.isNull())
                    after = e;
            root.insertAfter(calc, after);
        }
        calc.setAttribute(QStringLiteral("fullCalcOnLoad"), QStringLiteral("1"));
        m_zip.setEntry(book, bookXml.toByteArray(-1));
    }
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        throw core::FileError(QStringLiteral("Folder %1 cannot be created").arg(QFileInfo(path).absolutePath()));
    m_zip.write(path);
}

} // namespace kovra::office
