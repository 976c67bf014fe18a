/*
 * Turns a workstation settings file into values and back. The reader decodes the bytes, cuts them
 * into lines and takes them by position: a channel line if there is one, three scrambled lines
 * told by their prefix, then the suffix. The writer refuses values that would not come back whole,
 * builds the same lines and replaces the file. Both depend on the same scrambling and column
 * ranges, so these change together or not at all.
 */
#include "shell/inifile.h"

#include "core/codepage.h"
#include "core/errors.h"

#include <QFile>
#include <QSaveFile>
#include <QStringList>

namespace kovra::shell {

namespace {

// Only the low nibble changes, so printable ASCII stays printable and every
// Cyrillic letter of the code page stays one it can carry.
constexpr char16_t kScrambleKey = 0x0D;

// Cuts at CR, LF or CR LF. Blank lines are kept because readIniFile goes by position, and a break
// at the end adds no further line: "a\r\n\r\nb\r\n" gives "a", "" and "b".
QStringList splitLines(const QString& text)
{
    QStringList lines;
    QString cur;
    bool pending = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'\r' || c == u'\n') {
            lines << cur;
            cur.clear();
            pending = false;
            if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
                ++i;
        } else {
            cur += c;
            pending = true;
        }
    }
    if (pending)
        lines << cur;
    return lines;
}

// Characters `from`.. of a 1-based, inclusive range, as the rules count them.
QString chars(const QString& line, int from, int to)
{
    return line.mid(from - 1, to - from + 1);
}

} // namespace

// An exclusive-or with the key, so it undoes itself: "kng:" becomes "fcj7", and "fcj7" becomes
// "kng:" again.
QString scrambleIniLine(const QString& line)
{
    QString out = line;
    for (QChar& c : out)
        c = QChar(char16_t(c.unicode() ^ kScrambleKey));
    return out;
}

IniRead readIniFile(const QString& path)
{
    IniRead r;
    QFile in(path);
    if (!in.exists() || !in.open(QIODevice::ReadOnly)) {
        r.status = IniRead::Missing;
        return r;
    }
    const QStringList lines = splitLines(core::fromCodepage(in.readAll(), core::Codepage::Cp1251, true));
    qsizetype n = 0;
    // Past the last line this yields an empty string, so a short file leaves fields empty instead
    // of reading out of range.
    auto nextLine = [&]() -> QString { return n < lines.size() ? lines[n++] : QString(); };

    IniValues& v = r.values;
    QString line = nextLine();
    if (line.startsWith(QLatin1String("srv-"))) {
        bool ok = false;
        const QString number = chars(line, 5, 7);
        v.serverno = number.toInt(&ok);
        if (!ok) {
            r.status = IniRead::BadNumber;
            r.error = QStringLiteral("'%1' is not a valid integer value").arg(number);
            return r;
        }
        line = nextLine();
    }
    // The prefix is tested after unscrambling. A line with another prefix is still used up and
    // leaves its field empty, so the three lines must stand in this order.
    line = scrambleIniLine(line);
    if (line.startsWith(QLatin1String("kng:")))
        v.knig0 = chars(line, 5, 14);
    line = scrambleIniLine(nextLine());
    if (line.startsWith(QLatin1String("pwd:")))
        v.pwd0 = chars(line, 5, 24);
    line = scrambleIniLine(nextLine());
    if (line.startsWith(QLatin1String("con:")))
        v.conn0 = chars(line, 5, 34);
    if (n < lines.size())
        v.complus = lines[n];

    // Without a channel line, tenant number "312" gives channel 3. With an empty number and a host
    // other than "localhost" the channel stays -1.
    if (v.serverno == -1) {
        if (v.conn0 == QLatin1String("localhost")) {
            v.serverno = 0;
        } else if (!v.knig0.isEmpty()) {
            const QChar first = v.knig0[0];
            if (first < u'0' || first > u'9') {
                r.status = IniRead::BadNumber;
                r.error = QStringLiteral("'%1' is not a valid integer value").arg(first);
                return r;
            }
            v.serverno = first.unicode() - u'0';
        }
    }
    r.status = (v.knig0.isEmpty() || v.pwd0.isEmpty() || v.conn0.isEmpty()) ? IniRead::Incomplete : IniRead::Valid;
    return r;
}

void writeIniFile(const QString& path, const IniValues& values)
{
    // The first three widths below equal the reader's column ranges, such as 10 for columns 5 to
    // 14. A line break inside a value would shift the lines after it.
    auto check = [](const QString& what, const QString& value, int width) {
        if (value.size() > width)
            throw core::KovraError(QStringLiteral("%1 is longer than %2 characters").arg(what).arg(width));
        if (value.contains(u'\r') || value.contains(u'\n'))
            throw core::KovraError(QStringLiteral("%1 holds a line break").arg(what));
    };
    check(QStringLiteral("The tenant number"), values.knig0, 10);
    check(QStringLiteral("The tenant password"), values.pwd0, 20);
    check(QStringLiteral("The database host"), values.conn0, 30);
    check(QStringLiteral("The workstation suffix"), values.complus, 32);
    // The reader takes three columns, so 1000 would come back as 100. Channel 7 is written as
    // "srv-007".
    if (values.serverno > 999)
        throw core::KovraError(QStringLiteral("The channel number has more than three digits"));

    QStringList lines;
    if (values.serverno >= 0)
        lines << QStringLiteral("srv-%1").arg(values.serverno, 3, 10, QLatin1Char('0'));
    lines << scrambleIniLine(QStringLiteral("kng:") + values.knig0)
          << scrambleIniLine(QStringLiteral("pwd:") + values.pwd0)
          << scrambleIniLine(QStringLiteral("con:") + values.conn0);
    if (!values.complus.isEmpty())
        lines << values.complus;
    const QByteArray bytes = core::toCodepage(lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"),
                                              core::Codepage::Cp1251);

    // QSaveFile collects the bytes in a temporary file until commit(), so a failure before that
    // leaves the old settings in place. The permissions are set before the password is written.
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly))
        throw core::FileError(QStringLiteral("Cannot write the settings file (%1)").arg(out.errorString()), path);
    // The file carries the tenant password (scrambled, as the file format
    // has it), so nobody but the owner may read it.
    const auto ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    if (!out.setPermissions(ownerOnly))
        throw core::FileError(QStringLiteral("Cannot make the settings file private"), path);
    out.write(bytes);
    // commit() also fails after an earlier write error, so the write above needs no check of its
    // own.
    if (!out.commit())
        throw core::FileError(QStringLiteral("Cannot write the settings file (%1)").arg(out.errorString()), path);
    if (!QFile::setPermissions(path, ownerOnly))
        throw core::FileError(QStringLiteral("Cannot make the settings file private"), path);
}

} // namespace kovra::shell
