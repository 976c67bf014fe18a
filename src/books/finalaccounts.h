#pragma once
// The workbooks of the page "Завршна сметка": every journal line of a
// client-year (the ledger reports' Qfinsite) on one sheet, 17 columns, for
// the current client or for every active client into a dated backup folder.

#include "office/workbook.h"

#include <QString>

#include <functional>

namespace kovra::data {
class Query;
}

namespace kovra::books {

// The column headers, passed through `translate` (the session language).
// Rows from 3: voucher, account and unit as text, names cut to 45
// characters, amounts and rates as numbers, dates as dates. `progress`
// hears the rows written and their number.
office::Workbook ledgerLinesWorkbook(data::Query& lines, const std::function<QString(const QString&)>& translate,
                                     const std::function<void(int done, int total)>& progress = {});

// The workbook's file name: year, client number, the first 15 characters
// of the client's name and "Kovra_Finansii.xlsx".
QString ledgerLinesFileName(int year, int client, const QString& clientName);

} // namespace kovra::books
