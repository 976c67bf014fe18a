// Declarations and labels of a receipt: how many of each a line gets and
// which price they show, the printed declarations, the label sheets (as
// PDF, with a barcode that carries the item's code), the declaration
// workbook from its template, and the storage positions spread to the
// other lines of an item without overwriting any.

#include "core/formats.h"
#include "core/paths.h"
#include "core/settings.h"
#include "goods/declarations/declarations.h"
#include "goods/goods_receipt_fixture.h"
#include "office/sheet_reader.h"
#include "report/barcode.h"
#include "report/exports.h"
#include "report/preview.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>

namespace kovra::goods::testing {
namespace {

using core::Currency;

// Values arrive as decimal text, so an amount such as 49.99 is never first rounded to a double.
Currency cur(const char* text) { return Currency::fromString(QString::fromLatin1(text)); }

TEST(DeclarationRules, CountsRoundHalvesToEvenAndPricesFollowTheSheet)
{
    // kol0 is the line's quantity and percent the extra for declarations; labels take no percent,
    // which is why labelCount() gets the quantity alone.
    struct Count { const char* kol0; const char* percent; qint64 declarations, labels; };
    // 75 with 2 percent is 76.5 and gives 76, while 25 with 2 percent is 25.5 and gives 26: a half
    // goes to the even neighbour. A percentage of -100 leaves no declarations but still 10 labels,
    // and a negative quantity counts as 0 rather than below it.
    const Count counts[] = {
        {"2.5", "0", 2, 2},  {"3.5", "0", 4, 4},   {"50", "2", 51, 50}, {"25", "2", 26, 25},   // 25.5 → 26
        {"75", "2", 76, 75}, {"1", "50", 2, 1},    {"1", "49.99", 1, 1}, {"10", "-100", 0, 10},
        {"-3", "0", 0, 0},   {"0.0001", "0", 0, 0},
    };
    for (const Count& c : counts) {
        EXPECT_EQ(declarationCount(cur(c.kol0), cur(c.percent)), c.declarations) << c.kol0 << " +" << c.percent << "%";
        EXPECT_EQ(labelCount(cur(c.kol0)), c.labels) << c.kol0;
    }

    DeclarationLine line;
    line.cena1 = cur("120.5");   // the item's price: 120
    line.cena3 = cur("99.5");    // the line's retail price: 100
    struct Price { bool withPrices; LabelFormat format; bool shop; std::optional<qint64> price; };
    // A missing price differs from a price of 0, hence the optional. The import sheet in a shop
    // takes cena3, so 99.5 becomes 100; the barcode sheet takes cena1 and shows 120 even with
    // prices switched off.
    const Price prices[] = {
        {false, LabelFormat::Sheet5x13, false, std::nullopt},
        {false, LabelFormat::Sheet5x13, true, std::nullopt},
        {true, LabelFormat::Sheet5x13, false, 120},
        {true, LabelFormat::Sheet5x13Import, true, 100},
        {false, LabelFormat::Sheet5x13Barcode, true, 120},
        {true, LabelFormat::Sheet5x13Barcode, true, 120},
    };
    for (const Price& p : prices)
        EXPECT_EQ(labelPrice(line, p.withPrices, p.format, p.shop), p.price)
            << p.withPrices << " " << labelLayout(p.format).toStdString() << " " << p.shop;
}

// Fixture with two contrasting items: A1 has a producer, a 13-digit barcode and a price ending in
// a half; A2 has no producer, a short barcode with leading zeros and a whole price. The tests
// click the window's controls, then read the rows left in Mdeklaracii or the preview windows.
class DeclarationsTest : public ReceiptTest {
protected:
    // The base set-up has to run first, because item() updates rows of parts and inserts none. The
    // group row's cgrp must equal the one item() writes, as the workbook test expects the group's
    // name from it.
    void SetUp() override
    {
        ReceiptTest::SetUp();
        clientFlags(0, 0);
        scenario.partner(77, QStringLiteral("Производител Битола"));
        db().exec(QStringLiteral("insert into grupaproizv (knig, grupap, grp, grupa_opis, cgrp) values"
                                 " (1, 1, '001', 'Прехрана', '1#1#001')"));
        item("A1", "120.5", "5310000012343", true);
        item("A2", "45", "0012345", false);
    }
    // Previews are top-level windows found by name, so one left open could be picked up by
    // preview() in a later test.
    void TearDown() override
    {
        closePreviews();
        ReceiptTest::TearDown();
    }
    // The previews of the declarations and labels (other tests' windows stay theirs).
    static void closePreviews()
    {
        // topLevelWidgets() returns its list by value, so deleting a window does not change the
        // list being walked. The two name prefixes cover declarations (frxRdekl) and labels
        // (frxRQdekl).
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->objectName().startsWith(u"Preview_frxRdekl") || top->objectName().startsWith(u"Preview_frxRQdekl"))
                delete top;
    }
    void item(const char* itemno, const char* cena1, const char* barkod, bool withProducer)
    {
        db().exec(data::Sql("update parts set cena1=?, barkod=?, cproizv=?, cgrp='1#1#001' where itemno=?",
                            {QLatin1String(cena1), QLatin1String(barkod),
                             withProducer ? session().cfirma(77) : QString(), QLatin1String(itemno)}));
    }
    // A receipt in `mag` with 50 pieces of A1 and 2.5 of A2, open on the window.
    void receiptWithTwoLines(const QString& mag = QStringLiteral("M1"))
    {
        // The retail prices are chosen to differ from the items' own: 130.4 shows as 130 against
        // 120 for A1, and 50.5 as 50 against 45 for A2. A label therefore reveals which price it
        // used. The opis and lot values end up in the workbook's item names.
        receipt(mag, QStringLiteral("prd"),
                {{"A1", {{"kol0", "50"}, {"cena3", "130.4"}, {"opis", "тип 500"}}},
                 {"A2", {{"kol0", "2.5"}, {"cena3", "50.5"}, {"lot", "L7"}}}},
                QStringLiteral("cfirma='%1'").arg(session().cfirma(55)));
        open(mag, QStringLiteral("prd"));
        window();
    }
    // The rows of Mdeklaracii per item: count, price and the named column.
    QStringList rows(const char* column)
    {
        // The map sorts by item number, so the expected lists do not depend on the order of the
        // table's rows.
        std::map<QString, std::pair<int, QString>> per;
        data::MemTable& m = goods.Mdeklaracii;
        for (m.first(); !m.eof(); m.next()) {
            auto& [n, values] = per[m.fieldByName(QStringLiteral("itemno"))->asString()];
            ++n;
            // Each row overwrites the values of the one before, so the result shows the price and
            // column of the item's last row beside the count of its rows.
            values = m.fieldByName(QStringLiteral("cena"))->asString() + u'|'
                     + m.fieldByName(QLatin1String(column))->asString();
        }
        QStringList out;
        // Gives for example A1×51|120|name; a row without a price leaves two bars together, as in
        // A1×50||5310000012343, which the labels test relies on.
        for (const auto& [itemno, v] : per)
            out << itemno + u'×' + QString::number(v.first) + u'|' + v.second;
        return out;
    }
    const report::PreparedReport& preview(const QString& layout)
    {
        // The object name is the sole ground for the cast to PreviewWindow. If two windows share a
        // name, the first one found is returned.
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->objectName() == QStringLiteral("Preview_") + layout)
                return static_cast<report::PreviewWindow*>(top)->report();
        ADD_FAILURE() << "no preview of " << layout.toStdString();
        // ADD_FAILURE() does not leave the function, so an empty report is returned and the caller
        // runs on into its own checks.
        static const report::PreparedReport none;
        return none;
    }
    static QString allText(const report::PreparedReport& r)
    {
        QStringList all;
        for (int p = 0; p < r.pageCount(); ++p)
            all += r.pageText(p);
        return all.join(u'\n');
    }
};

