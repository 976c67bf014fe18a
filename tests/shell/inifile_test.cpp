/*
 * Checks reading and writing of the settings file against real files in a temporary directory. The
 * reading tests compose plain lines, scramble them with s(), let writeRaw() encode and store them,
 * and compare the status and values from readIniFile(). The writing tests go through
 * writeIniFile() and look at the raw bytes, the permissions and the values read back. Each test
 * has its own directory, so no file carries over from one to the next.
 */
#include "core/codepage.h"
#include "core/errors.h"
#include "shell/inifile.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

using namespace kovra;
using namespace kovra::shell;

namespace {

// Writes lines as the program stores them: the three values scrambled.
QString writeRaw(const QTemporaryDir& dir, const QStringList& lines)
{
    // Lines are written as given, so the caller scrambles them with s() or leaves one plain on
    // purpose. The name is the same in each call and WriteOnly truncates, so a later call replaces
    // the earlier file. The file closes on return, before it is read.
    const QString path = dir.filePath(QStringLiteral("Kovra.ini"));
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(core::toCodepage(lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"), core::Codepage::Cp1251));
    return path;
}

// fromUtf8 keeps Cyrillic values in the narrow literals intact.
QString s(const char* plain) { return scrambleIniLine(QString::fromUtf8(plain)); }

} // namespace

TEST(IniFile, ChannelFromTheFile)
{
    QTemporaryDir dir;
    struct Case { QStringList lines; int serverno; const char* what; };
    // The third case combines localhost, which gives 0 in the first, and tenant 2205, which gives
    // 2 in the second; the result 4 can come only from the srv line.
    const Case cases[] = {
        {{s("kng:7"), s("pwd:tajna"), s("con:localhost")}, 0, "no srv line, host localhost"},
        {{s("kng:2205"), s("pwd:tajna"), s("con:db.example.mk")}, 2, "no srv line, tenant 2205"},
        {{QStringLiteral("srv-004"), s("kng:2205"), s("pwd:tajna"), s("con:localhost")}, 4, "srv line wins"},
    };
    for (const Case& c : cases) {
        const IniRead r = readIniFile(writeRaw(dir, c.lines));
        EXPECT_TRUE(r.valid()) << c.what;
        EXPECT_EQ(r.values.serverno, c.serverno) << c.what;
    }
}

TEST(IniFile, ThreeScrambledLinesGiveAnEmptySuffix)
{
    QTemporaryDir dir;
    const IniRead r = readIniFile(writeRaw(dir, {s("kng:7"), s("pwd:Лозинка1"), s("con:localhost")}));
    ASSERT_TRUE(r.valid());
    EXPECT_EQ(r.values.knig0, QStringLiteral("7"));
    EXPECT_EQ(r.values.pwd0, QStringLiteral("Лозинка1"));
    EXPECT_EQ(r.values.conn0, QStringLiteral("localhost"));
    EXPECT_TRUE(r.values.complus.isEmpty());
}

TEST(IniFile, MissingOrForeignLinesMakeTheFileInvalid)
{
    QTemporaryDir dir;
    // Without "pwd:" the host lands on the password's line and is not taken.
    IniRead r = readIniFile(writeRaw(dir, {s("kng:7"), s("con:localhost")}));
    EXPECT_EQ(r.status, IniRead::Incomplete);
    EXPECT_TRUE(r.values.pwd0.isEmpty());
    // A password line scrambled with another key does not descramble to "pwd:".
    r = readIniFile(writeRaw(dir, {s("kng:7"), QStringLiteral("pwd:tajna"), s("con:localhost")}));
    EXPECT_EQ(r.status, IniRead::Incomplete);
    // Nothing was written under this name, so an absent file is told apart from an incomplete one.
    r = readIniFile(dir.filePath(QStringLiteral("Nema.ini")));
    EXPECT_EQ(r.status, IniRead::Missing);
}

TEST(IniFile, NonNumericChannelIsAConversionError)
{
    QTemporaryDir dir;
    // Channel digits are read as plain decimal: "0x1" is rejected, not taken as hexadecimal 1, and
    // the error quotes the text after "srv-".
    IniRead r = readIniFile(writeRaw(dir, {QStringLiteral("srv-0x1"), s("kng:7"), s("pwd:a"), s("con:h")}));
    EXPECT_EQ(r.status, IniRead::BadNumber);
    EXPECT_EQ(r.error, QStringLiteral("'0x1' is not a valid integer value"));
    r = readIniFile(writeRaw(dir, {s("kng:A7"), s("pwd:a"), s("con:h")}));
    EXPECT_EQ(r.status, IniRead::BadNumber);
}

TEST(IniFile, WrittenFileRoundTripsOwnerOnly)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Kovra2.ini"));
    IniValues v;
    v.serverno = 3;
    v.knig0 = QStringLiteral("2205");
    // Cyrillic letters test the code page, while the space, "#" and ":" must survive as data
    // although ":" also ends each line's prefix.
    v.pwd0 = QStringLiteral("Џиш-ЌЃЅ ab#:9");
    v.conn0 = QStringLiteral("db.example.mk");
    v.complus = QStringLiteral("KASA2");
    writeIniFile(path, v);

    QFile raw(path);
    ASSERT_TRUE(raw.open(QIODevice::ReadOnly));
    const QByteArray bytes = raw.readAll();
    // The channel stays readable, padded to three digits: 3 becomes "srv-003". Tenant and host
    // must not appear in clear.
    EXPECT_TRUE(bytes.startsWith("srv-003\r\n"));
    EXPECT_FALSE(bytes.contains("2205"));
    EXPECT_FALSE(bytes.contains("db.example.mk"));
    // Masks out the owner's bits and expects none of the four group and other bits to be set.
    EXPECT_EQ(QFile::permissions(path) & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteGroup
                                          | QFileDevice::WriteOther),
              QFileDevice::Permissions());

    const IniRead r = readIniFile(path);
    ASSERT_TRUE(r.valid());
    EXPECT_EQ(r.values.serverno, 3);
    EXPECT_EQ(r.values.knig0, v.knig0);
    EXPECT_EQ(r.values.pwd0, v.pwd0);
    EXPECT_EQ(r.values.conn0, v.conn0);
    EXPECT_EQ(r.values.complus, v.complus);
}

TEST(IniFile, ValuesTheFileCannotCarryAreRefused)
{
    QTemporaryDir dir;
    IniValues v;
    v.knig0 = QStringLiteral("7");
    // At 21 characters the password is refused for its length; the next value is short but has a
    // line break, which would split it over two lines of the file.
    v.pwd0 = QStringLiteral("x").repeated(21);
    v.conn0 = QStringLiteral("localhost");
    EXPECT_THROW(writeIniFile(dir.filePath(QStringLiteral("Kovra.ini")), v), core::KovraError);
    v.pwd0 = QStringLiteral("a\nb");
    EXPECT_THROW(writeIniFile(dir.filePath(QStringLiteral("Kovra.ini")), v), core::KovraError);
    // Refusal comes before the file is created, so neither attempt leaves anything behind.
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("Kovra.ini"))));
}
