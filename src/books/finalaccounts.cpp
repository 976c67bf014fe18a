#include "books/finalaccounts.h"

#include "data/fields.h"
#include "data/query.h"

namespace kovra::books {

namespace {

enum class Kind { Text, Name, Integer, Date, Number };

struct Column {
    const char* header;
    const char* field;
    Kind kind;
    double width;
};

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

} // namespace

office::Workbook ledgerLinesWorkbook(data::Query& lines, const std::function<QString(const QString&)>& translate,
                                     const std::function<void(int done, int total)>& progress)
{
    office::Workbook book;
    office::Sheet& sheet = book.sheet(1);
    int col = 1;
    std::vector<int> index;
    for (const Column& c : kColumns) {
        if (col <= 16)   // the unit's column keeps the sheet's width
            sheet.setColumnWidth(col, c.width);
        const QString header = QString::fromUtf8(c.header);
        sheet.setValue(2, col, translate ? translate(header) : header);
        index.push_back(data::F(lines, c.field)->index());
        ++col;
    }
    sheet.rowStyle(2).bold = true;
    const int total = lines.rowCount();
    for (int r = 0; r < total; ++r) {
        const int row = r + 3;
        for (size_t c = 0; c < index.size(); ++c) {
            const QVariant v = lines.valueAt(r, index[c]);
            QVariant out;
            switch (kColumns[c].kind) {
            case Kind::Text: out = v.toString(); break;   // text, also where it looks like a number
            case Kind::Name: out = v.toString().left(45); break;
            case Kind::Integer: out = v.toInt(); break;
            case Kind::Date: out = v.toDate(); break;
            case Kind::Number: out = lines.currencyAt(r, index[c]).toDouble(); break;
            }
            sheet.setValue(row, int(c) + 1, out);
        }
        if (progress && (r % 1000 == 0 || r + 1 == total))
            progress(r + 1, total);
    }
    return book;
}

QString ledgerLinesFileName(int year, int client, const QString& clientName)
{
    return QStringLiteral("%1 %2 %3 Kovra_Finansii.xlsx").arg(year).arg(client).arg(clientName.left(15));
}

} // namespace kovra::books
