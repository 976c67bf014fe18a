#pragma once

#include "support/recording_desktop.h"
#include "office/desktop.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <mutex>
#include <thread>

// Small servers on 127.0.0.1 for the mail and HTTP tests. Each serves a
// fixed number of connections in its own thread and gives up on its own
// when nobody connects or talks for a few seconds.
class LoopbackServer
{
public:
    explicit LoopbackServer(int connections);
    virtual ~LoopbackServer();
    int port() const { return m_port; }
    // Waits for the thread to end (all connections served or timed out).
    void finish();

protected:
    virtual void serve(int socket) = 0;
    // A line ending in CRLF, or an empty result on timeout or close.
    static QByteArray readLine(int socket);
    static void send(int socket, const QByteArray& data);
    void start();

private:
    void run();
    int m_listener = -1;
    int m_port = 0;
    int m_connections;
    std::thread m_thread;
};

struct ReceivedMail
{
    QString from;
    QStringList recipients;
    QByteArray data;
};

// Speaks just enough SMTP for libcurl and keeps what arrived.
class SmtpSink : public LoopbackServer
{
public:
    explicit SmtpSink(int connections);
    ~SmtpSink() override { finish(); }
    QList<ReceivedMail> messages();

protected:
    void serve(int socket) override;

private:
    std::mutex m_mutex;
    QList<ReceivedMail> m_messages;
};

// Answers every request with the given status and body.
class HttpResponder : public LoopbackServer
{
public:
    HttpResponder(int connections, int status, QByteArray body);
    ~HttpResponder() override { finish(); }
    QStringList requestLines();

protected:
    void serve(int socket) override;

private:
    int m_status;
    QByteArray m_body;
    std::mutex m_mutex;
    QStringList m_requests;
};

using RecordingDesktop = kovra::test::RecordingDesktop;
