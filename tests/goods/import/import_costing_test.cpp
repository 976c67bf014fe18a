// Import costing: the cost rows' amounts, the customs and VAT tests and
// distributions, "Калкулирај" over the receipts of one supplier invoice, the
// receipt-sheet number "ПЛТ" and the prints of the import and of the sheet.

#include "data/editcontext.h"
#include "goods/import/costing.h"
#include "goods/import/import_print.h"
#include "goods/goods_receipt_fixture.h"
#include "report/preview.h"

#include <QDir>
#include <QTemporaryDir>

namespace kovra::goods::testing {
namespace {

using core::Currency;

const QString M1 = QStringLiteral("M1");
const QString P1 = QStringLiteral("P1");
const QString Uvoz = QStringLiteral("uvoz");

// The tests below write receipts, cost rows and tariffs straight into the database, open the
// receipts tab through the base fixture, run a service or a tab method, and then compare what is
// stored. Rows that the tab should see from the start therefore have to be inserted before open();
// later ones need a refresh of the list.
class ImportTest : public ReceiptTest {
protected:
    void SetUp() override
    {
        // The base set-up has to come first, because the inserts below use its database and its
        // book.
        ReceiptTest::SetUp();
        // VAT tariff 2 is 5 % and tariff 3 is 10 %. Tariff 1 is not inserted here, yet the
        // expected figures reckon it at 18 %.
        db().exec(QStringLiteral("insert into ddvtarifi (ddvt, ddvp) values (2, 5), (3, 10)"));
        // Items of two VAT tariffs under two customs tariffs.
        for (auto [itemno, ddvt, tariff] : {std::tuple{"U1", 1, "8501"}, {"U2", 2, "8501"}, {"U3", 2, "6403"}})
            db().exec(data::Sql("insert into parts (knig, itemno, citemno, opis_item, ddvt, ctarifa) values (?,?,?,?,?,?)",
                                {Knig, QLatin1String(itemno), citemno(QLatin1String(itemno)), QLatin1String(itemno),
                                 ddvt, QLatin1String(tariff)}));
        // Customs are 10 % under 8501 and 5 % under 6403, so U1 and U2 share a customs rate but
        // not a VAT rate, while U2 and U3 share a VAT rate but not a customs rate.
        db().exec(QStringLiteral("insert into cartarifi (knig, ctarifa, cprocent) values (1, '8501', 10), (1, '6403', 5)"));
    }
    void TearDown() override
    {
        // The cost rows' query is closed before the base fixture takes down what it set up.
        goods.Quvoz3.close();
        ReceiptTest::TearDown();
    }
    // An import receipt of the invoice "F-1" at 61.5.
    QString importReceipt(const std::vector<ReceiptLine>& lines, const QString& set = {}, int broj = 1,
                          const QString& mag = M1)
    {
        // The header is a list of SQL assignments joined by commas. The invoice and the rate are
        // added only when the caller's text does not set them, otherwise the same column would be
        // assigned twice. Receipts share the invoice F-1 unless a test names another, which is
        // what groups them for the costing.
        QStringList header{QStringLiteral("cfirma='1#1#55'")};
        if (!set.contains(QStringLiteral("faktura=")))
            header << QStringLiteral("faktura='F-1'");
        if (!set.contains(QStringLiteral("kurs=")))
            header << QStringLiteral("kurs=61.5");
        if (!set.isEmpty())
            header << set;
        return receipt(mag, Uvoz, lines, header.join(u','), broj);
    }
    // Writes a customs row, marked by vid 1, where cost rows carry vid 2. The text in values holds
    // the column names, a bar, and then their values in the same order: "iznoseur, carina|1000,
    // 6150" fills two columns. Both halves go into the statement as they are, so they must be
    // valid SQL and have equal lengths.
    void customsRow(const QString& key, const char* ctarifa, const char* values)
    {
        const QString v = QLatin1String(values);
        db().exec(data::Sql(QStringLiteral("insert into uvoz2 (knig, client, godina, dokbroj1, vid, ctarifa, %1)"
                                           " values (1, 1, 2025, ?, 1, ?, %2)")
                                .arg(v.section(u'|', 0, 0), v.section(u'|', 1, 1)),
                            {key, QLatin1String(ctarifa)}));
    }
    // An amount as stored, to the fourth decimal.
    QString amount(const QString& sql, const QVariantList& values = {})
    {
        // Going through Currency with four fixed decimals makes the comparison exact text, so an
        // expected 41190 has to be written "41190.0000".
        return db().scalar(data::Sql(sql, values)).value<Currency>().toString(4);
    }
    QString lineOf(const QString& key, const char* itemno, const char* column)
    {
        // A column name cannot be a bound parameter, so it is put into the text, while the key and
        // the item are bound. The item should occur once on the receipt, as one value is read.
        return amount(QStringLiteral("select %1 from dok2 where (dokbroj1=?) and (itemno=?)").arg(QLatin1String(column)),
                      {key, QLatin1String(itemno)});
    }
    // The checked example: one tariff, its customs and VAT, a cost row of
    // 1,000 + VAT 180; line A 600 in currency, 10 pieces, VAT "1"; line B
    // 400, 4 pieces, VAT "2".
    QString example()
    {
        // The header's tros1 and tros5 repeat by hand the base and the VAT of the cost row
        // inserted below. The service can then be run directly, and the tab, which takes the
        // totals from the rows, must reach the same figures.
        const QString key = importReceipt({{"U1", {{"kol0", "10"}, {"iznos01", "600"}}},
                                           {"U2", {{"kol0", "4"}, {"iznos01", "400"}}}},
                                          QStringLiteral("iznosdev=1000, tros1=1000, tros5=180"));
        customsRow(key, "8501", "iznoseur, carina, ddv, ddv5|1000, 6150, 7306, 1496");
        db().exec(data::Sql("insert into uvoz2 (knig, client, godina, dokbroj1, vid, firma, cfirma, iznos1, ddv, iznos2)"
                            " values (1, 1, 2025, ?, 2, 55, '1#1#55', 1000, 180, 1180)",
                            {key}));
        return key;
    }
};

TEST_F(ImportTest, CalculationSpreadsValueCostsCustomsAndVatOverTheLines)
{
    const QString key = example();
    open(M1, Uvoz);
    // The service is called on the stored rows first, without the tab's own step of totalling the
    // cost rows.
    const CostingRun run = costImport(db(), shell.session(), key);
    EXPECT_EQ(run.receipts, 1);
    EXPECT_EQ(run.lines, 2);
    struct Expect {
        const char* itemno;
        const char* column;
        const char* value;
    };
    // U1 has 600 of the 1,000 in currency: 600 × 61.5 = 36,900, plus 600 of the costs and 3,690 of
    // the customs, gives 41,190. Its VAT is 7,306 plus the costs' 180, so 7,486, and 41,190 +
    // 7,486 = 48,676. Over 10 pieces that is 4,119 and 4,867.60, with cena3 rounded to 4,868. U2
    // gets 24,600 + 400 + 2,460 = 27,460 and the 5 % tariff's VAT of 1,496; none of the 180 falls
    // on it.
    const Expect expected[] = {
        {"U1", "iznos1", "41190.0000"},    {"U1", "iznos2", "48676.0000"}, {"U1", "izn_ddv", "7486.0000"},
        {"U1", "cena1", "4119.0000"},      {"U1", "cena2", "4867.6000"},   {"U1", "cena3", "4868.0000"},
        {"U1", "cena_m1", "4119.0000"},    {"U1", "dolguva_m1", "41190.0000"},
        {"U2", "iznos1", "27460.0000"},    {"U2", "iznos2", "28956.0000"}, {"U2", "cena1", "6865.0000"},
        {"U2", "cena2", "7239.0000"},      {"U2", "cena3", "7239.0000"},
    };
    // The check runs after each of two calculations, so a second run that added to the first one's
    // amounts instead of replacing them would fail it.
    auto check = [&](const char* when) {
        for (const Expect& e : expected)
            EXPECT_EQ(lineOf(key, e.itemno, e.column), QLatin1String(e.value)) << when << ' ' << e.itemno << ' ' << e.column;
        // 61,500 at the rate + the costs' 1,000 + the customs 6,150.
        EXPECT_EQ(amount(QStringLiteral("select sum(iznos1) from dok2 where dokbroj1=?"), {key}), QStringLiteral("68650.0000")) << when;
        // The header's debt has to equal the sum of its lines, 41,190 + 27,460.
        EXPECT_EQ(amount(QStringLiteral("select dolguva_m1 from dok1 where dokbroj1=?"), {key}), QStringLiteral("68650.0000")) << when;
    };
    check("the service");

    // Again from the tab: the header's import totals from its rows first,
    // and the same figures.
    goods.Qvlez1.refresh();
    const CostingRun again = goods.calculateImport();
    EXPECT_EQ(again.lines, 2);
    check("again from the tab");
    // The totals taken from the single cost row match those the example put in the header.
    EXPECT_EQ(stored("select concat(tros1, '/', tros5) from dok1 where dokbroj1=?", {key}),
              QStringLiteral("1000.0000/180.0000"));
    // The tab's own line must show the new price too, here with two decimals where the stored
    // value has four.
    EXPECT_EQ(line("U1", "cena2"), QStringLiteral("4867.60"));
}

// The costs are spread over the lines of both receipts, not only those of the receipt that carries
// them. The lines are worth 600 and 400, so the 1,000 splits the same way: 600 + 600 = 1,200 and
// 400 + 400 = 800.
TEST_F(ImportTest, ReceiptsOfOneInvoiceShareTheCostsByTheirValue)
{
    // Two receipts of the invoice F-1, 600 and 400 in currency at 1, one
    // cost base of 1,000 on the first; no customs.
    const QString a = importReceipt({{"U1", {{"kol0", "1"}, {"iznos01", "600"}}}},
                                    QStringLiteral("kurs=1, iznosdev=600, tros1=1000"), 1);
    const QString b = importReceipt({{"U1", {{"kol0", "1"}, {"iznos01", "400"}}}}, QStringLiteral("kurs=1, iznosdev=400"), 2);
    customsRow(a, "8501", "iznoseur|600");
    customsRow(b, "8501", "iznoseur|400");
    // A receipt of another invoice is left as it is.
    const QString other = importReceipt({{"U1", {{"kol0", "1"}, {"iznos01", "100"}, {"iznos1", "5"}}}},
                                        QStringLiteral("faktura='F-2', kurs=1, iznosdev=100, tros1=1000"), 3);
    customsRow(other, "8501", "iznoseur|100");
    open(M1, Uvoz);
    // The call names the receipt without costs of its own, which shows that any receipt of the
    // invoice brings in the others.
    const CostingRun run = costImport(db(), shell.session(), b);
    EXPECT_EQ(run.receipts, 2);
    EXPECT_EQ(lineOf(a, "U1", "iznos1"), QStringLiteral("1200.0000"));
    EXPECT_EQ(lineOf(b, "U1", "iznos1"), QStringLiteral("800.0000"));
    EXPECT_EQ(lineOf(other, "U1", "iznos1"), QStringLiteral("5.0000"));
}

// A filled nalog marks a receipt as posted. Only the second receipt has one and the call names the
// first, so the refusal must cover the whole invoice: costing just the unposted part would leave
// the shares inconsistent. The old amounts 7 and 8 show that nothing was written before the
// refusal.
TEST_F(ImportTest, APostedReceiptOfTheInvoiceLeavesEveryLineAsItWas)
{
    const QString a = importReceipt({{"U1", {{"kol0", "1"}, {"iznos01", "600"}, {"iznos1", "7"}}}},
                                    QStringLiteral("kurs=1, iznosdev=600, tros1=1000"), 1);
    const QString b = importReceipt({{"U1", {{"kol0", "1"}, {"iznos01", "400"}, {"iznos1", "8"}}}},
                                    QStringLiteral("kurs=1, iznosdev=400, nalog='10-0001'"), 2);
    customsRow(a, "8501", "iznoseur|600");
    customsRow(b, "8501", "iznoseur|400");
    open(M1, Uvoz);
    EXPECT_THROW(costImport(db(), shell.session(), a), data::Refused);
    EXPECT_EQ(lineOf(a, "U1", "iznos1"), QStringLiteral("7.0000"));
    EXPECT_EQ(lineOf(b, "U1", "iznos1"), QStringLiteral("8.0000"));
}

TEST_F(ImportTest, CostRowAmountsFollowTheColumnTyped)
{
    importReceipt({{"U1", {{"kol0", "1"}, {"iznos01", "100"}}}});
    open(M1, Uvoz);
    data::Query& costs = goods.Quvoz3;
    costs.open();
    struct Case {
        const char* what;
        std::vector<std::pair<const char*, const char*>> typed;   // column typed into, value
        const char* iznos1;
        const char* iznos2;
    };
    // Each case derives the amounts another way. Typing the total gives the base, 1,180 − 180 =
    // 1,000; typing the base gives the total, 1,000 + 180 + 20 = 1,200; typing a currency amount
    // gives 100 × 61.5 = 6,150 for both, as no VAT is entered.
    const Case cases[] = {
        {"an amount with VAT", {{"ddv", "180"}, {"iznos2", "1180"}}, "1000", "1180"},
        {"a base and its VAT", {{"iznos1", "1000"}, {"ddv", "180"}, {"taksa", "20"}}, "1000", "1200"},
        {"a currency amount at the rate", {{"iznoseur", "100"}}, "6150", "6150"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        costs.append();
        for (const auto& [column, value] : c.typed) {
            // The selection names the column being typed into and lasts to the end of the loop's
            // body, so the value below is set while that column is the selected one. The order of
            // the pairs matters, since each entry can recalculate the others.
            data::FieldSelection typed(costs, QLatin1String(column));
            costs.fieldByName(QLatin1String(column))->setAsString(QLatin1String(value));
        }
        costs.post();
        EXPECT_EQ(costs.fieldByName(QStringLiteral("iznos1"))->asString(), QLatin1String(c.iznos1));
        EXPECT_EQ(costs.fieldByName(QStringLiteral("iznos2"))->asString(), QLatin1String(c.iznos2));
    }
    // The partner names the row; the rows and the header's cost totals are written.
    costs.edit();
    costs.fieldByName(QStringLiteral("firma"))->setAsInteger(55);
    costs.post();
    EXPECT_EQ(costs.fieldByName(QStringLiteral("cfirma"))->asString(), QStringLiteral("1#1#55"));
    EXPECT_EQ(costs.fieldByName(QStringLiteral("fir_ime"))->asString(), QStringLiteral("Добавувач"));
    // The posted rows are written to the table here, and the count that follows finds all three
    // under the book, client and year of the receipt.
    goods.saveImportRows(costs);
    EXPECT_EQ(count("select count(*) from uvoz2 where (vid=2) and (knig=1) and (client=1) and (godina=2025)"), 3);
    goods.applyIncomingLines();
    goods.Qvlapdate();
    // Sums over the three rows: bases 1,000 + 1,000 + 6,150 = 8,150, totals 1,180 + 1,200 + 6,150
    // = 8,530, and VAT 180 + 180 = 360.
    EXPECT_EQ(stored("select concat(tros1, '/', tros2, '/', tros5) from dok1"),
              QStringLiteral("8150.0000/8530.0000/360.0000"));
}

TEST_F(ImportTest, RowsOfAPostedReceiptAreRefusedSilently)
{
    importReceipt({{"U1", {{"kol0", "1"}, {"iznos01", "100"}}}}, QStringLiteral("nalog='10-0001'"));
    open(M1, Uvoz);
    goods.Quvoz3.open();
    // The refusal shows only as an aborted operation. An exception here would fail the test,
    // unlike the costing of a posted invoice, which throws.
    goods.Quvoz3.append();
    EXPECT_TRUE(goods.Quvoz3.lastOperationAborted());
    EXPECT_EQ(count("select count(*) from uvoz2"), 0);
}

TEST_F(ImportTest, CustomsAndVatTestedAndDistributedOverTheTariffs)
{
    importReceipt({{"U1", {{"kol0", "1"}, {"iznos01", "600"}}}, {"U3", {{"kol0", "1"}, {"iznos01", "400"}}}});
    open(M1, Uvoz);
    // The rows must exist before the distributions below, which write their shares into them;
    // hence the assertion that stops the test if they are missing.
    goods.Quvoz1_total();   // "рефр": a customs row per tariff of the lines
    ASSERT_EQ(count("select count(*) from uvoz2 where vid=1"), 2);
    // 61.5 × 600 × 10 % + 61.5 × 400 × 5 %.
    EXPECT_EQ(goods.testCustoms(), 4920);
    // Sorted by tariff, so 6403 comes before 8501 and the smaller customs amount is listed first.
    auto customs = [&] { return stored("select group_concat(carina order by ctarifa) from uvoz2 where vid=1"); };
    // The test's own total gives each tariff its customs; twice the total twice.
    ASSERT_TRUE(goods.spreadPaidCustoms(Currency::fromUnits(4920)));
    EXPECT_EQ(customs(), QStringLiteral("1230.0000,3690.0000"));
    ASSERT_TRUE(goods.spreadPaidCustoms(Currency::fromUnits(9840)));
    EXPECT_EQ(customs(), QStringLiteral("2460.0000,7380.0000"));
    // Puts the customs back from the doubled amounts, because the VAT base below includes them.
    ASSERT_TRUE(goods.spreadPaidCustoms(Currency::fromUnits(4920)));
    // (36,900 + 3,690) × 18 % on the first VAT tariff; (24,600 + 1,230) × 5 % on the second.
    const ExpectedVat e = goods.testVat();
    EXPECT_EQ(e.t1, 7306);
    EXPECT_EQ(e.t2, 1292);
    EXPECT_EQ(e.t3, 0);
    // The receipt has no line in the third VAT tariff, so the 50 paid for it finds no row to go to
    // and ddvt3 stays 0 on both rows.
    ASSERT_TRUE(goods.spreadPaidVat(Currency::fromUnits(7306), Currency::fromUnits(1292), Currency::fromUnits(50)));
    EXPECT_EQ(stored("select group_concat(concat(ddv, '/', ddv5, '/', ddvt3) order by ctarifa) from uvoz2 where vid=1"),
              QStringLiteral("0.0000/1292.0000/0.0000,7306.0000/0.0000/0.0000"));
    // The header's customs totals follow the rows.
    goods.Qvlapdate();
    EXPECT_EQ(stored("select concat(tros3, '/', tros4, '/', tros7) from dok1"), QStringLiteral("4920.0000/7306.0000/1292"));
    // Nothing expected, nothing changed.
    EXPECT_FALSE(spreadCustoms(Currency::fromUnits(1), {{"8501", Currency::fromUnits(1), {}}}, {}, Currency::fromUnits(5), 0));
}

// Of the four numbers given beforehand, only 7, on the shop's own receipt, and 9, on the transfer
// into P1, belong to the series, so the next is 10. Counting the warehouse's 50 or the transfer
// into P2 with 90 would give 51 or 91.
TEST_F(ImportTest, ReceiptSheetNumberContinuesTheShopsSeries)
{
    // The shop's receipts and the transfers into it count; other shops and
    // warehouses do not.
    receipt(P1, QStringLiteral("prd"), {}, QStringLiteral("nplt=7"), 1);
    receipt(M1, QStringLiteral("prd"), {}, QStringLiteral("nplt=50"), 2);
    document(M1, QStringLiteral("isk"), 1, QDate(2025, 3, 1), {}, P1);
    document(M1, QStringLiteral("isk"), 2, QDate(2025, 3, 1), {}, QStringLiteral("P2"));
    db().exec(QStringLiteral("update dok1 set nplt=9 where (dok='isk') and (broj=1)"));
    db().exec(QStringLiteral("update dok1 set nplt=90 where (dok='isk') and (broj=2)"));
    const QString key = receipt(P1, Uvoz, {{"U1", {{"kol0", "1"}}}}, {}, 3);
    open(P1, Uvoz);
    // The number goes to the receipt selected in the list, so the new one is located first.
    goods.QList_vl.locate(QStringLiteral("dokbroj1"), key);
    EXPECT_EQ(goods.giveReceiptSheet(), 10);
    // A receipt that already has a number keeps it; asking again must not use up 11.
    EXPECT_EQ(goods.giveReceiptSheet(), 10);
    EXPECT_EQ(stored("select nplt from dok1 where dokbroj1=?", {key}), QStringLiteral("10"));
    EXPECT_EQ(stored("select nplt from dok1 where (dok='prd') and (mag='P1')"), QStringLiteral("7"));
}

TEST_F(ImportTest, EachPrintRendersItsLayout)
{
    const QString key = example();
    importReceipt({{"U2", {{"kol0", "1"}, {"iznos01", "50"}}}}, QStringLiteral("faktura='F-9'"), 2);
    db().exec(data::Sql("update dok1 set nplt=12 where dokbroj1=?", {key}));
    open(M1, Uvoz);
    goods.QList_vl.locate(QStringLiteral("dokbroj1"), key);
    goods.Quvoz2.open();
    goods.Quvoz3.open();
    ImportPrints prints(goods, QStringLiteral("Клиент"));
    // The second receipt belongs to the invoice F-9, so it does not count and the print is that of
    // a single receipt.
    EXPECT_EQ(prints.invoiceReceipts(), 1);
    const report::PreparedReport one = prints.importCosting(false);
    EXPECT_FALSE(one.find(0, QStringLiteral("8501")).empty());
    // The total of the cost row, 1,000 + 180, in the print's number format.
    EXPECT_FALSE(one.find(0, QStringLiteral("1.180,00")).empty());
    EXPECT_TRUE(one.find(0, QStringLiteral("Предлог книжење")).empty());
    const report::PreparedReport sheet = prints.receiptSheet(false);
    EXPECT_FALSE(sheet.find(0, QStringLiteral("ПРИЕМЕН ЛИСТ ВО ТРГОВИЈА НА МАЛО")).empty());
    EXPECT_FALSE(sheet.find(0, QStringLiteral("Број: 12")).empty());

    // A second receipt of the invoice: the invoice's print.
    importReceipt({{"U1", {{"kol0", "2"}, {"iznos01", "70"}}}}, QStringLiteral("iznosdev=70"), 3);
    // The receipt just added takes the default invoice F-1. The same prints object now counts two,
    // so the number is not kept from the first call.
    EXPECT_EQ(prints.invoiceReceipts(), 2);
    const report::PreparedReport both = prints.importCosting(false);
    EXPECT_FALSE(both.find(0, QStringLiteral("Приемници: 2")).empty());
    EXPECT_FALSE(both.find(0, QStringLiteral("70,00")).empty());
}

TEST_F(ImportTest, SheetTitleFollowsTheKind)
{
    struct Case {
        const char* dok;
        const char* opis4;
        const char* opis2;
    };
    // The same description is passed in each case, so the first two show that an import and a
    // price change have fixed titles, while a customer return takes the description given. Only
    // the import shows the sheet number 12; the others show the document number.
    const Case cases[] = {{"uvoz", "ПРИЕМЕН ЛИСТ ВО ТРГОВИЈА НА МАЛО", "12"},
                          {"krcen", "Извештај за менување цени", "00007-25P"},
                          {"povd", "Поврат од купувач", "00007-25P"}};
    for (const Case& c : cases) {
        const ImportPrints::SheetTitle t =
            ImportPrints::sheetTitle(QLatin1String(c.dok), QStringLiteral("Поврат од купувач"), 12, QStringLiteral("00007-25P"));
        // The titles are Cyrillic and need decoding as UTF-8; the numbers are plain ASCII, for
        // which Latin-1 is enough.
        EXPECT_EQ(t.opis4, QString::fromUtf8(c.opis4)) << c.dok;
        EXPECT_EQ(t.opis2, QLatin1String(c.opis2)) << c.dok;
    }
}

TEST_F(ImportTest, TheWindowCostsNumbersAndWritesTheSheetIntoTheMaterialsFolder)
{
    QTemporaryDir folder;
    // Sends the sheets to a temporary folder, which is deleted with its contents when the test
    // ends.
    qputenv("KOVRA_FOLDERS_MATERIALS", folder.path().toUtf8());
    const QString key = example();
    db().exec(QStringLiteral("update clients set cl_ime='Прв клиент / Скопје'"));
    clientFlags(0, 0);
    open(M1, Uvoz);
    // The window's handlers work on the receipt selected in the list.
    goods.QList_vl.locate(QStringLiteral("dokbroj1"), key);
    window();
    w->Button30Click();
    EXPECT_EQ(lineOf(key, "U1", "iznos1"), QStringLiteral("41190.0000"));
    w->Label11Click();
    // No other receipt has a sheet number yet, so the series starts at 1.
    EXPECT_EQ(stored("select nplt from dok1 where dokbroj1=?", {key}), QStringLiteral("1"));
    // With 3 the sheet is written as a PDF, and the status bar then shows its path.
    w->pecati_plt_vlez(3);
    const QString pdf = receiptSheetPdf(2025, 1, QStringLiteral("Прв клиент / Скопје"), 1);
    // The client's name is one folder: its slash does not open another.
    EXPECT_EQ(QFileInfo(pdf).absolutePath(), folder.path() + QStringLiteral("/2025/1 - PRV KLIENT _ SKOPJE"));
    EXPECT_TRUE(QFileInfo::exists(pdf)) << pdf.toStdString();
    EXPECT_EQ(w->StatusBar1->currentMessage(), pdf);

    // The period's sheets as PDFs: the receipts with a number in the
    // period and the number range.
    importReceipt({{"U1", {{"kol0", "1"}}}}, QStringLiteral("nplt=5"), 2);
    importReceipt({{"U1", {{"kol0", "1"}}}}, QStringLiteral("nplt=6"), 3);
    importReceipt({{"U1", {{"kol0", "1"}}}}, QStringLiteral("nplt=7, data='2024-12-31'"), 4);
    // The three receipts were inserted after the list was opened, so it is read again before the
    // period's sheets are written.
    goods.QList_vl.refresh();
    w->Label398Click();
    EXPECT_EQ(w->MaskEdit5->text(), QStringLiteral("01-01-2025"));
    // The limit of 2 applies to the receipt's own number, not to the sheet's. Sheet 5 is on
    // receipt 2 and is written, sheet 6 is on receipt 3 and is left out, and sheet 7 is on receipt
    // 4, dated in the year before.
    w->Edit74->setText(QStringLiteral("2"));
    w->CheckBox100->setChecked(true);
    w->Label399Click();
    const QString dir = QFileInfo(pdf).absolutePath();
    EXPECT_EQ(QDir(dir).entryList(QDir::Files, QDir::Name), (QStringList{QStringLiteral("PLT 1.pdf"), QStringLiteral("PLT 5.pdf")}));
    // The variable holds for the whole process, so it is removed before other tests run.
    qunsetenv("KOVRA_FOLDERS_MATERIALS");
}

TEST_F(ImportTest, CostRowPartnerFromTheSearchBoxAndTheList)
{
    importReceipt({{"U1", {{"kol0", "1"}}}});
    scenario.partner(56, QStringLiteral("Шпедиција Прва"));
    scenario.partner(57, QStringLiteral("Шпедиција Втора"));
    open(M1, Uvoz);
    window();
    goods.Quvoz3.open();
    // The text matches only one of the two partners, so leaving the box writes that partner into
    // the cost row and empties the box, with no list to pick from.
    w->Edit38->setText(QStringLiteral("Прва"));
    w->Edit38Exit();
    EXPECT_EQ(goods.Quvoz3.fieldByName(QStringLiteral("firma"))->asInteger(), 56);
    EXPECT_EQ(goods.Quvoz3.fieldByName(QStringLiteral("fir_ime"))->asString(), QStringLiteral("Шпедиција Прва"));
    EXPECT_TRUE(w->Edit38->text().isEmpty());
    // Several hits: the list, whose pick writes the row's partner.
    w->Edit38->setText(QStringLiteral("Шпедиција"));
    w->Edit38Exit();
    EXPECT_FALSE(w->DBGrid7->isHidden());
    // The click takes the current row of the search result, so the wanted partner is located
    // first. The row held 56 until now, so 57 can only come from this pick.
    ASSERT_TRUE(ledger.Qnajfir.locate(QStringLiteral("firma"), 57));
    w->DBGrid7CellClick();
    EXPECT_EQ(goods.Quvoz3.fieldByName(QStringLiteral("firma"))->asInteger(), 57);
}

TEST_F(ImportTest, AgreedSupplierPricesFillTheLinesWithoutAPrice)
{
    // The three lines cover the cases: A1 has no price but an agreed one, A3 has both, and A2 has
    // neither.
    receipt(M1, QStringLiteral("prd"),
            {{"A1", {{"kol0", "4"}}}, {"A3", {{"kol0", "2"}, {"cena01", "9"}, {"iznos01", "18"}}}, {"A2", {{"kol0", "1"}}}},
            QStringLiteral("firma=55, cfirma='1#1#55'"));
    for (auto [itemno, price] : {std::pair{"A1", "12.5"}, {"A3", "7"}})
        db().exec(data::Sql("insert into supply (knig, itemno, citemno, firma, cena1) values (1, ?, ?, 55, ?)",
                            {QLatin1String(itemno), citemno(QLatin1String(itemno)), QLatin1String(price)}));
    open(M1, QStringLiteral("prd"));
    // The result counts the lines filled, which is A1 alone. Its amount follows from the quantity,
    // 4 × 12.5 = 50, while A3 keeps 9 although 7 was agreed.
    EXPECT_EQ(goods.agreedSupplierPrices(), 1);
    // The price column's rule follows the price; a line with a price and
    // one without an agreed price keep theirs.
    EXPECT_EQ(stored("select concat(cena01, '/', iznos01) from dok2 where itemno='A1'"), QStringLiteral("12.5000/50.0000"));
    EXPECT_EQ(stored("select concat(cena01, '/', iznos01) from dok2 where itemno='A3'"), QStringLiteral("9.0000/18.0000"));
    EXPECT_EQ(amount(QStringLiteral("select cena01 from dok2 where itemno='A2'")), QStringLiteral("0.0000"));
}

} // namespace
} // namespace kovra::goods::testing
