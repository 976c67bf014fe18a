// Advance and cumulative invoices: the invoice's lines and sums (Qfak2a,
// Qfak2b against Qfak2c), the margin, the list of the partner's documents
// and the carry-back of the invoice into the earlier ones, the cumulative
// invoice's print and the advance invoice's archive copy; then the tab's
// commands on the headless window.

#include "invoice_fixture.h"
#include "outgoing_fixture.h"

#include "books/archive.h"
#include "core/text.h"
#include "data/fields.h"
#include "goods/reports/dm1_goods_reports.h"
#include "ledger/openitems/dm1_openitems.h"
#include "report/exports.h"
#include "sales/cumulative.h"
#include "sales/invoiceprint.h"

#include <QDir>
#include <QFileInfo>

namespace kovra::sales::testing {
namespace {

using core::Currency;
using data::F;

// Amounts are written as decimal text and parsed to Currency, so an expected value such as 1298 or
// -25 is compared with the computed one as an exact amount and not as a binary double.
Currency cur(const char* v) { return Currency::fromString(QLatin1String(v)); }

// ---------------------------------------------------------------- pure rules

TEST(CumulativeTexts, LineTextAndUnitByKind)
{
    // The item's name in the Latin keyboard layout, and its unit.
    const QString latin = core::mb_en(QStringLiteral("Стол"));
    const QString latinUnit = core::mb_en(QStringLiteral("бр."));
    struct Case {
        const char* what;
        const char* dok;
        const char* descr;
        const char* unt;
        const char* lot;
        QString text;
        QString unit;
    } const cases[] = {
        {"domestic", "isk", "Chair", "pcs", "", QStringLiteral("Стол црвен"), QString()},
        {"domestic with a lot: two blanks before the bracket", "isk", "", "", "L7", QStringLiteral("Стол црвен  [L7]"),
         QString()},
        {"export with the English description and unit", "izvoz", "Chair", "pcs", "L7", QStringLiteral("Chair црвен L7"),
         QStringLiteral("pcs")},
        {"export without them", "izvoz", "", "", "", latin + QStringLiteral(" црвен"), latinUnit},
        {"transport abroad", "trsp2", "", "", "L1", latin + QStringLiteral(" црвен L1"), latinUnit},
        {"credit note", "crdnt", "Chair", "", "", QStringLiteral("Chair црвен"), latinUnit},
        {"debit note", "dbtnt", "Chair", "kg", "", QStringLiteral("Chair црвен"), QStringLiteral("kg")},
    };
    // Each case runs under its own trace, so a failure names the kind of document it belongs to.
    // The kind, lot and unit are plain Latin text, while the English description is read as UTF-8.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString dok = QLatin1String(c.dok);
        // The English description and the transliterated name belong to the kinds that go abroad
        // and to the notes. The first case passes "Chair" with kind isk and still expects the
        // Cyrillic name, which shows that a filled English description is ignored on a domestic
        // line.
        EXPECT_EQ(goods::invoiceLineText(dok, QStringLiteral("Стол"), QString::fromUtf8(c.descr), QStringLiteral("црвен"),
                                         QLatin1String(c.lot)),
                  c.text);
        // A domestic line returns an empty unit even when an English one is given: "isk" with
        // "pcs" gives nothing. The other kinds take the English unit if there is one and otherwise
        // the item's own unit in the Latin layout.
        EXPECT_EQ(goods::invoiceLineUnit(dok, QStringLiteral("бр."), QLatin1String(c.unt)), c.unit);
    }
    // A name of 300 characters, with the description, line text and lot all empty, comes back 221
    // characters long. The figure is the length of the whole result, so a change to the cut or to
    // how the parts are joined shows up here.
    EXPECT_EQ(goods::invoiceLineText(QStringLiteral("isk"), QString(300, u'x'), {}, {}, {}).size(), 221);
}

TEST(CumulativeTexts, MarginTitleStampAndFileName)
{
    // The percentage is the difference over the warehouse value, not over the sale: 200 on 1000 is
    // 20. The sign follows the difference, so -50 on 200 is -25.
    EXPECT_EQ(goods::marginPercent(cur("200"), cur("1000")), cur("20"));
    EXPECT_EQ(goods::marginPercent(cur("-50"), cur("200")), cur("-25"));
    // A warehouse value of zero or below gives no percentage, only a zero amount. This keeps the
    // division from running on an empty base, and a margin over -10 is not reported as a negative
    // percentage.
    EXPECT_EQ(goods::marginPercent(cur("200"), Currency()), Currency());
    EXPECT_EQ(goods::marginPercent(cur("200"), cur("-10")), Currency());
    EXPECT_EQ(cumulativeTitle(QStringLiteral("isk")), QStringLiteral("Фактура бр."));
    EXPECT_EQ(cumulativeTitle(QStringLiteral("crdnt")), QStringLiteral("Книжно одобрение"));
    EXPECT_EQ(cumulativeTitle(QStringLiteral("dbtnt")), QStringLiteral("Книжно задолжение"));
    // The stamp takes the book's code, the archive number without padding and the last two digits
    // of the year. The file name in the next check differs: there the same number 7 is padded to
    // four digits, 0007.
    EXPECT_EQ(archiveStamp(QStringLiteral("AF"), 7, 2025), QStringLiteral("AF-7/25"));
    EXPECT_EQ(advanceFileName(QStringLiteral("00003-25M"), 7), QStringLiteral("Avansna faktura 00003-25M 0007.pdf"));
}

// ---------------------------------------------------------------- data and prints

class CumulativeTest : public InvoiceTest {
protected:
    // The base fixture has to run first because it prepares the database used here. Kind avf then
    // gets the book code AF, which the advance invoice test expects in the stamp, in the archive
    // folder's name and in the register row.
    void SetUp() override
    {
        InvoiceTest::SetUp();
        db().exec(QStringLiteral("update dok set kod_doks='AF' where dok='avf'"));
    }
    // The report queries live in this fixture's own member, which is destroyed only after TearDown
    // has finished. They are closed here, before the base class takes its own part down, so none
    // is still open on tables the base may clear.
    void TearDown() override
    {
        for (data::Query* q : {&reports.Qfak2a, &reports.Qfak2b, &reports.Qfak2c, &reports.Qfak2d, &reports.Qnfakt5})
            q->close();
        InvoiceTest::TearDown();
    }
    // The two notes of invoice 12: 1,000.00 at 18 %; 500.00 at 5 % and
    // 200.00 at 18 %.
    void invoice12()
    {
        // Arguments are the kind, the document number, the invoice number and the lines as item,
        // quantity, price and VAT rate; a line without a rate is at 18 %. The invoice therefore
        // has a base of 1200 at 18 % (VAT 216) and 500 at 5 % (VAT 25), together 1941 with VAT.
        first = seedIssue(QStringLiteral("isk"), 1, 12, {{"A1", "1", "1000"}}, QStringLiteral("data='2025-03-05'"));
        second = seedIssue(QStringLiteral("isk"), 2, 12, {{"B2", "1", "500", "5"}, {"A1", "1", "200"}});
    }
    // Opens the line and the sum query for invoice 00012-25M of partner 15, limited to one kind.
    // The rows are read at this moment, so a test must finish seeding and updating before the
    // call. Qfak2c is left alone, since it takes no kind and its test opens it itself.
    void openInvoice(const char* dok = "isk")
    {
        for (data::Query* q : {&reports.Qfak2a, &reports.Qfak2b}) {
            q->close();
            q->setParam(QStringLiteral("kcg"), kcg());
            q->setParam(QStringLiteral("cfirma"), session().cfirma(15));
            q->setParam(QStringLiteral("faktura"), QStringLiteral("00012-25M"));
            q->setParam(QStringLiteral("dok"), QLatin1String(dok));
            q->open();
        }
    }
    // Reads one header column from the table itself and not from an open dataset, so a test sees
    // what was really written. The column's name is put into the statement because a name cannot
    // be bound as a parameter; the key is bound.
    QString stored(const char* column, const QString& key)
    {
        return db()
            .scalar(data::Sql(QStringLiteral("select %1 from dok1 where dokbroj1=?").arg(QLatin1String(column)), {key}))
            .toString();
    }
    // The prints work on the fixture's shared datasets: they start from the current document in
    // Qizlez1 and fill the print record Mtemp, which the tests read back through record(). A test
    // therefore calls openSeeded first, to choose the document.
    CumulativePrints prints(InvoicePrinter& p)
    {
        return CumulativePrints(reports, p, db(), goods.Qizlez1, reps->Mtemp, rightsSession());
    }
    qint64 registerRows() { return count(QStringLiteral("select count(*) from arhiva")); }

