/*
 * Collects cell values, formulas and styles in memory and writes them out as one .xlsx through
 * libxlsxwriter. Cell setters forward to their Sheet, which finds or creates the stored cell by a
 * key made of row and column; nothing reaches the disk before Workbook::saveAs. There each sheet's
 * column and row settings go first, then its merged ranges, then the cells in key order, their
 * styles passing through Formats so that equal ones share a writer format. Rows and columns count
 * from 1 here and are lowered by one for the writer.
 */
#include "office/workbook.h"

#include "core/errors.h"
#include "core/paths.h"
#include "office/desktop.h"
#include "office/filenames.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <xlsxwriter.h>

#include <algorithm>

namespace kovra::office {

namespace {

constexpr int maxRows = 1048576;
constexpr int maxColumns = 16384;

// Guards the worksheet limits, so that the packing in Sheet::key and the casts to lxw_row_t and
// lxw_col_t in saveAs get values that fit.
void checkCell(int row, int col)
{
    if (row < 1 || row > maxRows || col < 1 || col > maxColumns)
        throw core::KovraError(QStringLiteral("Cell (%1, %2) is outside a worksheet").arg(row).arg(col));
}

// Used when the merged style of a date cell has no number format; without one the sheet would show
// the bare serial number.
QString defaultDateFormat(const QVariant& value)
{
    return value.typeId() == QMetaType::QDateTime ? QStringLiteral("dd.mm.yyyy hh:mm") : QStringLiteral("dd.mm.yyyy");
}

// A date goes over as it stands, at midnight: going through a local date
// and time would ask the time zone for every cell.
lxw_datetime toLxw(const QVariant& value)
{
    if (value.typeId() == QMetaType::QDate) {
        const QDate d = value.toDate();
        return lxw_datetime{d.year(), d.month(), d.day(), 0, 0, 0};
    }
    const QDateTime dt = value.toDateTime();
    const QDate d = dt.date();
    const QTime t = dt.time();
    // Milliseconds join the seconds as a fraction: 12 s and 250 ms give 12.25.
    return lxw_datetime{d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second() + t.msec() / 1000.0};
}

// One xlsxwriter format per distinct style.
class Formats
{
public:
    explicit Formats(lxw_workbook* book) : m_book(book) {}

