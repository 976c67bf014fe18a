/*
 * Turns the texts of the analysis window's boxes into an invoice range and writes the resulting
 * datasets to Excel workbooks. The three invoice lists differ only in their column tables and
 * share writeList, which builds a new workbook; the transfer list fills an existing template
 * instead. Both ways walk the caller's dataset from the first record to the last and then return
 * it to the first, so the caller's current record is not kept. Each workbook function returns a
 * path and opens the file only when asked.
 */
#include "stockreports/analysis.h"

#include "core/formats.h"
#include "core/paths.h"
#include "core/text.h"
#include "data/fields.h"
#include "data/schema.h"
#include "office/desktop.h"
#include "office/workbook.h"
#include "office/workbook_template.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace kovra::stockreports {

using data::F;

// Day comes first, and two-digit years are taken as 20xx: "5.3.24" gives 5 March 2024. Text of
// another shape gives a null date, and an impossible day such as "31.02.2024" passes the pattern
// but yields an invalid one, so callers have to test isValid().
QDate analysisDate(const QString& text)
{
    static const QRegularExpression pattern(QStringLiteral("^\\s*(\\d{1,2})[-./](\\d{1,2})[-./](\\d{2}|\\d{4})\\s*$"));
    const auto m = pattern.match(text);
    if (!m.hasMatch())
        return {};
    int year = m.captured(3).toInt();
    if (m.captured(3).size() == 2)
        year += 2000;
    return QDate(year, m.captured(2).toInt(), m.captured(1).toInt());
}

// The fallback stands in for an empty box as well as for text that is not an int; a typed 0 is
// kept as 0.
int numberBox(const QString& text, int fallback)
{
    bool ok = false;
    const int n = text.trimmed().toInt(&ok);
    return ok ? n : fallback;
}

// An empty box means all warehouses, expressed as the range from "" to "zzz"; a code such as "05"
// becomes the range "05" to "05". The code is transliterated before it is tested and used.
std::pair<QString, QString> warehouseRange(const QString& edit35)
{
    const QString code = core::mb_en2(edit35);
    if (code.isEmpty())
        return {QString(), QStringLiteral("zzz")};
    return {code, code};
}

// Only the dates can make the range fail. The order numbers are taken over as typed, and the two
// number boxes fall back to 0 and 99999999, so leaving both empty gives the widest range offered
// here.
std::optional<goods::InvoiceRange> analysisRange(const AnalysisBoxes& boxes)
{
    goods::InvoiceRange r;
    r.d1 = analysisDate(boxes.maskEdit1);
    r.d2 = analysisDate(boxes.maskEdit2);
    if (!r.d1.isValid() || !r.d2.isValid())
        return std::nullopt;
    r.nalog1 = boxes.edit24;
    r.nalog2 = boxes.edit25;
    std::tie(r.mag1, r.mag2) = warehouseRange(boxes.edit35);
    r.b1 = numberBox(boxes.edit78, 0);
    r.b2 = numberBox(boxes.edit79, 99999999);
    return r;
}

// The first flag is inverted and the second is not: unpaid alone gives 0, 0, paid alone 1, 1, both
// 0, 1 and neither 1, 0.
BuyOffFlags buyOffFlags(bool unpaidInCash, bool paidInCash)
{
    return {unpaidInCash ? 0 : 1, paidInCash ? 1 : 0};
}

// Shows the dates as typed, not as parsed. The warehouse is the lower end of the range, so for all
// warehouses nothing follows the gap and "zzz" does not appear.
QString listHeader(const AnalysisBoxes& boxes, const goods::InvoiceRange& r, const QString& gap)
{
    return boxes.maskEdit1 + QStringLiteral("  ") + boxes.maskEdit2 + gap + r.mag1;
}

