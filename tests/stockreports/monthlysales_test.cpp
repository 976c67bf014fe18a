// The monthly sales workbook: the periods, the ranked blocks, the size
// tally, the summary band, a second fill and a missing template.

#include "data/schema.h"
#include "goods/goods_fixture.h"
#include "office/sheet_reader.h"
#include "stockreports/monthlysales.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

namespace kovra::stockreports::testing {
namespace {

using core::Currency;

// Sets up warehouse P1, two item groups, one brand and a chart of two sizes, plus the job that the
// tests hand to the fill. Each test gets its own temporary output folder, so a workbook left by
// one test cannot be found by another.
class MonthlySalesTest : public goods::testing::GoodsTest {
protected:
    void SetUp() override
    {
        GoodsTest::SetUp();
        goodsOperator();
        warehouse(QStringLiteral("P1"));
        db().exec(data::Sql("insert into grupaproizv (knig, grupap, grp, grupa_opis, cgrp) values"
                            " (1, 1, 'GA', 'A', '1#1#GA'), (1, 1, 'GB', 'B', '1#1#GB')"));
        db().exec(data::Sql("insert into brendovi (knig, grupap, brend, ime_brend) values (1, 1, 'BR', 'Бренд')"));
        db().exec(data::Sql("insert into sizes1 (vidsize, descr) values ('KS', 'Конфекција')"));
        // The size quantities given to a document line follow this order: {2, 3} means 2 of S and
        // 3 of M.
        db().exec(data::Sql("insert into sizes2 (vidsize, isize, red) values ('KS', 'S', 1), ('KS', 'M', 2)"));
        job.mag = QStringLiteral("P1");
        job.magName = QStringLiteral("Продавница Центар");
        job.clientName = QStringLiteral("Клиент");
        job.year = 2025;
        job.month = 3;
        job.monthName = QStringLiteral("Март");
        job.templatePath = QDir(data::templatesDir()).filePath(QStringLiteral("Analiza na prodazba.xlsx"));
        job.outputFolder = out.path();
        job.eurRate = Currency::fromString(QStringLiteral("61.5"));
    }
    // Every item carries brand BR, so the brand block has a single row to check. An empty vidsize
    // gives the item no size chart. The cgrp text must match the key written in SetUp, because the
    // workbook shows the group's name and not its code.
    void part(const QString& itemno, const char* grp, const char* vidsize = "")
    {
        db().exec(data::Sql("insert into parts (knig, grupap, kn_pgr, itemno, citemno, opis_item, grp, cgrp, brend,"
                            " vidsize, activ) values (1, 1, '1#1', ?, ?, ?, ?, ?, 'BR', ?, 1)",
                            {itemno, QStringLiteral("1#1#") + itemno, itemno, QLatin1String(grp),
                             QStringLiteral("1#1#") + QLatin1String(grp), QLatin1String(vidsize)}));
    }
    // Items I01 .. I13 sold 1 .. 13 on 3 March; I13's amount 6,150.00.
    void thirteenItems()
    {
        static const char* const kols[] = {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12", "13"};
        QList<Line> lines;
        for (int i = 1; i <= 13; ++i) {
            // Padding to two digits makes 1 into I01 and 13 into I13.
            const QString itemno = QStringLiteral("I%1").arg(i, 2, 10, QLatin1Char('0'));
            part(itemno, "GA");
            lines.append({itemno, kols[i - 1], "0"});
        }
        document(QStringLiteral("P1"), QStringLiteral("isk"), 1, QDate(2025, 3, 3), lines);
        // Only I13's line is given an amount, so the brand's whole amount is 6150 while its
        // quantity is 1 + 2 + ... + 13 = 91.
        db().exec(data::Sql("update dok2 set iznos2=6150 where itemno='I13'"));
    }
    // Fills the workbook from the current job and opens it at sheet 3. That number is fixed here
    // and not taken from job.month, so a test for another month has to select its own sheet. It
    // can be called again after the data changes, and both calls must return the same path.
    office::SheetReader result()
    {
        MonthlySales sales(db(), session());
        const MonthlyResult r = fillMonthlyWorkbook(sales, job);
        // An empty message means success. These are expectations and not assertions, so after a
        // failed fill the helper still goes on to open the returned path.
        EXPECT_EQ(r.message, QString());
        EXPECT_EQ(r.path, monthlyWorkbookPath(job));
        office::SheetReader book = office::SheetReader::open(r.path);
        book.selectSheet(3);
        return book;
    }

    QTemporaryDir out;
    MonthlyJob job;
};

TEST_F(MonthlySalesTest, PeriodsOfAMonth)
{
    // 2024 is a leap year, so the 29th shows that the last days follow the calendar. The fourth
    // period takes whatever is left from the 23rd on, and the fifth covers the whole month again.
    const QList<SalesPeriod> feb = monthPeriods(2024, 2);
    ASSERT_EQ(feb.size(), 5);
    EXPECT_EQ(feb[2].d2, QDate(2024, 2, 22));
    EXPECT_EQ(feb[3].d1, QDate(2024, 2, 23));
    EXPECT_EQ(feb[3].d2, QDate(2024, 2, 29));
    EXPECT_EQ(feb[4].d1, QDate(2024, 2, 1));
    EXPECT_EQ(feb[4].d2, QDate(2024, 2, 29));
    // The blocks start 15 rows apart. The first entry stands one row below r0: week 1 with r0 = 5
    // fills rows 6 to 17, and week 2 with r0 = 20 begins at row 21.
    EXPECT_EQ((QList<int>{feb[0].r0, feb[1].r0, feb[2].r0, feb[3].r0, feb[4].r0}), (QList<int>{5, 20, 35, 50, 65}));
    // The client and warehouse names are written in lower-case Latin letters while the code P1
    // stays as it is. The name holds the year but not the month.
    EXPECT_EQ(QFileInfo(monthlyWorkbookPath(job)).fileName(),
              QStringLiteral("Analiza na prodazba 2025 klient P1 - prodavnica centar.xlsx"));
}

TEST_F(MonthlySalesTest, TwelveLargestItemsBrandsInEurosSummaryAndASecondFill)
{
    thirteenItems();
    office::SheetReader book = result();
    EXPECT_EQ(book.text(2, 10), QStringLiteral("Март, 2025"));
    EXPECT_EQ(book.text(2, 15), QStringLiteral("P1 - Продавница Центар"));
    // Week 1: the twelve largest of thirteen, largest first.
    EXPECT_EQ(book.text(6, 2), QStringLiteral("I13"));
    EXPECT_EQ(book.text(6, 3), QStringLiteral("A"));
    EXPECT_EQ(book.text(6, 4), QStringLiteral("13"));
    EXPECT_EQ(book.text(17, 2), QStringLiteral("I02"));
    // I01, with quantity 1, is the thirteenth and gets no row.
    EXPECT_TRUE(book.isEmpty(18, 2));
    // The brand: 91 pieces and 6,150.00 / 61.5 = 100 euros below.
    EXPECT_EQ(book.text(6, 5), QStringLiteral("Бренд"));
    // I01's piece is counted here although its row was dropped: 90 would mean that the brand was
    // summed from the twelve listed items only.
    EXPECT_EQ(book.text(6, 7), QStringLiteral("91"));
    // A brand takes two rows, the quantity above and the euros below it in the same column.
    EXPECT_DOUBLE_EQ(book.number(7, 7), 100.0);
    EXPECT_EQ(book.text(6, 11), QStringLiteral("A"));
    // Week 2 sold nothing.
    EXPECT_TRUE(book.isEmpty(21, 2));
    // March's band of the year sheet: the whole-month rows.
    book.selectSheet(13);
    // The year sheet keeps the 15-row step: 6 + 2 × 15 = 36 for the third month, and twelve rows
    // end at 47.
    EXPECT_EQ(book.text(36, 2), QStringLiteral("I13"));
    EXPECT_EQ(book.text(47, 2), QStringLiteral("I02"));
    EXPECT_DOUBLE_EQ(book.number(37, 7), 100.0);

    // Filled again with fewer items: no value of the first fill is left.
    db().exec(data::Sql("delete from dok2 where itemno not in ('I01','I02')"));
    // The second fill goes to the same path, where the first workbook already lies with twelve
    // filled rows.
    book = result();
    EXPECT_EQ(book.text(6, 2), QStringLiteral("I02"));
    EXPECT_EQ(book.text(7, 2), QStringLiteral("I01"));
    EXPECT_TRUE(book.isEmpty(8, 2));
    EXPECT_TRUE(book.isEmpty(17, 4));
    // The only amount went with I13's line, so the earlier 100 has to become 0.
    EXPECT_DOUBLE_EQ(book.number(7, 7), 0.0);
    book.selectSheet(13);
    // Row 38 is the third place in March's band, and only two items are left.
    EXPECT_TRUE(book.isEmpty(38, 2));
}

TEST_F(MonthlySalesTest, SizesPerNameAndGroup)
{
    part(QStringLiteral("SA"), "GA", "KS");
    part(QStringLiteral("SB"), "GB", "KS");
    // Chart XX has no rows in sizes2, so SX's 4 and 5 pieces must not show up in the tally.
    part(QStringLiteral("SX"), "GA", "XX");
    document(QStringLiteral("P1"), QStringLiteral("isk"), 1, QDate(2025, 3, 10),
             {{QStringLiteral("SA"), "5", "1", QStringLiteral("01"), {2, 3}},
              {QStringLiteral("SB"), "1", "1", QStringLiteral("01"), {0, 1}},
              {QStringLiteral("SX"), "9", "1", QStringLiteral("01"), {4, 5}}});
    MonthlySales sales(db(), session());
    QStringList tally;
    // Sizes of the same name stay apart when their groups differ, so M gives two entries. SB sold
    // 0 of S, and that gives no entry at all.
    for (const SizeTally& t : sales.sizes(QStringLiteral("P1"), QDate(2025, 3, 8), QDate(2025, 3, 14)))
        tally << QStringLiteral("%1/%2 %3").arg(t.isize, t.grupaopis).arg(t.kol);
    EXPECT_EQ(tally, (QStringList{"M/A 3", "S/A 2", "M/B 1"}));
    // In week 2's block: size, group, the quantity below.
    office::SheetReader book = result();
    EXPECT_EQ(book.text(21, 8), QStringLiteral("M"));
    EXPECT_EQ(book.text(21, 10), QStringLiteral("A"));
    EXPECT_EQ(book.text(22, 10), QStringLiteral("3"));
    // Each size entry takes two rows, so the three stand at 21, 23 and 25. M of group B is the
    // third, with its quantity in row 26.
    EXPECT_EQ(book.text(25, 8), QStringLiteral("M"));
    EXPECT_EQ(book.text(26, 10), QStringLiteral("1"));
}

TEST_F(MonthlySalesTest, NoMonthOrNoTemplateWritesNothing)
{
    MonthlySales sales(db(), session());
    job.month = 0;
    // A refusal comes back as a message in the result, not as an exception. The template is still
    // valid here, so the month alone causes it.
    EXPECT_EQ(fillMonthlyWorkbook(sales, job).message, QStringLiteral("Селектирај месец"));
    job.month = 3;
    // The path points into the temporary folder, where no file of that name exists.
    job.templatePath = QDir(out.path()).filePath(QStringLiteral("нема.xlsx"));
    EXPECT_EQ(fillMonthlyWorkbook(sales, job).message, QStringLiteral("Не постои модел ") + job.templatePath);
    EXPECT_FALSE(QFileInfo::exists(monthlyWorkbookPath(job)));
}

} // namespace
} // namespace kovra::stockreports::testing