TEST_F(DeclarationsTest, PrintGivesEachLineItsDeclarationsWithTheExtraPercent)
{
    receiptWithTwoLines();
    w->Edit42->setText(QStringLiteral("2"));
    w->Edit43->setText(QStringLiteral("Зора"));
    w->Button178Click();
    // 50 × 1.02 = 51; 2.5 × 1.02 = 2.55 gives 3. The price is the item's, whole.
    EXPECT_EQ(rows("proizvoditel"), (QStringList{QStringLiteral("A1×51|120|Производител Битола"), QStringLiteral("A2×3|45|")}));
    const report::PreparedReport& shoes = preview(QStringLiteral("frxRdekl_obuvki"));
    // 51 + 3 = 54 declarations fill three pages of 15 and put 9 on a fourth.
    ASSERT_EQ(shoes.pageCount(), 4);   // 54 declarations, 15 to a page
    const QString text = allText(shoes);
    for (const char* part : {"Бренд: Зора", "Производител: Производител Битола", "Добавувач: Добавувач",
                             "Продавач: Клиент", "Цена: 120 ден.", "Производ: обувки, Брашно"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(part))) << part;

    w->RadioButton18->setChecked(true);
    w->Edit42->setText(QStringLiteral("0"));
    w->Button178Click();
    // The counts are 50 and 2, not added to the 51 and 3 of the first print, so each print
    // replaces the rows. Without a percentage 2.5 rounds to the even 2.
    EXPECT_EQ(rows("itemno"), (QStringList{QStringLiteral("A1×50|120|A1"), QStringLiteral("A2×2|45|A2")}));
    EXPECT_TRUE(allText(preview(QStringLiteral("frxRdekl_tex"))).contains(QStringLiteral("Производ: текстил, Шеќер")));

    // A percentage that is no number prints nothing and says so.
    goods.Mdeklaracii.emptyTable();
    w->Edit42->setText(QStringLiteral("два"));
    w->Button178Click();
    // The table was emptied before the click; otherwise the 52 rows of the previous print could
    // hide whether this one added any.
    EXPECT_EQ(goods.Mdeklaracii.recordCount(), 0);
    // A count of exactly one also shows that the two valid prints before raised no message.
    ASSERT_EQ(ui->dialogs().messages().size(), 1);
    EXPECT_TRUE(ui->dialogs().messages().first().contains(QStringLiteral("два")));
}

