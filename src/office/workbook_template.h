#pragma once
#include "office/zip_archive.h"

#include <QDomDocument>
#include <QHash>
#include <QMap>
#include <QString>
#include <QVariant>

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
    // Moves rows from beforeRow down by count. The new rows take the style
    // of the row above them. Cell references in the sheet's formulas and
    // merged ranges follow the move; references from other sheets do not.
    void insertRows(const QString& sheet, int beforeRow, int count);

    // Writes the filled workbook whole; the template file is not touched.
    void saveAs(const QString& path);

private:
    QDomDocument& sheetXml(const QString& sheet);
    // The row elements of a sheet by number, read once (many cells are set
    // on large sheets).
    QMap<int, QDomElement>& rowIndex(const QString& sheet);

    QString m_path;
    ZipArchive m_zip;
    QHash<QString, QString> m_parts;        // sheet name (lower case) -> part path
    QStringList m_names;
    QHash<QString, QDomDocument> m_loaded;  // part path -> edited XML
    QHash<QString, QMap<int, QDomElement>> m_rows;   // part path -> its rows
    bool m_base1904 = false;
};

} // namespace kovra::office
