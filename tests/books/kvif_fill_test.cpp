// The VAT book's bulk operations: the fill from the ledger's hand-posted
// invoice lines, the deletion of the shown rows and the received-invoices
// workbook import.

#include "kvif_fixture.h"

#include "goods/reports/dm1_goods_invoices.h"
#include "office/workbook.h"

#include <QTemporaryDir>

namespace kovra::test {
namespace {

// Shared ground for the bulk operations: the whole-document permission is granted up front,
// because the fills and deleteAll refuse without it. Tests about the refusal take it away again.
class KvifFillTest : public KvifTest {
protected:
    void SetUp() override
    {
        KvifTest::SetUp();
        allowWholeDocument();
        // The callback writes into a member of the fixture, so messages from several operations in
        // one test pile up in order; a test that needs a fresh list clears it.
        kvif->status = [this](const QString& text) { statuses << text; };
    }
    // Holds both kinds of message: the running row count after a batch and the reason for a
    // refusal.
    QStringList statuses;
};

// Most of these ledger lines break one condition of the fill, so a row too many in the result
// points to the condition that was lost.
TEST_F(KvifFillTest, LedgerFillTakesHandPostedInvoicesOnceWithoutTheOpeningVoucher)
{
    // Taken: a credit of 1000.4 on the supplier account, dated on the first day of the range,
    // stored as 1000.
    ledgerLine({QDate(2025, 1, 1), "2200", 5, "VF-1", 0, 1000.4});
    // Left out because of its voucher 00-0001, although date, partner, invoice and amount would
    // all do.
    ledgerLine({QDate(2025, 1, 1), "2200", 7, "PS-1", 0, 500, 0, 0, "00-0001"});
    // An amount of 0.4 rounds to 0 and gives no row.
    ledgerLine({QDate(2025, 2, 10), "2200", 7, "VF-2", 0, 0.4});
    // No partner here and no invoice on the next line; either gap keeps a line out.
    ledgerLine({QDate(2025, 2, 11), "2200", 0, "VF-5", 0, 80});
    ledgerLine({QDate(2025, 2, 12), "2200", 5, "", 0, 80});
    // The last value is a goods document's key, so this line was not posted by hand and is left
    // out.
    ledgerLine({QDate(2025, 2, 13), "2200", 5, "VF-3", 0, 80, 0, 0, "10-0002", "EUR", "1#1#2025#M1#prd#7"});
    // A debit on account 1200 belongs to another kind of book than vfd.
    ledgerLine({QDate(2025, 2, 14), "1200", 5, "IF-1", 300});
    // 60.5 is stored as 60, with halves going to the even number.
    ledgerLine({QDate(2025, 2, 15), "2200", 7, "VF-6", 0, 60.5});
    // One day past the end of the first fill, which stops at 30 December; the second fill below
    // reaches it.
    ledgerLine({QDate(2025, 12, 31), "2200", 7, "VF-7", 0, 70});

    books::KvifRun run = kvif->fillFromLedger(QDate(2025, 1, 1), QDate(2025, 12, 30));
    EXPECT_EQ(run.rows, 2);
    EXPECT_EQ(rows(), (QStringList{"1 01.01 5 VF-1 1000.0000 0", "2 15.02 7 VF-6 60.0000 0"}));
    // The description is the voucher number followed by the ledger note. Due date and month are
    // both derived from the line's date.
    EXPECT_EQ(scalar("select concat(opis_fakt,'|',valuta,'|',mes) from kvif_dok where no=1").toString(),
              QStringLiteral("10-0001 белешка|2025-01-01|1"));

    // A second fill adds nothing, also when the book's window no longer shows the rows.
    books::KvifFilter f;
    // The window is narrowed until the book shows none of its rows. A check for duplicates that
    // looked at the shown rows alone would now add VF-1 and VF-6 again.
    kvif->applyFilter(f, QDate(2025, 3, 1), QDate(2025, 3, 31));
    EXPECT_EQ(kvif->Qkvif_dok.recordCount(), 0);
    run = kvif->fillFromLedger(QDate(2025, 1, 1), QDate(2025, 12, 31));
    EXPECT_EQ(run.rows, 1);
    // The fill also takes the filter off, so the rows it added can be seen.
    EXPECT_FALSE(kvif->filterOn());
    EXPECT_EQ(rows().size(), 3);
    EXPECT_EQ(rows().last(), QStringLiteral("3 31.12 7 VF-7 70.0000 0"));
}

// A fill whose second batch fails leaves nothing of the first, the book as
// it was and no row pending; the fill run again writes every row, numbered
// from the start.
TEST_F(KvifFillTest, AFillFailingInItsSecondBatchWritesNothing)
{
    // The lines are generated with MariaDB's sequence table: 700 different invoices of one
    // partner, enough for a batch of 500 and a second one of 200. The vouchers start with 10-, so
    // none is taken for the opening one.
    db().exec(QStringLiteral(
        "insert into gkniga (knig, client, godina, kcg, nalog, red, konto, firma, cfirma, data, opis, zabeleska,"
        " vvrska, pobaruva, svaluta, dokbroj1)"
        " select 1, 1, 2025, '1#1#2025', concat('10-', lpad(seq div 50, 4, '0')), seq, '2200', 5, '1#1#5',"
        " date_add('2025-01-01', interval seq % 300 day), 'Фактура', 'белешка', concat('VF-', seq), 100, 'MKD', ''"
        " from seq_1_to_700"));
    // The book is empty, so number 650 belongs to the 650th row, which lies in the second batch.
    // By then the first 500 inserts have already been sent.
    db().exec(QStringLiteral("create trigger kvif_dok_fails before insert on kvif_dok for each row"
                             " if new.no = 650 then signal sqlstate '45000' set message_text='book down'; end if"));
    EXPECT_ANY_THROW(kvif->fillFromLedger(QDate(2025, 1, 1), QDate(2025, 12, 31)));
    // The message tells of progress and not of a commit: 500 was reported, yet those rows are gone
    // after the failure.
    EXPECT_EQ(statuses, (QStringList{"500"}));
    EXPECT_EQ(scalar("select count(*) from kvif_dok").toInt(), 0);
    // The dataset is checked beside the table, as rows left in memory would show invoices that
    // were not stored.
    EXPECT_EQ(kvif->Qkvif_dok.recordCount(), 0);

    // With the cause removed the same call must work without any clean-up in between, on the same
    // book object.
    db().exec(QStringLiteral("drop trigger kvif_dok_fails"));
    EXPECT_EQ(kvif->fillFromLedger(QDate(2025, 1, 1), QDate(2025, 12, 31)).rows, 700);
    // Count 700, numbers 1 to 700 and 700 different invoices: the failed run used up no numbers
    // and left no duplicates.
    EXPECT_EQ(scalar("select concat(count(*), ' ', min(no), ' ', max(no), ' ', count(distinct faktura)) from kvif_dok")
                  .toString(),
              QStringLiteral("700 1 700 700"));
    EXPECT_EQ(kvif->Qkvif_dok.recordCount(), 700);
}

TEST_F(KvifFillTest, CurrencyKindsCarryTheCurrencyAndNoVat)
{
    setKind("viu");
    kvif->reread();
    // For this kind the amount comes from the currency column, 100.5 rounded to the even 100, and
    // not from the 6150 in denars. The currency code is carried along.
    ledgerLine({QDate(2025, 3, 1), "2210", 5, "UV-1", 0, 6150, 0, 100.5});
    // Account 2200 feeds the vfd kind, so this line must not appear among the viu rows.
    ledgerLine({QDate(2025, 3, 2), "2200", 5, "VF-1", 0, 6150});
    const books::KvifRun run = kvif->fillFromLedger(QDate(2025, 1, 1), QDate(2025, 12, 31));
    EXPECT_EQ(run.rows, 1);
    EXPECT_EQ(rows("viu"), (QStringList{"1 01.03 5 UV-1 100.0000 0 EUR"}));
    EXPECT_EQ(scalar("select ddv1+ddv2 from kvif_dok").toInt(), 0);
}

TEST_F(KvifFillTest, WithoutThePermissionOrNewRowsNothingIsFilledAndTheStatusSaysWhy)
{
    ledgerLine({QDate(2025, 1, 5), "2200", 5, "VF-1", 0, 100});
    ledgerLine({QDate(2025, 1, 6), "2200", 7, "VF-2", 0, 200});
    // The first of two separate refusals; both ledger lines would otherwise be filled.
    dm1shell->setWholeDocument(false);
    books::KvifRun run = kvif->fillFromLedger(QDate(2025, 1, 1), QDate(2025, 12, 31));
    EXPECT_TRUE(run.refused);
    EXPECT_EQ(statuses, (QStringList{"Потребна е дозвола за корекција на цел документ"}));
    EXPECT_TRUE(rows().isEmpty());

    // Without "Може нов" the fill says which box it needs, and adds nothing.
    allowWholeDocument();
    // The whole-document permission is back, so the insert box is now the one thing missing. The
    // fill must apply the same box as a single append.
    kvif->boxes.mozeNov = false;
    // Cleared so that the second message is compared alone.
    statuses.clear();
    run = kvif->fillFromLedger(QDate(2025, 1, 1), QDate(2025, 12, 31));
    EXPECT_TRUE(run.refused);
    EXPECT_EQ(run.rows, 0);
    EXPECT_EQ(statuses, (QStringList{"За нови редови во книгата вклучете „Може нов“"}));
    EXPECT_TRUE(rows().isEmpty());
}

TEST_F(KvifFillTest, DeleteAllStopsAtTheFirstRowTheAgeGuardRefuses)
{
    // Rows 1 and 3 are young and row 2, between them by number, is old. That order lets the test
    // tell stopping from skipping.
    bookRow("vfd", 1, QDate(2025, 3, 12), 5, QStringLiteral("A"), 1);
    bookRow("vfd", 2, QDate(2025, 1, 12), 5, QStringLiteral("B"), 1);
    bookRow("vfd", 3, QDate(2025, 3, 13), 5, QStringLiteral("C"), 1);
    kvif->reread();
    dm1shell->setWholeDocument(false);
    // Refused means that nothing was tried; stopped, further down, means that rows before the
    // obstacle were deleted.
    EXPECT_TRUE(kvif->deleteAll().refused);
    EXPECT_EQ(rows().size(), 3);

    allowWholeDocument();
    // Just the newer box: row 1 goes, row 2 of January ends the run, and row 3 stays although its
    // own age would allow the deletion.
    kvif->boxes = {false, true, false};
    const books::KvifRun run = kvif->deleteAll();
    EXPECT_TRUE(run.stopped);
    EXPECT_EQ(run.rows, 1);
    EXPECT_EQ(rows(), (QStringList{"2 12.01 5 B 1.0000 0", "3 13.03 5 C 1.0000 0"}));

    // With both age boxes ticked the two remaining rows go in one run.
    kvif->boxes = {false, true, true};
    EXPECT_EQ(kvif->deleteAll().rows, 2);
    EXPECT_TRUE(rows().isEmpty());
}

// Deletions go 500 a statement: those before the refused row are all
// written, over more than one batch, and the rows from it on stay.
TEST_F(KvifFillTest, DeleteAllWritesEveryBatchBeforeTheRefusedRow)
{
    // All rows are dated 13 March except number 1201, dated 10 January. The 1200 before it make
    // two full batches of 500 and a last one of 200, which has to be written even though the run
    // stops there.
    db().exec(QStringLiteral("insert into kvif_dok (knig, client, godina, vid_knig, no, mes, data, firma, cfirma, faktura,"
                             " iznos) select 1, 1, 2025, 'vfd', seq, 3, if(seq=1201, '2025-01-10', '2025-03-13'), 5,"
                             " '1#1#5', concat('F-', seq), 1 from seq_1_to_1300"));
    kvif->reread();
    kvif->boxes = {false, true, false};
    const books::KvifRun run = kvif->deleteAll();
    EXPECT_TRUE(run.stopped);
    EXPECT_EQ(run.rows, 1200);
    // Numbers 1201 to 1300 remain, which is 100 rows with 1201 as the lowest.
    EXPECT_EQ(scalar("select concat(count(*), ' ', min(no)) from kvif_dok").toString(), QStringLiteral("100 1201"));
    EXPECT_EQ(kvif->Qkvif_dok.recordCount(), 100);
    // Deletions still pending in the dataset would mean that the book and the table had parted
    // ways.
    EXPECT_FALSE(kvif->Qkvif_dok.updatesPending());
}

// Adds goods documents to the fill tests. The usual course is document() for the heading, line()
// with the key it returns, and then fillFromGoods with the source built here.
class KvifGoodsFillTest : public KvifFillTest {
protected:
    void SetUp() override
    {
        KvifFillTest::SetUp();
        invoices = std::make_unique<goods::Dm1GoodsInvoices>(db(), *dm1shell);
        // The source is made from the invoices object, so that object has to live for as long as
        // fills use the source.
        source = books::kvifGoodsSource(*invoices);
        // Three items, A1 to A3, are put in the master with blanks around their names; the
        // expected descriptions show the names trimmed.
        for (int i = 1; i <= 3; ++i)
            db().exec(data::Sql("insert into parts (knig, grupap, kn_pgr, itemno, citemno, opis_item)"
                                " values (1,1,'1#1',?,?,?)",
                                {QStringLiteral("A%1").arg(i), QStringLiteral("1#1#A%1").arg(i),
                                 QStringLiteral("  Артикал %1 ").arg(i)}));
    }
    // The invoices object was built on the database and the shell, so it goes before the base
    // class takes its own set-up down.
    void TearDown() override
    {
        invoices.reset();
        KvifFillTest::TearDown();
    }
    // One document heading. A zero nfakt stands for a document not invoiced yet, which matters for
    // outgoing kinds; iznosdev is the amount in svaluta.
    struct Doc {
        const char* dok;
        const char* mag;
        int broj;
        QDate data;
        int firma;
        const char* faktura;
        int nfakt;
        double dolguva_f, pobaruva_f, ddv1, iznosdev;
        const char* svaluta = "EUR";
    };
    // Inserts a heading and returns its key for line(). Document and invoice date are the same and
    // the due date is 15 days later, so 3 February gives 18 February.
    QString document(const Doc& d)
    {
        // The warehouse comes before the document type in the key, the reverse of the order in
        // Doc: M1, isk and 1 give 1#1#2025#M1#isk#1.
        const QString key = QStringLiteral("1#1#2025#%1#%2#%3").arg(QLatin1String(d.mag), QLatin1String(d.dok)).arg(d.broj);
        db().exec(data::Sql("insert into dok1 (knig, client, godina, kcg, mag, dok, broj, dokbroj1, data, dfak, valuta2,"
                            " firma, cfirma, faktura, nfakt, dolguva_f, pobaruva_f, ddv1, iznosdev, svaluta)"
                            " values (1,1,2025,'1#1#2025',?,?,?,?,?,?,?,?,concat('1#1#',?),?,?,?,?,?,?,?)",
                            {QString::fromLatin1(d.mag), QString::fromLatin1(d.dok), d.broj, key, d.data, d.data,
                             d.data.addDays(15), d.firma, d.firma, QString::fromLatin1(d.faktura), d.nfakt,
                             money(d.dolguva_f), money(d.pobaruva_f), money(d.ddv1), money(d.iznosdev),
                             QString::fromLatin1(d.svaluta)}));
        return key;
    }
    // Adds an item line under a document's key. The item is not checked against the master, so a
    // test can name one that does not exist, such as 9.
    void line(const QString& key, int item, const QString& opis)
    {
        db().exec(data::Sql("insert into dok2 (dokbroj1, knig, client, godina, itemno, citemno, opis)"
                            " values (?,1,1,2025,?,?,?)",
                            {key, QStringLiteral("A%1").arg(item), QStringLiteral("1#1#A%1").arg(item), opis}));
    }
    // No kind is given in the query, so the invoice number should occur once in the whole table.
    QString opisOf(const char* faktura)
    {
        return scalar(QStringLiteral("select opis_fakt from kvif_dok where faktura='%1'").arg(QLatin1String(faktura)))
            .toString();
    }
    std::unique_ptr<goods::Dm1GoodsInvoices> invoices;
    books::KvifGoodsSource source;
};

// One invoice may be spread over several warehouse documents; the fill has to join those into one
// row and gather the lines of all of them.
TEST_F(KvifGoodsFillTest, OutgoingInvoicesOfTheKindAreTakenOnceWithTheirLines)
{
    setKind("ifd");
    kvif->reread();
    // First half of IF-1: 1180.4 here and 10 from the M2 document make 1190.4, stored as 1190, and
    // the VAT of 180.2 becomes 180.
    const QString k1 = document({"isk", "M1", 1, QDate(2025, 2, 3), 5, "IF-1", 1, 1180.4, 0, 180.2, 0});
    line(k1, 1, QStringLiteral("кутија"));
    line(k1, 2, QString());
    line(k1, 9, QStringLiteral("без артикал"));   // no item of the master: not listed
    // Same partner, invoice and date as k1 but another warehouse, so it adds to that row instead
    // of making a second one.
    const QString k1b = document({"isk", "M2", 1, QDate(2025, 2, 3), 5, "IF-1", 1, 10, 0, 0, 0});
    line(k1b, 3, QStringLiteral("втор магацин"));
    document({"isk", "M1", 2, QDate(2025, 2, 4), 7, "IF-2", 0, 500, 0, 0, 0});      // not invoiced
    document({"isk", "M1", 3, QDate(2025, 2, 5), 7, "IF-3", 3, 0.4, 0, 0, 0});      // rounds to 0
    document({"povK", "M1", 4, QDate(2025, 2, 6), 7, "IF-4", 4, 300, 0, 0, 0});     // another kind
    const QString longKey = document({"isk", "M1", 5, QDate(2025, 2, 7), 7, "IF-5", 5, 100, 0, 0, 0});
    // Twelve long lines push the description past its limit, so that the cut can be tested.
    for (int i = 0; i < 12; ++i)
        line(longKey, 1 + i % 3, QStringLiteral("ставка со подолг опис број %1").arg(i));

    books::KvifRun run = kvif->fillFromGoods(source, QDate(2025, 1, 1), QDate(2025, 12, 31));
    EXPECT_EQ(run.rows, 2);
    EXPECT_EQ(rows("ifd"), (QStringList{"1 03.02 5 IF-1 1190.0000 180", "2 07.02 7 IF-5 100.0000 0"}));
    // The warehouses come first on a line of their own, then a line for each item with its name
    // and text. An empty text still leaves the blank after the name, and item 9 is absent.
    EXPECT_EQ(opisOf("IF-1"),
              QStringLiteral("M1  M2  \r\nАртикал 1 кутија\r\nАртикал 2 \r\nАртикал 3 втор магацин\r\n"));
    // Longer descriptions are cut at 250 characters, even in the middle of a word.
    EXPECT_EQ(opisOf("IF-5").size(), 250);
    EXPECT_EQ(scalar("select valuta from kvif_dok where faktura='IF-1'").toDate(), QDate(2025, 2, 18));

    // An earlier invoice the book's window does not show is not added again.
    kvif->applyFilter(books::KvifFilter{}, QDate(2025, 6, 1), QDate(2025, 6, 30));
    // Both invoices are hidden by the June window, so 0 added rows shows that the check reads more
    // than the shown rows.
    run = kvif->fillFromGoods(source, QDate(2025, 1, 1), QDate(2025, 12, 31));
    EXPECT_EQ(run.rows, 0);
    EXPECT_EQ(rows("ifd").size(), 2);
}

TEST_F(KvifGoodsFillTest, CurrencyDocumentsKeepTheirDecimalsAndCarryNoVat)
{
    setKind("viu");
    kvif->reread();
    // The amount is the 100.1234 in dollars with all four decimals. The 6150 in denars and the VAT
    // of 1107 are both passed over.
    document({"uvoz", "M1", 1, QDate(2025, 3, 3), 5, "UV-1", 0, 0, 6150, 1107, 100.1234, "USD"});
    // Without a currency amount there is nothing to enter, although the denar amount is 10.
    document({"uvoz", "M1", 2, QDate(2025, 3, 4), 5, "UV-2", 0, 0, 10, 0, 0});
    // A prd document belongs to vfd: it is ignored in this fill and taken in the next one.
    document({"prd", "M1", 3, QDate(2025, 3, 5), 5, "VF-1", 0, 0, 590, 90, 0});
    const books::KvifRun run = kvif->fillFromGoods(source, QDate(2025, 1, 1), QDate(2025, 12, 31));
    EXPECT_EQ(run.rows, 1);
    EXPECT_EQ(rows("viu"), (QStringList{"1 03.03 5 UV-1 100.1234 0 USD"}));

    // Received invoices need no invoice number; an amount below half a denar is not taken.
    setKind("vfd");
    kvif->reread();
    // 0.49 rounds to 0, so one row is expected below: VF-1, which has nfakt 0 and is taken all the
    // same.
    document({"prd", "M1", 4, QDate(2025, 3, 6), 7, "VF-2", 0, 0, 0.49, 0, 0});
    EXPECT_EQ(kvif->fillFromGoods(source, QDate(2025, 1, 1), QDate(2025, 12, 31)).rows, 1);
    EXPECT_EQ(rows("vfd"), (QStringList{"1 05.03 5 VF-1 590.0000 90"}));
}

// The batched fills write the rows the book wrote when each filled row was
// saved through it: every column but the key, for a ledger fill of more than
// one batch, a currency kind and a goods fill, each after a row the book
// holds already (the numbers go on from it, its invoice is not taken again).
TEST_F(KvifGoodsFillTest, BatchedFillsWriteTheRowsTheBookSavesRowByRow)
{
    // 520 received invoices, the first a row of the book already.
    db().exec(QStringLiteral(
        "insert into gkniga (knig, client, godina, kcg, nalog, red, konto, firma, cfirma, data, opis, zabeleska,"
        " vvrska, pobaruva, svaluta, dokbroj1)"
        " select 1, 1, 2025, '1#1#2025', concat('10-', lpad(seq div 50, 4, '0')), 1000 + seq, '2200', 5 + 2 * (seq % 2),"
        " concat('1#1#', 5 + 2 * (seq % 2)), date_add('2025-01-01', interval seq % 300 day), 'Фактура', 'белешка',"
        " concat('VF-', seq), 100 + seq % 37 + 0.25, 'MKD', '' from seq_1_to_520"));
    // For the ledger fill the day is part of what makes an invoice the same one, so VF-2 of 1 June
    // is a new row beside that of 3 January.
    ledgerLine({QDate(2025, 6, 1), "2200", 5, "VF-2", 0, 40});            // the same invoice on another day
    ledgerLine({QDate(2025, 6, 2), "2200", 5, "VF-600", 0, 50});
    ledgerLine({QDate(2025, 6, 2), "2200", 5, "VF-600", 0, 60});          // the same invoice and day again
    ledgerLine({QDate(2025, 4, 1), "2210", 7, "UV-1", 0, 6150, 0, 100.5});
    // The second currency line; UV-1 above is in the book already, which leaves this one to be
    // added.
    ledgerLine({QDate(2025, 4, 2), "2210", 5, "UV-2", 0, 615, 0, 10.25, "10-0002", "USD"});
    const QString k1 = document({"isk", "M1", 1, QDate(2025, 2, 3), 5, "IF-1", 1, 1180.4, 0, 180.2, 0});
    line(k1, 1, QStringLiteral("кутија"));
    line(k1, 2, QStringLiteral("вреќа"));
    // Joins k1 in one row. IF-2 is held by the book beforehand, so IF-1 and IF-3 are the two rows
    // the goods fill adds.
    document({"isk", "M2", 1, QDate(2025, 2, 3), 5, "IF-1", 1, 10, 0, 0, 0});
    document({"isk", "M1", 2, QDate(2025, 2, 4), 7, "IF-2", 2, 590, 0, 90, 0});
    document({"isk", "M1", 3, QDate(2025, 2, 5), 7, "IF-3", 3, 300, 0, 0, 0});

    struct Case {
        const char* kind;
        bool goods;
        QDate before;           // the date, partner and invoice of the row the book holds
        int firma;
        const char* faktura;
        int added;
    };
    // The 521 comes from 520 generated invoices, less VF-1 which the book holds, plus VF-2 of the
    // other day, plus VF-600 counted once.
    const Case cases[] = {
        {"vfd", false, QDate(2025, 1, 2), 7, "VF-1", 521},
        {"viu", false, QDate(2025, 4, 1), 7, "UV-1", 1},
        {"ifd", true, QDate(2025, 2, 4), 7, "IF-2", 2},
    };
    // Every column of the kind's rows but the key, by number.
    auto table = [this](const char* kind) {
        QStringList out;
        auto rs = db().query(data::Sql("select * from kvif_dok where vid_knig=? order by no", {QString::fromLatin1(kind)}));
        while (rs.next()) {
            QStringList cells;
            // The key column is skipped because rows saved a second time get new keys. NULL is
            // written out as a word, so it cannot pass for an empty text.
            for (int i = 0; i < rs.columnCount(); ++i)
                if (rs.columns()[size_t(i)].name != u"idkvif_dok")
                    cells << (rs.isNull(i) ? QStringLiteral("NULL") : rs.text(i));
            out << cells.join(u'|');
        }
        return out;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        setKind(c.kind);
        // The held row has number 1, so filled rows begin at 2; the queries below rely on this
        // with no>1.
        bookRow(c.kind, 1, c.before, c.firma, QString::fromLatin1(c.faktura), 1);
        kvif->reread();
        const books::KvifRun run = c.goods ? kvif->fillFromGoods(source, QDate(2025, 1, 1), QDate(2025, 12, 31))
                                           : kvif->fillFromLedger(QDate(2025, 1, 1), QDate(2025, 12, 31));
        EXPECT_EQ(run.rows, c.added);
        const QStringList batched = table(c.kind);
        // An ASSERT, since the comparison further down makes no sense with the wrong number of
        // rows; the extra one is the held row.
        ASSERT_EQ(batched.size(), c.added + 1);

        // The same rows saved one by one through the book.
        struct Filled {
            QDate data, valuta;
            int firma;
            QString faktura, svaluta, opis;
            core::Currency iznos, ddv1, ddv2;
        };
        std::vector<Filled> filled;
        // Reads back just what the test will enter by hand. Number, month, cfirma and user are
        // left out, because the book has to produce them itself on saving.
        auto rs = db().query(data::Sql("select data, valuta, firma, faktura, svaluta, opis_fakt, iznos, ddv1, ddv2"
                                       " from kvif_dok where vid_knig=? and no>1 order by no",
                                       {QString::fromLatin1(c.kind)}));
        while (rs.next())
            filled.push_back({rs.date(0), rs.date(1), rs.value(2).toInt(), rs.text(3), rs.text(4), rs.text(5),
                              rs.amount(6), rs.amount(7), rs.amount(8)});
        // The filled rows are removed and the held one kept, so that numbering starts at 2 again
        // and the numbers can match.
        db().exec(data::Sql("delete from kvif_dok where vid_knig=? and no>1", {QString::fromLatin1(c.kind)}));
        kvif->reread();
        auto& q = kvif->Qkvif_dok;
        // The rows are saved in the order of their numbers, so each gets the number it had in the
        // batched fill.
        for (const Filled& f : filled) {
            q.append();
            ASSERT_FALSE(q.lastOperationAborted());
            q.fieldByName(QStringLiteral("data"))->setAsDate(f.data);
            // Written after the date, so that the due date read back, which for goods is 15 days
            // later, is the last value the field gets.
            q.fieldByName(QStringLiteral("valuta"))->setAsDate(f.valuta);
            q.fieldByName(QStringLiteral("firma"))->setAsInteger(f.firma);
            q.fieldByName(QStringLiteral("faktura"))->setAsString(f.faktura);
            q.fieldByName(QStringLiteral("svaluta"))->setAsString(f.svaluta);
            q.fieldByName(QStringLiteral("iznos"))->setAsCurrency(f.iznos);
            q.fieldByName(QStringLiteral("ddv1"))->setAsCurrency(f.ddv1);
            q.fieldByName(QStringLiteral("ddv2"))->setAsCurrency(f.ddv2);
            q.fieldByName(QStringLiteral("opis_fakt"))->setAsString(f.opis);
            q.post();
        }
        // Compares whole rows, so a column that the batched fill leaves out or sets differently
        // shows up here.
        EXPECT_EQ(table(c.kind), batched);
    }
    // Progress after each batch written.
    EXPECT_EQ(statuses, (QStringList{"500", "521", "1", "2"}));
}

// Every column but the key of the book's rows the fills write into a small
// book, by kind and number: the rows written when the goods fill read each
// invoice's lines on their own and the ledger fill saved its rows one at a
// time. A ledger fill into a kind with a row already, one of a currency
// kind, and goods fills of three kinds; the received invoices' goods fill
// comes after the ledger's, whose invoices it does not take again.
TEST_F(KvifGoodsFillTest, FillsWriteTheRowsTheRowByRowFillsWrote)
{
    bookRow("vfd", 1, QDate(2025, 1, 2), 7, QStringLiteral("VF-1"), 1);
    ledgerLine({QDate(2025, 1, 2), "2200", 7, "VF-1", 0, 100});                 // the book's row
    ledgerLine({QDate(2025, 1, 3), "2200", 7, "VF-1", 0, 100});                 // its invoice on another day
    // 250.5 is stored as 250 and the 99.5 of VF-4 as 100, both halves going to the even number.
    ledgerLine({QDate(2025, 2, 1), "2200", 5, "VF-2", 0, 250.5, 0, 0, "10-0002"});
    ledgerLine({QDate(2025, 2, 1), "2200", 5, "VF-2", 0, 30, 0, 0, "10-0003"});  // the same invoice and day
    ledgerLine({QDate(2025, 2, 2), "2200", 5, "VF-3", 0, 0.4});
    ledgerLine({QDate(2025, 1, 1), "2200", 5, "PS-1", 0, 70, 0, 0, "00-0001"});
    // The MKD of this line is not carried over: the expected vfd rows have an empty currency.
    ledgerLine({QDate(2025, 3, 1), "2200", 7, "VF-4", 0, 99.5, 0, 0, "10-0004", "MKD"});
    ledgerLine({QDate(2025, 3, 2), "2210", 7, "UV-1", 0, 6150, 0, 100.5, "10-0005", "USD"});

    // Outgoing invoices: one over two warehouses with a document before the
    // fill's dates, one not invoiced, one another kind, one with a long
    // description, and two partners' invoices of one number and date.
    const QString k1 = document({"isk", "M1", 1, QDate(2025, 2, 3), 5, "IF-1", 1, 1180.4, 0, 180.2, 0});
    line(k1, 1, QStringLiteral("кутија"));
    line(k1, 9, QStringLiteral("без артикал"));
    line(k1, 2, QString());
    const QString k1b = document({"isk", "M2", 1, QDate(2025, 2, 4), 5, "IF-1", 1, 10, 0, 0, 0});
    line(k1b, 3, QStringLiteral("втор магацин"));
    // Dated 20 January, before the goods fill's first day. Its 50 is not in the amount of 1190 and
    // M3 is not among the warehouses, but its item line does appear in the description, since
    // lines are gathered by invoice and not by date.
    const QString k1c = document({"isk", "M3", 1, QDate(2025, 1, 20), 5, "IF-1", 1, 50, 0, 0, 0});
    line(k1c, 1, QStringLiteral("пред периодот"));
    document({"isk", "M1", 2, QDate(2025, 2, 4), 7, "IF-2", 0, 500, 0, 0, 0});
    document({"povK", "M1", 3, QDate(2025, 2, 6), 7, "IF-4", 4, 300, 0, 0, 0});
    const QString k5 = document({"isk", "M1", 5, QDate(2025, 2, 7), 7, "IF-5", 5, 100, 0, 0, 0});
    for (int i = 0; i < 12; ++i)
        line(k5, 1 + i % 3, QStringLiteral("ставка со подолг опис број %1").arg(i));
    document({"isk", "M1", 6, QDate(2025, 2, 8), 7, "IF-9", 6, 200, 0, 36, 0});
    // Entered after partner 7's IF-9 of the same day but numbered before it, 3 against 4. The two
    // stay separate rows, as an invoice number counts per partner.
    document({"isk", "M2", 7, QDate(2025, 2, 8), 5, "IF-9", 7, 300, 0, 54, 0});
    // Received invoices, two of one date; the ledger's VF-2 again.
    const QString p1 = document({"prd", "M1", 11, QDate(2025, 3, 5), 7, "VF-21", 0, 0, 590, 90, 0});
    line(p1, 2, QStringLiteral("набавка"));
    // VF-20 is entered after VF-21 of the same date and still gets the lower number, so the order
    // of entry does not decide.
    document({"prd", "M1", 12, QDate(2025, 3, 5), 5, "VF-20", 0, 0, 118, 18, 0});
    // The ledger fill has put partner 5's VF-2 in the book under 1 February. The goods fill does
    // not take it again even with another date, whereas the ledger fill treats another day as a
    // new row.
    document({"prd", "M2", 13, QDate(2025, 3, 6), 5, "VF-2", 0, 0, 250, 0, 0});
    document({"prd", "M1", 14, QDate(2025, 3, 7), 7, "VF-22", 0, 0, 0.3, 0, 0});
    // Imports and exports in their currencies.
    document({"uvoz", "M1", 21, QDate(2025, 4, 3), 5, "UV-2", 0, 0, 6150, 1107, 100.1234, "USD"});
    document({"izvoz", "M1", 22, QDate(2025, 4, 4), 7, "EX-1", 9, 12300, 0, 0, 200.5, "EUR"});
    // An export without an invoice number is not taken, just as with IF-2; the import UV-2 above
    // has none either and is taken.
    document({"izvoz", "M1", 23, QDate(2025, 4, 5), 7, "EX-2", 0, 12300, 0, 0, 200.5, "EUR"});

    struct Step {
        const char* kind;
        bool goods;
        int added;
    };
    // The order counts: the vfd goods fill must follow the vfd ledger fill, or VF-2 would not be
    // in the book yet and three rows would be added instead of two.
    const Step steps[] = {{"vfd", false, 3}, {"viu", false, 1}, {"ifd", true, 4},
                          {"vfd", true, 2},  {"viu", true, 1},  {"iiii", true, 1}};
    for (const Step& st : steps) {
        SCOPED_TRACE(st.kind);
        setKind(st.kind);
        kvif->reread();
        // Goods fills begin on 1 February, which shuts out the January document of IF-1. Ledger
        // fills begin on 1 January, so that VF-1 of 3 January is in range.
        const QDate d1(2025, 2, 1), d2(2025, 12, 31);
        const books::KvifRun run = st.goods ? kvif->fillFromGoods(source, d1, d2) : kvif->fillFromLedger(QDate(2025, 1, 1), d2);
        EXPECT_EQ(run.rows, st.added);
    }
    QStringList table;
    // Sorted by kind and number, so the result does not depend on the order in which the steps
    // ran.
    auto rs = db().query(QStringLiteral("select * from kvif_dok order by vid_knig, no"));
    while (rs.next()) {
        QStringList cells;
        for (int i = 0; i < rs.columnCount(); ++i)
            if (rs.columns()[size_t(i)].name != u"idkvif_dok")
                cells << (rs.isNull(i) ? QStringLiteral("NULL") : rs.text(i).replace(QStringLiteral("\r\n"), QStringLiteral("/")));
        table << cells.join(u'|');
    }
    // knig|client|godina|vid_knig|no|mes|data|firma|cfirma|faktura|vid_tros|iznos|neto|ddv1|ddv2|valuta|plateno|
    // opis_fakt (line breaks as "/")|opis_plat|ddv_odb|tmst|user_id|svaluta|baraj
    const QStringList expected{
        QStringLiteral("1|1|2025|ifd|1|2|2025-02-03|5|1#1#5|IF-1||1190.0000|0.0000|180.0000|0.0000|2025-02-18|0.0000|M1  M2  /Артикал 1 кутија/Артикал 2 /Артикал 3 втор магацин/Артикал 1 пред периодот/||1|NULL|op1||"),
        QStringLiteral("1|1|2025|ifd|2|2|2025-02-07|7|1#1#7|IF-5||100.0000|0.0000|0.0000|0.0000|2025-02-22|0.0000|M1  /Артикал 1 ставка со подолг опис број 0/Артикал 2 ставка со подолг опис број 1/Артикал 3 ставка со подолг опис број 2/Артикал 1 ставка со подолг опис број 3/Артикал 2 ставка со подолг опис број 4/Артикал 3 ставка со подолг опис број 5/Арти||1|NULL|op1||"),
        QStringLiteral("1|1|2025|ifd|3|2|2025-02-08|5|1#1#5|IF-9||300.0000|0.0000|54.0000|0.0000|2025-02-23|0.0000|M2  /||1|NULL|op1||"),
        QStringLiteral("1|1|2025|ifd|4|2|2025-02-08|7|1#1#7|IF-9||200.0000|0.0000|36.0000|0.0000|2025-02-23|0.0000|M1  /||1|NULL|op1||"),
        QStringLiteral("1|1|2025|iiii|1|4|2025-04-04|7|1#1#7|EX-1||200.5000|0.0000|0.0000|0.0000|2025-04-19|0.0000|M1  /||1|NULL|op1|EUR|"),
        QStringLiteral("1|1|2025|vfd|1|1|2025-01-02|7|1#1#7|VF-1||1.0000|0.0000|0.0000|0.0000|NULL|0.0000|||1|NULL|||"),
        QStringLiteral("1|1|2025|vfd|2|1|2025-01-03|7|1#1#7|VF-1||100.0000|0.0000|0.0000|0.0000|2025-01-03|0.0000|10-0001 белешка||1|NULL|op1||"),
        QStringLiteral("1|1|2025|vfd|3|2|2025-02-01|5|1#1#5|VF-2||250.0000|0.0000|0.0000|0.0000|2025-02-01|0.0000|10-0002 белешка||1|NULL|op1||"),
        QStringLiteral("1|1|2025|vfd|4|3|2025-03-01|7|1#1#7|VF-4||100.0000|0.0000|0.0000|0.0000|2025-03-01|0.0000|10-0004 белешка||1|NULL|op1||"),
        QStringLiteral("1|1|2025|vfd|5|3|2025-03-05|5|1#1#5|VF-20||118.0000|0.0000|18.0000|0.0000|2025-03-20|0.0000|M1  /||1|NULL|op1||"),
        QStringLiteral("1|1|2025|vfd|6|3|2025-03-05|7|1#1#7|VF-21||590.0000|0.0000|90.0000|0.0000|2025-03-20|0.0000|M1  /Артикал 2 набавка/||1|NULL|op1||"),
        QStringLiteral("1|1|2025|viu|1|3|2025-03-02|7|1#1#7|UV-1||100.0000|0.0000|0.0000|0.0000|2025-03-02|0.0000|10-0005 белешка||1|NULL|op1|USD|"),
        QStringLiteral("1|1|2025|viu|2|4|2025-04-03|5|1#1#5|UV-2||100.1234|0.0000|0.0000|0.0000|2025-04-18|0.0000|M1  /||1|NULL|op1|USD|"),
    };
    // The held VF-1 has no due date, description or user because it was put in directly; the
    // filled rows have all three.
    EXPECT_EQ(table, expected);
}

// Writes a small workbook and imports it. One cost kind, ST, exists beforehand, so both matching a
// known kind and adding a new one can be tested.
class KvifImportTest : public KvifFillTest {
protected:
    void SetUp() override
    {
        KvifFillTest::SetUp();
        setOne(users, "f00", 1);
        activate();
        db().exec(QStringLiteral("insert into es_trosvid (knig, vid_tros, opis_tros) values (1,'ST','Струја')"));
        // The kind was inserted by plain SQL, so the dataset has to be read again to know of it.
        dm6->Qes_trosvid.refresh();
    }
    // Year and partner are variants, so that a case can put a word where a number belongs; both
    // dates are text, as they are written to the cells.
    struct Row {
        QVariant year;
        const char* date;
        const char* invoice;
        QVariant firma;
        const char* kind;
        double amount, vat;
        const char* due;
        double paid;
    };
    // Lays the rows out in the columns the import reads, with the first at sheet row 2 under the
    // heading. The file name is the same every time, so a later call replaces the earlier
    // workbook.
    QString workbook(const QList<Row>& rowsIn)
    {
        office::Workbook wb;
        office::Sheet& s = wb.sheet(1);
        s.setValue(1, 3, QStringLiteral("Година"));
        int r = 2;
        for (const Row& in : rowsIn) {
            s.setValue(r, 3, in.year);
            // Always 1, while the imported months are 2 and 3: the month is taken from the date
            // and not from this cell.
            s.setValue(r, 4, 1);
            s.setValue(r, 5, QString::fromLatin1(in.date));
            s.setValue(r, 6, QString::fromUtf8(in.invoice));
            s.setValue(r, 8, in.firma);
            s.setValue(r, 9, QString::fromUtf8(in.kind));
            s.setValue(r, 10, in.amount);
            s.setValue(r, 12, in.vat);
            s.setValue(r, 13, QString::fromLatin1(in.due));
            s.setValue(r, 14, in.paid);
            // The blanks at the end of this text and at the start of the next are kept; with the
            // one put between them the result has three in a row.
            s.setValue(r, 16, QStringLiteral("банка "));
            s.setValue(r, 17, QStringLiteral(" извод 4"));
            s.setValue(r, 18, QStringLiteral("Опис %1").arg(r));
            ++r;
        }
        const QString path = dir.filePath(QStringLiteral("Incoming Invoices.xlsx"));
        wb.saveAs(path);
        return path;
    }
    // The folder and the workbook in it disappear together with the fixture.
    QTemporaryDir dir;
};

TEST_F(KvifImportTest, ReadsTheYearsRowsAndAddsAMissingCostKind)
{
    // F-4 is of 2024 and ends what is imported: F-5 below it stays out as well, although its own
    // year is 2025.
    const QString path = workbook({{2025, "05.02.2025", "F-1", 5, "Кирија", 1180, 180, "", 1180},
                                   {2025, "06.02.2025", "F-2", 7, "Струја", 590.5, 90, "20.03.2025", 0},
                                   {2025, "07.03.2025", "F-3", 5, "Кирија", 118, 18, "", 0},
                                   {2024, "08.03.2024", "F-4", 5, "Кирија", 1, 0, "", 0},
                                   {2025, "09.03.2025", "F-5", 5, "Кирија", 1, 0, "", 0}});
    QString error;
    const books::KvifRun run = kvif->importIncoming(path, &error);
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    EXPECT_EQ(run.rows, 3);
    // Unlike the ledger fill, the import keeps the decimals: 590.5 stays 590.5000.
    EXPECT_EQ(rows(), (QStringList{"1 05.02 5 F-1 1180.0000 180", "2 06.02 7 F-2 590.5000 90",
                                   "3 07.03 5 F-3 118.0000 18"}));
    // The unknown kind is added once under the new code T1, although two imported rows name it;
    // the known one keeps ST.
    EXPECT_EQ(scalar("select group_concat(concat(vid_tros,'=',opis_tros) order by ides_trosvid) from es_trosvid")
                  .toString(),
              QStringLiteral("ST=Струја,T1=Кирија"));
    // An empty due cell gives the invoice date, as with F-1; a filled one is used as it stands, 20
    // March for F-2.
    EXPECT_EQ(scalar("select group_concat(concat(vid_tros,'|',mes,'|',valuta,'|',round(plateno),'|',opis_plat)"
                     " order by no separator ';') from kvif_dok")
                  .toString(),
              QStringLiteral("T1|2|2025-02-05|1180|банка   извод 4;ST|2|2025-03-20|0|банка   извод 4;"
                             "T1|3|2025-03-07|0|банка   извод 4"));
}

TEST_F(KvifImportTest, ABadCellIsNamedAndNothingIsImported)
{
    struct Case {
        Row bad;
        const char* names;
    };
    // Row 3 is the second invoice, as the heading takes row 1. The three cells are a partner that
    // is no number, a date in year-first form and a due date that is a word.
    const Case cases[] = {
        {{2025, "06.02.2025", "F-2", QStringLiteral("седум"), "Струја", 1, 0, "", 0}, "Ред 3, колона H"},
        {{2025, "2025-02-06", "F-2", 7, "Струја", 1, 0, "", 0}, "Ред 3, колона E"},
        {{2025, "06.02.2025", "F-2", 7, "Струја", 1, 0, "март", 0}, "Ред 3, колона M"},
    };
    for (const Case& c : cases) {
        // A good row stands before the bad one, so an import that wrote while reading would leave
        // F-1 behind.
        const QString path = workbook({{2025, "05.02.2025", "F-1", 5, "Струја", 1, 0, "", 0}, c.bad});
        QString error;
        const books::KvifRun run = kvif->importIncoming(path, &error);
        // Just the start of the message is compared, the part that tells the user where to look.
        EXPECT_TRUE(error.startsWith(QString::fromUtf8(c.names))) << error.toStdString();
        EXPECT_EQ(run.rows, 0);
        EXPECT_TRUE(rows().isEmpty());
    }
}

} // namespace
} // namespace kovra::test