TEST_F(DeclarationsTest, LabelsAreOneAPieceWithThePriceTheSheetAsks)
{
    // The format is a pointer to a member of Tf_vi, because every round opens a new window and a
    // plain button pointer would belong to the old one.
    struct Case { const char* mag; bool prices; QRadioButton* Tf_vi::*format; const char* layout; QStringList expected; };
    // The same receipt is printed from M1 and from the shop P1. The 5x13c sheet in P1 shows the
    // line's retail price, 130 and 50; the barcode sheet in P1 shows the item's 120 and 45
    // although the price box is unchecked.
    const Case cases[] = {
        {"M1", false, &Tf_vi::RadioButton_5x13, "frxRQdekl_5x13",
         {QStringLiteral("A1×50||5310000012343"), QStringLiteral("A2×2||0012345")}},
        {"M1", true, &Tf_vi::RadioButton_5x10, "frxRQdekl_5x10",
         {QStringLiteral("A1×50|120|5310000012343"), QStringLiteral("A2×2|45|0012345")}},
        {"P1", true, &Tf_vi::RadioButton_5x13c, "frxRQdekl5x13c",
         {QStringLiteral("A1×50|130|5310000012343"), QStringLiteral("A2×2|50|0012345")}},
        {"P1", false, &Tf_vi::RadioButton_5x13bc, "frxRQdekl_5x13bc",
         {QStringLiteral("A1×50|120|5310000012343"), QStringLiteral("A2×2|45|0012345")}},
    };
    for (const Case& c : cases) {
        // Previews and receipts of the previous round go first, so that preview() and rows() read
        // this round's output.
        closePreviews();
        clearReceipts();
        receiptWithTwoLines(QLatin1String(c.mag));   // a new window takes the old one's place
        w->CheckBox87->setChecked(c.prices);
        (w.get()->*c.format)->setChecked(true);
        w->Button205Click();
        EXPECT_EQ(rows("barkod"), c.expected) << c.layout;
        // 52 labels; a price printed only where the rows carry one.
        const report::PreparedReport& sheet = preview(QLatin1String(c.layout));
        // Two bars together in the expected row mean an empty price, so the table itself decides
        // whether 52 prices or none must be printed.
        const bool priced = !c.expected.first().contains(QStringLiteral("||"));
        size_t prices = 0;
        for (int page = 0; page < sheet.pageCount(); ++page)
            prices += sheet.find(page, QStringLiteral(" ден.")).size();
        EXPECT_EQ(prices, priced ? 52u : 0u) << c.layout;
        // A 5 by 10 sheet holds 50 labels, so 52 need a second page; a 5 by 13 sheet holds 65 and
        // one page is enough.
        EXPECT_EQ(sheet.pageCount(), QLatin1String(c.layout) == u"frxRQdekl_5x10" ? 2 : 1) << c.layout;
    }
}

