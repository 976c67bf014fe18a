// The deductions window's operations: the number box, loans taken into a
// row and stopped across payrolls, amounts filled from a payroll, and the
// two checks against the pay rows.

#include "payroll/deduction_ops.h"

#include "payroll_fixture.h"

namespace kovra::payroll::testing {
namespace {

using data::Dataset;

// Each test starts from a month 05 payroll in which employees 1 and 2 have pay rows of 30000 each.
// The tests drive ops, which works on the same dm as the fixture, and then read the result either
// from the datasets' current record or straight from the tables, so both the screen state and the
// stored rows are covered.
class DeductionWindow : public PayrollTest {
protected:
    void SetUp() override
    {
        // The base set-up has to run first: the calls below already use what it prepares.
        PayrollTest::SetUp();
        employee(1);
        employee(2);
        month(QStringLiteral("05"), QStringLiteral("101"));
        row(1, "30000");
        row(2, "30000");
        dm.applyPayRows();
    }
    // K reads the current deduction kind and D the current employee row within it. Both follow the
    // dataset's current record, so the value changes whenever ops moves to another kind or row.
    data::Field* K(const char* name) { return dm.Qpl_odbitok1.fieldByName(QLatin1String(name)); }
    data::Field* D(const char* name) { return dm.Qpl_odbitok2.fieldByName(QLatin1String(name)); }
    // Key of the current payroll. Queries filter on it to keep this month's rows apart from those
    // earlierLoan puts under 1#7#2012#04.
    QString vrska() const { return dm.Qplata1.fieldByName(QStringLiteral("vrska"))->asString(); }
    // A loan of employee 1 on credit line 3 of creditor 5, from an earlier
    // payroll: obligation, withheld so far, instalment.
    void earlierLoan(const char* partija, const char* obvrska, const char* iznos, const char* rata)
    {
        // The key joins knig, client, godina and mes of the rows below; vrska2 adds the kind
        // number 3. Change one of these and the others must follow.
        const QString v = QStringLiteral("1#7#2012#04");
        db().exec(data::Sql("insert into pl_odbitok1 (knig, client, godina, mes, vrska, broj, vrska2, firma, narati, kcbf)"
                            " values (1, 7, 2012, '04', ?, 3, ?, 5, 1, '1#7#3#5')",
                            {v, v + QStringLiteral("#3")}));
        // The row carries the same 1#7#3#5 as its kind: book, client, kind 3, creditor 5.
        // creditKind sets up that kind and creditor this month. zav 0 leaves the loan open.
        db().exec(data::Sql("insert into pl_odbitok2 (knig, client, godina, mes, vrska, vrska2, sifra, csifra, partija,"
                            " obvrska, iznos, rata, kcbf, zav) values (1, 7, 2012, '04', ?, ?, 1, '1#7#1', ?, ?, ?, ?,"
                            " '1#7#3#5', 0)",
                            {v, v + QStringLiteral("#3"), partija, QVariant::fromValue(C(obvrska)),
                             QVariant::fromValue(C(iznos)), QVariant::fromValue(C(rata))}));
    }
    // This month's credit kind 3 of creditor 5 with employee 1's row.
    void creditKind()
    {
        // Kind 3 does not exist yet, so the number box adds it. A failing ASSERT in a helper
        // leaves only the helper; the calling test goes on.
        ASSERT_EQ(ops.numberBox(3), 3);
        dm.Qpl_odbitok1.edit();
        K("firma")->setAsInteger(5);
        // Marks the kind as one paid in instalments. With 0 here setLoanFinished refuses to work.
        K("narati")->setAsInteger(1);
        dm.Qpl_odbitok1.post();
        ASSERT_TRUE(ops.rowOf(1));
        ops.sendAll();
    }

