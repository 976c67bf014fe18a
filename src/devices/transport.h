#pragma once
// The link to a register: a serial port or a TCP connection. The fiscal
// library's port number maps to one through the setting fiscal.port.<n>: a
// serial device name ("/dev/ttyUSB0", "COM3") or host:port ("10.0.0.7:9100",
// "[::1]:9100").

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace kovra::devices {

class Transport {
public:
    virtual ~Transport() = default;
    // Where it leads, for messages.
    virtual QString name() const = 0;
    virtual bool open(int timeoutMs, QString* error) = 0;
    virtual bool send(const QByteArray& data, int timeoutMs, QString* error) = 0;
    // The next whole line (without its LF); nullopt when none came within
    // timeoutMs or the link closed.
    virtual std::optional<QByteArray> readLine(int timeoutMs) = 0;
};

// The transport for an address as the setting gives it.
std::unique_ptr<Transport> transportFor(const QString& address);
// host:port split off an address; nullopt for a serial device name.
std::optional<std::pair<QString, quint16>> tcpAddress(const QString& address);

// The setting that names the device of a port number.
QString portSettingKey(int port);

// The names of the workstation's serial ports ("COM1", "ttyUSB0"), as the
// system lists them, in the system's order.
QStringList serialPortNames();

} // namespace kovra::devices
