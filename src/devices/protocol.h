#pragma once
// The line protocol between our fiscal library and a register (or its
// simulation). A request is a block of UTF-8 lines, each ending with LF,
// fields separated by TAB:
//
//   KOVRA1 <id> <R|V|C|S>                         regular, void, command or status
//   BILL <bill>                                   receipts only, when the caller gives one
//   PAY <cash> <card>                             regular receipts only
//   ITEM <tax> <qty> <price> <discount> <text> <second>   one per slot
//   CMD <command>                                 commands only
//   END
//
// Amounts are plain decimal texts with '.' ("12.5"); in texts a backslash,
// TAB, CR and LF are written \\, \t, \r and \n. The register answers with one
// line: "OK <id>" or "ERR <id> <reason>", and a status request with
// "LAST <id> <R|V> <bill>", the last receipt it printed and the bill it came
// with ("LAST <id> - " when it has printed none since it started). An answer
// naming another id is left over from an earlier request and is skipped.

#include "devices/fisk_stavki.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace kovra::devices::protocol {

struct Request {
    enum class Kind { Regular, Void, Command, Status };
    quint32 id = 0;
    Kind kind = Kind::Regular;
    QString bill;   // the bill a receipt belongs to; empty: no BILL line
    core::Currency cash;
    core::Currency card;
    FiskStavki lines;
    QString command;
};

// The last receipt a register printed.
struct Printed {
    bool isVoid = false;
    QString bill;

    bool operator==(const Printed&) const = default;
};

struct Reply {
    enum class Kind { Ok, Err, Last };
    quint32 id = 0;
    Kind kind = Kind::Ok;
    QString reason;                 // Err
    std::optional<Printed> last;    // Last: none when nothing printed yet
};

// A text as a field: backslash, TAB, CR and LF escaped; and back (nullopt
// for a stray backslash).
QString escape(const QString& text);
std::optional<QString> unescape(const QString& text);

QByteArray encode(const Request& request);
// A whole request (up to and including its END line); nullopt, with the
// reason in *error, for anything malformed.
std::optional<Request> decode(const QByteArray& block, QString* error);

QByteArray encode(const Reply& reply);
// One answer line (with or without its LF); nullopt when it is not one.
std::optional<Reply> decodeReply(const QByteArray& line);

} // namespace kovra::devices::protocol
