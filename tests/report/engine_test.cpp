/*
 * Runs the report engine from layout to finished pages and compares the text, position and style
 * of what was placed there. A test takes a layout from XML or the list builder, binds named row
 * sources and variables, and calls prepare(), whose result it searches by page. Sources and
 * variables have to be in place before prepare(), since that is when expressions are evaluated.
 * The layouts are small, with sizes in millimetres, so that page breaks and totals can be worked
 * out by hand.
 */
#include "report/list_builder.h"
#include "report/prepared.h"
#include "report_fixtures.h"

using namespace kovra::report;
using namespace kovra::report::testing;

namespace {

// The order of the groupBy calls sets the nesting: gr is the outer group and sint the inner one.
// The last argument of the amount column asks for its totals, which then appear at both levels and
// at the end of the list.
Layout ledgerList()
{
    return ListReportBuilder(QStringLiteral("Бруто биланс"), "rows")
        .subtitle(QStringLiteral("Период: [period]"))
        .column({"konto", QStringLiteral("Конто"), 25})
        .column({"ime", QStringLiteral("Име на конто"), 80})
        .column({"iznos", QStringLiteral("Износ"), 35, "#,##0.00", true})
        .groupBy("gr", QStringLiteral("Класа [rows.\"gr\"]"))
        .groupBy("sint", QStringLiteral("Синтетика [rows.\"sint\"]"))
        .build();
}

// A page of 100 mm with 10 mm margins and a 10 mm footer leaves 70 mm for rows.
const char* kSmallPages = R"(
<report name="pages">
  <page size="custom" width="100" height="100" margins="10,10,10,10"/>
  <data dataset="rows">
    <band name="Row" height="10"><text name="N" width="50" height="10">row [rows."n"]</text></band>
  </data>
  <pageFooter height="10">
    <text name="PageNo" width="80" height="10" align="right">[PAGE#] of [TOTALPAGES#]</text>
  </pageFooter>
</report>)";

// Rows hold 1 to count in the field n, so a row's text tells its place and sums are easy to check.
// A count of 0 gives a source that has its field but no rows.
std::shared_ptr<MemorySource> numbered(int count)
{
    auto rows = std::make_shared<MemorySource>(QStringList {"n"});
    for (int i = 1; i <= count; ++i)
        rows->appendRow({i});
    return rows;
}

} // namespace

TEST(ReportEngine, ListWithTwoGroupLevelsGivesGroupAndGrandTotals)
{
    Report report(ledgerList());
    report.bind("rows", ledgerRows());
    // Fills [period] in the subtitle. A name left unset makes prepare() throw.
    report.setVariable("period", QStringLiteral("01-01-2024 31-12-2024"));
    const PreparedReport prepared = report.prepare();

    ASSERT_EQ(prepared.pageCount(), 1);
    const QStringList lines = prepared.pageText(0);
    // Checks the order and not the whole text: lines may stand between those listed, as the name
    // of account 1001 does before 20,00. The inner total comes before the outer: 10 + 20 = 30,
    // with the 5 of the next synthetic account 35 for class 1, and with 7.50 for class 2 the grand
    // total is 42.50.
    EXPECT_TRUE(containsInOrder(lines, {
        QStringLiteral("Бруто биланс"), QStringLiteral("Период: 01-01-2024 31-12-2024"),
        QStringLiteral("Конто"), QStringLiteral("Име на конто"), QStringLiteral("Износ"),
        QStringLiteral("Класа 1"), QStringLiteral("Синтетика 100"),
        "1000", QStringLiteral("Каса Скопје"), "10,00", "1001", "20,00",
        QStringLiteral("Вкупно Синтетика 100"), "30,00",
        QStringLiteral("Синтетика 101"), "1010", "5,00",
        QStringLiteral("Вкупно Синтетика 101"), "5,00",
        QStringLiteral("Вкупно Класа 1"), "35,00",
        QStringLiteral("Класа 2"), QStringLiteral("Синтетика 200"), "2000", "7,50",
        QStringLiteral("Вкупно Синтетика 200"), "7,50", QStringLiteral("Вкупно Класа 2"), "7,50",
        QStringLiteral("Вкупно"), "42,50",
        QStringLiteral("Страна 1 од 1")}));
    // The total of a group is a number, kept for spreadsheets.
    const auto totals = prepared.find(0, "35,00");
    ASSERT_EQ(totals.size(), 1u);
    EXPECT_TRUE(totals[0]->hasNumber);
    EXPECT_DOUBLE_EQ(totals[0]->number, 35.0);
}

