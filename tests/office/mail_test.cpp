/*
 * Follows mail from a message to the bytes that arrive, once through libcurl to a local SMTP sink
 * and once through the outbox folder and the desktop. The helpers at the top decode the subject
 * and the text part, so tests compare readable text instead of base64. Other tests call buildMime
 * directly for refused addresses and attachments, or send to a port where nobody listens.
 */
#include "loopback_servers.h"

#include "core/errors.h"
#include "office/mail.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace kovra::office;

namespace {

QString decodedSubject(const QByteArray& mime)
{
    // Joins the encoded words of the Subject header back into text.
    QString subject;
    // The 11 is the length of the line break and "Subject: ". The helper relies on the Date header
    // coming straight after the subject.
    const qsizetype start = mime.indexOf("\r\nSubject: ") + 11;
    const qsizetype end = mime.indexOf("\r\nDate: ", start);
    // Folded lines leave their line break at the end of a word, which trimmed() removes. Spaces
    // between words are dropped, so this suits fully encoded subjects and not plain ones of
    // several words.
    for (QByteArray word : mime.mid(start, end - start).split(' ')) {
        word = word.trimmed();
        // The prefix has 10 characters and the suffix 2, hence the size less 12. Each word is
        // decoded by itself, so a letter split between two words would come out broken and fail
        // the comparison.
        if (word.startsWith("=?UTF-8?B?") && word.endsWith("?="))
            subject += QString::fromUtf8(QByteArray::fromBase64(word.mid(10, word.size() - 12)));
        else if (!word.isEmpty())
            subject += QString::fromUtf8(word);
    }
    return subject;
}

// The decoded plain-text part.
QString textPart(const QByteArray& mime)
{
    const qsizetype header = mime.indexOf("Content-Type: text/plain; charset=UTF-8\r\n");
    const qsizetype start = mime.indexOf("\r\n\r\n", header) + 4;
    // The part ends at the next boundary line. Without one, the -1 below takes everything to the
    // end.
    const qsizetype end = mime.indexOf("\r\n--", start);
    return QString::fromUtf8(QByteArray::fromBase64(mime.mid(start, end < 0 ? -1 : end - start).replace("\r\n", "")));
}

SmtpConfig sinkConfig(int port)
{
    SmtpConfig config;
    config.host = QStringLiteral("127.0.0.1");
    config.port = port;
    config.from = QStringLiteral("knigovodstvo@example.mk");
    return config;
}

} // namespace

TEST(Mail, SentToTheSinkWithAttachment)
{
    QTemporaryDir dir;
    const QString attachment = dir.filePath(QStringLiteral("Finansiska karticka.pdf"));
    QFile f(attachment);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("%PDF-1.4 card");
    f.close();

    // One connection for each recipient, as sendEach() is expected to deliver two separate mails.
    SmtpSink sink(2);
    SmtpMailer mailer(sinkConfig(sink.port()), 10000);
    MailMessage message;
    message.to = {QStringLiteral("partner@example.mk"), QStringLiteral("second@example.mk")};
    // Mixes Latin and Cyrillic and is long enough to need several encoded words.
    message.subject = QStringLiteral("Finansiska karticka na pobaruvanja и обврски за 2024 година — долг наслов за повеќе зборови");
    message.body = QStringLiteral("Почитувани,\nво прилог е картицата.");
    message.attachments = {attachment};
    mailer.sendEach(message);
    sink.finish();

    const QList<ReceivedMail> got = sink.messages();
    ASSERT_EQ(got.size(), 2);
    EXPECT_EQ(got.at(0).recipients, QStringList{QStringLiteral("<partner@example.mk>")});
    EXPECT_EQ(got.at(1).recipients, QStringList{QStringLiteral("<second@example.mk>")});
    EXPECT_EQ(got.at(0).from, QStringLiteral("<knigovodstvo@example.mk>"));
    const QByteArray& data = got.at(0).data;
    EXPECT_EQ(decodedSubject(data), message.subject);
    // Splitting at the line feed leaves the carriage return on the line, so 78 here means at most
    // 77 visible characters.
    for (const QByteArray& line : data.split('\n'))
        EXPECT_LE(line.size(), 78) << line.constData();
    EXPECT_TRUE(data.contains("To: partner@example.mk\r\n"));
    // A recipient must not learn the address of another one from the mail.
    EXPECT_FALSE(data.contains("second@example.mk"));
    EXPECT_TRUE(data.contains("Content-Disposition: attachment; filename=\"Finansiska karticka.pdf\""));
    EXPECT_TRUE(data.contains(QByteArray("%PDF-1.4 card").toBase64()));
    // The single line feed in the body arrives as CRLF, the line ending mail requires.
    EXPECT_EQ(textPart(data), QStringLiteral("Почитувани,\r\nво прилог е картицата."));
}

