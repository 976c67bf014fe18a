/*
 * Reads a written .xlsx twice, once through the sheet reader for stored values and once as raw XML
 * for formula texts and bold flags, and works the formulas out by recursive descent. A requested
 * cell goes through cellValue, which hands a formula to evaluate; that runs a FormulaParser, and
 * the parser calls cellValue again for the cells it refers to. A depth count travels around this
 * loop and ends it when formulas refer back to themselves. Everything is loaded in open; computing
 * afterwards changes nothing in the sheet.
 */
#include "support/written_workbook.h"

#include "core/errors.h"
#include "office/xlsx_parts.h"
#include "office/xml.h"
#include "office/zip_archive.h"

namespace kovra::test {

namespace {

// Packs a cell's place into one hash key, row in the upper 32 bits and column in the lower: row 2,
// column 3 gives 0x200000003. The cast to quint32 keeps a negative column from spreading its sign
// bits over the row.
quint64 key(int row, int col) { return (quint64(row) << 32) | quint32(col); }

QList<QDomElement> children(const QDomElement& parent, const QString& tag)
{
    QList<QDomElement> out;
    for (QDomElement e = parent.firstChildElement(tag); !e.isNull(); e = e.nextSiblingElement(tag))
        out << e;
    return out;
}

// An element without `val` means on, so `<b/>` is bold and `<b val="0"/>` is not. A null element
// would also yield the default "1", hence the separate isNull test.
bool isOn(const QDomElement& flag)
{
    const QString v = flag.attribute(QStringLiteral("val"), QStringLiteral("1"));
    return !flag.isNull() && v != u"0" && v != u"false";
}

} // namespace

// expression := term (("+" | "-") term)*
// term       := "-" term | number | reference | name "(" argument ("," argument)* ")" | "(" expression ")"
// argument   := reference ":" reference | expression
class FormulaParser {
public:
    FormulaParser(const WrittenSheet& sheet, const QString& text, int depth) : m_sheet(sheet), m_text(text), m_depth(depth) {}

    double run()
    {
        const double v = expression();
        // Parsing stops at the first character it cannot use, so anything left over is an error:
        // "A1)" reads A1 and fails at the bracket.
        if (m_at != m_text.size())
            fail();
        return v;
    }

private:
    double expression()
    {
        double v = term();
        while (m_at < m_text.size() && (m_text[m_at] == u'+' || m_text[m_at] == u'-')) {
            const bool plus = m_text[m_at++] == u'+';
            const double t = term();
            // Folding each term in at once makes the operators left-associative: 10-3-2 becomes 7,
            // then 5.
            v = plus ? v + t : v - t;
        }
        return v;
    }
    double term()
    {
        // The minus takes one term, not the rest of the expression, so "-2+5" is 3.
        if (take(u'-'))
            return -term();
        if (take(u'(')) {
            const double v = expression();
            expect(u')');
            return v;
        }
        const qsizetype start = m_at;
        // Numbers, references and function names are all read as one word and told apart
        // afterwards. A sign outside this set, such as "$", leaves the word empty and fails.
        while (m_at < m_text.size() && (m_text[m_at].isLetterOrNumber() || m_text[m_at] == u'.'))
            ++m_at;
        const QString word = m_text.mid(start, m_at - start);
        if (word.isEmpty())
            fail();
        bool isNumber = false;
        const double number = word.toDouble(&isNumber);
        if (isNumber)
            return number;
        if (take(u'(')) {
            if (word.compare(QLatin1String("sum"), Qt::CaseInsensitive) != 0)
                fail();
            double sum = argument();
            while (take(u','))
                sum += argument();
            expect(u')');
            return sum;
        }
        int row = 0, col = 0;
        if (!office::xlsx::parseCellRef(word, row, col))
            fail();
        // Outside a sum a reference is strict: text in the cell throws instead of counting as 0.
        return m_sheet.cellValue(row, col, false, m_depth);
    }
    // A range or a single reference is summed as the program sums them:
    // text and empty cells count nothing.
    double argument()
    {
        const qsizetype start = m_at;
        int firstRow = 0, firstCol = 0, lastRow = 0, lastCol = 0;
        if (reference(firstRow, firstCol)) {
            if (!take(u':')) {
                lastRow = firstRow;
                lastCol = firstCol;
            } else if (!reference(lastRow, lastCol)) {
                fail();
            }
            // A reference counts as the whole argument only when a comma, a bracket or the end
            // follows. In SUM(A1+B1) the "+" after A1 sends the parser back to `start`, and the
            // argument is read again as an expression, where text cells are errors.
            if (m_at == m_text.size() || m_text[m_at] == u',' || m_text[m_at] == u')') {
                double sum = 0;
                for (int r = firstRow; r <= lastRow; ++r)
                    for (int c = firstCol; c <= lastCol; ++c)
                        sum += m_sheet.cellValue(r, c, true, m_depth);
                return sum;
            }
        }
        m_at = start;
        return expression();
    }
    // Moves on only when the word is a cell reference; otherwise the position is put back so the
    // caller can try another reading.
    bool reference(int& row, int& col)
    {
        const qsizetype start = m_at;
        while (m_at < m_text.size() && m_text[m_at].isLetterOrNumber())
            ++m_at;
        if (office::xlsx::parseCellRef(QStringView(m_text).mid(start, m_at - start), row, col))
            return true;
        m_at = start;
        return false;
    }
    bool take(QChar c)
    {
        if (m_at < m_text.size() && m_text[m_at] == c) {
            ++m_at;
            return true;
        }
        return false;
    }
    void expect(QChar c)
    {
        if (!take(c))
            fail();
    }
    // Being noreturn, it lets callers go on without a return value after a failed check.
    [[noreturn]] void fail() const
    {
        throw core::KovraError(QStringLiteral("the formula \"%1\" is not worked out here (at %2)").arg(m_text).arg(m_at));
    }