    // It must stay declared before the reports member, which is built with a reference to it.
    // Members are constructed in the order of declaration and destroyed in reverse, so it also
    // outlives the object that uses it.
    ledger::Dm1OpenItems openitems{test::db()};
    goods::Dm1GoodsReports reports{test::db(), shell, openitems};
    QString first, second;
};

TEST_F(CumulativeTest, SumsCountOnlyTheKindWhileLinesTakeEveryKind)
{
    invoice12();
    // A note of another outgoing kind with the same invoice text.
    seedIssue(QStringLiteral("is2k"), 3, 12, {{"A1", "2", "100"}});
    openInvoice();
    const data::Query& b = reports.Qfak2b;
    // Two is the number of isk notes. The is2k note would make it three, and its 2 x 100 would
    // raise the 18 % base below from 1200 to 1400, so these sums fail at once if the restriction
    // to the kind is lost.
    EXPECT_EQ(F(b, "kolku")->asInteger(), 2);
    EXPECT_EQ(F(b, "osn1")->asCurrency(), cur("1200"));
    EXPECT_EQ(F(b, "ddv1")->asCurrency(), cur("216"));
    EXPECT_EQ(F(b, "osn2")->asCurrency(), cur("500"));
    EXPECT_EQ(F(b, "ddv2")->asCurrency(), cur("25"));
    EXPECT_EQ(F(b, "osn03")->asCurrency(), cur("1700"));
    EXPECT_EQ(F(b, "ddv3")->asCurrency(), cur("241"));
    // The total is both bases plus both VAT amounts: 1700 + 241 = 1941.
    EXPECT_EQ(F(b, "dolguva_f")->asCurrency(), cur("1941"));
    // The three lines are those of the two isk notes. Qfak2a was opened with the kind as a
    // parameter, so the is2k line is not among them; it turns up only in Qfak2c.
    EXPECT_EQ(reports.Qfak2a.recordCount(), 3);

    // The same firm, partner and invoice text as before, but no kind, because this query gathers
    // the items over every outgoing kind that carries the invoice.
    reports.Qfak2c.setParam(QStringLiteral("kcg"), kcg());
    reports.Qfak2c.setParam(QStringLiteral("cfirma"), session().cfirma(15));
    reports.Qfak2c.setParam(QStringLiteral("faktura"), QStringLiteral("00012-25M"));
    reports.Qfak2c.open();
    // A1 at 1000, A1 at 200 (two lines of the other kind at 100) and B2.
    QStringList rows;
    for (reports.Qfak2c.first(); !reports.Qfak2c.eof(); reports.Qfak2c.next())
        rows << F(reports.Qfak2c, "itemno")->asString() + u'|' + F(reports.Qfak2c, "kol0")->asCurrency().toString();
    // Four rows mean that A1 stays split by price: 1000, 200 and 100 each keep a row beside B2.
    // The quantity 2.00 checked next can only come from the is2k note, as the other lines were
    // seeded with quantity 1.
    EXPECT_EQ(rows.size(), 4) << qPrintable(rows.join(u','));
    EXPECT_TRUE(rows.contains(QStringLiteral("A1|2.00"))) << qPrintable(rows.join(u','));
}

TEST_F(CumulativeTest, MarginOfLinesAndSums)
{
    // The header carries the warehouse value 1000 for the whole note. The update that follows
    // gives the same 1000 to line A1 alone, so B2 has no warehouse value and takes the branch
    // without a percentage.
    const QString key = seedIssue(QStringLiteral("isk"), 1, 12, {{"A1", "1", "1200"}, {"B2", "1", "300", "5"}},
                                  QStringLiteral("pobaruva_m1=1000"));
    db().exec(data::Sql("update dok2 set pobaruva_m1=1000 where (dokbroj1=?) and (itemno='A1')", {key}));
    openInvoice();
    data::Query& a = reports.Qfak2a;
    ASSERT_TRUE(a.locate(QStringLiteral("itemno"), QStringLiteral("A1")));
    // A1 is sold for 1200 against 1000 in the warehouse, which leaves 200, or 20 % of 1000.
    EXPECT_EQ(F(a, "razlikaizn")->asCurrency(), cur("200"));
    EXPECT_EQ(F(a, "razlikaproc")->asCurrency(), cur("20"));
    // No warehouse value: the whole sale is the difference, no percent.
    ASSERT_TRUE(a.locate(QStringLiteral("itemno"), QStringLiteral("B2")));
    EXPECT_EQ(F(a, "razlikaizn")->asCurrency(), cur("300"));
    EXPECT_EQ(F(a, "razlikaproc")->asCurrency(), Currency());
    // The sum works from the header: 1200 + 300 sold less 1000 gives 500. That equals the two line
    // differences, 200 + 300, so the lines and the sum agree.
    EXPECT_EQ(F(reports.Qfak2b, "razlikaizn")->asCurrency(), cur("500"));

    // The margin print takes its invoice from the current document and not from the queries opened
    // above, so the note has to be made current before the printer is used.
    openSeeded(QStringLiteral("isk"), 1);
    InvoicePrinter p = printer();
    const QString pages = text(prints(p).margin());
    EXPECT_TRUE(pages.contains(QStringLiteral("Излезна калкулација кон фактура бр. 00012-25M"))) << qPrintable(pages);
    EXPECT_TRUE(pages.contains(QStringLiteral("20,00")));
    EXPECT_TRUE(pages.contains(QStringLiteral("500,00")));
}

TEST_F(CumulativeTest, ExportLinePrintsTheEnglishDescriptionAndUnit)
{
    seedIssue(QStringLiteral("izvoz"), 1, 12, {{"A1", "1", "10"}, {"B2", "1", "10"}});
    // Only B2 gets a lot. A1 has neither a line text nor a lot and must come out as exactly
    // "Chair", without trailing blanks.
    db().exec(QStringLiteral("update dok2 set lot='L5' where itemno='B2'"));
    openInvoice("izvoz");
    data::Query& a = reports.Qfak2a;
    ASSERT_TRUE(a.locate(QStringLiteral("itemno"), QStringLiteral("A1")));
    EXPECT_EQ(F(a, "opis2")->asString(), QStringLiteral("Chair"));
    EXPECT_EQ(F(a, "em2")->asString(), QStringLiteral("pcs"));
    ASSERT_TRUE(a.locate(QStringLiteral("itemno"), QStringLiteral("B2")));
    // Name, empty line text and lot joined by blanks.
    EXPECT_EQ(F(a, "opis2")->asString(), core::mb_en(QStringLiteral("Маса")) + QStringLiteral("  L5"));
    EXPECT_EQ(F(a, "em2")->asString(), core::mb_en(QStringLiteral("бр.")));
}

TEST_F(CumulativeTest, CarryBackFillsOnlyEarlierUnpostedNotesOfTheUnit)
{
    // This is the note whose invoice 12 and archive number 7 are carried. It takes the fixture's
    // default date, and the outcomes below need that date to lie between 2025-03-06 and
    // 2025-03-20.
    const QString current = seedIssue(QStringLiteral("isk"), 2, 12, {{"A1", "1", "100"}},
                                      QStringLiteral("arhivskibroj=7, firdel='D1'"));
    const QString earlier = seedIssue(QStringLiteral("isk"), 1, 0, {{"A1", "1", "100"}},
                                      QStringLiteral("data='2025-03-05', firdel='D1'"));
    const QString later = seedIssue(QStringLiteral("isk"), 3, 0, {{"A1", "1", "100"}},
                                    QStringLiteral("data='2025-03-20', firdel='D1'"));
    // Its date and unit would both qualify. The filled nalog is the only thing that keeps the
    // carry-back away from it, so this note tests the posted rule by itself.
    const QString posted = seedIssue(QStringLiteral("isk"), 4, 0, {{"A1", "1", "100"}},
                                     QStringLiteral("data='2025-03-01', firdel='D1', nalog='12'"));
    const QString otherUnit = seedIssue(QStringLiteral("isk"), 5, 0, {{"A1", "1", "100"}},
                                        QStringLiteral("data='2025-03-06', firdel='D2'"));
    // It is earlier, unposted and of the same unit, but already belongs to invoice 9. An invoice
    // number that is present must never be overwritten.
    const QString otherInvoice = seedIssue(QStringLiteral("isk"), 6, 9, {{"A1", "1", "100"}},
                                           QStringLiteral("data='2025-03-06', firdel='D1'"));
    openKind(QStringLiteral("isk"));

    // With false only notes of the current note's own unit are considered. Each result counter is
    // 1, for the note of 2025-03-05, so the note of invoice 9 was given no archive number either.
    CarriedBack c = carryInvoiceBack(db(), sales.issueWriteRule(), current, false);
    EXPECT_EQ(c.invoices, 1);
    EXPECT_EQ(c.archiveNumbers, 1);
    EXPECT_EQ(stored("nfakt", earlier), QStringLiteral("12"));
    EXPECT_EQ(stored("faktura", earlier), QStringLiteral("00012-25M"));
    EXPECT_EQ(stored("opis", earlier), QStringLiteral("Фактура бр.00012-25M"));
    EXPECT_EQ(stored("arhivskibroj", earlier), QStringLiteral("7"));
    for (const QString& key : {later, posted, otherUnit})
        EXPECT_EQ(stored("nfakt", key) + u'/' + stored("arhivskibroj", key), QStringLiteral("0/0")) << qPrintable(key);
    EXPECT_EQ(stored("nfakt", otherInvoice), QStringLiteral("9"));

    // Every unit: the other unit's earlier note takes it too.
    c = carryInvoiceBack(db(), sales.issueWriteRule(), current, true);
    EXPECT_EQ(c.invoices, 1);
    EXPECT_EQ(stored("nfakt", otherUnit) + u'/' + stored("arhivskibroj", otherUnit), QStringLiteral("12/7"));
    EXPECT_EQ(stored("nfakt", later), QStringLiteral("0"));
}

TEST_F(CumulativeTest, CarryBackReadsTheYearLockWhenItWrites)
{
    const QString current = seedIssue(QStringLiteral("isk"), 2, 12, {{"A1", "1", "100"}});
    const QString earlier = seedIssue(QStringLiteral("isk"), 1, 0, {{"A1", "1", "100"}}, QStringLiteral("data='2025-03-05'"));
    openKind(QStringLiteral("isk"));
    // Locked by another workstation after this one read its lists.
    db().exec(QStringLiteral("update aktivni set zk=1"));
    // The lock was set directly in the table after openKind had read its lists, so the refusal can
    // only come from a fresh read at the time of writing. A rule that trusted the values already
    // loaded would let the change through into a locked year.
    EXPECT_THROW(carryInvoiceBack(db(), sales.issueWriteRule(), current, false), data::Refused);
    EXPECT_EQ(stored("nfakt", earlier), QStringLiteral("0"));
}

TEST_F(CumulativeTest, ListOfTheUnitOrOfAllUnitsWithItsSum)
{
    seedIssue(QStringLiteral("isk"), 1, 12, {{"A1", "1", "1000"}}, QStringLiteral("firdel='D1'"));
    seedIssue(QStringLiteral("isk"), 2, 0, {{"A1", "1", "100"}}, QStringLiteral("firdel='D1'"));
    seedIssue(QStringLiteral("isk"), 3, 0, {{"A1", "1", "200"}}, QStringLiteral("firdel='D2'"));
    seedIssue(QStringLiteral("isk"), 4, 9, {{"A1", "1", "300"}}, QStringLiteral("firdel='D1'"));
    openSeeded(QStringLiteral("isk"), 1);
    // The list holds the partner's notes that carry the same invoice or none yet. Note 3 is
    // missing because of its unit and note 4 because it belongs to invoice 9, which leaves notes 1
    // and 2.
    InvoiceList l = refreshInvoiceList(reports, goods.Qizlez1, false);
    EXPECT_TRUE(l.opened);
    EXPECT_EQ(reports.Qnfakt5.recordCount(), 2);
    EXPECT_EQ(l.sum, cur("1298"));   // 1,180.00 + 118.00
    EXPECT_EQ(F(reports.Qnfakt5, "broj")->asInteger(), 1);
    // With all units the D2 note joins. Its 200 is 236 with VAT, and 1298 + 236 = 1534. The note
    // of invoice 9 stays out here too.
    l = refreshInvoiceList(reports, goods.Qizlez1, true);
    EXPECT_EQ(reports.Qnfakt5.recordCount(), 3);
    EXPECT_EQ(l.sum, cur("1534"));

    // Without a partner the list keeps what it had.
    db().exec(QStringLiteral("update dok1 set firma=0, cfirma='' where broj=2"));
    openSeeded(QStringLiteral("isk"), 2);
    // Opened is false and the dataset is not touched: it still shows the three rows of the
    // previous call. A caller has to check the flag before it treats the rows as belonging to the
    // current document.
    EXPECT_FALSE(refreshInvoiceList(reports, goods.Qizlez1, false).opened);
    EXPECT_EQ(reports.Qnfakt5.recordCount(), 3);
}

TEST_F(CumulativeTest, CumulativeInvoiceListsSummedItemsAndItsNotes)
{
    invoice12();
    seedIssue(QStringLiteral("isk"), 3, 0, {{"A1", "1", "50"}});   // listed, without invoice: not printed
    // All four lines get 10, but the print record is expected to say 30: the line of note 3 has no
    // part in the invoice and must not be added.
    db().exec(QStringLiteral("update dok2 set prenddv=10"));
    db().exec(QStringLiteral("update dok1 set fl2=1"));
    openSeeded(QStringLiteral("isk"), 2);
    InvoicePrinter p = printer();
    CumulativePrints cp = prints(p);
    const CumulativeOutcome out = cp.cumulative(false);
    EXPECT_TRUE(out.message.isEmpty());
    EXPECT_TRUE(out.listed);
    // The print shows two of the three listed notes, yet afterwards the list is unfiltered and has
    // all three rows again. A filter left behind would hide notes from the user who goes on
    // working in the list.
    EXPECT_FALSE(reports.Qnfakt5.filtered());
    EXPECT_EQ(reports.Qnfakt5.recordCount(), 3);
    EXPECT_EQ(record("opis15"), QStringLiteral("Фактура бр."));
    EXPECT_EQ(record("isp"), QStringLiteral("0"));
    // Three lines of reverse-charge VAT 10 each over both notes.
    EXPECT_TRUE(record("opis5").contains(QStringLiteral("во износ од 30,00 денари."))) << qPrintable(record("opis5"));
    // The sentence about an unpaid balance stays empty here. The balance test below gets it after
    // switching on dolgvofakt and entering a debt.
    EXPECT_TRUE(record("opis11").isEmpty());

    const QString pdf = QDir(archiveRoot.path()).filePath(QStringLiteral("cumulative.pdf"));
    report::exportPdf(out.pages, pdf);
    const QString t = pdfText(pdf);
    EXPECT_TRUE(t.contains(QStringLiteral("Фактура бр. 00012-25M"))) << qPrintable(t);
    EXPECT_TRUE(t.contains(QStringLiteral("Стол"))) << qPrintable(t);
    EXPECT_TRUE(t.contains(QStringLiteral("Маса")));
    EXPECT_TRUE(t.contains(QStringLiteral("1.941,00")));
    EXPECT_TRUE(t.contains(QStringLiteral("1.200,00")));
    EXPECT_TRUE(t.contains(QStringLiteral("216,00")));
    EXPECT_TRUE(t.contains(QStringLiteral("00001-25M")));
    EXPECT_TRUE(t.contains(QStringLiteral("00002-25M")));
    // Note 3 belongs to the same partner and is in the list, but without an invoice number it must
    // not be printed among the invoice's notes.
    EXPECT_FALSE(t.contains(QStringLiteral("00003-25M")));
}

TEST_F(CumulativeTest, CumulativeInvoiceBalanceAndTitles)
{
    invoice12();
    // Two things are needed for the balance sentence: this setting on the client and an open debt
    // of partner 15 in the ledger, which the insert below provides on account 1200, dated before
    // the invoice.
    db().exec(QStringLiteral("update clients set dolgvofakt=1"));
    scenario.accountPair(QStringLiteral("1200"), QStringLiteral("2200"), {{QStringLiteral("den"), 1}});
    db().exec(data::Sql("insert into gkniga (knig, client, godina, kcg, konto, firma, data, dolguva, pobaruva)"
                        " values (?,?,?,?,'1200',15,'2025-02-01',500.4,0)",
                        {Knig, Client, Godina, kcg()}));
    openSeeded(QStringLiteral("isk"), 2);
    InvoicePrinter p = printer();
    CumulativePrints cp = prints(p);
    (void)cp.cumulative(false);
    // The debt was entered as 500.4 and is printed as 500,00, so the sentence states the balance
    // in whole denars.
    EXPECT_EQ(record("opis11"), QStringLiteral("Имате претходна неплатена обврска 500,00"));

    // Without an invoice number: the message, then the preview with no
    // discount flags, amount or balance.
    db().exec(QStringLiteral("update dok1 set nfakt=0, fl2=1, grabat=5 where broj=2"));
    openSeeded(QStringLiteral("isk"), 2);
    // The missing invoice number is reported through the message, but pages are still returned.
    // The caller gets both and must not take a message to mean that there is nothing to show.
    const CumulativeOutcome out = cp.cumulative(false);
    EXPECT_EQ(out.message, QStringLiteral("Внеси фактура"));
    EXPECT_FALSE(out.pages.pages.empty());
    EXPECT_EQ(record("rabat3"), QStringLiteral("0"));
    EXPECT_TRUE(record("opis11").isEmpty());
    EXPECT_TRUE(record("opis5").contains(QStringLiteral("во износ од 0,00 денари.")));

    // The print record of a credit note and of a deregistration.
    CumulativeRecord r;
    r.dok = QStringLiteral("crdnt");
    // The record is filled directly, without a document or a query, so the title and balance rules
    // are tested by the kind and amounts alone.
    fillCumulativeRecord(reps->Mtemp, r);
    EXPECT_EQ(record("opis15"), QStringLiteral("Книжно одобрение"));
    r.dok = QStringLiteral("OdKns");
    r.dolgvofakt = true;
    // The setting is on, but the balance is negative, so the partner owes nothing. The sentence
    // must stay empty and not print a debt of -40.
    r.balance = -40;
    fillCumulativeRecord(reps->Mtemp, r);
    EXPECT_EQ(record("odjava"), QStringLiteral("1"));
    EXPECT_TRUE(record("opis11").isEmpty());
}

TEST_F(CumulativeTest, BreakdownByBusinessUnit)
{
    seedIssue(QStringLiteral("isk"), 1, 12, {{"A1", "1", "100"}}, QStringLiteral("firdel='D1'"));
    seedIssue(QStringLiteral("isk"), 2, 12, {{"A1", "2", "100"}}, QStringLiteral("firdel='D2'"));
    // Only D1 gets a name. D2 is left without a row on purpose: its heading must still appear with
    // the bare code, so a unit missing from the table does not drop its lines from the breakdown.
    db().exec(data::Sql("insert into fir_del (knig, firma, cfirma, firdel, firdel_opis) values (?,15,?,'D1','Продавница 1')",
                        {Knig, session().cfirma(15)}));
    openSeeded(QStringLiteral("isk"), 1);
    InvoicePrinter p = printer();
    const QString t = text(prints(p).unitBreakdown());
    EXPECT_TRUE(t.contains(QStringLiteral("Деловна единица: D1 Продавница 1"))) << qPrintable(t);
    EXPECT_TRUE(t.contains(QStringLiteral("Деловна единица: D2")));
    EXPECT_TRUE(t.contains(QStringLiteral("Вкупно за D2:")));
}

TEST_F(CumulativeTest, AdvanceInvoiceArchivedOnceUnderItsNumber)
{
    // Without an archive number: the preview only.
    seedIssue(QStringLiteral("avf"), 1, 0, {{"A1", "1", "1000"}}, QStringLiteral("anfakt=3, afaktura='3/25', prenddv=180, fl2=1"));
    openSeeded(QStringLiteral("avf"), 1);
    InvoicePrinter p = printer();
    // With no archive number the print returns pages but neither a file path nor a register row.
    // Previewing an advance invoice this way leaves the archive as it was.
    CumulativeOutcome out = prepareAdvanceInvoice(p, db(), goods.Qizlez1, reps->Mtemp, rightsSession());
    EXPECT_FALSE(out.pages.pages.empty());
    EXPECT_TRUE(out.pdf.isEmpty());
    EXPECT_EQ(registerRows(), 0);
    EXPECT_EQ(record("isp"), QStringLiteral("2"));
    EXPECT_EQ(record("arh"), QStringLiteral("2"));
    EXPECT_TRUE(record("opis5").contains(QStringLiteral("во износ од 180,00 денари.")));
    EXPECT_TRUE(text(out.pages).contains(QStringLiteral("Авансна 3/25"))) << qPrintable(text(out.pages));

    // Archive number 7 of book AF in 2025: one file inside the kind's folder
    // (the "/" of the advance invoice's text does not make a folder), one
    // register row; a second print replaces the file and adds none.
    db().exec(QStringLiteral("update dok1 set arhivskibroj=7 where broj=1"));
    // The archive number was changed in the table behind the open dataset. The document has to be
    // opened again, or the print would still see the header without a number.
    openSeeded(QStringLiteral("avf"), 1);
    out = prepareAdvanceInvoice(p, db(), goods.Qizlez1, reps->Mtemp, rightsSession());
    EXPECT_EQ(record("celarhivski"), QStringLiteral("AF-7/25"));
    const QString folder = books::kindFolder(archiveRoot.path(), Godina, QStringLiteral("AF"));
    EXPECT_EQ(QFileInfo(out.pdf).absolutePath(), QDir(folder).absolutePath());
    // The invoice text 3/25 becomes 3_25 in the file name, and archive number 7 becomes 0007. The
    // register row checked below keeps the slash, since only the file name has to avoid it.
    EXPECT_EQ(QFileInfo(out.pdf).fileName(), QStringLiteral("Avansna faktura 3_25 0007.pdf"));
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList{QFileInfo(out.pdf).fileName()});
    EXPECT_TRUE(out.registered);
    EXPECT_EQ(out.status, QStringLiteral("Uspesno arhiviranje"));
    EXPECT_EQ(registerRows(), 1);
    EXPECT_EQ(db().scalar(QStringLiteral("select concat(kod_doks, '/', arhivskibroj, '/', opis) from arhiva")).toString(),
              QStringLiteral("AF/7/Авансна фактура3/25 M1"));
    const QString t = pdfText(out.pdf);
    EXPECT_TRUE(t.contains(QStringLiteral("AF-7/25"))) << qPrintable(t);

