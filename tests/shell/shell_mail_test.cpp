/*
 * Sends mail from the form to a loopback SMTP sink and checks how the recipient fields become
 * addresses, how one message goes out per address and what is reported after a refusal. Each
 * sending test builds a sink, then a mailer on the sink's port, puts that mailer in a ScopedMailer
 * and calls SendOutlookMail on the form. What arrived is read back through recipients(), which
 * finishes the sink before its messages are looked at.
 */
#include "../office/loopback_servers.h"
#include "core/errors.h"
#include "shell/f_mail.h"
#include "support/ui_harness.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace kovra;
using namespace kovra::shell;

namespace {

office::SmtpConfig sinkConfig(int port)
{
    office::SmtpConfig config;
    config.host = QStringLiteral("127.0.0.1");
    config.port = port;
    config.from = QStringLiteral("knigovodstvo@example.mk");
    return config;
}

// Passes the first `accepted` messages to the sink; the server refuses the rest.
class RefusingAfter : public office::Mailer {
public:
    RefusingAfter(int port, int accepted) : m_sink(sinkConfig(port), 10000), m_accepted(accepted) {}
    void send(const office::MailMessage& message) override
    {
        // The comparison uses the value before the decrement: with accepted = 1 the first call
        // sees 1 and sends, the second sees 0 and throws. The throw comes before the sink's mailer
        // is called, so a refused message leaves no trace in the sink.
        if (m_accepted-- <= 0)
            throw core::KovraError(QStringLiteral("550 refused"));
        m_sink.send(message);
    }

private:
    office::SmtpMailer m_sink;
    int m_accepted;
};

class MailFormTest : public test::UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        dialogs().recordMessages();
    }
    // The single recipient of each message the sink got.
    static QStringList recipients(SmtpSink& sink)
    {
        // The sink has to be finished before its list is read. A message with two recipients would
        // come out as one "a,b" entry, so comparing with a list of single addresses also proves
        // one message per address.
        sink.finish();
        QStringList out;
        for (const ReceivedMail& m : sink.messages())
            out << m.recipients.join(u',');
        return out;
    }
};

TEST_F(MailFormTest, AddressesOfToAndCc)
{
    QStringList eleven;
    for (int i = 1; i <= 11; ++i)
        eleven << QStringLiteral("a%1@example.mk").arg(i);
    struct Case {
        QString to, cc;
        QStringList expected;
    };
    // Blanks are trimmed, a part that is no address is dropped and a trailing semicolon adds
    // nothing. Ten addresses is the limit over both fields: eleven in To keep the first ten, and
    // nine in To leave room for only the first of two in Cc.
    const Case cases[] = {
        {QStringLiteral("a@example.mk;b@example.mk"), {}, {"a@example.mk", "b@example.mk"}},
        {QStringLiteral(" a@example.mk ; Марко ;"), QStringLiteral("c@example.mk"), {"a@example.mk", "c@example.mk"}},
        {eleven.join(u';'), {}, eleven.mid(0, 10)},
        {eleven.mid(0, 9).join(u';'), QStringLiteral("x@example.mk;y@example.mk"), eleven.mid(0, 9) << "x@example.mk"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(mailAddresses(c.to, c.cc), c.expected) << qPrintable(c.to);
}

TEST_F(MailFormTest, OneMessagePerAddressAndAMissingAttachmentLeftOut)
{
    SmtpSink sink(2);
    office::SmtpMailer mailer(sinkConfig(sink.port()), 10000);
    office::ScopedMailer scope(mailer);
    Tf_mail form;
    form.Edit1->setText(QStringLiteral("a@example.mk;Марко;b@example.mk"));
    form.Edit2->setText(QStringLiteral("Картица"));
    form.Memo1->setPlainText(QStringLiteral("Здраво"));
    // The path does not exist. The mail still goes out to both addresses, without an attachment
    // part and without an error or a dialog.
    form.Edit3->setText(QStringLiteral("/nowhere/Finansiska karticka.pdf"));
    const MailOutcome out = form.SendOutlookMail();
    EXPECT_TRUE(out.error.isEmpty());
    EXPECT_EQ(recipients(sink), (QStringList{"<a@example.mk>", "<b@example.mk>"}));
    for (const ReceivedMail& m : sink.messages())
        EXPECT_FALSE(m.data.contains("Content-Disposition: attachment"));
    EXPECT_TRUE(dialogs().messages().isEmpty());
}

TEST_F(MailFormTest, ARefusalNamesTheAddressesThatGotNoMail)
{
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("Finansiska karticka.pdf"));
    QFile f(pdf);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("%PDF-1.4");
    f.close();

    SmtpSink sink(1);
    // One message is let through: a is sent, b is refused, and c from Edit4, last in order, is
    // reported as unsent too.
    RefusingAfter mailer(sink.port(), 1);
    office::ScopedMailer scope(mailer);
    Tf_mail form;
    form.Edit1->setText(QStringLiteral("a@example.mk;b@example.mk"));
    form.Edit4->setText(QStringLiteral("c@example.mk"));
    form.Edit3->setText(pdf);
    const MailOutcome out = form.SendOutlookMail();
    EXPECT_EQ(out.sent, QStringList{"a@example.mk"});
    EXPECT_EQ(out.unsent, (QStringList{"b@example.mk", "c@example.mk"}));
    EXPECT_EQ(recipients(sink), QStringList{"<a@example.mk>"});
    EXPECT_TRUE(sink.messages().first().data.contains("filename=\"Finansiska karticka.pdf\""));
    ASSERT_EQ(dialogs().messages().size(), 1);
    const QString shown = dialogs().messages().first();
    EXPECT_TRUE(shown.contains(QStringLiteral("b@example.mk, c@example.mk"))) << qPrintable(shown);
    EXPECT_TRUE(shown.contains(QStringLiteral("Испратена е до: a@example.mk"))) << qPrintable(shown);
}

} // namespace
