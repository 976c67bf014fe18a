/*
 * Exercises the office layer by round trip: cells go in through Workbook, or through
 * WorkbookTemplate over a saved workbook, and the saved file is read back. SheetReader checks the
 * values, while formulas, widths, merges and styles are looked up in the raw XML of the saved zip
 * with sheetXml() and attribute(). Both template tests start from makeTemplate(), so their row
 * numbers and expected shifts depend on the layout built there. Other tests give SheetReader an
 * .xls fixture, delimited text and a broken file. Rows, columns and sheet positions count from 1.
 */
#include "loopback_servers.h"

#include "core/errors.h"
#include "office/sheet_reader.h"
#include "office/workbook.h"
#include "office/workbook_template.h"
#include "office/zip_archive.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace kovra::office;

namespace {

// KOVRA_SOURCE_DIR must point at the source root; when it is unset the path starts at /tests and
// the fixture is not found there.
QString fixture(const QString& name)
{
    return qEnvironmentVariable("KOVRA_SOURCE_DIR") + QStringLiteral("/tests/office/fixtures/") + name;
}

// Reads one part out of the saved zip as text. Besides worksheets it also serves for
// xl/workbook.xml and xl/styles.xml.
QString sheetXml(const QString& path, const QString& part)
{
    return QString::fromUtf8(ZipArchive::read(path).entry(part));
}

// An attribute of the first element with the tag whose attributes contain
// `having`; attribute order in the file does not matter.
QString attribute(const QString& xml, const QString& tag, const QString& having, const QString& name)
{
    // The space inside the group must follow the tag directly, so "c" does not match <col ...> or
    // <cols>. It stays in the captured text because the value pattern below needs a space before
    // the attribute's name.
    const QRegularExpression element(QStringLiteral("<%1( [^>]*)/?>").arg(tag));
    for (auto it = element.globalMatch(xml); it.hasNext();) {
        const QString attrs = it.next().captured(1);
        // An empty `having` is contained in any text, so it picks the first element with the tag.
        // Callers include the closing quote, as in r="A2", so that A21 does not match.
        if (!attrs.contains(having))
            continue;
        const QRegularExpression value(QStringLiteral(" %1=\"([^\"]*)\"").arg(name));
        // The first matching element decides: if it lacks the attribute the result is empty and
        // later elements are not tried. Empty therefore means either no element or no attribute,
        // which callers must rule out before comparing two results.
        return value.match(attrs).captured(1);
    }
    return {};
}

// A template as a user would keep one: headings in bold, a styled total
// row with a formula below the data rows, a merged title.
QString makeTemplate(const QString& dir)
{
    // Layout the tests count on: row 1 the title merged over A1:C1, row 2 the headings, row 3 the
    // single data row, row 4 the total, and D5 holding only a date format.
    Workbook wb;
    Sheet& s = wb.sheet(1);
    s.cell(1, 1).setValue(QStringLiteral("Извештај")).setBold();
    s.merge(1, 1, 1, 3);
    s.cell(2, 1).setValue(QStringLiteral("Конто")).setBold();
    s.cell(2, 2).setValue(QStringLiteral("Износ")).setBold();
    s.cell(3, 1).setValue(QStringLiteral("1000"));
    s.cell(3, 2).setValue(10.0).setNumberFormat(QStringLiteral("#,##0.00"));
    s.cell(4, 1).setValue(QStringLiteral("Вкупно")).setBold();
    // One reference to this sheet and one to another: inserting rows here must stretch the first
    // and leave Notes!B3 alone.
    s.cell(4, 2).setFormula(QStringLiteral("SUM(B2:B3)+Notes!B3")).setNumberFormat(QStringLiteral("#,##0.00"));
    // A format without a value. A date written here later must pick up this format to be read back
    // as a date.
    s.cell(5, 4).setNumberFormat(QStringLiteral("dd.mm.yyyy"));
    s.setColumnWidth(1, 20);
    wb.addSheet(QStringLiteral("Notes")).cell(1, 1) = QStringLiteral("keep me");
    const QString path = dir + QStringLiteral("/template.xlsx");
    wb.saveAs(path);
    return path;
}

} // namespace

