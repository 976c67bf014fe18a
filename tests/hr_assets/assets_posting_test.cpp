/*
 * Follows depreciation from the AMO movements into the ledger. postingPreview gathers the rows of
 * one date and voucher number into credit and debit lines per asset group, and transfer writes
 * such a preview to the journal table gkniga under a voucher whose header is in gkniga2. The tests
 * check the lines themselves, a repeated transfer into the same voucher, and that a refused
 * transfer leaves both tables as they were.
 */
#include "assets_fixture.h"

#include "ledger/posting/dm1_schemes.h"
#include "shell/dm1shell.h"

using namespace kovra;
using core::Currency;
using hr_assets::FixedAssets;
using ledger::PostingError;
using test::db;

namespace {

// Groups 01 (credit 1090, debit 4100) and 02 (1091, 4101); on 31 December
// under voucher 10-0005: 10,000 on an active and 2,000 on an inactive asset
// of group 01, 3,000 in group 02; 500 in group 02 under voucher 10-0006.
class AssetPostingTest : public test::AssetsTestBase {
protected:
    const QDate D{2025, 12, 31};

    void SetUp() override
    {
        AssetsTestBase::SetUp();
        group(QStringLiteral("01"), QStringLiteral("Опрема"), "10", QStringLiteral("1090"), QStringLiteral("4100"));
        group(QStringLiteral("02"), QStringLiteral("Возила"), "20", QStringLiteral("1091"), QStringLiteral("4101"));
        asset(QStringLiteral("A"));
        asset(QStringLiteral("B"));
        asset(QStringLiteral("C"), "20", 1, 0, QStringLiteral("02"));
        // Entered as plain movements and not by a depreciation run, so the amounts are round and
        // do not depend on rates or days. The assets have no cost, which the totals check allows.
        move(QStringLiteral("A"), D, QStringLiteral("AMO"), 0, 10000, 0, 0, QStringLiteral("10-0005"));
        move(QStringLiteral("B"), D, QStringLiteral("AMO"), 0, 2000, 0, 0, QStringLiteral("10-0005"));
        move(QStringLiteral("C"), D, QStringLiteral("AMO"), 0, 3000, 0, 0, QStringLiteral("10-0005"));
        move(QStringLiteral("C"), D, QStringLiteral("AMO"), 0, 500, 0, 0, QStringLiteral("10-0006"));
        db().exec("UPDATE osn_maticna SET aktivno=0 WHERE kod='B'", {});
    }

