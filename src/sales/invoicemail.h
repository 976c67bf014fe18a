#pragma once
// The invoice e-mail of the outgoing tab ("Фактура@Мail"): the file name of
// the invoice's PDF and the message the mail window is filled with, in
// Macedonian, or in English for the export invoice, the credit note and the
// debit note. The operator sends it from the mail window.

#include <QString>

namespace kovra::sales {

// What the message is made of.
struct InvoiceMailFacts {
    QString dok;            // the issue kind
    QString faktura;        // the invoice number as printed
    QString email;          // the buyer's address (firmi.email); may be empty
    QString contact;        // the buyer's contact person (firmi.contact)
    QString operatorName;   // the operator's name (users.user_ime)
    // The client's name, address and place (cl_ime, cl_adresa, cl_mesto).
    QString clientName, clientAddress, clientPlace;
    // Its English name, address, place and country (ime2, adresa2, mesto2, zemja2).
    QString name2, address2, place2, country2;
};

struct InvoiceMail {
    QString to;        // the buyer's address as stored (empty: the operator fills it)
    QString subject;   // "Faktura <invoice>.pdf"
    QString body;      // lines joined by '\n'
};

// "Faktura " + invoice + ".pdf": the invoice's PDF in the temp folder and
// the mail's subject.
QString invoicePdfName(const QString& faktura);

// The message: "Здраво <contact>,", the attachment line, "Поздрав, " with the
// operator and the client's name, address and place; for izvoz, crdnt and
// dbtnt "Dear Sir/Madam <contact>,", "Best regards, " with the operator's
// name in Latin keyboard letters and the client's English name and address.
InvoiceMail invoiceMail(const InvoiceMailFacts& facts);

} // namespace kovra::sales
