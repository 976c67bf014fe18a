#pragma once
// Incoming documents written into workbooks: the current receipt ("Export 2
// Excel", one row per line) and every receipt of the incoming list with
// its serial numbers (one row per serial number). Rows start at row 5,
// without headings; texts stay text, numbers are numbers, dates real dates.

#include "core/currency.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

namespace kovra::data { class Connection; }
namespace kovra::office { class Sheet; }

namespace kovra::goods {

// A line of an incoming document as the workbooks write it, with its
// header's number, date and order number and its serial numbers (in
// number order).
struct ExportLine {
    QString itemno;
    QString opis_item;
    QString model1;
    QString em;
    core::Currency kol0;
    core::Currency cena01;
    core::Currency iznos01;
    core::Currency ddvp;
    core::Currency cena02;
    core::Currency iznos02;
    core::Currency cena3;
    core::Currency cena_m1;
    qint64 broj = 0;
    QDate data;
    QString orderno;
    QStringList serials;
};

// Steps done of all; false stops the work (the operator cancelled).
using ExportProgress = std::function<bool(int done, int total)>;

// The lines of document `dokbroj1` in line order (no serial numbers).
std::vector<ExportLine> documentLines(data::Connection& conn, const QString& dokbroj1);
// The lines of every document of an incoming list (client-year `kcg`,
// warehouse and kind) in number and line order, with their serial numbers:
// two statements whatever the number of documents.
std::vector<ExportLine> listLines(data::Connection& conn, const QString& kcg, const QString& mag, const QString& dok);

// One row per line from row 5: itemno, opis_item, model1, kol0, em, cena01,
// iznos01, ddvp (whole), cena02, iznos02, cena3, cena_m1.
void writeDocumentRows(office::Sheet& sheet, const std::vector<ExportLine>& lines);
// One row per serial number of a line (one row for a line without any)
// from row 5: itemno, opis_item, model1, kol0, em, cena01, iznos01, ddvp,
// cena02, iznos02, cena3, broj, data, orderno, sbroj, cena_m1; quantity,
// amounts and cena_m1 on the line's first row only (0 and empty on the
// others). False when `progress` stopped it.
bool writeListRows(office::Sheet& sheet, const std::vector<ExportLine>& lines, const ExportProgress& progress = {});

// "Kovra_Vlez_" + the receipt's cbroj + ".xlsx", made a plain file name.
QString documentWorkbookName(const QString& cbroj);
inline const QString kListWorkbookName = QStringLiteral("Kovra_Vlez.xlsx");

// The receipt's workbook saved in the temp folder and opened; its path.
QString exportDocument(data::Connection& conn, const QString& dokbroj1, const QString& cbroj);
// The list's workbook saved in the temp folder and opened; its path, none
// when `progress` stopped it (no file written then).
std::optional<QString> exportList(data::Connection& conn, const QString& kcg, const QString& mag, const QString& dok,
                                  const ExportProgress& progress = {});

} // namespace kovra::goods
