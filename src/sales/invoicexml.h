#pragma once
// The invoice of the current issue as a small XML file for the buyer's
// systems: UTF-16 with its declaration, the seller and invoice as the root's
// attributes and one InvoiceItem per line whose quantity is not 0.

#include "core/currency.h"

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>

namespace kovra::data { class Connection; }
namespace kovra::goods { class Dm1Goods; }

namespace kovra::sales {

struct InvoiceXmlLine {
    QString code;          // the item's barcode; empty when the item is missing
    QString description;
    core::Currency quantity;
    core::Currency price;
};

struct InvoiceXml {
    QString companyName;   // the client's name
    QString vatNumber;     // the client's tax number as stored
    QString invoiceId;
    QDate invoiceDate;
    QDate paymentDate;
    QDate documentDate;
    QList<InvoiceXmlLine> lines;
};

// "20250314"; empty for no date.
QString eightDigitDate(const QDate& date);
// The shortest plain form of an amount with "." as decimal separator.
QString plainNumber(core::Currency value);
// The tax number in Latin capitals without "MK".
QString xmlVatNumber(const QString& edb);
// The document's text (with its declaration).
QString invoiceXmlText(const InvoiceXml& invoice);
// The text as the file holds it: UTF-16 little-endian with its byte-order mark.
QByteArray invoiceXmlBytes(const QString& text);
// "Faktura <invoice> <first 20 characters of the client's name in Latin
// capitals, trimmed>.xml"
QString invoiceXmlFileName(const QString& faktura, const QString& clientName);

// The current issue of the goods part (Qizlez1 and its lines Qizlez2) with
// the client's name and tax number.
InvoiceXml currentInvoiceXml(goods::Dm1Goods& goods, int knig, int client);

// Writes the file into `folder` (created when missing; a file of that name
// is replaced) and returns its path.
QString writeInvoiceXml(const InvoiceXml& invoice, const QString& folder);

} // namespace kovra::sales
