#pragma once
// The workstation's settings file ("Kovra.ini" and further "Kovra*.ini"):
// an optional plain "srv-NNN" channel line, then the tenant, its password
// and the database host on scrambled lines, then an optional plain
// workstation suffix. The file is in the Windows Cyrillic code page.

#include <QString>

namespace kovra::shell {

struct IniValues {
    int serverno = -1;   // channel 0..5; -1 while unknown
    QString knig0;       // tenant number, up to 10 characters
    QString pwd0;        // tenant password, up to 20 characters
    QString conn0;       // database host, up to 30 characters
    QString complus;     // workstation suffix
};

struct IniRead {
    enum Status { Valid, Missing, Incomplete, BadNumber };
    Status status = Missing;
    IniValues values;
    QString error;       // the conversion error of a BadNumber read
    bool valid() const { return status == Valid; }
};

// The home settings file and the pattern of further ones.
inline constexpr auto kHomeIni = "Kovra.ini";
inline constexpr auto kPrefServerIni = "PrefServer.ini";

// Each 16-bit character combined with the file's one-byte key; the same call
// turns a plain line into its stored form and back.
QString scrambleIniLine(const QString& line);

// Reads and checks a settings file. Without a "srv-" line the channel is 0
// for the host "localhost", else the first digit of the tenant number.
IniRead readIniFile(const QString& path);

// Writes a settings file readable by readIniFile, owner-only. The "srv-"
// line is written when values.serverno >= 0, the suffix line when not empty.
// Values that the reader would cut or split are refused (KovraError).
void writeIniFile(const QString& path, const IniValues& values);

} // namespace kovra::shell
