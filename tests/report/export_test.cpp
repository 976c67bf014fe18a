/*
 * Checks exporting, printing, barcode drawing and the preview window by what they leave behind:
 * files, pixels and callbacks. Two builders supply most of the reports, a grouped ledger for the
 * export tests and 100 mm pages of numbered rows for printing and mailing. Results go to temporary
 * directories and are read back by other means: libzip and an XML reader for workbooks, QImage for
 * pictures, and the pdftotext and pdfinfo programs for PDFs. Those two programs must be on the
 * PATH, or the checks on PDF text and page size fail.
 */
#include "report/barcode.h"
#include "report/exports.h"
#include "report/list_builder.h"
#include "report/preview.h"
#include "report/render.h"
#include "report_fixtures.h"

#include <QFile>
#include <QPrinter>
#include <QRegularExpression>
#include <QToolButton>
#include <QProcess>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <zip.h>

using namespace kovra::report;
using namespace kovra::report::testing;

namespace {

// Binds the fixture rows to a list grouped by class. The amount column is the one with a number
// format; the tests expect a total for it after each class and a grand total at the end.
PreparedReport ledgerReport()
{
    Report report(ListReportBuilder(QStringLiteral("Бруто биланс"), "rows")
                      .column({"konto", QStringLiteral("Конто"), 25})
                      .column({"ime", QStringLiteral("Име на конто"), 80})
                      .column({"iznos", QStringLiteral("Износ"), 35, "#,##0.00", true})
                      .groupBy("gr", QStringLiteral("Класа [rows.\"gr\"]"))
                      .build());
    report.bind("rows", ledgerRows());
    return report.prepare();
}

// Reads one member of a zip archive whole. An archive that cannot be opened and a member that is
// absent both give an empty array, so callers check for emptiness first.
QByteArray unzip(const QString& archive, const char* member)
{
    int error = 0;
    zip_t* zip = zip_open(QFile::encodeName(archive).constData(), ZIP_RDONLY, &error);
    if (!zip)
        return {};
    QByteArray data;
    if (zip_file_t* file = zip_fopen(zip, member, 0)) {
        char buffer[4096];
        zip_int64_t n = 0;
        // zip_fread returns 0 at the end and a negative value on an error; either one ends the
        // loop with what was read so far.
        while ((n = zip_fread(file, buffer, sizeof buffer)) > 0)
            data.append(buffer, qsizetype(n));
        zip_fclose(file);
    }
    zip_close(zip);
    return data;
}

// The text of a PDF, pages separated by form feeds.
QString pdfText(const QString& path)
{
    QProcess pdftotext;
    // -layout keeps text that shares a line on the page on one line of output, and "-" sends the
    // result to standard output.
    pdftotext.start("pdftotext", {"-layout", path, "-"});
    // False when the program did not start or ran past 30 seconds. The empty text then fails the
    // callers' checks for expected lines.
    if (!pdftotext.waitForFinished(30000))
        return {};
    return QString::fromUtf8(pdftotext.readAllStandardOutput());
}

// Rows "row N" on 100 mm pages, seven to a page, with "N of M" at the bottom.
PreparedReport smallPages(int rowCount)
{
    // The height of 100 less two margins of 10 and a footer of 10 leaves 70 mm, which is seven
    // bands of 10 mm. Twenty rows make pages of 7, 7 and 6; nine rows make 7 and 2.
    Report report(Layout::fromXml(R"(
<report name="pages">
  <page size="custom" width="100" height="100" margins="10,10,10,10"/>
  <data dataset="rows">
    <band name="Row" height="10"><text name="N" width="50" height="10">row [rows."n"]</text></band>
  </data>
  <pageFooter height="10">
    <text name="PageNo" width="80" height="10" align="right">[PAGE#] of [TOTALPAGES#]</text>
  </pageFooter>
</report>)"));
    auto rows = std::make_shared<MemorySource>(QStringList {"n"});
    for (int i = 1; i <= rowCount; ++i)
        rows->appendRow({i});
    report.bind("rows", rows);
    return report.prepare();
}

// Counts pixels in the darker half of the lightness scale. QRect's bottom and right are inclusive,
// hence the <= in both loops. The area is not clipped, so it has to lie inside the image.
int darkPixels(const QImage& image, const QRect& area)
{
    int dark = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            dark += image.pixelColor(x, y).lightness() < 128;
    return dark;
}

} // namespace

TEST(ReportExport, PdfKeepsCyrillicTextWithEmbeddedCompressedFonts)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("bilans.pdf");
    exportPdf(ledgerReport(), path);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray pdf = file.readAll();
    EXPECT_TRUE(pdf.startsWith("%PDF"));
    // FontFile2 is the key under which a PDF embeds a TrueType font program. The search runs over
    // raw bytes, so it relies on the dictionaries themselves being written uncompressed.
    EXPECT_TRUE(pdf.contains("/FontFile2"));
    EXPECT_TRUE(pdf.contains("/FlateDecode"));

    const QString text = pdfText(path);
    for (const char* expected : {"Бруто биланс", "Каса Скопје", "Добавувачи Битола", "Вкупно Класа 1", "35,00", "42,50", "Страна 1 од 1"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected << "\n" << text.toStdString();
}

// Reads the workbook's XML directly, so that a number stored as text shows up as a missing number.
TEST(ReportExport, XlsxHasOneCellPerTextAndNumbersAsNumbers)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("bilans.xlsx");
    exportXlsx(ledgerReport(), path);
    const QByteArray sheet = unzip(path, "xl/worksheets/sheet1.xml");
    ASSERT_FALSE(sheet.isEmpty());
    const QByteArray strings = unzip(path, "xl/sharedStrings.xml");
    EXPECT_TRUE(QString::fromUtf8(strings).contains(QStringLiteral("Каса Скопје")));

    QList<double> numbers;
    int textCells = 0;
    QXmlStreamReader xml(sheet);
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement || xml.name() != u"c")
            continue;
        // A cell without a t attribute is numeric by default in the format. Here a cell with any t
        // counts as text, so the exporter has to leave the attribute off numbers.
        const bool isText = xml.attributes().hasAttribute("t");
        while (!(xml.readNext() == QXmlStreamReader::EndElement && xml.name() == u"c"))
            if (xml.isStartElement() && xml.name() == u"v") {
                // readElementText moves the reader to the closing v, so the inner loop still goes
                // on to find the closing c.
                const QString v = xml.readElementText();
                if (isText)
                    ++textCells;
                else
                    numbers.append(v.toDouble());
            }
    }
    // Rows: 10, 20, 5 (class 1) and its total, 7.5 (class 2) and its total, grand total.
    EXPECT_EQ(numbers, (QList<double> {10, 20, 5, 35, 7.5, 7.5, 42.5}));
    EXPECT_GT(textCells, 10);
}