TEST(ReportEngine, PagesBreakWhereTheBodyIsFullAndNumberThemselves)
{
    struct Case { int rows; int pages; };
    // Seven rows of 10 mm fill the 70 mm. So 7 rows still fit on one page and the 8th opens a
    // second; 20 and 21 rows take three pages, and 22 take four. Without rows there is still one
    // page, which carries the footer.
    for (const Case c : {Case {0, 1}, Case {7, 1}, Case {8, 2}, Case {20, 3}, Case {21, 3}, Case {22, 4}}) {
        Report report(Layout::fromXml(kSmallPages));
        report.bind("rows", numbered(c.rows));
        const PreparedReport prepared = report.prepare();
        ASSERT_EQ(prepared.pageCount(), c.pages) << c.rows << " rows";
        for (int p = 0; p < prepared.pageCount(); ++p) {
            const auto footer = prepared.find(p, " of ");
            ASSERT_EQ(footer.size(), 1u);
            // The total number of pages is known only after the last row is placed, yet page 1
            // must already show it.
            EXPECT_EQ(prepared.pages[size_t(p)].textOf(*footer[0]), QStringLiteral("%1 of %2").arg(p + 1).arg(c.pages));
            // The footer keeps its place however few rows the page has: 100 mm less the bottom
            // margin of 10 and its own height of 10 puts its top at 80.
            EXPECT_NEAR(footer[0]->rect().top(), 80.0, 1e-4);
        }
        if (c.rows >= 8) {
            // There is no header, so index 6 is the seventh row, the last on the page, and the
            // next page opens with row 8.
            EXPECT_EQ(prepared.pageText(0).at(6), "row 7");
            EXPECT_EQ(prepared.pageText(1).at(0), "row 8");
        }
    }
}

TEST(ReportEngine, PageTotalsInTheHeaderMatchTheFooter)
{
    // 80 mm between header and footer: 8 rows a page.
    const char* xml = R"(
<report>
  <page size="custom" width="100" height="120" margins="10,10,10,10"/>
  <pageHeader height="10"><text width="80" height="10">top [SUM(rows."n")] / [COUNT()]</text></pageHeader>
  <data dataset="rows">
    <band height="10"><text width="50" height="10">row [rows."n"]</text></band>
  </data>
  <pageFooter height="10"><text width="80" height="10">bottom [SUM(rows."n")] / [COUNT()]</text></pageFooter>
</report>)";
    struct Case { int rows; QStringList totals; };
    // Totals here are per page and do not run on. With 19 rows, page 1 holds 1 to 8 with the sum
    // 36, page 2 holds 9 to 16 with 100, and page 3 holds 17 to 19 with 54. The header prints
    // above the rows it sums, so it must come out the same as the footer, which follows them.
    const Case cases[] = {
        {0, {"0 / 0"}},
        {3, {"6 / 3"}},
        {19, {"36 / 8", "100 / 8", "54 / 3"}},
    };
    for (const Case& c : cases) {
        Report report(Layout::fromXml(xml));
        report.bind("rows", numbered(c.rows));
        const PreparedReport prepared = report.prepare();
        ASSERT_EQ(prepared.pageCount(), c.totals.size()) << c.rows << " rows";
        for (int p = 0; p < prepared.pageCount(); ++p) {
            const QStringList lines = prepared.pageText(p);
            // front() and back() are the header and footer lines; the page without rows has
            // nothing between them.
            EXPECT_EQ(lines.front(), "top " + c.totals[p]) << c.rows << " rows, page " << p + 1;
            EXPECT_EQ(lines.back(), "bottom " + c.totals[p]) << c.rows << " rows, page " << p + 1;
        }
    }
}

