/*
 * Turns a query's ledger lines into spreadsheets and builds the names and folders used to store
 * them. Two column tables drive the workbooks: field names are resolved to dataset positions once,
 * then each row is converted cell by cell according to the column's kind. One export is built in
 * memory and handed back for the caller to save; the other fills a template, saves the result in
 * the temporary folder and returns its path.
 */
#include "books/finalaccounts.h"

#include "core/paths.h"
#include "core/text.h"
#include "data/fields.h"
#include "data/query.h"
#include "office/filenames.h"
#include "office/workbook_template.h"

#include <QDir>
#include <QFileInfo>

namespace kovra::books {

namespace {

// Empty and Zero are constants that need no dataset column; the other kinds read one.
enum class Kind { Text, Name, Integer, Date, Number, Stamp, Empty, Zero };

struct Column {
    const char* header;
    // Null only for the constant kinds; a null field on any other kind would send column -1 to the
    // dataset.
    const char* field;
    Kind kind;
    double width;
};

// Array order is sheet order: entry 0 goes to column 1, so inserting an entry shifts all that
// follow.
const Column kColumns[] = {
    {"Налог", "nalog", Kind::Text, 12},          {"Конто", "konto", Kind::Text, 12},
    {"Име на конто", "konto_ime", Kind::Name, 35}, {"Фирма", "firma", Kind::Integer, 12},
    {"Име на фирмата", "fir_ime", Kind::Name, 35}, {"Дата", "data", Kind::Date, 12},
    {"валута", "dval", Kind::Integer, 4},         {"Опис", "opis", Kind::Text, 35},
    {"Забелешка", "zabeleska", Kind::Text, 12},  {"Долгува", "dolguva", Kind::Number, 12},
    {"Побарува", "pobaruva", Kind::Number, 12},   {"Курс", "kurs", Kind::Number, 8},
    {"Дев.", "svaluta", Kind::Text, 4},          {"Долгува дев", "doleur", Kind::Number, 12},
    {"Побарува дев", "pobeur", Kind::Number, 12}, {"Дата на книжење", "data_kn", Kind::Date, 12},
    {"Дел.единица", "edin", Kind::Text, 12},
};

// The audit workbook's columns (the template holds their titles); the
// currency amounts are not carried over.
const Column kAuditColumns[] = {
    {"", "nalog", Kind::Text, 0},      {"", "podgrupa_kn", Kind::Text, 0}, {"", "opis_podgr", Kind::Text, 0},
    {"", "data_kn", Kind::Date, 0},    {"", "konto", Kind::Text, 0},       {"", "konto_ime", Kind::Name, 0},
    {"", "firma", Kind::Integer, 0},   {"", "fir_ime", Kind::Name, 0},     {"", nullptr, Kind::Empty, 0},
    {"", "zabeleska", Kind::Text, 0},  {"", "data", Kind::Date, 0},        {"", "opis", Kind::Text, 0},
    {"", "dolguva", Kind::Number, 0},  {"", "pobaruva", Kind::Number, 0},  {"", "valuta", Kind::Date, 0},
    {"", "svaluta", Kind::Text, 0},    {"", nullptr, Kind::Zero, 0},       {"", nullptr, Kind::Zero, 0},
    {"", "user_id", Kind::Text, 0},    {"", "tmst", Kind::Stamp, 0},
};

// The dataset's column of each workbook column (-1: none).
template <size_t N>
std::vector<int> columnIndex(data::Query& lines, const Column (&columns)[N])
{
    // Entry i belongs to table entry i, which lets the row loops pair a position with its kind.
    std::vector<int> index;
    for (const Column& c : columns)
        index.push_back(c.field ? data::F(lines, c.field)->index() : -1);
    return index;
}

// A cell's value: text stays text also where it looks like a number.
QVariant cell(data::Query& lines, int row, int column, Kind kind)
{
    // The constant kinds must return before the dataset is read, because their column is -1.
    switch (kind) {
    case Kind::Empty: return QString();
    case Kind::Zero: return 0;
    default: break;
    }
    const QVariant v = lines.valueAt(row, column);
    switch (kind) {
    case Kind::Text: return v.toString();
    case Kind::Name: return v.toString().left(45);
    case Kind::Integer: return v.toInt();
    case Kind::Date: return v.toDate();
    // Read through currencyAt instead of v, then stored as a double so the cell holds a number.
    case Kind::Number: return lines.currencyAt(row, column).toDouble();
    // Written as formatted text, unlike Date; an invalid timestamp gives an empty string.
    case Kind::Stamp: return v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    default: return {};
    }
}

void report(const RowProgress& progress, int r, int total)
{
    // Reports the first row, every thousandth after it and the last: with 2500 rows the calls
    // carry 1, 1001, 2001 and 2500. An empty callback is skipped.
    if (progress && (r % 1000 == 0 || r + 1 == total))
        progress(r + 1, total);
}

QString nameStart(const QString& clientName) { return clientName.left(15); }

} // namespace

office::Workbook ledgerLinesWorkbook(data::Query& lines, const std::function<QString(const QString&)>& translate,
                                     const RowProgress& progress)
{
    office::Workbook book;
    office::Sheet& sheet = book.sheet(1);
    int col = 1;
    for (const Column& c : kColumns) {
        if (col <= 16)   // the unit's column keeps the sheet's width
            sheet.setColumnWidth(col, c.width);
        const QString header = QString::fromUtf8(c.header);
        // Without a translator the table's own titles are used.
        sheet.setValue(2, col, translate ? translate(header) : header);
        ++col;
    }
    sheet.rowStyle(2).bold = true;
    const std::vector<int> index = columnIndex(lines, kColumns);
    const int total = lines.rowCount();
    for (int r = 0; r < total; ++r) {
        // Row 1 stays unwritten and row 2 holds the titles, so dataset row 0 lands on sheet row 3.
        for (size_t c = 0; c < index.size(); ++c)
            sheet.setValue(r + 3, int(c) + 1, cell(lines, r, index[c], kColumns[c].kind));
        report(progress, r, total);
    }
    return book;
}

QString ledgerLinesFileName(int year, int client, const QString& clientName, bool latin)
{
    // The cut to 15 characters is made on the original name, before any conversion to Latin.
    const QString name = latin ? core::normaliziraj_en(core::mb_en(nameStart(clientName))) : nameStart(clientName);
    return QStringLiteral("%1 %2 %3 Kovra_Finansii.xlsx").arg(year).arg(client).arg(name);
}

QString backupFolder(int year, const QDate& today)
{
    const QString root = core::paths::settingFolder(QStringLiteral("folders.backup_fin"), QStringLiteral("backup_fin"));
    // The year level comes from the argument and the day level from today, without zero padding:
    // year 2023 on 5 March 2024 gives 2023, then 3-5.
    return office::pathUnder(office::pathUnder(root, QString::number(year)),
                             QStringLiteral("%1-%2").arg(today.month()).arg(today.day()));
}

QString voucherFolder(int year, int client, const QString& clientName)
{
    const QString root = core::paths::settingFolder(QStringLiteral("folders.vouchers"), QStringLiteral("Nalozi"));
    return office::pathUnder(office::pathUnder(root, QString::number(year)),
                             clientFolderName(client, clientName));
}

QString clientFolderName(int client, const QString& clientName)
{
    // Converted first and cut to 20 characters afterwards; trimming comes last because the cut can
    // leave a space at the end.
    return QString::number(client) + QStringLiteral(" - ") + core::mb_en2(clientName).left(20).trimmed();
}

std::optional<QString> auditWorkbook(data::Query& lines, const QString& templatesDir, int year, int client,
                                     const QString& clientName, const RowProgress& progress)
{
    const QString name = QString::fromLatin1(AuditTemplate);
    const QString templatePath = QDir(templatesDir).filePath(name);
    // A missing template yields nullopt before any line is read or file written.
    if (!QFileInfo(templatePath).isFile())
        return std::nullopt;
    office::WorkbookTemplate book = office::WorkbookTemplate::open(templatePath);
    const QString sheet = book.sheetNames().value(0);
    const std::vector<int> index = columnIndex(lines, kAuditColumns);
    const int total = lines.rowCount();
    for (int r = 0; r < total; ++r) {
        // Data starts on row 2, leaving the template's title row as it is.
        for (size_t c = 0; c < index.size(); ++c)
            book.setValue(sheet, r + 2, int(c) + 1, cell(lines, r, index[c], kAuditColumns[c].kind));
        report(progress, r, total);
    }
    // The last two texts are substituted in one call, so a percent marker inside the client name
    // is not replaced by the template name.
    const QString path = office::pathUnder(core::paths::tempDir(), QStringLiteral("%1 %2 %3 %4")
                                                                       .arg(year)
                                                                       .arg(client)
                                                                       .arg(nameStart(clientName), name));
    book.saveAs(path);
    return path;
}

} // namespace kovra::books