TEST(Mail, RefusedAddressesAndMissingAttachment)
{
    MailMessage message;
    message.subject = QStringLiteral("s");
    // In turn: no address at all, a line break that would add a header, two addresses in one
    // entry, and angle brackets, which the caller has to leave out.
    for (const QString& bad : {QStringLiteral("bare name"), QStringLiteral("a@b\r\nBcc: x@y"), QStringLiteral("a@b, c@d"),
                               QStringLiteral("<a@b>")}) {
        message.to = {bad};
        EXPECT_THROW(buildMime(message, QStringLiteral("me@example.mk")), kovra::core::KovraError) << qPrintable(bad);
    }
    message.to = {QStringLiteral("a@example.mk")};
    message.subject = QStringLiteral("line\r\nBcc: x@y");
    // Unlike an address, a subject with a line break is accepted, but the break must not reach the
    // headers as a line of its own.
    EXPECT_FALSE(buildMime(message, QStringLiteral("me@example.mk")).contains("\r\nBcc:"));
    message.attachments = {QStringLiteral("/nonexistent/a.pdf")};
    EXPECT_THROW(buildMime(message, QStringLiteral("me@example.mk")), kovra::core::FileError);
}

TEST(Mail, ServerThatIsNotThereIsAnError)
{
    // The inner block destroys the sink, and with it the listener, before the mailer tries the
    // port.
    int port = 0;
    {
        SmtpSink closed(0); // takes a free port and lets it go
        port = closed.port();
    }
    SmtpMailer mailer(sinkConfig(port), 5000);
    MailMessage message;
    message.to = {QStringLiteral("a@example.mk")};
    EXPECT_THROW(mailer.send(message), kovra::core::KovraError);
}

TEST(Mail, WithoutServerGoesToTheOutboxAndTheDesktop)
{
    QTemporaryDir dir;
    RecordingDesktop desktop;
    // Installed before sending, so that the mails are opened in the recorder and not in a real
    // mail program.
    ScopedDesktop scope(desktop);
    OutboxMailer outbox(dir.filePath(QStringLiteral("outbox")), QString());
    MailMessage message;
    message.to = {QStringLiteral("a@example.mk"), QStringLiteral("b@example.mk")};
    message.subject = QStringLiteral("Платна листа");
    outbox.sendEach(message);

    const QStringList files = QDir(dir.filePath(QStringLiteral("outbox"))).entryList({QStringLiteral("*.eml")});
    ASSERT_EQ(files.size(), 2);
    // Each recipient gets a file of their own, and each file is opened. The last one opened
    // belongs to the second recipient.
    ASSERT_EQ(desktop.opened.size(), 2);
    EXPECT_EQ(desktop.opened.last().toLocalFile(), outbox.lastFile());
    QFile f(outbox.lastFile());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray mime = f.readAll();
    EXPECT_TRUE(mime.contains("To: b@example.mk\r\n"));
    EXPECT_EQ(decodedSubject(mime), message.subject);
}
