/*
 * Checks that laying out a report page by page gives the same result as preparing it whole, first
 * in memory and then as PDF files. Two builders supply reports that differ in whether a page needs
 * figures known later, such as the page count or a page's sum. The PDFs are read back through the
 * external pdftotext program and compared page by page. The last test stops or breaks an export
 * and looks at what remains in the directory.
 */
#include "report/exports.h"
#include "report/list_builder.h"
#include "report_fixtures.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

using namespace kovra::report;
using namespace kovra::report::testing;

namespace {

// Five rows to a page, each with its own barcode; the page header shows the
// page's total before its rows and the footer "N of M", so the layout is
// laid out twice.
Report codedPages(int rowCount)
{
    // Of the height of 100, margins take 20, the page header 8 and the footer 10. The remaining 62
    // hold five rows of 12, so 23 rows make five pages, the last with three rows.
    Report report(Layout::fromXml(R"(
<report name="stream">
  <page size="custom" width="100" height="100" margins="10,10,10,10"/>
  <pageHeader height="8"><text name="PageSum" width="80" height="8">page sum [SUM(rows."n")]</text></pageHeader>
  <data dataset="rows">
    <band name="Row" height="12">
      <text name="N" width="30" height="12">row [rows."n"]</text>
      <barcode name="Code" left="30" width="40" height="12" type="code128">N[rows."n"]</barcode>
    </band>
  </data>
  <pageFooter height="10"><text name="PageNo" width="80" height="10" align="right">[PAGE#] of [TOTALPAGES#]</text></pageFooter>
</report>)"));
    auto rows = std::make_shared<MemorySource>(QStringList {"n"});
    for (int i = 1; i <= rowCount; ++i)
        rows->appendRow({i});
    report.bind("rows", rows);
    return report;
}

// A list over many pages, with or without "page N of M" at the foot.
Report longList(int rowCount, bool pageOfPages)
{
    Layout layout = ListReportBuilder(QStringLiteral("Картица"), "rows")
                        .column({"konto", QStringLiteral("Конто"), 25})
                        .column({"ime", QStringLiteral("Опис"), 80})
                        .column({"iznos", QStringLiteral("Износ"), 35, "#,##0.00", true})
                        .groupBy("gr", QStringLiteral("Класа [rows.\"gr\"]"))
                        .build();
    // The token is replaced in the layout before it moves into the report. The footer keeps its
    // objects, so the two variants differ in the need for a total and not in their structure.
    if (!pageOfPages)
        for (ReportObject& o : layout.pageFooter->objects)
            o.text.replace(QStringLiteral("[TOTALPAGES#]"), QStringLiteral("?"));
    Report report(std::move(layout));
    auto rows = std::make_shared<MemorySource>(QStringList {"gr", "konto", "ime", "iznos"});
    // Integer division starts a new gr after 150 rows: 400 rows give classes 1 and 2 with 150 each
    // and class 3 with 100, already in group order.
    for (int i = 0; i < rowCount; ++i)
        rows->appendRow({QString::number(1 + i / 150), QString::number(1000 + i), QStringLiteral("Ставка %1").arg(i), 1.25 * i});
    report.bind("rows", rows);
    return report;
}

// The text of each page of a PDF.
QStringList pdfPages(const QString& path)
{
    QProcess pdftotext;
    // The final "-" sends the text to standard output, and -layout keeps the arrangement of the
    // page, so shifted columns show up in the comparison too.
    pdftotext.start("pdftotext", {"-layout", path, "-"});
    // Also false when the program could not be started, so a machine without pdftotext yields an
    // empty list and the page counts fail to match.
    if (!pdftotext.waitForFinished(30000))
        return {};
    // pdftotext ends each page with a form feed, the last one included, so three pages split into
    // four parts. The empty tail is dropped below.
    QStringList pages = QString::fromUtf8(pdftotext.readAllStandardOutput()).split(u'\f');
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty())
        pages.removeLast();
    return pages;
}

QStringList filesIn(const QTemporaryDir& dir)
{
    // Hidden and system entries are listed so that a temporary file left under a dotted name is
    // noticed. The names come back sorted, which the comparisons with fixed lists rely on.
    return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System);
}

} // namespace