    // Finds the format by comparing styles one after another, so the cost grows with the number of
    // distinct styles, not of cells. The returned format belongs to the workbook and is gone once
    // that is closed or freed.
    lxw_format* get(const CellStyle& style)
    {
        // A null format means the writer's default, so plain cells skip the search and add nothing
        // to the file.
        if (style == CellStyle())
            return nullptr;
        for (const auto& [known, format] : m_known)
            if (known == style)
                return format;
        lxw_format* format = workbook_add_format(m_book);
        // Unset and explicitly false come out alike here; the difference has done its work
        // earlier, in CellStyle::over.
        if (style.bold.value_or(false))
            format_set_bold(format);
        if (style.italic.value_or(false))
            format_set_italic(format);
        if (!style.fontName.isEmpty())
            format_set_font_name(format, style.fontName.toUtf8().constData());
        if (style.fontSize > 0)
            format_set_font_size(format, style.fontSize);
        if (!style.numberFormat.isEmpty())
            format_set_num_format(format, style.numberFormat.toUtf8().constData());
        switch (style.align) {
        case CellStyle::Align::Left: format_set_align(format, LXW_ALIGN_LEFT); break;
        case CellStyle::Align::Center: format_set_align(format, LXW_ALIGN_CENTER); break;
        case CellStyle::Align::Right: format_set_align(format, LXW_ALIGN_RIGHT); break;
        case CellStyle::Align::General: break;
        }
        if (style.wrap)
            format_set_text_wrap(format);
        m_known.emplace_back(style, format);
        return format;
    }

private:
    lxw_workbook* m_book;
    std::vector<std::pair<CellStyle, lxw_format*>> m_known;
};

// The path is the one the caller asked for, so the message does not show the temporary file's
// name.
void check(lxw_error error, const QString& path)
{
    if (error != LXW_NO_ERROR)
        throw core::FileError(QStringLiteral("%1 cannot be written: %2").arg(path, QString::fromUtf8(lxw_strerror(error))));
}

} // namespace

// Starts from base and replaces what is set here. The two flags are optional, so bold = false on a
// cell beats a bold row, while an unset flag lets the row's through. Font name, size, number
// format and alignment have no such third state: empty, 0 or General counts as unset and cannot
// override base.
CellStyle CellStyle::over(const CellStyle& base) const
{
    CellStyle out = base;
    if (bold)
        out.bold = bold;
    if (italic)
        out.italic = italic;
    if (!fontName.isEmpty())
        out.fontName = fontName;
    if (fontSize > 0)
        out.fontSize = fontSize;
    if (!numberFormat.isEmpty())
        out.numberFormat = numberFormat;
    if (align != Align::General)
        out.align = align;
    // Wrapping adds up: a cell cannot switch off the wrap of its row or column.
    out.wrap = wrap || base.wrap;
    return out;
}

// Writes through to the sheet. A Cell holds a reference and a position, no data, so it must not
// outlive its Sheet.
Cell& Cell::operator=(const QVariant& value)
{
    return setValue(value);
}

Cell& Cell::setValue(const QVariant& value)
{
    m_sheet.setValue(m_row, m_col, value);
    return *this;
}

Cell& Cell::setFormula(const QString& formula)
{
    m_sheet.setFormula(m_row, m_col, formula);
    return *this;
}

Cell& Cell::setBold(bool bold)
{
    // Sheet::style creates the cell when it is missing, so a style given to an empty cell is kept
    // and saved as a blank cell.
    m_sheet.style(m_row, m_col).bold = bold;
    return *this;
}

Cell& Cell::setItalic(bool italic)
{
    m_sheet.style(m_row, m_col).italic = italic;
    return *this;
}

// Sets both fields at once: leaving size at 0 drops a size set earlier, and the row's, column's or
// default size applies again.
Cell& Cell::setFont(const QString& name, double size)
{
    CellStyle& style = m_sheet.style(m_row, m_col);
    style.fontName = name;
    style.fontSize = size;
    return *this;
}

Cell& Cell::setNumberFormat(const QString& format)
{
    m_sheet.style(m_row, m_col).numberFormat = format;
    return *this;
}

Cell& Cell::setAlign(CellStyle::Align align)
{
    m_sheet.style(m_row, m_col).align = align;
    return *this;
}

Cell& Cell::setWrap(bool wrap)
{
    m_sheet.style(m_row, m_col).wrap = wrap;
    return *this;
}

// The row takes the high 32 bits, so keys sort row by row and left to right within a row: (2, 3)
// gives 8589934595, above any key of row 1. saveAs takes row and column back out of it.
quint64 Sheet::key(int row, int col)
{
    return (quint64(row) << 32) | quint32(col);
}

// Returns the stored cell, adding an empty one if there is none. The reference stays good while
// more cells are added, since a deque does not move its elements when it grows at the end.
Sheet::Data& Sheet::at(int row, int col)
{
    checkCell(row, col);
    const quint64 k = key(row, col);
    // Setting a value and then styles hits the same cell several times in a row; this answers
    // without a search.
    if (!m_cells.empty() && m_cells.back().key == k)
        return m_cells.back();
    // Once one cell arrives out of order, m_sorted stops growing and every later new cell is
    // hashed. Writing (1, 1), (2, 1), (1, 2), (3, 1) leaves m_sorted at 2 and puts the last two in
    // m_index.
    const bool inOrder = m_sorted == m_cells.size() && (m_cells.empty() || m_cells.back().key < k);
    if (!inOrder) {
        if (Data* d = const_cast<Data*>(find(k)))
            return *d;
        // The size before the push is the position the new cell is about to take.
        m_index.insert(k, m_cells.size());
    }
    m_cells.push_back(Data{k, {}, false, -1});
    if (inOrder)
        ++m_sorted;
    return m_cells.back();
}

const Sheet::Data* Sheet::find(int row, int col) const
{
    return find(key(row, col));
}

// Searches the ascending front part by halves, then the hash for the rest. Both are needed, as a
// cell is recorded in just one of them.
const Sheet::Data* Sheet::find(quint64 k) const
{
    const auto end = m_cells.cbegin() + qsizetype(m_sorted);
    const auto it = std::lower_bound(m_cells.cbegin(), end, k, [](const Data& d, quint64 v) { return d.key < v; });
    if (it != end && it->key == k)
        return &*it;
    const auto hashed = m_index.constFind(k);
    return hashed == m_index.cend() ? nullptr : &m_cells[hashed.value()];
}

// A missing cell, or one without its own style, gives the default style, which changes nothing
// when laid over another.
CellStyle Sheet::ownStyle(const Data* data) const
{
    return data && data->style >= 0 ? m_styles[size_t(data->style)] : CellStyle();
}

// Replaces the value and ends a formula, but leaves the cell's style alone. "'007" is stored as
// "007", still as text.
void Sheet::setValue(int row, int col, const QVariant& value)
{
    Data& data = at(row, col);
    data.formula = false;
    if (value.typeId() == QMetaType::QString) {
        const QString text = value.toString();   // shares the variant's text
        data.value = text.startsWith(QLatin1Char('\'')) ? QVariant(text.sliced(1)) : value;
    } else {
        data.value = value;
    }
}

// The equals sign is added when missing, so "A1+A2" and "=A1+A2" are stored alike.
void Sheet::setFormula(int row, int col, const QString& formula)
{
    Data& data = at(row, col);
    data.value = formula.startsWith(QLatin1Char('=')) ? formula : QLatin1Char('=') + formula;
    data.formula = true;
}

// Reads without creating a cell. A formula cell gives its text with the equals sign, not a result.
QVariant Sheet::value(int row, int col) const
{
    checkCell(row, col);
    const Data* data = find(row, col);
    return data ? data->value : QVariant();
}

// The first request gives the cell a style of its own. The reference survives later calls because
// the styles are kept in a deque too.
CellStyle& Sheet::style(int row, int col)
{
    Data& data = at(row, col);
    if (data.style < 0) {
        data.style = int(m_styles.size());
        m_styles.emplace_back();
    }
    return m_styles[size_t(data.style)];
}

// Asking is enough to add an entry, even if nothing is set in it, and any row entry makes saveAs
// hold the whole book in memory.
CellStyle& Sheet::rowStyle(int row)
{
    checkCell(row, 1);
    return m_rowStyles[row];
}

CellStyle& Sheet::columnStyle(int col)
{
    checkCell(1, col);
    return m_columnStyles[col];
}

void Sheet::setColumnWidth(int col, double width)
{
    checkCell(1, col);
    m_widths[col] = width;
}

void Sheet::merge(int firstRow, int firstCol, int lastRow, int lastCol)
{
    checkCell(firstRow, firstCol);
    checkCell(lastRow, lastCol);
    if (lastRow < firstRow || lastCol < firstCol || (lastRow == firstRow && lastCol == firstCol))
        throw core::KovraError(QStringLiteral("Cannot merge cells (%1, %2) to (%3, %4)").arg(firstRow).arg(firstCol).arg(lastRow).arg(lastCol));
    for (const Range& r : m_merges) {
        // Two ranges overlap when they share a row and a column: (1, 1)-(2, 2) and (2, 2)-(3, 3)
        // meet in one cell and are refused.
        if (firstRow <= r.lastRow && r.firstRow <= lastRow && firstCol <= r.lastCol && r.firstCol <= lastCol)
            throw core::KovraError(QStringLiteral("Merged ranges overlap at (%1, %2)").arg(firstRow).arg(firstCol));
    }
    m_merges.append(Range{firstRow, firstCol, lastRow, lastCol});
}

Workbook::Workbook() : Workbook(QStringLiteral("Sheet1")) {}

Workbook::Workbook(const QString& firstSheet)
{
    addSheet(firstSheet);
}

Sheet& Workbook::sheet(int index)
{
    if (index < 1 || index > m_sheets.size())
        throw core::KovraError(QStringLiteral("The workbook has no sheet %1").arg(index));
    return *m_sheets.at(index - 1);
}

Sheet& Workbook::sheet(const QString& name)
{
    for (const auto& s : m_sheets)
        if (s->name().compare(name, Qt::CaseInsensitive) == 0)
            return *s;
    throw core::KovraError(QStringLiteral("The workbook has no sheet \"%1\"").arg(name));
}

// Applies the spreadsheet's naming rules up front: not blank, at most 31 characters, none of the
// forbidden ones, unique regardless of case. The returned reference outlasts later additions,
// since the list holds pointers to the sheets.
Sheet& Workbook::addSheet(const QString& name)
{
    static const QString forbidden = QStringLiteral("[]:*?/\\");
    if (name.trimmed().isEmpty() || name.size() > 31 || std::any_of(name.begin(), name.end(), [](QChar c) { return forbidden.contains(c); }))
        throw core::KovraError(QStringLiteral("\"%1\" cannot be a sheet name").arg(name));
    for (const auto& s : m_sheets)
        if (s->name().compare(name, Qt::CaseInsensitive) == 0)
            throw core::KovraError(QStringLiteral("The workbook already has a sheet \"%1\"").arg(name));
    m_sheets.append(std::make_shared<Sheet>(name));
    return *m_sheets.last();
}

void Workbook::saveAs(const QString& path) const
{
    const QFileInfo target(path);
    if (!QDir().mkpath(target.absolutePath()))
        throw core::FileError(QStringLiteral("Folder %1 cannot be created").arg(target.absolutePath()));
    // Written beside the target and renamed over it: an open or failed
    // export never leaves half a file under the fixed name.
    QTemporaryFile temp(target.absolutePath() + QStringLiteral("/.kovra-XXXXXX.xlsx"));
    if (!temp.open())
        throw core::FileError(QStringLiteral("%1 cannot be written: %2").arg(path, temp.errorString()));
    const QString tempPath = temp.fileName();
    // Opening created the file under a unique name; it is closed so that the writer can open it by
    // that name. The object lives on, and if anything below throws, its destructor removes the
    // file.
    temp.close();

    // Without merged ranges and row styles every sheet is written row after
    // row as its cells are sorted, and the writer keeps one row in memory
    // rather than every cell of the book (its merged ranges and row formats
    // need the whole sheet at hand).
    const bool streamed = std::all_of(m_sheets.cbegin(), m_sheets.cend(), [](const auto& s) {
        return s->m_merges.isEmpty() && s->m_rowStyles.isEmpty();
    });
    lxw_workbook_options options{};
    options.constant_memory = streamed ? LXW_TRUE : LXW_FALSE;
    // Frees the book if an exception comes before workbook_close takes it over.
    std::unique_ptr<lxw_workbook, void (*)(lxw_workbook*)> owner(
        workbook_new_opt(QFile::encodeName(tempPath).constData(), &options), lxw_workbook_free);
    lxw_workbook* book = owner.get();
    if (!book)
        throw core::FileError(QStringLiteral("%1 cannot be written").arg(path));
    Formats formats(book);
    for (const auto& sheetPtr : m_sheets) {
        const Sheet& sheet = *sheetPtr;
        lxw_worksheet* ws = workbook_add_worksheet(book, sheet.name().toUtf8().constData());
        // One call sets both width and format of a column and replaces an earlier one, so columns
        // with a width bring their style along and the next loop takes just those without.
        for (auto it = sheet.m_widths.cbegin(); it != sheet.m_widths.cend(); ++it)
            worksheet_set_column(ws, lxw_col_t(it.key() - 1), lxw_col_t(it.key() - 1), it.value(),
                                 formats.get(sheet.m_columnStyles.value(it.key())));
        for (auto it = sheet.m_columnStyles.cbegin(); it != sheet.m_columnStyles.cend(); ++it)
            if (!sheet.m_widths.contains(it.key()))
                worksheet_set_column(ws, lxw_col_t(it.key() - 1), lxw_col_t(it.key() - 1), LXW_DEF_COL_WIDTH, formats.get(it.value()));
        for (auto it = sheet.m_rowStyles.cbegin(); it != sheet.m_rowStyles.cend(); ++it)
            worksheet_set_row(ws, lxw_row_t(it.key() - 1), LXW_DEF_ROW_HEIGHT, formats.get(it.value()));

        // Merged ranges first: writing a range fills all its cells, and the
        // top left cell's own value and style then go over it.
        for (const Sheet::Range& m : sheet.m_merges) {
            const CellStyle style = sheet.ownStyle(sheet.find(m.firstRow, m.firstCol))
                                        .over(sheet.m_rowStyles.value(m.firstRow).over(sheet.m_columnStyles.value(m.firstCol)));
            check(worksheet_merge_range(ws, lxw_row_t(m.firstRow - 1), lxw_col_t(m.firstCol - 1), lxw_row_t(m.lastRow - 1),
                                        lxw_col_t(m.lastCol - 1), "", formats.get(style)),
                  path);
        }

        std::vector<const Sheet::Data*> cells;
        cells.reserve(sheet.m_cells.size());
        for (const Sheet::Data& d : sheet.m_cells)
            cells.push_back(&d);
        // Pointers are sorted, not the cells, because m_index refers to positions in the list. A
        // sheet filled in order skips the sort.
        if (sheet.m_sorted != sheet.m_cells.size())
            std::sort(cells.begin(), cells.end(), [](const Sheet::Data* a, const Sheet::Data* b) { return a->key < b->key; });
        const bool plain = sheet.m_rowStyles.isEmpty() && sheet.m_columnStyles.isEmpty();
        for (const Sheet::Data* cell : cells) {
            const int row = int(cell->key >> 32);
            const int col = int(cell->key & 0xffffffffu);
            const Sheet::Data& data = *cell;
            // A cell's format replaces that of its row and column, so all three are merged: the
            // cell wins over the row, the row over the column.
            CellStyle style = plain ? sheet.ownStyle(&data)
                                    : sheet.ownStyle(&data).over(sheet.m_rowStyles.value(row).over(sheet.m_columnStyles.value(col)));
            const lxw_row_t r = lxw_row_t(row - 1);
            const lxw_col_t c = lxw_col_t(col - 1);
            const QVariant& v = data.value;
            lxw_error error = LXW_NO_ERROR;
            if (data.formula) {
                error = worksheet_write_formula(ws, r, c, v.toString().toUtf8().constData(), formats.get(style));
            } else if (v.isNull() || !v.isValid()) {
                // An empty cell without a style leaves no trace in the file.
                if (style != CellStyle())
                    error = worksheet_write_blank(ws, r, c, formats.get(style));
            } else {
                switch (v.typeId()) {
                case QMetaType::QString: {
                    const QString text = v.toString();
                    error = text.isEmpty() ? worksheet_write_blank(ws, r, c, formats.get(style))
                                           : worksheet_write_string(ws, r, c, text.toUtf8().constData(), formats.get(style));
                    break;
                }
                case QMetaType::Bool:
                    error = worksheet_write_boolean(ws, r, c, v.toBool(), formats.get(style));
                    break;
                case QMetaType::QDate:
                case QMetaType::QDateTime: {
                    // Checked on the merged style, so a number format from the row or column also
                    // keeps the default away.
                    if (style.numberFormat.isEmpty())
                        style.numberFormat = defaultDateFormat(v);
                    lxw_datetime when = toLxw(v);
                    error = worksheet_write_datetime(ws, r, c, &when, formats.get(style));
                    break;
                }
                case QMetaType::Int:
                case QMetaType::UInt:
                case QMetaType::LongLong:
                case QMetaType::ULongLong:
                case QMetaType::Long:
                case QMetaType::ULong:
                case QMetaType::Short:
                case QMetaType::UShort:
                case QMetaType::Double:
                case QMetaType::Float:
                    error = worksheet_write_number(ws, r, c, v.toDouble(), formats.get(style));
                    break;
                default:
                    // Other types go out as whatever text QVariant makes of them.
                    error = worksheet_write_string(ws, r, c, v.toString().toUtf8().constData(), formats.get(style));
                    break;
                }
            }
            check(error, path);
        }
    }
    // workbook_close frees the workbook whatever it returns.
    check(workbook_close(owner.release()), path);
    // QFile::rename does not overwrite, so the old file has to go first.
    QFile::remove(path);
    if (!QFile::rename(tempPath, path))
        throw core::FileError(QStringLiteral("%1 cannot be replaced; is it open in another program?").arg(path));
    // Comes last, so that a failed rename still cleans up the temporary file.
    temp.setAutoRemove(false);
}

// "report.xls" becomes "report.xlsx", "report" becomes "report.xlsx", and "report.csv" becomes
// "report.csv.xlsx".
QString Workbook::saveToTemp(const QString& fileName, Open open) const
{
    QString name = fileName;
    if (name.endsWith(QLatin1String(".xls"), Qt::CaseInsensitive))
        name += QLatin1Char('x');
    else if (!name.endsWith(QLatin1String(".xlsx"), Qt::CaseInsensitive))
        name += QLatin1String(".xlsx");
    const QString path = pathUnder(core::paths::tempDir(), name);
    saveAs(path);
    if (open == Open::Yes)
        Desktop::instance().openFile(path);
    return path;
}

} // namespace kovra::office
