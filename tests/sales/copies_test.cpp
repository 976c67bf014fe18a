// The outgoing tab's copies of documents: into a new invoice, from a
// transfer into a dispatch note, from the incoming tab's receipt, copy and
// paste across the backup and the live server, the lines' delete under the
// whole-document permission, and the buyer's invoices printed in one pass.

#include "core/paths.h"
#include "core/text.h"
#include "ledger/reports/reps.h"
#include "outgoing_fixture.h"

#include <QDir>
#include <QFile>
#include <QProgressDialog>
#include <QStatusBar>

namespace kovra::sales::testing {
namespace {

// The columns a copy carries, as stored, one line a row.
const char* const kCarried = "itemno, opis, coalesce(descrplus,''), kol0, cena0, rabatp, cena01, iznos01, cena02, iznos02";

// Each test seeds its documents straight into dok1 and dok2, opens one as the user would, presses
// a button of the tab and compares what the tables then hold. The helpers below serve those steps:
// seed() and openIssue() before the click, rows(), carried() and document() around it.
class CopiesTest : public OutgoingTabTest {
protected:
    void SetUp() override
    {
        OutgoingTabTest::SetUp();
        // Tariff 1 means 18 % and tariff 5 means 5 %. A1 is under the first and B2 under the
        // second, so the rate on a line tells which item it was read from.
        db().exec(QStringLiteral("insert into ddvtarifi (ddvt, ddvp) values (0, 0), (1, 18), (5, 5)"));
        db().exec(data::Sql("insert into parts (knig, grupap, itemno, citemno, opis_item, em, ddvt, cena0, cena1)"
                            " values (?,1,'A1',?,'Стол','бр.',1,100,110), (?,1,'B2',?,'Маса','бр.',5,50,55)",
                            {Knig, QStringLiteral("1#1#A1"), Knig, QStringLiteral("1#1#B2")}));
        tab->CheckBox1->setChecked(true);
    }
    void TearDown() override
    {
        // The incoming side is closed here from the inside out, lines before document before list,
        // and before the base class tears down the rest.
        for (data::Query* q : {&goods.Qvlez2, &goods.Qvlez1, &goods.QList_vl})
            q->close();
        OutgoingTabTest::TearDown();
    }

