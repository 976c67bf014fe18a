/*
 * Turns the goods part's current issue into an XML invoice on disk. currentInvoiceXml gathers the
 * client, header and line values into an InvoiceXml; invoiceXmlText renders that as one string,
 * invoiceXmlBytes encodes it, and writeInvoiceXml chains these two and saves the result. Only the
 * gathering step uses the database and the goods datasets, so everything after it works from the
 * struct alone.
 */
#include "sales/invoicexml.h"

#include "core/errors.h"
#include "core/text.h"
#include "data/connection.h"
#include "data/fields.h"
#include "data/query.h"
#include "data/sql.h"
#include "goods/dm1_goods.h"
#include "office/filenames.h"
#include "report/dataset_source.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QXmlStreamWriter>

namespace kovra::sales {

using core::Currency;
using data::F;
using data::text;

QString eightDigitDate(const QDate& date)
{
    return date.isValid() ? date.toString(QStringLiteral("yyyyMMdd")) : QString();
}

QString plainNumber(Currency value)
{
    QString t = value.toString(4);
    t.remove(u',');
    // Zeros are cut only behind a decimal point: "1200" stays whole, "12.5000" becomes "12.5", and
    // "3.0000" becomes "3." and then "3".
    if (t.contains(u'.')) {
        while (t.endsWith(u'0'))
            t.chop(1);
        if (t.endsWith(u'.'))
            t.chop(1);
    }
    // "-0.0000" has shrunk to "-0" by now and loses its sign here.
    return t == u"-0" ? QStringLiteral("0") : t;
}

QString xmlVatNumber(const QString& edb)
{
    // The conversion to Latin comes first, so that a prefix typed in Cyrillic is also found. The
    // removal takes "MK" wherever it stands, not just at the start.
    QString t = core::mb_en2(edb);
    t.remove(QStringLiteral("MK"));
    return t;
}

QString invoiceXmlText(const InvoiceXml& inv)
{
    QString body;
    QXmlStreamWriter w(&body);
    w.setAutoFormatting(true);
    w.setAutoFormattingIndent(2);
    w.writeStartElement(QStringLiteral("Invoice"));
    w.writeAttribute(QStringLiteral("CompanyName"), inv.companyName.trimmed());
    w.writeAttribute(QStringLiteral("VATNumber"), xmlVatNumber(inv.vatNumber));
    w.writeAttribute(QStringLiteral("InvoiceID"), inv.invoiceId);
    w.writeAttribute(QStringLiteral("InvoiceDate"), eightDigitDate(inv.invoiceDate));
    w.writeAttribute(QStringLiteral("PaymentDate"), eightDigitDate(inv.paymentDate));
    w.writeAttribute(QStringLiteral("InvoiceType"), QStringLiteral("1"));
    // Every item gets the same date, counted from documentDate and not from invoiceDate: 14 March
    // 2025 gives "20280313". Without a document date the elements stay empty.
    const QString expires = eightDigitDate(inv.documentDate.isValid() ? inv.documentDate.addDays(1095) : QDate());
    for (const InvoiceXmlLine& l : inv.lines) {
        // Only an exact zero is left out; a line with a negative quantity is written.
        if (l.quantity == Currency())
            continue;
        w.writeStartElement(QStringLiteral("InvoiceItem"));
        w.writeTextElement(QStringLiteral("Code"), l.code.trimmed());
        w.writeTextElement(QStringLiteral("Description"), l.description.trimmed());
        w.writeTextElement(QStringLiteral("Quantity"), plainNumber(l.quantity));
        w.writeTextElement(QStringLiteral("Price"), plainNumber(l.price));
        w.writeTextElement(QStringLiteral("Discount"), QStringLiteral("0"));
        w.writeTextElement(QStringLiteral("ExpirationDate"), expires);
        w.writeEmptyElement(QStringLiteral("SerialNumber"));
        w.writeEndElement();
    }
    w.writeEndElement();
    // The declaration is put in by hand because it names the encoding that invoiceXmlBytes applies
    // later. trimmed() drops line breaks around the root, so the text ends in exactly one.
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-16\" standalone=\"no\"?>\n") + body.trimmed()
           + u'\n';
}

QByteArray invoiceXmlBytes(const QString& text)
{
    // The byte-order mark goes first, then each 16-bit unit low byte first, whatever the machine's
    // own order: U+0424 becomes 24 04. Characters outside the basic plane are already two units in
    // a QString and need no special case.
    QByteArray bytes("\xFF\xFE", 2);
    for (QChar ch : text) {
        const char16_t u = ch.unicode();
        bytes.append(char(u & 0xFF));
        bytes.append(char(u >> 8));
    }
    return bytes;
}

QString invoiceXmlFileName(const QString& faktura, const QString& clientName)
{
    // The cut comes before the trim, so a blank at the 20th place does not end up in front of
    // ".xml".
    return QStringLiteral("Faktura ") + faktura + u' ' + core::mb_en2(clientName).left(20).trimmed()
           + QStringLiteral(".xml");
}

InvoiceXml currentInvoiceXml(goods::Dm1Goods& goods, int knig, int client)
{
    data::Connection& conn = goods.connection();
    const data::Query& h = goods.Qizlez1;
    InvoiceXml inv;
    {
        // The inner block ends this result set before the barcode queries run on the same
        // connection.
        data::ResultSet rs = conn.query(data::Sql("select cl_ime, cl_edb from clients where (knig=?) and (client=?)",
                                                  {knig, client}));
        if (rs.next()) {
            inv.companyName = rs.text(0);
            inv.vatNumber = rs.text(1);
        }
    }
    inv.invoiceId = text(h, "faktura");
    inv.invoiceDate = F(h, "dfak")->asDate();
    inv.paymentDate = F(h, "valuta2")->asDate();
    inv.documentDate = F(h, "data")->asDate();

    // The lines in the grid's order, each item's barcode by its key (a line
    // whose item is missing gets none).
    const data::Query& lines = goods.Qizlez2;
    // With the lines closed, the invoice is returned with its header values and no items.
    if (!lines.isActive())
        return inv;
    report::DatasetSource src(lines);
    // These column numbers serve both src and lines.currencyAt, which must therefore address the
    // same dataset.
    const int citemno = src.fieldIndex(QStringLiteral("citemno"));
    const int opis2 = src.fieldIndex(QStringLiteral("opis2"));
    const int kol0 = src.fieldIndex(QStringLiteral("kol0"));
    const int cena01 = src.fieldIndex(QStringLiteral("cena01"));
    for (int r = 0; r < src.rowCount(); ++r) {
        InvoiceXmlLine l;
        l.code = conn.scalar(data::Sql("select barkod from parts where citemno=? limit 1", {src.value(r, citemno)}))
                     .toString();
        l.description = src.value(r, opis2).toString();
        l.quantity = lines.currencyAt(r, kol0);
        l.price = lines.currencyAt(r, cena01);
        inv.lines << l;
    }
    return inv;
}

QString writeInvoiceXml(const InvoiceXml& inv, const QString& folder)
{
    if (!QDir().mkpath(folder))
        throw core::FileError(QStringLiteral("Фолдерот не може да се направи"), folder);
    const QString path = office::pathUnder(folder, invoiceXmlFileName(inv.invoiceId, inv.companyName));
    // QSaveFile writes to a temporary file and replaces the target only at commit(), so a failed
    // open, write or commit leaves an earlier invoice of that name as it was.
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(invoiceXmlBytes(invoiceXmlText(inv))) < 0 || !f.commit())
        throw core::FileError(QStringLiteral("Фајлот не може да се запише"), path);
    return path;
}

} // namespace kovra::sales
