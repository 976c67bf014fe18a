#pragma once
// The server a benchmark runs against: KOVRA_BENCH_SOCKET, or
// KOVRA_BENCH_HOST (127.0.0.1) and KOVRA_BENCH_PORT over loopback, as root;
// KOVRA_BENCH_COMPRESS=0 turns the compressed protocol off, to tell its cost.
#include "data/connection.h"

#include <QString>
#include <QtGlobal>
#include <cstdio>

namespace kovra::bench {

// False, with a message on stderr, when neither socket nor port is set.
inline bool serverParams(data::ConnectionParams& p)
{
    p.user = QStringLiteral("root");
    p.socket = qEnvironmentVariable("KOVRA_BENCH_SOCKET");
    p.compress = qEnvironmentVariable("KOVRA_BENCH_COMPRESS") != QStringLiteral("0");
    if (!p.socket.isEmpty())
        return true;
    p.host = qEnvironmentVariable("KOVRA_BENCH_HOST", QStringLiteral("127.0.0.1"));
    p.port = qEnvironmentVariableIntValue("KOVRA_BENCH_PORT");
    if (p.port != 0)
        return true;
    std::fprintf(stderr, "set KOVRA_BENCH_PORT (loopback) or KOVRA_BENCH_SOCKET\n");
    return false;
}

} // namespace kovra::bench
