/*
 * Builds a MIME message from a MailMessage and delivers it by SMTP through libcurl or as an .eml
 * file. Both deliveries call buildMime first, which checks addresses and reads attachments, so a
 * message it refuses fails before a connection is opened or a file written. Mailer::instance()
 * returns the replacement if one is set, otherwise a mailer that reads the settings at each send
 * and passes the message to a temporary SmtpMailer or OutboxMailer. The whole message, attachments
 * included, is held in memory.
 */
#include "office/mail.h"

#include "core/errors.h"
#include "core/settings.h"
#include "office/desktop.h"
#include "office/filenames.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QMimeDatabase>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSaveFile>

#include <curl/curl.h>

#include <atomic>
#include <memory>

namespace kovra::office {

namespace {

std::atomic<Mailer*> replacement{nullptr};

void checkAddress(const QString& address)
{
    // A plain address only: anything that could open a new header line or
    // name further recipients is refused.
    static const QRegularExpression plain(QStringLiteral("^[^\\s<>()\\[\\],;:\"@]+@[^\\s<>()\\[\\],;:\"@]+$"));
    if (!plain.match(address).hasMatch())
        throw core::KovraError(QStringLiteral("Not a valid e-mail address: \"%1\"").arg(address));
}

bool isAscii(const QString& text)
{
    for (QChar c : text)
        if (c.unicode() > 0x7e || c.unicode() < 0x20)
            return false;
    return true;
}

// RFC 2047 encoded words, each small enough for a 76-character line, split
// between characters so no word carries half a UTF-8 sequence.
QByteArray encodeHeaderText(const QString& text)
{
    if (isAscii(text))
        return text.toUtf8();
    QList<QByteArray> words;
    QByteArray chunk;
    for (qsizetype i = 0; i < text.size(); ++i) {
        QString one = text.at(i);
        // A character outside the basic plane takes two UTF-16 units, converted together because
        // half a pair has no valid UTF-8 form.
        if (text.at(i).isHighSurrogate() && i + 1 < text.size())
            one += text.at(++i);
        const QByteArray bytes = one.toUtf8();
        // 39 bytes become 52 base64 characters and the wrapper adds 12, so a word has at most 64
        // and still fits 76 after "Subject: ". As 39 is a multiple of three, a full chunk needs no
        // padding.
        if (chunk.size() + bytes.size() > 39) {
            words << "=?UTF-8?B?" + chunk.toBase64() + "?=";
            chunk.clear();
        }
        chunk += bytes;
    }
    if (!chunk.isEmpty())
        words << "=?UTF-8?B?" + chunk.toBase64() + "?=";
    // A line break followed by a space folds the header. Decoders drop white space between
    // neighbouring encoded words, so the text joins up again without gaps.
    return words.join("\r\n ");
}

QByteArray base64Lines(const QByteArray& data)
{
    const QByteArray encoded = data.toBase64();
    QByteArray out;
    // Two more bytes for each full line and two for a last short one: 100 characters need 104
    // bytes.
    out.reserve(encoded.size() + encoded.size() / 76 * 2 + 2);
    for (qsizetype i = 0; i < encoded.size(); i += 76)
        out += encoded.mid(i, 76) + "\r\n";
    return out;
}

QByteArray oneLine(const QString& text)
{
    QString flat = text;
    flat.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    return encodeHeaderText(flat);
}

QByteArray fileNameParameter(const QString& name)
{
    // A quote or backslash would need escaping between the quotes, so such names take the
    // percent-encoded form too: a"b.txt becomes a%22b.txt.
    if (isAscii(name) && !name.contains(QLatin1Char('"')) && !name.contains(QLatin1Char('\\')))
        return "filename=\"" + name.toUtf8() + "\"";
    // RFC 2231 for names that plain quoting cannot carry.
    return "filename*=UTF-8''" + name.toUtf8().toPercentEncoding();
}

// The base64 alphabet has no underscore, and buildMime encodes the text and all attachments in
// base64, so a boundary cannot turn up inside a part's data.
QByteArray newBoundary()
{
    return "=_kovra_" + QByteArray::number(QRandomGenerator::global()->generate64(), 36)
        + QByteArray::number(QRandomGenerator::global()->generate64(), 36);
}

struct Upload
{
    const QByteArray* data;
    qsizetype offset = 0;
};

// libcurl calls this repeatedly, with room for size * count bytes each time. Returning 0 once
// nothing is left tells it that the message is complete.
size_t feed(char* buffer, size_t size, size_t count, void* user)
{
    auto* upload = static_cast<Upload*>(user);
    const qsizetype left = upload->data->size() - upload->offset;
    const qsizetype bytes = std::min<qsizetype>(left, qsizetype(size * count));
    memcpy(buffer, upload->data->constData() + upload->offset, size_t(bytes));
    upload->offset += bytes;
    return size_t(bytes);
}

} // namespace

QByteArray buildMime(const MailMessage& message, const QString& from, const QDateTime& date)
{
    if (message.to.isEmpty())
        throw core::KovraError(QStringLiteral("A message needs at least one recipient"));
    checkAddress(from);
    for (const QString& address : message.to)
        checkAddress(address);

    // Minutes east of UTC. The sign is set apart so that hours and minutes come from the absolute
    // value: 330 gives +0530 and -210 gives -0330.
    const int offset = date.offsetFromUtc() / 60;
    const QString zone = QStringLiteral("%1%2%3")
                             .arg(offset < 0 ? QLatin1Char('-') : QLatin1Char('+'))
                             .arg(std::abs(offset) / 60, 2, 10, QLatin1Char('0'))
                             .arg(std::abs(offset) % 60, 2, 10, QLatin1Char('0'));

    QByteArray out;
    out += "From: " + from.toUtf8() + "\r\n";
    out += "To: " + message.to.join(QStringLiteral(", ")).toUtf8() + "\r\n";
    out += "Subject: " + oneLine(message.subject) + "\r\n";
    out += "Date: " + QLocale::c().toString(date, QStringLiteral("ddd, dd MMM yyyy HH:mm:ss ")).toUtf8()
        + zone.toUtf8() + "\r\n";
    // mid(8) cuts off the fixed "=_kovra_" and leaves the random part; the domain is the sender's.
    out += "Message-ID: <" + newBoundary().mid(8) + "@" + from.section(QLatin1Char('@'), 1).toUtf8() + ">\r\n";
    out += "MIME-Version: 1.0\r\n";

    QString body = message.body;
    // Existing CR LF pairs are first reduced to LF; otherwise the second step would turn them into
    // CR CR LF.
    body.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    // Carries its own headers and the blank line that ends them, so it can complete a plain
    // message or stand as the first part of a multipart one.
    const QByteArray textPart = "Content-Type: text/plain; charset=UTF-8\r\n"
                                "Content-Transfer-Encoding: base64\r\n\r\n"
        + base64Lines(body.toUtf8());

    if (message.attachments.isEmpty())
        return out + textPart;

    const QByteArray boundary = newBoundary();
    out += "Content-Type: multipart/mixed; boundary=\"" + boundary + "\"\r\n\r\n";
    out += "--" + boundary + "\r\n" + textPart;
    QMimeDatabase types;
    for (const QString& path : message.attachments) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            throw core::FileError(QStringLiteral("Attachment %1 cannot be read: %2").arg(path, file.errorString()));
        const QByteArray data = file.readAll();
        const QString name = QFileInfo(path).fileName();
        out += "--" + boundary + "\r\n";
        out += "Content-Type: " + types.mimeTypeForFile(path).name().toUtf8() + "\r\n";
        out += "Content-Transfer-Encoding: base64\r\n";
        out += "Content-Disposition: attachment; " + fileNameParameter(name) + "\r\n\r\n";
        out += base64Lines(data);
    }
    out += "--" + boundary + "--\r\n";
    return out;
}