TEST(ReportStream, PagesLaidOutOneByOneAreThePreparedPages)
{
    const Report report = codedPages(23);
    const PreparedReport prepared = report.prepare();
    ASSERT_EQ(prepared.pageCount(), 5);

    int seen = 0;
    // The sink gets the tables that the page's items refer to, the page itself, its number from 1
    // and the total. Its return value decides whether the layout goes on.
    const bool complete = report.layOut([&](const PreparedReport& tables, const PreparedPage& page, int pageNo, int pageCount) {
        EXPECT_EQ(pageNo, seen + 1);
        EXPECT_EQ(pageCount, 5);
        const PreparedPage& expected = prepared.pages.at(size_t(seen));
        EXPECT_EQ(page.size, expected.size);
        EXPECT_EQ(page.text, expected.text);
        EXPECT_EQ(page.items.size(), expected.items.size());
        // The size check above does not end the test, so the shorter length bounds the loop.
        for (size_t i = 0; i < std::min(page.items.size(), expected.items.size()); ++i) {
            const PreparedItem& a = page.items[i];
            const PreparedItem& b = expected.items[i];
            EXPECT_EQ(a.kind, b.kind);
            EXPECT_EQ(a.rect(), b.rect());
            EXPECT_EQ(page.textOf(a).toString(), expected.textOf(b).toString());
            // Styles, fonts and images are looked up in each side's own tables. The image
            // references may differ, because the streamed table does not keep the pictures of
            // earlier pages.
            EXPECT_EQ(tables.styleOf(a), prepared.styleOf(b));
            EXPECT_EQ(tables.fonts.at(size_t(tables.styleOf(a).font)), prepared.fonts.at(size_t(prepared.styleOf(b).font)));
            if (a.kind == PreparedItem::Kind::Image)
                EXPECT_EQ(tables.images.at(a.ref), prepared.images.at(b.ref));
        }
        // The image table holds this page's barcodes, not those of the pages before.
        EXPECT_LE(tables.images.size(), 5u);
        ++seen;
        return true;
    });
    EXPECT_TRUE(complete);
    EXPECT_EQ(seen, 5);
    // The sum stands above the rows it adds up: 1 to 5 give 15 on the first page, and 21 + 22 + 23
    // give 66 on the last.
    EXPECT_TRUE(containsInOrder(prepared.pageText(0), {"page sum 15", "row 1", "row 5", "1 of 5"}));
    EXPECT_TRUE(containsInOrder(prepared.pageText(4), {"page sum 66", "row 21", "row 23", "5 of 5"}));

    int calls = 0;
    EXPECT_FALSE(report.layOut([&](const PreparedReport&, const PreparedPage&, int pageNo, int) {
        ++calls;
        // Page 1 is accepted and page 2 refused, so the sink runs twice and layOut returns false.
        return pageNo < 2;
    }));
    EXPECT_EQ(calls, 2) << "the layout stops at the page the sink refused";
}

