#pragma once
// Our fiscal library: each call opens the link of its port, sends one
// request of the line protocol (devices/protocol.h) and waits for the
// register's answer. The port number finds its link through
// fiscal.port.<n>; the wait is fiscal.timeout milliseconds (10000 when
// unset).

#include "devices/fiscal_library.h"
#include "devices/protocol.h"
#include "devices/transport.h"

#include <functional>
#include <memory>

namespace kovra::devices {

class LineDriver : public FiscalLibrary {
public:
    // The link of a port number; nullptr with the reason in *error when the
    // port has none.
    using Links = std::function<std::unique_ptr<Transport>(int port, QString* error)>;

    // Links and the wait from the settings, read at every call.
    LineDriver();
    // timeoutMs 0: the wait from the settings.
    LineDriver(Links links, int timeoutMs);

    Answer Redovna_smetka(int port, core::Currency cash, core::Currency card, const FiskStavki& arrays) override;
    Answer Storno_smetka(int port, const FiskStavki& arrays) override;
    Answer command(int port, const QString& text) override;

    static constexpr int kDefaultTimeoutMs = 10000;

private:
    Answer exchange(int port, protocol::Request request);

    Links m_links;
    int m_timeoutMs;
    quint32 m_nextId;
};

} // namespace kovra::devices