    // The last three fields have defaults, so most tests give just item, quantity and price; the
    // receipt tests fill in cena1 and cena_m1 too.
    struct Line {
        const char* itemno;
        const char* kol0;
        const char* cena01;
        const char* descrplus = "";
        const char* cena1 = "0";
        const char* cena_m1 = "0";
    };
    // Document `broj` of kind `dok` in `mag` for partner `firma` dated
    // 10-03-2025 with its lines (each also with opis, cena0 150, rabatp 10
    // and its amounts) and the assignments `set`.
    QString seed(const QString& mag, const QString& dok, int broj, int firma, const QList<Line>& lines,
                 const QString& set = {})
    {
        // The key is built from warehouse, kind and number, so a test must not seed the same three
        // twice without deleting the first document.
        const QString key = goods::dokbroj1(kcg(), mag, dok, broj);
        // The number is padded to five digits: broj 4 gives cbroj 00004-25M. The due date 25 March
        // is the document's 10 March plus the 15 days of dval.
        db().exec(data::Sql("insert into dok1 (knig, client, godina, kcg, mag, cmag, dok, broj, dokbroj1, cbroj, data, dfak,"
                             " dval, valuta2, user_id, firma, cfirma, cg2) values"
                            " (?,?,?,?,?,?,?,?,?,?,'2025-03-10','2025-03-10',15,'2025-03-25','u1',?,?,'0')",
                            {Knig, Client, Godina, kcg(), mag, goods::cmag(Knig, Client, mag), dok, broj, key,
                             QStringLiteral("%1-25M").arg(broj, 5, 10, QLatin1Char('0')), firma, session().cfirma(firma)}));
        // The assignments are pasted in as SQL text after the insert, so they can override what it
        // stored, as the transfer test does with its date. Text values need their own quotes.
        if (!set.isEmpty())
            db().exec(data::Sql(QStringLiteral("update dok1 set %1 where dokbroj1=?").arg(set), {key}));
        // The amounts follow from kol0 and cena01 at 18 %: 3 at 40.5 gives iznos01 121.5, cena02
        // 47.79 and iznos02 143.37. The price itself is not worked out from cena0 150 and rabatp
        // 10, so a copy that recalculated it would not match. The rate is 18 for B2 as well,
        // whatever its tariff in parts.
        for (const Line& l : lines)
            db().exec(data::Sql("insert into dok2 (dokbroj1, knig, client, godina, mag, dok, itemno, citemno, opis, descrplus,"
                                " kol0, cena0, rabatp, cena01, iznos01, cena02, iznos02, cena1, cena_m1, ddvp)"
                                " values (?,?,?,?,?,?,?,?,?,?,?,150,10,?,?,?,?,?,?,18)",
                                {key, Knig, Client, Godina, mag, dok, QLatin1String(l.itemno),
                                 QStringLiteral("1#1#") + QLatin1String(l.itemno),
                                 QStringLiteral("опис ") + QLatin1String(l.itemno), QString::fromUtf8(l.descrplus),
                                 QLatin1String(l.kol0), QLatin1String(l.cena01),
                                 (core::Currency::fromString(QLatin1String(l.kol0))
                                  * core::Currency::fromString(QLatin1String(l.cena01)))
                                     .toString(4),
                                 (core::Currency::fromString(QLatin1String(l.cena01)) * core::Currency::fromString("1.18"))
                                     .toString(4),
                                 (core::Currency::fromString(QLatin1String(l.kol0))
                                  * core::Currency::fromString(QLatin1String(l.cena01)) * core::Currency::fromString("1.18"))
                                     .toString(4),
                                 QLatin1String(l.cena1), QLatin1String(l.cena_m1)}));
        return key;
    }
    // Issue `broj` of the session's kind opened as the tab opens it.
    void openIssue(int broj, const QString& dok = QStringLiteral("isk"))
    {
        openKind(dok);
        // A failed ASSERT leaves only this helper, not the test that called it; the test would go
        // on with whatever document is current.
        ASSERT_TRUE(goods.QList_iz.locate(QStringLiteral("broj"), broj));
        for (data::Query* q : {&goods.Qizlez1, &goods.Qizlez2})
            if (!q->isActive())
                q->open();
    }
    // The rows of a statement, each as its columns joined by "|".
    QStringList rows(const QString& sql, const QVariantList& values = {})
    {
        // A NULL and an empty text both come out as nothing between the bars, and the rows keep
        // the server's order, so a caller comparing several rows has to sort them in the
        // statement.
        QStringList out;
        auto rs = db().query(data::Sql(sql, values));
        while (rs.next()) {
            QStringList cols;
            for (int i = 0; i < rs.columnCount(); ++i)
                cols << rs.value(i).toString();
            out << cols.join(u'|');
        }
        return out;
    }
    QStringList carried(const QString& dokbroj1)
    {
        // Sorted by iddok2, so two documents compare equal only when their lines were also stored
        // in the same sequence.
        return rows(QStringLiteral("select %1 from dok2 where dokbroj1=? order by iddok2").arg(QLatin1String(kCarried)),
                    {dokbroj1});
    }
    QStringList document(const QString& dokbroj1)
    {
        // One row for the header and one for each line. Taken before and after an action, it shows
        // that a document was left alone, as far as these columns go.
        return rows(QStringLiteral("select firma, nfakt, data, dolguva_f, nalog from dok1 where dokbroj1=?"), {dokbroj1})
               + carried(dokbroj1);
    }
    // Reads the open document and not a fixed one, so its answer changes once a button has moved
    // the tab to a new copy.
    QString current(const char* field) { return goods.Qizlez1.fieldByName(QLatin1String(field))->asString(); }
    int lineCount(const QString& dokbroj1)
    {
        return db().scalar(data::Sql("select count(*) from dok2 where dokbroj1=?", {dokbroj1})).toInt();
    }
};

TEST_F(CopiesTest, NewInvoiceTakesTheLinesUnderANewNumberAndLeavesTheSourceAlone)
{
    // The source already has invoice number 7, and sm12 and datafak are filled, so the test can
    // tell what is carried over from what is numbered anew.
    const QString source =
        seed(M1, QStringLiteral("isk"), 1, 56, {{"A1", "2", "100", "први ред"}, {"B2", "3", "40.5"}},
             QStringLiteral("sm12=2, datafak='1-3 март', nfakt=7, faktura='00007-25M'"));
    openIssue(1);
    const QStringList before = document(source);

    tab->Button106Click();

    const QString copy = current("dokbroj1");
    // Must hold before the rest means anything: if the tab were still on the source, the lines
    // would be compared with themselves.
    ASSERT_NE(copy, source);
    EXPECT_EQ(current("broj"), QStringLiteral("2"));
    EXPECT_EQ(current("firma"), QStringLiteral("56"));
    EXPECT_EQ(current("sm12"), QStringLiteral("2"));
    EXPECT_EQ(current("datafak"), QStringLiteral("1-3 март"));
    // The next invoice number after the source's 7. The document number runs separately, from 1 to
    // 2.
    EXPECT_EQ(db().scalar(data::Sql("select nfakt from dok1 where dokbroj1=?", {copy})).toInt(), 8);
    EXPECT_EQ(carried(copy), carried(source));
    EXPECT_EQ(document(source), before);
}

TEST_F(CopiesTest, TransferBecomesADispatchNoteInItsTargetWarehouse)
{
    // The dispatch note is made in the target warehouse, so M2 has to exist and offer the kind
    // isk, while M1 needs only pren for the transfer itself.
    warehouse(QStringLiteral("M2"));
    kinds(QStringLiteral("M2"), {"isk"});
    kinds(M1, {"pren"});
    // Dated 5 March in place of seed()'s 10 March, so that the note's date can be seen to come
    // from the transfer.
    const QString source = seed(M1, QStringLiteral("pren"), 4, 0, {{"A1", "2", "60", "текст"}, {"B2", "5", "30", "текст"}},
                                QStringLiteral("mag2='M2', data='2025-03-05'"));
    openIssue(4, QStringLiteral("pren"));
    const QStringList before = document(source);

    tab->Button125Click();

    const QString note = current("dokbroj1");
    ASSERT_NE(note, source);
    EXPECT_EQ(current("mag"), QStringLiteral("M2"));
    EXPECT_EQ(current("dok"), QStringLiteral("isk"));
    EXPECT_EQ(goods.Qizlez1.fieldByName(QStringLiteral("data"))->asDate(), QDate(2025, 3, 5));
    EXPECT_EQ(lineCount(note), lineCount(source));
    // Both source lines have a descrplus, and neither may arrive in the note. That is why the
    // lines are compared by three columns below and not with carried(), which includes it.
    EXPECT_EQ(db().scalar(data::Sql("select count(*) from dok2 where dokbroj1=? and coalesce(descrplus,'')<>''", {note}))
                  .toInt(),
              0);
    EXPECT_EQ(rows("select itemno, kol0, cena01 from dok2 where dokbroj1=? order by iddok2", {note}),
              rows("select itemno, kol0, cena01 from dok2 where dokbroj1=? order by iddok2", {source}));
    EXPECT_EQ(document(source), before);
}

// Two carries of A1, B2, A1, A1 with the tariff changed in between. The item already current is
// the trap: its loaded tariff is older than the table's, so a carry relying on it would give the
// first line the previous rate.
TEST_F(CopiesTest, ACarryReadsEachItemAfreshOnceForItsLinesInARow)
{
    seed(M1, QStringLiteral("isk"), 1, 56, {});
    openIssue(1);
    const QString issue = current("dokbroj1");
    // Another workstation changes the items' VAT tariff between two carries;
    // A1 is current before each (the second carry's too, as its last line).
    for (const char* ddvt : {"5", "1"}) {
        SCOPED_TRACE(ddvt);
        // The item is made current first and the table changed after, which leaves the loaded A1
        // out of date: with tariff 1 in the first round and 5 in the second.
        goods.postaviPart(QStringLiteral("A1"));
        db().exec(QStringLiteral("update parts set ddvt=%1").arg(QLatin1String(ddvt)));
        std::vector<Dm1Sales::CarriedLine> lines(4);
        for (Dm1Sales::CarriedLine& l : lines) {
            l.itemno = QStringLiteral("A1");
            l.kol0 = core::Currency::fromUnits(1);
        }
        // Makes the sequence A1, B2, A1, A1: a return to an item after another one, and then the
        // same item twice running.
        lines[1].itemno = QStringLiteral("B2");
        ASSERT_EQ(sales.carryLines(lines, Dm1Sales::Carry::Paste), 4);
    }
    // Tariff 5 gives 5 % on the first four lines and tariff 1 gives 18 % on the last four, for
    // both items, since the update covers all of parts. The cast drops the decimals from the text.
    EXPECT_EQ(rows("select itemno, cast(ddvp as signed) from dok2 where dokbroj1=? order by iddok2", {issue}),
              (QStringList{"A1|5", "B2|5", "A1|5", "A1|5", "A1|18", "B2|18", "A1|18", "A1|18"}));
}

TEST_F(CopiesTest, ReceiptLinesTakeTheWarehousePriceAndQuantity)
{
    kinds(M1, {"prd"});
    struct Case {
        const char* name;
        bool priced;
        const char* percent;
        QString cena_m1, cena01;
    };
    // The receipt line has cena01 80, cena1 100 and cena_m1 70. Without the box, cena_m1 stays 70
    // and the price is 100 / 1.18 = 84.7458. With it, cena_m1 becomes the receipt's 80 and the
    // price is 100 raised by 25 %, so 125. The percentage is filled in both times, to show that it
    // counts only with the box ticked.
    const Case cases[] = {
        // the line's own price rules stay: the item's price of group 0, 100 with 18 % VAT
        {"without Цен", false, "25", QStringLiteral("70"), QStringLiteral("84.7458")},
        {"with Цен 25 %", true, "25", QStringLiteral("80"), QStringLiteral("125")},
    };
    // Seeded once, outside the loop: the cases delete only isk documents, so both read the same
    // receipt.
    seed(M1, QStringLiteral("prd"), 1, 57, {{"A1", "4", "80", "", "100", "70"}});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        db().exec(QStringLiteral("delete from dok1 where dok='isk'"));
        db().exec(QStringLiteral("delete from dok2 where dok='isk'"));
        seed(M1, QStringLiteral("isk"), 1, 56, {});
        // The datasets still hold the issue of the previous case; closed here, they are read anew
        // when the chain is opened below.
        for (data::Query* q : {&goods.Qizlez2, &goods.Qizlez1, &goods.QList_iz})
            q->close();
        // The workstation's row decides which warehouse and kind the incoming side shows, so it is
        // written before openQcomp() reads it.
        db().exec(data::Sql("update comp set mag_vl=?, dok_vl='prd' where comp_id='ws1'", {M1}));
        shell.openQcomp(QStringLiteral("ws1"), QStringLiteral("1"));
        activate();
        // Reopened from the outside in, warehouse, kind, list, document, lines, since each one
        // depends on the row chosen in the one before. They are closed first even when open, so
        // that nothing from the earlier settings remains.
        for (data::Query* q : {&goods.QMag_vl, &goods.Qdok_vl, &goods.QList_vl, &goods.Qvlez1, &goods.Qvlez2}) {
            q->close();
            q->open();
        }
        // The outgoing chain as the tab keeps it, beside the receipt.
        for (data::Query* q : {&goods.Qmag_iz, &goods.Qdok_iz, &goods.QList_iz, &goods.Qizlez1, &goods.Qizlez2})
            if (!q->isActive())
                q->open();
        ASSERT_TRUE(goods.QList_iz.locate(QStringLiteral("broj"), 1));
        for (data::Query* q : {&goods.Qizlez1, &goods.Qizlez2})
            if (!q->isActive())
                q->open();
        // Without this check an empty receipt would look like a button that copies nothing.
        ASSERT_EQ(goods.Qvlez2.rowCount(), 1);
        tab->CheckBox_cen->setChecked(c.priced);
        tab->Edit_cen->setText(QLatin1String(c.percent));

        tab->Button107Click();

        EXPECT_EQ(rows("select itemno, kol0, cena_m1, cena01 from dok2 where dok='isk'"),
                  QStringList{QStringLiteral("A1|4|%1|%2").arg(c.cena_m1, c.cena01)});
    }
}

TEST_F(CopiesTest, ReceiptColourRowsFollowForAClientKeepingColours)
{
    kinds(M1, {"prd"});
    db().exec(QStringLiteral("update clients set colorsize=1"));
    openClients();
    const QString receipt = seed(M1, QStringLiteral("prd"), 1, 57, {{"A1", "5", "80", "", "100", "70"}});
    // Two colour rows for the one receipt line: C1 with 2 and 1, C2 with 0 and 2. Together they
    // make 5, the line's quantity.
    db().exec(data::Sql("insert into sizeskol (iddok2, dokbroj1, citemno, vi, icolor, k1, k2) select iddok2, dokbroj1,"
                        " citemno, 1, c.icolor, c.k1, c.k2 from dok2"
                        " join (select 'C1' as icolor, 2 as k1, 1 as k2 union all select 'C2', 0, 2) c"
                        " where dokbroj1=?",
                        {receipt}));
    const QString issue = seed(M1, QStringLiteral("isk"), 1, 56, {});
    db().exec(data::Sql("update comp set mag_vl=?, dok_vl='prd' where comp_id='ws1'", {M1}));
    openIssue(1);
    for (data::Query* q : {&goods.QMag_vl, &goods.Qdok_vl, &goods.QList_vl, &goods.Qvlez1, &goods.Qvlez2})
        if (!q->isActive())
            q->open();
    ASSERT_EQ(goods.Qvlez2.rowCount(), 1);

    tab->Button107Click();

    // Joined through iddok2, so the rows are found only if they hang on the issue's new line and
    // not on the receipt's. The sizes stay the same, while vi turns from 1 to -1.
    EXPECT_EQ(rows("select s.vi, s.icolor, s.k1, s.k2 from sizeskol s join dok2 a on (a.iddok2=s.iddok2)"
                   " where a.dokbroj1=? order by s.icolor",
                   {issue}),
              (QStringList{QStringLiteral("-1|C1|2|1"), QStringLiteral("-1|C2|0|2")}));
}

TEST_F(CopiesTest, BackupCopyIsPastedOnceOnTheLiveServerWithItsPrices)
{
    const QString source = seed(M1, QStringLiteral("isk"), 1, 56, {{"A1", "2", "100"}, {"B2", "3", "40.5"}});
    const QString target = seed(M1, QStringLiteral("isk"), 2, 57, {});
    // The shell asks through the lambda each time, so changing this variable moves the running
    // test from the backup to the live server.
    bool live = false;
    shell.liveServer = [&live] { return live; };
    openIssue(1);
    tab->Copy2Click();
    // Off the live server no document key is remembered, so the later paste has to rely on the
    // lines read at the time of the copy.
    EXPECT_TRUE(vi->kopidokbroj1.isEmpty());

    // On the live server the source may differ: the copy is what was read.
    live = true;
    db().exec(data::Sql("update dok2 set cena01=1 where dokbroj1=?", {source}));
    openIssue(2);
    tab->menu_i1Popup();
    EXPECT_TRUE(tab->Paste2->isEnabled());
    tab->Paste2Click();

    // The price is still 100, not the 1 just written to the source. The amounts are those of
    // seed(), for example 40.5 x 1.18 = 47.79 and 3 x 47.79 = 143.37, but cena0 arrives as 0 and
    // not as 150.
    EXPECT_EQ(rows("select itemno, kol0, cena0, cena01, iznos01, cena02, iznos02 from dok2 where dokbroj1=? order by iddok2",
                   {target}),
              (QStringList{QStringLiteral("A1|2|0|100|200|118|236"), QStringLiteral("B2|3|0|40.5|121.5|47.79|143.37")}));
    tab->menu_i1Popup();
    EXPECT_FALSE(tab->Paste2->isEnabled());
    // Calls the handler directly, past the disabled menu item: the copy is used up, so the target
    // stays at two lines.
    tab->Paste2Click();
    EXPECT_EQ(lineCount(target), 2);
}

TEST_F(CopiesTest, LiveCopyPastesAgainAndAPostedDocumentTakesNothing)
{
    const QString source = seed(M1, QStringLiteral("isk"), 1, 56, {{"A1", "2", "100"}, {"B2", "3", "40.5"}});
    const QString target = seed(M1, QStringLiteral("isk"), 2, 57, {{"B2", "1", "10"}});
    const QString posted = seed(M1, QStringLiteral("isk"), 3, 57, {{"B2", "1", "10"}}, QStringLiteral("nalog='05-001'"));
    openIssue(1);
    tab->Copy2Click();
    openIssue(2);
    tab->Paste2Click();
    tab->Paste2Click();
    // One line of its own and two pastes of two lines each. Unlike the copy from the backup, this
    // one isn't used up by the first paste.
    EXPECT_EQ(lineCount(target), 5);

    // A document with a voucher refuses the whole paste: nothing of it is stored.
    const QStringList before = document(posted);
    openIssue(3);
    // The guard turns the refusal into a message, which the test then reads from the dialogs.
    ui::guard([this] { tab->Paste2Click(); });
    ASSERT_FALSE(dialogs().messages().isEmpty());
    EXPECT_EQ(dialogs().messages().last(), QStringLiteral("Има книговодствен налог"));
    EXPECT_EQ(document(posted), before);
    // The open dataset is checked as well as the table: a refused line must not linger on the
    // screen.
    EXPECT_EQ(goods.Qizlez2.rowCount(), 1);
}

TEST_F(CopiesTest, APasteTheStockRefusesStoresNoLineOfIt)
{
    // A warehouse that refuses short stock writes each line at once: the
    // first line is stored inside the paste's transaction, the second is
    // refused, and the first goes with it.
    kinds(M1, {"prd"});
    db().exec(data::Sql("update mag set kontrola2=1 where mag=?", {M1}));
    seed(M1, QStringLiteral("prd"), 1, 57, {{"A1", "10", "5"}});
    db().exec(QStringLiteral("update dok2 set kol_vl=kol0 where dok='prd'"));
    // Stock exists for A1 only: 10 pieces against the 2 pasted. B2 has no row here, so its 3
    // pieces are what stops the paste.
    db().exec(data::Sql("insert into zaliha (knig, client, godina, kcg, mag, itemno, kcgmi, kolicina)"
                        " values (?,?,?,?,?,'A1',?,10)",
                        {Knig, Client, Godina, kcg(), M1, kcg() + QStringLiteral("#M1#A1")}));
    const QString source = seed(M1, QStringLiteral("isk"), 1, 56, {{"A1", "2", "100"}, {"B2", "3", "40.5"}});
    const QString target = seed(M1, QStringLiteral("isk"), 2, 56, {});
    goods.Qmag_iz.close();   // the warehouse's options read afresh
    openIssue(1);
    tab->Copy2Click();
    openIssue(2);
    ui::guard([this] { tab->Paste2Click(); });

    ASSERT_FALSE(dialogs().messages().isEmpty());
    EXPECT_EQ(dialogs().messages().last(), QStringLiteral("Немате количина на залиха за B2"));
    // Nought and not one: A1 had passed the stock check before B2 was refused.
    EXPECT_EQ(lineCount(target), 0);
    EXPECT_EQ(goods.Qizlez2.rowCount(), 0);
    EXPECT_EQ(lineCount(source), 2);
}

TEST_F(CopiesTest, SelectedLinesAreDeletedOnlyWithThePermission)
{
    const QString key =
        seed(M1, QStringLiteral("isk"), 1, 56, {{"A1", "1", "10"}, {"B2", "2", "20"}, {"A1", "3", "30"}, {"B2", "4", "40"}});
    openIssue(1);
    // The lines are selected while the permission is on, and it is withdrawn before the delete.
    // The delete must therefore go by the permission at the moment of the click.
    shell.setWholeDocument(true);
    tab->DBGrid10->selectAllRows();
    shell.setWholeDocument(false);
    // Rows count from 0, so this is the second line, with quantity 2. It alone goes, and 1, 3 and
    // 4 remain.
    goods.Qizlez2.setCurrentRow(1);
    tab->N20Click();
    EXPECT_EQ(rows("select kol0 from dok2 where dokbroj1=? order by iddok2", {key}),
              (QStringList{QStringLiteral("1"), QStringLiteral("3"), QStringLiteral("4")}));

    tab->N18Click();   // switches the permission on and selects every line
    EXPECT_TRUE(shell.wholeDocument());
    EXPECT_TRUE(tab->N22->isChecked());
    tab->N20Click();
    EXPECT_EQ(lineCount(key), 0);
    shell.setWholeDocument(false);
}

TEST_F(CopiesTest, BuyerInvoicesArePrintedAsPdfUntilCancelled)
{
    // The reports object is a global pointer that the test creates for the printing and deletes at
    // its end, setting the pointer back to null.
    ledger::f_reps = new ledger::Tf_reps;
    // The buyer is told by zbirno, stored in the encoding of mb_en2. The second name contains the
    // first, so a search for part of the name would also print invoice 5.
    db().exec(data::Sql("update firmi set zbirno=? where firma=56", {core::mb_en2(QStringLiteral("Купувач"))}));
    db().exec(data::Sql("update firmi set zbirno=? where firma=57", {core::mb_en2(QStringLiteral("Друг купувач"))}));
    // Three invoices of the buyer, numbered 00001-25M to 00003-25M; the PDF names checked below
    // are built from the same numbers.
    for (int broj : {1, 2, 3})
        seed(M1, QStringLiteral("isk"), broj, 56, {{"A1", "1", "10"}},
             QStringLiteral("nfakt=%1, faktura='0000%1-25M'").arg(broj));
    seed(M1, QStringLiteral("isk"), 4, 56, {{"A1", "1", "10"}});   // no invoice
    seed(M1, QStringLiteral("isk"), 5, 57, {{"A1", "1", "10"}}, QStringLiteral("nfakt=5, faktura='00005-25M'"));
    const QDir temp(core::paths::tempDir());
    auto pdf = [&temp](int n) { return temp.filePath(QStringLiteral("Faktura 0000%1-25M.pdf").arg(n)); };
    // Files left by an earlier run would satisfy the checks for existence, and those of the first
    // pass would spoil the check after the cancel. Hence the cleaning before, between and after.
    auto clean = [&] {
        for (int n = 1; n <= 5; ++n)
            QFile::remove(pdf(n));
    };
    clean();
    openIssue(1);

    tab->PDF1Click();
    EXPECT_TRUE(QFile::exists(pdf(1)) && QFile::exists(pdf(2)) && QFile::exists(pdf(3)));
    EXPECT_FALSE(QFile::exists(pdf(5)));   // "Друг купувач" contains the name but is another buyer
    EXPECT_TRUE(tab->DBGrid54->isHidden());
    clean();

    // A cancel after the first invoice stops before the next one.
    openIssue(1);
    // The status bar's message serves as the moment to cancel, since the click returns only when
    // the printing is over. Empty messages are the bar being cleared and are passed over, and so
    // is a message that comes while no progress box exists.
    auto cancel = QObject::connect(vi->StatusBar1, &QStatusBar::messageChanged, vi.get(), [this](const QString& m) {
        if (m.isEmpty())
            return;
        if (auto* box = vi->findChild<QProgressDialog*>(QStringLiteral("Progress")))
            box->cancel();
    });
    tab->PDF1Click();
    QObject::disconnect(cancel);
    // The invoice in hand when the cancel came is still finished; the second one is never begun.
    EXPECT_TRUE(QFile::exists(pdf(1)));
    EXPECT_FALSE(QFile::exists(pdf(2)));
    clean();
    delete ledger::f_reps;
    ledger::f_reps = nullptr;
}

} // namespace
} // namespace kovra::sales::testing