    // Printing again reports registered as false, which here means that the row was already there
    // and not that archiving failed. The register and the folder both stay at one entry.
    out = prepareAdvanceInvoice(p, db(), goods.Qizlez1, reps->Mtemp, rightsSession());
    EXPECT_FALSE(out.registered);
    EXPECT_EQ(registerRows(), 1);
    EXPECT_EQ(QDir(folder).entryList(QDir::Files).size(), 1);
}

// ---------------------------------------------------------------- the tab

class CumulativeTabTest : public OutgoingTabTest {
protected:
    // The commands open their previews through the global report window, so it has to exist before
    // any button is pressed. The client's folder is pointed at a temporary directory so that
    // nothing is archived outside the test.
    void SetUp() override
    {
        OutgoingTabTest::SetUp();
        ledger::f_reps = new ledger::Tf_reps;
        tab->setGoodsReports(&reports);
        db().exec(QStringLiteral("update dok set kod_doks='AF' where dok='avf'"));
        db().exec(data::Sql("update clients set folderkadro=? where client=?", {archiveRoot.path() + u'/', Client}));
    }
    void TearDown() override
    {
        for (data::Query* q : {&reports.Qfak2a, &reports.Qfak2b, &reports.Qfak2c, &reports.Qnfakt5})
            q->close();
        // The tab is detached before this class's report object goes away, so it keeps no pointer
        // to it. The global report window is then deleted and reset to null, and the base fixture
        // is taken down last.
        tab->setGoodsReports(nullptr);
        delete ledger::f_reps;
        ledger::f_reps = nullptr;
        OutgoingTabTest::TearDown();
    }
    // Writes a note for partner 56 with one line of A1 worth 100 and the header total 100. Invoice
    // number 12 becomes the text 00012-25M, and 0 leaves the text empty. The assignments in set
    // run last, so they can override any of these values.
    QString note(const char* dok, int broj, int nfakt, const char* data, const QString& set = {})
    {
        const QString key = goods::dokbroj1(kcg(), M1, QLatin1String(dok), broj);
        db().exec(data::Sql("insert into dok1 (knig, client, godina, kcg, mag, cmag, dok, broj, dokbroj1, cbroj, data, dfak,"
                            " valuta2, firma, cfirma, nfakt, faktura, dolguva_f, user_id)"
                            " values (?,?,?,?,?,?,?,?,?,?,?,?,'2025-03-25',56,?,?,?,100,'u1')",
                            {Knig, Client, Godina, kcg(), M1, goods::cmag(Knig, Client, M1), QLatin1String(dok), broj, key,
                             QStringLiteral("%1-25M").arg(broj, 5, 10, QLatin1Char('0')), QLatin1String(data),
                             QLatin1String(data), session().cfirma(56), nfakt,
                             nfakt > 0 ? QStringLiteral("%1-25M").arg(nfakt, 5, 10, QLatin1Char('0')) : QString()}));
        db().exec(data::Sql("insert into dok2 (dokbroj1, knig, client, godina, mag, dok, itemno, citemno, kol0, cena01,"
                            " cena1, iznos1, iznos2) values (?,?,?,?,?,?,'A1','1#1#A1',1,100,100,100,100)",
                            {key, Knig, Client, Godina, M1, QLatin1String(dok)}));
        if (!set.isEmpty())
            db().exec(data::Sql(QStringLiteral("update dok1 set %1 where dokbroj1=?").arg(set), {key}));
        return key;
    }
    // Moves the outgoing list to the note, so that it is the document the commands work on, and
    // makes sure its lines are open. An ASSERT in a helper leaves only the helper: the failure is
    // recorded, but the calling test goes on.
    void current(const char* dok, int broj)
    {
        openKind(QLatin1String(dok));
        ASSERT_TRUE(goods.QList_iz.locate(QStringLiteral("broj"), broj));
        if (!goods.Qizlez2.isActive())
            goods.Qizlez2.open();
    }

