#pragma once
// The transfer-note workbooks other programs export, read whole before a
// row is written: the summary of sales documents ("Импорт Прен ПП", a
// document a row) and the item list of one transfer ("Импорт EXPORT_P_").
// Dm1Sales (dm1_sales_transfer.cpp) writes what they give as prePP documents.

#include "core/currency.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

namespace kovra::sales {

// ---- The summary workbook: A1 "DOKRE", W1 "PRODAZNA18", a row per
// document from row 2 while column B is filled.
struct TransferRow {
    int row = 0;
    QDate data;            // E
    QString faktura;       // G, or the date's first five characters when empty
    QString partner;       // H
    core::Currency first;  // W, whole denars (the fraction cut off)
    core::Currency second; // V, likewise
};
struct TransferSummary {
    bool ofLayout = false;
    QList<TransferRow> rows;
};
// A cell that must be a date or a number and is not is a core::FileError
// naming the file, the row and the column.
TransferSummary readTransferSummary(const QString& path);

// The lines a row gives: item "1" for the first amount, item "2" for the
// second, each only when not 0.
struct TransferLine {
    QString itemno;
    core::Currency amount;
};
QList<TransferLine> transferLines(const TransferRow& r);

// ---- The item list: A1 "Sifra robe", D1 "ulaz", an item a row from row 2
// while column A (trimmed) is filled.
struct TransferItem {
    int row = 0;
    QString itemno;        // A, trimmed, in the search-key form
    QString opis;          // A, B and C joined by blanks, trimmed
    core::Currency kol0;   // D with its sign reversed
    core::Currency cena1;  // I
};
struct TransferItems {
    bool ofLayout = false;
    QList<TransferItem> items;
};
TransferItems readTransferItems(const QString& path);

// The workbooks of the import folder: every .xls and .xlsx for the summary,
// those named EXPORT_P_*.xlsx for the item lists; by name.
QStringList transferSummaryFiles(const QString& folder);
QStringList transferItemFiles(const QString& folder);

} // namespace kovra::sales
