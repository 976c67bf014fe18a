// The analysis tab's boxes read into one range, and the invoice, import,
// realisation and buy-off lists with their workbooks.

#include "core/paths.h"
#include "data/fields.h"
#include "goods/goods_fixture.h"
#include "goods/reports/dm1_goods_invoices.h"
#include "goods/reports/dm1_goods_reports.h"
#include "ledger/openitems/dm1_openitems.h"
#include "office/sheet_reader.h"
#include "office/workbook.h"
#include "stockreports/analysis.h"
#include "stockreports/dm1_stockreports.h"

#include <QFile>
#include <QTemporaryDir>

namespace kovra::stockreports::testing {
namespace {

using core::Currency;
using data::F;

// Follows the analysis tab from its text boxes to the finished workbooks. analysisRange turns the
// boxes into an InvoiceRange, the list queries are opened with that range, and the workbook
// functions write the open query to a file that SheetReader reads back. AnalysisListsTest inserts
// its own dok1 headers, and its March 2025 boxes give both the query range and the period line of
// the sheets. The buy-off list takes its dates directly and adds the pair of cash flags made by
// buyOffFlags.
TEST(AnalysisBoxesTest, BoxesReadIntoOneRange)
{
    struct Case {
        const char* name;
        AnalysisBoxes boxes;
        QDate d1, d2;
        QString mag1, mag2;
        int b1, b2;
    };
    // The boxes are two dates, two voucher limits, a warehouse and two document numbers. Text that
    // is not a number, such as "a1" or "x", falls back to the widest limits, 0 and 99999999,
    // instead of failing the whole range.
    const Case cases[] = {
        {"defaults", {"01-01-2025", "31-12-2025", "", "99-99999", "", "0", "99999999"},
         QDate(2025, 1, 1), QDate(2025, 12, 31), "", "zzz", 0, 99999999},
        {"letters in the number boxes", {"01-01-2025", "31-12-2025", "", "99-99999", "", "a1", "x"},
         QDate(2025, 1, 1), QDate(2025, 12, 31), "", "zzz", 0, 99999999},
        {"numbers and a warehouse typed in Cyrillic", {"1-3-2025", "31-3-2025", "", "99-99999", " м1 ", "5", "12"},
         QDate(2025, 3, 1), QDate(2025, 3, 31), "M1", "M1", 5, 12},
        {"two-digit year and dots", {"01.03.26", "31/03/26", "", "99-99999", "", "0", "99999999"},
         QDate(2026, 3, 1), QDate(2026, 3, 31), "", "zzz", 0, 99999999},
    };
    for (const Case& c : cases) {
        const std::optional<goods::InvoiceRange> r = analysisRange(c.boxes);
        // Fatal, because the optional is dereferenced in the checks that follow.
        ASSERT_TRUE(r) << c.name;
        EXPECT_EQ(r->d1, c.d1) << c.name;
        EXPECT_EQ(r->d2, c.d2) << c.name;
        // An empty warehouse box opens the range from "" to "zzz". A typed one closes it on
        // itself: " м1 " is trimmed, raised to capitals and turned into Latin letters, giving M1
        // at both ends.
        EXPECT_EQ(r->mag1, c.mag1) << c.name;
        EXPECT_EQ(r->mag2, c.mag2) << c.name;
        EXPECT_EQ(r->b1, c.b1) << c.name;
        EXPECT_EQ(r->b2, c.b2) << c.name;
    }
    // Unlike the number boxes, a bad date gives no range at all. Tried here are an empty box, day
    // 32, month 13, a date without a year, and a word.
    for (const char* bad : {"", "32-01-2025", "1-13-2025", "01-01", "датум"})
        EXPECT_FALSE(analysisRange({QString::fromUtf8(bad), "31-12-2025"})) << bad;
}

TEST(AnalysisBoxesTest, BuyOffFlagsSelectByPaymentInCash)
{
    // (unpaid ticked, paid ticked) -> the cash flags a document may carry.
    struct Case {
        bool unpaid, paid;
        int ne, da;
    };
    // The flags are two accepted values and not the ends of a range. With both boxes ticked they
    // are 0 and 1; with neither they are 1 and 0, which accepts the same documents, as the buy-off
    // list test below confirms.
    for (const Case& c : {Case{true, true, 0, 1}, Case{true, false, 0, 0}, Case{false, true, 1, 1}, Case{false, false, 1, 0}}) {
        const BuyOffFlags f = buyOffFlags(c.unpaid, c.paid);
        EXPECT_EQ(f.ne, c.ne);
        EXPECT_EQ(f.da, c.da);
    }
}

class AnalysisListsTest : public goods::testing::GoodsTest {
protected:
    void SetUp() override
    {
        GoodsTest::SetUp();
        goodsOperator();
        scenario.partner(5, QStringLiteral("Добавувач")).partner(6, QStringLiteral("Купувач"));
        scenario.partner(7, QStringLiteral("Земјоделец Прв")).partner(8, QStringLiteral("Земјоделец Втор"));
        // The transfer workbook has a fixed name in the temp folder, so a copy left by an earlier
        // run would spoil the check that nothing is written without a template.
        QFile::remove(core::paths::tempFile(QStringLiteral("Transfer Fakturi.xlsx")));
    }
    void TearDown() override
    {
        // Closes the queries of all tests in one place, before the base fixture is taken down, so
        // a test need not close what it opened.
        for (data::Query* q : {&inv.Qvlezni_f, &inv.Qvlezni_fm, &inv.Qizlezni_f, &inv.Qizlezni_fm, &dm.analyses.Quvoz_an,
                               &dm.analyses.Qizlezni_f2, &reports.Qotkup_items, &reports.Qotkup_otkb})
            q->close();
        GoodsTest::TearDown();
    }
    // A document header with its invoice data and amounts (column, text).
    QString header(const QString& mag, const QString& dok, int broj, QDate data, int firma, const QString& faktura,
                   const QList<std::pair<const char*, const char*>>& amounts = {}, const QString& nalog = {})
    {
        // The key is returned so that a caller can attach lines to the document or update it
        // afterwards.
        const QString key = goods::dokbroj1(kcg(), mag, dok, broj);
        // Columns, marks and values are three parallel lists of fourteen and must stay in step.
        // The date is bound twice, for data and for dfak.
        QString cols = QStringLiteral("knig, client, godina, kcg, mag, dok, broj, dokbroj1, data, dfak, firma, cfirma, faktura, nalog");
        QString marks = QStringLiteral("?,?,?,?,?,?,?,?,?,?,?,?,?,?");
        QVariantList values{Knig, Client, Godina, kcg(), mag, dok, broj, key, data, data, firma,
                            session().cfirma(firma), faktura, nalog};
        // Each extra amount adds one column, one mark and one value. Column names cannot be bound
        // as parameters, so they go into the statement's text.
        for (const auto& [col, value] : amounts) {
            cols += QStringLiteral(", ") + QLatin1String(col);
            marks += QStringLiteral(",?");
            values << QString::fromLatin1(value);
        }
        db().exec(data::Sql(QStringLiteral("insert into dok1 (%1) values (%2)").arg(cols, marks), values));
        return key;
    }
    // Suffix 1 is the 18 % rate, 5 is 10 % and 2 is 5 %, each with base, tax and total: 500 and 50
    // give 550. The three totals, 1180, 550 and 210, add up to the 1940 used as the invoice
    // amount.
    const QList<std::pair<const char*, const char*>> vat{{"osn1", "1000"}, {"ddv1", "180"}, {"vkup1", "1180"},
                                                         {"osn5", "500"},  {"ddv5", "50"},  {"vkup5", "550"},
                                                         {"osn2", "200"},  {"ddv2", "10"},  {"vkup2", "210"}};
    // Reads the boxes as they are at the time of the call. The dereference needs both dates to be
    // valid, which the default boxes ensure.
    goods::InvoiceRange march() { return *analysisRange(boxes); }
    // Reads the cells of one row from column `from` up to and including column `to`.
    static QList<double> numbers(const office::SheetReader& r, int row, int from, int to)
    {
        QList<double> out;
        for (int c = from; c <= to; ++c)
            out << r.number(row, c);
        return out;
    }
    // Passes the captions through unchanged, so the sheets can be compared with the literal texts.
    std::function<QString(const QString&)> same = [](const QString& t) { return t; };