TEST(ReportExport, HtmlAndImagesPerPage)
{
    QTemporaryDir dir;
    const PreparedReport report = ledgerReport();
    exportHtml(report, dir.filePath("b.html"));
    QFile html(dir.filePath("b.html"));
    ASSERT_TRUE(html.open(QIODevice::ReadOnly));
    const QString page = QString::fromUtf8(html.readAll());
    EXPECT_TRUE(page.contains(QStringLiteral("Каса Скопје")));
    EXPECT_TRUE(page.contains("42,50"));

    const QStringList png = exportImages(report, dir.filePath("b.png"), "png", 60);
    // A report of one page keeps the requested file name, with no page number added.
    ASSERT_EQ(png, QStringList {dir.filePath("b.png")});
    const QImage image(png[0]);
    // 210 / 25.4 * 60 = 496.06 and 297 / 25.4 * 60 = 701.6, each rounded to a whole pixel.
    EXPECT_EQ(image.size(), QSize(496, 702)); // A4 at 60 dpi
    // Rows 24 to 42 are about 10 to 18 mm down the page at 60 dpi, the strip where the title sits.
    EXPECT_GT(darkPixels(image, QRect(0, 24, image.width(), 19)), 100) << "the title is drawn";
    const QStringList jpg = exportImages(report, dir.filePath("b.jpg"), "jpeg", 60);
    // value(0) gives an empty name when no file was written, so the test fails on a null image
    // instead of indexing an empty list.
    EXPECT_FALSE(QImage(jpg.value(0)).isNull());
}

TEST(ReportExport, MailHandsOverTheWrittenPdf)
{
    QTemporaryDir dir;
    QString handed;
    mailPdf(ledgerReport(), dir.filePath("m.pdf"), [&](const QString& path) {
        handed = path;
        // Checked inside the hook, because the file must be complete at the moment it is handed
        // over, not just by the time mailPdf returns.
        EXPECT_GT(QFileInfo(path).size(), 1000);
    });
    EXPECT_EQ(handed, dir.filePath("m.pdf"));
    // An empty hook is an error and not a silent skip.
    EXPECT_THROW(mailPdf(ledgerReport(), dir.filePath("n.pdf"), {}), ReportError);
}

