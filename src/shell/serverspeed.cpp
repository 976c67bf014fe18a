/*
 * Times a TCP connection to the server and words the result for the operator. serverSpeedReport
 * passes the time from connectTime to speedMessage, which adds the grade; without a time it gives
 * the no-answer text.
 */
#include "shell/serverspeed.h"

#include <QElapsedTimer>
#include <QTcpSocket>

namespace kovra::shell {

// Each limit already belongs to the slower grade: 14 ms is "Одлично", 15 ms "Многу добро".
QString speedGrade(int ms)
{
    if (ms < 15)
        return QStringLiteral("Одлично");
    if (ms < 25)
        return QStringLiteral("Многу добро");
    if (ms < 50)
        return QStringLiteral("Задоволително");
    if (ms < 110)
        return QStringLiteral("Споро");
    return QStringLiteral("Многу споро");
}

QString speedMessage(int ms)
{
    return QStringLiteral("Одзивот на серверот е %1 ms, што е %2").arg(ms).arg(speedGrade(ms));
}

std::optional<int> connectTime(const QString& host, int port, int timeoutMs)
{
    // Checked before the cast to quint16, which would wrap: 65537 would become port 1.
    if (host.isEmpty() || port <= 0 || port > 65535)
        return std::nullopt;
    QTcpSocket socket;
    QElapsedTimer timer;
    timer.start();
    socket.connectToHost(host, quint16(port));
    // Blocks the calling thread for up to timeoutMs. The time includes looking up the host name
    // when one is given.
    const bool connected = socket.waitForConnected(timeoutMs);
    // Read before abort, so closing the socket is not counted.
    const qint64 elapsed = timer.elapsed();
    socket.abort();
    if (!connected)
        return std::nullopt;
    return int(elapsed);
}

QString serverSpeedReport(const QString& host, int port)
{
    if (const std::optional<int> ms = connectTime(host, port))
        return speedMessage(*ms);
    return QStringLiteral("Серверот %1 не одговара (порта %2): проверете ја врската со интернет.").arg(host).arg(port);
}

} // namespace kovra::shell
