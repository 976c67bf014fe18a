/*
 * Lays the returns of one year out as a sheet: ddvWorkbook writes the headings in row 3, one row
 * per return from row 4 in the order given, then the totals, and ddvPeriodName labels each
 * return's row.
 */
#include "statutory/ddv04book.h"

#include "core/text.h"
#include "office/xlsx_parts.h"

namespace kovra::statutory {

QString ddvPeriodName(const QDate& data1, const QDate& data2, const QStringList& monthNames)
{
    if (data1.year() == data2.year() && data1.month() == data2.month())
        return monthNames.value(data1.month() - 1);
    // The integer division fits a quarter's first month: 1, 4, 7 and 10 give 1, 2, 3 and 4.
    return core::DecToRom(data1.month() / 3 + 1) + QStringLiteral(" - квартал");
}

office::Workbook ddvWorkbook(const QString& cl_ime, int godina, const std::vector<DdvXmlReturn>& returns,
                             const QStringList& monthNames)
{
    office::Workbook book;
    office::Sheet& sheet = book.sheet();
    sheet.setValue(1, 1, cl_ime);
    sheet.setColumnWidth(1, 12);
    sheet.rowStyle(3).bold = true;
    sheet.setValue(3, 1, godina);
    for (int i = 1; i <= 32; ++i)
        sheet.setValue(3, i + 1, QStringLiteral("Поле (%1)").arg(i, 2, 10, QLatin1Char('0')));
    int row = 4;
    for (const DdvXmlReturn& r : returns) {
        sheet.setValue(row, 1, ddvPeriodName(r.data1, r.data2, monthNames));
        for (int i = 1; i <= 32; ++i)
            sheet.setValue(row, i + 1, r.fields.value(QStringLiteral("pole%1").arg(i, 2, 10, QLatin1Char('0'))));
        ++row;
    }
    sheet.rowStyle(row).bold = true;
    sheet.setValue(row, 1, QStringLiteral("Вкупно:"));
    for (int i = 1; i <= 32; ++i) {
        const QString column = office::xlsx::columnName(i + 1);
        // Position i sits in column i + 1; with four returns row is 8 here, so position 1 gets
        // =sum(B4:B7).
        sheet.setFormula(row, i + 1, QStringLiteral("=sum(%1%2:%1%3)").arg(column).arg(4).arg(row - 1));
    }
    return book;
}

QString ddvWorkbookName(int godina, int client, const QString& cl_ime)
{
    // The name is filled in last, so a % in it is not taken for a placeholder.
    return QStringLiteral("DDV-04 %1 %2 - %3.xlsx").arg(godina).arg(client).arg(core::mb_en2(cl_ime).left(20).trimmed());
}

} // namespace kovra::statutory
