#pragma once
// The year's VAT returns side by side in a workbook: one row per return
// (its period and positions 01 .. 32) and a totals row of formulas.

#include "office/workbook.h"
#include "statutory/ddv04xml.h"

#include <QStringList>

#include <vector>

namespace kovra::statutory {

// The period's name: the month's name (`monthNames`, January first) for a
// one-month return, else the quarter as a Roman numeral and " - квартал".
QString ddvPeriodName(const QDate& data1, const QDate& data2, const QStringList& monthNames);

// A1 the client's name; row 3 the year and "Поле (01)" .. "Поле (32)";
// rows 4.. the returns in order of number; then "Вкупно:" with a sum
// formula per column over the returns' rows (an empty range without
// returns).
office::Workbook ddvWorkbook(const QString& cl_ime, int godina, const std::vector<DdvXmlReturn>& returns,
                             const QStringList& monthNames);

// "DDV-04 <year> <client> - <first 20 Latin letters of the name>.xlsx".
QString ddvWorkbookName(int godina, int client, const QString& cl_ime);

} // namespace kovra::statutory