TEST(ReportStream, StreamedPdfHasThePagesAndTextOfThePreparedOne)
{
    struct Case {
        const char* name;
        Report report;
        // -1 stands for the page count of the prepared report, filled in below; 0 is what progress
        // hears when no total is counted.
        int expectedTotal;  // what progress hears as the page count
        const char* pageOf; // the footer's "page N of M", when it has one
    };
    Case cases[] = {
        {"page N of M: counted first", longList(400, true), -1, "Страна %1 од %2"},
        {"no page count: one pass", longList(400, false), 0, nullptr},
        {"page totals at the top", codedPages(23), 5, "%1 of %2"},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh directory for each case, so the listing below shows the files of this case
        // alone.
        QTemporaryDir dir;
        const PreparedReport prepared = c.report.prepare();
        exportPdf(prepared, dir.filePath("prepared.pdf"));
        std::vector<std::pair<int, int>> progress;
        ASSERT_TRUE(exportPdf(c.report, dir.filePath("streamed.pdf"), [&](int done, int total) {
            progress.emplace_back(done, total);
            return true;
        }));
        EXPECT_EQ(filesIn(dir), (QStringList {"prepared.pdf", "streamed.pdf"}));

        const QStringList before = pdfPages(dir.filePath("prepared.pdf"));
        const QStringList after = pdfPages(dir.filePath("streamed.pdf"));
        ASSERT_GT(prepared.pageCount(), 1);
        EXPECT_EQ(before.size(), prepared.pageCount());
        EXPECT_EQ(after.size(), prepared.pageCount());
        for (int p = 0; p < std::min(before.size(), after.size()); ++p)
            EXPECT_EQ(after[p], before[p]) << "page " << p + 1;
        if (c.pageOf && !after.isEmpty()) {
            // The Cyrillic pattern is stored as UTF-8 bytes and must be decoded before arg() fills
            // in page and total.
            const QString pageOf = QString::fromUtf8(c.pageOf);
            EXPECT_TRUE(after.front().contains(pageOf.arg(1).arg(after.size()))) << after.front().toStdString();
            EXPECT_TRUE(after.back().contains(pageOf.arg(after.size()).arg(after.size()))) << after.back().toStdString();
        }

        const int total = c.expectedTotal < 0 ? prepared.pageCount() : c.expectedTotal;
        // Progress is heard once per page with a rising number: the 23-row case gives (1, 5) up to
        // (5, 5).
        ASSERT_EQ(int(progress.size()), prepared.pageCount());
        for (size_t i = 0; i < progress.size(); ++i)
            EXPECT_EQ(progress[i], std::make_pair(int(i) + 1, total));
    }
}

TEST(ReportStream, CancelledOrFailedExportLeavesNoFileAndKeepsTheOldOne)
{
    // The layout itself loads, but its text names a column that ledgerRows does not have. The
    // error is therefore expected from the export, not from building the report.
    Report broken(Layout::fromXml(R"(
<report name="broken">
  <data dataset="rows"><band height="5"><text width="50" height="5">[rows."missing"]</text></band></data>
</report>)"));
    broken.bind("rows", ledgerRows());
    const Report list = longList(400, true);

    for (const bool existing : {false, true}) {
        SCOPED_TRACE(existing ? "over an existing file" : "a new file");
        QTemporaryDir dir;
        const QString path = dir.filePath("out.pdf");
        // The block closes the file, and so flushes its content, before an export touches the same
        // path.
        if (existing) {
            QFile old(path);
            ASSERT_TRUE(old.open(QIODevice::WriteOnly));
            old.write("the earlier export");
        }
        const QStringList expected = existing ? QStringList {"out.pdf"} : QStringList {};

        int pages = 0;
        EXPECT_FALSE(exportPdf(list, path, [&](int done, int) {
            pages = done;
            // Pages 1 and 2 are accepted and the third is refused, which leaves pages at 3.
            return done < 3;
        }));
        EXPECT_EQ(pages, 3);
        EXPECT_EQ(filesIn(dir), expected) << "cancelled";

        // Runs in the same directory after the cancelled export; the listing is checked after
        // each, so a leftover can be traced to the export that made it.
        EXPECT_THROW(exportPdf(broken, path), ReportError);
        EXPECT_EQ(filesIn(dir), expected) << "failed";

        // The listing cannot tell an untouched file from a rewritten one, so the content is
        // compared as well.
        if (existing) {
            QFile old(path);
            ASSERT_TRUE(old.open(QIODevice::ReadOnly));
            EXPECT_EQ(old.readAll(), QByteArray("the earlier export"));
        }
    }
}
