#pragma once
#include "core/currency.h"
#include "office/textfiles.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QString>
#include <QVariant>

namespace kovra::office {

// Cells of a workbook or text table by sheet, row and column (from 1),
// whatever the file's format, so an importer reads them one way.
// Values: QString for text, double for numbers, QDate (or QDateTime when a
// time is set) for dates, bool for booleans, and an invalid QVariant for an
// empty cell. Text files give text only.
class SheetReader
{
public:
    // Picks the format by the file's content: a zip package is .xlsx, an OLE
    // compound file .xls, anything else is text in textFormat. FileError
    // names the file for anything unreadable or malformed.
    static SheetReader open(const QString& path, const DelimitedFormat& textFormat = defaultTextFormat());
    static DelimitedFormat defaultTextFormat();

    static SheetReader fromXlsx(const QString& path);
    static SheetReader fromXls(const QString& path);
    static SheetReader fromText(const QString& path, const DelimitedFormat& format);

    QStringList sheetNames() const;
    int sheetCount() const { return int(m_sheets.size()); }
    // From 1; the first sheet is selected at the start.
    void selectSheet(int index);
    void selectSheet(const QString& name);

    int rowCount() const;     // last row that holds a value
    int columnCount() const;  // last column that holds a value
    QVariant value(int row, int col) const;
    bool isEmpty(int row, int col) const;
    // The value as the user sees it: whole numbers without decimals, dates
    // as dd.MM.yyyy.
    QString text(int row, int col) const;
    // Numbers as they are; text is read with either '.' or ',' as decimal
    // separator. FileError naming the cell when it is not a number.
    double number(int row, int col) const;
    // The number as an amount of four decimals; one beyond what an amount
    // holds (or not finite) is a FileError naming the cell.
    core::Currency amount(int row, int col) const;
    // Dates as they are; text in dd.MM.yyyy, dd-MM-yyyy, dd/MM/yyyy or
    // yyyy-MM-dd. An empty cell gives a null date; other text is a FileError.
    QDate date(int row, int col) const;

private:
    struct Grid
    {
        QString name;
        QHash<quint64, QVariant> cells;
        int rows = 0;
        int columns = 0;
        void set(int row, int col, const QVariant& value);
    };
    const Grid& current() const;
    QString where(int row, int col) const;

    QString m_path;
    QList<Grid> m_sheets;
    int m_current = 0;
};

} // namespace kovra::office