    AnalysisBoxes boxes{"01-03-2025", "31-03-2025", "", "99-99999", "", "0", "99999999"};
    // The order of these members matters: reports takes openitems and dm takes reports, and
    // members are built in the order they are declared.
    goods::Dm1GoodsInvoices inv{test::db(), shell};
    ledger::Dm1OpenItems openitems{test::db()};
    goods::Dm1GoodsReports reports{test::db(), shell, openitems};
    Dm1StockReports dm{test::db(), shell, goods, reports};
};

TEST_F(AnalysisListsTest, IncomingAndOutgoingWorkbooksCarryTheVatByRate)
{
    auto in = vat;
    in << std::pair{"pobaruva_f", "1940"};
    header(QStringLiteral("M1"), QStringLiteral("prd"), 1, QDate(2025, 3, 5), 5, QStringLiteral("F-1"), in, QStringLiteral("10-0005"));
    // One invoice received into two warehouses is one row.
    header(QStringLiteral("M1"), QStringLiteral("prd"), 2, QDate(2025, 3, 6), 5, QStringLiteral("F-2"), {{"pobaruva_f", "100"}});
    // Same partner, date and invoice number as the document before it, so their 100 and 60 are
    // merged into one row of 160.
    header(QStringLiteral("M2"), QStringLiteral("prd"), 3, QDate(2025, 3, 6), 5, QStringLiteral("F-2"), {{"pobaruva_f", "60"}});
    auto out = vat;
    out << std::pair{"dolguva_f", "1940"} << std::pair{"pobaruva_m1", "1500"};
    header(QStringLiteral("M1"), QStringLiteral("isk"), 1, QDate(2025, 3, 7), 6, QStringLiteral("I-1"), out);

    inv.openIncoming(march());
    ASSERT_EQ(inv.Qvlezni_f.recordCount(), 2);
    Currency sum;
    // The sum is 1940 + 100 + 60 = 2100, so merging the two documents loses no amount.
    for (inv.Qvlezni_f.first(); !inv.Qvlezni_f.eof(); inv.Qvlezni_f.next())
        sum += F(inv.Qvlezni_f, "pobaruva_f")->asCurrency();
    EXPECT_EQ(sum, Currency::fromUnits(2100));
    office::SheetReader vl = office::SheetReader::open(incomingInvoicesWorkbook(inv.Qvlezni_f, boxes, same, false));
    EXPECT_EQ(vl.text(1, 1), QStringLiteral("Влезни фактури"));
    EXPECT_EQ(vl.text(2, 1), QStringLiteral("01-03-2025 31-03-2025"));
    // The 10 % columns come before the 5 % ones.
    EXPECT_EQ(vl.text(4, 10), QStringLiteral("Осн.10%"));
    EXPECT_EQ(vl.text(4, 13), QStringLiteral("Осн 5%"));
    // Data starts on row 5, under the headings of row 4. Columns 7 to 15 hold base, tax and total
    // for 18, 10 and 5 %, and column 16 the invoice amount.
    EXPECT_EQ(numbers(vl, 5, 7, 16), (QList<double>{1000, 180, 1180, 500, 50, 550, 200, 10, 210, 1940}));
    EXPECT_EQ(vl.text(5, 5), QStringLiteral("10-0005"));
    // The merged row names both warehouses, each followed by two spaces.
    EXPECT_EQ(vl.text(6, 4), QStringLiteral("M1  M2  "));
    EXPECT_EQ(vl.rowCount(), 6);

    inv.openOutgoing(march());
    ASSERT_EQ(inv.Qizlezni_f.recordCount(), 1);
    office::SheetReader iz = office::SheetReader::open(outgoingInvoicesWorkbook(inv.Qizlezni_f, boxes, same, false));
    EXPECT_EQ(iz.text(4, 11), QStringLiteral("Осн 5%"));
    // The outgoing sheet has no 10 % columns here: the 5 % ones follow the 18 % ones directly,
    // while the invoice amount is still the full 1940.
    EXPECT_EQ(numbers(iz, 5, 8, 14), (QList<double>{1000, 180, 1180, 200, 10, 210, 1940}));
    EXPECT_EQ(iz.number(5, 6), 1500);
    // The difference is the 18 % and 5 % bases, 1000 + 200, less the 1500 of column 6, so -300;
    // the base of 500 at 10 % is not part of it.
    EXPECT_EQ(iz.number(5, 15), 1200 - 1500);
}

TEST_F(AnalysisListsTest, OutgoingWorkbookKeepsTextColumnsAsTheyStand)
{
    // Invoice numbers a spreadsheet would take for a number or a formula, or
    // whose keep-as-text mark is part of the number; vouchers that start with
    // the mark.
    const QStringList invoices{"'07", "0012", "=A1", "''5", "I-9"};
    QStringList vouchers;
    for (int i = 0; i < invoices.size(); ++i) {
        vouchers << QStringLiteral("'%1").arg(i);
        // One document a day from 2 March, so all five fall inside the range.
        header(QStringLiteral("M1"), QStringLiteral("isk"), i + 1, QDate(2025, 3, 2 + i), 6, invoices[i], {},
               vouchers.last());
    }
    inv.openOutgoing(march());
    ASSERT_EQ(inv.Qizlezni_f.recordCount(), invoices.size());
    office::SheetReader iz = office::SheetReader::open(outgoingInvoicesWorkbook(inv.Qizlezni_f, boxes, same, false));
    ASSERT_EQ(iz.rowCount(), 4 + invoices.size());
    QStringList fakturi, nalozi;
    for (int row = 5; row < 5 + invoices.size(); ++row) {
        fakturi << iz.text(row, 3);
        nalozi << iz.text(row, 5);
    }
    // Both invoice lists are sorted, so the check does not depend on the row order. The vouchers
    // were made in ascending order and need no sorting on the expected side.
    QStringList want = invoices;
    want.sort();
    fakturi.sort();
    nalozi.sort();
    EXPECT_EQ(fakturi, want);
    EXPECT_EQ(nalozi, vouchers);
}

TEST_F(AnalysisListsTest, ListsFollowTheVoucherFiscalAndForeignAmountFilters)
{
    header(QStringLiteral("M1"), QStringLiteral("isk"), 1, QDate(2025, 3, 2), 6, QStringLiteral("I-1"), {{"fisk", "1"}},
           QStringLiteral("10-0005"));
    header(QStringLiteral("M1"), QStringLiteral("isk"), 2, QDate(2025, 3, 3), 6, QStringLiteral("I-2"), {},
           QStringLiteral("10-0006"));
    // The import gets a foreign amount, a currency, a rate and one cost; the next one has none of
    // these and serves as the document to be left out.
    header(QStringLiteral("M1"), QStringLiteral("uvoz"), 1, QDate(2025, 3, 4), 5, QStringLiteral("U-1"),
           {{"iznosdev", "1000"}, {"svaluta", "EUR"}, {"kurs", "61.5"}, {"tros3", "100"}});
    header(QStringLiteral("M1"), QStringLiteral("uvoz"), 2, QDate(2025, 3, 5), 5, QStringLiteral("U-2"));

    struct Case {
        const char* name;
        QString nalog;
        bool fiscal;
        QStringList invoices;
    };
    const Case cases[] = {{"all", {}, false, {"I-1", "I-2"}},
                          {"one voucher", "10-0006", false, {"I-2"}},
                          {"fiscal only", {}, true, {"I-1"}},
                          {"fiscal in another voucher", "10-0006", true, {}}};
    for (const Case& c : cases) {
        // Works on a copy, so one case's voucher does not leak into the next. Setting both limits
        // to the same voucher narrows the range to that one.
        AnalysisBoxes b = boxes;
        if (!c.nalog.isEmpty())
            b.edit24 = b.edit25 = c.nalog;
        inv.openOutgoing(*analysisRange(b), c.fiscal);
        // Joins the invoice number with the ff field, so a fiscal document reads "I-1fisk" and the
        // mark is checked along with the selection.
        QStringList got;
        for (inv.Qizlezni_f.first(); !inv.Qizlezni_f.eof(); inv.Qizlezni_f.next())
            got << F(inv.Qizlezni_f, "faktura")->asString() + F(inv.Qizlezni_f, "ff")->asString();
        QStringList want;
        for (const QString& f : c.invoices)
            want << f + (f == u"I-1" ? QStringLiteral("fisk") : QString());
        EXPECT_EQ(got, want) << c.name;
    }

    // An import without a foreign amount is not listed.
    dm.analyses.openImports(march());
    ASSERT_EQ(dm.analyses.Quvoz_an.recordCount(), 1);
    office::SheetReader uv = office::SheetReader::open(importsWorkbook(dm.analyses.Quvoz_an, boxes, same, false));
    EXPECT_EQ(uv.text(5, 2), QStringLiteral("U-1"));
    EXPECT_EQ(uv.text(5, 7), QStringLiteral("EUR"));
    EXPECT_EQ(uv.number(5, 6), 1000);
    // The rate and the cost stand at either end of these columns; the one between them has no
    // amount in this document and reads as 0.
    EXPECT_EQ(numbers(uv, 5, 8, 10), (QList<double>{61.5, 0, 100}));

    dm.analyses.openRealisation(march());
    // Two outgoing documents of partner 6 give a single realisation row.
    ASSERT_EQ(dm.analyses.Qizlezni_f2.recordCount(), 1);
    EXPECT_EQ(F(dm.analyses.Qizlezni_f2, "firma")->asInteger(), 6);
}

TEST_F(AnalysisListsTest, TransferWorkbookFillsTheTemplateFromRowTwo)
{
    // The amounts at the two rates, 1180 and 210, make the 1390 expected in column 16. prenddv is
    // 0 and fl2 is 1, which sets up the second choice for column W.
    header(QStringLiteral("M1"), QStringLiteral("isk"), 1, QDate(2025, 3, 2), 6, QStringLiteral("I-1"),
           {{"vkup01", "1180"}, {"vkup02", "210"}, {"osn1", "1000"}, {"dolguva_f", "1390"}, {"prenddv", "0"}, {"fl2", "1"}});
    header(QStringLiteral("M1"), QStringLiteral("isk"), 2, QDate(2025, 3, 3), 6, QStringLiteral("I-2"),
           {{"vkup00", "300"}, {"dolguva_f", "300"}, {"prenddv", "54"}});
    inv.openOutgoing(march());

    QTemporaryDir dir;
    const QString missing = dir.filePath(QStringLiteral("Transfer Fakturi.xlsx"));
    // Without a template the function returns an empty optional and leaves no file behind. The
    // template is saved under this same path further down.
    EXPECT_FALSE(transferWorkbook(inv.Qizlezni_f, missing, false));
    EXPECT_FALSE(QFile::exists(core::paths::tempFile(QStringLiteral("Transfer Fakturi.xlsx"))));

    office::Workbook templ;
    templ.sheet(1).setValue(1, 1, QStringLiteral("Магацин"));
    templ.sheet(1).setValue(1, 2, QStringLiteral("Тип"));
    templ.saveAs(missing);
    const std::optional<QString> path = transferWorkbook(inv.Qizlezni_f, missing, false);
    ASSERT_TRUE(path);
    office::SheetReader t = office::SheetReader::open(*path);
    // The heading comes from the template, which shows that the result is a filled copy of it and
    // not a new sheet.
    EXPECT_EQ(t.text(1, 2), QStringLiteral("Тип"));
    for (int row : {2, 3}) {
        EXPECT_EQ(t.number(row, 2), 73);
        EXPECT_TRUE(t.isEmpty(row, 7));
        EXPECT_EQ(t.text(row, 3), QStringLiteral("isk"));
        EXPECT_EQ(t.number(row, 8), 6);
    }
    EXPECT_EQ(t.text(2, 4), QStringLiteral("I-1"));
    EXPECT_EQ(t.number(2, 16), 1390);
    // W: the tax moved to the recipient, else the exemption marks.
    EXPECT_EQ(t.number(2, 23), 1);
    // I-2 has prenddv 54, so that value is taken; I-1 has 0 there and falls back to its mark, 1.
    EXPECT_EQ(t.number(3, 23), 54);
    EXPECT_EQ(t.rowCount(), 3);
}

TEST_F(AnalysisListsTest, BuyOffByItemsTakesTheCashFlags)
{
    // Two buy-off documents that differ in the cash flag: farmer 7 has 0 and farmer 8 has 1.
    for (auto [broj, firma, vogotovo] : {std::tuple{1, 7, 0}, std::tuple{2, 8, 1}}) {
        const QString key = header(QStringLiteral("M1"), QStringLiteral("otkb"), broj, QDate(2025, 3, 2), firma,
                                   QStringLiteral("OB-%1").arg(broj));
        db().exec(data::Sql("update dok1 set vogotovo=?, datafak=? where dokbroj1=?",
                            {vogotovo, QStringLiteral("B%1").arg(broj), key}));
        // The list goes by items, so each document is given a line as well as a header.
        storedLine(key, QStringLiteral("X1"), {{"kol0", "10"}, {"iznos02", "500"}});
    }
    struct Case {
        bool unpaid, paid;
        QList<int> farmers;
    };
    // Ticking neither box lists both farmers, just as ticking both does, because the flags 1 and 0
    // still cover both values.
    for (const Case& c : {Case{true, true, {7, 8}}, Case{true, false, {7}}, Case{false, true, {8}}, Case{false, false, {7, 8}}}) {
        const BuyOffFlags f = buyOffFlags(c.unpaid, c.paid);
        // Both queries are reopened with the same period and flags, so neither keeps the selection
        // of the case before.
        for (data::Query* q : {&reports.Qotkup_otkb, &reports.Qotkup_items})
            data::reopen(*q, {{"kcg", kcg()}, {"d1", QDate(2025, 3, 1)}, {"d2", QDate(2025, 3, 31)}, {"ne", f.ne}, {"da", f.da}});
        QList<int> got;
        for (reports.Qotkup_items.first(); !reports.Qotkup_items.eof(); reports.Qotkup_items.next())
            got << F(reports.Qotkup_items, "firma")->asInteger();
        // Sorted because the check is about which farmers are listed, not in what order.
        std::sort(got.begin(), got.end());
        EXPECT_EQ(got, c.farmers) << c.unpaid << c.paid;
    }
}

} // namespace
} // namespace kovra::stockreports::testing