TEST(ReportEngine, GroupTotalsInTheHeaderRunningTotalsAndCounts)
{
    const char* xml = R"(
<report>
  <data dataset="rows">
    <group condition='rows."gr"'>
      <header height="5"><text width="100" height="5">[rows."gr"]: [COUNT()] rows, [SUM(rows."iznos")] max [MAX(rows."iznos")]</text></header>
      <footer height="5"><text width="100" height="5">avg [AVG(rows."iznos")] min [MIN(rows."iznos")]</text></footer>
    </group>
    <band height="5"><text width="100" height="5">[LINE#] [rows."konto"] run [SUM(rows."iznos")] in group [SUM(rows."iznos", '', 'group')]</text></band>
  </data>
  <summary height="5"><text width="100" height="5">all [SUM(rows."iznos")] / [COUNT()]</text></summary>
</report>)";
    Report report(Layout::fromXml(xml));
    report.bind("rows", ledgerRows());
    const QStringList lines = report.prepare().pageText(0);
    // The header already knows the whole group: 3 rows, 35, largest 20. In the rows, the plain sum
    // runs on across groups, from 35 to 42.5, while the one marked 'group' starts again at 7.5, as
    // does the line number at 1. The average is 35 / 3. Without a format, numbers print with a
    // decimal comma and as many digits as they have.
    EXPECT_EQ(lines, (QStringList {
        "1: 3 rows, 35 max 20", "1 1000 run 10 in group 10", "2 1001 run 30 in group 30", "3 1010 run 35 in group 35",
        "avg 11,6666666666667 min 5",
        "2: 1 rows, 7,5 max 7,5", "1 2000 run 42,5 in group 7,5", "avg 7,5 min 7,5",
        "all 42,5 / 4"}));
}

TEST(ReportEngine, RunningTotalStartsAgainWithTheNamedGroup)
{
    // Class, then synthetic account: the total runs through the synthetic
    // groups of a class and starts again with the next class.
    const char* xml = R"(
<report>
  <data dataset="rows">
    <group name="Klasa" condition='rows."gr"'/>
    <group name="Sint" condition='rows."sint"'/>
    <band name="Row" height="5"><text width="100" height="5">[rows."konto"] [SUM(rows."iznos", 'Row', 'Klasa')]</text></band>
  </data>
</report>)";
    Report report(Layout::fromXml(xml));
    report.bind("rows", ledgerRows());
    // Account 1010 opens a new synthetic group but the same class, so its total goes on from 30 to
    // 35. Account 2000 opens class 2 and starts at 7.5.
    EXPECT_EQ(report.prepare().pageText(0), (QStringList {"1000 10", "1001 30", "1010 35", "2000 7,5"}));

    // The layout itself is accepted with a group name it does not contain; the name is looked up
    // in prepare(), so the error is expected there.
    Report unknown(Layout::fromXml(QByteArray(xml).replace("'Klasa'", "'Nema'")));
    unknown.bind("rows", ledgerRows());
    EXPECT_THROW(unknown.prepare(), ReportError);
}

TEST(ReportEngine, DetailRowsFollowTheirMaster)
{
    const char* xml = R"(
<report>
  <data dataset="orders">
    <band height="5"><text width="100" height="5">Order [orders."no"] ([SUM(lines."amt")])</text></band>
    <detail dataset="lines" masterKey="id" detailKey="order_id">
      <header height="5"><text width="100" height="5">  items:</text></header>
      <band height="5"><text width="100" height="5">  [lines."item"] [lines."amt"]</text></band>
      <footer height="5"><text width="100" height="5">  subtotal [SUM(lines."amt")]</text></footer>
    </detail>
  </data>
</report>)";
    // Both sources are locals bound by address, so they have to live until prepare() is done.
    MemorySource orders({"id", "no"});
    orders.appendRow({1, "A-1"});
    orders.appendRow({2, "A-2"});
    orders.appendRow({3, "A-3"});
    MemorySource lines({"order_id", "item", "amt"});
    // Lines stand out of step with the orders, the one for order 3 first. They must be matched by
    // key for each order; reading both sources side by side would lose lines.
    lines.appendRow({3, QStringLiteral("шраф"), 4});
    lines.appendRow({1, QStringLiteral("вијак"), 2});
    lines.appendRow({1, QStringLiteral("навртка"), 3});
    Report report(Layout::fromXml(xml));
    report.bind("orders", &orders);
    report.bind("lines", &lines);
    // The order's own band prints the sum of its lines before they appear: 2 + 3 = 5 for A-1. A-2
    // has no lines, so its sum is 0 and the detail's header and footer are left out with them.
    EXPECT_EQ(report.prepare().pageText(0), (QStringList {
        "Order A-1 (5)", "  items:", QStringLiteral("  вијак 2"), QStringLiteral("  навртка 3"), "  subtotal 5",
        "Order A-2 (0)",
        "Order A-3 (4)", "  items:", QStringLiteral("  шраф 4"), "  subtotal 4"}));
}

