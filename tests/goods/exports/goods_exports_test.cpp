// The incoming documents' workbooks (the receipt; the whole list with a row
// per serial number) read back, and the printed forms of the sub-tab
// "Документи": the retail calculation, the waste forms with their texts and
// collector (also as PDF), and the stock-card hook on leaving a period box.

#include "goods/exports/exports.h"
#include "goods/exports/forms.h"
#include "goods/goods_receipt_fixture.h"
#include "core/paths.h"
#include "office/sheet_reader.h"
#include "report/exports.h"
#include "report/preview.h"

#include <QApplication>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

namespace kovra::goods::testing {
namespace {

using core::Currency;

// Goes through decimal text, so an amount such as 200.5 never passes through a double on its way
// into the expected value.
Currency C(const char* v)
{
    return Currency::fromString(QLatin1String(v));
}

// Joins the pages with line breaks, so a search covers the whole report whichever page a text
// landed on.
QString allText(const report::PreparedReport& r)
{
    QStringList all;
    for (int p = 0; p < r.pageCount(); ++p)
        all += r.pageText(p);
    return all.join(u'\n');
}

// The preview the window showed (closed), or none.
report::PreviewWindow* shownPreview(const QString& layout)
{
    // Hidden windows are in this list as well, hence the visibility check. The object name carries
    // the layout, so a preview of another form is passed over and the caller gets null.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* p = qobject_cast<report::PreviewWindow*>(w);
            p && p->isVisible() && p->objectName() == QStringLiteral("Preview_") + layout)
            return p;
    return nullptr;
}

// Needs the pdftotext tool on the path; the last argument "-" sends the text to standard output.
// If the tool cannot start or runs longer than 30 seconds the result is empty, and the caller's
// text checks fail instead of the test hanging.
QString pdfText(const QString& path)
{
    QProcess pdftotext;
    pdftotext.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
    if (!pdftotext.waitForFinished(30000))
        return {};
    return QString::fromUtf8(pdftotext.readAllStandardOutput());
}

class ExportsTest : public ReceiptTest {
protected:
    // The base comes first because these updates need the item rows to exist: an update that
    // matches no row changes nothing and raises no error. A1 and A2 get different units and waste
    // codes so that the forms can show which item a text came from.
    void SetUp() override
    {
        ReceiptTest::SetUp();
        db().exec(QStringLiteral("update parts set em='кг', ISO='20 01 01' where itemno='A1'"));
        db().exec(QStringLiteral("update parts set em='бр', ISO='15 01 02' where itemno='A2'"));
    }
    void TearDown() override
    {
        // The list is a copy, so deleting widgets inside the loop does not disturb it. A preview
        // left visible would be found by shownPreview in a later test.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<report::PreviewWindow*>(w))
                delete w;
        ReceiptTest::TearDown();
    }
    // Serial numbers under the line of item `itemno` in document `key`.
    void serials(const QString& key, const char* itemno, const QStringList& numbers)
    {
        // The query has no order, so the item should stand on a single line of the document; with
        // two such lines it would be open which one gets the numbers.
        const qint64 line = db().scalar(data::Sql("select iddok2 from dok2 where dokbroj1=? and itemno=?",
                                                  {key, QLatin1String(itemno)}))
                                .toLongLong();
        for (const QString& n : numbers)
            db().exec(data::Sql("insert into sbroevi (dokbroj1, iddok2, sbroj, citemno, sbv, kolvl) values (?,?,?,?,1,1)",
                                {key, line, n, citemno(QLatin1String(itemno))}));
    }
    // Each price and each amount fills both of its columns, so the 18 in ddvp makes no difference
    // between them. The fixed 99.5 in cena3 is what the list test looks for on every row.
    static Columns priced(const char* kol0, const char* cena01, const char* iznos02, const char* cena_m1)
    {
        return {{"kol0", kol0}, {"cena01", cena01},  {"iznos01", iznos02}, {"ddvp", "18"},
                {"cena02", cena01}, {"iznos02", iznos02}, {"cena3", "99.5"}, {"cena_m1", cena_m1}};
    }
};

// A line with several serial numbers becomes several rows, but only its first row carries quantity
// and amounts. A1 with 3 pieces for 30 gives 3/30, 0/0 and 0/0, so adding up a column still gives
// the documents' totals.
TEST_F(ExportsTest, TheListWorkbookHasARowPerSerialNumberAndTheListsTotals)
{
    const QString first = receipt(QStringLiteral("M1"), QStringLiteral("prd"),
                                  {{"A1", priced("3", "10", "30", "8.25")}, {"A2", priced("2.5", "4", "10", "3")}});
    // Entered as 3, 1, 2 while the workbook must show 1, 2, 3, so insertion order cannot pass for
    // sorting.
    serials(first, "A1", {QStringLiteral("SN-3"), QStringLiteral("SN-1"), QStringLiteral("SN-2")});
    receipt(QStringLiteral("M1"), QStringLiteral("prd"), {{"A3", priced("7", "1.5", "10.5", "1")}},
            QStringLiteral("orderno='0012'"), 2, QDate(2025, 4, 2));
    // Another kind and another warehouse stay out.
    receipt(QStringLiteral("M1"), QStringLiteral("popis"), {{"A1", priced("100", "1", "100", "1")}});
    // The quantity of 100 in both excluded documents would stand out in the rows and in the
    // totals.
    receipt(QStringLiteral("P1"), QStringLiteral("prd"), {{"A1", priced("100", "1", "100", "1")}});
    open(QStringLiteral("M1"), QStringLiteral("prd"));
    window();
    w->Label259Click();

    // The status bar holds the full path of the file just written; the same path must have been
    // handed to the desktop for opening.
    const QString path = w->StatusBar1->currentMessage();
    EXPECT_EQ(QFileInfo(path).fileName(), QStringLiteral("Kovra_Vlez.xlsx"));
    ASSERT_FALSE(ui->desktop().opened.isEmpty());
    EXPECT_EQ(ui->desktop().opened.last().toLocalFile(), path);
    office::SheetReader s = office::SheetReader::open(path);
    s.selectSheet(1);
    for (int r = 1; r < 5; ++r)
        EXPECT_TRUE(s.isEmpty(r, 1)) << "no heading row " << r;
    struct Row {
        const char* itemno;
        double kol0, iznos01, iznos02;
        const char* sbroj;
        double cena_m1;   // < 0: empty
        int broj;
    };
    // Five rows come from three lines: three for A1's serial numbers, one each for A2 and A3,
    // which have none. The last number is the document's, 2 for the April receipt.
    const Row rows[] = {
        {"A1", 3, 30, 30, "SN-1", 8.25, 1}, {"A1", 0, 0, 0, "SN-2", -1, 1}, {"A1", 0, 0, 0, "SN-3", -1, 1},
        {"A2", 2.5, 10, 10, "", 3, 1},      {"A3", 7, 10.5, 10.5, "", 1, 2},
    };
    double kol = 0, iznos02 = 0;
    for (int i = 0; i < int(std::size(rows)); ++i) {
        const Row& want = rows[i];
        // Data starts in row 5, so the five rows fill 5 to 9 and row 10 has to be empty.
        const int r = 5 + i;
        EXPECT_EQ(s.text(r, 1), QLatin1String(want.itemno)) << r;
        EXPECT_EQ(s.number(r, 4), want.kol0) << r;
        EXPECT_EQ(s.number(r, 7), want.iznos01) << r;
        EXPECT_EQ(s.number(r, 10), want.iznos02) << r;
        EXPECT_EQ(s.number(r, 8), 18.0) << r;
        EXPECT_EQ(s.number(r, 11), 99.5) << "the retail price on every row " << r;
        EXPECT_EQ(s.number(r, 12), double(want.broj)) << r;
        EXPECT_EQ(s.text(r, 15), QLatin1String(want.sbroj)) << r;
        EXPECT_EQ(s.isEmpty(r, 15), *want.sbroj == 0) << r;
        EXPECT_EQ(s.isEmpty(r, 16), want.cena_m1 < 0) << r;
        // The -1 only marks an empty cell and is no price, so the number is compared just where
        // one is expected.
        if (want.cena_m1 >= 0) {
            EXPECT_EQ(s.number(r, 16), want.cena_m1) << r;
        }
        // Added up from the cells read back, not from the expected rows, so the comparison below
        // sets the workbook itself against the database.
        kol += s.number(r, 4);
        iznos02 += s.number(r, 10);
    }
    EXPECT_TRUE(s.isEmpty(10, 1));
    EXPECT_EQ(s.text(5, 2), QStringLiteral("Брашно"));
    EXPECT_EQ(s.text(5, 5), QStringLiteral("кг"));
    // Row 6 is SN-2, the second row of A1: its quantity is 0, yet the price of 10 is repeated.
    EXPECT_EQ(s.number(6, 6), 10.0) << "the purchase price stays on a serial row";
    EXPECT_EQ(s.date(5, 13), QDate(2025, 3, 1));
    EXPECT_EQ(s.date(9, 13), QDate(2025, 4, 2));
    EXPECT_EQ(s.text(9, 14), QStringLiteral("0012")) << "the order number stays text";

    // Same warehouse and kind as the opened list. The sums are 3 + 2.5 + 7 = 12.5 pieces and 30 +
    // 10 + 10.5 = 50.5.
    auto sums = db().query(data::Sql("select sum(a.kol0), sum(a.iznos02) from dok1 b join dok2 a on"
                                     " (a.dokbroj1=b.dokbroj1) where b.mag='M1' and b.dok='prd'"));
    ASSERT_TRUE(sums.next());
    EXPECT_EQ(Currency::fromDouble(kol), sums.amount(0));
    EXPECT_EQ(Currency::fromDouble(iznos02), sums.amount(1));
}

TEST_F(ExportsTest, TheReceiptWorkbookHasARowPerLineUnderAPlainFileName)
{
    // Only the visible code changes. The line inserted below still carries the citemno built from
    // A3, so it keeps pointing at this item.
    db().exec(QStringLiteral("update parts set itemno='007' where itemno='A3'"));
    receipt(QStringLiteral("M1"), QStringLiteral("prd"),
            {{"A1", priced("3", "10", "30", "8.25")}, {"A2", priced("1", "4", "4", "3")}},
            QStringLiteral("cbroj='00001-25/A'"));
    db().exec(data::Sql("insert into dok2 (dokbroj1, itemno, citemno, kol0, model1) values (?, '007', ?, 1, '0050')",
                        {dokbroj1(kcg(), QStringLiteral("M1"), QStringLiteral("prd"), 1), citemno(QStringLiteral("A3"))}));
    const QString key = dokbroj1(kcg(), QStringLiteral("M1"), QStringLiteral("prd"), 1);
    // In this workbook the two serial numbers must not split the line, unlike in the list
    // workbook.
    serials(key, "A1", {QStringLiteral("SN-1"), QStringLiteral("SN-2")});
    open(QStringLiteral("M1"), QStringLiteral("prd"));
    window();
    w->Label249Click();

    const QString path = w->StatusBar1->currentMessage();
    // The document number contains a slash, which cannot stand in a file name. The first check
    // ties the screen to documentWorkbookName; the second pins the readable beginning, which a
    // comparison with that function alone would not do.
    EXPECT_EQ(QFileInfo(path).fileName(), documentWorkbookName(QStringLiteral("00001-25/A")));
    EXPECT_TRUE(QFileInfo(path).fileName().startsWith(QStringLiteral("Kovra_Vlez_00001-25")));
    // The file lies directly in the temporary folder, so the slash did not turn part of the number
    // into a subfolder.
    EXPECT_EQ(QFileInfo(path).absolutePath(), QFileInfo(core::paths::tempDir()).absoluteFilePath());
    office::SheetReader s = office::SheetReader::open(path);
    s.selectSheet(1);
    EXPECT_EQ(s.text(5, 1) + u'|' + s.text(5, 2) + u'|' + s.text(5, 5), QStringLiteral("A1|Брашно|кг"));
    EXPECT_EQ(s.number(5, 4), 3.0) << "one row for a line with serial numbers";
    EXPECT_EQ(s.number(5, 8), 18.0);
    EXPECT_EQ(s.number(5, 12), 8.25);
    EXPECT_TRUE(s.isEmpty(5, 13));
    EXPECT_EQ(s.text(6, 1), QStringLiteral("A2"));
    // Written as numbers these cells would read 7 and 50.
    EXPECT_EQ(s.text(7, 1) + u'|' + s.text(7, 3), QStringLiteral("007|0050")) << "codes stay text with their zeros";
    EXPECT_TRUE(s.isEmpty(8, 1));
}

// Only neighbouring lines of the same item are merged, so A, B, A names A twice. The quantity adds
// up all lines whatever their unit and takes the unit of the first: 1000 + 200.5 + 34.7 = 1235.2,
// printed as 1.235 кг although B is counted in бр.
TEST_F(ExportsTest, WasteTextsNameEachItemOnceInARowAndSumTheQuantity)
{
    // 50 characters long; the first case expects only the first 36 of them in the description.
    const QString longer = QStringLiteral("Пластична амбалажа од полиетилен со висока густина");
    struct Case {
        const char* what;
        std::vector<WasteLine> lines;
        QString opis5, bigopis1, opis6;
    };
    const Case cases[] = {
        {"A, A, B",
         {{"A", "Хартија", "кг", "20 01 01", C("1000")}, {"A", "Хартија", "кг", "20 01 01", C("200.5")},
          {"B", longer, "бр", "15 01 02", C("34.7")}},
         QStringLiteral("<b>1.235</b> кг"),
         QStringLiteral("Хартија, ") + longer.left(36),
         QStringLiteral("20 01 01, 15 01 02")},
        {"A, B, A",
         {{"A", "Хартија", "кг", "1", C("1")}, {"B", "Стакло", "кг", "2", C("1")}, {"A", "Хартија", "кг", "1", C("1")}},
         QStringLiteral("<b>3</b> кг"),
         QStringLiteral("Хартија, Стакло, Хартија"),
         QStringLiteral("1, 2, 1")},
        {"no lines", {}, {}, {}, {}},
    };
    for (const Case& c : cases) {
        // A fresh record for each case, so a field left unset cannot pass with the text of the
        // case before. Without lines even the quantity stays empty rather than showing zero.
        WasteRecord r;
        describeWaste(r, c.lines);
        EXPECT_EQ(r.opis5, c.opis5) << c.what;
        EXPECT_EQ(r.bigopis1, c.bigopis1) << c.what;
        EXPECT_EQ(r.opis6, c.opis6) << c.what;
    }
}

// In kasa2 both 0 and -1 mean the client itself, while 77 is a partner's number. The permit is
// read from dozvola for the client but from dogovor for a partner.
TEST_F(ExportsTest, TheCollectorIsTheClientOrTheTransporterPartner)
{
    // Every field has its own value on both sides, so two swapped fields would show. Address and
    // town are joined for opis1, and the town is repeated alone in opis7.
    db().exec(QStringLiteral("update clients set cl_ime='Клиент', email='k@k.mk', cl_adresa='Улица 1', cl_mesto='Битола',"
                             " dozvola='Д-11', cl_tel1='047111' where knig=1 and client=1"));
    scenario.partner(77, QStringLiteral("Транспорт ДОО"));
    db().exec(data::Sql("update firmi set email='t@t.mk', fir_adresa='Пат 2', fir_mesto='Прилеп', dogovor='Д-77',"
                        " fir_tel1='048222' where cfirma=?",
                        {session().cfirma(77)}));
    struct Case {
        int kasa2;
        QStringList expected;   // opis11, opis3, opis1, opis12, opis4, opis7
    };
    const Case cases[] = {
        {0, {"Клиент", "k@k.mk", "Улица 1, Битола", "Д-11", "047111", "Битола"}},
        {-1, {"Клиент", "k@k.mk", "Улица 1, Битола", "Д-11", "047111", "Битола"}},
        {77, {"Транспорт ДОО", "t@t.mk", "Пат 2, Прилеп", "Д-77", "048222", "Прилеп"}},
    };
    for (const Case& c : cases) {
        WasteRecord r;
        wasteCollector(r, db(), session(), c.kasa2);
        EXPECT_EQ((QStringList{r.opis11, r.opis3, r.opis1, r.opis12, r.opis4, r.opis7}), c.expected) << c.kasa2;
    }
}

TEST_F(ExportsTest, TheWasteFormsPrintTheHolderTheWasteAndTheClientAsCollectorAlsoAsPdf)
{
    db().exec(QStringLiteral("update clients set cl_ime='Клиент Собирач', dozvola='Дозвола 11-22' where knig=1 and client=1"));
    db().exec(data::Sql("update firmi set fir_adresa='Улица Добавувач 5', fir_mesto='Охрид' where cfirma=?",
                        {session().cfirma(55)}));
    // The two A1 lines are neighbours and give one name, while the quantity is 1200 + 34 + 2 =
    // 1236. With kasa2 at 0 the collector is the client set up above.
    receipt(QStringLiteral("M1"), QStringLiteral("prd"),
            {{"A1", {{"kol0", "1200"}}}, {"A1", {{"kol0", "34"}}}, {"A2", {{"kol0", "2"}}}}, QStringLiteral("kasa2=0"));
    open(QStringLiteral("M1"), QStringLiteral("prd"));
    window();
    w->Label542Click();

    report::PreviewWindow* preview = shownPreview(QStringLiteral("frxRotpTransp2"));
    ASSERT_NE(preview, nullptr);
    const report::PreparedReport& pages = preview->report();
    EXPECT_EQ(pages.pageCount(), 2) << "a form to a page";
    const QString all = allText(pages);
    for (const char* part : {"ТРАНСПОРТЕН ФОРМУЛАР ЗА ОТПАД", "ИДЕНТИФИКАЦИОНЕН ФОРМУЛАР ЗА ОТПАД", "Назив: Добавувач",
                             "Улица Добавувач 5", "Опис: Брашно, Шеќер", "20 01 01, 15 01 02", "Количина: 1.236 кг",
                             "Назив: Клиент Собирач", "Дозвола: Дозвола 11-22"})
        EXPECT_TRUE(all.contains(QString::fromUtf8(part))) << part;
    EXPECT_FALSE(all.contains(QStringLiteral("<b>"))) << "the quantity's mark is markup, not text";
    bool boldQuantity = false;
    // The page text drops the markup, so the bold mark has to be looked for in the raw text of the
    // rich text items.
    for (const report::PreparedItem& item : pages.pages[0].items)
        boldQuantity |= item.kind == report::PreparedItem::Kind::RichText
                        && pages.pages[0].textOf(item).contains(QStringLiteral("<b>1.236</b>"));
    EXPECT_TRUE(boldQuantity);

    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("waste.pdf"));
    report::exportPdf(pages, pdf);
    // Reading the file back shows that the Cyrillic is stored as text that can be extracted, not
    // just drawn.
    const QString text = pdfText(pdf);
    EXPECT_TRUE(text.contains(QStringLiteral("ТРАНСПОРТЕН ФОРМУЛАР ЗА ОТПАД"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Клиент Собирач")));
    EXPECT_TRUE(text.contains(QStringLiteral("1.236")));
}

TEST_F(ExportsTest, TheCalculationIsTitledByKindAndPrintsTheHeadersValues)
{
    struct Case {
        const char* dok;
        CalculationTitle expected;
    };
    // Retail receipts print the calculation number 41 under a fixed title and leave opis1 empty.
    // Other kinds, here povd, print their own name and document number and leave opis4 empty.
    const Case cases[] = {
        {"prd", {{}, "41", "Калкулација - ТРГОВИЈА НА МАЛО"}},
        {"pr2d", {{}, "41", "Калкулација - ТРГОВИЈА НА МАЛО"}},
        {"povd", {"Поврат од купувач", "00007-25", {}}},
    };
    for (const Case& c : cases) {
        const CalculationTitle t = calculationTitle(QLatin1String(c.dok), QStringLiteral("Поврат од купувач"),
                                                    QStringLiteral("00007-25"), 41);
        EXPECT_EQ(t.opis1, c.expected.opis1) << c.dok;
        EXPECT_EQ(t.opis2, c.expected.opis2) << c.dok;
        EXPECT_EQ(t.opis4, c.expected.opis4) << c.dok;
    }

    // Some printed figures are sums of these columns: 1000 + 300 = 1300, 1534 + 105 = 1639 and 234
    // + 5 = 239.
    receipt(QStringLiteral("P1"), QStringLiteral("prd"), {{"A1", {{"kol0", "10"}, {"iznos02", "1180"}}}},
            QStringLiteral("NPLT=41, faktura='Ф-9', osn1=1000, ddv1=180, pobaruva_f=1180, v6690=300,"
                           " vkup01=1534, ddv01=234, vkup02=105, ddv02=5"));
    open(QStringLiteral("P1"), QStringLiteral("prd"));
    window();
    w->Button144Click();
    report::PreviewWindow* preview = shownPreview(QStringLiteral("frxRkalk1"));
    ASSERT_NE(preview, nullptr);
    const QString all = allText(preview->report());
    for (const char* part : {"Калкулација - ТРГОВИЈА НА МАЛО", "Број: 41", "Добавувач: 55 Добавувач", "Фактура: Ф-9", "1.000,00",
                             "180,00", "1.180,00", "300,00", "1.300,00", "1.639,00", "239,00"})
        EXPECT_TRUE(all.contains(QString::fromUtf8(part))) << part;
}

TEST_F(ExportsTest, LeavingAPeriodBoxRebuildsTheCurrentItemsStockCardOnceTheHookIsSet)
{
    // The hook is handed the current warehouse and the current item, so both are placed before the
    // window opens.
    goods.Qmag.open();
    ASSERT_TRUE(goods.Qmag.locate(QStringLiteral("mag"), QStringLiteral("M1")));
    goods.postaviPart(QStringLiteral("A2"));
    window();
    test::focus(w->MaskEdit5);
    test::leave(w->MaskEdit5);   // no hook yet: nothing happens

    QStringList calls;
    w->stockCardRebuild = [&calls](const QString& mag, const QString& itemno) { calls << mag + u'|' + itemno; };
    for (QLineEdit* box : {w->MaskEdit5, w->MaskEdit6}) {
        test::focus(box);
        test::leave(box);
    }
    // Exactly one call for each box left; the leave made before the hook was set is not caught up
    // later.
    EXPECT_EQ(calls, (QStringList{"M1|A2", "M1|A2"}));
    goods.Qmag.close();
}

} // namespace
} // namespace kovra::goods::testing