TEST(Workbook, WrittenAndReadBack)
{
    QTemporaryDir dir;
    Workbook wb;
    Sheet& s = wb.sheet();
    // Neighbouring columns get different widths, so each needs its own col element; the checks
    // find them by min="1" and min="2".
    s.setColumnWidth(1, 8);
    s.setColumnWidth(2, 35.5);
    s.rowStyle(2).bold = true;
    s.cell(2, 1) = QStringLiteral("Конто");
    s.cell(3, 1) = QStringLiteral("'0012");        // kept as text, without the apostrophe
    s.cell(3, 2) = QStringLiteral("=1+1");         // text, not a formula
    s.cell(3, 3) = 1234.5;
    s.cell(3, 4) = 42;
    s.cell(3, 5) = QDate(2024, 2, 29);
    s.cell(3, 6) = QDateTime(QDate(2024, 1, 2), QTime(13, 45, 10));
    s.cell(3, 7) = true;
    s.cell(4, 3).setFormula(QStringLiteral("C3*2"));
    const QString path = dir.filePath(QStringLiteral("out.xlsx"));
    wb.saveAs(path);

    SheetReader r = SheetReader::open(path);
    EXPECT_EQ(r.sheetNames(), QStringList{QStringLiteral("Sheet1")});
    EXPECT_EQ(r.value(2, 1), QVariant(QStringLiteral("Конто")));
    EXPECT_EQ(r.value(3, 1), QVariant(QStringLiteral("0012")));
    EXPECT_EQ(r.value(3, 2), QVariant(QStringLiteral("=1+1")));
    EXPECT_EQ(r.value(3, 3), QVariant(1234.5));
    EXPECT_EQ(r.text(3, 4), QStringLiteral("42"));
    EXPECT_EQ(r.value(3, 5), QVariant(QDate(2024, 2, 29)));
    EXPECT_EQ(r.value(3, 6), QVariant(QDateTime(QDate(2024, 1, 2), QTime(13, 45, 10))));
    EXPECT_EQ(r.value(3, 7), QVariant(true));
    EXPECT_TRUE(r.isEmpty(1, 1));
    // Counts reach to the last used row and column, not the number of filled ones: row 1 is empty,
    // yet the formula in C4 makes it 4 rows, and the boolean in G3 makes it 7 columns.
    EXPECT_EQ(r.rowCount(), 4);
    EXPECT_EQ(r.columnCount(), 7);

    const QString xml = sheetXml(path, QStringLiteral("xl/worksheets/sheet1.xml"));
    EXPECT_TRUE(xml.contains(QStringLiteral("<f>C3*2</f>")));
    // The stored width carries the spreadsheet's padding on top of the characters asked for.
    EXPECT_NEAR(attribute(xml, QStringLiteral("col"), QStringLiteral("min=\"2\""), QStringLiteral("width")).toDouble(), 35.5, 1.0);
    EXPECT_NEAR(attribute(xml, QStringLiteral("col"), QStringLiteral("min=\"1\""), QStringLiteral("width")).toDouble(), 8.0, 1.0);
}

