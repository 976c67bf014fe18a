// The farm buy-off reports (the withheld tax, the analytic workbook, the
// processing confirmation and its archive entry) and the document lists of
// "Анализа 1": every document, the exempt invoices, the import costs, the
// operators' workbook, the audit workbook and the bulk archive numbers.

#include "core/paths.h"
#include "doclists_fixture.h"
#include "office/sheet_reader.h"
#include "stockreports/buyoff.h"
#include "stockreports/docexports.h"

#include <QFile>
#include <QTemporaryDir>

namespace kovra::stockreports::testing {
namespace {

using core::Currency;
using data::F;

// Checks the farm buy-off figures and the document lists by comparing fixed inputs with worked
// results. The first two tests call the calculating functions alone; the others write rows through
// the fixture's header() and line(), where the key header() returns ties the lines to their
// document. An open call then fills a shared query, which is read by field, handed to a workbook
// writer whose saved file is read back, or walked by the bulk archiving. Queries keep the rows of
// their last opening, so tests reopen them after changing data or boxes.
TEST(BuyOffAmountsTest, TaxIsWithheldFromNaturalPersonsOnly)
{
    // Amounts are in whole units. First row: 60 % of 1000 is deducted, leaving a base of 400, a
    // tax of 40 and 960 paid. Last row: half of 1005 is 502.5, which rounds to the even 502, so
    // the base is 503, the tax 50.3 becomes 50 and 955 is paid.
    struct Case {
        const char* what;
        const char* iznos02;
        int procent;
        bool natural;
        qint64 gross, base, tax, paid;
    } const cases[] = {
        {"standard deduction 60 %", "1000", 60, true, 1000, 400, 40, 960},
        {"a legal entity is paid the gross", "1000", 60, false, 1000, 400, 40, 1000},
        {"no deduction, the tax's half to even", "1005", 0, true, 1005, 1005, 100, 905},
        {"the gross rounded half to even first", "1002.5", 0, true, 1002, 1002, 100, 902},
        {"the deduction rounded half to even", "1005", 50, true, 1005, 503, 50, 955},
    };
    for (const Case& c : cases) {
        // The tax is worked out for a legal entity too: the second row expects 40 in tax beside a
        // payment of the full 1000. A caller must therefore take paid as it stands and not
        // subtract the tax itself.
        const BuyOffAmounts a = buyOffAmounts(Currency::fromString(QLatin1String(c.iznos02)), c.procent, c.natural);
        EXPECT_EQ(a.gross, c.gross) << c.what;
        EXPECT_EQ(a.base, c.base) << c.what;
        EXPECT_EQ(a.tax, c.tax) << c.what;
        EXPECT_EQ(a.paid, c.paid) << c.what;
    }
}

TEST(BuyOffAmountsTest, ConfirmationTextsCarryTheYearsArchiveReference)
{
    // The entry is filled by hand, so the texts are checked without a database. Its number and
    // date feed the reference and opis2.
    ProcessingEntry e;
    e.number = 1;
    e.data = QDate(2024, 10, 3);
    const ConfirmationTexts t =
        confirmationTexts(e, 2024, Currency::fromString(QStringLiteral("1234.5")), {"01-01-2024", "31-12-2024"});
    // The reference joins the document code, the entry's number and the last two digits of the
    // year passed in: number 1 in 2024 gives 0302-1/24.
    EXPECT_EQ(t.celarhivski, u"0302-1/24");
    EXPECT_EQ(t.opis1, u"1,234.50");
    EXPECT_EQ(t.opis2, u"03-10-2024");
    EXPECT_EQ(t.opis11, u"01-01-2024 до 31-12-2024");
}

// Seeds July 2025 with three buy-off notes and one plain receipt, for farmer 7, a natural person,
// and farmer 8, a legal entity. The tests rely on these exact quantities, so a changed line here
// shifts the sums and row counts below.
class BuyOffTest : public DocListsTest {
protected:
    void SetUp() override
    {
        // The base set-up comes first, so the rows below are added on top of what it creates.
        DocListsTest::SetUp();
        // Kind 142 supplies the 60 % that the workbook test looks up. Kind 143 has a stored
        // deduction of 0, which is not the same as a kind with no row.
        db().exec(QStringLiteral("insert into podprihodi (prihod_kod, podprih_kod, podpr_opis, procent) values"
                                 " (14, 142, 'Откуп', 60), (14, 143, 'Друго', 0)"));
        // A buy-off note of each farmer, not paid in cash, and one paid.
        const QString a = header(QStringLiteral("M1"), QStringLiteral("otkb"), 1, QDate(2025, 7, 1), 7,
                                 {{QStringLiteral("datafak"), QStringLiteral("Д-17")},
                                  {QStringLiteral("pobaruva_f"), QStringLiteral("960")}});
        // 400 of JA for 1000 gross; the header's 960 is that gross less the tax of 40.
        line(a, QStringLiteral("JA"), "400", "1000");
        // ST is not a farm item here: its 5 must stay out of the farmer's quantity and out of the
        // buy-off lines.
        line(a, QStringLiteral("ST"), "5", "50");
        const QString b = header(QStringLiteral("M1"), QStringLiteral("otkb"), 2, QDate(2025, 7, 2), 8,
                                 {{QStringLiteral("pobaruva_f"), QStringLiteral("1000")}});
        line(b, QStringLiteral("JA"), "300", "1000");
        const QString c = header(QStringLiteral("M1"), QStringLiteral("otkb"), 3, QDate(2025, 7, 3), 7,
                                 {{QStringLiteral("vogotovo"), 1}, {QStringLiteral("pobaruva_f"), QStringLiteral("40")}});
        line(c, QStringLiteral("JA"), "20", "40");
        // An ordinary receipt counts in the per-farmer quantity but gives no row in the buy-off
        // workbook, which takes buy-off notes.
        const QString d = header(QStringLiteral("M1"), QStringLiteral("prd"), 1, QDate(2025, 7, 4), 7);
        line(d, QStringLiteral("JA"), "10", "25");
    }
};

// The last argument of openBuyOffPerFarmer chooses the side: 1 lists natural persons, 0 legal
// entities. Both calls fill the same query, so the first result must be read before the second
// call.
TEST_F(BuyOffTest, ListsPerFarmerAndOwedSelectTheirDocuments)
{
    // Natural persons: receipts and notes of farm items only, summed.
    dm.docs.openBuyOffPerFarmer(session(), range(), 1);
    EXPECT_EQ(column(dm.docs.Qotkup2, "fir_ime"), QStringList{QStringLiteral("Петре Земјоделец")});
    // 430 is 400 from note 1, 20 from the note paid in cash and 10 from the receipt. The 5 of ST
    // would make it 435.
    EXPECT_EQ(F(dm.docs.Qotkup2, "kolicina")->asCurrency(), Currency::fromUnits(430));
    dm.docs.openBuyOffPerFarmer(session(), range(), 0);
    EXPECT_EQ(column(dm.docs.Qotkup2, "fir_edb"), QStringList{QStringLiteral("4030990123456")});
    // Owed: the notes not paid in cash.
    dm.docs.openBuyOffOwed(kcg(), range());
    // Farmer 8 comes before farmer 7, so last() below lands on farmer 7's row.
    EXPECT_EQ(column(dm.docs.Qotkup_pari, "firma"), (QStringList{"8", "7"}));
    dm.docs.Qotkup_pari.last();
    // 960 is note 1 alone. Note 3, with vogotovo set, is left out; its 40 would bring the sum to
    // 1000.
    EXPECT_EQ(F(dm.docs.Qotkup_pari, "pobaruva_f")->asCurrency(), Currency::fromUnits(960));
}

TEST_F(BuyOffTest, WorkbookWithholdsTheTaxByTheIncomeKindsDeduction)
{
    EXPECT_EQ(deductionPercent(db(), 142), 60);
    // An unknown kind gives no value instead of 0, so a caller can tell a missing kind from one
    // without a deduction.
    EXPECT_EQ(deductionPercent(db(), 999), std::nullopt);
    dm.docs.openBuyOffLines(session(), range());
    // Notes 1, 2 and 3 give one JA line each. The check stops the test on a mismatch, since the
    // cell positions below assume these rows.
    ASSERT_EQ(dm.docs.Qotkup3.recordCount(), 3);   // farm lines of buy-off notes
    const QString path =
        buyOffWorkbook(dm.docs.Qotkup3, 60, boxes, [](const QString& t) { return t; }, false);
    EXPECT_EQ(QFileInfo(path).fileName(), u"Kovra_Otkup 3.xlsx");
    // The saved file is opened again, so the checks cover what was written to disk. Headings take
    // the first four rows and the lines start at row 5.
    office::SheetReader r = office::SheetReader::open(path);
    EXPECT_EQ(r.text(1, 1), u"Otkup za period");
    EXPECT_EQ(r.text(2, 1), u"01-01-2025 31-12-2025");
    EXPECT_EQ(r.text(4, 15), u"Име на општина");
    // The natural person: personal number in B, paid net of tax.
    EXPECT_EQ(r.text(5, 1), u"Петре Земјоделец");
    EXPECT_EQ(r.text(5, 2), u"0101970450011");
    EXPECT_TRUE(r.isEmpty(5, 3));
    EXPECT_EQ(r.text(5, 4), u"Д-17");
    EXPECT_EQ(r.number(5, 5), 400);
    // Paid is worked out from the line's gross of 1000 and the 60 % passed in: base 400, tax 40,
    // paid 960.
    EXPECT_EQ(r.number(5, 7), 960);
    EXPECT_EQ(r.number(5, 8), 1000);
    EXPECT_EQ(r.text(5, 12), u"JA");
    EXPECT_EQ(r.number(5, 14), 12);
    EXPECT_EQ(r.text(5, 15), u"Кавадарци");
    // The legal entity: tax number in C, paid the gross.
    EXPECT_TRUE(r.isEmpty(6, 2));
    EXPECT_EQ(r.text(6, 3), u"4030990123456");
    // The same gross and percentage as the row above, yet nothing is withheld, because this farmer
    // is a legal entity.
    EXPECT_EQ(r.number(6, 7), 1000);
    // Four heading rows and three lines; a total row below them would make it 8.
    EXPECT_EQ(r.rowCount(), 7);
}

TEST_F(BuyOffTest, ConfirmationKeepsOneArchiveEntryPerFarmerAndYear)
{
    // Farmer 7 bought for processing: 700.5 and 534 kg; farmer 8 too; 15 not.
    for (const auto& [broj, firma, kol] : {std::tuple{10, 7, "700.5"}, {11, 7, "534"}, {12, 8, "20"}}) {
        // The prerabotka flag is what makes a note count as bought for processing. The notes from
        // SetUp lack it, so farmer 7's earlier 400 and 20 do not enter the total.
        const QString key = header(QStringLiteral("M1"), QStringLiteral("otkb"), broj, QDate(2025, 8, 1), firma,
                                   {{QStringLiteral("prerabotka"), 1}});
        line(key, QStringLiteral("JA"), kol, "100");
    }
    dm3.openProcessing(range(), 15);
    // A farmer without processing notes gives a total of zero, not an error.
    EXPECT_EQ(processingTotal(dm3.Qzaobrabotka), Currency());
    dm3.openProcessing(range(), 7);
    // 700.5 and 534 make 1234.5, summed over two documents of the same farmer.
    EXPECT_EQ(processingTotal(dm3.Qzaobrabotka), Currency::fromString(QStringLiteral("1234.5")));

    const data::Session s = shell.session();
    const QDate today(2025, 9, 1);
    // The first request for a farmer and year inserts the archive row and reports it through
    // added; later ones find that row.
    const ProcessingEntry first = processingEntry(db(), s, Godina, 7, today);
    EXPECT_TRUE(first.added);
    EXPECT_EQ(first.number, 1);
    EXPECT_EQ(confirmationTexts(first, Godina, Currency::fromString(QStringLiteral("1234.5")), boxes).celarhivski,
              u"0302-1/25");
    // Printed again later: the same entry.
    const ProcessingEntry again = processingEntry(db(), s, Godina, 7, QDate(2025, 9, 20));
    EXPECT_FALSE(again.added);
    EXPECT_EQ(again.id, first.id);
    // The entry keeps the date of its first printing, although the second call passes 20
    // September.
    EXPECT_EQ(again.data, today);
    // Numbers run on across farmers within the year: farmer 7 holds 1, so farmer 8 gets 2.
    EXPECT_EQ(processingEntry(db(), s, Godina, 8, today).number, 2);
    {
        auto rs = db().query(data::Sql("select kod_doks, arhivskibroj, opis, firma, cfirma from arhiva order by arhivskibroj", {}));
        // Reading the columns below needs a current row, so the test stops here if the table is
        // empty.
        ASSERT_TRUE(rs.next());
        EXPECT_EQ(rs.text(0), u"0302");
        EXPECT_EQ(rs.text(2), kProcessingEntryText);
        EXPECT_EQ(rs.value(3).toInt(), 7);
        EXPECT_EQ(rs.text(4), s.cfirma(7));
    }
    // One row for farmer 7 and one for farmer 8; the repeated printing added none.
    EXPECT_EQ(count(QStringLiteral("select count(*) from arhiva")), 2);

    // Without the archive right nothing is written.
    data::Session viewer = s;
    // The right is taken from the copy, so s keeps it.
    viewer.rights.set(QStringLiteral("f08"), false);
    // Farmer 15 has no entry yet, so this call would have to insert one. Farmer 7 would not do
    // here, as his existing row could simply be found.
    EXPECT_THROW(processingEntry(db(), viewer, Godina, 15, today), data::Refused);
    EXPECT_EQ(count(QStringLiteral("select count(*) from arhiva")), 2);
}

// Adds nothing to the base fixture; it gives these tests a suite name of their own, and each test
// writes the documents it needs.
class DocumentListsTest : public DocListsTest {};

TEST_F(DocumentListsTest, AllDocumentsFollowTheWarehouseAndNumberBoxes)
{
    // The amounts are split by tax rate so that the list's totals must add them: osn1 with osn0,
    // and vkup1 with osn0.
    header(QStringLiteral("M1"), QStringLiteral("prd"), 1, QDate(2025, 3, 1), 7,
           {{QStringLiteral("osn1"), QStringLiteral("100")}, {QStringLiteral("ddv1"), QStringLiteral("18")},
            {QStringLiteral("vkup1"), QStringLiteral("118")}, {QStringLiteral("osn0"), QStringLiteral("5")},
            {QStringLiteral("NPLT"), 4}});
    header(QStringLiteral("M2"), QStringLiteral("prd"), 2, QDate(2025, 3, 2), 7);
    header(QStringLiteral("M1"), QStringLiteral("isk"), 3, QDate(2025, 3, 3), 15);
    // edit35 holds the warehouse box and b1 and b2 the number boxes, as typed. The expected
    // numbers are in list order, so a wrong sort fails as well as a wrong filter.
    struct Case {
        const char* what;
        const char* edit35;
        const char* b1;
        const char* b2;
        QStringList broj;
    } const cases[] = {
        // By kind class (receipts first), warehouse, kind and number.
        {"every warehouse", "", "0", "99999999", {"1", "2", "3"}},
        {"a warehouse typed in Cyrillic", "м1", "0", "99999999", {"1", "3"}},
        {"letters in the number boxes", "", "од", "x", {"1", "2", "3"}},
        {"a number range", "", "2", "3", {"2", "3"}},
    };
    for (const Case& c : cases) {
        // Each case starts from a fresh copy of the fixture's boxes, so nothing typed in one case
        // reaches the next.
        AnalysisBoxes b = boxes;
        // Read as UTF-8 because some cases type Cyrillic letters. The Cyrillic м1 has to find the
        // warehouse stored as M1.
        b.edit35 = QString::fromUtf8(c.edit35);
        b.edit78 = QString::fromUtf8(c.b1);
        b.edit79 = QString::fromUtf8(c.b2);
        dm.docs.openAllDocuments(kcg(), range(b));
        // Letters in the number boxes do not limit the list, and a range includes both its ends: 2
        // to 3 gives 2 and 3.
        EXPECT_EQ(column(dm.docs.Qvi_test, "broj"), c.broj) << c.what;
    }
    // Reopened with the untouched boxes, because the last case left the list at numbers 2 to 3,
    // without the document checked below.
    dm.docs.openAllDocuments(kcg(), range());
    data::Query& q = dm.docs.Qvi_test;
    q.first();
    EXPECT_EQ(F(q, "mag_opis")->asString(), u"Магацин M1");
    EXPECT_EQ(F(q, "nplt")->asInteger(), 4);
    // 105 is osn1 100 plus osn0 5.
    EXPECT_EQ(F(q, "osn03")->asCurrency(), Currency::fromUnits(105));
    // 123 is vkup1 118 plus osn0 5, the part without tax.
    EXPECT_EQ(F(q, "vkup3")->asCurrency(), Currency::fromUnits(123));
}

TEST_F(DocumentListsTest, ExemptInvoicesFollowTheArticleBoxes)
{
    header(QStringLiteral("M1"), QStringLiteral("isk"), 1, QDate(2025, 3, 1), 15,
           {{QStringLiteral("faktura"), QStringLiteral("F-32")}, {QStringLiteral("fl2"), 1}});
    header(QStringLiteral("M1"), QStringLiteral("isk"), 2, QDate(2025, 3, 2), 15,
           {{QStringLiteral("faktura"), QStringLiteral("F-OTP")}, {QStringLiteral("fl3"), 1}});
    header(QStringLiteral("M1"), QStringLiteral("isk"), 3, QDate(2025, 3, 3), 15,
           {{QStringLiteral("faktura"), QStringLiteral("F-NONE")}});
    // A ticked box is passed as 1 and an unticked one as -1, which matches no flag of these
    // invoices. F-NONE has no flag set and must not appear in any case.
    struct Case {
        const char* what;
        int fl2, fl3, fl6;
        QStringList invoices;
    } const cases[] = {
        {"all three ticked", 1, 1, 1, {"F-32", "F-OTP"}},
        {"article 32 alone", 1, -1, -1, {"F-32"}},
        {"none ticked", -1, -1, -1, {}},
    };
    data::Query& q = reports.Qizlpo32;
    for (const Case& c : cases) {
        // The query is closed before its parameters change, then opened again on the range, so
        // each case reads fresh rows.
        q.close();
        q.setParam(QStringLiteral("fl2"), c.fl2);
        q.setParam(QStringLiteral("fl3"), c.fl3);
        q.setParam(QStringLiteral("fl6"), c.fl6);
        goods::reopenOnRange(q, kcg(), range());
        EXPECT_EQ(column(q, "faktura"), c.invoices) << c.what;
    }
}

TEST_F(DocumentListsTest, ImportCostsAndReceiptSheetsListTheirRows)
{
    const QString u = header(QStringLiteral("M1"), QStringLiteral("uvoz"), 1, QDate(2025, 4, 1), 7,
                             {{QStringLiteral("iznosdev"), QStringLiteral("1000")}});
    for (const auto& [vid, iznos2] : {std::pair{2, 300}, {2, 0}, {1, 500}})
        db().exec(data::Sql("insert into uvoz2 (dokbroj1, vid, firma, cfirma, faktros, iznos2) values (?,?,8,?,'T-1',?)",
                            {u, vid, session().cfirma(8), iznos2}));
    header(QStringLiteral("M1"), QStringLiteral("uvoz"), 2, QDate(2025, 4, 2), 7);   // no foreign amount
    dm.docs.openImportCosts(kcg(), range());
    // One of the three cost rows remains: the one of 0 and the one with vid 1 are left out, and
    // the second import adds none.
    ASSERT_EQ(dm.docs.Quvoz_antros.recordCount(), 1);
    EXPECT_EQ(F(dm.docs.Quvoz_antros, "iznos2")->asInteger(), 300);
    // The name belongs to partner 8 of the cost row, not to partner 7 of the import document.
    EXPECT_EQ(F(dm.docs.Quvoz_antros, "fir_ime2")->asString(), u"Агро ДООЕЛ");

    header(QStringLiteral("M1"), QStringLiteral("prd"), 5, QDate(2025, 4, 1), 7, {{QStringLiteral("NPLT"), 9}});
    header(QStringLiteral("M1"), QStringLiteral("prd"), 6, QDate(2025, 4, 1), 7, {{QStringLiteral("NPLT"), 8}});
    header(QStringLiteral("M2"), QStringLiteral("prd"), 7, QDate(2025, 4, 1), 7, {{QStringLiteral("NPLT"), 1}});
    dm.docs.openReceiptSheets(kcg(), QStringLiteral("M1"), range());
    // The sheets follow nplt and not the document number: receipt 6 has sheet 8 and receipt 5
    // sheet 9. Receipt 7 lies in M2 and is left out.
    EXPECT_EQ(column(dm.docs.Qplt_list, "broj"), (QStringList{"6", "5"}));
    EXPECT_EQ(column(dm.docs.Qplt_list, "nplt"), (QStringList{"8", "9"}));
}

TEST_F(DocumentListsTest, OperatorsWorkbookWritesNamesInLatinAndWholeAmounts)
{
    // The workbook shows the name stored with the user, while the document holds just the user's
    // id.
    db().exec(QStringLiteral("update users set user_ime='Оператор Прв' where user_id='op'"));
    header(QStringLiteral("M1"), QStringLiteral("isk"), 1, QDate(2025, 4, 1), 15,
           {{QStringLiteral("user_id"), QStringLiteral("op")}, {QStringLiteral("vreme"), QDateTime(QDate(2025, 4, 1), QTime(9, 30))},
            {QStringLiteral("faktura"), QStringLiteral("F-1")}, {QStringLiteral("dolguva_f"), QStringLiteral("100.5")},
            {QStringLiteral("pobaruva_f"), QStringLiteral("2.5")}});
    dm3.openDocumentUsers();
    office::SheetReader r = office::SheetReader::open(
        documentUsersWorkbook(dm3.Qdok_user, [](const QString& t) { return t; }, false));
    EXPECT_EQ(r.text(4, 1), u"User name");
    EXPECT_EQ(r.text(4, 10), u"Creation time");
    // The operator's name is expected as stored, in Cyrillic; it is the partner's name in column 6
    // that is compared with its Latin form.
    EXPECT_EQ(r.text(5, 1), u"Оператор Прв");
    EXPECT_EQ(r.text(5, 2), u"M1");
    EXPECT_EQ(r.text(5, 6), core::mb_en(QStringLiteral("Купувач")));
    // Halves test the rounding: 2.5 is written as 2 and 100.5 as 100, where rounding halves up
    // would give 3 and 101.
    EXPECT_EQ(r.number(5, 7), 2);
    EXPECT_EQ(r.number(5, 8), 100);
}

TEST_F(DocumentListsTest, AuditWorkbookCoversTheTabsWarehousesKindsAndLines)
{
    // Listed: M1's and M2's receipts and issues with their item lines.
    const QString in1 = header(QStringLiteral("M1"), QStringLiteral("prd"), 1, QDate(2025, 5, 6), 7,
                               {{QStringLiteral("nalog"), QStringLiteral("10-0001")}, {QStringLiteral("faktura"), QStringLiteral("0077")}});
    line(in1, QStringLiteral("JA"), "3", "10");
    storedLine(in1, QString(), {{QStringLiteral("kol_vl"), QStringLiteral("1")}});   // no item: no row
    const QString in2 = header(QStringLiteral("M2"), QStringLiteral("prd"), 2, QDate(2025, 5, 7), 7);
    line(in2, QStringLiteral("ST"), "4", "10");
    header(QStringLiteral("M1"), QStringLiteral("prd"), 3, QDate(2025, 5, 8), 7);   // no lines
    const QString out = header(QStringLiteral("M1"), QStringLiteral("isk"), 1, QDate(2025, 6, 9), 15);
    // Two pieces with different cena_m1 and cena2, so that a mix-up of the two price columns
    // shows.
    storedLine(out, QStringLiteral("ST"), {{QStringLiteral("kol_iz"), QStringLiteral("2")},
                                           {QStringLiteral("cena_m1"), QStringLiteral("1.25")},
                                           {QStringLiteral("cena2"), QStringLiteral("3")}});
    // Not listed: a services' warehouse, and a kind M2 is not given.
    line(header(QStringLiteral("S9"), QStringLiteral("prd"), 1, QDate(2025, 5, 6), 7), QStringLiteral("JA"), "1", "1");
    line(header(QStringLiteral("M2"), QStringLiteral("otkb"), 1, QDate(2025, 5, 6), 7), QStringLiteral("JA"), "1", "1");

    QTemporaryDir templates;
    // The new folder is empty, so this path names a template that does not exist; the export then
    // returns no path.
    const QString missing = templates.filePath(auditTemplateName());
    const data::Session s = session();
    EXPECT_EQ(auditWorkbook(dm.docs, s, {}, missing, QStringLiteral("Клиент"), {}, false), std::nullopt);

    const QString source = auditTemplatePath();   // the installation's, in schema/templates
    const std::optional<QString> path = auditWorkbook(dm.docs, s, {}, source, QStringLiteral("Клиент со долго име АД"), {}, false);
    // The path is optional and is dereferenced below, so the test stops here when there is none.
    ASSERT_TRUE(path);
    // The client's name is shortened in the file name: "Клиент со долго име АД" is cut to "Клиент
    // со долго".
    EXPECT_EQ(QFileInfo(*path).fileName(), u"2025 1 Клиент со долго Dulm -bazi -materijalna1.xlsx");
    office::SheetReader r = office::SheetReader::open(*path);
    // The heading and two lines, JA in M1 and ST in M2. The line without an item, the receipt
    // without lines and the two documents not listed add no row.
    EXPECT_EQ(r.rowCount(), 3);
    EXPECT_EQ(r.text(2, 1), u"M1");
    EXPECT_EQ(r.text(2, 4), u"Магацин M1");
    EXPECT_EQ(r.text(2, 5), u"10-0001");
    EXPECT_EQ(r.text(2, 7), u"prd");
    EXPECT_EQ(r.number(2, 9), 1);
    EXPECT_EQ(r.text(2, 11), u"0077");
    EXPECT_EQ(r.text(2, 15), u"JA");
    EXPECT_EQ(r.number(2, 18), 3);
    EXPECT_EQ(r.number(2, 20), 2.5);
    EXPECT_EQ(r.text(3, 1), u"M2");
    // Issues are on the second sheet, with a column layout of their own, so the column numbers
    // above do not carry over.
    r.selectSheet(2);
    EXPECT_EQ(r.rowCount(), 2);
    EXPECT_EQ(r.text(2, 3), u"E1");
    EXPECT_EQ(r.text(2, 6), u"isk");
    EXPECT_EQ(r.text(2, 12), u"ST");
    EXPECT_EQ(r.number(2, 15), 2);
    EXPECT_EQ(r.number(2, 16), 1.25);
    EXPECT_EQ(r.number(2, 17), 3);
    EXPECT_EQ(r.text(2, 20), u"660M1");
    // 6 is the quantity 2 times cena2 3; with cena_m1 it would be 2.5.
    EXPECT_EQ(r.number(2, 21), 6);
}

class BulkArchivingTest : public DocListsTest {
protected:
    // Writes an invoice with one line and returns its key. The number broj is also the day in
    // March, so it must stay between 1 and 31. An arhivskibroj of 0 stands for an invoice not yet
    // numbered.
    QString issue(int broj, int nfakt, int arhivskibroj = 0)
    {
        const QString key = header(QStringLiteral("M1"), QStringLiteral("isk"), broj, QDate(2025, 3, broj), 15,
                                   {{QStringLiteral("nfakt"), nfakt},
                                    {QStringLiteral("faktura"), QStringLiteral("%1-25M").arg(nfakt)},
                                    {QStringLiteral("arhivskibroj"), arhivskibroj}});
        line(key, QStringLiteral("ST"), "1", "10");
        return key;
    }
    int number(const QString& key)
    {
        // Reads the stored document rather than the run's result, so the tests see what was saved.
        return db().scalar(data::Sql("select arhivskibroj from dok1 where dokbroj1=?", {key})).toInt();
    }
};

TEST_F(BulkArchivingTest, InvoicesWithoutANumberAreNumberedOnce)
{
    const QString a = issue(1, 1);
    const QString b = issue(2, 2, 5);
    const QString c = issue(3, 3);
    invoices.openOutgoing(range());
    ArchivingRun run = archiveOutgoingInvoices(db(), shell.session(), invoices.Qizlezni_f);
    // Groups counts the invoices looked at, including b, which already has a number.
    EXPECT_EQ(run.groups, 3);
    EXPECT_TRUE(run.failed.isEmpty()) << run.failed.join(u'\n').toStdString();
    // Just a and c are handled; b keeps its 5, as checked below.
    ASSERT_EQ(run.numbered.size(), 2u);
    EXPECT_TRUE(run.failed.isEmpty());
    EXPECT_EQ(number(b), 5);
    EXPECT_NE(number(a), 0);
    EXPECT_NE(number(c), 0);
    // Two invoices numbered in one run must not share a number.
    EXPECT_NE(number(a), number(c));
    // A second run finds every invoice numbered.
    invoices.openOutgoing(range());
    run = archiveOutgoingInvoices(db(), shell.session(), invoices.Qizlezni_f);
    EXPECT_TRUE(run.numbered.empty());

    // Without the archive right each invoice says so and keeps no number.
    const QString d = issue(4, 4);
    data::Session viewer = shell.session();
    // The right is removed from a copy of the session.
    viewer.rights.set(QStringLiteral("f08"), false);
    invoices.openOutgoing(range());
    run = archiveOutgoingInvoices(db(), viewer, invoices.Qizlezni_f);
    // The refused invoice is still reported in numbered, with a message in its numbering. A caller
    // therefore has to read the message before counting it as numbered.
    ASSERT_EQ(run.numbered.size(), 1u);
    EXPECT_FALSE(run.numbered.front().numbering.message.isEmpty());
    EXPECT_EQ(number(d), 0);
}

} // namespace
} // namespace kovra::stockreports::testing
