#pragma once
// The e-mails of the recurring obligations: a run's invoice to its partner,
// the reminder to take the new version, and the yearly contract (which the
// operator sends from the mail window). The contract's four signature lines
// are installation settings: obligations.sender_greeting,
// obligations.sender_firm ("ЛОРВЕН" unless set), obligations.sender_street
// and obligations.sender_town.

#include "office/mail.h"

#include <QString>

namespace kovra::money {

// The partner and the sender a message is made of.
struct ObligationMailFacts {
    QString email;          // the partner's address
    QString contact;        // its contact person
    QString operatorName;   // the operator's name
    QString clientName, clientAddress, clientPlace;
};

// "Фактура@Мail": subject "Faktura <faktura>.pdf", the PDF attached; the
// facsimile line when `facsimile`, else the line about the original by post.
office::MailMessage invoiceRunMail(const ObligationMailFacts& f, const QString& faktura, const QString& pdf,
                                   bool facsimile);
// "poraka@Мail": "Nova verzija na Kovra", no attachment.
office::MailMessage reminderMail(const ObligationMailFacts& f);

struct ContractSender {
    QString greeting, firm, street, town;
    static ContractSender fromSettings();
};
// "Печати договор": "Dogovor Kovra za <year>", the contract's PDF attached.
office::MailMessage contractMail(const ObligationMailFacts& f, int year, const QString& pdf, const ContractSender& s);

// An address the invoice mail goes to: one with "@".
inline bool mailable(const QString& email) { return email.contains(u'@'); }

} // namespace kovra::money