TEST(Workbook, CellsWrittenOutOfOrderOrAgainKeepTheirLastValue)
{
    QTemporaryDir dir;
    Workbook wb;
    Sheet& s = wb.sheet();
    // Each value tells its place, for example row 5, column 3 holds 53, so a cell that lands in
    // the wrong spot shows up by its number.
    for (int row = 3; row <= 5; ++row)
        for (int col = 1; col <= 3; ++col)
            s.cell(row, col) = row * 10 + col;
    s.cell(1, 2) = QStringLiteral("title");     // above the rows written
    s.cell(4, 2) = QStringLiteral("again");     // among them
    s.cell(1, 2) = QStringLiteral("Наслов");
    s.cell(6, 1) = 61;                          // below again
    // Formatting a cell that already has a value must not clear it: 33 is expected both in memory
    // and after reading back.
    s.cell(3, 3).setNumberFormat(QStringLiteral("0.00"));
    EXPECT_EQ(s.value(4, 2), QVariant(QStringLiteral("again")));
    EXPECT_EQ(s.value(1, 2), QVariant(QStringLiteral("Наслов")));
    EXPECT_EQ(s.value(3, 3), QVariant(33));
    // Row 2 is never written. In memory such a cell gives an invalid QVariant, and after reading
    // it counts as empty, though row 6 still makes the row count 6.
    EXPECT_FALSE(s.value(2, 2).isValid());
    const QString path = dir.filePath(QStringLiteral("order.xlsx"));
    wb.saveAs(path);

    SheetReader r = SheetReader::open(path);
    EXPECT_EQ(r.value(1, 2), QVariant(QStringLiteral("Наслов")));
    EXPECT_EQ(r.value(4, 2), QVariant(QStringLiteral("again")));
    EXPECT_EQ(r.text(3, 1), QStringLiteral("31"));
    // text() gives the plain value, not the displayed one: the format 0.00 would show 33.00.
    EXPECT_EQ(r.text(3, 3), QStringLiteral("33"));
    EXPECT_EQ(r.text(5, 3), QStringLiteral("53"));
    EXPECT_EQ(r.text(6, 1), QStringLiteral("61"));
    EXPECT_TRUE(r.isEmpty(2, 2));
    EXPECT_EQ(r.rowCount(), 6);
}

TEST(Workbook, SavedToTempAndOpenedUnlessToldNot)
{
    // Declared before the scope that refers to it, so it is destroyed after that scope ends.
    RecordingDesktop desktop;
    ScopedDesktop scope(desktop);
    Workbook wb;
    wb.sheet().cell(1, 1) = QStringLiteral("x");

    // The .xls ending is replaced, not extended: the result is Kovra_Konta.xlsx and not
    // Kovra_Konta.xls.xlsx.
    const QString opened = wb.saveToTemp(QStringLiteral("Kovra_Konta.xls"));
    EXPECT_TRUE(opened.endsWith(QStringLiteral("/Kovra_Konta.xlsx")));
    EXPECT_TRUE(QFile::exists(opened));
    // Stops the test here if nothing was opened, since first() on an empty list is not allowed.
    ASSERT_EQ(desktop.opened.size(), 1);
    EXPECT_EQ(desktop.opened.first().toLocalFile(), opened);

    // Path characters in the name must not lead out of the temporary directory: the leading "../"
    // and the inner slash each end up as an underscore. With Open::No the count of opened files
    // stays at 1.
    const QString quiet = wb.saveToTemp(QStringLiteral("../Kovra_Nalog_12/3"), Workbook::Open::No);
    EXPECT_TRUE(quiet.endsWith(QStringLiteral("/_Kovra_Nalog_12_3.xlsx")));
    EXPECT_EQ(desktop.opened.size(), 1);
    // saveToTemp() chose the place of these files, so no QTemporaryDir removes them and the test
    // has to.
    QFile::remove(opened);
    QFile::remove(quiet);
}

TEST(Workbook, RefusesCellsOutsideTheSheet)
{
    // Row 0 lies before the first row, and 16385 is one past the last column an .xlsx sheet can
    // have, XFD or 16384.
    Workbook wb;
    EXPECT_THROW(wb.sheet().cell(0, 1) = 1, kovra::core::KovraError);
    EXPECT_THROW(wb.sheet().cell(1, 16385) = 1, kovra::core::KovraError);
    EXPECT_THROW(wb.addSheet(QStringLiteral("a/b")), kovra::core::KovraError);
    // Sheet names are compared without regard to case, so this one collides with the default
    // Sheet1.
    EXPECT_THROW(wb.addSheet(QStringLiteral("SHEET1")), kovra::core::KovraError);
}

