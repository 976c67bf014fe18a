#pragma once
// The workbooks of the page "Завршна сметка": every journal line of a
// client-year (the ledger reports' Qfinsite) on one sheet, 17 columns, for
// the current client or for every active client into a dated backup folder,
// and the audit office's workbook filled into its template.

#include "office/workbook.h"

#include <QDate>
#include <QString>

#include <functional>
#include <optional>

namespace kovra::data {
class Query;
}

namespace kovra::books {

using RowProgress = std::function<void(int done, int total)>;

// The column headers, passed through `translate` (the session language).
// Rows from 3: voucher, account and unit as text, names cut to 45
// characters, amounts and rates as numbers, dates as dates. `progress`
// hears the rows written and their number.
office::Workbook ledgerLinesWorkbook(data::Query& lines, const std::function<QString(const QString&)>& translate,
                                     const RowProgress& progress = {});

// The workbook's file name: year, client number, the first 15 characters
// of the client's name (in readable Latin letters when `latin`) and
// "Kovra_Finansii.xlsx".
QString ledgerLinesFileName(int year, int client, const QString& clientName, bool latin = false);

// The folder of the workbooks of every active client: the setting
// folders.backup_fin (default "backup_fin" in the working folder), then the
// year and "month-day" of `today` without leading zeros. Not created here.
QString backupFolder(int year, const QDate& today);

// The folder of the vouchers' PDFs of a client-year: the setting
// folders.vouchers (default "Nalozi" in the working folder), then the year
// and the client as number + " - " + the first 20 characters of its name's
// search key. Not created here.
QString voucherFolder(int year, int client, const QString& clientName);
// A client's folder name under a year: number + " - " + the first 20
// characters of its name's search key, trimmed.
QString clientFolderName(int client, const QString& clientName);

// The audit office's template workbook, its name in the templates folder.
inline const char* const AuditTemplate = "FinansovaBaza_Urnek.xlsx";

// The template of `templatesDir` filled on its first sheet from row 2, a
// journal line a row (20 columns; the currency amounts always 0), saved
// in the temp folder as year, client number, the first 15 characters of
// the client's name and the template's name. The saved path; none when the
// folder has no template.
std::optional<QString> auditWorkbook(data::Query& lines, const QString& templatesDir, int year, int client,
                                     const QString& clientName, const RowProgress& progress = {});

} // namespace kovra::books
