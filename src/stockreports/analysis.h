#pragma once
// The analysis tab's shared filter boxes and the invoice, import and
// realisation lists of "Анализа 1": how the boxes read into one invoice
// range that every analysis takes, and the workbooks of the incoming,
// outgoing and import lists with the outgoing invoices' transfer workbook.

#include "goods/reports/dm1_goods_invoices.h"

#include <QDate>
#include <QString>

#include <functional>
#include <optional>

namespace kovra::data { class Dataset; }

namespace kovra::stockreports {

// The texts of the boxes as typed.
struct AnalysisBoxes {
    QString maskEdit1, maskEdit2;   // "Од", "До"
    QString edit24, edit25;         // voucher range
    QString edit35;                 // "За маг"
    QString edit78, edit79;         // "Од број", "До број"
};

// A period box: day, month and year separated by "-", "." or "/"; a
// two-digit year is read as 20yy. An invalid date otherwise.
QDate analysisDate(const QString& text);
// A number box: its integer, or `fallback` when it holds no whole number.
int numberBox(const QString& text, int fallback);
// The warehouse range of "За маг": the code in Latin capitals for both
// ends, or "" .. "zzz" when the box is empty.
std::pair<QString, QString> warehouseRange(const QString& edit35);
// The range of every list; none when a period box holds no date.
std::optional<goods::InvoiceRange> analysisRange(const AnalysisBoxes& boxes);

// The buy-off selection of "Неплатени во готово" and "Платени во готово":
// :ne = 0 with the first ticked, else 1; :da = 1 with the second ticked.
struct BuyOffFlags {
    int ne = 0;
    int da = 1;
};
BuyOffFlags buyOffFlags(bool unpaidInCash, bool paidInCash);

// The header line of the lists: start, two blanks, end, `gap` and the
// first warehouse of the range.
QString listHeader(const AnalysisBoxes& boxes, const goods::InvoiceRange& r, const QString& gap);

using Translate = std::function<QString(const QString&)>;

// The workbooks, one row per row of the open dataset from row 5, saved in the
// temp folder under their fixed names; each returns the path.
QString incomingInvoicesWorkbook(data::Dataset& Qvlezni_f, const AnalysisBoxes& boxes, const Translate& tr,
                                 bool open = true);
QString outgoingInvoicesWorkbook(data::Dataset& Qizlezni_f, const AnalysisBoxes& boxes, const Translate& tr,
                                 bool open = true);
QString importsWorkbook(data::Dataset& Quvoz_an, const AnalysisBoxes& boxes, const Translate& tr, bool open = true);

// The transfer template of the outgoing invoices: "Transfer Fakturi.xlsx" in
// the templates folder (setting folders.templates).
QString transferTemplatePath();
// Fills the template's first sheet from row 2 with the outgoing invoices and
// saves "Transfer Fakturi.xlsx" in the temp folder; none, and nothing
// written, when the template is missing.
std::optional<QString> transferWorkbook(data::Dataset& Qizlezni_f, const QString& templatePath, bool open = true);

} // namespace kovra::stockreports
