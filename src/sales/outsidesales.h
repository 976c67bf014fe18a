#pragma once
// Sales of outside point-of-sale programs read from what they leave on disk:
// the fuel-station program's day export (one ";"-separated line a sale,
// UTF-8) and the cash register's receipt files (s*.dat, the first line ","
// separated). Both give the same sale rows; the cash sales of the fuel
// station are summed per shift, item and price pair for its shift documents.
// Pure functions and file readers; Dm1Sales (dm1_sales_outside.cpp) books
// what they give.

#include "core/currency.h"

#include <QByteArray>
#include <QDate>
#include <QString>

#include <optional>
#include <vector>

namespace kovra::sales {

// One imported sale (a line of the export, or one receipt file).
struct OutsideSale {
    qint64 id = 0;                // sale or receipt number (0 when not a number)
    QString itemno;               // the item code (receipts: from the payment kind)
    core::Currency kol;           // quantity (0 when not a number)
    core::Currency cena;          // price charged, two decimals
    core::Currency prava_cena;    // list price, two decimals
    qint64 suma = 0;              // amount in whole denars
    qint64 firma = 0;             // the partner's registry number (export)
    QString fir_ime;              // the partner's name; a receipt's file name
    QString opis1, opis2;         // description texts
    int tip = 0;                  // sale type: 3 a sale to a partner
    int smena = 0;                // shift
    qint64 nakarticka = 0;        // the amount when paid by card
    QDate data;                   // receipts: the receipt date
};

// The sale type of a sale to a partner (invoiced one by one).
constexpr int kPartnerSale = 3;

// The export's first line starts so; any other file is not read.
bool isFuelExport(const QString& firstLine);

// The fuel-station export read whole: the sales of `importDate`. A file
// whose first line is not the export's gives none. A date, price or amount
// that is no number is a core::FileError naming `source` and the line, and
// nothing of the file is returned; a sale number, quantity, shift, type or
// registry number that is no number reads 0. Bytes that are not UTF-8 are a
// core::FileError too.
std::vector<OutsideSale> readFuelExport(const QByteArray& bytes, const QString& source, QDate importDate);

// The cash sales (every type but partner sales) of one shift, summed per
// item, list price and price charged, ordered by item and price charged;
// `card` is the shift's sum of card payments.
struct ShiftLine {
    QString itemno;
    core::Currency prava_cena, cena, kol;
};
struct ShiftSales {
    int smena = 0;
    std::vector<ShiftLine> lines;
    qint64 card = 0;
};
std::vector<ShiftSales> cashShifts(const std::vector<OutsideSale>& sales);

// The cash register's payment kind as the item code its receipts are
// booked under: "4" 001, "7" 003, "3" 004, "9" 005, anything else "-".
QString receiptItemCode(const QString& payment);

// A plain receipt file name as the register writes them: "s" + something +
// ".dat", no folder part.
bool isReceiptFileName(const QString& name);

// The first line of a receipt (`fileName` as the row's name); with
// `itemFromPayment` false the item code is the fourth field itself (the
// register's single invoice files). An empty file gives no row; a date or
// price that is no number is a core::FileError naming the file.
std::optional<OutsideSale> readReceipt(const QByteArray& bytes, const QString& fileName, bool itemFromPayment = true);

// The folders: the export "export.csv" in the import folder; the receipts
// in the client's local folder (`localpath`, relative to the working folder
// when not absolute); the register's invoice files and their "back" folder
// are settings (sales.receipt_invoices, sales.receipt_invoices_back).
QString fuelExportPath();
QString fuelMarkerPath();   // "istifirmi.txt": invoices without partners, nothing automatic
QString receiptFolder(const QString& localpath);
QString receiptInvoiceFolder();
QString receiptInvoiceBackFolder();

// Moves `from` to `to` (an existing `to` replaced); whether it moved.
bool moveReplacing(const QString& from, const QString& to);

} // namespace kovra::sales
