// Rearranging and reusing the lines of the open voucher: empty lines put
// between others, moves, the order of entry, pasted lines, voucher copies,
// merging the lines of one account.

#include "ledger/journal/lineops.h"
#include "ledger/ledger_journal_fixture.h"
#include "support/qt_print.h"

namespace kovra::test {
namespace {

using core::Currency;

// Each test works on one open voucher, 0001, through the data module dm, changes its lines with
// ledger::LineOperations and then checks the rows in gkniga with plain SQL. What counts is
// therefore what was stored, not what the grid still shows.
class LineOpsTest : public JournalTest {
protected:
    void SetUp() override
    {
        JournalTest::SetUp();
        // gkpored is switched on before the voucher is opened, and the line numbers 10, 20, 30
        // that the tests expect belong to this setting.
        setOne(clients, "gkpored", 1);
        newVoucher("0001");
        // The key is read back from the opened header. The helpers below filter by it, so lines of
        // other vouchers that a test inserts stay out of their results.
        kcgpn = dm->Qgkniga2.fieldByName("kcgpn")->asString();
    }

    // Lines "A", "B", "C"... on account 4000, stored.
    void lines(int count)
    {
        // The debit amounts are 10, 20, 30, the same figures as the line numbers expected later.
        // order() reads red and not dolguva, so the two must not be confused when a test fails.
        for (int i = 0; i < count; ++i)
            line("4000", 10 * (i + 1), 0, QString(QChar(u'A' + i)));
        dm->applyLines();
        dm->Qgkniga.refresh();
    }

    // Stored lines in the grid's order: "opis:red".
    QStringList order()
    {
        QStringList rows;
        // idgkniga breaks ties between equal numbers, which gives restoreOrder a definite result
        // although it leaves every line at 0.
        auto rs = db().query(data::Sql("select opis, red from gkniga where kcgpn=? order by red, idgkniga", {kcgpn}));
        while (rs.next())
            rows << rs.text(0) + u':' + rs.text(1);
        return rows;
    }

    // Descriptions have to be distinct within the voucher, because only one id comes back. After
    // an insert that repeats a description the answer would be ambiguous.
    int idOf(const QString& opis)
    {
        return db().scalar(data::Sql("select idgkniga from gkniga where kcgpn=? and opis=?", {kcgpn, opis})).toInt();
    }

    // Writes straight to the table, past the dataset, so the caller has to refresh dm->Qgkniga
    // before using LineOperations.
    void setRed(const QString& opis, int red)
    {
        db().exec(data::Sql("update gkniga set red=? where kcgpn=? and opis=?", {red, kcgpn, opis}));
    }

    // insertAfter, insertBefore and merge take no line id and work from the dataset's current row,
    // so the row is chosen here first.
    void select(const QString& opis) { dm->Qgkniga.locate(QStringLiteral("opis"), opis); }

