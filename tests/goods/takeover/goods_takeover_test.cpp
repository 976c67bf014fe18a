// Taking documents over on the incoming tab: the linked client's document,
// forming from a marked source, renumbering, and the "Импорт ПЛТ 1"
// workbooks.

#include "core/formats.h"
#include "core/settings.h"
#include "goods/documents.h"
#include "goods/takeover/takeover.h"
#include "goods/goods_receipt_fixture.h"
#include "office/workbook.h"

#include <QDir>
#include <QTemporaryDir>

namespace kovra::goods::testing {
namespace {

using core::Currency;

Currency cur(const char* text) { return Currency::fromString(QString::fromLatin1(text)); }

// Source documents are written straight into the tables and results are read back from them with
// plain SQL, so the checks compare what was stored and not what the open datasets of goods happen
// to hold.
class TakeoverTest : public ReceiptTest {
protected:
    void SetUp() override
    {
        ReceiptTest::SetUp();
        clientFlags(0, 0);
    }
    // The operator's administrator right as the session reads it.
    void administrator(bool on)
    {
        // Only the users row changes here; the tests that need the right call this before open().
        db().exec(data::Sql("update users set f00=? where user_id='u1'", {on ? 1 : 0}));
    }
    // A header column of document `key`.
    QVariant header(const QString& key, const char* column)
    {
        // A placeholder can bind a value but not a column name, so the column is spliced into the
        // text and must be a literal from the test; the key is bound.
        return db().scalar(data::Sql(QStringLiteral("select %1 from dok1 where dokbroj1=?").arg(QLatin1String(column)), {key}));
    }
    // Lines with the same item are told apart by nth, counted from 0 in the order of iddok2, so
    // nth 1 is the second such line written.
    Currency lineOf(const QString& key, const char* itemno, const char* column, int nth = 0)
    {
        return db()
            .scalar(data::Sql(QStringLiteral("select %1 from dok2 where (dokbroj1=?) and (itemno=?) order by iddok2 limit 1 offset %2")
                                  .arg(QLatin1String(column))
                                  .arg(nth),
                              {key, QLatin1String(itemno)}))
            .value<Currency>();
    }
    // A header and lines of another client or year, straight into the tables.
    QString foreignDocument(const QString& kcgOf, int broj, QDate data, const QString& headerSet)
    {
        // kcgOf must have three parts joined by #, since parts[0] to parts[2] are read without a
        // check: "1#2#2025" gives knig 1, client 2, year 2025. The warehouse is fixed at M1 and
        // the kind at prd.
        const QString key = dokbroj1(kcgOf, QStringLiteral("M1"), QStringLiteral("prd"), broj);
        const QStringList parts = kcgOf.split(u'#');
        db().exec(data::Sql("insert into dok1 (knig, client, godina, kcg, mag, dok, broj, dokbroj1, data) values (?,?,?,?,'M1','prd',?,?,?)",
                            {parts[0].toInt(), parts[1].toInt(), parts[2].toInt(), kcgOf, broj, key, data}));
        // headerSet goes into the statement as it stands, so it must be at least one valid SQL
        // assignment, with its own quotes around text and dates.
        db().exec(data::Sql(QStringLiteral("update dok1 set %1 where dokbroj1=?").arg(headerSet), {key}));
        // The amounts agree with quantity times price, and the tests rely on them: A1 has 2 x 100
        // = 200 and 2 x 118 = 236, A2 has 3 x 10 = 30 and 3 x 10.5 = 31.5.
        db().exec(data::Sql("insert into dok2 (dokbroj1, knig, client, godina, mag, dok, itemno, citemno, opis, kol0, cena0,"
                            " cena01, iznos01, cena02, iznos02, cena3) values"
                            " (?,1,?,?,'M1','prd','A1','1#1#A1','Брашно',2,0,100,200,118,236,150),"
                            " (?,1,?,?,'M1','prd','A2','1#1#A2','Шеќер',3,0,10,30,10.5,31.5,12)",
                            {key, parts[1].toInt(), parts[2].toInt(), key, parts[1].toInt(), parts[2].toInt()}));
        return key;
    }
};

// The linked client's document of the typed warehouse and number fills the
// open one: header, lines and voucher number; once it has lines, nothing more.
TEST_F(TakeoverTest, TheLinkedClientsDocumentFillsTheOpenOne)
{
    // Client 2 becomes the linked client of client 1, so the source has to be written under
    // 1#2#2025 and not under the session's own client.
    db().exec(QStringLiteral("update clients set client2=2 where client=1"));
    clientFlags(0, 0);
    // The source has number 5 while the open document has number 1, which shows that it is found
    // by the typed number and not by the number of the target.
    const QString source = foreignDocument(QStringLiteral("1#2#2025"), 5, QDate(2025, 2, 10),
                                           QStringLiteral("dfak='2025-02-11', firma=55, dval=15, faktura='F-9',"
                                                          " kurs=61.5, nalog='10-0003'"));
    // The target starts without lines and with firma 0. A document that already has lines would be
    // answered with HasLines, as the end of the test shows.
    const QString target = receipt(QStringLiteral("M1"), QStringLiteral("prd"), {}, QStringLiteral("firma=0"), 1);
    open(QStringLiteral("M1"), QStringLiteral("prd"));

    // A number that has no document gives NoSource and leaves the target empty, so the next call
    // can still fill it.
    EXPECT_EQ(goods.takeFromLinkedClient(QStringLiteral("M1"), QStringLiteral("99")), Dm1Goods::TakeOver::NoSource);
    // The warehouse is typed as a lower-case Cyrillic letter with a trailing space and must still
    // find M1.
    ASSERT_EQ(goods.takeFromLinkedClient(QStringLiteral("м1 "), QStringLiteral("5")), Dm1Goods::TakeOver::Done);
    EXPECT_EQ(header(target, "data").toDate(), QDate(2025, 2, 10));
    EXPECT_EQ(header(target, "dfak").toDate(), QDate(2025, 2, 11));
    EXPECT_EQ(header(target, "firma").toInt(), 55);
    EXPECT_EQ(header(target, "dval").toInt(), 15);
    EXPECT_EQ(header(target, "faktura").toString(), QStringLiteral("F-9"));
    EXPECT_EQ(header(target, "kurs").value<Currency>(), cur("61.5"));
    EXPECT_EQ(header(target, "nalog").toString(), QStringLiteral("10-0003"));
    EXPECT_EQ(count(QStringLiteral("select count(*) from dok2 where dokbroj1='%1'").arg(target)), 2);
    EXPECT_EQ(lineOf(target, "A1", "kol0"), cur("2"));
    EXPECT_EQ(lineOf(target, "A1", "iznos02"), cur("236"));
    EXPECT_EQ(lineOf(target, "A2", "cena3"), cur("12"));
    EXPECT_EQ(lineOf(target, "A2", "cena01"), cur("10"));

    goods.Qvlez2.first();
    // The source still exists, so this answer comes from the lines the first call brought in. The
    // count after it stays at 2; a second copy would make it 4.
    EXPECT_EQ(goods.takeFromLinkedClient(QStringLiteral("M1"), QStringLiteral("5")), Dm1Goods::TakeOver::HasLines);
    EXPECT_EQ(count(QStringLiteral("select count(*) from dok2 where dokbroj1='%1'").arg(target)), 2);
    // The source is left as it was.
    EXPECT_EQ(count(QStringLiteral("select count(*) from dok2 where dokbroj1='%1'").arg(source)), 2);
}

// A new document formed from a source of this year takes its date; one of
// the previous year keeps the zero date for the operator to correct.
TEST_F(TakeoverTest, FormingIntoANewDocumentTakesTheDateOnlyFromThisYear)
{
    // One source per round: the client-year it lies in, its own date, and the date the formed
    // document must get.
    struct Case {
        const char* kcg;
        QDate sourceDate;
        QDate expected;
    };
    for (const Case c : {Case{"1#1#2024", QDate(2024, 11, 5), core::zeroDate()},
                         Case{"1#1#2025", QDate(2025, 2, 3), QDate(2025, 2, 3)}}) {
        SCOPED_TRACE(c.kcg);
        // Each round needs empty receipts, because the number of the formed document depends on
        // the numbers already present in the year.
        clearReceipts();
        // This receipt takes number 1 of the current year, so a source from another year leads to
        // number 2.
        receipt(QStringLiteral("M1"), QStringLiteral("prd"), {{"A3", {{"kol0", "1"}}}}, {}, 1);
        const QString source = foreignDocument(QLatin1String(c.kcg), 40, c.sourceDate,
                                               QStringLiteral("firma=55, faktura='F-1', dval=10"));
        open(QStringLiteral("M1"), QStringLiteral("prd"));
        const QString formed = goods.formFromSource(source, true);
        // The formed document gets the number after the highest one in the session's own year. The
        // 2025 source is itself number 40 there, which gives 41; the 2024 source does not count,
        // so only receipt 1 is before it and the result is 2.
        const QString expectedKey = dokbroj1(kcg(), QStringLiteral("M1"), QStringLiteral("prd"),
                                             QLatin1String(c.kcg) == kcg() ? 41 : 2);
        ASSERT_EQ(formed, expectedKey);
        EXPECT_EQ(header(formed, "data").toDate(), c.expected);
        EXPECT_EQ(header(formed, "firma").toInt(), 55);
        EXPECT_EQ(header(formed, "faktura").toString(), QStringLiteral("F-1"));
        // Both lines of the source must come over, whichever year it is from; only the date is
        // treated differently.
        EXPECT_EQ(count(QStringLiteral("select count(*) from dok2 where dokbroj1='%1'").arg(formed)), 2);
        EXPECT_EQ(lineOf(formed, "A1", "iznos02"), cur("236"));
        EXPECT_EQ(lineOf(formed, "A2", "cena3"), cur("12"));
    }
}

// The tenant of a key is its whole first part: 1001 does not own 10011's
// keys; another client or year of the tenant does.
TEST_F(TakeoverTest, OnlyTheTenantsOwnKeysAreFormed)
{
    struct Case {
        int knig;
        const char* key;
        bool own;
    };
    // Besides the longer number 10011, the cases put the tenant's number in the client's place
    // (1#12 for tenant 12) and try an empty key, a lone dash and a key whose first part is empty.
    // None of these belongs to the tenant.
    for (const Case c : {Case{1001, "10011#1#2025#M1#prd#1", false}, Case{1001, "1001#1#2025#M1#prd#1", true},
                         Case{12, "12#3#2024#M1#prd#7", true}, Case{12, "1#12#2025#M1#prd#7", false},
                         Case{12, "", false}, Case{12, "-", false}, Case{1, "#1#2025#M1#prd#1", false}}) {
        SCOPED_TRACE(c.key);
        // Only knig is set on the session, so the answer cannot lean on its client or year: the
        // key 12#3#2024 is owned by tenant 12 all the same.
        data::Session s;
        s.knig = c.knig;
        EXPECT_EQ(ownDocumentKey(QLatin1String(c.key), s), c.own);
    }
    // A key of another tenant changes nothing, not even a new header.
    const QString foreign = foreignDocument(QStringLiteral("11#1#2025"), 3, QDate(2025, 2, 3), QStringLiteral("firma=55"));
    // This is the single header of 1#1#2025 that the count at the end expects.
    receipt(QStringLiteral("M1"), QStringLiteral("prd"), {}, {}, 1);
    open(QStringLiteral("M1"), QStringLiteral("prd"));
    // The foreign document does exist, and its tenant 11 begins with the session's 1, so a
    // comparison by leading characters would let it through.
    EXPECT_TRUE(goods.formFromSource(foreign, true).isEmpty());
    EXPECT_TRUE(goods.formFromSource(QString(), true).isEmpty());
    // The foreign header has the kcg 11#1#2025 and is not counted here, so any number above 1
    // would mean that a refused call had left a header behind.
    EXPECT_EQ(count(QStringLiteral("select count(*) from dok1 where kcg='1#1#2025'")), 1);
}

// Renumbering 7 to 12 moves the header and everything on its key; onto an
// existing number, or without the Part's conditions, nothing moves.
TEST_F(TakeoverTest, RenumberingMovesEveryKeyedRow)
{
    // The right is given before the document is opened; without it renumberIncoming answers
    // BadParameters, as the next test shows.
    administrator(true);
    const QString old = receipt(QStringLiteral("M1"), QStringLiteral("prd"), {{"A1", {{"kol0", "1"}}}, {"A2", {{"kol0", "2"}}}},
                                {}, 7);
    // Number 9 exists only to be in the way. It is checked again at the end to prove that it was
    // not touched.
    const QString taken = receipt(QStringLiteral("M1"), QStringLiteral("prd"), {}, {}, 9);
    // Each of these tables gets one row on the old key. A table keyed by dokbroj1 that is not in
    // this list is not checked here, so a new one has to be added.
    const char* tables[] = {"sbroevi", "sizeskol", "dok_link", "dok_tros", "uvoz2"};
    for (const char* t : tables)
        db().exec(data::Sql(QStringLiteral("insert into %1 (dokbroj1) values (?)").arg(QLatin1String(t)), {old}));
    open(QStringLiteral("M1"), QStringLiteral("prd"));
    // Renumbering acts on the current document, so the list is put back on number 7 before each
    // attempt. The lambda returns nothing because ASSERT_TRUE can only be used in a function
    // returning void.
    auto atSeven = [&] { ASSERT_TRUE(goods.QList_vl.locate(QStringLiteral("broj"), 7)); };

    atSeven();
    EXPECT_EQ(goods.renumberIncoming(QStringLiteral("9")), Dm1Goods::Renumber::Exists);
    // After the refusal the open document is still number 7; the cursor has not gone over to the
    // existing number 9.
    EXPECT_EQ(goods.Qvlez1.fieldByName(QStringLiteral("broj"))->asInteger(), 7);
    // Zero, the document's own number, text that is no number, and a negative number are all
    // refused before anything is moved.
    for (const char* bad : {"0", "7", "x", "-3"}) {
        atSeven();
        EXPECT_EQ(goods.renumberIncoming(QLatin1String(bad)), Dm1Goods::Renumber::BadParameters) << bad;
    }
    // The number 12 is valid and free, so only the switch can cause this refusal. It is set back
    // at once because the successful renumbering below uses the same number.
    goods.vlezSwitches.mozeNov = false;
    atSeven();
    EXPECT_EQ(goods.renumberIncoming(QStringLiteral("12")), Dm1Goods::Renumber::BadParameters);
    goods.vlezSwitches.mozeNov = true;
    // After all the refusals both lines must still be on the old key.
    EXPECT_EQ(count(QStringLiteral("select count(*) from dok2 where dokbroj1='%1'").arg(old)), 2);

    atSeven();
    ASSERT_EQ(goods.renumberIncoming(QStringLiteral("12")), Dm1Goods::Renumber::Done);
    const QString now = dokbroj1(kcg(), QStringLiteral("M1"), QStringLiteral("prd"), 12);
    // The open header dataset has to follow to the new key; with the old one it would point at a
    // document that no longer exists.
    EXPECT_EQ(goods.Qvlez1.fieldByName(QStringLiteral("dokbroj1"))->asString(), now);
    EXPECT_EQ(header(now, "broj").toInt(), 12);
    // cbroj is derived from the number and must be rewritten with it: five digits with leading
    // zeros, a dash and the last two digits of the year, so 12 in 2025 gives 00012-25.
    EXPECT_EQ(header(now, "cbroj").toString(), QStringLiteral("00012-25"));
    EXPECT_EQ(count(QStringLiteral("select count(*) from dok2 where dokbroj1='%1'").arg(now)), 2);
    for (const char* t : tables) {
        // One row on the new key and none on the old one show that the row was moved, not copied.
        EXPECT_EQ(count(QStringLiteral("select count(*) from %1 where dokbroj1='%2'").arg(QLatin1String(t), now)), 1) << t;
        EXPECT_EQ(count(QStringLiteral("select count(*) from %1 where dokbroj1='%2'").arg(QLatin1String(t), old)), 0) << t;
    }
    EXPECT_EQ(header(taken, "broj").toInt(), 9);
}

// Both conditions are tested at two levels: renumberIncoming answers with BadParameters, while the
// writer called directly throws. The first half lacks only the right, the second half has the
// right but a voucher number.
TEST_F(TakeoverTest, RenumberingNeedsAnAdministratorAndAnUnpostedDocument)
{
    const QString key = receipt(QStringLiteral("M1"), QStringLiteral("prd"), {{"A1", {{"kol0", "1"}}}}, {}, 7);
    open(QStringLiteral("M1"), QStringLiteral("prd"));
    EXPECT_EQ(goods.renumberIncoming(QStringLiteral("12")), Dm1Goods::Renumber::BadParameters);
    EXPECT_THROW(Documents(db(), documentRule(session(), GuardedTab::Incoming, key, false)).renumberDocument(key, 12),
                 core::KovraError);
    // With the right given, the voucher number written next is the only thing left that can stop
    // the renumbering. The document is opened again so that its header is read with that number.
    administrator(true);
    db().exec(data::Sql("update dok1 set nalog='10-0001' where dokbroj1=?", {key}));
    open(QStringLiteral("M1"), QStringLiteral("prd"));
    EXPECT_EQ(goods.renumberIncoming(QStringLiteral("12")), Dm1Goods::Renumber::BadParameters);
    // The writer reads the voucher itself, under the write guard.
    EXPECT_THROW(Documents(db(), documentRule(shell.session(), GuardedTab::Incoming, key, false)).renumberDocument(key, 12),
                 data::Refused);
    // None of the four attempts may have changed the number.
    EXPECT_EQ(header(key, "broj").toInt(), 7);
}

// ---------------------------------------------------------------- "Импорт ПЛТ 1"

class Plt1Test : public TakeoverTest {
protected:
    void SetUp() override
    {
        TakeoverTest::SetUp();
        // The import runs only for the client this setting names, here the session's client 1; the
        // last test sets it to 2 and gets nothing.
        core::Settings::instance().setValue(QStringLiteral("goods.plt1_import_client"), QStringLiteral("1"));
        open(QStringLiteral("M1"), QStringLiteral("prd"));
    }
    // The settings object is shared by the whole process, so the value is emptied here, or it
    // would stay set for the tests that run afterwards.
    void TearDown() override
    {
        core::Settings::instance().setValue(QStringLiteral("goods.plt1_import_client"), QString());
        TakeoverTest::TearDown();
    }
    // The members m to t are named after the sheet columns they fill, from M (13) to T (20). They
    // are variants so that a test can put text where an amount belongs.
    struct Row {
        const char* partner;
        QDate data;
        const char* faktura;
        QVariant m, n, o, p, s, t;
    };
    // Titles stand in row 1 and the data begins in row 2, so the second entry of rows lands in
    // sheet row 3, the row that the broken workbook's message must name.
    QString workbook(const QString& name, const std::vector<Row>& rows)
    {
        office::Workbook book;
        office::Sheet& sh = book.sheet();
        sh.setValue(1, 1, QStringLiteral("DOKRE"));
        sh.setValue(1, 12, QStringLiteral("RABAT"));
        int r = 2;
        for (const Row& row : rows) {
            sh.setValue(r, 2, QStringLiteral("x"));
            sh.setValue(r, 5, row.data);
            sh.setValue(r, 7, QString::fromUtf8(row.faktura));
            sh.setValue(r, 8, QString::fromUtf8(row.partner));
            const std::pair<int, QVariant> amounts[] = {{13, row.m}, {14, row.n}, {15, row.o},
                                                        {16, row.p}, {19, row.s}, {20, row.t}};
            for (const auto& [col, v] : amounts)
                sh.setValue(r, col, v);
            ++r;
        }
        const QString path = dir.filePath(name);
        book.saveAs(path);
        return path;
    }
    // Both counts run over the whole table without a filter, so a document written under any key
    // would show up.
    qint64 documents() { return count(QStringLiteral("select count(*) from dok1")); }
    qint64 lines() { return count(QStringLiteral("select count(*) from dok2")); }