    // Reads the journal lines in the order of idgkniga, so the expectations also fix the order in
    // which the lines were written.
    static QStringList voucher(const QString& nalog)
    {
        QStringList out;
        auto rs = db().query(data::Sql("SELECT konto, dolguva, pobaruva, opis, zabeleska FROM gkniga WHERE nalog=?"
                                       " ORDER BY idgkniga",
                                       {nalog}));
        // Description and note go into one arg call, which fills both places in a single pass; a
        // percent sign in the first text cannot disturb the second. When both are empty, the line
        // ends in two spaces.
        while (rs.next())
            out << QStringLiteral("%1 %2 %3 %4 %5")
                       .arg(rs.text(0))
                       .arg(rs.amount(1).roundToUnits())
                       .arg(rs.amount(2).roundToUnits())
                       .arg(rs.text(3), rs.text(4));
        return out;
    }
    static int journalLines() { return db().scalar("SELECT COUNT(*) FROM gkniga", {}).toInt(); }
};

TEST_F(AssetPostingTest, OneCreditAndOneDebitLinePerGroupCreditsFirst)
{
    // Group 01 comes to 10,000 + 2,000 = 12,000, so being inactive does not keep an asset out of
    // the posting. Group 02 gives 3,000, as the 500 belongs to another voucher.
    const ledger::Preview p = service().postingPreview(D, QStringLiteral("10-0005"));
    ASSERT_EQ(p.size(), 4u);
    QStringList lines;
    for (const ledger::PreviewLine& l : p) {
        lines << QStringLiteral("%1 %2 %3 %4 %5")
                     .arg(l.mknizi_id)
                     .arg(l.konto)
                     .arg(l.dolguva.roundToUnits())
                     .arg(l.pobaruva.roundToUnits())
                     .arg(l.opis);
        EXPECT_EQ(l.nalog, QStringLiteral("10-0005"));
        EXPECT_EQ(l.data, D);
        EXPECT_EQ(l.zabeleska, QStringLiteral("амортизација"));
        EXPECT_EQ(l.dval, 0);
    }
    // The line numbers start at 2. The debit text has a space before the hyphen and the credit
    // text has none, so the two must be compared exactly as written.
    EXPECT_EQ(lines, (QStringList{"2 1090 0 12000 Амортизација-Опрема", "3 1091 0 3000 Амортизација-Возила",
                                  "4 4100 12000 0 Амортизација -Опрема", "5 4101 3000 0 Амортизација -Возила"}));
    EXPECT_EQ(ledger::wholeDifference(p), 0);

    // Shown in the shared posting preview.
    shell::Dm1Shell shell;
    // The preview needs no warehouse data, so empty queries and a callback that does nothing are
    // enough. They and the shell come before schemes, which is constructed from them.
    data::Query mag, magDok;
    ledger::Dm1Schemes schemes{shell, ledger::WarehouseLists{mag, magDok, [](int) {}}};
    schemes.showPreview(p);
    EXPECT_EQ(schemes.Mknizi.recordCount(), 4);
}

TEST_F(AssetPostingTest, TheTransferCreatesTheVoucherAndASecondTransferReplacesItsLines)
{
    FixedAssets fa = service();
    // A line of the voucher from elsewhere stays.
    db().exec(data::Sql("INSERT INTO gkniga (knig, client, godina, kcg, kcgpn, nalog, konto, data, dolguva, pobaruva)"
                        " VALUES (1,1,2025,'1#1#2025','1#1#2025#10#10-0007','10-0007','4100',?,1,0)",
                        {D}));
    // The preview's own lines still say 10-0005. The number passed to transfer decides which
    // voucher is written.
    ledger::Preview p = fa.postingPreview(D, QStringLiteral("10-0005"));
    // The operator changes the preview's voucher box.
    const ledger::PostingResult r = fa.transfer(p, QStringLiteral("10-0007"), D);
    // The voucher already has a journal line but no header in gkniga2, and it still counts as
    // created. The header gets the date passed to transfer.
    EXPECT_TRUE(r.created);
    EXPECT_EQ(r.message(), QStringLiteral("Пренесени се 4 ставки"));
    EXPECT_EQ(db().scalar("SELECT data_kn FROM gkniga2 WHERE nalog='10-0007'", {}).toDate(), D);
    // The line from elsewhere comes first because it was inserted first; it has no description or
    // note. Being a debit of 1 on its own, it does not stop the balanced preview from being
    // transferred.
    const QStringList expected{"4100 1 0  ", "1090 0 12000 Амортизација-Опрема амортизација",
                               "1091 0 3000 Амортизација-Возила амортизација",
                               "4100 12000 0 Амортизација -Опрема амортизација",
                               "4101 3000 0 Амортизација -Возила амортизација"};
    EXPECT_EQ(voucher(QStringLiteral("10-0007")), expected);
    // A new preview finds the same depreciation, so a transfer does not use up the AMO rows. The
    // four lines must not be doubled, and the other line must survive again.
    fa.transfer(fa.postingPreview(D, QStringLiteral("10-0005")), QStringLiteral("10-0007"), D);
    EXPECT_EQ(voucher(QStringLiteral("10-0007")), expected);
}

TEST_F(AssetPostingTest, RefusedTransfersWriteNothing)
{
    FixedAssets fa = service();
    const ledger::Preview p = fa.postingPreview(D, QStringLiteral("10-0005"));
    ledger::Preview unbalanced = p;
    // Only the credit grows, so debit less credit is -101, the figure expected in the message.
    unbalanced[0].pobaruva += Currency::fromUnits(101);
    // A locked header, zk 1. It is also the one row that the count of gkniga2 at the end of each
    // case expects.
    db().exec(data::Sql("INSERT INTO gkniga2 (knig, client, godina, kcgpn, nalog, nnalog, podgrupa_kn, data_kn, zk)"
                        " VALUES (1,1,2025,'1#1#2025#10#10-0008','10-0008','0008','10',?,1)",
                        {D}));
    struct Case {
        const char* name;
        ledger::Preview preview;
        QString nalog;
        QString message;
    };
    // 100005 lacks the hyphen, while 20-0005 has the right form but a subgroup the scenario does
    // not define; both get the same message. The preview for the day before has no lines, since
    // all the depreciation is dated D.
    const std::vector<Case> cases{
        {"a number of another form", p, QStringLiteral("100005"), QStringLiteral("Невалиден формат на налог, пример: 10-0005")},
        {"a subgroup the tenant lacks", p, QStringLiteral("20-0005"),
         QStringLiteral("Невалиден формат на налог, пример: 10-0005")},
        {"nothing depreciated on the date", fa.postingPreview(D.addDays(-1), QStringLiteral("10-0005")),
         QStringLiteral("10-0005"), QStringLiteral("Нема ништо за книжење !")},
        {"debit and credit differ", unbalanced, QStringLiteral("10-0005"),
         QStringLiteral("Има разлика должи - побарува -101")},
        {"a locked voucher", p, QStringLiteral("10-0008"), QStringLiteral("Налогот е заклучен !")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            fa.transfer(c.preview, c.nalog, D);
            ADD_FAILURE() << "not refused";
        } catch (const PostingError& e) {
            EXPECT_EQ(e.text(), c.message);
        }
        // Checked after each case, so lines left behind by a late refusal are reported under the
        // name of the case that wrote them.
        EXPECT_EQ(journalLines(), 0);
        EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM gkniga2", {}).toInt(), 1);
    }
}

} // namespace