// The widths of the bars and spaces across a barcode's row `y`, in
// multiples of the narrowest.
std::vector<int> barWidths(const QImage& image, int y)
{
    std::vector<int> runs;
    bool dark = false;
    int run = 0;
    for (int x = 0; x < image.width(); ++x) {
        const bool d = qGray(image.pixel(x, y)) < 128;
        // Light pixels before the first bar are the margin; skipping them makes the list start
        // with a bar whatever the margin's width.
        if (runs.empty() && run == 0 && !d)
            continue;
        // The run == 0 case starts the first bar, where there is no earlier run to close.
        if (d == dark || run == 0) {
            dark = d;
            ++run;
            continue;
        }
        runs.push_back(run);
        dark = d;
        run = 1;
    }
    // A final dark run is still open when the row ends and is added here; a final light run is the
    // right margin and is dropped.
    if (dark)
        runs.push_back(run);
    // min_element on an empty range gives an iterator that must not be dereferenced, so a row
    // without bars takes 1 and returns an empty list.
    const int narrowest = runs.empty() ? 1 : *std::min_element(runs.begin(), runs.end());
    // Rounding absorbs a stray pixel from scaling: with a narrowest run of 3, a run of 7 gives
    // 2.33 and counts as 2.
    for (int& r : runs)
        r = int(std::lround(double(r) / narrowest));
    return runs;
}

// Needs the command-line tools pdfinfo, pdfimages and pdftotext on the path. If one cannot start,
// waitForFinished() returns false and the assertion ends the test.
TEST_F(DeclarationsTest, ASheetOfLabelsIsAPdfWhoseBarcodeCarriesTheItemsCode)
{
    receiptWithTwoLines();
    w->CheckBox87->setChecked(true);
    QTemporaryDir dir;
    struct Sheet { QRadioButton* Tf_vi::*format; const char* layout; const char* symbology; const char* data; };
    // In GS1-128 the identifier 01 is followed by a 14-digit item number, so the 13-digit code
    // gets a leading zero.
    const Sheet sheets[] = {
        {&Tf_vi::RadioButton_5x13bc, "frxRQdekl_5x13bc", "code128", "5310000012343"},
        {&Tf_vi::RadioButton_ean128, "frxRQdekl_5x13bc2", "gs1-128", "[01]05310000012343"},
    };
    for (const Sheet& s : sheets) {
        (w.get()->*s.format)->setChecked(true);
        w->Button205Click();
        const report::PreparedReport& labels = preview(QLatin1String(s.layout));
        const QString pdf = dir.filePath(QLatin1String(s.layout) + QStringLiteral(".pdf"));
        ASSERT_TRUE(report::exportPdf(labels, pdf));

        QProcess info;
        info.start(QStringLiteral("pdfinfo"), {pdf});
        ASSERT_TRUE(info.waitForFinished(30000));
        EXPECT_EQ(info.exitCode(), 0);
        // The newline after the 1 keeps page counts such as 10 or 12 from matching.
        static const QRegularExpression onePage(QStringLiteral("Pages:\\s+1\\n"));
        EXPECT_TRUE(onePage.match(QString::fromUtf8(info.readAllStandardOutput())).hasMatch()) << s.layout;

        // The first label's barcode as the PDF holds it has the bars of the code.
        QProcess images;
        // The options -f 1 -l 1 limit extraction to the first page. The last argument is a name
        // root to which pdfimages adds a number, so the first image ends in -000.png.
        images.start(QStringLiteral("pdfimages"), {QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"),
                                                   QStringLiteral("1"), QStringLiteral("-png"), pdf,
                                                   dir.filePath(QLatin1String(s.layout))});
        ASSERT_TRUE(images.waitForFinished(30000));
        const QImage printed(dir.filePath(QLatin1String(s.layout) + QStringLiteral("-000.png")));
        ASSERT_FALSE(printed.isNull()) << s.layout;
        QString error;
        const QImage expected = report::renderBarcode(QLatin1String(s.symbology), QLatin1String(s.data), true, &error);
        ASSERT_FALSE(expected.isNull()) << error.toStdString();
        const std::vector<int> bars = barWidths(expected, expected.height() / 3);
        // Two blank images would also compare equal, so the reference must first prove to have a
        // barcode's many bars.
        EXPECT_GT(bars.size(), 30u);
        // The printed image and the reference may differ in pixel size, so both are read a third
        // of the way down and compared by relative widths.
        EXPECT_EQ(barWidths(printed, printed.height() / 3), bars) << s.layout;
    }
    // The 5 × 13 sheet of the two lines' 52 labels, as a PDF that opens.
    w->RadioButton_5x13->setChecked(true);
    w->Button205Click();
    const QString pdf = dir.filePath(QStringLiteral("5x13.pdf"));
    ASSERT_TRUE(report::exportPdf(preview(QStringLiteral("frxRQdekl_5x13")), pdf));
    QProcess text;
    text.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    ASSERT_TRUE(text.waitForFinished(30000));
    EXPECT_EQ(text.exitCode(), 0);
    // The price box is still checked from the start of the test. A1's 50 labels carry 120 and A2's
    // two carry 45, which leaves 50 matches.
    EXPECT_EQ(QString::fromUtf8(text.readAllStandardOutput()).count(QStringLiteral("120 ден.")), 50);
}