    const WrittenSheet& m_sheet;
    const QString m_text;
    const int m_depth;
    qsizetype m_at = 0;
};

// The reader supplies the values, while the zip is opened separately for the sheet's XML. Both
// must refer to the same sheet, so `name` selects it in each.
WrittenSheet WrittenSheet::open(const QString& path, const QString& name)
{
    WrittenSheet sheet(office::SheetReader::open(path));
    sheet.m_values.selectSheet(name);
    const office::ZipArchive zip = office::ZipArchive::read(path);
    QString part;
    for (const office::xlsx::SheetPart& p : office::xlsx::sheetParts(zip, path))
        if (p.name == name)
            part = p.path;
    if (part.isEmpty())
        throw core::FileError(QStringLiteral("no sheet \"%1\"").arg(name), path);

    // The bold fonts, and the cell formats that use them.
    QList<bool> boldFormat;
    // Without a styles part boldFormat stays empty, and looking up any index in it gives false, so
    // no cell is bold.
    if (zip.contains(QStringLiteral("xl/styles.xml"))) {
        const QDomElement styles = office::readXml(zip.entry(QStringLiteral("xl/styles.xml")), path).documentElement();
        QList<bool> boldFont;
        // List positions matter here: a cell's `s` indexes cellXfs, whose `fontId` indexes fonts.
        // With s=2, the third xf is taken, and if its fontId is 1, the second font decides.
        for (const QDomElement& font : children(styles.firstChildElement(QStringLiteral("fonts")), QStringLiteral("font")))
            boldFont << isOn(font.firstChildElement(QStringLiteral("b")));
        for (const QDomElement& xf : children(styles.firstChildElement(QStringLiteral("cellXfs")), QStringLiteral("xf")))
            boldFormat << boldFont.value(xf.attribute(QStringLiteral("fontId")).toInt());
    }
    const QDomElement data =
        office::readXml(zip.entry(part), path).documentElement().firstChildElement(QStringLiteral("sheetData"));
    for (const QDomElement& row : children(data, QStringLiteral("row")))
        for (const QDomElement& c : children(row, QStringLiteral("c"))) {
            int r = 0, col = 0;
            // Cells are stored by their own `r` attribute, not by counting, so one without a
            // readable reference cannot be placed.
            if (!office::xlsx::parseCellRef(c.attribute(QStringLiteral("r")), r, col))
                throw core::FileError(QStringLiteral("a cell without its place"), path);
            const QDomElement f = c.firstChildElement(QStringLiteral("f"));
            if (!f.isNull())
                sheet.m_formulas.insert(key(r, col), f.text());
            sheet.m_bold.insert(key(r, col), boldFormat.value(c.attribute(QStringLiteral("s"), QStringLiteral("0")).toInt()));
        }
    return sheet;
}

// A cell not in the hash gives an empty string, which cellValue takes to mean that there is no
// formula.
QString WrittenSheet::formula(int row, int col) const
{
    return m_formulas.value(key(row, col));
}

bool WrittenSheet::bold(int row, int col) const
{
    return m_bold.value(key(row, col));
}

double WrittenSheet::computed(int row, int col) const
{
    return cellValue(row, col, false, 0);
}

// Depth grows by one for each formula reached through another, not for brackets. A cell holding
// its own reference is evaluated at depths 0 to 64 and throws at 65; an honest chain that long
// gets the same error.
double WrittenSheet::evaluate(const QString& formula, int depth) const
{
    // A chain this deep is a formula that refers to itself.
    if (depth > 64)
        throw core::KovraError(QStringLiteral("the formula \"%1\" refers to itself").arg(formula));
    return FormulaParser(*this, formula, depth + 1).run();
}

// A formula takes precedence over any value stored with it, so results are worked out afresh.
// `inSum` is not passed into the formula: its inner references follow their own context.
double WrittenSheet::cellValue(int row, int col, bool inSum, int depth) const
{
    const QString f = formula(row, col);
    if (!f.isEmpty())
        return evaluate(f, depth);
    const QVariant v = m_values.value(row, col);
    if (!v.isValid())
        return 0;
    if (v.typeId() == QMetaType::Double)
        return v.toDouble();
    // Dates take part in arithmetic as serial day numbers, taken at the start of the day.
    if (v.typeId() == QMetaType::QDate)
        return office::xlsx::toSerial(v.toDate().startOfDay());
    if (inSum)
        return 0;
    throw core::KovraError(QStringLiteral("%1 holds no number").arg(office::xlsx::cellRef(row, col)));
}

} // namespace kovra::test