TEST(WorkbookTemplate, FilledKeepsItsOtherCellsAndStyles)
{
    QTemporaryDir dir;
    const QString templatePath = makeTemplate(dir.path());
    // Taken before the template is opened, so the comparison at the end covers opening, filling
    // and both saves.
    const QByteArray templateBytes = [&] {
        QFile f(templatePath);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();

    WorkbookTemplate t = WorkbookTemplate::open(templatePath);
    EXPECT_EQ(t.sheetNames(), (QStringList{QStringLiteral("Sheet1"), QStringLiteral("Notes")}));
    // The old rows 3, 4 and 5 become 5, 6 and 7. Calls after this one use the new numbering, so it
    // has to come before the values are set.
    t.insertRows(QStringLiteral("Sheet1"), 3, 2);          // two more lines at the top of the data
    t.setValue(QStringLiteral("Sheet1"), 3, 1, QStringLiteral("'0200"));
    t.setValue(QStringLiteral("Sheet1"), 3, 2, 20.25);
    t.setValue(QStringLiteral("Sheet1"), 4, 1, QStringLiteral("3000"));
    t.setValue(QStringLiteral("Sheet1"), 4, 2, 5);
    // The sheet is found despite the lower case. D7 is the template's D5 moved down by two, and
    // its format makes the number a date for the reader.
    t.setValue(QStringLiteral("sheet1"), 7, 4, QDate(2025, 1, 31));
    // Far outside the template's cells, so the stored dimension must grow to I9, column 9 being I.
    t.setValue(QStringLiteral("Sheet1"), 9, 9, QStringLiteral("new cell"));
    // Markup characters are text; a control character XML cannot carry is left out.
    t.setValue(QStringLiteral("Sheet1"), 9, 2, QStringLiteral("A & B <c> \"q\"\x01\tend"));
    EXPECT_THROW(t.setValue(QStringLiteral("Missing"), 1, 1, 1), kovra::core::KovraError);
    const QString out = dir.filePath(QStringLiteral("filled.xlsx"));
    t.saveAs(out);
    // Saving over the file the template was read from is refused.
    EXPECT_THROW(t.saveAs(templatePath), kovra::core::FileError);

    SheetReader r = SheetReader::open(out);
    EXPECT_EQ(r.text(1, 1), QStringLiteral("Извештај"));
    EXPECT_EQ(r.text(2, 2), QStringLiteral("Износ"));
    EXPECT_EQ(r.value(3, 1), QVariant(QStringLiteral("0200")));
    EXPECT_EQ(r.number(3, 2), 20.25);
    EXPECT_EQ(r.text(4, 1), QStringLiteral("3000"));
    EXPECT_EQ(r.number(4, 2), 5.0);
    EXPECT_EQ(r.text(5, 1), QStringLiteral("1000"));          // the template's data line moved down by two
    EXPECT_EQ(r.number(5, 2), 10.0);
    EXPECT_EQ(r.text(6, 1), QStringLiteral("Вкупно"));        // the total row moved down by two
    EXPECT_EQ(r.value(7, 4), QVariant(QDate(2025, 1, 31))); // the template's date format, moved with its row
    EXPECT_EQ(r.text(9, 9), QStringLiteral("new cell"));
    EXPECT_EQ(r.text(9, 2), QStringLiteral("A & B <c> \"q\"\tend"));
    r.selectSheet(QStringLiteral("Notes"));
    EXPECT_EQ(r.text(1, 1), QStringLiteral("keep me"));

    const QString xml = sheetXml(out, QStringLiteral("xl/worksheets/sheet1.xml"));
    // Row 3 lies inside B2:B3, so the end moves by two to B5 while the start in row 2 stays.
    // Notes!B3 names a sheet that got no rows.
    EXPECT_TRUE(xml.contains(QStringLiteral("SUM(B2:B5)+Notes!B3"))) << qPrintable(xml);
    // Row 1 is above the insertion, so the merged range must not move.
    EXPECT_EQ(attribute(xml, QStringLiteral("mergeCell"), QString(), QStringLiteral("ref")), QStringLiteral("A1:C1"));
    EXPECT_NEAR(attribute(xml, QStringLiteral("col"), QStringLiteral("min=\"1\""), QStringLiteral("width")).toDouble(), 20.0, 1.0);
    // The inserted rows look like the row above them (the bold headings);
    // the moved rows keep their own styles.
    const QString original = sheetXml(templatePath, QStringLiteral("xl/worksheets/sheet1.xml"));
    // The s attribute is an index into the formats of styles.xml. Comparing it between two files
    // works only while filling keeps the template's formats at their old positions.
    const QString bold = attribute(original, QStringLiteral("c"), QStringLiteral("r=\"A2\""), QStringLiteral("s"));
    const QString amount = attribute(original, QStringLiteral("c"), QStringLiteral("r=\"B3\""), QStringLiteral("s"));
    // Without this, two failed lookups would both be empty and the comparisons below would pass.
    ASSERT_FALSE(bold.isEmpty());
    // A3 and B4 lie in the two inserted rows; B5 is the old B3 and must keep its amount format,
    // not take the bold one.
    EXPECT_EQ(attribute(xml, QStringLiteral("c"), QStringLiteral("r=\"A3\""), QStringLiteral("s")), bold);
    EXPECT_EQ(attribute(xml, QStringLiteral("c"), QStringLiteral("r=\"B4\""), QStringLiteral("s")), bold);
    EXPECT_EQ(attribute(xml, QStringLiteral("c"), QStringLiteral("r=\"B5\""), QStringLiteral("s")), amount);
    const QRegularExpression dimension(QStringLiteral("<dimension ref=\"A1:I9\"/>"));
    EXPECT_TRUE(dimension.match(xml).hasMatch());

    QFile f(templatePath);
    f.open(QIODevice::ReadOnly);
    EXPECT_EQ(f.readAll(), templateBytes);  // the template itself is untouched
}

TEST(SheetReader, ReadsXls)
{
    // Workbook saves .xlsx, so the older format is tested on a stored file. Codes such as 00123
    // must keep their leading zeros, and whole numbers come out as text without decimals.
    SheetReader r = SheetReader::open(fixture(QStringLiteral("items.xls")));
    EXPECT_EQ(r.sheetNames(), (QStringList{QStringLiteral("Artikli"), QStringLiteral("Second")}));
    EXPECT_EQ(r.text(1, 2), QStringLiteral("Назив"));
    EXPECT_EQ(r.text(2, 1), QStringLiteral("00123"));
    EXPECT_EQ(r.text(3, 2), QStringLiteral("Шеќер"));
    EXPECT_EQ(r.number(2, 3), 45.5);
    EXPECT_EQ(r.text(3, 3), QStringLiteral("60"));
    EXPECT_EQ(r.date(2, 4), QDate(2024, 3, 15));
    EXPECT_EQ(r.value(3, 4), QVariant(QDate(2024, 12, 31)));
    EXPECT_EQ(r.rowCount(), 3);
    // Selects by position, counted from 1; a name works as well, as the template test does with
    // Notes.
    r.selectSheet(2);
    EXPECT_EQ(r.text(1, 1), QStringLiteral("x"));
}

TEST(SheetReader, ReadsDelimitedTextLikeAWorkbook)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("items.csv"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // CP1251: "Шифра;Цена" / "00123;1.234,50" / "\"А;Б\";15.03.2024"
    f.write("\xd8\xe8\xf4\xf0\xe0;\xd6\xe5\xed\xe0\r\n00123;1.234,50\r\n\"\xc0;\xc1\";15.03.2024\r\n");
    // Closing writes out what QFile still buffers; the reader opens the file on its own by path.
    f.close();

    SheetReader r = SheetReader::open(path);
    // open() is told neither the encoding nor the separator; it has to find both from the file.
    EXPECT_EQ(r.text(1, 1), QStringLiteral("Шифра"));
    EXPECT_EQ(r.text(2, 1), QStringLiteral("00123"));
    // In 1.234,50 the dot groups thousands and the comma marks decimals, which gives 1234.5.
    EXPECT_EQ(r.number(2, 2), 1234.5);
    EXPECT_EQ(r.text(3, 1), QStringLiteral("А;Б"));
    EXPECT_EQ(r.date(3, 2), QDate(2024, 3, 15));
    // A heading is not a number, and asking for one must raise an error instead of giving 0.
    EXPECT_THROW(r.number(1, 1), kovra::core::FileError);
    // The line break after the last record does not start a fourth row.
    EXPECT_EQ(r.rowCount(), 3);
}

TEST(SheetReader, RefusesWhatIsNotAWorkbook)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("broken.xlsx"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The first four bytes are a real zip entry signature, so a check of the signature alone would
    // let this file through.
    f.write("PK\x03\x04 not really a zip");
    f.close();
    // Caught by hand instead of with EXPECT_THROW because the message must also name the file.
    try {
        SheetReader::open(path);
        FAIL() << "no error";
    } catch (const kovra::core::FileError& e) {
        EXPECT_TRUE(e.text().contains(path));
    }
    EXPECT_THROW(SheetReader::open(dir.filePath(QStringLiteral("missing.xls"))), kovra::core::FileError);
}

TEST(WorkbookTemplate, FormulasAndBoldCellsAreWritten)
{
    QTemporaryDir dir;
    const QString templatePath = makeTemplate(dir.path());
    WorkbookTemplate t = WorkbookTemplate::open(templatePath);
    const QString sheet = QStringLiteral("Sheet1");
    // The template ends at row 5, so rows 6 and 7 do not exist until these calls make them.
    t.setValue(sheet, 6, 1, 7.5);
    // The leading = is optional: it is dropped here, and the next formula is given without it. A
    // lone = leaves no formula and is refused below.
    t.setFormula(sheet, 6, 3, QStringLiteral("=A6-sum(B6:B6)"));
    t.setFormula(sheet, 7, 1, QStringLiteral("sum(A6:A6)"));
    t.setBold(sheet, 7, 1);
    t.setBold(sheet, 7, 2);                 // no cell there yet: an empty bold one
    t.setBold(sheet, 3, 1);                 // the template's own cell keeps its value
    EXPECT_THROW(t.setFormula(sheet, 8, 1, QStringLiteral("=")), kovra::core::KovraError);
    const QString out = dir.filePath(QStringLiteral("formulas.xlsx"));
    t.saveAs(out);

    const QString xml = sheetXml(out, QStringLiteral("xl/worksheets/sheet1.xml"));
    // The exact element shows that C6 is stored without a computed value, which is why the
    // workbook must ask for a full calculation on load.
    EXPECT_TRUE(xml.contains(QStringLiteral("<c r=\"C6\"><f>A6-sum(B6:B6)</f></c>"))) << qPrintable(xml);
    EXPECT_TRUE(xml.contains(QStringLiteral("<f>sum(A6:A6)</f>")));
    // The workbook computes the formulas it was given when opened.
    EXPECT_TRUE(sheetXml(out, QStringLiteral("xl/workbook.xml")).contains(QStringLiteral("fullCalcOnLoad=\"1\"")));

    // The bold cells take a format whose font is bold; the rest keep theirs.
    const QString styles = sheetXml(out, QStringLiteral("xl/styles.xml"));
    const QString a7 = attribute(xml, QStringLiteral("c"), QStringLiteral("r=\"A7\""), QStringLiteral("s"));
    ASSERT_FALSE(a7.isEmpty());
    EXPECT_EQ(attribute(xml, QStringLiteral("c"), QStringLiteral("r=\"B7\""), QStringLiteral("s")), a7);
    // A cell's font is found in three steps: its s attribute picks an xf by position in cellXfs,
    // the fontId there picks a font by position in fonts, and that font holds <b/> or not. The
    // search is narrowed to cellXfs first because cellStyleXfs holds xf elements too.
    const QRegularExpression xfs(QStringLiteral("<cellXfs[^>]*>(.*)</cellXfs>"), QRegularExpression::DotMatchesEverythingOption);
    // Positions in fontOfXf match the s numbers only if each xf carries a fontId; one without it
    // would be skipped and shift the rest.
    const QRegularExpression xf(QStringLiteral("<xf [^>]*fontId=\"(\\d+)\""));
    QStringList fontOfXf;
    for (auto it = xf.globalMatch(xfs.match(styles).captured(1)); it.hasNext();)
        fontOfXf << it.next().captured(1);
    const QRegularExpression fontsPart(QStringLiteral("<fonts[^>]*>(.*)</fonts>"), QRegularExpression::DotMatchesEverythingOption);
    // The second alternative lets an empty <font/> take its place in the list, with an empty
    // capture, so that later fonts keep their index.
    const QRegularExpression font(QStringLiteral("<font>(.*?)</font>|<font/>"), QRegularExpression::DotMatchesEverythingOption);
    QStringList fonts;
    for (auto it = font.globalMatch(fontsPart.match(styles).captured(1)); it.hasNext();)
        fonts << it.next().captured(1);
    // Guards the plain indexing in the next check, which must stay inside the list.
    ASSERT_LT(a7.toInt(), fontOfXf.size());
    EXPECT_TRUE(fonts.value(fontOfXf[a7.toInt()].toInt()).contains(QStringLiteral("<b/>"))) << qPrintable(styles);
    SheetReader r = SheetReader::open(out);
    EXPECT_EQ(r.text(3, 1), QStringLiteral("1000"));
    EXPECT_EQ(r.number(6, 1), 7.5);
    // A3 had no bold in the template, so it needs a bold format of its own while its text stays
    // 1000.
    const QString a3 = attribute(xml, QStringLiteral("c"), QStringLiteral("r=\"A3\""), QStringLiteral("s"));
    EXPECT_TRUE(fonts.value(fontOfXf.value(a3.toInt()).toInt()).contains(QStringLiteral("<b/>")));
    const QString b3 = attribute(xml, QStringLiteral("c"), QStringLiteral("r=\"B3\""), QStringLiteral("s"));
    // B3 was not made bold, so its font must have stayed as it was. A missing s attribute reads as
    // 0, which is also the default format for a cell.
    EXPECT_FALSE(fonts.value(fontOfXf.value(b3.toInt()).toInt()).contains(QStringLiteral("<b/>")));
}

TEST(SheetReader, AmountsAreExactAndChecked)
{
    QTemporaryDir dir;
    Workbook wb;
    // 1234.99 has no exact binary form, so the stored double must be turned into the exact decimal
    // amount.
    wb.sheet().cell(1, 1) = 1234.99;
    wb.sheet().cell(1, 2) = QStringLiteral("0,50");
    wb.sheet().cell(1, 3) = 1e15;
    wb.sheet().cell(1, 4) = QStringLiteral("abc");
    const QString path = dir.filePath(QStringLiteral("amounts.xlsx"));
    wb.saveAs(path);
    const SheetReader r = SheetReader::open(path);
    EXPECT_EQ(r.amount(1, 1), kovra::core::Currency::fromString(QStringLiteral("1234.99")));
    EXPECT_EQ(r.amount(1, 2), kovra::core::Currency::fromString(QStringLiteral("0.5")));
    // A cell that was never written counts as a zero amount, not as an error.
    EXPECT_EQ(r.amount(1, 5), kovra::core::Currency());
    // Both the too large 1e15 in column 3 and the text in column 4 are refused with an error
    // naming the file. ADD_FAILURE lets the loop reach the second column even if the first one
    // fails.
    for (int col : {3, 4}) {
        try {
            (void)r.amount(1, col);
            ADD_FAILURE() << "column " << col;
        } catch (const kovra::core::FileError& e) {
            EXPECT_TRUE(e.text().contains(QStringLiteral("amounts.xlsx"))) << qPrintable(e.text());
        }
    }
}
