// The files of the annual return per employee: the three files of a small
// return against golden files, the splits and the tax number, a long name
// cut, a negative amount refused, and the detail file read back: a round
// trip, a short line, a file taken twice, a missing file.

#include "annual_fixture.h"
#include "golden.h"

#include "core/errors.h"
#include "core/paths.h"
#include "office/xml.h"
#include "payrollreports/annualfiles.h"
#include "payrollreports/detailfile.h"

#include <QDir>
#include <QTemporaryDir>

namespace kovra::test {
namespace {

using namespace payrollreports;

// Three small text helpers are pinned here by one worked value each, with no database and no
// fixture, so a failure points straight at the helper.
TEST(AnnualReturnFiles, SplitsTaxNumberAndDate)
{
    // The blanks around the whole text go, but the blank at the split stays with the second part:
    // " Партизанска бб 12 " gives "Партизанска бб" and " 12", not "12". Code that joins the two
    // parts again must not add a second blank.
    EXPECT_EQ(splitAtLastBlank(QStringLiteral(" Партизанска бб 12 ")),
              std::make_pair(QStringLiteral("Партизанска бб"), QStringLiteral(" 12")));
    // With no blank to split at, both parts hold the whole text; neither comes back empty.
    EXPECT_EQ(splitAtLastBlank(QStringLiteral("Партизанска")), std::make_pair(QStringLiteral("Партизанска"), QStringLiteral("Партизанска")));
    // The two Cyrillic letters in front are dropped and the 13 digits stay.
    EXPECT_EQ(taxNumber(QStringLiteral("МК4030999123456")), "4030999123456");
    EXPECT_EQ(returnDate(QDate(2025, 2, 7)), "07/02/2025");
}

// The writer is checked on raw bytes, since each field is found by its position alone: one
// character too many in a name would shift the amounts behind it.
TEST(AnnualReturnFiles, DetailLinesCutLongNamesAndRefuseNegatives)
{
    office::FixedWidthWriter out(detailFormat(QStringLiteral("01")));
    const QString longName = QString(45, u'x');
    // The five amounts stand in the order gross, deductions, exemption, tax, net: 40000 - 11200 -
    // 2001 = 26799, with the exemption 8788 outside that sum.
    writeDetailLines(out, QStringLiteral("01"), {{QStringLiteral("0101985450011"), longName, {40000, 11200, 8788, 2001, 26799}}});
    const QByteArray bytes = out.bytes();
    ASSERT_TRUE(bytes.endsWith("\r\n"));
    // 102 is 2 for the code, 13 for the number, 40 for the name and 47 for the amounts (10, 10, 7,
    // 10 and 10 digits); the other 2 are the line end. The name of 45 letters therefore loses 5.
    EXPECT_EQ(bytes.size(), 102 + 2);
    EXPECT_EQ(bytes, "010101985450011" + QByteArray(40, 'x') + "00000400000000011200000878800000020010000026799\r\n");

    office::FixedWidthWriter neg(detailFormat(QStringLiteral("01")));
    try {
        // The row balances, 100 + 5 - 0 = 105, so it is the sign of -5 alone that has it refused.
        writeDetailLines(neg, QStringLiteral("01"), {{QStringLiteral("0101985450011"), QStringLiteral("Ана"), {100, -5, 0, 0, 105}}});
        FAIL() << "a negative amount was written";
    } catch (const core::KovraError& e) {
        EXPECT_TRUE(e.text().contains(QStringLiteral("0101985450011")));
        EXPECT_TRUE(e.text().contains(QStringLiteral("01")));
    }
    // The refusal leaves no half line behind: the writer is as empty as before the call.
    EXPECT_TRUE(neg.bytes().isEmpty());
}

// Written lines are read back by code, so writer and reader have to agree on the same positions.
TEST(AnnualReturnFiles, DetailFileReadBack)
{
    // A line of code 02 and an empty line stand before the lines of 01; neither may end up in the
    // result or make the reading fail.
    const QByteArray other = "02" + QByteArray("0101985450099").leftJustified(13, ' ') + QByteArray("Other").leftJustified(40, ' ')
                             + "00000050000000000000000000000000500000004500\r\n";
    office::FixedWidthWriter out(detailFormat(QStringLiteral("01")));
    writeDetailLines(out, QStringLiteral("01"), {{QStringLiteral("0101985450011"), QStringLiteral("Ana Petrova"), {40000, 11200, 8788, 2001, 26799}},
                                                 {QStringLiteral("12345"), QStringLiteral("B"), {1, 0, 0, 0, 1}}});
    const QByteArray file = other + "\r\n" + out.bytes();
    const QList<DetailLine> lines = readDetailFile(file, QStringLiteral("01"), QStringLiteral("gi_poed.txt"));
    ASSERT_EQ(lines.size(), 2);
    // Number and name come back without the blanks that fill their fields, also the "12345" below,
    // which is shorter than the 13 places.
    EXPECT_EQ(lines[0].embg, "0101985450011");
    EXPECT_EQ(lines[0].imeprez, "Ana Petrova");
    EXPECT_EQ(lines[0].amounts, (std::array<qint64, 5>{40000, 11200, 8788, 2001, 26799}));
    EXPECT_EQ(lines[1].embg, "12345");

    // A short line of the code, or an amount that does not read: nothing.
    for (const QByteArray& bad : {QByteArray(out.bytes() + "01short\r\n"),
                                  QByteArray(out.bytes()).replace("00000400000", "0000040000x")}) {
        // The second bad file gets its x in the first digit of the deductions: the 11 characters
        // replaced are the 10 of the gross and one of the next field.
        try {
            readDetailFile(bad, QStringLiteral("01"), QStringLiteral("gi_poed.txt"));
            FAIL() << "a bad file was read";
        } catch (const core::FileError& e) {
            // The name given as third argument comes back in the message together with the line,
            // so the user can find the place in the file.
            EXPECT_TRUE(e.text().contains(QStringLiteral("gi_poed.txt: line"))) << e.text().toStdString();
        }
    }
}

// Stores four return rows of one client before each test and points the work folder at a temporary
// one, so that files are written and imported without touching a real folder. The folder goes when
// the fixture is destroyed.
class AnnualFilesTest : public AnnualReturnTest {
protected:
    QTemporaryDir work;