    // The folder and the workbooks in it are deleted with the fixture, so a returned path is valid
    // only within its test.
    QTemporaryDir dir;
    // The amounts give two lines with round results: 1000 + 180 = 1180 for item 1 and 500 + 25 =
    // 525 for item 2.
    const Row row{"Добавувач", QDate(2025, 3, 4), "F-77", 500, 1000, 25, 180, 50, 180};
};

TEST_F(Plt1Test, RowsOfOnePartnerDateAndInvoiceMakeOneDocument)
{
    // The same row stands twice and makes one document with 2 x 2 = 4 lines. The third row has
    // another invoice number but only zero amounts, and makes no document at all.
    const QString path = workbook(QStringLiteral("a.xlsx"), {row, row, {row.partner, row.data, "F-78", 0, 0, 0, 0, 0, 0}});
    const Dm1Goods::Plt1Result r = goods.importPlt1(path);
    ASSERT_TRUE(r.imported) << r.problem.toStdString();
    EXPECT_EQ(r.documents, 1);
    EXPECT_EQ(documents(), 1);
    EXPECT_EQ(lines(), 4);
    const QString key = dokbroj1(kcg(), QStringLiteral("M1"), QStringLiteral("prd"), 1);
    EXPECT_EQ(header(key, "firma").toInt(), 55);
    EXPECT_EQ(header(key, "data").toDate(), QDate(2025, 3, 4));
    EXPECT_EQ(header(key, "faktura").toString(), QStringLiteral("F-77"));
    struct Expected {
        const char* itemno;
        const char *cena01, *cena02, *cena3;
    };
    for (const Expected e : {Expected{"1", "1000", "1180", "1180"}, Expected{"2", "500", "525", "1050"}}) {
        SCOPED_TRACE(e.itemno);
        // Equal rows are not added together: each keeps its own pair of lines with quantity 1, so
        // every item is found at both positions.
        for (int nth : {0, 1}) {
            EXPECT_EQ(lineOf(key, e.itemno, "cena01", nth), cur(e.cena01));
            EXPECT_EQ(lineOf(key, e.itemno, "cena02", nth), cur(e.cena02));
            EXPECT_EQ(lineOf(key, e.itemno, "cena3", nth), cur(e.cena3));
            EXPECT_EQ(lineOf(key, e.itemno, "kol0", nth), cur("1"));
        }
    }

    // The same workbook again, under another name too, adds nothing.
    QFile::copy(path, dir.filePath(QStringLiteral("b.xlsx")));
    // The copy has the same content under another name, so the name of the file cannot be what
    // marks it as imported.
    for (const QString& again : {path, dir.filePath(QStringLiteral("b.xlsx"))}) {
        const Dm1Goods::Plt1Result twice = goods.importPlt1(again);
        EXPECT_FALSE(twice.imported);
        EXPECT_TRUE(twice.problem.contains(QStringLiteral("веќе увезена"))) << twice.problem.toStdString();
        EXPECT_EQ(lines(), 4);
    }
}

// The documents a workbook writes are opened by their key while it is
// written: afterwards the list holds them all, the last one open with its
// partner and totals in its header, and the header follows the list again.
// A later workbook naming an imported invoice adds to that document.
TEST_F(Plt1Test, ImportedDocumentsAreListedAndTheLastOneOpen)
{
    // Partner and date are the same as in row; the other invoice number alone makes it a second
    // document.
    const Row second{row.partner, row.data, "F-78", 200, 400, 25, 180, 50, 180};
    ASSERT_TRUE(goods.importPlt1(workbook(QStringLiteral("a.xlsx"), {row, second})).imported);
    EXPECT_EQ(documents(), 2);
    ASSERT_EQ(goods.QList_vl.rowCount(), 2);
    EXPECT_EQ(goods.Qvlez1.fieldByName(QStringLiteral("faktura"))->asString(), QStringLiteral("F-78"));
    EXPECT_EQ(goods.Qvlez2.rowCount(), 2);
    for (int broj : {1, 2}) {
        SCOPED_TRACE(broj);
        const QString key = dokbroj1(kcg(), QStringLiteral("M1"), QStringLiteral("prd"), broj);
        EXPECT_EQ(header(key, "firma").toInt(), 55);
        // Both headers must have a total, including the first document, which is no longer the
        // open one when the import ends.
        EXPECT_NE(header(key, "pobaruva_f").value<core::Currency>(), core::Currency());
    }
    // Moving the list must bring the header of the first document with it; a link left cut after
    // the import would keep F-78 here.
    goods.QList_vl.first();
    EXPECT_EQ(goods.Qvlez1.fieldByName(QStringLiteral("faktura"))->asString(), QStringLiteral("F-77"));

    // The invoice is known but the amounts are new, so this is not a repeated workbook. Its two
    // lines join the two already in document 1, which gives 4, and no third document appears.
    const Row more{row.partner, row.data, "F-77", 300, 600, 25, 180, 50, 180};
    ASSERT_TRUE(goods.importPlt1(workbook(QStringLiteral("b.xlsx"), {more})).imported);
    EXPECT_EQ(documents(), 2);
    EXPECT_EQ(db().scalar(data::Sql("select count(*) from dok2 where dokbroj1=?",
                                    {dokbroj1(kcg(), QStringLiteral("M1"), QStringLiteral("prd"), 1)}))
                  .toLongLong(),
              4);
}

// An unknown partner or a broken cell stops its workbook before anything is
// written; the message names the partner or the row.
TEST_F(Plt1Test, ABadWorkbookWritesNothing)
{
    struct Case {
        const char* name;
        Row second;
        const char* named;
    };
    const Case cases[] = {
        {"unknown.xlsx", {"Непознат", row.data, "F-1", 1, 1, 1, 1, 1, 1}, "Непознат"},
        {"broken.xlsx", {row.partner, row.data, "F-1", QStringLiteral("пет"), 1, 1, 1, 1, 1}, "ред 3"},
    };
    // The bad row comes after a good one. An import that wrote row by row would leave the good
    // row's document behind, so both counts must be 0.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Dm1Goods::Plt1Result r = goods.importPlt1(workbook(QLatin1String(c.name), {row, c.second}));
        EXPECT_FALSE(r.imported);
        EXPECT_TRUE(r.problem.contains(QString::fromUtf8(c.named))) << r.problem.toStdString();
        EXPECT_EQ(documents(), 0);
        EXPECT_EQ(lines(), 0);
    }
    // Another client than the setting's imports nothing, silently.
    core::Settings::instance().setValue(QStringLiteral("goods.plt1_import_client"), QStringLiteral("2"));
    // An empty problem text tells this case from a rejected workbook, where the text names the
    // cause.
    const Dm1Goods::Plt1Result other = goods.importPlt1(workbook(QStringLiteral("c.xlsx"), {row}));
    EXPECT_FALSE(other.imported);
    EXPECT_TRUE(other.problem.isEmpty());
    EXPECT_EQ(documents(), 0);
}

} // namespace
} // namespace kovra::goods::testing
