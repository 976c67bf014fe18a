// Closing payments against open items: the split rule, one item put into a
// line, and both written through the journal's lines all or nothing.

#include "ledger/journal/lineops.h"
#include "ledger/journal/paymentsplit.h"
#include "ledger/ledger_journal_fixture.h"
#include "support/qt_print.h"

namespace kovra::test {
namespace {

using core::Currency;
using ledger::LinePart;
using ledger::OpenLink;
using ledger::PaymentLine;

Currency C(double v) { return Currency::fromDouble(v); }

// The values are filled in by position, so the order here must match the fields of OpenLink: link,
// currency, date, balance, balance in currency.
OpenLink item(const char* link, double saldo, double saldodev = 0, const char* cur = "EUR")
{
    return {QString::fromUtf8(link), QString::fromUtf8(cur), QDate(2025, 2, 1), C(saldo), C(saldodev)};
}

// The credit and the receivable flag belong together: the same account with a debit gives no
// parts, as the last case of the split test shows.
PaymentLine customerPayment(double credit, double creditCur = 0)
{
    PaymentLine p;
    p.konto = QStringLiteral("1200");
    p.pobaruva = C(credit);
    p.pobeur = C(creditCur);
    p.receivableAccount = true;
    return p;
}

// Writes each part as "link|amount|currency amount". A part with nothing before the first bar is
// the rest that no item took up.
QStringList parts(const ledger::PaymentSplit& s)
{
    QStringList out;
    for (const LinePart& p : s.parts)
        out << p.vvrska + u'|' + p.amount.toString(2) + u'|' + p.amountCur.toString(2);
    return out;
}

TEST(PaymentSplit, PartsPerItemAndTheRest)
{
    // Mirror image of the customer payment: a debit on a payable account, whose open items carry
    // negative balances.
    PaymentLine supplier;
    supplier.konto = QStringLiteral("2200");
    supplier.dolguva = C(1000);
    supplier.payableAccount = true;
    struct Case {
        const char* name;
        PaymentLine line;
        std::vector<OpenLink> items;
        bool currencyVoucher;
        QStringList expected;
    };
    // Items are served in the given order, each up to its balance, until the payment runs out: of
    // 1,000 the first takes 600 and the second gets 400 of its 700. The sign of a balance counts
    // by side, so -300 gives a supplier part of 300 but -50 gives a customer part of 0. In the
    // currency case the second item could take 6,150 and 100 but gets the remaining 3,075 and 50.
    const std::vector<Case> cases = {
        {"1,000 over 600 and 700", customerPayment(1000), {item("F1", 600), item("F2", 700)}, false,
         {"F1|600.00|0.00", "F2|400.00|0.00"}},
        {"1,000 over 300 and 200 leaves an unlinked rest", customerPayment(1000), {item("F1", 300), item("F2", 200)},
         false, {"F1|300.00|0.00", "F2|200.00|0.00", "|500.00|0.00"}},
        {"a supplier payment over negative balances", supplier, {item("V1", -300), item("V2", -200)}, false,
         {"V1|300.00|0.00", "V2|200.00|0.00", "|500.00|0.00"}},
        {"an item with no open balance gets a part of 0", customerPayment(100), {item("F0", -50), item("F1", 100)},
         false, {"F0|0.00|0.00", "F1|100.00|0.00"}},
        {"a currency voucher carries the currency parts", customerPayment(6150, 100),
         {item("F1", 3075, 50), item("F2", 6150, 100)}, true, {"F1|3075.00|50.00", "F2|3075.00|50.00"}},
        {"a denar voucher never writes currency amounts", customerPayment(1000, 100), {item("F1", 600, 60)}, false,
         {"F1|600.00|0.00", "|400.00|0.00"}},
        {"a debit on a receivable account is not split", [] {
             // Credit 0 and debit 500 on the receivable account. The expected list is empty,
             // without even a part for the rest.
             PaymentLine p = customerPayment(0);
             p.dolguva = C(500);
             return p;
         }(),
         {item("F1", 600)}, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(parts(ledger::splitPayment(c.line, c.items, c.currencyVoucher)), c.expected);
    }
}

TEST(PaymentSplit, RefusedSplits)
{
    PaymentLine linked = customerPayment(1000);
    // A payment that already carries a link is refused outright, whatever items are offered.
    linked.vvrska = QStringLiteral("F9");
    EXPECT_THROW(ledger::splitPayment(linked, {item("F1", 600)}, false), ledger::SplitRefused);
    const std::vector<OpenLink> many(ledger::kMaxSplitItems + 1, item("F1", 1));
    EXPECT_THROW(ledger::splitPayment(customerPayment(1000), many, false), ledger::SplitRefused);
    const std::vector<OpenLink> enough(ledger::kMaxSplitItems, item("F1", 1));
    // The limit counts items and not parts: each item takes 1 and the rest of the 1,000 adds one
    // part more. This holds only while kMaxSplitItems stays below 1000, since otherwise no rest
    // would remain.
    EXPECT_EQ(ledger::splitPayment(customerPayment(1000), enough, false).parts.size(), size_t(ledger::kMaxSplitItems) + 1);
}

TEST(PaymentSplit, OneItemFillsOnlyEmptyAmounts)
{
    const OpenLink f1 = item("F1", 600, 10);
    const ledger::AppliedItem typed = ledger::applyOpenItem(customerPayment(500), f1, true);
    EXPECT_EQ(typed.vvrska, "F1");
    EXPECT_EQ(typed.svaluta, "EUR");
    // An amount left unset means that the line keeps its own, here the typed 500. The currency
    // amount was empty and the voucher is a currency voucher, so the item's 10 is filled in.
    EXPECT_FALSE(typed.pobaruva);
    EXPECT_EQ(typed.pobeur, C(10));
    const ledger::AppliedItem empty = ledger::applyOpenItem(customerPayment(0), f1, false);
    EXPECT_EQ(empty.pobaruva, C(600));
    // With false for the currency voucher the item's 10 is not offered, although the line has no
    // currency amount either.
    EXPECT_FALSE(empty.pobeur);
}

// ---- through the journal's lines

class SplitInVoucherTest : public JournalTest {
protected:
    // Leaves one stored, unlinked credit of 1,000 as the dataset's only line. Unlike LineOpsTest
    // it does not set gkpored; the test that needs the order kept does so itself.
    void SetUp() override
    {
        JournalTest::SetUp();
        newVoucher("0001");
        line("1200", 0, 1000, QStringLiteral("Уплата"), 5);
        dm->applyLines();
    }
    // The voucher's stored lines: link and credit, in line order.
    QStringList stored()
    {
        QStringList rows;
        auto rs = db().query(data::Sql("select vvrska, pobaruva from gkniga where kcgpn=? order by red, idgkniga",
                                       {dm->Qgkniga2.fieldByName("kcgpn")->asString()}));
        while (rs.next())
            rows << rs.text(0) + u'|' + rs.value(1).value<Currency>().toString(2);
        return rows;
    }
};

TEST_F(SplitInVoucherTest, SplitLinesAreStoredTogether)
{
    ledger::LineOperations ops(*dm);
    ASSERT_TRUE(ops.splitCurrentLine({item("F1", 600), item("F2", 700)}));
    EXPECT_EQ(stored(), (QStringList{"F1|600.00", "F2|400.00"}));
    // The parts 600 and 400 replace the 1,000 and are not added to it, so the header total must
    // not move.
    EXPECT_EQ(dm->Qgkniga2.fieldByName("pobaruva")->asCurrency(), C(1000));
    EXPECT_EQ(dm->Qgkniga.fieldByName("vvrska")->asString(), "F1");
}

TEST_F(SplitInVoucherTest, SplitLinesFollowTheSplitLineWhenOrderIsKept)
{
    setOne(clients, "gkpored", 1);
    line("1000", 1000, 0, QStringLiteral("Банка"));
    dm->applyLines();
    // Back to the payment line, because splitCurrentLine works on the current row and the bank
    // line was entered last.
    dm->Qgkniga.first();
    ledger::LineOperations ops(*dm);
    ASSERT_TRUE(ops.splitCurrentLine({item("F1", 300), item("F2", 200)}));
    // The final "|0.00" is the bank line, which has only a debit. Its place at the end shows that
    // the new parts went in directly behind the split line and not at the end of the voucher.
    EXPECT_EQ(stored(), (QStringList{"F1|300.00", "F2|200.00", "|500.00", "|0.00"}));
}

TEST_F(SplitInVoucherTest, ASplitInALockedVoucherChangesNothing)
{
    ledger::LineOperations ops(*dm);
    other(QStringLiteral("update gkniga2 set zk=1"));
    // After this refresh dm knows of the lock, so the split ends early with false. The next test
    // leaves the refresh out and gets an exception instead.
    dm->Qgkniga2.refresh();
    EXPECT_FALSE(ops.splitCurrentLine({item("F1", 600), item("F2", 700)}));
    EXPECT_EQ(stored(), QStringList{"|1000.00"});
}

TEST_F(SplitInVoucherTest, ASplitRefusedAtTheLockReadLeavesTheLineWhole)
{
    // Locked on another workstation after this one read the voucher.
    other(QStringLiteral("update gkniga2 set zk=1"));
    ledger::LineOperations ops(*dm);
    EXPECT_THROW(ops.splitCurrentLine({item("F1", 600), item("F2", 700)}), ledger::JournalRefused);
    EXPECT_EQ(stored(), QStringList{"|1000.00"});
    // The dataset has to be put back as well as the table. Parts left in the grid after the
    // refusal could be stored by a later applyLines.
    EXPECT_EQ(dm->Qgkniga.recordCount(), 1);
    EXPECT_EQ(dm->Qgkniga.fieldByName("pobaruva")->asCurrency(), C(1000));
}

TEST_F(SplitInVoucherTest, ApplyingAnItemToATypedCreditSetsTheLinkOnly)
{
    ledger::LineOperations ops(*dm);
    ASSERT_TRUE(ops.applyOpenItem(item("F1", 600, 10)));
    // The line keeps its typed 1,000 although the item is open for only 600; just the link is
    // taken over.
    EXPECT_EQ(stored(), QStringList{"F1|1000.00"});
    EXPECT_EQ(dm->Qgkniga.fieldByName("pobeur")->asCurrency(), Currency());   // a denar voucher
}

} // namespace
} // namespace kovra::test