namespace {

// A column of a list workbook: heading, the field, and how it is written.
enum class Kind { Date, Text, Number, Plain };
// The place in the list is the column in the sheet. A width of 0 leaves the sheet's own width.
struct Column {
    const char* heading;
    const char* field;
    Kind kind;
    double width = 0;
};

// The title goes in row 1, the period in row 2 and the headings in row 4, with row 3 left empty;
// records start at row 5. An empty dataset still gives a workbook with its headings.
QString writeList(data::Dataset& ds, const QString& title, const AnalysisBoxes& boxes, const Translate& tr,
                  const std::vector<Column>& columns, const QString& fileName, bool open)
{
    office::Workbook book;
    office::Sheet& sheet = book.sheet(1);
    for (int c = 0; c < int(columns.size()); ++c)
        if (columns[size_t(c)].width > 0)
            sheet.setColumnWidth(c + 1, columns[size_t(c)].width);
    sheet.cell(1, 1).setValue(tr(title)).setBold();
    // The leading apostrophe marks the period as text, so that it is not read as a date or number.
    sheet.setValue(2, 1, QStringLiteral("'") + boxes.maskEdit1 + u' ' + boxes.maskEdit2);
    for (int c = 0; c < int(columns.size()); ++c)
        sheet.cell(4, c + 1).setValue(tr(QString::fromUtf8(columns[size_t(c)].heading))).setBold();
    // The fields found once: the rows are many.
    std::vector<data::Field*> fields;
    // The pointers stay usable while the cursor moves, since a field gives the value of the
    // current record. Their order matches the columns, which lets one index serve both.
    for (const Column& col : columns)
        fields.push_back(F(ds, col.field));
    int row = 5;
    // The sheet row advances together with the cursor, so the records follow each other without
    // gaps.
    for (ds.first(); !ds.eof(); ds.next(), ++row) {
        for (int c = 0; c < int(columns.size()); ++c) {
            const Column& col = columns[size_t(c)];
            data::Field* f = fields[size_t(c)];
            switch (col.kind) {
            case Kind::Date:
                // A missing date leaves an empty value in the cell instead of a converted null.
                sheet.setValue(row, c + 1, f->isNull() ? QVariant() : QVariant(f->asDate()));
                break;
            case Kind::Text: {
                // Kept as text: only a text that starts with the keep-as-text
                // mark needs another one in front, which the sheet drops.
                const QString text = f->asString();
                sheet.setValue(row, c + 1, text.startsWith(u'\'') ? u'\'' + text : text);
                break;
            }
            case Kind::Plain:
                // Unlike Text, this passes the string on as it is, without doubling a leading
                // apostrophe.
                sheet.setValue(row, c + 1, f->asString());
                break;
            case Kind::Number:
                // Written as a number rather than formatted text, so the column can be summed in
                // the sheet.
                sheet.setValue(row, c + 1, f->asCurrency().toDouble());
                break;
            }
        }
    }
    // Puts the cursor back at the start, as the loop leaves it past the last record.
    ds.first();
    return book.saveToTemp(fileName, open ? office::Workbook::Open::Yes : office::Workbook::Open::No);
}

} // namespace

// The digit in a field's name is not the rate: the suffix 0 stands for 0%, 1 for 18%, 5 for 10%
// and 2 for 5%. A new column must pair heading and field by that key.
QString incomingInvoicesWorkbook(data::Dataset& Qvlezni_f, const AnalysisBoxes& boxes, const Translate& tr, bool open)
{
    return writeList(Qvlezni_f, QStringLiteral("Влезни фактури"), boxes, tr,
                     {{"Дата", "data", Kind::Date, 10},
                      {"Фирма", "fir_ime", Kind::Text, 25},
                      {"Фактура", "faktura", Kind::Text, 15},
                      {"Магацин", "magacin", Kind::Text},
                      {"Налог", "nalog", Kind::Text},
                      {"Осн.0%", "osn0", Kind::Number},
                      {"Осн.18%", "osn1", Kind::Number},
                      {"ддв 18%", "ddv1", Kind::Number},
                      {"Вкуп 18%", "vkup1", Kind::Number},
                      {"Осн.10%", "osn5", Kind::Number},
                      {"ддв 10%", "ddv5", Kind::Number},
                      {"Вкуп 10%", "vkup5", Kind::Number},
                      {"Осн 5%", "osn2", Kind::Number},
                      {"ддв 5%", "ddv2", Kind::Number},
                      {"Вкуп.5%", "vkup2", Kind::Number},
                      {"Вкупно 220", "pobaruva_f", Kind::Number}},
                     QStringLiteral("Vlezni.xlsx"), open);
}

// Uses the same rate suffixes as the incoming list but has no columns for 10%. Its total comes
// from dolguva_f, where the incoming list reads pobaruva_f.
QString outgoingInvoicesWorkbook(data::Dataset& Qizlezni_f, const AnalysisBoxes& boxes, const Translate& tr, bool open)
{
    return writeList(Qizlezni_f, QStringLiteral("Излезни фактури"), boxes, tr,
                     {{"Дата", "data", Kind::Date, 10},
                      {"Фирма", "fir_ime", Kind::Text, 25},
                      {"Фактура", "faktura", Kind::Text, 15},
                      {"Магацин", "magacin", Kind::Text},
                      {"Налог", "nalog", Kind::Text},
                      {"Маг.одобр", "pobaruva_m1", Kind::Number},
                      {"Осн.0%", "osn0", Kind::Number},
                      {"Осн.18%", "osn1", Kind::Number},
                      {"ддв 18%", "ddv1", Kind::Number},
                      {"Вкуп 18%", "vkup1", Kind::Number},
                      {"Осн 5%", "osn2", Kind::Number},
                      {"ддв 5%", "ddv2", Kind::Number},
                      {"Вкуп.5%", "vkup2", Kind::Number},
                      {"Вкупно", "dolguva_f", Kind::Number},
                      {"Разлика", "razlika", Kind::Number},
                      {"ДЕ", "firdel", Kind::Text},
                      {"Деловна единица", "firdel_opis", Kind::Text},
                      {"Во готово", "vogotovo", Kind::Number}},
                     QStringLiteral("Izlezni.xlsx"), open);
}