TEST(ReportEngine, HiddenBandsAndObjectsStayHidden)
{
    const char* xml = R"(
<report>
  <title height="5" hide="1 = 1"><text width="50" height="5">TITLE</text></title>
  <data dataset="rows">
    <band height="5" hide='rows."iznos" = 5'>
      <text width="50" height="5">[rows."konto"]</text>
      <text left="50" width="50" height="5" hide='rows."gr" = &apos;2&apos;'>class one</text>
      <child height="5" hide='rows."konto" = &apos;1000&apos;'><text width="50" height="5">child of [rows."konto"]</text></child>
    </band>
  </data>
  <summary height="5"><text width="50" height="5">[COUNT()] shown, [SUM(rows."iznos")]</text>
    <text left="50" width="50" height="5" visible="0">never</text></summary>
  <pageFooter height="5" visible="0"><text width="50" height="5">FOOTER</text></pageFooter>
</report>)";
    Report report(Layout::fromXml(xml));
    report.bind("rows", ledgerRows());
    // Account 1010 has the amount 5, so its band is hidden, and with it its child and its share of
    // the summary: three rows and 42.5 - 5 = 37.5. Hiding one part leaves the rest: 1000 loses its
    // child but keeps its text, and 2000 loses "class one" but keeps its child.
    EXPECT_EQ(report.prepare().pageText(0), (QStringList {
        "1000", "class one", "1001", "class one", "child of 1001", "2000", "child of 2000", "3 shown, 37,5"}));
}

TEST(ReportEngine, HighlightsFormatsTranslationAndRichText)
{
    const char* xml = R"(
<report>
  <data dataset="rows">
    <band height="5">
      <text name="Amount" width="30" height="5" format="%2.2n">[rows."iznos"]
        <highlight condition='rows."iznos" &gt; 15' color="#c00000" bold="1"/></text>
      <text name="Label" left="30" width="40" height="5">Износ</text>
      <text name="Rich" left="70" width="40" height="5" rich="1">H<sub>2</sub>O &amp; <b>[rows."konto"]</b></text>
    </band>
  </data>
</report>)";
    Report report(Layout::fromXml(xml));
    report.bind("rows", ledgerRows());
    // The translator is asked with an object's name and text, and what it returns is printed.
    // Returning the text as it came leaves the other objects as they are.
    report.setTranslator([](const QString& name, const QString& text) {
        return name == u"Label" ? QStringLiteral("Amount") : text;
    });
    const PreparedReport prepared = report.prepare();
    const auto plain = prepared.find(0, "10,00");
    ASSERT_EQ(plain.size(), 1u);
    // 10 is below the highlight's limit of 15 and keeps the plain style; of the four amounts, 20
    // alone passes it and turns red and bold.
    EXPECT_EQ(prepared.styleOf(*plain[0]).color, QColor(Qt::black).rgba());
    const auto high = prepared.find(0, "20,00");
    ASSERT_EQ(high.size(), 1u);
    EXPECT_EQ(prepared.styleOf(*high[0]).color, QColor("#c00000").rgba());
    EXPECT_TRUE(prepared.fonts[size_t(prepared.styleOf(*high[0]).font)].bold);
    // One translated label for each of the four rows. The object named Amount does not count,
    // since the search goes by printed text.
    EXPECT_EQ(prepared.find(0, "Amount").size(), 4u);
    EXPECT_TRUE(prepared.find(0, QStringLiteral("Износ")).empty());
    const auto rich = prepared.find(0, "<sub>2</sub>");
    ASSERT_EQ(rich.size(), 4u);
    EXPECT_EQ(rich[0]->kind, PreparedItem::Kind::RichText);
    // The item keeps its markup with the expression filled in, whereas pageText gives the same
    // item as plain text, tags and entities resolved.
    EXPECT_EQ(prepared.pages[0].textOf(*rich[0]), QStringLiteral("H<sub>2</sub>O &amp; <b>1000</b>"));
    EXPECT_TRUE(prepared.pageText(0).contains("H2O & 1000"));
}