TEST(ReportPrint, PrintsAllPagesOrTheChosenRangeAtThePageSize)
{
    const PreparedReport prepared = smallPages(20);
    ASSERT_EQ(prepared.pageCount(), 3);
    struct Case { int from, to; int pages; QStringList present, absent; };
    // A from of 0 leaves the printer's range unset, which prints everything. The range 2 to 9 runs
    // past the end and stops at page 3, giving two pages. The footer still says "of 3" when part
    // of the report is printed. "row 1\n" carries its line end so that "row 10" cannot satisfy it.
    const Case cases[] = {
        {0, 0, 3, {"row 1\n", "row 7", "1 of 3", "row 8", "2 of 3", "row 20", "3 of 3"}, {}},
        {2, 2, 1, {"row 8", "row 14", "2 of 3"}, {"row 7", "row 15", "1 of 3", "3 of 3"}},
        {2, 9, 2, {"row 8", "2 of 3", "row 20", "3 of 3"}, {"row 7", "1 of 3"}},
    };
    for (const Case& c : cases) {
        QTemporaryDir dir;
        const QString path = dir.filePath("printed.pdf");
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(path);
        if (c.from > 0) {
            printer.setPrintRange(QPrinter::PageRange);
            printer.setFromTo(c.from, c.to);
        }
        // The printer was given a format, a file and perhaps a range, but no page size; the 100 mm
        // page has to come from the report.
        printTo(printer, prepared);
        const QString text = pdfText(path);
        // pdftotext puts a form feed after each page, the last included, so the count equals the
        // number of pages.
        EXPECT_EQ(text.count(u'\f'), c.pages) << c.from << "-" << c.to;
        for (const QString& line : c.present)
            EXPECT_TRUE(text.contains(line)) << line.toStdString() << " missing from pages " << c.from << "-" << c.to;
        for (const QString& line : c.absent)
            EXPECT_FALSE(text.contains(line)) << line.toStdString() << " printed in pages " << c.from << "-" << c.to;

        QProcess pdfinfo;
        pdfinfo.start("pdfinfo", {path});
        ASSERT_TRUE(pdfinfo.waitForFinished(30000));
        const QByteArray info = pdfinfo.readAllStandardOutput();
        // 100 mm is 283.46 pt; the printer keeps whole points.
        static const QRegularExpression size(QStringLiteral("Page size: +283(\\.\\d+)? x 283(\\.\\d+)? pts"));
        EXPECT_TRUE(size.match(QString::fromUtf8(info)).hasMatch()) << info.toStdString();
    }
}

TEST(ReportExport, BarcodesOfEverySymbology)
{
    struct Case { const char* type; const char* data; bool ok; };
    // The valid ean13 value has twelve digits and leaves out the thirteenth, the check digit,
    // which is 7 for this number. The refused values have a letter among the digits, or gs1-128
    // data without a bracketed identifier.
    const Case cases[] = {
        {"code128", "KOVRA-128 abc", true}, {"code93", "KOVRA93", true}, {"ean13", "590123412345", true},
        {"gs1-128", "[01]09501101530003[10]ABC1", true}, {"ean13", "59012341234X", false},
        {"gs1-128", "no identifiers", false},
    };
    for (const Case& c : cases) {
        QString error;
        const QImage image = renderBarcode(c.type, c.data, true, &error);
        EXPECT_EQ(!image.isNull(), c.ok) << c.type << " " << c.data << " " << error.toStdString();
        if (c.ok) {
            EXPECT_GT(image.width(), 40);
            // One pixel row a quarter of the way down crosses the bars, so dark pixels there show
            // that bars were drawn.
            EXPECT_GT(darkPixels(image, QRect(0, image.height() / 4, image.width(), 1)), 10);
        } else {
            EXPECT_FALSE(error.isEmpty());
        }
    }
}

// Decodes the drawn bars back into module widths and compares them with the pattern worked out by
// hand, check character included.
TEST(ReportExport, Code128SetBWithItsCheckCharacter)
{
    // "20/7-24P/1" in set B: start B (104), the ten characters (value =
    // code - 32), check (104 + sum of position x value) mod 103 = 1293 mod
    // 103 = 57, stop. Bar and space widths in modules, one symbol each.
    const char* expected = "211214"   // start B
                           "223211" "123122" "113222" "312131" "122132" "223211" "221231" "313121" "113222" "123221"
                           "312113"   // check 57
                           "2331112"; // stop
    QString error;
    const QImage image = renderBarcode(QStringLiteral("code128b"), QStringLiteral("20/7-24P/1"), false, &error);
    ASSERT_FALSE(image.isNull()) << error.toStdString();
    const int y = image.height() / 2;
    auto dark = [&](int x) { return qGray(image.pixel(x, y)) < 128; };
    int first = 0, last = image.width() - 1;
    // Trims the light margin on both sides, so that the measured width runs from the first bar to
    // the last.
    while (first < image.width() && !dark(first))
        ++first;
    while (last > first && !dark(last))
        --last;
    // Start, ten characters and check are 12 symbols of 11 modules; the stop has 13. That makes
    // 145 modules.
    const int modules = 11 * 12 + 13;
    const int width = last - first + 1;
    // Each module must be a whole number of pixels, or the division of the run lengths below would
    // lose a remainder.
    ASSERT_EQ(width % modules, 0) << width;
    const int module = width / modules;
    QString runs;
    // Each pass measures one run of equal colour, bar or space in turn. With modules of 2 pixels,
    // a bar 4 pixels wide adds "2" to the string.
    for (int x = first; x <= last;) {
        int end = x;
        while (end <= last && dark(end) == dark(x))
            ++end;
        runs += QString::number((end - x) / module);
        x = end;
    }
    EXPECT_EQ(runs, QLatin1String(expected));
    // A set the engine does not know is refused.
    EXPECT_TRUE(renderBarcode(QStringLiteral("code128c"), QStringLiteral("12"), false, &error).isNull());
}

