#pragma once
#include "office/zip_archive.h"

#include <QDateTime>
#include <QString>
#include <QVariant>

namespace kovra::office::xlsx {

// Parts of the .xlsx package layout shared by the reader and the template.

struct SheetPart
{
    QString name;
    QString path; // inside the package, e.g. "xl/worksheets/sheet1.xml"
};

QString workbookPath(const ZipArchive& zip);
QList<SheetPart> sheetParts(const ZipArchive& zip, const QString& source);

// The last row and column of a sheet.
constexpr int kMaxRows = 1048576;
constexpr int kMaxColumns = 16384;

// "B7" -> row 7, column 2; false when the text is not a cell reference (a
// reference past the last row or column is none: row and column are then 0).
bool parseCellRef(QStringView ref, int& row, int& col);
QString cellRef(int row, int col);
QString columnName(int col);

// Serial day numbers as the spreadsheet counts them. fromSerial gives an
// invalid QVariant for a serial that is no number or lies further from the
// base than 31.12.9999.
double toSerial(const QDateTime& when, bool base1904 = false);
QVariant fromSerial(double serial, bool base1904 = false);

// Whether an Excel number format shows a date or time.
bool isDateFormat(int builtinId, const QString& formatCode);

} // namespace kovra::office::xlsx