TEST(ReportEngine, AutoHeightGrowsTheBandAndGroupsCanStartPages)
{
    const char* xml = R"(
<report>
  <page size="A5" orientation="landscape"/>
  <data dataset="rows">
    <group condition='rows."gr"' newPage="1"><header height="5"><text width="50" height="5">class [rows."gr"]</text></header></group>
    <band height="5">
      <text width="20" height="5" wrap="1" autoHeight="1">[rows."ime"] [rows."ime"] [rows."ime"]</text>
      <text left="20" width="20" height="5" frame="all" stretch="1">[rows."konto"]</text>
    </band>
  </data>
</report>)";
    Report report(Layout::fromXml(xml));
    report.bind("rows", ledgerRows());
    const PreparedReport prepared = report.prepare();
    // Two classes make two pages: newPage does not put a blank page before the first group.
    ASSERT_EQ(prepared.pageCount(), 2);
    EXPECT_EQ(prepared.pages[0].size, QSizeF(210, 148));
    EXPECT_EQ(prepared.pageText(1).front(), "class 2");
    const auto cell = prepared.find(0, "1000");
    ASSERT_EQ(cell.size(), 1u);
    EXPECT_GT(cell[0]->rect().height(), 10.0); // stretched to the wrapped text beside it
    const auto next = prepared.find(0, "1001");
    ASSERT_EQ(next.size(), 1u);
    // The next row starts where the stretched cell ends, so the whole band grew and pushed the
    // rows below it down. The name is printed three times in a column of 20 mm to force the
    // wrapping.
    EXPECT_NEAR(next[0]->rect().top(), cell[0]->rect().bottom(), 1e-4);
}

TEST(ReportEngine, BarcodeObjectsRenderImages)
{
    const char* xml = R"(
<report>
  <title height="30">
    <barcode name="Code" width="60" height="15" type="ean13">[code]</barcode>
    <barcode name="Bad" top="15" width="60" height="15" type="ean13">not digits</barcode>
  </title>
</report>)";
    Report report(Layout::fromXml(xml));
    // Twelve digits, without the check digit that completes an EAN-13 code, are enough for an
    // image.
    report.setVariable("code", "590123412345");
    const PreparedReport prepared = report.prepare();
    const auto& items = prepared.pages[0].items;
    // Items follow the order of the layout, so 0 is the good code and 1 the bad one. An image item
    // holds just a reference, through which the picture is found in prepared.images.
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].kind, PreparedItem::Kind::Image);
    EXPECT_FALSE(prepared.images.at(items[0].ref).isNull());
    EXPECT_GT(prepared.images.at(items[0].ref).width(), 50);
    // Bad data prints the reason instead of stopping the report.
    EXPECT_EQ(items[1].kind, PreparedItem::Kind::Text);
    EXPECT_FALSE(prepared.pages[0].textOf(items[1]).isEmpty());
    EXPECT_EQ(prepared.styleOf(items[1]).color, QColor(Qt::red).rgba());
}