    void SetUp() override
    {
        // The base comes first: it wipes the tables, so rows inserted before it would be lost.
        AnnualReturnTest::SetUp();
        core::paths::setWorkDir(work.path());
        // Two persons of code 01, one of 02; 1g without persons.
        for (const auto& [vid, embg, ime, b, o, d, p, n] :
             {std::tuple{"01", "0101985450011", "Ана Петрова", 40000, 11200, 8788, 2001, 26799},
              {"01", "0101985450011", "Ана Петрова", 10000, 2800, 0, 720, 6480},
              {"01", "0202980450022", "Шиме Ќосев", 30000, 8400, 8788, 1281, 20319},
              {"02", "0202980450022", "Шиме Ќосев", 3333, 0, 0, 333, 3000}})
            insert(QStringLiteral("pdd_gi"), {{"knig", Knig}, {"client", Client}, {"godina", Godina}, {"kcg", "1#1#2024"},
                                              {"gioz", 1}, {"vid", vid}, {"embg", embg}, {"imeprez", ime}, {"bruto", b},
                                              {"odbitoci", o}, {"danos", d}, {"persdan", p}, {"neto", n}});
    }
};

TEST_F(AnnualFilesTest, ThreeFilesAsTheGoldenOnes)
{
    // The path returned is that of the XML; the two text files are looked up next to it.
    const QString xml = writeReturnFiles(dm, QDate(2025, 2, 7));
    const QDir dir = QFileInfo(xml).dir();
    // The folder is made from the year, the client's number and its name in Latin capitals: "Прва
    // Фирма" becomes "PRVA FIRMA".
    EXPECT_EQ(QDir::cleanPath(dir.path()), QDir::cleanPath(work.path() + QStringLiteral("/pdd-gi/2024/1 - PRVA FIRMA")));
    QFile sumar(dir.filePath(QStringLiteral("gi_sumar.txt")));
    QFile poed(dir.filePath(QStringLiteral("gi_poed.txt")));
    QFile pddgi(xml);
    ASSERT_TRUE(sumar.open(QIODevice::ReadOnly) && poed.open(QIODevice::ReadOnly) && pddgi.open(QIODevice::ReadOnly));
    const QByteArray xmlBytes = pddgi.readAll();
    // The text files must match byte for byte, while the XML is compared further down in its
    // canonical form.
    EXPECT_EQ(sumar.readAll(), golden("gi_sumar.txt"));
    EXPECT_EQ(poed.readAll(), golden("gi_poed.txt"));
    // Declaration and namespace are looked for in the raw bytes, apart from the canonical
    // comparison.
    EXPECT_FALSE(xmlBytes.startsWith("<?xml"));
    EXPECT_FALSE(xmlBytes.contains("xmlns"));
    EXPECT_EQ(canonicalXml(xmlBytes), canonicalXml(golden("pddgi.xml")));
}

TEST_F(AnnualFilesTest, DetailFileImportedIntoTheCurrentKindOnce)
{
    const QString xml = writeReturnFiles(dm, QDate(2025, 2, 7));
    const QString path = detailImportPath();
    // QFile::copy does not overwrite, so a file already at the import path fails the test here.
    ASSERT_TRUE(QFile::copy(QFileInfo(xml).dir().filePath(QStringLiteral("gi_poed.txt")), path));
    // The source rows go after the files are written; otherwise rows() would show them beside the
    // imported ones.
    db().exec(data::Sql("delete from pdd_gi"));
    kind(QStringLiteral("01"));
    // Two, not three: the file holds one line per person and code, and the line of code 02 is left
    // out because the current kind is 01.
    EXPECT_EQ(importDetailFile(ret, dm, path), 2);
    // Ана's two stored rows come back as one: 40000 + 10000 = 50000, 11200 + 2800 = 14000, 2001 +
    // 720 = 2721, 26799 + 6480 = 33279. Month and employee number are not in the file, hence the
    // empty field and the 0.
    EXPECT_EQ(rows(), (QStringList{"01||0|50000|14000|8788|2721|33279", "01||0|30000|8400|8788|1281|20319"}));
    EXPECT_EQ(data::text(dm.Qpdd_gi1, "embg"), "0101985450011");
    // The name returns in the form mb_en gives it, not in the Cyrillic it was stored in.
    EXPECT_EQ(data::text(dm.Qpdd_gi1, "imeprez"), core::mb_en(QStringLiteral("Ана Петрова")));
    // The same file again is refused; nothing more is written.
    EXPECT_THROW(importDetailFile(ret, dm, path), core::FileError);
    EXPECT_EQ(rows().size(), 2);

    QFile::remove(path);
    try {
        importDetailFile(ret, dm, path);
        FAIL() << "a missing file was read";
    } catch (const core::KovraError& e) {
        EXPECT_EQ(e.text(), QStringLiteral("Не постои фајл ") + path);
    }
}

// The first line is good and the second is cut off. The import must take all or nothing, so the
// good line may not be stored either.
TEST_F(AnnualFilesTest, ShortLineTakesNothingOver)
{
    const QString path = detailImportPath();
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("010101985450011" + QByteArray(40, 'x') + "00000400000000011200000878800000020010000026799\r\n01short\r\n");
    // Closing flushes the buffered bytes; the import opens the file by its path and could
    // otherwise find it empty.
    f.close();
    db().exec(data::Sql("delete from pdd_gi"));
    kind(QStringLiteral("01"));
    EXPECT_THROW(importDetailFile(ret, dm, path), core::FileError);
    EXPECT_TRUE(rows().isEmpty());
}

} // namespace
} // namespace kovra::test
