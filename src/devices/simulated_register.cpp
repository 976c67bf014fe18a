/*
 * Plays the part of a cash register: a request block goes in, and an encoded reply and a delay
 * come out. Both ways in, the in-process link and the TCP listener, gather bytes until
 * requestComplete sees the END line and then call SimulatedRegister::handle. Handle only names the
 * delay; the link or the listener holds the answer back. The mode and the records sit behind one
 * mutex, so a test can change or read them while the server thread handles a request. The links
 * keep a reference to the register, which must therefore outlive them.
 */
#include "devices/simulated_register.h"

#include <QDeadlineTimer>
#include <QHostAddress>
#include <QMetaObject>
#include <QSemaphore>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>

namespace kovra::devices {

namespace {

QByteArray answer(quint32 id, protocol::Reply::Kind kind, const QString& reason = {},
                  std::optional<protocol::Printed> last = {})
{
    protocol::Reply reply;
    reply.id = id;
    reply.kind = kind;
    reply.reason = reason;
    reply.last = std::move(last);
    return protocol::encode(reply);
}

} // namespace

// All three values change under one lock, so a request never sees a new mode with an old delay.
// Arguments left out reset the reason to empty and the delay to 0. An answer already being held
// back keeps its old delay.
void SimulatedRegister::setMode(Mode mode, const QString& reason, int delayMs)
{
    QMutexLocker lock(&m_mutex);
    m_mode = mode;
    m_reason = reason;
    m_delayMs = delayMs;
}

SimulatedRegister::Out SimulatedRegister::handle(const QByteArray& block)
{
    using protocol::Reply;
    using Kind = protocol::Request::Kind;
    QMutexLocker lock(&m_mutex);
    // Counted before decoding, so garbled, refused and unanswered requests are in the number too.
    ++m_seen;
    QString error;
    const std::optional<protocol::Request> r = protocol::decode(block, &error);
    if (!r) {
        // Without a readable request number the answer goes to id 0, which
        // no caller waits for: a garbled request is as good as unanswered.
        return {answer(0, Reply::Kind::Err, error), 0};
    }
    if (m_mode == Mode::Silent)
        return {};
    if (m_mode == Mode::Refuse)
        return {answer(r->id, Reply::Kind::Err, m_reason), 0};
    const bool receipt = r->kind == Kind::Regular || r->kind == Kind::Void;
    // With PrintsAnswersLate and a delay of 3000, a receipt gets 3000 while a status or a command
    // gets 0. With Late each of them gets 3000.
    const int delayMs = m_mode == Mode::Late || (m_mode == Mode::PrintsAnswersLate && receipt) ? m_delayMs : 0;
    // Returns before the recording below, so asking for the status changes no record. Until a
    // receipt has been recorded the answer carries no last receipt.
    if (r->kind == Kind::Status)
        return {answer(r->id, Reply::Kind::Last, {}, m_last), delayMs};
    if (r->kind == Kind::Command) {
        m_commands << r->command;
    } else {
        // Recorded at once, even when the answer will be late. A caller that gave up waiting can
        // thus ask for the status and find that its receipt was printed.
        m_receipts.push_back(*r);
        m_last = protocol::Printed{r->kind == Kind::Void, r->bill};
    }
    return {answer(r->id, Reply::Kind::Ok), delayMs};
}

// Returns a copy taken under the lock, so the caller can walk through it while the server thread
// adds more.
std::vector<protocol::Request> SimulatedRegister::receipts() const
{
    QMutexLocker lock(&m_mutex);
    return m_receipts;
}

QStringList SimulatedRegister::commands() const
{
    QMutexLocker lock(&m_mutex);
    return m_commands;
}

int SimulatedRegister::requestsSeen() const
{
    QMutexLocker lock(&m_mutex);
    return m_seen;
}

void SimulatedRegister::clear()
{
    QMutexLocker lock(&m_mutex);
    m_seen = 0;
    m_receipts.clear();
    m_commands.clear();
}

namespace {

// Collects a request up to its END line.
bool requestComplete(const QByteArray& buffer)
{
    // The line break before END keeps a line that merely ends in those letters, such as "TREND",
    // from closing the request. END must also be the last thing in the buffer, so a client has to
    // wait with its next request until this one is handled.
    return buffer.endsWith("\nEND\n") || buffer == "END\n";
}

// The register runs inside send, on the caller's thread, and readLine only hands over what send
// stored. A new complete request replaces an answer that was not read.
class InProcessLink : public Transport {
public:
    explicit InProcessLink(SimulatedRegister& reg) : m_reg(reg) {}
    QString name() const override { return QStringLiteral("симулирана каса"); }
    bool open(int, QString*) override { return true; }
    bool send(const QByteArray& data, int, QString*) override
    {
        m_buffer += data;
        if (requestComplete(m_buffer)) {
            m_out = m_reg.handle(m_buffer);
            m_buffer.clear();
        }
        return true;
    }
    std::optional<QByteArray> readLine(int timeoutMs) override
    {
        // Nothing really waits here: the delay is compared with the timeout. A delay of 3000
        // against a timeout of 2000 returns nullopt at once and keeps the answer, so a later call
        // with 5000 still gets it.
        if (m_out.answer.isEmpty() || m_out.delayMs > timeoutMs)
            return std::nullopt;
        QByteArray line = m_out.answer;
        m_out = {};
        line.chop(1);
        return line;
    }

private:
    SimulatedRegister& m_reg;
    QByteArray m_buffer;
    SimulatedRegister::Out m_out;
};

// The server side, created and living on the server's thread.
class Listener : public QObject {
public:
    explicit Listener(SimulatedRegister& reg) : m_reg(reg)
    {
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            // One signal can stand for several waiting connections, so the queue is emptied each
            // time.
            while (QTcpSocket* s = m_server.nextPendingConnection())
                serve(s);
        });
    }
    quint16 listen()
    {
        return m_server.listen(QHostAddress::LocalHost, 0) ? m_server.serverPort() : 0;
    }

private:
    void serve(QTcpSocket* s)
    {
        s->setParent(this);
        // Each connection has its own buffer, which lives as long as the handler that holds it.
        auto buffer = std::make_shared<QByteArray>();
        connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
        connect(s, &QTcpSocket::readyRead, s, [this, s, buffer] {
            *buffer += s->readAll();
            if (!requestComplete(*buffer))
                return;
            const SimulatedRegister::Out out = m_reg.handle(*buffer);
            buffer->clear();
            if (out.answer.isEmpty())
                return;
            if (out.delayMs <= 0) {
                s->write(out.answer);
                return;
            }
            // The socket is the timer's context, so the answer is dropped if the socket is deleted
            // first. The state check covers a socket that has disconnected but is not yet deleted.
            QTimer::singleShot(out.delayMs, s, [s, answer = out.answer] {
                if (s->state() == QAbstractSocket::ConnectedState)
                    s->write(answer);
            });
        });
    }

