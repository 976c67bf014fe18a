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

    Answer Redovna_smetka(int port, core::Currency cash, core::Currency card, const FiskStavki& arrays,
                          const QString& bill) override;
    Answer Storno_smetka(int port, const FiskStavki& arrays, const QString& bill) override;
    Answer command(int port, const QString& text) override;
    LastReceipt lastReceipt(int port) override;

    static constexpr int kDefaultTimeoutMs = 10000;

private:
    // The request out and its answer in: accepted (the answer in *reply),
    // refused (ERR) or none (also an answer that does not fit the request).
    Answer exchange(int port, protocol::Request request, protocol::Reply* reply = nullptr);

    Links m_links;
    int m_timeoutMs;
    quint32 m_nextId;
};

} // namespace kovra::devices
