// The opening voucher "00-0001" from the previous year's journal: lines per
// open invoice where the items match the balance, balance lines elsewhere,
// the page's options, completing an unfinished transfer, the delete and the
// unlock, and a failure half-way that leaves nothing.

#include "books_fixture.h"
#include "ledger/journal/balances.h"

#include <random>

namespace kovra::test {
namespace {

using books::TransferError;
using books::TransferOptions;

// Every test starts from wiped tables and a fresh set of books. Most of them then call
// previousYear(), and the expected opening voucher for that data is kept once, as
// PreviousYearOpening, for the tests to share.
class YearTransferTest : public ::testing::Test, public BooksBase {
protected:
    void SetUp() override
    {
        wipeTables();
        setUpBooks();
    }

    // A small previous year: two invoices of partner 5, one paid in part;
    // a bank balance; a payable outside the pairs; classes 4 and 7; a
    // balance in currency only.
    void previousYear()
    {
        const QString c1200 = QStringLiteral("1200");
        line({5, c1200, D24(3, 1), 100, 0, QStringLiteral("Ф-1"), D24(3, 31)});
        line({5, c1200, D24(4, 1), 200, 0, QStringLiteral("Ф-2"), D24(5, 1)});
        // Paid in part means 100 - 50 = 50 left on Ф-1, the older invoice, while Ф-2 keeps its
        // 200.
        line({5, c1200, D24(4, 10), 0, 50, QStringLiteral("Уплата")});
        // The 0.40 is there for the rounding: the opening line carries 1000.00, in whole denars.
        line({0, QStringLiteral("1000"), D24(4, 10), 1000.40, 0, QStringLiteral("Извод")});
        // Account 2400 is not in the pair 1200/2200, so it is carried as one balance line even
        // though the line names a partner.
        line({5, QStringLiteral("2400"), D24(6, 1), 0, 300, QStringLiteral("Плата")});
        // The 70 here and the 70 on 7400 stand on opposite sides, so the difference of the year is
        // the same with or without the two classes.
        line({0, QStringLiteral("4000"), D24(6, 1), 70, 0, QStringLiteral("Материјал")});
        line({0, QStringLiteral("7400"), D24(6, 1), 0, 70, QStringLiteral("Приход")});
        // Both denar amounts are 0. The line is there to show that a balance of 50 in USD alone is
        // enough to be carried, on a line of its own currency.
        line({7, QStringLiteral("2400"), D24(7, 1), 0, 0, QStringLiteral("Девизи"), {}, {}, QStringLiteral("USD"), 50});
    }

    books::TransferResult run(const TransferOptions& o = {}) { return transfer().transfer(o); }

