/*
 * Builds the mails about recurring obligations as plain values and sends none of them. Each
 * builder assembles its lines and hands them to message(), which sets recipient, subject and body;
 * the PDF, where there is one, is attached afterwards. The invoice and reminder mails close with
 * the client's signature from the facts, while the contract mail closes with a ContractSender,
 * which fromSettings() fills from the installation settings.
 */
#include "money/obligationmail.h"

#include "core/settings.h"

#include <QStringList>

namespace kovra::money {

namespace {

QString hello(const ObligationMailFacts& f) { return QStringLiteral("Здраво ") + f.contact + u','; }

// Runs from the operator down to the client's place. An empty fact still gives its own line, so
// the signature is always four lines long.
QStringList signature(const ObligationMailFacts& f)
{
    return {QStringLiteral("Поздрав, ") + f.operatorName, f.clientName, f.clientAddress, f.clientPlace};
}

// The address is trimmed but not checked: a blank one still makes a recipient list with one empty
// entry, so a caller has to test it beforehand, for instance with mailable().
office::MailMessage message(const ObligationMailFacts& f, const QString& subject, const QStringList& lines)
{
    office::MailMessage m;
    m.to = QStringList{f.email.trimmed()};
    m.subject = subject;
    m.body = lines.join(u'\n');
    return m;
}

} // namespace

office::MailMessage invoiceRunMail(const ObligationMailFacts& f, const QString& faktura, const QString& pdf,
                                   bool facsimile)
{
    QStringList lines{hello(f), QString(), QStringLiteral("Во прилог е фактурата ") + faktura,
                      facsimile ? QStringLiteral("Фактурата е со одобрен факсимил потпис од УЈП, отпечатете ја и "
                                                 "користете ја како оригинална.")
                                : QStringLiteral("Оригиналната ќе ја добието по редовна пошта.")};
    lines += signature(f);
    // The ".pdf" is only part of the subject's text, "Faktura 125.pdf" for faktura 125; the
    // attached file is whatever path pdf holds.
    office::MailMessage m = message(f, QStringLiteral("Faktura ") + faktura + QStringLiteral(".pdf"), lines);
    m.attachments = QStringList{pdf};
    return m;
}

office::MailMessage reminderMail(const ObligationMailFacts& f)
{
    QStringList lines{
        hello(f),
        QString(),
        QStringLiteral("Ве потсетуваме дека треба да земете Нова верзија на програмот на сите компјутери во вашата "
                       "група. Верзијата треба да ви е најмалку 24.06.2022 а може и понова."),
        QStringLiteral("Нова верзија се зема: од главното мени, горе десно Помош, подолу Земи нова верзија (врти "
                       "часовникот). Ако ви бара потврда, изберете Yes, по рестартот на програмот проверете дали "
                       "верзијата е во ред (долу десно)."),
        QStringLiteral("Во претстојниот период ќе се врши миграција на серверите на друга платформа и ако немате "
                       "соодветна верзија на програмот нема да може да се конектирате."),
        QStringLiteral("Ако ова не го направете на време, рачното поставување на нова верзија со наша асистенција ќе "
                       "биде отежнато и ќе имаме застој."),
        QString()};
    // The list above ends with an empty line, which sets the signature apart from the text.
    lines += signature(f);
    return message(f, QStringLiteral("Nova verzija na Kovra"), lines);
}

ContractSender ContractSender::fromSettings()
{
    const auto& s = core::Settings::instance();
    ContractSender c;
    c.greeting = s.value(QStringLiteral("obligations.sender_greeting"));
    c.firm = s.value(QStringLiteral("obligations.sender_firm"), QStringLiteral("ЛОРВЕН"));
    c.street = s.value(QStringLiteral("obligations.sender_street"));
    c.town = s.value(QStringLiteral("obligations.sender_town"));
    return c;
}

office::MailMessage contractMail(const ObligationMailFacts& f, int year, const QString& pdf, const ContractSender& s)
{
    const QStringList lines{hello(f),
                            QString(),
                            QStringLiteral("Во прилог е Годишен договор за користење на Kovra."),
                            QStringLiteral("Разгледајте ги условите и ако е се во ред, задолжително вратете ми еден "
                                           "заверен примерок по пошта или скениран на е-маил."),
                            QString(),
                            s.greeting,
                            s.firm,
                            s.street,
                            s.town};
    // signature(f) is not added here: the sender's four lines already close the text, and f
    // supplies only the address and the contact person.
    office::MailMessage m = message(f, QStringLiteral("Dogovor Kovra za ") + QString::number(year), lines);
    m.attachments = QStringList{pdf};
    return m;
}

} // namespace kovra::money