TEST(ReportPreview, NavigatesZoomsAndExportsThroughTheChooser)
{
    Report report(ListReportBuilder(QStringLiteral("Листа"), "rows").column({"n", "N", 20}).build());
    auto rows = std::make_shared<MemorySource>(QStringList {"n"});
    for (int i = 0; i < 150; ++i)
        rows->appendRow({i});
    report.bind("rows", rows);
    PreviewWindow window(report.prepare());
    ASSERT_GT(window.report().pageCount(), 2);
    // Page numbers count from 0 and are clamped: 99 lands on the last page and -3 on the first.
    window.showPage(99);
    EXPECT_EQ(window.currentPage(), window.report().pageCount() - 1);
    window.showPage(-3);
    EXPECT_EQ(window.currentPage(), 0);
    window.setZoom(2);
    EXPECT_EQ(window.zoom(), 2);

    QTemporaryDir dir;
    QStringList asked;
    // The chooser stands in for the file dialog. It records the suggested name, which is the
    // report's title plus the format in lower case, and returns the path to write to.
    window.setFileChooser([&](const QString&, const QString& suggested, const QString&) {
        asked.append(suggested);
        return dir.filePath(suggested);
    });
    window.exportTo("PDF");
    window.exportTo("XLSX");
    EXPECT_EQ(asked, (QStringList {QStringLiteral("Листа.pdf"), QStringLiteral("Листа.xlsx")}));
    EXPECT_TRUE(QFileInfo(dir.filePath(QStringLiteral("Листа.pdf"))).size() > 0);
    EXPECT_TRUE(QFileInfo(dir.filePath(QStringLiteral("Листа.xlsx"))).size() > 0);

    QString error;
    // A failed export reaches the user as a message through this sink, and the message must name
    // the path.
    window.setErrorSink([&](const QString& message) { error = message; });
    window.setFileChooser([](const QString&, const QString&, const QString&) { return QStringLiteral("/nonexistent/dir/x.html"); });
    window.exportTo("HTML");
    EXPECT_TRUE(error.contains("/nonexistent/dir/x.html"));
}

TEST(ReportPreview, MailButtonWritesThePdfAndHandsItToTheHook)
{
    PreviewWindow window(smallPages(9));
    auto* mail = window.findChild<QToolButton*>(QStringLiteral("Mail"));
    ASSERT_NE(mail, nullptr);
    // isHidden is the state set on the button itself. isVisible would be false throughout, because
    // the window is not shown in this test.
    EXPECT_TRUE(mail->isHidden()) << "no mail service, no button";

    QTemporaryDir dir;
    QStringList handed;
    QString error;
    window.setErrorSink([&](const QString& message) { error = message; });
    window.setMail([&](const QString& path) { handed.append(path); }, dir.filePath("pages.pdf"));
    EXPECT_FALSE(mail->isHidden());
    // click() runs the connected slots before it returns, so the results can be checked at once.
    mail->click();
    ASSERT_EQ(handed, QStringList {dir.filePath("pages.pdf")});
    EXPECT_TRUE(error.isEmpty());
    const QString text = pdfText(handed.front());
    EXPECT_EQ(text.count(u'\f'), 2);
    for (const char* line : {"row 1\n", "row 9", "1 of 2", "2 of 2"})
        EXPECT_TRUE(text.contains(QLatin1String(line))) << line;

    // A PDF that cannot be written is reported, and nothing is mailed.
    window.setMail([&](const QString& path) { handed.append(path); }, QStringLiteral("/nonexistent/dir/pages.pdf"));
    mail->click();
    // Still one entry, from the first click: the failed write must stop before the hook is called.
    EXPECT_EQ(handed.size(), 1);
    EXPECT_TRUE(error.contains("/nonexistent/dir/pages.pdf")) << error.toStdString();

    window.setMail({}, {});
    EXPECT_TRUE(mail->isHidden());
}
