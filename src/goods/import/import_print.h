#pragma once
// The printed forms of the import costing and of the retail receipt sheet
// (layouts in reports/goods/): "Печати увоз" for one receipt (frxRUvoz) or
// for every receipt of its supplier invoice (frxRUvoz2), and the receipt
// sheet "ПЛТ" of the current receipt (frxRQplt) with the folder its PDF
// goes to.

#include "goods/receipt/incoming_print.h"
#include "report/prepared.h"

#include <QString>

#include <functional>

namespace kovra::report { class Report; }

namespace kovra::goods {

class Dm1Goods;

// The PDF of a receipt sheet: "PLT " + number + ".pdf" in the folder of the
// year and client under the materials folder (setting folders.materials,
// else "Materijalni" in the working folder): year, then client number +
// " - " + the first 20 characters of the client's name in Latin capitals.
// Each part passes office::pathUnder, so no name leaves the folder.
QString receiptSheetPdf(int year, int client, const QString& clientName, qint64 nplt);

class ImportPrints {
public:
    // The receipt is the goods part's current one (Qvlez1, Qvlez2 and its
    // rows Quvoz2, Quvoz3).
    ImportPrints(Dm1Goods& goods, QString klient, ReceiptPrints::Translators translators = {});

    // The receipts of the current receipt's supplier invoice (itself when
    // it has no invoice number), as "Калкулирај" costs them.
    int invoiceReceipts() const;
    // "Печати увоз": frxRUvoz for an invoice of one receipt, frxRUvoz2 with
    // the totals, summed customs rows, cost rows and lines of all of them;
    // `withPosting` (ima) prints the posting preview (Mknizi) too.
    static QString importLayout(int receipts);
    report::PreparedReport importCosting(bool withPosting);

    // The sheet's title and number (Mtemp's opis4, opis2): "ПРИЕМЕН ЛИСТ ВО
    // ТРГОВИЈА НА МАЛО" with the sheet number; for "krcen" "Извештај за
    // менување цени" with the printed number; for "povd" and "fink" the
    // kind's description with the printed number.
    struct SheetTitle {
        QString opis4;
        QString opis2;
    };
    static SheetTitle sheetTitle(const QString& dok, const QString& dokOpis, qint64 nplt, const QString& cbroj);
    // frxRQplt; `purchaseValues` (ima2, the client's fl3) prints the
    // purchase prices beside the retail ones.
    report::PreparedReport receiptSheet(bool purchaseValues);
    // The same layout filled, for a PDF written page by page.
    report::Report receiptSheetReport(bool purchaseValues);

private:
    report::PreparedReport prepare(const QString& name, const std::function<void(report::Report&)>& bind);
    report::Report layOut(const QString& name, const std::function<void(report::Report&)>& bind);

    Dm1Goods& m_goods;
    QString m_klient;
    ReceiptPrints::Translators m_translators;
};

} // namespace kovra::goods