    // The opening voucher previousYear() carries: the invoices open on 1200
    // one by one, the other balances per account, partner and currency.
    const QStringList PreviousYearOpening{
        "1000|0|Прен. салдо 2024|01-01-2025||1000.00|0.00|0.00|0.00|EUR|",
        "1200|5|Ф-1|31-03-2024|01-03-2024|50.00|0.00|0.00|0.00|EUR|",
        "1200|5|Ф-2|01-05-2024|01-04-2024|200.00|0.00|0.00|0.00|EUR|",
        "2400|5|Прен. салдо 2024|01-01-2025||0.00|300.00|0.00|0.00|EUR|",
        "2400|7|Прен. салдо 2024|01-01-2025||0.00|0.00|50.00|0.00|USD|",
    };
};

TEST_F(YearTransferTest, CarriesInvoicesPerItemAndTheRestAsBalances)
{
    previousYear();
    const books::TransferResult r = run();
    EXPECT_TRUE(r.created);
    EXPECT_TRUE(openingHeader());
    EXPECT_EQ(opening(), PreviousYearOpening);
    // Debit less credit of what was carried: 1000 + 50 + 200 - 300 = 950.
    EXPECT_EQ(r.difference, 950);
    EXPECT_FALSE(r.class4);
    EXPECT_FALSE(r.class7);
    EXPECT_TRUE(r.currency);
    // The header repeats the sums of its lines, 1000 + 50 + 200 = 1250 debit and 300 credit;
    // f_devizi is 1 because a line carries currency.
    EXPECT_EQ(db().scalar("select concat(dolguva,'/',pobaruva,'/',f_devizi) from gkniga2 where nalog='00-0001'").toString(),
              QStringLiteral("1250.0000/300.0000/1"));
    EXPECT_EQ(db().scalar("select count(*) from log_file where aktivnost='Godisen prenos' and opis='Finansii Od 2024'").toInt(), 1);
    // The new year's balances hold the opening voucher as its lines do.
    EXPECT_TRUE(ledger::checkBalances(db()).empty());
    // The stored balances must be marked as opening ones, and must include the 50 in currency
    // beside the denar sums.
    EXPECT_EQ(db().scalar("select concat(sum(dolguva),'/',sum(pobaruva),'/',sum(doleur)) from gkniga_saldo"
                          " where kcg='1#1#2025' and otvoranje=1").toString(),
              QStringLiteral("1250.0000/300.0000/50.0000"));
}

TEST_F(YearTransferTest, OptionsOfThePage)
{
    struct Case {
        const char* name;
        TransferOptions options;
        QStringList expected;
    };
    // With balances alone the two invoices on 1200 are not listed: 50 + 200 goes over as a single
    // line of 250.00, dated 1 January like the other balances.
    TransferOptions balancesOnly;
    balancesOnly.onlyBalances = true;
    TransferOptions with47;
    with47.without4and7 = false;
    const std::vector<Case> cases = {
        {"balances only",
         balancesOnly,
         {"1000|0|Прен. салдо 2024|01-01-2025||1000.00|0.00|0.00|0.00|EUR|",
          "1200|5|Прен. салдо 2024|01-01-2025||250.00|0.00|0.00|0.00|EUR|",
          "2400|5|Прен. салдо 2024|01-01-2025||0.00|300.00|0.00|0.00|EUR|",
          "2400|7|Прен. салдо 2024|01-01-2025||0.00|0.00|50.00|0.00|USD|"}},
        {"classes 4 and 7 carried",
         with47,
         {"1000|0|Прен. салдо 2024|01-01-2025||1000.00|0.00|0.00|0.00|EUR|",
          "1200|5|Ф-1|31-03-2024|01-03-2024|50.00|0.00|0.00|0.00|EUR|",
          "1200|5|Ф-2|01-05-2024|01-04-2024|200.00|0.00|0.00|0.00|EUR|",
          "2400|5|Прен. салдо 2024|01-01-2025||0.00|300.00|0.00|0.00|EUR|",
          "2400|7|Прен. салдо 2024|01-01-2025||0.00|0.00|50.00|0.00|USD|",
          "4000|0|Прен. салдо 2024|01-01-2025||70.00|0.00|0.00|0.00|EUR|",
          "7400|0|Прен. салдо 2024|01-01-2025||0.00|70.00|0.00|0.00|EUR|"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The books are built anew for each case, since a transfer over an opening voucher that is
        // already there is refused.
        wipeTables();
        setUpBooks();
        previousYear();
        const books::TransferResult r = run(c.options);
        EXPECT_EQ(opening(), c.expected);
        // The flags tell whether the classes were carried, so they are the opposite of the option
        // that leaves them out.
        EXPECT_EQ(r.class4, !c.options.without4and7);
        EXPECT_EQ(r.class7, !c.options.without4and7);
    }
}

TEST_F(YearTransferTest, ItemsWithinFourDenarsOfTheBalanceGoPerInvoice)
{
    // A line linked "*" counts in the balance but in no item.
    struct Case {
        double star;
        QStringList expected;
    };
    // With 4 the balance is 104 and the items give 100: the gap is still accepted and the invoice
    // goes over with its own 100.00. With 5 the gap is too wide, and the whole balance of 105.00
    // goes over as one line.
    const std::vector<Case> cases = {
        {4, {"1200|7|F-7|10-01-2024|10-01-2024|100.00|0.00|0.00|0.00|EUR|"}},
        {5, {"1200|7|Прен. салдо 2024|01-01-2025||105.00|0.00|0.00|0.00|EUR|"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.star);
        wipeTables();
        setUpBooks();
        // Link mode is needed here, as the case depends on the links "F-7" and "*" being read.
        clientOptions(1);
        line({7, QStringLiteral("1200"), D24(1, 10), 100, 0, QStringLiteral("Фактура F-7"), {}, QStringLiteral("F-7")});
        line({7, QStringLiteral("1200"), D24(2, 10), c.star, 0, QStringLiteral("Камата"), {}, QStringLiteral("*")});
        run();
        EXPECT_EQ(opening(), c.expected);
    }
}

TEST_F(YearTransferTest, BusinessUnitsKeptApart)
{
    // The unit is the last field of PrevLine, so the currency fields before it have to be written
    // out with their defaults.
    line({0, QStringLiteral("1000"), D24(2, 1), 100, 0, QStringLiteral("Извод"), {}, {}, QStringLiteral("EUR"), 0, 0,
          QStringLiteral("A")});
    line({0, QStringLiteral("1000"), D24(2, 2), 50, 0, QStringLiteral("Извод"), {}, {}, QStringLiteral("EUR"), 0, 0,
          QStringLiteral("B")});
    TransferOptions units;
    units.byUnits = true;
    run(units);
    EXPECT_EQ(opening(), (QStringList{"1000|0|Прен. салдо 2024|01-01-2025||100.00|0.00|0.00|0.00|EUR|A",
                                      "1000|0|Прен. салдо 2024|01-01-2025||50.00|0.00|0.00|0.00|EUR|B"}));
    // The query keeps the grouping of the last transfer; back without units.
    db().exec(QStringLiteral("delete from gkniga2 where nalog='00-0001'"));
    // Header and lines are both removed by hand, so the next run creates the voucher again. It is
    // a plain run on the same books object, and its one line of 100 + 50 = 150 shows that the
    // grouping by unit was dropped.
    db().exec(QStringLiteral("delete from gkniga where nalog='00-0001'"));
    run();
    EXPECT_EQ(opening(), (QStringList{"1000|0|Прен. салдо 2024|01-01-2025||150.00|0.00|0.00|0.00|EUR|"}));
}

TEST_F(YearTransferTest, CompletingAddsOnlyWhatIsMissing)
{
    previousYear();
    TransferOptions complete;
    complete.complete = true;
    // FAIL() returns from the test and throws nothing, so the handler sees just the refusal; an
    // exception of another type would pass through and fail the test.
    try {
        run(complete);
        FAIL() << "completed a voucher that is not there";
    } catch (const TransferError& e) {
        EXPECT_EQ(e.text(), QStringLiteral("Не постои првиот налог"));
    }
    EXPECT_FALSE(openingHeader());

    run();
    const QStringList whole = opening();
    // Takes out one invoice line and one balance line, so that completing has to find what is
    // missing in both kinds.
    db().exec(QStringLiteral("delete from gkniga where nalog='00-0001' and (opis='Ф-2' or konto='1000')"));
    const books::TransferResult r = run(complete);
    EXPECT_FALSE(r.created);
    EXPECT_EQ(r.lines, 2);
    QStringList again = opening();
    // Added lines are numbered after those that stayed, so the order differs from the first
    // transfer. Both lists are sorted to compare their content alone.
    again.sort();
    QStringList expected = whole;
    expected.sort();
    EXPECT_EQ(again, expected);

    // A second transfer without completing is refused: nothing doubles.
    EXPECT_THROW(run(), TransferError);
    EXPECT_EQ(opening().size(), whole.size());
}

// Written in rounds, the lines take the numbers one round gives them, and
// completing the voucher numbers its lines on after the ones it keeps.
TEST_F(YearTransferTest, LinesWrittenInRoundsAreNumberedAsInOne)
{
    previousYear();
    const auto numbers = [] {
        return db().scalar("select group_concat(red order by red) from gkniga where nalog='00-0001'").toString();
    };
    run();
    const QString once = numbers();
    EXPECT_EQ(once, QStringLiteral("10,20,30,40,50"));
    // The first voucher must be gone before the second run, which would otherwise be refused; the
    // assertion stops the test here if the delete fails.
    ASSERT_EQ(transfer().removeOpening(true), books::DeleteOutcome::Deleted);
    books::YearTransfer t = transfer();
    // One line a round, so the numbering has to go on correctly from round to round across all
    // five lines.
    t.roundSize = 1;
    t.transfer({});
    EXPECT_EQ(numbers(), once);

    db().exec(QStringLiteral("delete from gkniga where nalog='00-0001' and konto in ('1000', '2400')"));
    TransferOptions complete;
    complete.complete = true;
    t.transfer(complete);
    EXPECT_EQ(numbers(), QStringLiteral("20,30,40,50,60"));
}

TEST_F(YearTransferTest, AFailureHalfWayLeavesNoOpeningVoucher)
{
    previousYear();
    books::YearTransfer t = transfer();
    t.roundSize = 1;
    // With rounds of one and five lines in all, the condition first holds at the third line (3 x 2
    // >= 5). By then lines have been written, and the exception must take them back together with
    // the header.
    t.linesWritten = [](int written, int total) {
        if (written * 2 >= total)
            throw core::KovraError(QStringLiteral("прекин"));
    };
    EXPECT_THROW(t.transfer({}), core::KovraError);
    EXPECT_FALSE(openingHeader());
    EXPECT_EQ(db().scalar("select count(*) from gkniga where kcg='1#1#2025'").toInt(), 0);

    // Completing: the voucher stays as it was.
    run();
    // One line is missing, so completing has something to write and reaches the hook, which now
    // throws at its first call.
    db().exec(QStringLiteral("delete from gkniga where nalog='00-0001' and konto='1000'"));
    const QStringList before = opening();
    TransferOptions complete;
    complete.complete = true;
    t.roundSize = 1;
    t.linesWritten = [](int, int) { throw core::KovraError(QStringLiteral("прекин")); };
    EXPECT_THROW(t.transfer(complete), core::KovraError);
    // The four lines kept from before must be unchanged: a failed completion takes back its own
    // work and not the voucher it was adding to.
    EXPECT_EQ(opening(), before);
}

TEST_F(YearTransferTest, TellsEachAccountReadAndEachBalanceCarriedAndAStopThereWritesNothing)
{
    previousYear();
    // A line of the year past the cut-off: its account is read, and gives no
    // balance.
    line({5, QStringLiteral("2200"), QDate(2025, 1, 5), 0, 40, QStringLiteral("В-1")});
    books::YearTransfer t = transfer();
    QStringList told;
    // Records the calls as "text done/total". The count is of work already done, so it starts at 0
    // and the last call of a stage shows 5/6.
    t.status = [&told](const QString& text, int done, int total) {
        told << QStringLiteral("%1 %2/%3").arg(text).arg(done).arg(total);
    };
    t.transfer({});
    // Two stages with six steps each: the accounts, then the balances by account and partner.
    // Account 2200 appears in the first and not in the second, while 4000 and 7400 are told in
    // both though they give no opening line.
    EXPECT_EQ(told, (QStringList{"1000 0/6", "1200 1/6", "2200 2/6", "2400 3/6", "4000 4/6", "7400 5/6",
                                 "1000 0 0/6", "1200 5 1/6", "2400 5 2/6", "2400 7 3/6", "4000 0 4/6", "7400 0 5/6"}));
    EXPECT_EQ(opening(), PreviousYearOpening);

    // A stop while the accounts are read, or while the balances are planned.
    for (const int stopAt : {0, 8}) {
        SCOPED_TRACE(stopAt);
        wipeTables();
        setUpBooks();
        previousYear();
        books::YearTransfer stopped = transfer();
        int calls = 0;
        stopped.status = [&calls, stopAt](const QString&, int, int) {
            // The counter is compared before it goes up, so the exception comes exactly at the
            // chosen call.
            if (calls++ == stopAt)
                throw TransferError(QStringLiteral("прекин"));
        };
        EXPECT_THROW(stopped.transfer({}), TransferError);
        EXPECT_FALSE(openingHeader());
        EXPECT_EQ(db().scalar("select count(*) from gkniga where kcg='1#1#2025'").toInt(), 0);
    }
}

TEST_F(YearTransferTest, TestDeleteAndUnlock)
{
    previousYear();
    // Before the transfer the test reports on the previous year, so classes 4 and 7 are found
    // here, although a transfer with the default options leaves them out.
    books::TestResult before = transfer().test(false);
    EXPECT_FALSE(before.openingExists);
    EXPECT_EQ(before.difference, 950);   // 1000 + 250 - 300 + 70 - 70
    EXPECT_TRUE(before.class4);
    EXPECT_TRUE(before.class7);

    run();
    EXPECT_TRUE(transfer().test(false).openingExists);
    // With true the same voucher is not reported as existing, so the answer depends on the
    // argument and not on the table alone.
    EXPECT_FALSE(transfer().test(true).openingExists);

    try {
        // The argument says whether the user may delete a whole document. Without it the call
        // throws, and the header must still be there afterwards.
        transfer().removeOpening(false);
        FAIL() << "deleted without the whole-document permission";
    } catch (const TransferError& e) {
        EXPECT_EQ(e.text(), QStringLiteral("Потребна е дозвола за бришење на цел документ"));
    }
    EXPECT_TRUE(openingHeader());

    db().exec(QStringLiteral("update gkniga2 set zk=1 where nalog='00-0001'"));
    // A locked voucher is answered with an outcome and not an exception, even when the permission
    // is given; it has to be unlocked first.
    EXPECT_EQ(transfer().removeOpening(true), books::DeleteOutcome::Locked);
    EXPECT_TRUE(openingHeader());
    EXPECT_TRUE(transfer().unlock());
    // The second call finds nothing left to unlock and says so with false.
    EXPECT_FALSE(transfer().unlock());

    EXPECT_EQ(transfer().removeOpening(true), books::DeleteOutcome::Deleted);
    EXPECT_FALSE(openingHeader());
    EXPECT_EQ(db().scalar("select count(*) from gkniga where kcg='1#1#2025'").toInt(), 0);
    // One entry for three calls so far: the refused delete and the locked one leave no trace of
    // this kind in the log.
    EXPECT_EQ(db().scalar("select count(*) from log_file where aktivnost='Brisenje na prv nalog'").toInt(), 1);
    EXPECT_TRUE(ledger::checkBalances(db()).empty());
    // The balance rows of the new year may stay after the delete, but their amounts must be back
    // to zero.
    EXPECT_EQ(db().scalar("select count(*) from gkniga_saldo where kcg='1#1#2025' and (dolguva<>0 or pobaruva<>0"
                          " or doleur<>0 or pobeur<>0)").toInt(), 0);
    EXPECT_EQ(transfer().removeOpening(true), books::DeleteOutcome::Missing);
}

// A seeded random previous year carried over, changed, completed, carried
// over by units, deleted and carried over again: after every step the
// balances of both years equal the sums of their lines.
TEST_F(YearTransferTest, TheBalancesOfBothYearsFollowEveryTransferOfARandomYear)
{
    // The seed is fixed and the values are taken with % straight from the generator, whose
    // sequence the standard defines. A failure therefore comes back with the same lines on the
    // next run.
    std::mt19937 rnd(20261216);
    const QStringList accounts{"1000", "1200", "2200", "2400", "4000", "7400"};
    const auto randomLines = [&](int n) {
        for (int i = 0; i < n; ++i) {
            // Gives amounts from 0.01 to 1000.00, with cents, so rounding is exercised too.
            const double amount = double(1 + rnd() % 100000) / 100;
            const bool debit = rnd() % 2 == 0;
            const bool currency = rnd() % 4 == 0;
            const int month = 1 + int(rnd() % 12);
            // Days stop at 28 so that the date is valid in every month, February included.
            const QDate date = D24(month, 1 + int(rnd() % 28));
            // About a third of the lines have no partner and the rest go to 5 or 7. The texts
            // repeat among 15 numbers, so invoices and payments can meet, and the currency amount
            // stands on the same side as the denars.
            line({rnd() % 3 == 0 ? 0 : (rnd() % 2 ? 5 : 7), accounts[int(rnd() % accounts.size())], date,
                  debit ? amount : 0, debit ? 0 : amount,
                  QStringLiteral("Ф-%1").arg(rnd() % 15), {}, {}, currency ? QStringLiteral("USD") : QStringLiteral("EUR"),
                  currency && debit ? amount / 61 : 0, currency && !debit ? amount / 61 : 0,
                  rnd() % 3 == 0 ? QStringLiteral("01") : QString()});
        }
    };
    const auto expectBalancesEqualLines = [&](const char* step) {
        // An empty result means that the stored balances equal the sums of the lines; the first
        // key that differs is put in the message to give a place to start.
        const auto diffs = ledger::checkBalances(db());
        EXPECT_TRUE(diffs.empty()) << "after " << step << ": " << diffs.size() << " keys differ, the first "
                                   << (diffs.empty() ? std::string() : diffs[0].kcg.toStdString() + " " +
                                                                           diffs[0].konto.toStdString());
    };
    const auto openingLines = [&] {
        return db().scalar("select count(*) from gkniga where kcgpn='1#1#2025#00#00-0001'").toInt();
    };

    randomLines(120);
    EXPECT_GT(run().lines, 0);
    expectBalancesEqualLines("the transfer");
    const int carried = openingLines();

    // Lines taken out of the opening voucher and the year changed, then
    // completed: the missing lines come back.
    db().exec(QStringLiteral("delete from gkniga where kcgpn='1#1#2025#00#00-0001' order by idgkniga limit 3"));
    // New lines change the balances the voucher was made from, so completing works here on a year
    // that has moved on since the first transfer.
    randomLines(30);
    TransferOptions complete;
    complete.complete = true;
    run(complete);
    expectBalancesEqualLines("completing the transfer");
    // The exact number can't be foreseen, because the 30 new lines may close items or open others.
    // What is certain is that the lines left in the voucher are not removed.
    EXPECT_GE(openingLines(), carried - 3);

    // The first pass deletes the completed voucher and carries by units; the second deletes that
    // one and goes back to the plain grouping, with 20 more lines added each time.
    for (const bool byUnits : {true, false}) {
        ASSERT_EQ(transfer().removeOpening(true), books::DeleteOutcome::Deleted);
        expectBalancesEqualLines("deleting the opening voucher");
        EXPECT_EQ(openingLines(), 0);
        randomLines(20);
        TransferOptions o;
        o.byUnits = byUnits;
        run(o);
        expectBalancesEqualLines(byUnits ? "the transfer by units" : "the transfer again");
    }
    // No lines but those of the opening voucher were written to 2025, so a balance row not marked
    // as opening would have been put there by mistake.
    EXPECT_EQ(db().scalar("select count(*) from gkniga_saldo where kcg='1#1#2025' and otvoranje=0").toInt(), 0);
}

TEST_F(YearTransferTest, RefusedWithoutTheFinanceRight)
{
    previousYear();
    // The right is taken away after the data is in place, so the refusal can't be due to an empty
    // year; run() builds its transfer object afterwards, from the changed session.
    session.rights.set(QStringLiteral("f01"), false);
    EXPECT_THROW(run(), TransferError);
    EXPECT_FALSE(openingHeader());
}

} // namespace
} // namespace kovra::test
