/*
 * Carries bytes to and from a register over TCP or a serial line, with blocking waits instead of
 * signals. transportFor chooses the link by whether the address parses as host and port. Sending
 * and line reading are written once against QIODevice, and each link adds its opening, its device
 * and its error text. open has to succeed before send or readLine is used. Opening and sending
 * report failure through false and the error text, while readLine gives only nullopt.
 */
#include "devices/transport.h"

#include <QDeadlineTimer>
#include <QSerialPort>
#include <QSerialPortInfo>
#include <QTcpSocket>

namespace kovra::devices {

namespace {

// Line reading common to both links.
class DeviceTransport : public Transport {
protected:
    virtual QIODevice& device() = 0;
    virtual QString deviceError() = 0;

public:
    bool send(const QByteArray& data, int timeoutMs, QString* error) override
    {
        QIODevice& d = device();
        if (d.write(data) != data.size()) {
            *error = deviceError();
            return false;
        }
        // One deadline covers the whole loop: if the first wait takes 300 ms of 1000, the next
        // gets 700. Without it each partial write would start the full timeout again.
        QDeadlineTimer deadline(timeoutMs);
        while (d.bytesToWrite() > 0) {
            if (!d.waitForBytesWritten(int(deadline.remainingTime()))) {
                *error = QStringLiteral("не можат да се испратат податоците (%1)").arg(deviceError());
                return false;
            }
        }
        return true;
    }

    std::optional<QByteArray> readLine(int timeoutMs) override
    {
        QIODevice& d = device();
        QDeadlineTimer deadline(timeoutMs);
        // The buffer is checked before the clock, so a line that has already arrived is returned
        // even with a timeout of 0. On a timeout a partial line stays in the device's buffer for
        // the next call.
        while (!d.canReadLine()) {
            if (deadline.hasExpired() || !d.waitForReadyRead(int(deadline.remainingTime())))
                return std::nullopt;
        }
        QByteArray line = d.readLine();
        if (line.endsWith('\n'))
            line.chop(1);
        // Has to follow the LF check, since the CR is last only once the LF is gone: "OK\r\n"
        // becomes "OK\r" and then "OK". A line ending in LF alone passes unchanged.
        if (line.endsWith('\r'))
            line.chop(1);
        return line;
    }
};

class TcpTransport : public DeviceTransport {
public:
    TcpTransport(QString host, quint16 port) : m_host(std::move(host)), m_port(port) {}
    QString name() const override { return QStringLiteral("%1:%2").arg(m_host).arg(m_port); }
    bool open(int timeoutMs, QString* error) override
    {
        // This only starts the connection; the wait below decides whether it succeeded.
        m_socket.connectToHost(m_host, m_port);
        if (!m_socket.waitForConnected(timeoutMs)) {
            *error = QStringLiteral("нема врска со %1 (%2)").arg(name(), m_socket.errorString());
            return false;
        }
        return true;
    }

protected:
    QIODevice& device() override { return m_socket; }
    QString deviceError() override { return m_socket.errorString(); }

private:
    QString m_host;
    quint16 m_port;
    QTcpSocket m_socket;
};

class SerialTransport : public DeviceTransport {
public:
    explicit SerialTransport(const QString& device) : m_port(device) {}
    QString name() const override { return m_port.portName(); }
    // The timeout is not used here. The line is fixed at 9600 baud, 8 data bits, no parity, one
    // stop bit and no flow control, so the device has to be set the same way.
    bool open(int, QString* error) override
    {
        m_port.setBaudRate(QSerialPort::Baud9600);
        m_port.setDataBits(QSerialPort::Data8);
        m_port.setParity(QSerialPort::NoParity);
        m_port.setStopBits(QSerialPort::OneStop);
        m_port.setFlowControl(QSerialPort::NoFlowControl);
        if (!m_port.open(QIODevice::ReadWrite)) {
            *error = QStringLiteral("портата %1 не може да се отвори (%2)").arg(name(), m_port.errorString());
            return false;
        }
        return true;
    }

protected:
    QIODevice& device() override { return m_port; }
    QString deviceError() override { return m_port.errorString(); }

private:
    QSerialPort m_port;
};

} // namespace

std::optional<std::pair<QString, quint16>> tcpAddress(const QString& address)
{
    const QString a = address.trimmed();
    // The last colon is the separator because an IPv6 host has colons of its own.
    const qsizetype colon = a.lastIndexOf(u':');
    // Turns away both an address without a colon, such as "COM3" (-1), and one with nothing before
    // it, such as ":9100" (0).
    if (colon <= 0)
        return std::nullopt;
    bool ok = false;
    const uint port = a.mid(colon + 1).toUInt(&ok);
    // The upper limit keeps the cast to quint16 below exact; 65536 would otherwise wrap to 0.
    if (!ok || port == 0 || port > 65535)
        return std::nullopt;
    QString host = a.left(colon);
    if (host.startsWith(u'[') && host.endsWith(u']'))
        host = host.mid(1, host.size() - 2);
    // Checked after the brackets are removed, because "[]:9100" has an empty host only then.
    if (host.isEmpty())
        return std::nullopt;
    return std::pair{host, quint16(port)};
}

// Whatever does not parse as host and port is taken for a serial device name, including a mistyped
// one such as "kasa:0". Such a mistake shows only when open fails.
std::unique_ptr<Transport> transportFor(const QString& address)
{
    if (const auto tcp = tcpAddress(address))
        return std::make_unique<TcpTransport>(tcp->first, tcp->second);
    return std::make_unique<SerialTransport>(address.trimmed());
}

QString portSettingKey(int port)
{
    return QStringLiteral("fiscal.port.%1").arg(port);
}

QStringList serialPortNames()
{
    QStringList names;
    for (const QSerialPortInfo& port : QSerialPortInfo::availablePorts())
        names << port.portName();
    return names;
}

} // namespace kovra::devices