    QString kcgpn;
};

TEST_F(LineOpsTest, InsertedLinesTakeNumbersBetweenTheirNeighbours)
{
    struct Case {
        const char* name;
        bool after;
        QStringList expected;
    };
    // The new line takes over the selected line's description.
    const std::vector<Case> cases = {{"after the second", true, {"A:10", "B:20", "B:25", "C:30"}},
                                     {"before the second", false, {"A:10", "B:15", "B:20", "C:30"}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both cases share one voucher, so it is emptied and the dataset refreshed first.
        // Otherwise the second case would start with the four lines of the first.
        db().exec(data::Sql("delete from gkniga where kcgpn=?", {kcgpn}));
        dm->Qgkniga.refresh();
        lines(3);
        select("B");
        ledger::LineOperations ops(*dm);
        ASSERT_TRUE(c.after ? ops.insertAfter() : ops.insertBefore());
        EXPECT_EQ(order(), c.expected);
    }
}

TEST_F(LineOpsTest, MovesRenumberFirstAndMoveBlocks)
{
    lines(4);
    // The numbers 7, 13, 100, 101 keep the order A to D but not the steps of ten, so the first
    // move has something to renumber.
    setRed("A", 7);
    setRed("B", 13);
    setRed("C", 100);
    setRed("D", 101);
    dm->Qgkniga.refresh();
    ledger::LineOperations ops(*dm);
    // The first line up: only the renumbering happens.
    ASSERT_TRUE(ops.moveUp({idOf("A")}));
    EXPECT_EQ(order(), (QStringList{"A:10", "B:20", "C:30", "D:40"}));
    // A block of two moves up by one, as a block.
    ASSERT_TRUE(ops.moveUp({idOf("B"), idOf("C")}));
    // A had 10 and passes below the block to 30, while B and C each go up one step and keep their
    // own order.
    EXPECT_EQ(order(), (QStringList{"B:10", "C:20", "A:30", "D:40"}));
    // The block reaches the top: nothing moves.
    ASSERT_TRUE(ops.moveUp({idOf("B"), idOf("C")}));
    // A move that has nowhere to go still returns true; false is kept for a refusal, as in the
    // locked voucher below.
    EXPECT_EQ(order(), (QStringList{"B:10", "C:20", "A:30", "D:40"}));
    ASSERT_TRUE(ops.moveDown({idOf("B")}));
    EXPECT_EQ(order(), (QStringList{"C:10", "B:20", "A:30", "D:40"}));
    // Back to the order of entry.
    ASSERT_TRUE(ops.restoreOrder());
    // With every number back at 0 the lines sort by idgkniga alone, which undoes the moves above.
    EXPECT_EQ(order(), (QStringList{"A:0", "B:0", "C:0", "D:0"}));
}

TEST_F(LineOpsTest, NothingMovesInALockedVoucher)
{
    lines(2);
    // The lock is set outside dm, so the header must be refreshed before the operations can see
    // it. They then answer false and do not throw.
    other(QStringLiteral("update gkniga2 set zk=1"));
    dm->Qgkniga2.refresh();
    ledger::LineOperations ops(*dm);
    EXPECT_FALSE(ops.moveDown({idOf("A")}));
    EXPECT_FALSE(ops.merge());
    EXPECT_EQ(order(), (QStringList{"A:10", "B:20"}));
}

TEST_F(LineOpsTest, PastedLinesRoundAmountsKeepCurrencyAndSkipOtherClients)
{
    // Lines of another voucher of the client, and one of another client.
    db().exec(data::Sql(
        "insert into gkniga (knig,client,godina,kcg,kcgpn,nalog,konto,opis,dolguva,pobaruva,svaluta,kurs,doleur,red) "
        "values (1,1,2025,'1#1#2025','1#1#2025#10#10-0009','10-0009','4000','copy1',100.6,0,'EUR',61.5,12.3456,10),"
        "(1,1,2025,'1#1#2025','1#1#2025#10#10-0009','10-0009','4000','copy2',0,20.4,'EUR',0,0,20),"
        "(1,2,2025,'1#2#2025','1#2#2025#10#10-0001','10-0001','4000','other',5,0,'MKD',0,0,10)"));
    lines(1);
    QList<int> ids;
    for (const char* o : {"copy1", "copy2", "other"})
        ids << db().scalar(data::Sql("select idgkniga from gkniga where opis=?", {QString::fromUtf8(o)})).toInt();
    ids << 999999;   // deleted meanwhile
    ledger::LineOperations ops(*dm);
    // The result is true although two of the four ids bring no line: an id that is missing or
    // belongs to another client is passed over and does not stop the rest.
    ASSERT_TRUE(ops.paste(ids));
    QStringList rows;
    auto rs = db().query(data::Sql(
        "select opis, dolguva, pobaruva, kurs, doleur, svaluta from gkniga where kcgpn=? order by red, idgkniga", {kcgpn}));
    while (rs.next())
        rows << QStringList{rs.text(0), rs.text(1), rs.text(2), rs.text(3), rs.text(4), rs.text(5)}.join(u'|');
    EXPECT_EQ(rows, (QStringList{"A|10.0000|0.0000|0.0000|0.0000|EUR", "copy1|101.0000|0.0000|61.5000|12.3456|EUR",
                                 "copy2|0.0000|20.0000|0.0000|0.0000|EUR"}))
        << rows.join(QStringLiteral(" / ")).toStdString();
}

TEST_F(LineOpsTest, VoucherCopyTakesOnlyTheTenantsVouchers)
{
    // The first voucher has another client and year but the same knig, 1, and may be copied. The
    // second differs from it in knig, 2, and may not.
    db().exec(data::Sql(
        "insert into gkniga (knig,client,godina,kcg,kcgpn,nalog,konto,opis,dolguva,red) "
        "values (1,3,2024,'1#3#2024','1#3#2024#10#10-0004','10-0004','4000','src1',40,10),"
        "(1,3,2024,'1#3#2024','1#3#2024#10#10-0004','10-0004','4000','src2',50,20),"
        "(2,3,2024,'2#3#2024','2#3#2024#10#10-0004','10-0004','4000','foreign',60,10)"));
    ledger::LineOperations ops(*dm);
    ASSERT_TRUE(ops.kopirajodnalog(QStringLiteral("1#3#2024#10#10-0004")));
    // Copying the foreign voucher also returns true and simply adds nothing, so only the stored
    // lines show that it was left out.
    ASSERT_TRUE(ops.kopirajodnalog(QStringLiteral("2#3#2024#10#10-0004")));
    EXPECT_EQ(order(), (QStringList{"src1:10", "src2:20"}));
}

TEST_F(LineOpsTest, MergeSumsTheAccountIntoTheCurrentLine)
{
    line("1200", 100, 0, QStringLiteral("first"), 5);
    line("1200", 0, 30, QStringLiteral("second"), 5);
    line("4000", 7, 0, QStringLiteral("other account"));
    line("1200", 5, 0, QStringLiteral("third"), 5);
    dm->applyLines();
    // The current line is the one that survives. A middle line is chosen so that the result can't
    // come from merely keeping the first or the last.
    select("second");
    ledger::LineOperations ops(*dm);
    ASSERT_TRUE(ops.merge());
    QStringList rows;
    auto rs = db().query(
        data::Sql("select opis, dolguva, pobaruva from gkniga where kcgpn=? order by red, idgkniga", {kcgpn}));
    while (rs.next())
        rows << rs.text(0) + u'|' + rs.text(1) + u'|' + rs.text(2);
    // 100 + 5 debit less 30 credit leaves 75 debit, so the surviving line changes sides from
    // credit to debit.
    EXPECT_EQ(rows, (QStringList{"second|75.0000|0.0000", "other account|7.0000|0.0000"}));
    EXPECT_EQ(dm->Qgkniga.fieldByName("opis")->asString(), "second");
    // The header follows the merge: 75 on the merged line and 7 on the other account make 82.
    EXPECT_EQ(dm->Qgkniga2.fieldByName("dolguva")->asCurrency(), Currency::fromUnits(82));
}

TEST_F(LineOpsTest, MergeLeavesLinesWithCurrencyAlone)
{
    line("1200", 100, 0, QStringLiteral("first"), 5);
    line("1200", 0, 30, QStringLiteral("second"), 5);
    dm->applyLines();
    // The currency amount sits on the line that is not current, so merge has to look at the other
    // lines of the account too before it changes anything.
    db().exec(data::Sql("update gkniga set doleur=1 where opis='first'"));
    dm->Qgkniga.refresh();
    select("second");
    EXPECT_FALSE(ledger::LineOperations(*dm).merge());
    EXPECT_EQ(db().scalar(data::Sql("select count(*) from gkniga where kcgpn=?", {kcgpn})).toInt(), 2);
}

} // namespace
} // namespace kovra::test
