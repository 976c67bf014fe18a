/*
 * Checks how a list of payouts becomes ledger lines through two postings, an accrual and the bank
 * statement that pays it, against a test database. The fixture stores the default scheme for
 * subtype 101 and a list with one line of 10000 gross, which the tests push through EpddPosting
 * into a Preview and compare as text. The accrual has to run first, because the bank statement
 * adds its lines to the same preview; transfer then writes the preview to the vouchers. Repeating
 * a posting must replace its former lines and must not double them.
 */
#include "ledger/posting/epdd.h"
#include "ledger/posting/schemerun.h"
#include "ledger/ledger3_fixture.h"

using namespace kovra;
using namespace kovra::ledger;

namespace {

class EpddTest : public test::PostingTestBase {
protected:
    void SetUp() override
    {
        PostingTestBase::SetUp();
        // Ties each formula letter to an amount column, with case told apart: D is ddv18, d is
        // ddv5. posting() loads the vid 5 letters alone, so X, stored under vid 1, stays unknown
        // to the formulas.
        exec("INSERT INTO sema0 (vid, znak, opis, pole) VALUES (5, 'B', 'бруто', 'bruto'), (5, 'D', 'ддв 18', 'ddv18'),"
             " (5, 'd', 'ддв 5', 'ddv5'), (5, 'Z', 'за исплата', 'zaisplata'), (5, 'P', 'данок', 'pdd'),"
             " (1, 'X', 'влез', 'osn1')");
        store = std::make_unique<SchemeStore>(conn(), writer());
        ASSERT_TRUE(EpddPosting::addDefaultScheme(*store, 101));
        // The default scheme is created with the pattern 41xx on its debit row, so a full account
        // has to be put in before an accrual reads the rows.
        exec("UPDATE ak2 SET konto='4190' WHERE konto='41xx'");
        list.broj = 3;
        list.data = QDate(2024, 6, 30);
        list.nalog = "10-0001";
        list.zabeleska = "јуни";
        EpddLine l;
        l.podprih_kod = 101;
        l.firma = 55;
        l.opis = "Хонорар Петров";
        // The amounts balance: 9000 net and 1000 tax make up the 10000 gross, so the accrual can
        // end without a difference.
        l.setAmount("bruto", core::Currency::fromUnits(10000));
        l.setAmount("pdd", core::Currency::fromUnits(1000));
        l.setAmount("neto", core::Currency::fromUnits(9000));
        l.setAmount("ddv", core::Currency());
        l.calculate();
        list.lines.push_back(l);
    }
    // The callback looks the scheme up under the subtype code written as text, 101 as "101". It
    // reads the store through this, so the posting object must not outlive the fixture.
    EpddPosting posting()
    {
        return EpddPosting(scope(), loadVariables(conn(), {5}),
                           [this](int kod) { return store->rows(QString::number(kod)); });
    }
    // Writes each line as voucher, account, partner, debit/credit. The two strings go into one arg
    // call, and the later calls fill the lowest place still open, so their order matters.
    static QStringList summary(const Preview& p)
    {
        QStringList out;
        for (const auto& l : p)
            out << QStringLiteral("%1 %2 %3 %4/%5").arg(l.nalog, l.konto).arg(l.firma).arg(l.dolguva.toDouble()).arg(l.pobaruva.toDouble());
        return out;
    }
    std::unique_ptr<SchemeStore> store;
    EpddList list;
};

TEST_F(EpddTest, AccrualOfALineFollowsItsSubtypesScheme)
{
    Preview p;
    posting().accrueAll(p, list);
    EXPECT_EQ(summary(p), (QStringList{"10-0001 4190 0 10000/0", "10-0001 2205 55 0/9000", "10-0001 2351 55 0/1000"}));
    EXPECT_EQ(p[1].opis, QStringLiteral("Хонорар Петров е-пдд 3"));
    // The partner line gets the description as a link in Latin capitals; the debit line without a
    // partner gets none.
    EXPECT_EQ(p[1].vvrska, QStringLiteral("HONORAR PETROV"));
    EXPECT_EQ(p[0].vvrska, QString());
    EXPECT_EQ(p[1].zabeleska, QStringLiteral("јуни"));
    EXPECT_EQ(p[1].dokbroj1, QStringLiteral("1001#7#2024#3epdd"));
    EXPECT_EQ(p[1].data, QDate(2024, 6, 30));
    EXPECT_EQ(EpddPosting::totals(p).razlika().toDouble(), 0.0);
    EXPECT_FALSE(EpddPosting::addDefaultScheme(*store, 101));   // "Шемата има ставки"
}

TEST_F(EpddTest, BankStatementPaysTheMarkedRowsAndReplacesItsEarlierRun)
{
    EpddPosting e = posting();
    Preview p;
    e.accrueAll(p, list);
    e.bankStatement(p, list, "20-0001", QDate(2024, 7, 5), "Извод бр. 7");
    // The bank account is credited with the sum of the rows paid, 9000 + 1000, and those rows come
    // back on the debit side, which closes them. mid(3) skips the three accrual lines.
    const QStringList bank{"20-0001 1000 0 0/10000", "20-0001 2205 55 9000/0", "20-0001 2351 55 1000/0"};
    EXPECT_EQ(summary(p).mid(3), bank);
    EXPECT_EQ(p[3].dokbroj1, e.bankKey(3));
    e.bankStatement(p, list, "20-0001", QDate(2024, 7, 5), "Извод бр. 7");
    EXPECT_EQ(summary(p).size(), 6);
    EXPECT_EQ(summary(p).mid(3), bank);

    // A blank marker is not paid through the bank.
    exec("UPDATE ak2 SET id=' ' WHERE konto='2351'");
    e.bankStatement(p, list, "20-0001", QDate(2024, 7, 5), "Извод бр. 7");
    // With 2351 left out the bank credit falls to 9000 as well, so the statement still balances.
    // The marker changed in the table after e was built, so the rows are read anew on each run.
    EXPECT_EQ(summary(p).mid(3), (QStringList{"20-0001 1000 0 0/9000", "20-0001 2205 55 9000/0"}));

    // An invalid date has to be refused before the old bank lines are taken out, or the preview
    // would lose them.
    const Preview before = p;
    EXPECT_THROW(e.bankStatement(p, list, "20-0001", QDate(), "x"), core::KovraError);
    EXPECT_EQ(summary(p), summary(before));
}

TEST_F(EpddTest, AccrualAndBankGoToTheirOwnVouchersAndReplaceThemselves)
{
    EpddPosting e = posting();
    PostingService service(conn(), scope());
    Preview p;
    e.accrueAll(p, list);
    e.bankStatement(p, list, "20-0001", QDate(2024, 7, 5), "Извод бр. 7");
    auto results = e.transfer(service, p);
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(results[0].nalog, QStringLiteral("10-0001"));
    EXPECT_EQ(results[1].nalog, QStringLiteral("20-0001"));
    EXPECT_EQ(count("SELECT COUNT(*) FROM gkniga WHERE nalog='10-0001'"), 3);
    EXPECT_EQ(count("SELECT COUNT(*) FROM gkniga WHERE nalog='20-0001'"), 3);

    // The bank statement run again and transferred alone replaces its lines
    // and leaves the accrual alone.
    Preview bankOnly;
    e.bankStatement(bankOnly, list, "20-0001", QDate(2024, 7, 6), "Извод бр. 8");
    e.bankStatement(bankOnly, list, "20-0001", QDate(2024, 7, 6), "Извод бр. 8");
    e.transfer(service, bankOnly);
    EXPECT_EQ(count("SELECT COUNT(*) FROM gkniga WHERE nalog='20-0001'"), 3);
    EXPECT_EQ(count("SELECT COUNT(*) FROM gkniga WHERE nalog='20-0001' AND opis='Извод бр. 8'"), 3);
    EXPECT_EQ(count("SELECT COUNT(*) FROM gkniga WHERE nalog='10-0001'"), 3);
    // The voucher total is that of one run, 9000 + 1000, and does not grow with each transfer.
    EXPECT_EQ(count("SELECT dolguva FROM gkniga2 WHERE nalog='20-0001'"), 10000);

    // Moving the accrual into the bank voucher is refused as a whole: the
    // bank rows of the same transfer are not written either.
    list.nalog = "20-0001";
    e.accrueAll(p, list);
    e.bankStatement(p, list, "20-0001", QDate(2024, 7, 9), "Извод бр. 9");
    EXPECT_THROW(e.transfer(service, p), PostingError);
    // Lines still marked Извод бр. 8 prove that nothing was replaced; a half-done transfer would
    // have left Извод бр. 9 here.
    EXPECT_EQ(count("SELECT COUNT(*) FROM gkniga WHERE nalog='20-0001' AND opis='Извод бр. 8'"), 3);

    // Both postings of another list in one voucher: each replaces only its own lines.
    list.broj = 4;
    list.nalog = "20-0002";
    // Relies on accrueAll leaving none of list 3's lines in p: its accrual, aimed at 20-0001,
    // would be refused again.
    e.accrueAll(p, list);
    e.bankStatement(p, list, "20-0002", QDate(2024, 7, 9), "Извод бр. 9");
    e.transfer(service, p);
    e.transfer(service, p);
    EXPECT_EQ(count("SELECT COUNT(*) FROM gkniga WHERE nalog='20-0002'"), 6);
    Preview again;
    e.bankStatement(again, list, "20-0002", QDate(2024, 7, 9), "Извод бр. 10");
    e.transfer(service, again);
    EXPECT_EQ(count("SELECT COUNT(*) FROM gkniga WHERE nalog='20-0002'"), 6);
    EXPECT_EQ(count("SELECT COUNT(*) FROM gkniga WHERE nalog='20-0002' AND opis='Извод бр. 10'"), 3);
}

TEST_F(EpddTest, LetterWithoutVariableIsDroppedAndMergingKeepsTheTotal)
{
    // X has no variable here, so the formula becomes +10000 and still gives the gross amount.
    exec("UPDATE ak2 SET dolguva='X+B' WHERE konto='4190'");
    Preview p;
    EpddPosting e = posting();
    e.accrueAll(p, list);
    EXPECT_EQ(p[0].dolguva.toDouble(), 10000.0);
    // The same line twice gives six preview lines, and merging folds equal ones in pairs, so 9000
    // + 9000 becomes 18000 while debit and credit stay equal at 20000.
    list.lines.push_back(list.lines.front());
    e.accrueAll(p, list);
    ASSERT_EQ(p.size(), 6u);
    EXPECT_TRUE(EpddPosting::mergeDuplicates(p));
    EXPECT_EQ(summary(p), (QStringList{"10-0001 4190 0 20000/0", "10-0001 2205 55 0/18000", "10-0001 2351 55 0/2000"}));
}

} // namespace