// Each send gets a copy with a single address, so the caller's message is unchanged. An empty
// recipient list sends nothing and does not throw.
void Mailer::sendEach(const MailMessage& message)
{
    for (const QString& address : message.to) {
        MailMessage single = message;
        single.to = QStringList{address};
        send(single);
    }
}

Mailer& Mailer::instance()
{
    // Reads the settings on each message so a changed mail server applies at once.
    class Configured : public Mailer
    {
    public:
        void send(const MailMessage& message) override
        {
            const SmtpConfig config = SmtpConfig::fromSettings();
            if (config.host.isEmpty())
                OutboxMailer(core::Settings::instance().outboxDir(), config.from).send(message);
            else
                SmtpMailer(config).send(message);
        }
    };
    static Configured configured;
    Mailer* current = replacement.load();
    return current ? *current : configured;
}

void Mailer::setInstance(Mailer* mailer)
{
    replacement.store(mailer);
}

SmtpConfig SmtpConfig::fromSettings()
{
    const core::Settings& settings = core::Settings::instance();
    SmtpConfig config;
    config.host = settings.smtpHost().trimmed();
    config.port = settings.smtpPort();
    config.tls = settings.smtpTls();
    config.user = settings.smtpUser();
    config.password = settings.smtpPassword();
    config.from = settings.smtpFrom().trimmed();
    // A login that looks like an address serves as sender when none is set. Otherwise from stays
    // empty: OutboxMailer then puts in its own default, while SmtpMailer fails in buildMime.
    if (config.from.isEmpty() && config.user.contains(QLatin1Char('@')))
        config.from = config.user;
    return config;
}

