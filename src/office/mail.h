#pragma once
#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

namespace kovra::office {

struct MailMessage
{
    QStringList to;          // plain addresses, "name@host"
    QString subject;
    QString body;            // plain text
    QStringList attachments; // full paths of files
};

// The message as an RFC 5322 / MIME text: UTF-8 body and headers (encoded
// words for non-ASCII subjects), attachments in base64. Throws KovraError for
// an address that is not a plain address and FileError for an attachment that
// cannot be read.
QByteArray buildMime(const MailMessage& message, const QString& from,
                     const QDateTime& date = QDateTime::currentDateTime());

// Sends mail. One process-wide instance; tests put a recording one in place.
class Mailer
{
public:
    virtual ~Mailer() = default;
    // One message to all its recipients.
    virtual void send(const MailMessage& message) = 0;
    // One message per recipient, so nobody sees the other addresses. Stops at
    // the first failure, after the messages before it have gone.
    void sendEach(const MailMessage& message);

    // Through SMTP when the settings name a server, else into the outbox.
    static Mailer& instance();
    static void setInstance(Mailer* mailer);
};

struct SmtpConfig
{
    QString host;
    int port = 25;
    bool tls = false;   // STARTTLS, or TLS from the start on port 465
    QString user;
    QString password;   // never logged or shown
    QString from;

    static SmtpConfig fromSettings();
};

class SmtpMailer : public Mailer
{
public:
    explicit SmtpMailer(SmtpConfig config, int timeoutMs = 60000);
    void send(const MailMessage& message) override;

private:
    SmtpConfig m_config;
    int m_timeoutMs;
};

// Without a mail server: the message is written as an .eml file into the
// outbox folder and handed to the desktop's mail program.
class OutboxMailer : public Mailer
{
public:
    OutboxMailer(QString outboxDir, QString from);
    void send(const MailMessage& message) override;
    // Path of the last file written.
    QString lastFile() const { return m_lastFile; }

private:
    QString m_dir;
    QString m_from;
    QString m_lastFile;
};

class ScopedMailer
{
public:
    explicit ScopedMailer(Mailer& mailer) { Mailer::setInstance(&mailer); }
    ~ScopedMailer() { Mailer::setInstance(nullptr); }
    ScopedMailer(const ScopedMailer&) = delete;
    ScopedMailer& operator=(const ScopedMailer&) = delete;
};

} // namespace kovra::office
