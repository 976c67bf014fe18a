#pragma once
// The mail window: address, copy, subject, body and attachment of a message
// that a caller fills and either shows or sends at once. Every address gets
// its own copy through office::Mailer.

#include "office/mail.h"
#include "ui/form.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStringList>

namespace kovra::shell {

// The addresses of "To" and "CC": both joined by ';', the first ten parts,
// each trimmed, the parts without '@' left out.
QStringList mailAddresses(const QString& to, const QString& cc);

// What a send reached.
struct MailOutcome {
    QStringList sent;
    QStringList unsent;
    QString error;    // empty when every address got its message
};

// One message per address; an attachment path naming no file is left out.
// Stops at the first failure: that address and the ones after it are unsent.
MailOutcome sendToEach(office::Mailer& mailer, const QStringList& addresses, const QString& subject,
                       const QString& body, const QString& attachment);

class Tf_mail : public ui::Form {
    Q_OBJECT
public:
    explicit Tf_mail(QWidget* parent = nullptr);
    ~Tf_mail() override;

    QLineEdit* Edit1 = nullptr;       // To
    QLineEdit* Edit4 = nullptr;       // CC
    QLineEdit* Edit2 = nullptr;       // Subject
    QPlainTextEdit* Memo1 = nullptr;  // Content
    QLineEdit* Edit3 = nullptr;       // Attach
    QLineEdit* Edit5 = nullptr;       // second attachment box, not sent
    QPushButton* Image1 = nullptr;    // the send picture

    // Sends what the fields hold through the process's mailer. A failure
    // tells which addresses got the message and which did not.
    MailOutcome SendOutlookMail();
    // The send picture: sends, then closes.
    void Image1Click();
};

extern Tf_mail* f_mail;

} // namespace kovra::shell
