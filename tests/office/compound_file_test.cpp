// The .xls container check: real workbooks pass, damaged ones are refused
// with a reason before the .xls library ever sees them.
#include "core/errors.h"
#include "office/compound_file.h"
#include "office/sheet_reader.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

#include <functional>

using namespace kovra::office;

namespace {

// Reads a file below the tests folder of the source tree named by KOVRA_SOURCE_DIR. A file that
// can't be opened is only a non-fatal failure: the caller goes on with empty bytes, so look at
// this message first when several checks fail together.
QByteArray fixture(const char* path)
{
    QFile f(qEnvironmentVariable("KOVRA_SOURCE_DIR") + QStringLiteral("/tests/") + QLatin1String(path));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path;
    return f.readAll();
}

// Overwrites bytes in place and leaves the length alone. The offset is not checked, so it must lie
// inside the array.
void put32(QByteArray& b, qint64 at, quint32 v) { qToLittleEndian(v, b.data() + at); }
void put16(QByteArray& b, qint64 at, quint16 v) { qToLittleEndian(v, b.data() + at); }

// In the small workbook: the allocation table in sector 8, the directory in
// sector 9, entry 1 the "Workbook" stream in sectors 0 to 7.
constexpr qint64 kDirectory = (9 + 1) * 512;
// Sector n starts at (n + 1) * 512 because the header takes the first 512 bytes. The table is
// therefore at byte 4608 and the directory at byte 5120.
constexpr qint64 kFat = (8 + 1) * 512;

TEST(CompoundFile, RealWorkbooksPass)
{
    // An empty string means no fault was found; a refusal is a text that gives the reason.
    for (const char* path : {"office/fixtures/items.xls", "money/fixtures/kartica za period od 01.03.2026.xls"})
        EXPECT_EQ(compoundFileFault(fixture(path)), QString()) << path;
}

TEST(CompoundFile, DamagedContainersAreRefused)
{
    const QByteArray good = fixture("office/fixtures/items.xls");
    // The offsets follow from the layout: directory entries are 128 bytes long, so entry 1 starts
    // at kDirectory + 128, with its name length at +64, kind at +66, sibling at +68 and stream
    // size at +120. The looping case sets the table's slot for sector 2 back to 0, so the chain
    // runs 0, 1, 2, 0. The case with 60000 bytes outgrows a chain of 8 sectors, which holds 4096.
    const struct {
        const char* what;
        std::function<void(QByteArray&)> damage;
    } cases[] = {
        {"a name longer than an entry holds", [](QByteArray& b) { put16(b, kDirectory + 128 + 64, 200); }},
        {"an odd name length", [](QByteArray& b) { put16(b, kDirectory + 128 + 64, 17); }},
        {"an unknown entry kind", [](QByteArray& b) { b[kDirectory + 128 + 66] = 7; }},
        {"an unused entry with a name longer than an entry holds", [](QByteArray& b) { put16(b, kDirectory + 2 * 128 + 64, 5120); }},
        {"no root entry", [](QByteArray& b) { b[kDirectory + 66] = 0; }},
        {"a sibling outside the directory", [](QByteArray& b) { put32(b, kDirectory + 128 + 68, 900); }},
        {"the directory outside the file", [](QByteArray& b) { put32(b, 48, 5000); }},
        {"a stream whose chain loops", [](QByteArray& b) { put32(b, kFat + 4 * 2, 0); }},
        {"a stream longer than its chain", [](QByteArray& b) { put32(b, kDirectory + 128 + 120, 60000); }},
        {"more allocation sectors than the file has", [](QByteArray& b) { put32(b, 44, 400); }},
        {"a wrong sector size", [](QByteArray& b) { put16(b, 30, 10); }},
        {"no header at all", [](QByteArray& b) { b[0] = 'P'; }},
        {"cut short", [](QByteArray& b) { b.truncate(1500); }},
    };
    for (const auto& c : cases) {
        // A fresh copy for each case, so that one damage can't hide behind the one before it.
        QByteArray bad = good;
        c.damage(bad);
        EXPECT_NE(compoundFileFault(bad), QString()) << c.what;
    }
}

// The first sheet's DIMENSION record of the small workbook (in its
// "Workbook" stream, which starts at sector 0): rows at +4, columns at +10.
constexpr qint64 kDimension = 0x6c0;
// A record starts with two bytes of type and two of length, so the fields begin 4 bytes in. The
// rows and columns offsets above count from here.
constexpr qint64 kDimensionBody = kDimension + 4;

TEST(CompoundFile, SheetSizesTheXlsLibraryCannotHoldAreRefused)
{
    const QByteArray good = fixture("office/fixtures/items.xls");
    const struct {
        const char* what;
        std::function<void(QByteArray&)> damage;
        // Part of the expected fault text. Checking it shows that the case was refused for its own
        // reason and not for some other damage.
        const char* reason;
    } cases[] = {
        // The library would read the size from the record before it.
        {"a sheet size record with no fields", [](QByteArray& b) {
             put16(b, kDimension + 2, 0);
             put16(b, kDimensionBody, 0x0012);   // the 14 bytes become a record of their own
             // Four bytes of type and length plus these 10 make up the old 14, so the next record
             // still starts where it did and only the empty size record is wrong.
             put16(b, kDimensionBody + 2, 10);
         }, "a sheet size record of stream 1 is cut short"},
        {"a billion rows", [](QByteArray& b) { put32(b, kDimensionBody + 4, 0x40000001); },
         "more rows or columns than a workbook holds"},
        {"65537 rows", [](QByteArray& b) { put32(b, kDimensionBody + 4, 65537); }, "more rows or columns"},
        {"257 columns", [](QByteArray& b) { put16(b, kDimensionBody + 10, 257); }, "more rows or columns"},
        {"a record past the stream's end", [](QByteArray& b) { put16(b, kDimension + 2, 0xF000); },
         "a record of stream 1 runs past its end"},
    };
    for (const auto& c : cases) {
        QByteArray bad = good;
        c.damage(bad);
        EXPECT_TRUE(compoundFileFault(bad).contains(QLatin1String(c.reason))) << c.what << ": " << compoundFileFault(bad).toStdString();
    }
    // The limits are inclusive: 65536 rows and 256 columns pass, while one more of either is
    // refused above.
    QByteArray full = good;
    put32(full, kDimensionBody + 4, 65536);
    put16(full, kDimensionBody + 10, 256);
    EXPECT_EQ(compoundFileFault(full), QString()) << "a sheet of the format's full size";
}

TEST(CompoundFile, TheSheetReaderRefusesADamagedWorkbookWithItsMessage)
{
    QByteArray bad = fixture("office/fixtures/items.xls");
    put16(bad, kDirectory + 128 + 64, 200);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("izvod.xls"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bad);
    // Closed before reading, so that the bytes are on disk when the reader opens the path.
    f.close();
    // A catch block is used instead of EXPECT_THROW because the message matters too: it has to
    // name the damaged entry.
    try {
        SheetReader::open(path);
        ADD_FAILURE() << "a damaged workbook was read";
    } catch (const kovra::core::FileError& e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QStringLiteral("directory entry 1 is damaged"))) << e.what();
    }
}

} // namespace
