/*
 * Puts the fiscal calls on the wire as protocol requests and turns what comes back into an Answer.
 * The receipt, command and status calls just fill a Request and hand it to exchange(), which gets
 * a link for the port, opens it, numbers and sends the request, then reads lines until one carries
 * the same number or the time is up. The link lives for one exchange, while the request counter
 * lives as long as the driver, so successive requests get different numbers.
 */
#include "devices/line_driver.h"

#include "core/settings.h"

#include <QDeadlineTimer>
#include <QRandomGenerator>

namespace kovra::devices {

namespace {

// error must point to a string, since it is written without a check. A blank setting counts as no
// device.
std::unique_ptr<Transport> linkFromSettings(int port, QString* error)
{
    const QString address = core::Settings::instance().value(portSettingKey(port)).trimmed();
    if (address.isEmpty()) {
        *error = QStringLiteral("портата %1 нема уред (поставка %2)").arg(port).arg(portSettingKey(port));
        return nullptr;
    }
    return transportFor(address);
}

int timeoutFromSettings()
{
    // Text that is no number, zero and negative values fall back to kDefaultTimeoutMs: "abc" and
    // "-5" both give 10000.
    bool ok = false;
    const int ms = core::Settings::instance().value(QStringLiteral("fiscal.timeout")).trimmed().toInt(&ok);
    return ok && ms > 0 ? ms : LineDriver::kDefaultTimeoutMs;
}

} // namespace

QString Answer::text() const
{
    switch (kind) {
    case Kind::Accepted: return QStringLiteral("прифатено");
    case Kind::Refused: return QStringLiteral("одбиено: ") + reason;
    case Kind::NoAnswer: return QStringLiteral("нема одговор: ") + reason;
    }
    return {};
}

// Lets through exactly "E" and "E2", "F" followed by an amount that Currency can read, and "="
// with at least one character after it. What follows "=" is not checked here.
bool isReportCommand(const QString& text)
{
    if (text == u"E" || text == u"E2")
        return true;
    if (text.startsWith(u'F')) {
        bool ok = false;
        core::Currency::fromString(text.mid(1), &ok);
        return ok;
    }
    return text.startsWith(u'=') && text.size() > 1;
}

LineDriver::LineDriver() : LineDriver(linkFromSettings, 0) {}

// Numbering starts at a random value from 1 to 999999, so a late answer meant for an earlier
// driver object is unlikely to match a new request.
LineDriver::LineDriver(Links links, int timeoutMs)
    : m_links(std::move(links)), m_timeoutMs(timeoutMs), m_nextId(QRandomGenerator::global()->bounded(1u, 1000000u))
{
}

Answer LineDriver::Redovna_smetka(int port, core::Currency cash, core::Currency card, const FiskStavki& arrays,
                                  const QString& bill)
{
    protocol::Request r;
    r.kind = protocol::Request::Kind::Regular;
    r.bill = bill;
    r.cash = cash;
    r.card = card;
    r.lines = arrays;
    return exchange(port, std::move(r));
}

Answer LineDriver::Storno_smetka(int port, const FiskStavki& arrays, const QString& bill)
{
    protocol::Request r;
    r.kind = protocol::Request::Kind::Void;
    r.bill = bill;
    r.lines = arrays;
    return exchange(port, std::move(r));
}

Answer LineDriver::command(int port, const QString& text)
{
    if (!isReportCommand(text))
        return Answer::refused(QStringLiteral("непозната наредба \"%1\"").arg(text));
    protocol::Request r;
    r.kind = protocol::Request::Kind::Command;
    r.command = text;
    return exchange(port, std::move(r));
}

LastReceipt LineDriver::lastReceipt(int port)
{
    protocol::Request r;
    r.kind = protocol::Request::Kind::Status;
    protocol::Reply reply;
    LastReceipt out;
    out.answer = exchange(port, std::move(r), &reply);
    // An accepted answer without a last receipt means the register has printed none; bill and
    // isVoid then keep their initial values.
    if (out.answer.accepted() && reply.last) {
        out.bill = reply.last->bill;
        out.isVoid = reply.last->isVoid;
    }
    return out;
}

Answer LineDriver::exchange(int port, protocol::Request request, protocol::Reply* reply)
{
    using Kind = protocol::Request::Kind;
    // Checked before the link is asked for, so an empty receipt is refused without touching the
    // device.
    if ((request.kind == Kind::Regular || request.kind == Kind::Void) && request.lines.empty())
        return Answer::refused(QStringLiteral("сметка без ставки"));
    QString error;
    std::unique_ptr<Transport> link = m_links(port, &error);
    if (!link)
        return Answer::none(error);
    const int timeoutMs = m_timeoutMs > 0 ? m_timeoutMs : timeoutFromSettings();
    // One deadline covers opening, sending and reading. With 10000 ms, an open that takes 3000
    // leaves 7000 for the rest, and skipped lines do not restart the wait.
    QDeadlineTimer deadline(timeoutMs);
    if (!link->open(int(deadline.remainingTime()), &error))
        return Answer::none(error);
    request.id = m_nextId++;
    if (!link->send(protocol::encode(request), int(deadline.remainingTime()), &error))
        return Answer::none(error);
    while (!deadline.hasExpired()) {
        const std::optional<QByteArray> line = link->readLine(int(deadline.remainingTime()));
        if (!line)
            break;
        const auto answer = protocol::decodeReply(*line);
        if (!answer || answer->id != request.id)
            continue;   // noise, or the late answer of an earlier request
        // ERR is a valid answer to any request kind, so it is handled before the check that LAST
        // and status belong together.
        if (answer->kind == protocol::Reply::Kind::Err)
            return Answer::refused(answer->reason);
        // An answer of the wrong sort does not say whether a receipt printed.
        if ((answer->kind == protocol::Reply::Kind::Last) != (request.kind == Kind::Status))
            return Answer::none(QStringLiteral("касата на %1 одговори со \"%2\"")
                                    .arg(link->name(), QString::fromUtf8(*line)));
        if (reply)
            *reply = *answer;
        return Answer::ok();
    }
    return Answer::none(QStringLiteral("касата на %1 не одговори за %2 ms").arg(link->name()).arg(timeoutMs));
}

} // namespace kovra::devices
