#pragma once
#include <QString>

// Who and where the program runs: what the records of a workstation, a lock
// or a log line need to tell workstations apart.
namespace kovra::core::workstation {

// Eight upper-case hex digits, stable for this machine: the first four bytes
// of a SHA-256 of the machine id (/etc/machine-id, /var/lib/dbus/machine-id,
// Qt's machine id, or the host name, the first that is available).
QString id();
QString hostName();
// Login name of the user running the program ($USER, else the password database).
QString userName();
// The workstation's standard-time offset from UTC in whole hours, east positive.
int timeZone();

} // namespace kovra::core::workstation
