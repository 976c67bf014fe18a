#include "loopback_servers.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace {
// Limits a single wait, not the whole run: it starts again for each connection and each byte read.
constexpr int idleMs = 5000;

bool waitReadable(int socket)
{
    pollfd p{socket, POLLIN, 0};
    // A timeout gives 0 and an error gives -1; both count as not readable.
    return ::poll(&p, 1, idleMs) > 0;
}
} // namespace

LoopbackServer::LoopbackServer(int connections) : m_connections(connections)
{
    m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system pick a free one, which getsockname() reads back below. As the socket
    // already listens here, a client can connect before the thread runs.
    addr.sin_port = 0;
    if (m_listener < 0 || ::bind(m_listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(m_listener, 4) != 0)
        throw std::runtime_error("loopback server cannot listen");
    socklen_t len = sizeof addr;
    ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&addr), &len);
    m_port = ntohs(addr.sin_port);
}

LoopbackServer::~LoopbackServer()
{
    finish();
    if (m_listener >= 0)
        ::close(m_listener);
}

// Must be called from the subclass constructor and not from the base one, because run() calls the
// virtual serve(), which uses the subclass's members.
void LoopbackServer::start()
{
    m_thread = std::thread([this] { run(); });
}

// Can be called again, since a joined thread is no longer joinable. Subclass destructors need to
// call it themselves: by the time the base destructor runs, their members are gone.
void LoopbackServer::finish()
{
    if (m_thread.joinable())
        m_thread.join();
}

void LoopbackServer::run()
{
    for (int i = 0; i < m_connections; ++i) {
        // One wait without a client ends the whole run, so a test that makes fewer connections
        // than announced waits five seconds in finish().
        if (!waitReadable(m_listener))
            return;
        const int socket = ::accept(m_listener, nullptr, nullptr);
        if (socket < 0)
            return;
        serve(socket);
        ::close(socket);
    }
}

QByteArray LoopbackServer::readLine(int socket)
{
    QByteArray line;
    char c = 0;
    // Reads byte by byte so that nothing after the line end is taken from the socket. A blank line
    // comes back as CRLF, which keeps it apart from the empty result for a timeout or close.
    while (!line.endsWith("\r\n")) {
        if (!waitReadable(socket) || ::recv(socket, &c, 1, 0) != 1)
            return {};
        line += c;
    }
    return line;
}

void LoopbackServer::send(int socket, const QByteArray& data)
{
    ::send(socket, data.constData(), size_t(data.size()), MSG_NOSIGNAL);
}

SmtpSink::SmtpSink(int connections) : LoopbackServer(connections)
{
    start();
}

QList<ReceivedMail> SmtpSink::messages()
{
    std::lock_guard lock(m_mutex);
    return m_messages;
}

void SmtpSink::serve(int socket)
{
    send(socket, "220 sink ESMTP\r\n");
    ReceivedMail mail;
    for (;;) {
        const QByteArray line = readLine(socket);
        if (line.isEmpty())
            return;
        const QByteArray command = line.left(4).toUpper();
        if (command == "EHLO" || command == "HELO") {
            send(socket, "250-sink\r\n250 8BITMIME\r\n");
        } else if (command == "MAIL") {
            // Starts afresh, so a second mail on the same connection doesn't inherit recipients.
            mail = ReceivedMail();
            // Skips the 10 characters of "MAIL FROM:"; the angle brackets stay in the stored
            // address.
            mail.from = QString::fromUtf8(line.mid(10).trimmed());
            send(socket, "250 OK\r\n");
        } else if (command == "RCPT") {
            mail.recipients << QString::fromUtf8(line.mid(8).trimmed());
            send(socket, "250 OK\r\n");
        } else if (command == "DATA") {
            send(socket, "354 go on\r\n");
            for (;;) {
                const QByteArray part = readLine(socket);
                if (part.isEmpty())
                    return;
                if (part == ".\r\n")
                    break;
                // SMTP clients double a dot at the start of a line, so "..x" is stored as ".x". A
                // single dot on its own line ends the mail.
                mail.data += part.startsWith("..") ? part.mid(1) : part;
            }
            {
                // Stored before the reply, so a client that has been told "queued" can rely on
                // messages() holding the mail.
                std::lock_guard lock(m_mutex);
                m_messages << mail;
            }
            send(socket, "250 queued\r\n");
        } else if (command == "QUIT") {
            send(socket, "221 bye\r\n");
            return;
        } else {
            send(socket, "250 OK\r\n");
        }
    }
}

HttpResponder::HttpResponder(int connections, int status, QByteArray body)
    : LoopbackServer(connections), m_status(status), m_body(std::move(body))
{
    start();
}

QStringList HttpResponder::requestLines()
{
    std::lock_guard lock(m_mutex);
    return m_requests;
}

void HttpResponder::serve(int socket)
{
    const QByteArray request = readLine(socket);
    if (request.isEmpty())
        return;
    {
        std::lock_guard lock(m_mutex);
        m_requests << QString::fromUtf8(request.trimmed());
    }
    // Reads the headers up to the blank line. Closing a socket with unread input can reset the
    // connection and lose the answer.
    for (QByteArray header = readLine(socket); !header.isEmpty() && header != "\r\n"; header = readLine(socket)) {
    }
    QByteArray answer = "HTTP/1.1 " + QByteArray::number(m_status) + " X\r\nContent-Length: " + QByteArray::number(m_body.size())
        + "\r\nConnection: close\r\n\r\n";
    if (!request.startsWith("HEAD"))
        answer += m_body;
    send(socket, answer);
}