TEST(ReportEngine, ColumnsLayRowsSideBySideAndBreakPagesByLine)
{
    // Three labels of 30 x 20 mm to a line on a page with room for two
    // lines; hidden rows take no place.
    const char* xml = R"(
<report>
  <page size="custom" width="120" height="60" margins="5,5,5,5"/>
  <data dataset="rows" columns="3" columnWidth="35">
    <band height="20" hide='rows."n" mod 4 = 0'>
      <text name="N" width="30" height="20">label [rows."n"] [LINE#]</text>
    </band>
  </data>
</report>)";
    Report report(Layout::fromXml(xml));
    // Of 9 rows, 4 and 8 are hidden by n mod 4 = 0. Seven labels remain: three and three on the
    // first page and one on the second.
    report.bind("rows", numbered(9));
    const PreparedReport prepared = report.prepare();
    ASSERT_EQ(prepared.pageCount(), 2);
    struct Place { int page; const char* text; double x, y; };
    // A column starts every 35 mm from the left margin of 5, giving 5, 40 and 75, and a line every
    // 20 mm, giving 5 and 25. A third line would end at 65, beyond the page of 60. Label 5 moves
    // up to the place that label 4 would have had.
    const Place places[] = {
        {0, "label 1", 5, 5},  {0, "label 2", 40, 5},  {0, "label 3", 75, 5},
        {0, "label 5", 5, 25}, {0, "label 6", 40, 25}, {0, "label 7", 75, 25},
        {1, "label 9", 5, 5},
    };
    for (const Place& p : places) {
        // The text continues with the line number, so the added space closes the label's number
        // and leaves what follows open.
        const auto found = prepared.find(p.page, QLatin1String(p.text) + u' ');
        ASSERT_EQ(found.size(), 1u) << p.text;
        EXPECT_NEAR(found[0]->rect().left(), p.x, 1e-4) << p.text;
        EXPECT_NEAR(found[0]->rect().top(), p.y, 1e-4) << p.text;
    }
    EXPECT_TRUE(prepared.find(0, "label 4 ").empty());
    EXPECT_TRUE(prepared.find(1, "label 8 ").empty());
    EXPECT_EQ(prepared.pageText(1), QStringList {"label 9 7"});   // hidden rows are no rows

    // Without a width the content width is shared out.
    Layout shared = Layout::fromXml(QByteArray(xml).replace(R"(columnWidth="35")", ""));
    Report even(std::move(shared));
    even.bind("rows", numbered(2));
    const PreparedReport two = even.prepare();
    // The page of 120 less two margins of 5 leaves 110, so a column is 36.67 wide and the second
    // label starts at 41.67.
    EXPECT_NEAR(two.find(0, "label 2 ")[0]->rect().left(), 5 + 110.0 / 3, 1e-4);
}

TEST(ReportEngine, LayoutAndNameErrorsSayWhere)
{
    struct Case { const char* xml; const char* message; };
    // The first two cases differ in the line break before the title, which moves the reported line
    // from 1 to 2. The messages are fragments, matched anywhere in the text, so the wording around
    // them may change. Cases about names and expressions come from layouts that are well formed.
    const Case cases[] = {
        {"<report><data dataset=\"rows\"></data></report>", "layout:1: <data> needs a <band>"},
        {"<report>\n<title height=\"x\"/></report>", "layout:2: attribute height is not a number"},
        {"<report><title><text>[rows.\"none\"]</text></title></report>", "has no field \"none\""},
        {"<report><title><text>[nobody.\"x\"]</text></title></report>", "no dataset named \"nobody\""},
        {"<report><title><text>[Foo(1)]</text></title></report>", "unknown function Foo"},
        {"<report><title><text>[1 +]</text></title></report>", "value expected"},
        {"<report><title><text>[unset]</text></title></report>", "unknown name \"unset\""},
        {"<report><title><barcode type=\"qr\">x</barcode></title></report>", "barcode type must be"},
        {"<report><title>", "layout:1:"},
        {"<report><data dataset=\"rows\" columns=\"0\"><band/></data></report>", "columns must be a whole number"},
        {"<report><data dataset=\"rows\" columns=\"2\"><group condition=\"1\"/><band/></data></report>",
         "a <data> with columns takes no groups"},
    };
    for (const Case& c : cases) {
        // Reading, binding and preparing share one try block, as a case may fail in the layout's
        // reader or only when an expression is evaluated. An exception of another type is not
        // caught and fails the test.
        try {
            Report report(Layout::fromXml(c.xml));
            report.bind("rows", ledgerRows());
            report.prepare();
            // Reached when nothing was thrown; without it a layout wrongly accepted would pass
            // unnoticed.
            ADD_FAILURE() << c.xml << " was accepted";
        } catch (const ReportError& e) {
            EXPECT_TRUE(e.message().contains(QLatin1String(c.message))) << e.message().toStdString();
        }
    }
}