TEST_F(DeclarationsTest, TheWorkbookFillsItsTemplateAndAMissingTemplateWritesNothing)
{
    receiptWithTwoLines();
    const QString target = core::paths::tempFile(QStringLiteral("dekl.xlsx"));
    // A workbook left by an earlier run would otherwise pass for one written by this click.
    QFile::remove(target);
    w->Label533Click();
    ASSERT_EQ(ui->desktop().opened.size(), 1);
    EXPECT_EQ(ui->desktop().opened.first().toLocalFile(), target);
    EXPECT_EQ(w->StatusBar1->currentMessage(), target);
    office::SheetReader r = office::SheetReader::open(target);
    r.selectSheet(1);
    EXPECT_EQ(r.text(1, 1), QStringLiteral("Опис"));   // the template's titles stay
    QStringList got;
    for (int row = 2; row <= 3; ++row)
        got << QStringList{r.text(row, 1), r.text(row, 2), QString::number(r.number(row, 3)),
                           QString::number(r.number(row, 4)), r.text(row, 5), r.text(row, 6), r.text(row, 7)}
                   .join(u'|');
    // One row per receipt line, not per piece, and the quantity stays 2.5 where labels would round
    // it to 2. The price is still the whole one, 120 for 120.5. The barcode is read as text, which
    // keeps the leading zeros of 0012345.
    EXPECT_EQ(got, (QStringList{QStringLiteral("Брашно тип 500|5310000012343|50|120|Добавувач|Клиент|Прехрана"),
                                QStringLiteral("Шеќер [L7]|0012345|2.5|45|Добавувач|Клиент|Прехрана")}));
    // Nothing follows the two lines, so no sample row of the template remains below them.
    EXPECT_TRUE(r.isEmpty(4, 1));

    // Without the template: the message, and no workbook.
    QFile::remove(target);
    QTemporaryDir empty;
    core::Settings::instance().setValue(QStringLiteral("folders.templates"), empty.path());
    w->Label533Click();
    // The settings object is shared by the whole process, so the folder is reset right after the
    // click, before the checks.
    core::Settings::instance().setValue(QStringLiteral("folders.templates"), QString());
    EXPECT_FALSE(QFile::exists(target));
    // Still the one opening from the first half: the failed attempt opened nothing.
    EXPECT_EQ(ui->desktop().opened.size(), 1);
    ASSERT_EQ(ui->dialogs().messages().size(), 1);
    EXPECT_TRUE(ui->dialogs().messages().first().contains(QDir(empty.path()).filePath(QStringLiteral("dekl.xlsx"))));
}