    SimulatedRegister& m_reg;
    // Being a child of the listener, the server moves along when the listener is moved to its
    // thread.
    QTcpServer m_server{this};
};

} // namespace

std::unique_ptr<Transport> simulatedLink(SimulatedRegister& reg)
{
    return std::make_unique<InProcessLink>(reg);
}

SimulatedRegisterServer::SimulatedRegisterServer(SimulatedRegister& reg) : m_reg(reg)
{
    m_thread = new QThread;
    m_thread->setObjectName(QStringLiteral("simulated register"));
    m_thread->start();
    QSemaphore ready;
    auto* listener = new Listener(m_reg);
    listener->moveToThread(m_thread);
    m_server = listener;
    // Listening has to start on the thread the server lives on, hence the queued call. The
    // semaphore holds the constructor until m_port is set, which also keeps the captured local
    // semaphore alive long enough. If listening fails the port stays 0.
    QMetaObject::invokeMethod(
        listener,
        [this, listener, &ready] {
            m_port = listener->listen();
            ready.release();
        },
        Qt::QueuedConnection);
    ready.acquire();
}

SimulatedRegisterServer::~SimulatedRegisterServer()
{
    // The listener must be deleted on its own thread while the event loop still runs, so this
    // comes before quit. The call blocks, so destroying the server object from that same thread
    // would deadlock.
    QMetaObject::invokeMethod(m_server, [s = m_server] { delete s; }, Qt::BlockingQueuedConnection);
    m_thread->quit();
    m_thread->wait();
    delete m_thread;
}

QString SimulatedRegisterServer::address() const
{
    return QStringLiteral("127.0.0.1:%1").arg(m_port);
}

} // namespace kovra::devices
