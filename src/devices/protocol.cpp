/*
 * Translates requests and replies between their structs and the text lines sent over the link, in
 * both directions. Free texts pass through escape() on the way out and unescape() on the way in,
 * so a raw TAB or LF in an encoded block is a separator and the readers can split first and
 * unescape afterwards. The two readers are strict: a wrong field count, order or number gives
 * nullopt instead of a half-filled struct. A change to an encoder therefore needs the same change
 * in its reader.
 */
#include "devices/protocol.h"

#include <QList>
#include <QStringList>

namespace kovra::devices::protocol {

// The backslash must be escaped too; otherwise a text holding a backslash and a "t" would come
// back as a TAB.
QString escape(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        switch (c.unicode()) {
        case u'\\': out += QStringLiteral("\\\\"); break;
        case u'\t': out += QStringLiteral("\\t"); break;
        case u'\r': out += QStringLiteral("\\r"); break;
        case u'\n': out += QStringLiteral("\\n"); break;
        default: out += c;
        }
    }
    return out;
}

// Reads left to right in one pass, which matters for neighbouring escapes: two backslashes and a
// "t" give one backslash and a "t", while separate replacements could find a TAB there.
std::optional<QString> unescape(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c != u'\\') {
            out += c;
            continue;
        }
        // Steps on to the letter after the backslash; a backslash at the very end has none and
        // makes the text invalid.
        if (++i >= text.size())
            return std::nullopt;
        switch (text.at(i).unicode()) {
        case u'\\': out += u'\\'; break;
        case u't': out += u'\t'; break;
        case u'r': out += u'\r'; break;
        case u'n': out += u'\n'; break;
        default: return std::nullopt;
        }
    }
    return out;
}

namespace {

// The point is fixed here, so the wire format does not depend on the workstation's locale.
QString amount(core::Currency a)
{
    return amountText(a, u'.');
}

// A comma is turned down before Currency sees the text, so "12,5" is invalid whatever Currency
// itself would accept.
std::optional<core::Currency> readAmount(const QString& text)
{
    if (text.contains(u','))
        return std::nullopt;
    bool ok = false;
    const core::Currency a = core::Currency::fromString(text, &ok);
    if (!ok)
        return std::nullopt;
    return a;
}

char kindLetter(Request::Kind k)
{
    switch (k) {
    case Request::Kind::Regular: return 'R';
    case Request::Kind::Void: return 'V';
    case Request::Kind::Command: return 'C';
    case Request::Kind::Status: return 'S';
    }
    return 'R';
}

} // namespace

// Lines go out in the order decode() expects: header, BILL, PAY, ITEM, END. An empty bill gets no
// BILL line, because decode() rejects an empty one.
QByteArray encode(const Request& r)
{
    QStringList lines;
    lines << QStringLiteral("KOVRA1\t%1\t%2").arg(r.id).arg(QChar::fromLatin1(kindLetter(r.kind)));
    if (r.kind == Request::Kind::Command) {
        lines << QStringLiteral("CMD\t") + escape(r.command);
    } else if (r.kind != Request::Kind::Status) {
        if (!r.bill.isEmpty())
            lines << QStringLiteral("BILL\t") + escape(r.bill);
        if (r.kind == Request::Kind::Regular)
            lines << QStringLiteral("PAY\t%1\t%2").arg(amount(r.cash), amount(r.card));
        // last is the index of the final used slot, not a count: 2 writes three ITEM lines. The
        // fields are joined instead of filled in with arg(), so a "%1" inside an item name stays
        // as it is.
        for (int i = 0; i <= r.lines.last; ++i)
            lines << QStringList{QStringLiteral("ITEM"), QString::number(r.lines.tax[i]), amount(r.lines.qty[i]),
                                 amount(r.lines.price[i]), amount(r.lines.discount[i]), escape(r.lines.texts[i]),
                                 escape(r.lines.second[i])}
                         .join(u'\t');
    }
    lines << QStringLiteral("END");
    return (lines.join(u'\n') + u'\n').toUtf8();
}