// The heading "Магацин" occurs twice: the first column is the text of mag, the last the amount in
// dolguva_m1. The dataset names its warehouse field mag, not magacin as in the other two lists.
QString importsWorkbook(data::Dataset& Quvoz_an, const AnalysisBoxes& boxes, const Translate& tr, bool open)
{
    return writeList(Quvoz_an, QStringLiteral("Влезни фактури"), boxes, tr,
                     {{"Дата", "data", Kind::Date, 10},
                      {"Фактура", "faktura", Kind::Text, 15},
                      {"Фирма", "fir_ime", Kind::Text, 25},
                      {"Магацин", "mag", Kind::Text},
                      {"Број", "broj", Kind::Text},
                      {"Износ дев", "iznosdev", Kind::Number},
                      {"Дев.", "svaluta", Kind::Plain},
                      {"Курс", "kurs", Kind::Number},
                      {"2210", "pobaruva_f", Kind::Number},
                      {"Царина", "tros3", Kind::Number},
                      {"Основица", "tros4", Kind::Number},
                      {"ДДВ", "tros1", Kind::Number},
                      {"2200", "tros5", Kind::Number},
                      {"Магацин", "dolguva_m1", Kind::Number}},
                     QStringLiteral("Uvozni.xlsx"), open);
}

QString transferTemplatePath()
{
    return QDir(data::templatesDir()).filePath(QStringLiteral("Transfer Fakturi.xlsx"));
}

// A missing template gives no value, which lets the caller tell it from a finished file; the
// dataset has not been moved in that case.
std::optional<QString> transferWorkbook(data::Dataset& Qizlezni_f, const QString& templatePath, bool open)
{
    if (!QFileInfo(templatePath).isFile())
        return std::nullopt;
    office::WorkbookTemplate book = office::WorkbookTemplate::open(templatePath);
    // The rows go to the template's first sheet, whatever its name.
    const QString sheet = book.sheetNames().value(0);
    // The apostrophe keeps codes as text, so that a warehouse "05" does not turn into the number
    // 5.
    auto text = [](data::Field* f) { return QVariant(QStringLiteral("'") + f->asString()); };
    auto amount = [](data::Field* f) { return QVariant(f->asCurrency().toDouble()); };
    // Writing starts at row 2 and leaves the template's first row as it is. Column numbers are
    // fixed by the template's layout; column 7 is not written.
    int row = 2;
    for (Qizlezni_f.first(); !Qizlezni_f.eof(); Qizlezni_f.next(), ++row) {
        data::Dataset& d = Qizlezni_f;
        auto set = [&](int col, const QVariant& v) { book.setValue(sheet, row, col, v); };
        set(1, text(F(d, "magacin")));
        set(2, 73);
        set(3, F(d, "dok")->asString());
        set(4, text(F(d, "faktura")));
        set(5, QStringLiteral("'") + core::dateText(F(d, "data")->asDate()));
        set(6, F(d, "dval")->asInteger());
        set(8, F(d, "firma")->asInteger());
        set(9, text(F(d, "fir_ime")));
        set(10, text(F(d, "fir_mesto")));
        set(11, text(F(d, "fir_adresa")));
        set(12, amount(F(d, "vkup01")));
        set(13, amount(F(d, "vkup02")));
        set(14, amount(F(d, "vkup05")));
        set(15, amount(F(d, "vkup00")));
        // The four amounts are added as Currency and converted once at the end, which keeps binary
        // rounding out of the sum: 10.10 + 118.00 + 0 + 110.00 gives 238.10.
        const core::Currency vkupno = F(d, "vkup00")->asCurrency() + F(d, "vkup01")->asCurrency()
            + F(d, "vkup02")->asCurrency() + F(d, "vkup05")->asCurrency();
        set(16, vkupno.toDouble());
        set(17, amount(F(d, "osn1")));
        set(18, amount(F(d, "osn2")));
        set(19, amount(F(d, "osn5")));
        set(20, amount(F(d, "osn0")));
        set(21, amount(F(d, "dolguva_f")));
        // A zero or negative amount is not written, so the cell keeps what the template holds
        // there.
        if (F(d, "pusluga")->asCurrency() > core::Currency())
            set(22, amount(F(d, "pusluga")));
        // The tax moved to the recipient, else the count of exemption marks.
        if (F(d, "prenddv")->asCurrency() > core::Currency())
            set(23, amount(F(d, "prenddv")));
        else if (F(d, "prend")->asInteger() > 0)
            set(23, F(d, "prend")->asInteger());
    }
    Qizlezni_f.first();
    // The filled copy is saved under a temporary path, so the template itself stays unchanged for
    // the next run.
    const QString path = core::paths::tempFile(QStringLiteral("Transfer Fakturi.xlsx"));
    book.saveAs(path);
    // Opening comes after saving because the desktop opens the file from disk.
    if (open)
        office::Desktop::instance().openFile(path);
    return path;
}

} // namespace kovra::stockreports
