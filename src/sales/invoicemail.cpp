/*
 * Builds the name of an invoice's PDF and the text of the e-mail that goes with it, purely from
 * the facts passed in; nothing is queried or sent here.
 */
#include "sales/invoicemail.h"

#include "core/text.h"
#include "sales/invoiceprint.h"

#include <QStringList>

namespace kovra::sales {

QString invoicePdfName(const QString& faktura)
{
    return QStringLiteral("Faktura ") + faktura + QStringLiteral(".pdf");
}

InvoiceMail invoiceMail(const InvoiceMailFacts& f)
{
    InvoiceMail mail;
    mail.to = f.email.trimmed();
    mail.subject = invoicePdfName(f.faktura);
    QStringList lines;
    if (isEnglishInvoice(f.dok)) {
        // Each empty QString becomes a blank line once the list is joined. An empty fact, such as
        // a missing country, likewise leaves its line blank instead of dropping it.
        lines << QStringLiteral("Dear Sir/Madam ") + f.contact + u',' << QString()
              << QStringLiteral("In attachment You can find your Credit note or Invoice ") + f.faktura << QString()
              << QStringLiteral("Best regards, ") + core::mb_en(f.operatorName) << f.name2 << f.address2 << f.place2
              << f.country2;
    } else {
        lines << QStringLiteral("Здраво ") + f.contact + u',' << QString()
              << QStringLiteral("Во прилог е фактурата ") + f.faktura << QString()
              << QStringLiteral("Поздрав, ") + f.operatorName << f.clientName << f.clientAddress << f.clientPlace;
    }
    mail.body = lines.join(u'\n');
    return mail;
}

} // namespace kovra::sales