SmtpMailer::SmtpMailer(SmtpConfig config, int timeoutMs) : m_config(std::move(config)), m_timeoutMs(timeoutMs) {}

void SmtpMailer::send(const MailMessage& message)
{
    // Built before the curl handle exists, so a throw here leaves nothing to release.
    const QByteArray mime = buildMime(message, m_config.from);
    CURL* curl = curl_easy_init();
    if (!curl)
        throw core::KovraError(QStringLiteral("Mail client could not be initialised"));

    // Port 465 expects TLS from the first byte and so needs smtps; on other ports the connection
    // starts plain and is upgraded. With tls off, even port 465 uses smtp.
    const bool implicitTls = m_config.tls && m_config.port == 465;
    const QByteArray url = QStringLiteral("%1://%2:%3")
                               .arg(implicitTls ? QStringLiteral("smtps") : QStringLiteral("smtp"), m_config.host)
                               .arg(m_config.port)
                               .toUtf8();
    const QByteArray from = "<" + m_config.from.toUtf8() + ">";
    curl_slist* recipients = nullptr;
    // The list holds copies of the addresses, but libcurl does not copy the list itself, so it
    // must stay alive until the transfer is over.
    for (const QString& address : message.to)
        recipients = curl_slist_append(recipients, ("<" + address.toUtf8() + ">").constData());
    const QByteArray user = m_config.user.toUtf8();
    const QByteArray password = m_config.password.toUtf8();
    Upload upload{&mime};
    char errorText[CURL_ERROR_SIZE] = {0};

    curl_easy_setopt(curl, CURLOPT_URL, url.constData());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, 10000L);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, long(m_timeoutMs));
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorText);
    // CURLUSESSL_ALL makes the transfer fail if TLS cannot be set up, rather than go on in plain
    // text.
    if (m_config.tls && !implicitTls)
        curl_easy_setopt(curl, CURLOPT_USE_SSL, long(CURLUSESSL_ALL));
    if (!user.isEmpty()) {
        curl_easy_setopt(curl, CURLOPT_USERNAME, user.constData());
        curl_easy_setopt(curl, CURLOPT_PASSWORD, password.constData());
    }
    curl_easy_setopt(curl, CURLOPT_MAIL_FROM, from.constData());
    curl_easy_setopt(curl, CURLOPT_MAIL_RCPT, recipients);
    curl_easy_setopt(curl, CURLOPT_READFUNCTION, feed);
    curl_easy_setopt(curl, CURLOPT_READDATA, &upload);
    curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);

    const CURLcode rc = curl_easy_perform(curl);
    // Both are released before the result is examined, since the throw below would skip them.
    // errorText is on the stack and outlives the handle.
    curl_slist_free_all(recipients);
    curl_easy_cleanup(curl);
    if (rc != CURLE_OK)
        throw core::KovraError(QStringLiteral("Mail to %1 was not sent: %2")
                                   .arg(message.to.join(QStringLiteral(", ")),
                                        QString::fromUtf8(errorText[0] ? errorText : curl_easy_strerror(rc))));
}

OutboxMailer::OutboxMailer(QString outboxDir, QString from) : m_dir(std::move(outboxDir)), m_from(std::move(from)) {}

void OutboxMailer::send(const MailMessage& message)
{
    // The desktop mail program takes the sender from its own account; the
    // header only needs a valid address.
    const QString from = m_from.isEmpty() ? QStringLiteral("kovra@localhost") : m_from;
    // Also throws on an empty recipient list, which to.first() below relies on.
    const QByteArray mime = buildMime(message, from);
    if (!QDir().mkpath(m_dir))
        throw core::FileError(QStringLiteral("Outbox folder %1 cannot be created").arg(m_dir));
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss-zzz"));
    QString path = pathUnder(m_dir, QStringLiteral("%1 %2.eml").arg(stamp, message.to.first()));
    // Messages to one address within the same millisecond would share a name; the second gets
    // "(2)".
    for (int n = 2; QFileInfo::exists(path); ++n)
        path = pathUnder(m_dir, QStringLiteral("%1 %2 (%3).eml").arg(stamp, message.to.first()).arg(n));
    // QSaveFile writes to a temporary file and renames it on commit, so a failed write leaves no
    // partial message under this name.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(mime) != mime.size() || !file.commit())
        throw core::FileError(QStringLiteral("Message file %1 cannot be written: %2").arg(path, file.errorString()));
    m_lastFile = path;
    Desktop::instance().openFile(path);
}

} // namespace kovra::office