TEST_F(DeclarationsTest, PositionsGoOnlyToLinesOfTheItemWithoutAny)
{
    // Other documents first: the year's lines of A1 in M1 with and without
    // positions, A1 in the shop, A1 last year, A2.
    const QString other = receipt(QStringLiteral("M1"), QStringLiteral("prd"),
                                  {{"A1", {{"kol0", "1"}}},
                                   {"A1", {{"kol0", "2"}, {"poz2", "X9"}}},
                                   {"A1", {{"kol0", "3"}, {"poz1", "R5"}}},
                                   {"A2", {{"kol0", "4"}}}},
                                  {}, 7);
    receipt(QStringLiteral("P1"), QStringLiteral("prd"), {{"A1", {{"kol0", "5"}}}}, {}, 8);
    // Written by SQL directly, since this line needs the year 2024 in both its key and its godina.
    db().exec(data::Sql("insert into dok2 (dokbroj1, knig, client, godina, mag, dok, itemno, citemno, kol0) values"
                        " ('1#1#2024#M1#prd#1', 1, 1, 2024, 'M1', 'prd', 'A1', '1#1#A1', 6)", {}));
    const QString current = receipt(QStringLiteral("M1"), QStringLiteral("prd"),
                                    {{"A1", {{"kol0", "1"}, {"poz1", "R1"}, {"poz2", "P3"}}},
                                     {"A1", {{"kol0", "1"}}},
                                     {"A2", {{"kol0", "1"}, {"poz2", "Z"}}}},
                                    {}, 9);
    open(QStringLiteral("M1"), QStringLiteral("prd"));
    window();
    ASSERT_TRUE(goods.QList_vl.locate(QStringLiteral("dokbroj1"), current));
    // Moving the list must bring the header query along, as the click below works on the document
    // that is open.
    ASSERT_EQ(goods.Qvlez1.fieldByName(QStringLiteral("dokbroj1"))->asString(), current);

    w->Label531Click();
    auto positions = [&](const QString& where) {
        QStringList out;
        auto rs = db().query(data::Sql(QStringLiteral("select concat(itemno, ':', poz1, '/', poz2) from dok2 where %1"
                                                      " order by iddok2").arg(where), {}));
        while (rs.next())
            out << rs.text(0);
        return out;
    };
    // Just the line with both positions empty is filled. One with either position set is left as
    // it is, not completed: /X9 gets no R1 and R5/ no P3. The other document's A2 stays empty
    // although the open one has Z.
    EXPECT_EQ(positions(QStringLiteral("dokbroj1='%1'").arg(other)),
              (QStringList{"A1:R1/P3", "A1:/X9", "A1:R5/", "A2:/"}));
    EXPECT_EQ(positions(QStringLiteral("dokbroj1='%1'").arg(current)), (QStringList{"A1:R1/P3", "A1:R1/P3", "A2:/Z"}));
    EXPECT_EQ(positions(QStringLiteral("mag='P1' or godina=2024")), (QStringList{"A1:/", "A1:/"}));
    // The two are the empty A1 line of the other document and the empty A1 line of the open one;
    // the line the positions come from is not counted.
    EXPECT_EQ(w->StatusBar1->currentMessage(), QStringLiteral("Позиции поставени во 2 ставки"));
    // The lines on the window show what was written.
    goods.Qvlez2.first();
    // The second line had no positions before the click, so R1 here means the window's rows were
    // read again after the write.
    goods.Qvlez2.next();
    EXPECT_EQ(goods.Qvlez2.fieldByName(QStringLiteral("poz1"))->asString(), QStringLiteral("R1"));

    // Without the goods right nothing is written.
    db().exec(QStringLiteral("update dok2 set poz1='', poz2='' where dokbroj1<>'") + current + u'\'');
    db().exec(QStringLiteral("update users set f02=0 where user_id='u1'"));
    open(QStringLiteral("M1"), QStringLiteral("prd"));
    ASSERT_TRUE(goods.QList_vl.locate(QStringLiteral("dokbroj1"), current));
    // Called directly rather than through the label, so that the exception itself reaches the
    // test.
    EXPECT_THROW(goods.spreadStoragePositions(), data::Refused);
    EXPECT_EQ(positions(QStringLiteral("dokbroj1='%1'").arg(other)), (QStringList{"A1:/", "A1:/", "A1:/", "A2:/"}));
}

} // namespace
} // namespace kovra::goods::testing
