#include "office/workbook_template.h"

#include "core/errors.h"
#include "office/xlsx_parts.h"
#include "office/xml.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace kovra::office {

namespace {

QString localName(const QDomElement& e)
{
    return e.tagName().section(QLatin1Char(':'), -1);
}

QString prefixOf(const QDomElement& e)
{
    const QString tag = e.tagName();
    const qsizetype colon = tag.indexOf(QLatin1Char(':'));
    return colon < 0 ? QString() : tag.left(colon + 1);
}

QDomElement child(const QDomElement& parent, const QString& name)
{
    for (QDomElement e = parent.firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
        if (localName(e) == name)
            return e;
    return {};
}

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
    static const QRegularExpression ref(
        QStringLiteral("(?<![A-Za-z0-9_.!$])(\\$?)([A-Za-z]{1,3})(\\$?)([0-9]+)(?![A-Za-z0-9_(!])"));
    QString out;
    qsizetype at = 0;
    bool quoted = false;
    qsizetype segment = 0;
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

void setCellValue(QDomElement cell, const QVariant& value, bool base1904)
{
    QDomDocument doc = cell.ownerDocument();
    const QString prefix = prefixOf(cell);
    while (!cell.firstChild().isNull())
        cell.removeChild(cell.firstChild());
    cell.removeAttribute(QStringLiteral("t"));
    if (!value.isValid() || value.isNull())
        return;

    auto addV = [&](const QString& text) {
        QDomElement v = doc.createElement(prefix + QStringLiteral("v"));
        v.appendChild(doc.createTextNode(text));
        cell.appendChild(v);
    };
    switch (value.typeId()) {
    case QMetaType::QString: {
        QString text = value.toString();
        if (text.startsWith(QLatin1Char('\'')))
            text.remove(0, 1);
        cell.setAttribute(QStringLiteral("t"), QStringLiteral("inlineStr"));
        QDomElement is = doc.createElement(prefix + QStringLiteral("is"));
        QDomElement t = doc.createElement(prefix + QStringLiteral("t"));
        t.setAttribute(QStringLiteral("xml:space"), QStringLiteral("preserve"));
        t.appendChild(doc.createTextNode(text));
        is.appendChild(t);
        cell.appendChild(is);
        break;
    }
    case QMetaType::Bool:
        cell.setAttribute(QStringLiteral("t"), QStringLiteral("b"));
        addV(value.toBool() ? QStringLiteral("1") : QStringLiteral("0"));
        break;
    case QMetaType::QDate:
        addV(QString::number(xlsx::toSerial(value.toDate().startOfDay(), base1904), 'g', 17));
        break;
    case QMetaType::QDateTime:
        addV(QString::number(xlsx::toSerial(value.toDateTime(), base1904), 'g', 17));
        break;
    default: {
        bool ok = false;
        const double number = value.toDouble(&ok);
        if (!ok)
            throw core::KovraError(QStringLiteral("A cell cannot hold a value of type %1").arg(QString::fromLatin1(value.typeName())));
        addV(QString::number(number, 'g', 17));
        break;
    }
    }
}

void updateDimension(QDomDocument& doc)
{
    const QDomElement root = doc.documentElement();
    QDomElement dimension = child(root, QStringLiteral("dimension"));
    if (dimension.isNull())
        return;
    int minRow = 0, minCol = 0, maxRow = 0, maxCol = 0;
    for (const QDomElement& c : descendants(child(root, QStringLiteral("sheetData")), QStringLiteral("c"))) {
        int row = 0;
        int col = 0;
        if (!xlsx::parseCellRef(c.attribute(QStringLiteral("r")), row, col))
            continue;
        minRow = minRow ? std::min(minRow, row) : row;
        minCol = minCol ? std::min(minCol, col) : col;
        maxRow = std::max(maxRow, row);
        maxCol = std::max(maxCol, col);
    }
    if (maxRow == 0)
        return;
    const QString from = xlsx::cellRef(minRow, minCol);
    const QString to = xlsx::cellRef(maxRow, maxCol);
    dimension.setAttribute(QStringLiteral("ref"), from == to ? from : from + QLatin1Char(':') + to);
}

} // namespace

WorkbookTemplate WorkbookTemplate::open(const QString& path)
{
    WorkbookTemplate t;
    t.m_path = path;
    t.m_zip = ZipArchive::read(path);
    for (const xlsx::SheetPart& part : xlsx::sheetParts(t.m_zip, path)) {
        t.m_names << part.name;
        t.m_parts.insert(part.name.toLower(), part.path);
    }
    const QByteArray book = t.m_zip.entry(xlsx::workbookPath(t.m_zip));
    static const QRegularExpression flag(QStringLiteral("date1904=\"(1|true)\""));
    t.m_base1904 = flag.match(QString::fromUtf8(book)).hasMatch();
    return t;
}

QStringList WorkbookTemplate::sheetNames() const
{
    return m_names;
}

QDomDocument& WorkbookTemplate::sheetXml(const QString& sheet)
{
    const QString part = m_parts.value(sheet.toLower());
    if (part.isEmpty())
        throw core::KovraError(QStringLiteral("%1 has no sheet \"%2\"").arg(m_path, sheet));
    auto it = m_loaded.find(part);
    if (it == m_loaded.end())
        it = m_loaded.insert(part, readXml(m_zip.entry(part), m_path + QLatin1Char(':') + part));
    return it.value();
}

void WorkbookTemplate::setValue(const QString& sheet, int row, int col, const QVariant& value)
{
    if (row < 1 || row > 1048576 || col < 1 || col > 16384)
        throw core::KovraError(QStringLiteral("Cell (%1, %2) is outside a worksheet").arg(row).arg(col));
    QDomDocument& doc = sheetXml(sheet);
    const QDomElement root = doc.documentElement();
    QDomElement data = child(root, QStringLiteral("sheetData"));
    if (data.isNull())
        throw core::FileError(QStringLiteral("%1: sheet \"%2\" has no cell data").arg(m_path, sheet));
    const QString prefix = prefixOf(data);

    QMap<int, QDomElement>& rows = rowIndex(sheet);
    QDomElement rowElement = rows.value(row);
    if (rowElement.isNull()) {
        const auto next = rows.upperBound(row);
        rowElement = doc.createElement(prefix + QStringLiteral("row"));
        rowElement.setAttribute(QStringLiteral("r"), row);
        if (next == rows.end())
            data.appendChild(rowElement);
        else
            data.insertBefore(rowElement, next.value());
        rows.insert(row, rowElement);
    }

    QDomElement cell;
    QDomElement after;
    // Cells are mostly written left to right: past the row's last cell
    // there is nothing to look for.
    const QDomElement last = rowElement.lastChildElement();
    if (!last.isNull() && columnOf(last) >= col) {
        for (QDomElement c = rowElement.firstChildElement(); !c.isNull(); c = c.nextSiblingElement()) {
            const int at = columnOf(c);
            if (at == col) {
                cell = c;
                break;
            }
            if (at > col) {
                after = c;
                break;
            }
        }
    }
    if (cell.isNull()) {
        cell = doc.createElement(prefix + QStringLiteral("c"));
        cell.setAttribute(QStringLiteral("r"), xlsx::cellRef(row, col));
        // A new cell looks like its row, or else its column.
        if (rowElement.attribute(QStringLiteral("customFormat")) == QLatin1String("1") && rowElement.hasAttribute(QStringLiteral("s"))) {
            cell.setAttribute(QStringLiteral("s"), rowElement.attribute(QStringLiteral("s")));
        } else {
            const QDomElement cols = child(root, QStringLiteral("cols"));
            for (QDomElement c = cols.firstChildElement(); !c.isNull(); c = c.nextSiblingElement()) {
                if (c.attribute(QStringLiteral("min")).toInt() <= col && col <= c.attribute(QStringLiteral("max")).toInt()
                    && c.hasAttribute(QStringLiteral("style")))
                    cell.setAttribute(QStringLiteral("s"), c.attribute(QStringLiteral("style")));
            }
        }
        if (after.isNull())
            rowElement.appendChild(cell);
        else
            rowElement.insertBefore(cell, after);
    }
    setCellValue(cell, value, m_base1904);
}

QMap<int, QDomElement>& WorkbookTemplate::rowIndex(const QString& sheet)
{
    QDomDocument& doc = sheetXml(sheet);
    const QString part = m_parts.value(sheet.toLower());
    auto it = m_rows.find(part);
    if (it == m_rows.end()) {
        it = m_rows.insert(part, {});
        const QDomElement data = child(doc.documentElement(), QStringLiteral("sheetData"));
        for (QDomElement r = data.firstChildElement(); !r.isNull(); r = r.nextSiblingElement())
            it->insert(rowNumber(r), r);
    }
    return it.value();
}

bool WorkbookTemplate::hasFormula(const QString& sheet, int row, int col)
{
    const QDomElement r = rowIndex(sheet).value(row);
    for (QDomElement c = r.firstChildElement(); !c.isNull(); c = c.nextSiblingElement())
        if (localName(c) == QLatin1String("c") && columnOf(c) == col)
            return !child(c, QStringLiteral("f")).isNull();
    return false;
}

void WorkbookTemplate::insertRows(const QString& sheet, int beforeRow, int count)
{
    if (beforeRow < 1 || count < 0)
        throw core::KovraError(QStringLiteral("Cannot insert %1 rows before row %2").arg(count).arg(beforeRow));
    if (count == 0)
        return;
    QDomDocument& doc = sheetXml(sheet);
    m_rows.remove(m_parts.value(sheet.toLower()));   // the rows are numbered anew
    const QDomElement root = doc.documentElement();
    QDomElement data = child(root, QStringLiteral("sheetData"));
    if (data.isNull())
        return;

    QDomElement above;
    QDomElement firstMoved;
    int lastRow = 0;
    for (QDomElement r = data.firstChildElement(); !r.isNull(); r = r.nextSiblingElement()) {
        const int n = rowNumber(r);
        if (n == beforeRow - 1)
            above = r;
        if (n < beforeRow)
            continue;
        if (firstMoved.isNull())
            firstMoved = r;
        r.setAttribute(QStringLiteral("r"), n + count);
        lastRow = n + count;
        for (QDomElement c = r.firstChildElement(); !c.isNull(); c = c.nextSiblingElement())
            if (localName(c) == QLatin1String("c"))
                c.setAttribute(QStringLiteral("r"), xlsx::cellRef(n + count, columnOf(c)));
    }
    if (lastRow > 1048576)
        throw core::KovraError(QStringLiteral("%1: sheet \"%2\" would pass the last row").arg(m_path, sheet));

    for (QDomElement f : descendants(data, QStringLiteral("f"))) {
        if (f.hasAttribute(QStringLiteral("ref")))
            f.setAttribute(QStringLiteral("ref"), shiftRefs(f.attribute(QStringLiteral("ref")), beforeRow, count));
        const QString text = f.text();
        if (!text.isEmpty()) {
            while (!f.firstChild().isNull())
                f.removeChild(f.firstChild());
            f.appendChild(doc.createTextNode(shiftRefs(text, beforeRow, count)));
        }
    }
    for (QDomElement m : descendants(root, QStringLiteral("mergeCell")))
        m.setAttribute(QStringLiteral("ref"), shiftRefs(m.attribute(QStringLiteral("ref")), beforeRow, count));
    for (const QString& name : {QStringLiteral("conditionalFormatting"), QStringLiteral("dataValidation")})
        for (QDomElement e : descendants(root, name))
            e.setAttribute(QStringLiteral("sqref"), shiftRefs(e.attribute(QStringLiteral("sqref")), beforeRow, count));
    for (QDomElement h : descendants(root, QStringLiteral("hyperlink")))
        h.setAttribute(QStringLiteral("ref"), shiftRefs(h.attribute(QStringLiteral("ref")), beforeRow, count));

    // New rows styled like the row above them, without its values.
    if (above.isNull())
        return;
    for (int i = 0; i < count; ++i) {
        const int n = beforeRow + i;
        QDomElement row = doc.createElement(above.tagName());
        const QDomNamedNodeMap attrs = above.attributes();
        for (int a = 0; a < attrs.size(); ++a)
            row.setAttribute(attrs.item(a).nodeName(), attrs.item(a).nodeValue());
        row.setAttribute(QStringLiteral("r"), n);
        for (QDomElement c = above.firstChildElement(); !c.isNull(); c = c.nextSiblingElement()) {
            if (localName(c) != QLatin1String("c") || !c.hasAttribute(QStringLiteral("s")))
                continue;
            QDomElement cell = doc.createElement(c.tagName());
            cell.setAttribute(QStringLiteral("r"), xlsx::cellRef(n, columnOf(c)));
            cell.setAttribute(QStringLiteral("s"), c.attribute(QStringLiteral("s")));
            row.appendChild(cell);
        }
        if (firstMoved.isNull())
            data.appendChild(row);
        else
            data.insertBefore(row, firstMoved);
    }
}

void WorkbookTemplate::saveAs(const QString& path)
{
    if (QFileInfo(path).absoluteFilePath() == QFileInfo(m_path).absoluteFilePath())
        throw core::FileError(QStringLiteral("A template is saved under a new name, not over %1").arg(m_path));
    for (auto it = m_loaded.begin(); it != m_loaded.end(); ++it) {
        updateDimension(it.value());
        m_zip.setEntry(it.key(), it.value().toByteArray(-1));
    }

    // The calculation chain lists formula cells by position; once cells moved
    // or changed it is stale, and the workbook recalculates on opening instead.
    if (!m_loaded.isEmpty() && m_zip.contains(QStringLiteral("xl/calcChain.xml"))) {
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
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        throw core::FileError(QStringLiteral("Folder %1 cannot be created").arg(QFileInfo(path).absolutePath()));
    m_zip.write(path);
}

} // namespace kovra::office