    DeductionOps ops{dm};
};

TEST_F(DeductionWindow, TheNumberBoxAndNewKinds)
{
    // The first kind of an empty payroll gets number 1. Typing 4 then adds kind 4 directly and
    // leaves 2 and 3 unused.
    EXPECT_EQ(ops.appendKind(), 1);
    EXPECT_EQ(ops.numberBox(4), 4);
    EXPECT_EQ(count(QStringLiteral("select count(*) from pl_odbitok1")), 2);
    // An existing number only becomes current; 0 and negatives do nothing.
    EXPECT_EQ(ops.numberBox(1), 1);
    EXPECT_EQ(K("broj")->asInteger(), 1);
    EXPECT_EQ(ops.numberBox(0), 0);
    EXPECT_EQ(ops.numberBox(-3), 0);
    EXPECT_EQ(K("broj")->asInteger(), 1);
    EXPECT_EQ(count(QStringLiteral("select count(*) from pl_odbitok1")), 2);
    // The next number is the highest plus one, so the gap at 2 and 3 is not filled.
    EXPECT_EQ(ops.appendKind(), 5);
}

TEST_F(DeductionWindow, ALoanWithholdsAtMostItsRemainder)
{
    struct Case {
        const char* ostatok;
        const char* rata;
        const char* iznos;
    };
    // The smaller of remainder and instalment is withheld: 1200 against 2000 gives 1200, 5000
    // against 2000 gives 2000. A remainder of 0.5 gives 0, not 0.5.
    for (const Case& c : {Case{"1200", "2000", "1200"}, Case{"5000", "2000", "2000"}, Case{"0", "2000", "0"},
                          Case{"0.5", "2000", "0"}}) {
        SCOPED_TRACE(c.ostatok);
        EXPECT_EQ(DeductionOps::loanInstalment(C(c.ostatok), C(c.rata)), C(c.iznos));
    }
    // 5000 less 3800 leaves 1200, which is below the instalment of 2000, so the remainder sets the
    // amount.
    earlierLoan("P-1", "5000", "3800", "2000");
    creditKind();
    ops.openLoansOfRow();
    ASSERT_EQ(dm.Qpl_odb3.recordCount(), 1);
    EXPECT_EQ(dm.Qpl_odb3.fieldByName(QStringLiteral("ostatok"))->asCurrency(), C("1200"));
    // The open loan shows its agreed instalment beside the remainder.
    EXPECT_EQ(dm.Qpl_odb3.currencyAt(0, dm.Qpl_odb3.fieldByName(QStringLiteral("rata"))->index()), C("2000"));
    // Taking the loan fills employee 1's row of this month with both the amount and the loan
    // number; the two queries leave out the April row by its key.
    ASSERT_TRUE(ops.takeLoan());
    EXPECT_EQ(db().scalar(data::Sql("select iznos from pl_odbitok2 where vrska=? and sifra=1", {vrska()}))
                  .value<Currency>(),
              C("1200"));
    EXPECT_EQ(db().scalar(data::Sql("select partija from pl_odbitok2 where vrska=? and sifra=1", {vrska()})).toString(),
              QStringLiteral("P-1"));
}

TEST_F(DeductionWindow, AStoppedLoanLeavesEveryOpenLoanList)
{
    // 4000 is still owed, so the loan stays open even after this month's instalment of 2000. Only
    // the finished mark can take it off the list.
    earlierLoan("P-1", "5000", "1000", "2000");
    creditKind();
    ops.openLoansOfRow();
    ASSERT_TRUE(ops.takeLoan());
    EXPECT_TRUE(ops.setLoanFinished(true));
    // The earlier payroll's row is marked as well.
    EXPECT_EQ(count(QStringLiteral("select count(*) from pl_odbitok2 where partija='P-1' and zav=1")), 2);
    // The list is not reopened here; setLoanFinished brings it up to date by itself, in both
    // directions.
    EXPECT_EQ(dm.Qpl_odb3.recordCount(), 0);
    EXPECT_TRUE(ops.setLoanFinished(false));
    EXPECT_EQ(count(QStringLiteral("select count(*) from pl_odbitok2 where zav=1")), 0);
    EXPECT_EQ(dm.Qpl_odb3.recordCount(), 1);
    // A kind without instalments does not stop loans.
    dm.Qpl_odbitok1.edit();
    K("narati")->setAsInteger(0);
    dm.Qpl_odbitok1.post();
    EXPECT_FALSE(ops.setLoanFinished(true));
}

TEST_F(DeductionWindow, AmountsFromAPayrollSkipEmployeesWithoutARow)
{
    const QString april = QStringLiteral("1#7#2012#04");
    // Employee 3 has an April row but no pay row this month, so the amount must not reach him.
    // Employee 2 is the reverse case.
    for (int sifra : {1, 3})
        db().exec(data::Sql("insert into plata2 (knig, client, godina, vrska, sifra, csifra, brpri, plata_ef, nad_iznos,"
                            " zaisplata) values (1, 7, 2012, ?, ?, ?, '1', 20000, 1500, 19000)",
                            {april, sifra, QStringLiteral("1#7#%1").arg(sifra)}));
    ops.appendKind();
    // The result is the number of employees filled. With false the amount is plata_ef plus
    // nad_iznos: 20000 + 1500 = 21500. With true it is zaisplata, 19000.
    EXPECT_EQ(ops.fillFromPayroll(april, false), 1);
    EXPECT_EQ(db().scalar(data::Sql("select iznos from pl_odbitok2 where vrska=? and sifra=1", {vrska()}))
                  .value<Currency>(),
              C("21500"));
    EXPECT_EQ(ops.fillFromPayroll(april, true), 1);
    EXPECT_EQ(db().scalar(data::Sql("select iznos from pl_odbitok2 where vrska=? and sifra=1", {vrska()}))
                  .value<Currency>(),
              C("19000"));
    // The second fill replaced the amount in employee 1's row instead of adding another row.
    EXPECT_EQ(count(QStringLiteral("select count(*) from pl_odbitok2")), 1);
}

TEST_F(DeductionWindow, TheChecksAgainstThePayRows)
{
    // Employee 9 exists but gets no pay row, unlike 1 and 2 from the set-up.
    employee(9);
    ops.appendKind();
    for (const auto& [sifra, iznos] : {std::pair{1, "500"}, std::pair{2, "300"}, std::pair{9, "100"}}) {
        ASSERT_TRUE(ops.rowOf(sifra));
        dm.Qpl_odbitok2.edit();
        D("iznos")->setAsCurrency(C(iznos));
        dm.Qpl_odbitok2.post();
    }
    // Employee 9 has a deduction but no pay row.
    EXPECT_EQ(ops.rowsWithoutPay(), QStringList{QStringLiteral("Не постои пресметка за 9 Име9 Презиме")});
    // The withholdings were not settled yet: the first employee stops the check.
    EXPECT_EQ(ops.withholdingsCheck(), QStringLiteral("Име1 Презиме има разлика во задршките 500 0"));
    // Both steps come before the second check: the deductions are sent on, then the pay rows are
    // read again. The empty answer also shows that employee 9, who has no pay row, is left to
    // rowsWithoutPay.
    ops.sendAll();
    dm.refreshPayroll();
    EXPECT_EQ(ops.withholdingsCheck(), QString());
}

} // namespace
} // namespace kovra::payroll::testing
