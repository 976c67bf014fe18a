/*
 * Turns the To and CC boxes into a list of addresses, sends each address a separate message, and
 * gathers in MailOutcome who was reached. The window keeps no message state beside its boxes:
 * SendOutlookMail reads them at the moment of sending, so a caller fills them first and then shows
 * the window or sends directly. The send picture takes the same path and then closes the window.
 */
#include "shell/f_mail.h"

#include "core/errors.h"
#include "ui/dialogs.h"
#include "ui/layout.h"

#include <QFileInfo>
#include <QLabel>
#include <QStyle>

namespace kovra::shell {

Tf_mail* f_mail = nullptr;

QStringList mailAddresses(const QString& to, const QString& cc)
{
    // Empty parts count towards the ten. With three entries in To and nothing in CC the split
    // gives four parts, the last one empty and dropped for lacking '@'; with ten entries in To, CC
    // is not reached.
    const QStringList parts = (to.trimmed() + u';' + cc.trimmed()).split(u';');
    QStringList out;
    for (const QString& part : parts.mid(0, 10))
        if (part.contains(u'@'))
            out << part.trimmed();
    return out;
}

MailOutcome sendToEach(office::Mailer& mailer, const QStringList& addresses, const QString& subject,
                       const QString& body, const QString& attachment)
{
    MailOutcome outcome;
    office::MailMessage message;
    message.subject = subject;
    message.body = body;
    if (!attachment.isEmpty() && QFileInfo(attachment).isFile())
        message.attachments = {attachment};
    for (qsizetype i = 0; i < addresses.size(); ++i) {
        // The recipient is replaced on each pass, so the addressees do not see one another;
        // subject, body and attachment are shared.
        message.to = {addresses.at(i)};
        try {
            mailer.send(message);
        } catch (const core::KovraError& e) {
            outcome.error = e.text();
            // mid(i) includes the address that failed: with three addresses and a failure at i =
            // 1, sent holds the first, unsent the second and third.
            outcome.unsent = addresses.mid(i);
            return outcome;
        }
        outcome.sent << addresses.at(i);
    }
    return outcome;
}

Tf_mail::Tf_mail(QWidget* parent) : ui::Form(parent)
{
    setObjectName(QStringLiteral("f_mail"));
    setCaption(QStringLiteral("Mail prepare"));
    Edit1 = create<QLineEdit>("Edit1");
    Edit4 = create<QLineEdit>("Edit4");
    Edit2 = create<QLineEdit>("Edit2");
    Memo1 = create<QPlainTextEdit>("Memo1");
    Edit3 = create<QLineEdit>("Edit3");
    Edit5 = create<QLineEdit>("Edit5");
    Image1 = create<QPushButton>("Image1");
    Image1->setIcon(style()->standardIcon(QStyle::SP_ArrowForward));
    Image1->setToolTip(QStringLiteral("Send"));
    connect(Image1, &QPushButton::clicked, this, [this] { ui::guard([this] { Image1Click(); }); });

    ui::Box form = ui::Box::vertical(this);
    form.row().add(create<QLabel>("Label1", QStringLiteral("To"))).add(Edit1).add(Image1);
    form.row().add(create<QLabel>("Label4", QStringLiteral("CC"))).add(Edit4);
    form.row().add(create<QLabel>("Label2", QStringLiteral("Subject"))).add(Edit2);
    form.add(create<QLabel>("Label5", QStringLiteral("Content")));
    form.add(Memo1);
    form.row().add(create<QLabel>("Label3", QStringLiteral("Attach"))).add(Edit3);
    form.row().add(Edit5);
    if (!f_mail)
        f_mail = this;
}

Tf_mail::~Tf_mail()
{
    // A second window leaves f_mail on the first, so its destruction must not clear the pointer.
    if (f_mail == this)
        f_mail = nullptr;
}

MailOutcome Tf_mail::SendOutlookMail()
{
    const MailOutcome outcome = sendToEach(office::Mailer::instance(), mailAddresses(Edit1->text(), Edit4->text()),
                                           Edit2->text(), Memo1->toPlainText(), Edit3->text());
    if (!outcome.error.isEmpty()) {
        QString text = QStringLiteral("Пораката не е испратена до: ") + outcome.unsent.join(QStringLiteral(", "));
        if (!outcome.sent.isEmpty())
            text += QStringLiteral("\nИспратена е до: ") + outcome.sent.join(QStringLiteral(", "));
        ui::dialogs().message(text + u'\n' + outcome.error);
    }
    return outcome;
}

void Tf_mail::Image1Click()
{
    SendOutlookMail();
    close();
}

} // namespace kovra::shell
