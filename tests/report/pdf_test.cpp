/*
 * Checks the PDF writer at three levels: the text and fonts that the Poppler tools read back, the
 * bytes of the file structure, and the rendered page compared with the preview image. One layout
 * that mixes the item kinds feeds most tests, with the row count setting how many pages it fills.
 * The last test unpacks the embedded font and walks its glyph tables. pdftotext, pdffonts, pdfinfo
 * and pdftoppm must be on the PATH.
 */
#include "report/exports.h"
#include "report/render.h"
#include "report_fixtures.h"

#include <QFile>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

using namespace kovra::report;
using namespace kovra::report::testing;

namespace {

// Returns the program's standard output. If it cannot start, takes over a minute or exits with an
// error, the result is "failed: " plus its error output, which fails the callers' content checks
// and can be tested for by its prefix.
QByteArray run(const QString& program, const QStringList& args)
{
    QProcess process;
    process.start(program, args);
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        return "failed: " + process.readAllStandardError();
    return process.readAllStandardOutput();
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A logo with a transparent corner, written where a layout can name it.
QString writeLogo(const QTemporaryDir& dir)
{
    QImage logo(60, 30, QImage::Format_ARGB32);
    // A new QImage holds undefined pixels until it is filled.
    logo.fill(Qt::transparent);
    QPainter painter(&logo);
    painter.fillRect(0, 0, 40, 30, QColor(20, 60, 160));
    // Half-transparent red. With the solid blue and the empty corner the logo has three levels of
    // alpha, so the writer cannot drop the transparency without changing the picture.
    painter.fillRect(40, 10, 20, 20, QColor(200, 30, 30, 128));
    painter.end();
    const QString path = dir.filePath("logo.png");
    logo.save(path);
    return path;
}

// Every kind of item: bold, italic and plain text in Cyrillic and Latin, rich text,
// right-aligned, centred and wrapped text, a frame with a background, a
// line, a rectangle, a picture and a barcode in the page header (so on
// every page), a text too long for its box, and rows over three pages.
Report everything(const QString& logo, int rows = 50)
{
    // A4's 297 mm less margins of 12 and 12, a header of 40 and a footer of 8 leaves 225 mm, or 22
    // rows of 10 mm a page. Fifty rows therefore fill pages of 22, 22 and 6.
    Report report(Layout::fromXml(QStringLiteral(R"(
<report name="Сите ставки">
  <page size="A4" margins="15,12,12,12"/>
  <pageHeader height="40">
    <picture name="Logo" width="30" height="15" file="%1"/>
    <text name="Rich" left="40" top="2" width="80" height="12" rich="1">Износ <b>без </b><u>ДДВ</u><br/><i>Amount</i> net</text>
    <barcode name="Code" left="130" width="50" height="15" type="code128">KV-2026-15</barcode>
    <text name="Caption" top="17" width="120" height="8" size="14" bold="1">Фактура бр. 15 / Invoice No. 15</text>
    <text name="Note" top="26" width="90" height="5" italic="1">Official fine print: AVATAR Тековна</text>
    <text name="Total" left="120" top="26" width="60" height="7" align="right" valign="center" frame="all" background="#e4e9f0">Вкупно: 1.234,56</text>
    <line top="36" width="183" height="0" pen="0.4"/>
    <rect left="150" top="18" width="30" height="6" pen="0.3"/>
    <text name="Narrow" left="95" top="26" width="12" height="5">Предолг текст што не собира</text>
  </pageHeader>
  <data dataset="rows">
    <band name="Row" height="10">
      <text name="N" width="20" height="10" align="center">[rows."n"]</text>
      <text name="Name" left="20" width="50" height="10" wrap="1">Ставка [rows."n"] со долг опис што се прелева</text>
    </band>
  </data>
  <pageFooter height="8">
    <text name="PageNo" width="180" height="8" align="right">Страна [PAGE#] од [TOTALPAGES#]</text>
  </pageFooter>
</report>)").arg(logo).toUtf8()));
    // Held by a shared pointer because the report is returned unprepared and reads its rows later,
    // when this function's own handle is gone.
    auto data = std::make_shared<MemorySource>(QStringList {"n"});
    for (int i = 1; i <= rows; ++i)
        data->appendRow({i});
    report.bind("rows", data);
    return report;
}

// Each object of the cross-reference table is where the table says, the
// trailer counts them, and startxref points at the table.
::testing::AssertionResult crossReferenceHolds(const QByteArray& pdf)
{
    const qsizetype tail = pdf.lastIndexOf("startxref");
    if (tail < 0)
        return ::testing::AssertionFailure() << "no startxref";
    // Skips the nine letters of the keyword and takes the next line as the byte offset of the
    // table.
    const qsizetype xref = pdf.mid(tail + 9).trimmed().split('\n').value(0).toLongLong();
    if (!pdf.mid(xref).startsWith("xref\n0 "))
        return ::testing::AssertionFailure() << "startxref " << xref << " is not the table";
    const QList<QByteArray> lines = pdf.mid(xref).split('\n');
    // The table's second line is "0 N", where N counts object 0 as well. value() gives an empty
    // array past the end, so a truncated table ends in a failure message and not in an index
    // error.
    const int count = lines.value(1).split(' ').value(1).toInt();
    // Entry 0 is the head of the free list and has this fixed form.
    if (count < 2 || lines.value(2) != "0000000000 65535 f ")
        return ::testing::AssertionFailure() << "bad table head";
    for (int i = 1; i < count; ++i) {
        const QByteArray entry = lines.value(2 + i);
        // An entry is 20 bytes with its line end. The split removed the newline, which leaves 19:
        // ten digits, a space, five digits, a space, the letter n and a space.
        if (entry.size() != 19 || !entry.endsWith(" 00000 n "))
            return ::testing::AssertionFailure() << "bad entry " << i << ": " << entry.constData();
        const qsizetype at = entry.left(10).toLongLong();
        if (!pdf.mid(at).startsWith(QByteArray::number(i) + " 0 obj\n"))
            return ::testing::AssertionFailure() << "object " << i << " is not at " << at;
    }
    const QByteArray trailer = lines.value(2 + count);
    if (trailer != "trailer" || !lines.value(3 + count).contains("/Size " + QByteArray::number(count) + " "))
        return ::testing::AssertionFailure() << "trailer does not count " << count << " objects";
    return ::testing::AssertionSuccess();
}

// A summary of the dark pixels in an area, used to compare two renderings without matching them
// pixel by pixel.
struct Ink {
    int dark = 0;
    double x = 0, y = 0; // centre of the dark pixels
};

// Averages the positions of the dark pixels, in image coordinates. The area is clipped to the
// image first. With no dark pixels the centre stays at 0, 0, so callers look at the count before
// using it.
Ink inkIn(const QImage& image, const QRect& area)
{
    Ink ink;
    const QRect a = area.intersected(image.rect());
    for (int y = a.top(); y <= a.bottom(); ++y)
        for (int x = a.left(); x <= a.right(); ++x)
            if (qGray(image.pixel(x, y)) < 160) {
                ++ink.dark;
                ink.x += x;
                ink.y += y;
            }
    if (ink.dark) {
        ink.x /= ink.dark;
        ink.y /= ink.dark;
    }
    return ink;
}

} // namespace

TEST(PdfWriter, TextReadsBackInOrderWithEveryFontASubsetMappedToUnicode)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("all.pdf");
    ASSERT_TRUE(exportPdf(everything(writeLogo(dir)), path));

    // The text ends with a form feed, which would otherwise add an empty fourth page.
    const QStringList pages = QString::fromUtf8(run("pdftotext", {"-layout", path, "-"})).split(u'\f', Qt::SkipEmptyParts);
    ASSERT_EQ(pages.size(), 3);
    for (int p = 0; p < 3; ++p) {
        const QStringList lines = pages[p].split(u'\n');
        EXPECT_TRUE((containsInOrder(lines, {QStringLiteral("Фактура бр. 15 / Invoice No. 15"),
                                            QStringLiteral("Official fine print: AVATAR Тековна"),
                                            QStringLiteral("Страна %1 од 3").arg(p + 1)})));
        EXPECT_TRUE(pages[p].contains(QStringLiteral("Вкупно: 1.234,56")));
        EXPECT_TRUE((containsInOrder(lines, {QStringLiteral("Износ без ДДВ"), QStringLiteral("Amount net")})));
    }
    // Rows in order, the wrapped name over two lines beside its number.
    EXPECT_TRUE((containsInOrder(pages[0].split(u'\n'), {QStringLiteral("Ставка 1"), QStringLiteral("прелева"),
                                                         QStringLiteral("Ставка 2"), QStringLiteral("прелева")})))
        << pages[0].toStdString();

    // Regular, bold and italic: each embedded once, as a subset, with a map to Unicode.
    const QStringList fonts = QString::fromUtf8(run("pdffonts", {path})).split(u'\n', Qt::SkipEmptyParts).mid(2);
    // One line per font is left once the two heading lines of pdffonts are dropped.
    ASSERT_EQ(fonts.size(), 3) << fonts.join(u'\n').toStdString();
    // A subset font is named with six capitals and a plus sign before the real name; this writer
    // starts the six with KV.
    const QRegularExpression subset(QStringLiteral("^KV[A-Z]{4}\\+DejaVuSans"));
    // The three "yes" columns of pdffonts stand for embedded, subset and mapped to Unicode.
    const QRegularExpression embedded(QStringLiteral("CID TrueType +Identity-H +yes yes yes"));
    for (const QString& font : fonts) {
        EXPECT_TRUE(font.contains(subset)) << font.toStdString();
        EXPECT_TRUE(font.contains(embedded)) << font.toStdString();
    }

    const QByteArray info = run("pdfinfo", {path});
    EXPECT_TRUE(info.contains("Pages:           3")) << info.constData();
    EXPECT_TRUE(info.contains("Page size:       595 x 842 pts (A4)")) << info.constData();
    EXPECT_TRUE(info.contains("Title:           Сите ставки")) << info.constData();
    EXPECT_TRUE(info.contains("Creator:         Kovra")) << info.constData();
}

TEST(PdfWriter, FileIsSoundAndWritesEachImageOnce)
{
    QTemporaryDir dir;
    const QString logo = writeLogo(dir);
    // One row gives a single page and fifty give three, yet the counts below must be the same for
    // both.
    for (int rows : {1, 50}) {
        const QString path = dir.filePath(QStringLiteral("rows%1.pdf").arg(rows));
        ASSERT_TRUE(exportPdf(everything(logo, rows), path));
        const QByteArray pdf = readFile(path);
        EXPECT_TRUE(pdf.startsWith("%PDF-1.4\n"));
        EXPECT_TRUE(pdf.endsWith("%%EOF\n"));
        EXPECT_TRUE(crossReferenceHolds(pdf)) << rows << " rows";
        // The logo, its transparency and the barcode, however many pages show them.
        EXPECT_EQ(pdf.count("/Subtype /Image"), 3) << rows << " rows";
        EXPECT_EQ(pdf.count("/SMask"), 1) << rows << " rows";
        // One font program each for regular, bold and italic.
        EXPECT_EQ(pdf.count("/FontFile2"), 3) << rows << " rows";
        // Nothing uncompressed: every stream is deflated.
        EXPECT_EQ(pdf.count(">>\nstream\n"), pdf.count("/FlateDecode")) << rows << " rows";
        // A low-resolution rendering of page 1 shows that another PDF reader accepts the file.
        EXPECT_FALSE(run("pdftoppm", {"-r", "10", "-f", "1", "-l", "1", "-png", path, dir.filePath("check")}).startsWith("failed"));
    }
}

TEST(PdfWriter, ItemsLandWhereThePreviewDrawsThem)
{
    QTemporaryDir dir;
    // Four rows fit on one page, so page 0 holds the whole report.
    Report report = everything(writeLogo(dir), 4);
    const PreparedReport prepared = report.prepare();
    const QString path = dir.filePath("one.pdf");
    ASSERT_TRUE(exportPdf(prepared, path));

    constexpr int dpi = 300;
    const QImage preview = pageImage(prepared, 0, dpi);
    // -singlefile makes the output name exactly page.png, with no page number added.
    run("pdftoppm", {"-r", QString::number(dpi), "-f", "1", "-l", "1", "-png", "-singlefile", path, dir.filePath("page")});
    const QImage pdf(dir.filePath("page.png"));
    ASSERT_FALSE(pdf.isNull());
    // The two renderers may round the page width to different pixels.
    ASSERT_LE(std::abs(pdf.width() - preview.width()), 1);

    const double pxPerMm = dpi / 25.4;
    const PreparedPage& page = prepared.pages[0];
    int compared = 0;
    for (const PreparedItem& item : page.items) {
        // Widened by 0.6 mm, about 7 pixels at 300 dpi, so that a line of zero height still covers
        // an area and small shifts stay inside it.
        const QRectF r = item.rect().normalized().adjusted(-0.6, -0.6, 0.6, 0.6);
        const QRect area(int(r.x() * pxPerMm), int(r.y() * pxPerMm), int(r.width() * pxPerMm), int(r.height() * pxPerMm));
        const Ink expected = inkIn(preview, area);
        const Ink actual = inkIn(pdf, area);
        const std::string what = item.isText() ? page.plainText(item).toStdString() : "item of kind " + std::to_string(int(item.kind));
        // Where the preview shows nothing dark the PDF must show nothing either. There is no
        // centre to compare, so the item is not counted.
        if (expected.dark == 0) {
            EXPECT_EQ(actual.dark, 0) << what;
            continue;
        }
        ++compared;
        // The renderers smooth edges differently, so the amount of ink may vary up to a factor of
        // two. The centre is held tighter, to 0.8 mm.
        EXPECT_GT(actual.dark, expected.dark / 2) << what;
        EXPECT_LT(actual.dark, expected.dark * 2) << what;
        EXPECT_NEAR(actual.x / pxPerMm, expected.x / pxPerMm, 0.8) << what;
        EXPECT_NEAR(actual.y / pxPerMm, expected.y / pxPerMm, 0.8) << what;
    }
    // Guards against a loop that compares next to nothing. The layout has nine header objects, two
    // for each of four rows and one in the footer, 18 in all.
    EXPECT_GE(compared, 15);
    // The text too long for its box stops at the box, as on screen.
    const QRect beyond(int(123 * pxPerMm), int((12 + 26) * pxPerMm), int(10 * pxPerMm), int(5 * pxPerMm));
    // The narrow box ends at 15 + 95 + 12 = 122 mm. The strip runs from 123 to 133 mm, short of
    // the framed total that starts at 135.
    EXPECT_EQ(inkIn(preview, beyond).dark, 0);
    EXPECT_EQ(inkIn(pdf, beyond).dark, 0);
}

namespace {

// Reads a big-endian number of up to four bytes, the byte order of TrueType files: 01 02 gives
// 258. The cast to uchar keeps bytes above 127 from turning negative.
quint32 be(const QByteArray& data, qsizetype at, int bytes)
{
    quint32 v = 0;
    for (int i = 0; i < bytes; ++i)
        v = (v << 8) | uchar(data.at(at + i));
    return v;
}

// The embedded font programs of a PDF, inflated.
QList<QByteArray> fontPrograms(const QByteArray& pdf)
{
    QList<QByteArray> programs;
    static const QRegularExpression reference(QStringLiteral("/FontFile2 (\\d+) 0 R"));
    for (const auto& m : reference.globalMatch(QString::fromLatin1(pdf))) {
        // The newline in front keeps object 1 from matching inside "11 0 obj"; adding 1 then steps
        // over it.
        const qsizetype object = pdf.indexOf("\n" + m.captured(1).toLatin1() + " 0 obj\n") + 1;
        const QByteArray head = pdf.mid(object, pdf.indexOf("stream\n", object) - object);
        // Length1 is the size of the font once inflated and Length the size stored in the file.
        // The pattern needs them in that order on one line.
        static const QRegularExpression numbers(QStringLiteral("/Length1 (\\d+).*/Length (\\d+)"));
        const auto n = numbers.match(QString::fromLatin1(head));
        // Seven is the length of "stream" and its newline.
        const qsizetype start = object + head.size() + 7;
        QByteArray packed;
        // qUncompress expects the inflated size as four big-endian bytes in front of the zlib
        // data, which the PDF stream does not have.
        for (int shift : {24, 16, 8, 0})
            packed.append(char((n.captured(1).toUInt() >> shift) & 0xff));
        programs.append(qUncompress(packed + pdf.mid(start, n.captured(2).toLongLong())));
    }
    return programs;
}

} // namespace

// Removing unused outlines must not renumber the glyphs, and it must keep the outlines that
// accented letters borrow from other glyphs.
TEST(PdfWriter, FontSubsetKeepsGlyphIdsAndThePartsOfCompositeGlyphs)
{
    QTemporaryDir dir;
    Report report(Layout::fromXml(R"(
<report name="Знаци">
  <page size="custom" width="100" height="40" margins="10,10,10,10"/>
  <title height="10"><text name="T" width="80" height="10">Ѓорѓи Ќосе, Јана й Äé</text></title>
</report>)"));
    const QString path = dir.filePath("glyphs.pdf");
    ASSERT_TRUE(exportPdf(report.prepare(), path));
    EXPECT_TRUE(run("pdftotext", {path, "-"}).contains("Ѓорѓи Ќосе, Јана й Äé"));

    const QList<QByteArray> programs = fontPrograms(readFile(path));
    ASSERT_EQ(programs.size(), 1);
    const QByteArray& font = programs.front();
    ASSERT_GT(font.size(), 12);
    QHash<QByteArray, qsizetype> tables;
    // A font file starts with a 12-byte header that holds the table count at byte 4. Records of 16
    // bytes follow, each with a four-letter tag first and the table's offset at byte 8.
    for (quint32 i = 0, n = be(font, 4, 2); i < n; ++i)
        tables.insert(font.mid(12 + 16 * i, 4), qsizetype(be(font, 12 + 16 * i + 8, 4)));
    ASSERT_TRUE(tables.contains("glyf") && tables.contains("loca") && tables.contains("maxp") && tables.contains("head"));
    ASSERT_EQ(be(font, tables["head"] + 50, 2), 1u); // long offsets
    const quint32 glyphCount = be(font, tables["maxp"] + 4, 2);
    EXPECT_GT(glyphCount, 1000u); // every id kept
    // The start and end of a glyph's outline. The loca table has one entry more than there are
    // glyphs, so g + 1 is valid for the last one too. Equal values mean that the glyph has no
    // outline.
    auto span = [&](quint32 g) {
        return std::pair(be(font, tables["loca"] + 4 * g, 4), be(font, tables["loca"] + 4 * g + 4, 4));
    };
    int outlined = 0, composite = 0;
    for (quint32 g = 0; g < glyphCount; ++g) {
        const auto [from, to] = span(g);
        if (to == from)
            continue;
        ++outlined;
        const qsizetype at = tables["glyf"] + from;
        // The first field is the number of contours; a negative one marks a glyph composed of
        // other glyphs.
        if (qint16(be(font, at, 2)) >= 0)
            continue;
        ++composite;
        // The list of parts starts after the 10-byte glyph header.
        for (qsizetype part = at + 10;; ) {
            const quint32 flags = be(font, part, 2);
            const quint32 component = be(font, part + 2, 2);
            const auto [partFrom, partTo] = span(component);
            EXPECT_GT(partTo, partFrom) << "glyph " << g << " lost its part " << component;
            // Flags and glyph index take 4 bytes, the two offsets 4 or 2, and an optional scale 2,
            // 4 or 8. Flags of 0x23 give 4 + 4 = 8 bytes, and bit 0x20 says that another part
            // follows.
            part += 4 + ((flags & 1) ? 4 : 2) + ((flags & 8) ? 2 : (flags & 0x40) ? 4 : (flags & 0x80) ? 8 : 0);
            if (!(flags & 0x20))
                break;
        }
    }
    // Shows that the text did bring in composite glyphs, so the check of their parts was not
    // skipped.
    EXPECT_GE(composite, 5);
    EXPECT_LT(outlined, 40); // only what the text uses, its parts and the missing-glyph box
}
