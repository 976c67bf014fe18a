/*
 * Runs the sample invoice layout from its XML file to prepared pages and checks the text printed
 * on them. One test uses three lines that must fit on a single page and compares amounts, the
 * other uses ninety to force page breaks and checks what repeats. Both read the layout through
 * samplePath and so depend on its environment variable.
 */
#include "report/exports.h"
#include "report_fixtures.h"

#include <QProcess>
#include <QTemporaryDir>

using namespace kovra::report;
using namespace kovra::report::testing;

TEST(ReportSamples, InvoiceLayoutFillsLinesSerialsAndTotals)
{
    Report report = Report::fromFile(samplePath("invoice.xml"));
    InvoiceData data(3);
    // The ampersand has to reach the page unchanged, as the expected text below repeats it.
    data.bind(report, QStringLiteral("Ослободено од ДДВ по член 24 & 25"));
    const PreparedReport prepared = report.prepare();
    ASSERT_EQ(prepared.pageCount(), 1);
    // Lines: 1 x 1000, 2 x 2012.5, 3 x 3025 at 18%: base 14100, VAT 2538.
    EXPECT_TRUE(containsInOrder(prepared.pageText(0), {
        QStringLiteral("Ковра Трговија ДООЕЛ"), QStringLiteral("Фактура бр. 0125/24"), QStringLiteral("Прилеп Маркет ДОО"),
        QStringLiteral("Дата: 07.03.2024"), QStringLiteral("Валута: 06.04.2024 (30 денови)"),
        QStringLiteral("Рб"), QStringLiteral("Вредност со ДДВ"),
        "1.", "A0100", "1.180,00", QStringLiteral("сериски број: SN-884120"), QStringLiteral("сериски број: SN-884121"),
        "2.", "A0101", "4.749,50", "3.", "A0102", "10.708,50",
        QStringLiteral("Напомена: Ослободено од ДДВ по член 24 & 25"), "16.638,00", "14.100,00", "2.538,00",
        QStringLiteral("Вкупно за плаќање:"), "16.638,00", QStringLiteral("1 од 1")}));
    const auto& items = prepared.pages[0].items;
    // An image item holds just a reference into the report's image table, so the entry is looked
    // up too: a null picture does not count.
    const auto images = std::count_if(items.begin(), items.end(), [&](const PreparedItem& i) {
        return i.kind == PreparedItem::Kind::Image && !prepared.images.at(i.ref).isNull();
    });
    EXPECT_EQ(images, 1) << "the barcode of the number";
}

TEST(ReportSamples, LongInvoiceRepeatsColumnTitlesAndCountsPages)
{
    Report report = Report::fromFile(samplePath("invoice.xml"));
    InvoiceData data(90);
    // No note is passed here: one containing " од " would also match the footer search below.
    data.bind(report);
    const PreparedReport prepared = report.prepare();
    ASSERT_GE(prepared.pageCount(), 2);
    for (int p = 0; p < prepared.pageCount(); ++p) {
        EXPECT_EQ(prepared.find(p, QStringLiteral("Артикал")).size(), 1u) << "page " << p + 1;
        // The footer is found by its middle word and then compared whole, so both the page number
        // and the total must be right.
        EXPECT_EQ(prepared.pages[size_t(p)].textOf(*prepared.find(p, QStringLiteral(" од ")).at(0)), QStringLiteral("%1 од %2").arg(p + 1).arg(prepared.pageCount()));
    }
    EXPECT_TRUE(prepared.find(0, QStringLiteral("Фактура бр.")).size() == 1);
    // Page index 1 exists because at least two pages were asserted above.
    EXPECT_TRUE(prepared.find(1, QStringLiteral("Фактура бр.")).empty()) << "the title prints once";
    EXPECT_EQ(prepared.find(prepared.pageCount() - 1, QStringLiteral("Вкупно за плаќање:")).size(), 1u);
}
