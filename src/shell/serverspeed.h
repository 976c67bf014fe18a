#pragma once
// "Брзина на врска со сервер": how long the database server takes to answer.
// The program has no right to send an ICMP echo, so the time measured is that
// of opening a TCP connection to the server's address and port.

#include <QString>

#include <optional>

namespace kovra::shell {

// The grade of a round trip: below 15 ms "Одлично", below 25 "Многу добро",
// below 50 "Задоволително", below 110 "Споро", otherwise "Многу споро".
QString speedGrade(int ms);

// "Одзивот на серверот е " + ms + " ms, што е " + the grade.
QString speedMessage(int ms);

// Milliseconds to open (and close again) a TCP connection to host:port;
// nothing when no connection came within `timeoutMs`.
std::optional<int> connectTime(const QString& host, int port, int timeoutMs = 3000);

// The message for the server at host:port: the graded time, or that the
// server did not answer.
QString serverSpeedReport(const QString& host, int port);

} // namespace kovra::shell