    // It has its own name because the base fixture already has an openitems member, and it stands
    // before reports, which is built on it.
    ledger::Dm1OpenItems openitems2{test::db()};
    goods::Dm1GoodsReports reports{test::db(), shell, openitems2};
    QTemporaryDir archiveRoot;
};

TEST_F(CumulativeTabTest, SubTabListsCarriesBackAndPrints)
{
    note("isk", 1, 0, "2025-03-05");
    note("isk", 2, 12, "2025-03-10", QStringLiteral("arhivskibroj=4"));
    note("isk", 3, 0, "2025-03-20");
    current("isk", 2);

    // All three notes are listed, the later one too, because none of them belongs to another
    // invoice. At 100 each the label shows 300,00.
    tab->Button10Click();
    EXPECT_EQ(reports.Qnfakt5.recordCount(), 3);
    EXPECT_EQ(tab->Label_zbir74->text(), QStringLiteral("300,00"));
    // Shift-click copies the list (its page brought forward).
    tab->PageControl1->setTabVisible(OutgoingTab::kSubCumulative, true);
    tab->PageControl1->setCurrentIndex(OutgoingTab::kSubCumulative);
    test::clickCell(tab->DBGrid74, 0, 0, Qt::ShiftModifier);
    EXPECT_TRUE(uiScope->effects().clipboard.startsWith(QStringLiteral("Магацин\tДата\tБрој\tд.ед.")))
        << qPrintable(uiScope->effects().clipboard);

    // Without "Може промени" nothing is carried.
    tab->CheckBox1->setChecked(false);
    // The command is pressed once with the box cleared and once with it ticked, on the same data.
    // The only difference is the box, so the first press proves that it really blocks the write.
    tab->Button9Click();
    EXPECT_EQ(db().scalar(QStringLiteral("select nfakt from dok1 where broj=1")).toInt(), 0);
    tab->CheckBox1->setChecked(true);
    // Note 1 is dated before the current one and takes invoice 12 and archive number 4. Note 3 is
    // dated ten days after it and keeps 0.
    tab->Button9Click();
    EXPECT_EQ(db().scalar(QStringLiteral("select concat(nfakt, '/', arhivskibroj) from dok1 where broj=1")).toString(),
              QStringLiteral("12/4"));
    EXPECT_EQ(db().scalar(QStringLiteral("select nfakt from dok1 where broj=3")).toInt(), 0);
    // The list shows it afterwards.
    ASSERT_TRUE(reports.Qnfakt5.locate(QStringLiteral("broj"), 1));
    EXPECT_EQ(F(reports.Qnfakt5, "nfakt")->asInteger(), 12);

    tab->Button214Click();
    ASSERT_NE(ledger::f_reps->lastPreview(), nullptr);
    EXPECT_EQ(ledger::f_reps->lastPreview()->objectName(), QStringLiteral("Preview_frxRFaktura3"));

    // A double click on a listed note makes it the current document.
    ASSERT_TRUE(reports.Qnfakt5.locate(QStringLiteral("broj"), 3));
    tab->DBGrid74DblClick();
    EXPECT_EQ(F(goods.Qizlez1, "broj")->asInteger(), 3);
}

TEST_F(CumulativeTabTest, InvoicePrintHandsAdvanceInvoicesOver)
{
    note("avf", 1, 0, "2025-03-10", QStringLiteral("anfakt=3, afaktura='00003-25M'"));
    current("avf", 1);
    // This is the ordinary invoice button. For kind avf it must lead to the advance invoice's
    // layout, and the value 2 in isp is the one that print leaves in the record.
    tab->Button7Click();
    ASSERT_NE(ledger::f_reps->lastPreview(), nullptr);
    EXPECT_EQ(ledger::f_reps->lastPreview()->objectName(), QStringLiteral("Preview_frxRFaktura1"));
    EXPECT_EQ(ledger::f_reps->Mtemp.fieldByName(QStringLiteral("isp"))->asInteger(), 2);
}

} // namespace
} // namespace kovra::sales::testing
