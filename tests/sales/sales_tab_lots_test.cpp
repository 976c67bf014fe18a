// Lots and serial numbers of issue lines on the real server: a quantity
// distributed over the lots oldest first, a line split over them, the lot
// choice, and the serial rows of a line (their key, the count against the
// issued quantity, directions, stock warnings, the pick, the write cadence
// under the header's lock and the repair of directions).

#include "core/errors.h"
#include "goods/dm1_goods.h"
#include "outgoing_fixture.h"
#include "sales/issuelines.h"
#include "sales_lines_fixture.h"

namespace kovra::sales::testing {
namespace {

using core::Currency;

// These texts are compared whole with what the serial grid tells the user. The first goes with a
// post that is turned away; the other two are warnings, and the row they concern is kept.
const QString kTooManySerials = QStringLiteral("Бројот на сериски броеви ја надминува излезната количина");
const QString kSerialNotInStock = QStringLiteral("Овој сериски број не е на залиха");
const QString kSerialUnknown = QStringLiteral("Овој сериски број не е внесен или нема на залиха");

// The strings go unchanged into the seeded receipt line. `kol` fills both kol0 and kol_vl, so the
// quantity written on the receipt equals the quantity it brings in; `cena` fills cena_m1, by which
// the tests tell which lot a line took its price from.
struct Lot {
    const char* lot;
    const char* kol;
    const char* cena;
    const char* data;   // the receipt's date: the older lot comes first
};

// Adds lots to the issue-line fixture. A test seeds its lots, opens the issue, posts a line and
// then calls refreshLineLots(), so that the lot list belongs to the line just posted before it is
// distributed or picked from.
class IssueLotsTest : public IssueLinesTest {
protected:
    void SetUp() override
    {
        IssueLinesTest::SetUp();
        // An update changes existing rows only, so it follows the base SetUp; it also has to come
        // before a test opens its issue.
        db().exec(QStringLiteral("update mag set f_lot=1 where mag='M1'"));
    }
    void TearDown() override
    {
        sales.QizlezSB.close();
        goods.lots.Mlot_vi.close();
        IssueLinesTest::TearDown();
    }
    // A receipt of item A1 per lot, each on its own date.
    void lots(std::initializer_list<Lot> list)
    {
        // Incremented before use, so the first receipt is number 101. Every call starts again from
        // there: pass all lots of a test in one list, since a second call would repeat the
        // document numbers.
        int broj = 100;
        for (const Lot& l : list)
            seed("prd", ++broj, QStringLiteral("data='%1'").arg(QLatin1String(l.data)),
                 {{{"itemno", "A1"}, {"citemno", "1#1#A1"}, {"lot", l.lot}, {"ec", "E-"}, {"kol0", l.kol},
                   {"kol_vl", l.kol}, {"cena_m1", l.cena}}});
    }
    // The issue's lines as written, one text per line: the lot, then the
    // amounts `columns` without trailing zeros.
    QStringList written(const char* columns)
    {
        // Reads the server's rows and not the grid's, so a line still waiting in the dataset does
        // not show here. Sorting by iddok2 keeps the result stable, and a line without a lot
        // yields an empty first cell, hence a text that starts with a space.
        QStringList out;
        auto rs = db().query(QStringLiteral("select lot, %1 from dok2 where dok='isk' order by iddok2")
                                 .arg(QLatin1String(columns)));
        while (rs.next()) {
            QStringList cells{rs.text(0)};
            for (int i = 1; i < rs.columnCount(); ++i)
                cells << quantityText(rs.amount(i));
            out << cells.join(u' ');
        }
        return out;
    }
};

TEST_F(IssueLotsTest, QuantityGoesOverTheLotsOldestFirst)
{
    // The newer L2 is seeded first on purpose: an order by seeding would put it in front, so the
    // L1-first result below has to come from the receipts' dates. Together the lots hold 5 + 10 =
    // 15.
    lots({{"L2", "10", "45", "2025-02-10"}, {"L1", "5", "40", "2025-01-10"}});
    openIssue(QStringLiteral("isk"));
    newLine({{"itemno", "A1"}});
    goods.Qizlez2.post();
    sales.refreshLineLots();

    // One piece more than the 15 there are. The request is refused as a whole, `available` tells
    // how much could have been spread, and the line is not split.
    const Dm1Sales::LotDistribution tooMuch = sales.distributeLots(Currency::fromUnits(16));
    EXPECT_EQ(tooMuch.result, Dm1Sales::LotDistribution::TooMuch);
    EXPECT_EQ(tooMuch.available, Currency::fromUnits(15));
    EXPECT_EQ(goods.Qizlez2.rowCount(), 1);

    // 12 pieces empty L1 with 5 and take the other 7 out of the 10 in L2. Each resulting line
    // carries the cena_m1 of its own lot.
    EXPECT_EQ(sales.distributeLots(Currency::fromUnits(12)).result, Dm1Sales::LotDistribution::Written);
    EXPECT_EQ(written("kol0, cena_m1"), (QStringList{QStringLiteral("L1 5 40"), QStringLiteral("L2 7 45")}));
    // The two lines share one pair of cena01 and cena02 although their cena_m1 differs. A count
    // over distinct pairs skips rows with a null in either column, so the 1 also proves that the
    // pair is filled.
    EXPECT_EQ(count("select count(distinct cena01, cena02) from dok2 where dok='isk'"), 1);
    // Whatever stop2 held while the lines were written, it must be back at 0 when the call
    // returns.
    EXPECT_EQ(goods.lots.stop2, 0);
}

TEST_F(IssueLotsTest, LineWithoutLotIsSplitKeepingItsPrices)
{
    lots({{"L1", "5", "40", "2025-01-10"}, {"L2", "2", "45", "2025-02-10"}});
    openIssue(QStringLiteral("isk"));
    newLine({{"itemno", "A1"}});
    type("cena02", QStringLiteral("236"));
    type("kol0", QStringLiteral("8"));
    goods.Qizlez2.post();
    // Taken from the posted line instead of being written as a number, so the expected texts hold
    // for whatever net price was worked out from 236.
    const QString net = amount("cena01");
    sales.refreshLineLots();

    // A zero argument means the line's own quantity, here 8. The lots hold 5 + 2 = 7, and unlike a
    // quantity given by the caller the excess is not refused: the last piece stays on a line
    // without a lot. The amounts follow the unit price: 5 x 236 = 1180, 2 x 236 = 472, 1 x 236 =
    // 236.
    EXPECT_EQ(sales.distributeLots(Currency()).result, Dm1Sales::LotDistribution::Written);
    EXPECT_EQ(written("kol0, cena01, cena02, iznos02"),
              (QStringList{QStringLiteral("L1 5 %1 236 1180").arg(net), QStringLiteral("L2 2 %1 236 472").arg(net),
                           QStringLiteral(" 1 %1 236 236").arg(net)}));
    // mid(0, 2) drops the third line: it has no lot to take a cena_m1 from, and the test does not
    // fix what it holds.
    EXPECT_EQ(written("cena_m1").mid(0, 2), (QStringList{QStringLiteral("L1 40"), QStringLiteral("L2 45")}));
}

TEST_F(IssueLotsTest, LineWithALotIsNotSplit)
{
    lots({{"L1", "5", "40", "2025-01-10"}, {"L2", "2", "45", "2025-02-10"}});
    openIssue(QStringLiteral("isk"));
    newLine({{"itemno", "A1"}, {"lot", "L2"}});
    type("kol0", QStringLiteral("8"));
    goods.Qizlez2.post();
    // written() reads the server, and the distribution below is expected to write nothing, so the
    // line is applied by hand first.
    sales.applyIssueLines();
    sales.refreshLineLots();

    // A lot already on the line rules out the split, even though L2 received 2 pieces and the line
    // asks for 8. The line keeps its full quantity and the price 45 of L2.
    EXPECT_EQ(sales.distributeLots(Currency()).result, Dm1Sales::LotDistribution::Nothing);
    EXPECT_EQ(written("kol0, cena_m1"), QStringList{QStringLiteral("L2 8 45")});
    EXPECT_EQ(goods.Qizlez2.rowCount(), 1);
}

TEST_F(IssueLotsTest, ChosenLotBringsItsPrice)
{
    lots({{"L1", "5", "40", "2025-01-10"}, {"L2", "2", "45", "2025-02-10"}});
    openIssue(QStringLiteral("isk"));
    newLine({{"itemno", "A1"}});
    type("kol0", QStringLiteral("2"));
    goods.Qizlez2.post();
    sales.refreshLineLots();
    // takeLot() works from the current row of the lot list. The test moves to the newer lot, so
    // price 45 cannot come from simply taking the oldest one, which costs 40.
    ASSERT_TRUE(goods.lots.Mlot_vi.locate(QStringLiteral("lot"), QStringLiteral("L2")));

    sales.takeLot();
    EXPECT_EQ(written("kol0, cena_m1"), QStringList{QStringLiteral("L2 2 45")});
}

// Serial rows live in QizlezSB under the current line of Qizlez2. The tests need a posted line
// first, then type rows through serial() or take them from stock; rows may stay pending in the
// dataset until applyIssueSerials() or another trigger writes them, which is why some checks read
// the grid and others the server.
class IssueSerialsTest : public IssueLinesTest {
protected:
    void SetUp() override
    {
        IssueLinesTest::SetUp();
        // KB is the item with sbkol=1. The tests use it where one serial row stands for several
        // pieces, such as the 3 pieces of R-7, and for the long runs of numbers.
        db().exec(data::Sql("insert into parts (knig, grupap, itemno, citemno, opis_item, ddvt, sbkol)"
                            " values (?,1,'KB',?,'Кабел',1,1)",
                            {Knig, QStringLiteral("1#1#KB")}));
        clientOption("ima_sb", 1);
    }
    void TearDown() override
    {
        sales.QizlezSB.close();
        goods.Mvi_sb.close();
        IssueLinesTest::TearDown();
    }
    // A saved line of `itemno` issuing `kol0`, ready for serial numbers.
    void serialLine(const char* itemno, const char* kol0)
    {
        newLine({{"itemno", itemno}});
        type("kol0", QString::fromLatin1(kol0));
        goods.Qizlez2.post();
        // An ASSERT inside a helper leaves only the helper, so a line that is not ready marks the
        // test as failed but the caller still runs on.
        ASSERT_TRUE(sales.issueLineReadyForSerials());
    }
    // A number typed into the serial grid; whether it was taken.
    bool serial(const QString& sbroj, int koliz = 1)
    {
        // The values go in through setValueFromControl, the way a grid cell hands them over. A
        // refusal shows in lastOperationAborted() after the append or after the post, and false
        // covers both; a mere warning still returns true.
        data::Dataset& sb = sales.QizlezSB;
        sb.append();
        if (sb.lastOperationAborted())
            return false;
        sb.fieldByName(QStringLiteral("sbroj"))->setValueFromControl(sbroj);
        sb.fieldByName(QStringLiteral("koliz"))->setValueFromControl(koliz);
        sb.post();
        return !sb.lastOperationAborted();
    }
    // Serial number `sbroj` received into M1 (`kolvl` pieces) and issued
    // `issued` times by an earlier document.
    void serialStock(const char* itemno, const char* sbroj, int kolvl, int issued = 0)
    {
        // Static, so the numbers go on rising over all calls and two serial numbers seeded in one
        // test get different documents.
        static int broj = 200;
        // Pass 0 makes the receipt and each later pass one issue, so issued = 2 gives three
        // documents: one row with sbv=1 and two rows with sbi=1.
        for (int i = 0; i <= issued; ++i) {
            const bool receipt = i == 0;
            const QString dok = receipt ? QStringLiteral("prd") : QStringLiteral("isk");
            seed(receipt ? "prd" : "isk", ++broj, QStringLiteral("data='2025-02-01'"),
                 {{{"itemno", itemno}, {"kol0", "1"}, {receipt ? "kol_vl" : "kol_iz", "1"}}});
            const QString key = goods::dokbroj1(kcg(), M1, dok, broj);
            // Selecting from dok2 ties the serial row to the line just seeded, whose iddok2 the
            // server gave. It relies on the document having one line; with more, each would get a
            // row.
            db().exec(data::Sql("insert into sbroevi (dokbroj1, iddok2, sbroj, csbroj, sbv, sbi, kolvl, koliz)"
                                " select dokbroj1, iddok2, ?, ?, ?, ?, ?, 0 from dok2 where dokbroj1=?",
                                {QLatin1String(sbroj), QStringLiteral("1#1#") + QLatin1String(sbroj), receipt ? 1 : 0,
                                 receipt ? 0 : 1, receipt ? kolvl : 0, key}));
        }
    }
    QString rowText(const char* name) { return sales.QizlezSB.fieldByName(QLatin1String(name))->asString(); }
};

TEST_F(IssueSerialsTest, NumberIsKeptAsItsLatinKey)
{
    openIssue(QStringLiteral("isk"));
    serialLine("A1", "2");
    // The typed text loses its trailing space, is put into Latin letters and upper case, and
    // csbroj is the same text behind the prefix 1#1#. The server query further down finds it in
    // that form.
    ASSERT_TRUE(serial(QStringLiteral("жито 12 ")));
    EXPECT_EQ(rowText("sbroj"), QStringLiteral("ZITO 12"));
    EXPECT_EQ(rowText("csbroj"), QStringLiteral("1#1#ZITO 12"));
    EXPECT_EQ(rowText("sbi"), QStringLiteral("1"));
    sales.applyIssueSerials();
    EXPECT_EQ(count("select count(*) from sbroevi where (sbroj='ZITO 12') and (sbi=1) and (sbv=0)"), 1);
}

TEST_F(IssueSerialsTest, NumbersStopAtTheIssuedQuantity)
{
    openIssue(QStringLiteral("isk"));
    serialLine("A1", "2");
    EXPECT_TRUE(serial(QStringLiteral("S1")));
    EXPECT_TRUE(serial(QStringLiteral("S2")));
    // Cleared here so that the message checked below can only belong to the third number.
    ui->dialogs().clearShown();
    // Two pieces allow two numbers. The third is refused before it counts, so kol_sb, nsb and the
    // number of rows all stay at 2.
    EXPECT_FALSE(serial(QStringLiteral("S3")));
    EXPECT_EQ(messages(), QStringList{kTooManySerials});
    EXPECT_EQ(line("kol_sb")->asInteger(), 2);
    EXPECT_EQ(line("nsb")->asInteger(), 2);
    EXPECT_EQ(sales.QizlezSB.rowCount(), 2);
}

TEST_F(IssueSerialsTest, ReturnLineGetsTheOutDirectionMinusOne)
{
    openIssue(QStringLiteral("isk"));
    serialLine("A1", "-1");
    // The number is accepted although the quantity is below zero, so the limit on numbers must not
    // compare 1 with -1 directly. The sign moves into sbi, while sbv stays 0.
    ASSERT_TRUE(serial(QStringLiteral("R1")));
    EXPECT_EQ(rowText("sbi"), QStringLiteral("-1"));
    EXPECT_EQ(rowText("sbv"), QStringLiteral("0"));
}

TEST_F(IssueSerialsTest, TypedNumberIsCheckedAgainstTheSerialStock)
{
    serialStock("A1", "IN1", 1);
    // One receipt against two issues leaves OUT2 known but not in stock, which is a different
    // warning from the one for NEW3, a number that was not seeded at all.
    serialStock("A1", "OUT2", 1, 2);   // issued more often than received
    struct Case {
        const char* sbroj;
        const char* kol0;
        bool notestsb;
        QStringList shown;
    };
    const Case cases[] = {
        {"IN1", "1", false, {}},
        {"OUT2", "1", false, {kSerialNotInStock}},
        {"NEW3", "1", false, {kSerialUnknown}},
        {"NEW3", "1", true, {}},
        {"NEW3", "-1", false, {}},   // a return is not checked
    };
    openIssue(QStringLiteral("isk"));
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 %2 %3").arg(QLatin1String(c.sbroj), QLatin1String(c.kol0)).arg(c.notestsb).toStdString());
        serialLine("A1", c.kol0);
        // Read again for each case, after its line has become the current one. notestsb is set
        // each time too, since the value of the previous case would otherwise carry over.
        sales.refreshSerialStock(false);
        sales.notestsb = c.notestsb;
        ui->dialogs().clearShown();
        EXPECT_TRUE(serial(QLatin1String(c.sbroj)));   // kept whatever the warning
        EXPECT_EQ(messages(), c.shown);
    }
}

TEST_F(IssueSerialsTest, FoundOrPickedNumberIsAddedOnceWithItsStock)
{
    serialStock("KB", "R-7", 3);
    serialStock("KB", "R-8", 2);
    openIssue(QStringLiteral("isk"));
    serialLine("KB", "5");
    // Taken twice, added once. The row takes over all 3 pieces received, so R-7 leaves the stock
    // list; the filter sbi=1 keeps the seeded receipt row out of the counts.
    sales.takeFoundSerial(QStringLiteral("R-7"));
    sales.takeFoundSerial(QStringLiteral("R-7"));
    EXPECT_EQ(count("select count(*) from sbroevi where (sbroj='R-7') and (sbi=1)"), 1);
    EXPECT_EQ(count("select koliz from sbroevi where (sbroj='R-7') and (sbi=1)"), 3);

    // The stock list holds what is still in stock: R-7 is all issued.
    EXPECT_FALSE(goods.Mvi_sb.locate(QStringLiteral("sbroj"), QStringLiteral("R-7")));
    ASSERT_TRUE(goods.Mvi_sb.locate(QStringLiteral("sbroj"), QStringLiteral("R-8")));
    sales.takeStockSerial();
    EXPECT_EQ(count("select koliz from sbroevi where (sbroj='R-8') and (sbi=1)"), 2);
    // kol_sb adds up pieces, 3 + 2 = 5, which fills the line exactly, while the grid holds just
    // two rows.
    EXPECT_EQ(line("kol_sb")->asInteger(), 5);
    EXPECT_EQ(sales.QizlezSB.rowCount(), 2);
}

TEST_F(IssueSerialsTest, RowsAreWrittenEvery26thPostOrEachPostUnderFl12)
{
    openIssue(QStringLiteral("isk"));
    // 100 pieces leave room for every number typed here, so the quantity limit does not interfere
    // with the cadence.
    serialLine("KB", "100");
    for (int i = 1; i <= 25; ++i)
        ASSERT_TRUE(serial(QStringLiteral("B%1").arg(i)));
    // The first 25 posts stay in the dataset. The 26th writes the whole batch, itself included, so
    // the server jumps from 0 to 26.
    EXPECT_EQ(count("select count(*) from sbroevi"), 0);
    ASSERT_TRUE(serial(QStringLiteral("B26")));
    EXPECT_EQ(count("select count(*) from sbroevi"), 26);

    // The option takes effect in the middle of the run: B27 reaches the server at once instead of
    // waiting for another batch.
    clientOption("fl12", 1);
    ASSERT_TRUE(serial(QStringLiteral("B27")));
    EXPECT_EQ(count("select count(*) from sbroevi"), 27);
}

TEST_F(IssueSerialsTest, RowsFollowTheCurrentLineAndAreWrittenWhenItMoves)
{
    openIssue(QStringLiteral("isk"));
    serialLine("A1", "1");
    ASSERT_TRUE(serial(QStringLiteral("F1")));
    // Kept now, because the next call makes another line current and line() would then read that
    // one.
    const qint64 first = line("iddok2")->asLargeInt();
    serialLine("A1", "1");   // the rows follow the new line: none yet
    EXPECT_EQ(sales.QizlezSB.rowCount(), 0);
    // Nothing here called applyIssueSerials(): the move to the new line wrote F1. If it did not,
    // the row would be lost when the grid turns to the other line.
    EXPECT_EQ(count("select count(*) from sbroevi where sbroj='F1'"), 1);

    ASSERT_TRUE(goods.Qizlez2.locate(QStringLiteral("iddok2"), first));
    ASSERT_EQ(sales.QizlezSB.rowCount(), 1);
    EXPECT_EQ(rowText("sbroj"), QStringLiteral("F1"));
}

TEST_F(IssueSerialsTest, DeletedLineTakesItsRowsAlong)
{
    openIssue(QStringLiteral("isk"));
    serialLine("A1", "1");
    ASSERT_TRUE(serial(QStringLiteral("D1")));
    sales.applyIssueSerials();
    serialLine("A1", "1");
    ASSERT_TRUE(serial(QStringLiteral("D2")));
    sales.applyIssueSerials();
    ASSERT_EQ(count("select count(*) from sbroevi"), 2);

    // The second line is still current after serialLine(). Applying the deletion must take D2 with
    // it and leave D1, which hangs on the other line.
    goods.Qizlez2.remove();   // the second line, with D2
    sales.applyIssueLines();
    EXPECT_EQ(count("select count(*) from sbroevi where sbroj='D2'"), 0);
    EXPECT_EQ(count("select count(*) from sbroevi where sbroj='D1'"), 1);
}

TEST_F(IssueSerialsTest, IssuePostedMeanwhileRefusesTheRows)
{
    openIssue(QStringLiteral("isk"));
    serialLine("KB", "5");
    ASSERT_TRUE(serial(QStringLiteral("P1")));
    // Set straight on the server, so the dataset still shows an issue without a voucher. The write
    // has to look at the stored header to notice it.
    db().exec(QStringLiteral("update dok1 set nalog='10-0001' where dok='isk'"));
    EXPECT_THROW(sales.applyIssueSerials(), core::KovraError);
    // The refused row stays pending and can be written later: once nalog is empty again, the same
    // call puts P1 on the server without retyping.
    EXPECT_TRUE(sales.QizlezSB.updatesPending());
    EXPECT_EQ(count("select count(*) from sbroevi"), 0);

    db().exec(QStringLiteral("update dok1 set nalog='' where dok='isk'"));
    sales.applyIssueSerials();
    EXPECT_EQ(count("select count(*) from sbroevi"), 1);
}

TEST_F(IssueSerialsTest, RepairGivesDirectionsToRowsWithoutOne)
{
    openIssue(QStringLiteral("isk"));
    serialLine("A1", "2");
    ASSERT_TRUE(serial(QStringLiteral("D1")));
    ASSERT_TRUE(serial(QStringLiteral("D2")));
    sales.applyIssueSerials();
    // D1 now has 0 in both columns, the state the repair looks for. It gets sbi=1 back, matching
    // the line's positive quantity.
    db().exec(QStringLiteral("update sbroevi set sbv=0, sbi=0 where sbroj='D1'"));
    db().exec(QStringLiteral("update sbroevi set sbv=1 where sbroj='D2'"));   // has an out direction: left alone

    QStringList shown;
    // The callback hears the number of an issue with repaired rows, here issue 1, once.
    sales.repairIssueSerials([&shown](const QString& broj) { shown << broj; });
    EXPECT_EQ(shown, QStringList{QStringLiteral("1")});
    EXPECT_EQ(count("select count(*) from sbroevi where (sbroj='D1') and (sbv=0) and (sbi=1)"), 1);
    EXPECT_EQ(count("select count(*) from sbroevi where (sbroj='D2') and (sbv=1) and (sbi=1)"), 1);
}

// The two sub-tabs on the window: an issue of item A1 with one line of
// `kol0` pieces in M1, which keeps lots.
class LotsTabTest : public OutgoingTabTest {
protected:
    void SetUp() override
    {
        OutgoingTabTest::SetUp();
        db().exec(QStringLiteral("update mag set f_lot=1 where mag='M1'"));
        db().exec(data::Sql("insert into parts (knig, grupap, itemno, citemno, opis_item, ddvt) values (?,1,'A1',?,'Стол',1)",
                            {Knig, QStringLiteral("1#1#A1")}));
        shell.openQcomp(QStringLiteral("ws1"), QStringLiteral("1"));
        tab->CheckBox1->setChecked(true);   // "Може промени"
    }
    void TearDown() override
    {
        sales.QizlezSB.close();
        items.Qbaraj_sb.close();
        OutgoingTabTest::TearDown();
    }
    QString key(const char* dok, int broj) { return goods::dokbroj1(kcg(), M1, QLatin1String(dok), broj); }
    void document(const char* dok, int broj, const char* data, const char* lot, const char* kol0, const char* moves)
    {
        // Header and line are joined by the same dokbroj1. `moves` names the quantity column,
        // kol_vl for a receipt and kol_iz for an issue; a column name cannot be a bound value, so
        // it is put into the text, while the same `kol0` fills both quantities.
        db().exec(data::Sql("insert into dok1 (knig, client, godina, kcg, mag, dok, broj, dokbroj1, data)"
                            " values (?,?,?,?,?,?,?,?,?)",
                            {Knig, Client, Godina, kcg(), M1, QLatin1String(dok), broj, key(dok, broj), QLatin1String(data)}));
        db().exec(data::Sql(QStringLiteral("insert into dok2 (dokbroj1, knig, client, godina, mag, dok, itemno, citemno,"
                                           " lot, kol0, %1, cena_m1) values (?,?,?,?,?,?,'A1','1#1#A1',?,?,?,40)")
                                .arg(QLatin1String(moves)),
                            {key(dok, broj), Knig, Client, Godina, M1, QLatin1String(dok), QLatin1String(lot),
                             QLatin1String(kol0), QLatin1String(kol0)}));
    }
    // Lots of 5 (older) and 10, and the issue on the tab.
    void openIssue(const char* kol0)
    {
        document("prd", 101, "2025-01-10", "L1", "5", "kol_vl");
        document("prd", 102, "2025-02-10", "L2", "10", "kol_vl");
        document("isk", 1, "2025-03-10", "", kol0, "kol_iz");
        // The documents were inserted behind the dataset's back, so the list is closed and opened
        // to read them. The issue must be current in it before the line count and the lot list
        // mean anything.
        goods.QList_iz.close();
        goods.QList_iz.open();
        ASSERT_TRUE(goods.QList_iz.locate(QStringLiteral("broj"), 1));
        for (data::Query* q : {&goods.Qizlez1, &goods.Qizlez2})
            if (!q->isActive())
                q->open();
        ASSERT_EQ(goods.Qizlez2.rowCount(), 1);
        sales.refreshLineLots();
    }
};

TEST_F(LotsTabTest, DistributionReadsTheQuantityBox)
{
    openIssue("0");
    struct Case {
        const char* typed;
        QStringList shown;
        int lines;
        int lotsLeft;   // the list refilled after the lines were written
    };
    // The cases share one issue and their order matters: the first two must leave the single line
    // as it is, and the last one changes it. 12 pieces take all 5 of L1 and 7 of L2, which gives
    // two lines and leaves one lot, L2 with 3.
    for (const Case& c : {Case{"16", {QStringLiteral("Може да се распределат 15")}, 1, 2},
                          Case{"дванаесет", {QStringLiteral("Распредели количина: внесете број")}, 1, 2},
                          Case{"12", {}, 2, 1}}) {
        SCOPED_TRACE(c.typed);
        dialogs().clearShown();
        tab->Edit18->setText(QString::fromUtf8(c.typed));
        tab->Button84Click();
        EXPECT_EQ(dialogs().messages(), c.shown);
        EXPECT_EQ(count("select count(*) from dok2 where dok='isk'"), c.lines);
        // Both stop2 counters must be back at 0 after a refusal as well as after a split.
        EXPECT_EQ(vi->stop2, 0);
        EXPECT_EQ(goods.lots.stop2, 0);
        EXPECT_EQ(goods.lots.Mlot_vi.rowCount(), c.lotsLeft);
    }
}

TEST_F(LotsTabTest, SearchShowsTheNumbersMovementsInFrontOfTheTab)
{
    openIssue("1");
    db().exec(data::Sql("insert into sbroevi (dokbroj1, iddok2, sbroj, csbroj, sbi, koliz)"
                        " select dokbroj1, iddok2, 'ZITO', '1#1#ZITO', 1, 1 from dok2 where dokbroj1=?",
                        {key("isk", 1)}));
    struct Case {
        const char* typed;
        bool shown;
    };
    // The miss goes first because a hit moves the grid into TabSheet3, and the miss expects it to
    // have another parent. The hit also shows that the typed text is turned into the stored form:
    // Cyrillic with a leading space finds ZITO.
    for (const Case& c : {Case{"нема", false}, Case{" жито", true}}) {
        SCOPED_TRACE(c.typed);
        dialogs().clearShown();
        vi->DBGrid59->hide();
        tab->Edit21->setText(QString::fromUtf8(c.typed));
        tab->Edit21Exit();
        EXPECT_EQ(dialogs().messages(), c.shown ? QStringList{} : QStringList{QStringLiteral("Nema izbor !")});
        // isVisibleTo() asks whether the grid would show if the page did, so the check does not
        // depend on a window being on screen.
        EXPECT_EQ(vi->DBGrid59->isVisibleTo(vi->TabSheet3), c.shown);
        EXPECT_EQ(vi->DBGrid59->parentWidget() == vi->TabSheet3, c.shown);
    }
}

} // namespace
} // namespace kovra::sales::testing
