#pragma once
// The line protocol between our fiscal library and a register (or its
// simulation). A request is a block of UTF-8 lines, each ending with LF,
// fields separated by TAB:
//
//   KOVRA1 <id> <R|V|C>                           regular, void or command
//   PAY <cash> <card>                             regular receipts only
//   ITEM <tax> <qty> <price> <discount> <text> <second>   one per slot
//   CMD <command>                                 commands only
//   END
//
// Amounts are plain decimal texts with '.' ("12.5"); in texts a backslash,
// TAB, CR and LF are written \\, \t, \r and \n. The register answers with one
// line: "OK <id>" or "ERR <id> <reason>". An answer naming another id is
// left over from an earlier request and is skipped.

#include "devices/fisk_stavki.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace kovra::devices::protocol {

struct Request {
    enum class Kind { Regular, Void, Command };
    quint32 id = 0;
    Kind kind = Kind::Regular;
    core::Currency cash;
    core::Currency card;
    FiskStavki lines;
    QString command;
};

struct Reply {
    quint32 id = 0;
    bool ok = false;
    QString reason;
};

QByteArray encode(const Request& request);
// A whole request (up to and including its END line); nullopt, with the
// reason in *error, for anything malformed.
std::optional<Request> decode(const QByteArray& block, QString* error);

QByteArray encode(const Reply& reply);
// One answer line (with or without its LF); nullopt when it is not one.
std::optional<Reply> decodeReply(const QByteArray& line);

} // namespace kovra::devices::protocol