// Checks the frame first, then the header, then the body by request kind. The first mismatch ends
// the reading, and the partly filled Request is dropped.
std::optional<Request> decode(const QByteArray& block, QString* error)
{
    // error may be null when the caller does not want the reason.
    auto fail = [error](const QString& why) -> std::optional<Request> {
        if (error)
            *error = why;
        return std::nullopt;
    };
    QString text = QString::fromUtf8(block);
    // A block cut off in transit lacks its last LF and is refused. That LF is then removed, as
    // split() would otherwise leave an empty line after END.
    if (!text.endsWith(u'\n'))
        return fail(QStringLiteral("the request does not end with a line break"));
    text.chop(1);
    const QStringList lines = text.split(u'\n');
    // Two lines, header and END, are the least possible, which keeps the length of the body slice
    // below at zero or more.
    if (lines.size() < 2 || lines.last() != u"END")
        return fail(QStringLiteral("the request does not end with END"));
    const QStringList head = lines.first().split(u'\t');
    if (head.size() != 3 || head[0] != u"KOVRA1")
        return fail(QStringLiteral("unknown header"));
    Request r;
    bool ok = false;
    r.id = head[1].toUInt(&ok);
    if (!ok)
        return fail(QStringLiteral("bad request number"));
    if (head[2] == u"R")
        r.kind = Request::Kind::Regular;
    else if (head[2] == u"V")
        r.kind = Request::Kind::Void;
    else if (head[2] == u"C")
        r.kind = Request::Kind::Command;
    else if (head[2] == u"S")
        r.kind = Request::Kind::Status;
    else
        return fail(QStringLiteral("unknown request kind"));

    const QStringList body = lines.mid(1, lines.size() - 2);
    if (r.kind == Request::Kind::Status) {
        if (!body.isEmpty())
            return fail(QStringLiteral("a status request holds no lines"));
        return r;
    }
    if (r.kind == Request::Kind::Command) {
        if (body.size() != 1 || !body[0].startsWith(QStringLiteral("CMD\t")))
            return fail(QStringLiteral("a command request holds one CMD line"));
        const auto cmd = unescape(body[0].mid(4));
        if (!cmd)
            return fail(QStringLiteral("bad command text"));
        r.command = *cmd;
        return r;
    }
    qsizetype at = 0;
    // BILL is optional but has its place: it counts as the bill only as the first body line.
    // Further down it would be read as an item and refused.
    if (!body.isEmpty() && body[0].startsWith(QStringLiteral("BILL\t"))) {
        const auto bill = unescape(body[0].mid(5));
        if (!bill || bill->isEmpty())
            return fail(QStringLiteral("bad bill"));
        r.bill = *bill;
        ++at;
    }
    // at points to the line after BILL, if there was one. A void request skips this step, so a PAY
    // line in it reaches the item loop and fails on its field count.
    if (r.kind == Request::Kind::Regular) {
        const QStringList pay = at < body.size() ? body[at].split(u'\t') : QStringList{};
        if (pay.size() != 3 || pay[0] != u"PAY")
            return fail(QStringLiteral("a regular receipt needs its PAY line"));
        const auto cash = readAmount(pay[1]);
        const auto card = readAmount(pay[2]);
        if (!cash || !card)
            return fail(QStringLiteral("bad payment amount"));
        r.cash = *cash;
        r.card = *card;
        ++at;
    }
    for (; at < body.size(); ++at) {
        // split() keeps empty parts, so an item with an empty second text still has seven fields,
        // the tag and six values.
        const QStringList f = body[at].split(u'\t');
        if (f.size() != 7 || f[0] != u"ITEM")
            return fail(QStringLiteral("bad line: %1").arg(body[at]));
        const int tax = f[1].toInt(&ok);
        const auto qty = readAmount(f[2]);
        const auto price = readAmount(f[3]);
        const auto disc = readAmount(f[4]);
        const auto itemText = unescape(f[5]);
        const auto second = unescape(f[6]);
        // All fields are checked together before append(), so a bad line never adds an item. ok
        // here is the result of the tax number; its range is not tested.
        if (!ok || !qty || !price || !disc || !itemText || !second)
            return fail(QStringLiteral("bad line: %1").arg(body[at]));
        if (!r.lines.append(*itemText, *second, tax, *qty, *price, *disc))
            return fail(QStringLiteral("more than %1 lines").arg(FiskStavki::kSlots));
    }
    // The same rule as in LineDriver::exchange(), applied again for blocks that come from
    // elsewhere.
    if (r.lines.empty())
        return fail(QStringLiteral("a receipt without lines"));
    return r;
}

QByteArray encode(const Reply& reply)
{
    QString line;
    switch (reply.kind) {
    case Reply::Kind::Ok: line = QStringLiteral("OK\t%1").arg(reply.id); break;
    // The free text is put in by the last arg(); a "%1" inside it would be replaced by any arg()
    // that followed. The LAST line below keeps to the same order.
    case Reply::Kind::Err: line = QStringLiteral("ERR\t%1\t%2").arg(reply.id).arg(escape(reply.reason)); break;
    case Reply::Kind::Last:
        line = reply.last ? QStringLiteral("LAST\t%1\t%2\t%3")
                                .arg(reply.id)
                                .arg(QChar(reply.last->isVoid ? u'V' : u'R'))
                                .arg(escape(reply.last->bill))
                          : QStringLiteral("LAST\t%1\t-\t").arg(reply.id);
        break;
    }
    return (line + u'\n').toUtf8();
}

// Accepts just the three answer shapes, told apart by first word and exact field count. The caller
// treats nullopt as noise and reads on.
std::optional<Reply> decodeReply(const QByteArray& line)
{
    QString text = QString::fromUtf8(line);
    if (text.endsWith(u'\n'))
        text.chop(1);
    const QStringList f = text.split(u'\t');
    Reply r;
    bool ok = false;
    if (f.size() == 2 && f[0] == u"OK") {
        r.kind = Reply::Kind::Ok;
    } else if (f.size() == 3 && f[0] == u"ERR") {
        const auto reason = unescape(f[2]);
        if (!reason)
            return std::nullopt;
        r.kind = Reply::Kind::Err;
        r.reason = *reason;
    } else if (f.size() == 4 && f[0] == u"LAST") {
        r.kind = Reply::Kind::Last;
        const auto bill = unescape(f[3]);
        if (!bill)
            return std::nullopt;
        // R and V may come with an empty bill, for a receipt sent without one. "-" means nothing
        // was printed, so a bill beside it makes the line invalid.
        if (f[2] == u"R" || f[2] == u"V")
            r.last = Printed{f[2] == u"V", *bill};
        else if (f[2] != u"-" || !bill->isEmpty())
            return std::nullopt;
    } else {
        return std::nullopt;
    }
    // The id stands in the second field of all three shapes, and the branches above have made sure
    // that field exists.
    r.id = f[1].toUInt(&ok);
    if (!ok)
        return std::nullopt;
    return r;
}

} // namespace kovra::devices::protocol
