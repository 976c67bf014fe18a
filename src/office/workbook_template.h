#pragma once
#include "office/zip_archive.h"

#include <QDomDocument>
#include <QHash>
#include <QMap>
#include <QString>
#include <QVariant>

#include <map>
#include <utility>

namespace kovra::office {

// Fills an existing .xlsx: cells set on named sheets, rows inserted, saved
// under a new name. Everything else of the template (styles, widths,
// merged cells, other sheets, print settings) is kept as it was; a cell that
// is set keeps the template's style for it.
class WorkbookTemplate
{
public:
    static WorkbookTemplate open(const QString& path);

    QStringList sheetNames() const;
    // Same values as Sheet::setValue; a date takes the cell's own format, so
    // the template should give date cells a date format.
    void setValue(const QString& sheet, int row, int col, const QVariant& value);
    // Whether the template's cell holds a formula (which a fill leaves to
    // compute from the cells it writes).
    bool hasFormula(const QString& sheet, int row, int col);
    // A formula into the cell, as Sheet::setFormula takes it ("=K4-sum(M4:V4)"
    // or without the "="); the workbook computes it when opened.
    void setFormula(const QString& sheet, int row, int col, const QString& formula);
    // The cell's font made bold, its other formatting kept (a cell not there
    // yet is made empty, in the style its row or column gives).
    void setBold(const QString& sheet, int row, int col);
    // A picture whose top left corner sits at the cell, shown `width` ×
    // `height` pixels; `data` is the image file's bytes, `extension` its
    // type ("png" or "jpeg"). The sheet's drawing (made when it has none)
    // takes it when the workbook is saved.
    struct Picture {
        QByteArray data;
        QString extension;
        int width = 0;
        int height = 0;
    };
    void addPicture(const QString& sheet, int row, int col, const Picture& picture);
    // Moves rows from beforeRow down by count. The new rows take the style
    // of the row above them. Cell references in the sheet's formulas and
    // merged ranges follow the move; references from other sheets do not.
    void insertRows(const QString& sheet, int beforeRow, int count);

    // Writes the filled workbook whole; the template file is not touched.
    void saveAs(const QString& path);

private:
    // A cell of sheet data: one of the template's as it stands (its formula,
    // value and attributes kept whole), or one written here.
    struct Cell {
        QDomElement node;     // the template's cell, if it had one here
        QString style;        // "s" of a cell made here (empty: none)
        QVariant value;       // what was written (invalid: nothing)
        QString formula;      // a formula written, without its "="
        bool written = false;
    };
    struct Row {
        QList<std::pair<QString, QString>> attributes;   // all but "r"
        std::map<int, Cell> cells;                        // by column
    };
    // A sheet part being filled. Its rows live outside the XML document:
    // a fill may write hundreds of thousands of cells, each an element and
    // a text node as a document, where here it is a value in a map; the
    // document keeps everything else and gets the rows back when saved.
    struct Part {
        QDomDocument doc;                 // the sheet with its rows taken out
        bool hasData = false;             // it has a sheetData element
        QString prefix;                   // of the sheet's tags ("x:" or none)
        std::map<int, Row> rows;
        struct ColumnStyle { int min; int max; QString style; };
        QList<ColumnStyle> columnStyles;  // of the template's <cols>
        struct Placed { int row; int col; Picture picture; };
        QList<Placed> pictures;
    };

    Part& part(const QString& sheet);
    // The cell at (row, col), made in its row's or column's style when new.
    Cell& cellAt(const QString& sheet, int row, int col);
    // The index of a cell format like `style` with a bold font, added to the
    // styles part once per style.
    QString boldStyle(const QString& style);
    QByteArray serialised(Part& p) const;
    // The pictures added to one sheet part, written into its drawing.
    void writePictures(const QString& sheetPath, Part& p);

    QString m_path;
    ZipArchive m_zip;
    QHash<QString, QString> m_parts;        // sheet name (lower case) -> part path
    QStringList m_names;
    QHash<QString, Part> m_loaded;          // part path -> its state
    bool m_base1904 = false;
    bool m_formulas = false;                // a formula was written: computed on opening
    QDomDocument m_styles;                  // the styles part, once a bold format was added
    QString m_stylesPath;
    QHash<QString, QString> m_bold;         // style index -> its bold twin
};

} // namespace kovra::office
