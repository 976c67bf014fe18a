#pragma once
// A register that speaks our line protocol without hardware, for tests and
// for trying a workstation out: it records every receipt and command it
// accepts, tells the last receipt it printed when asked, and can be told to
// refuse, to answer late (everything, or only its receipts) or not to answer.
// It is reached in-process (simulatedLink) or on a loopback TCP port
// (SimulatedRegisterServer, which serves on a thread of its own so that a
// caller waiting on the window's thread still gets its answer).

#include "devices/protocol.h"
#include "devices/transport.h"

#include <QMutex>
#include <QObject>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

class QThread;

namespace kovra::devices {

class SimulatedRegister {
public:
    enum class Mode { Accept, Refuse, Late, PrintsAnswersLate, Silent };

    // Accept records the request and answers OK; Refuse answers ERR with
    // the reason and records nothing; Late records and answers OK after
    // delayMs; PrintsAnswersLate records a receipt and answers it after
    // delayMs, anything else at once; Silent records nothing and never
    // answers. A status request is answered with the last receipt recorded
    // (Refuse: ERR; Late: after delayMs; Silent: never).
    void setMode(Mode mode, const QString& reason = {}, int delayMs = 0);

    // A whole request in; the answer line and how long to hold it back, or
    // an empty answer for none.
    struct Out {
        QByteArray answer;
        int delayMs = 0;
    };
    Out handle(const QByteArray& block);

    std::vector<protocol::Request> receipts() const;   // regular and void, in arrival order
    QStringList commands() const;
    int requestsSeen() const;
    // Forgets the records; the register still knows its last receipt.
    void clear();

private:
    mutable QMutex m_mutex;
    Mode m_mode = Mode::Accept;
    QString m_reason;
    int m_delayMs = 0;
    int m_seen = 0;
    std::vector<protocol::Request> m_receipts;
    std::optional<protocol::Printed> m_last;
    QStringList m_commands;
};

// The register as a link of its own, without a socket. A late answer
// arrives when the caller waits at least as long as the delay.
std::unique_ptr<Transport> simulatedLink(SimulatedRegister& reg);

// The register on 127.0.0.1 at a free port.
class SimulatedRegisterServer {
public:
    explicit SimulatedRegisterServer(SimulatedRegister& reg);
    ~SimulatedRegisterServer();
    SimulatedRegisterServer(const SimulatedRegisterServer&) = delete;
    SimulatedRegisterServer& operator=(const SimulatedRegisterServer&) = delete;

    quint16 port() const { return m_port; }
    // "127.0.0.1:<port>", as fiscal.port.<n> takes it.
    QString address() const;

private:
    SimulatedRegister& m_reg;
    QThread* m_thread = nullptr;
    QObject* m_server = nullptr;   // lives on m_thread
    quint16 m_port = 0;
};

} // namespace kovra::devices
