#pragma once
#include <QHash>
#include <QList>
#include <QMap>
#include <QString>
#include <QVariant>

#include <deque>
#include <optional>

namespace kovra::office {

struct CellStyle
{
    enum class Align { General, Left, Center, Right };
    std::optional<bool> bold;
    std::optional<bool> italic;
    QString fontName;
    double fontSize = 0;      // points; 0 keeps the default
    QString numberFormat;     // Excel format code, e.g. "#,##0.00" or "dd.mm.yyyy"
    Align align = Align::General;
    bool wrap = false;

    // Fields set here win over the ones of base.
    CellStyle over(const CellStyle& base) const;
    bool operator==(const CellStyle&) const = default;
};

class Sheet;

// One cell as the rules address it, Cells[row, col], both from 1.
class Cell
{
public:
    Cell(Sheet& sheet, int row, int col) : m_sheet(sheet), m_row(row), m_col(col) {}
    // See Sheet::setValue.
    Cell& operator=(const QVariant& value);
    Cell& setValue(const QVariant& value);
    Cell& setFormula(const QString& formula);
    Cell& setBold(bool bold = true);
    Cell& setItalic(bool italic = true);
    Cell& setFont(const QString& name, double size = 0);
    Cell& setNumberFormat(const QString& format);
    Cell& setAlign(CellStyle::Align align);
    Cell& setWrap(bool wrap = true);

private:
    Sheet& m_sheet;
    int m_row;
    int m_col;
};

class Sheet
{
public:
    explicit Sheet(QString name) : m_name(std::move(name)) {}
    QString name() const { return m_name; }

    Cell cell(int row, int col) { return Cell(*this, row, col); }

    // Text stays text: a leading apostrophe (the spreadsheet's "keep as
    // text" mark) is dropped, a leading "=" is not a formula. Integers and
    // floating point become numbers, QDate and QDateTime real dates (shown
    // as dd.mm.yyyy unless a number format is set), bool a boolean; a null
    // value clears the cell.
    void setValue(int row, int col, const QVariant& value);
    void setFormula(int row, int col, const QString& formula);
    QVariant value(int row, int col) const;

    CellStyle& style(int row, int col);
    CellStyle& rowStyle(int row);
    CellStyle& columnStyle(int col);
    void setColumnWidth(int col, double width);
    // Merges the range; the top left cell keeps its value and style.
    void merge(int firstRow, int firstCol, int lastRow, int lastCol);

private:
    friend class Workbook;
    // A cell as written: big exports write millions, so a cell is a value
    // in one list and its own style (few cells have one) an index into the
    // style list. Cells written in order (row by row, left to right) are
    // found by a binary search; only those written out of order are hashed.
    struct Data
    {
        quint64 key = 0;
        QVariant value;
        bool formula = false;
        int style = -1;
    };
    struct Range
    {
        int firstRow, firstCol, lastRow, lastCol;
    };
    static quint64 key(int row, int col);
    Data& at(int row, int col);
    const Data* find(int row, int col) const;
    const Data* find(quint64 key) const;
    CellStyle ownStyle(const Data* data) const;

    QString m_name;
    std::deque<Data> m_cells;                // in the order first written
    size_t m_sorted = 0;                     // m_cells[0, m_sorted) ascend by key
    QHash<quint64, size_t> m_index;          // key -> m_cells, past m_sorted
    std::deque<CellStyle> m_styles;          // stays where it is as it grows
    QMap<int, CellStyle> m_rowStyles;
    QMap<int, CellStyle> m_columnStyles;
    QMap<int, double> m_widths;
    QList<Range> m_merges;
};

// A new workbook, written as .xlsx.
class Workbook
{
public:
    enum class Open { Yes, No };

    Workbook();                            // with one sheet, "Sheet1"
    explicit Workbook(const QString& firstSheet);   // with one sheet of that name
    Sheet& sheet(int index = 1);           // from 1
    Sheet& sheet(const QString& name);
    Sheet& addSheet(const QString& name);
    int sheetCount() const { return int(m_sheets.size()); }

    // Writes the file whole, replacing an existing one. FileError on failure.
    void saveAs(const QString& path) const;
    // Saves under a fixed name in the temp folder (an ".xls" name becomes
    // ".xlsx", the format actually written), opens it with the desktop unless
    // told not to, and returns the path.
    QString saveToTemp(const QString& fileName, Open open = Open::Yes) const;

private:
    QList<std::shared_ptr<Sheet>> m_sheets;
};

} // namespace kovra::office
