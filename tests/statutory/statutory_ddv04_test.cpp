// The VAT return DDV-04: periods and numbers of new returns, the sums and
// the consistency check, the positions computed over a February journal
// (prefixes, exact accounts, the opening voucher, the voucher date), the
// refusals, and the tax-office forms window headless (activation, the
// captions of the ledger lists, the deferred timer).

#include "statutory_fixture.h"

#include "statutory/ddv04.h"
#include "statutory/dm5_statutory.h"
#include "statutory/dm7_statutory.h"
#include "statutory/f_obrazci.h"
#include "support/ui_harness.h"

#include <QApplication>

#include <thread>

using namespace kovra;
using test::db;

namespace {

// The journal is seeded once for the tests in SetUp, and each test adds its own returns and
// formulas. Returns are inserted straight into obrazcik0, so a test picks the number, the period
// and the voucher without going through newReturn.
class Ddv04Test : public test::StatutoryTestBase {
protected:
    void SetUp() override
    {
        StatutoryTestBase::SetUp();
        // February: output VAT on 2300 (10 Feb) and on 2300 dated 31 Jan;
        // the opening voucher's 2300; input VAT on 1300 and 13001.
        voucherLine("20-0001", QDate(2025, 2, 10), QDate(2025, 2, 10), "2300", "0", "18000");
        // The date alone keeps these 900 out of February. A return whose period takes in January
        // counts them, so the first quarter's credit on 2300 is 18000 + 900 = 18900.
        voucherLine("20-0002", QDate(2025, 1, 31), QDate(2025, 1, 31), "2300", "0", "900");
        // This line is dated 1 February, inside the period, so the date cannot exclude it. It is
        // large enough to show at once: counted by mistake, February would give 68000 instead of
        // 18000.
        voucherLine("00-0001", QDate(2025, 2, 1), QDate(2025, 2, 1), "2300", "0", "50000");
        voucherLine("30-0001", QDate(2025, 2, 12), QDate(2025, 2, 12), "1300", "5000", "0");
        // The second line of the same voucher tells a prefix from an exact account: 1300d takes
        // 5000 + 700 = 5700, while 1300D takes 5000.
        voucherLine("30-0001", QDate(2025, 2, 12), QDate(2025, 2, 12), "13001", "700", "0");
    }

    // A journal line with its voucher's own date on the header.
    static void voucherLine(const QString& nalog, QDate data, QDate dataKn, const QString& konto, const char* d,
                            const char* p)
    {
        // The line has to be written first, because the update below changes an existing header
        // and creates none. The header is found by the key tenant#client#year#voucher. A second
        // line for the same voucher sets data_kn again, so lines of one voucher should pass the
        // same dataKn.
        line(Godina, nalog, data, konto, d, p);
        const QString kcgpn = QStringLiteral("%1#%2#%3#%4").arg(Knig).arg(Client).arg(Godina).arg(nalog);
        db().exec(data::Sql("update gkniga2 set data_kn=? where kcgpn=?", {dataKn, kcgpn}));
    }

    // Inserts a DDV-04 return and gives back its idobrazcik0, the key that positionValue,
    // recalculateAll and pole work with; it is not the number `no`. Leaving out nalog makes an
    // open return, and passing a voucher number makes a posted one.
    static int returnRow(int no, QDate d1, QDate d2, const QString& nalog = {})
    {
        db().exec(data::Sql("insert into obrazcik0 (knig, client, godina, obrazec, no, data1, data2, nalog)"
                            " values (?, ?, ?, 'DDV-04', ?, ?, ?, ?)",
                            {Knig, Client, Godina, no, d1, d2, nalog}));
        // The id belongs to the latest insert on this connection, so no other insert may come
        // between the two statements.
        return int(db().lastInsertId());
    }
    // Uses replace and not insert, so that a test can give the same position another formula
    // later, as the refusal test does twice for position 07.
    static void formula(const QString& kod, const QString& f)
    {
        db().exec(data::Sql("replace into obrazcik1 (knig, obrazec, kod, formula) values (?, 'DDV-04', ?, ?)", {Knig, kod, f}));
    }
    // A column name cannot be a bound parameter, so it is put into the SQL text; pass nothing but
    // literal column names. A null column reads as 0, so the result does not tell an empty
    // position from one stored as 0.
    static qint64 pole(int id, const char* field)
    {
        return db().scalar(data::Sql(QStringLiteral("select %1 from obrazcik0 where idobrazcik0=?").arg(QLatin1String(field)), {id}))
            .toLongLong();
    }

    // Writing needs the f01 right and is limited to the year of the current activation. The rule
    // is built anew on each call, so it follows the session as it is at that moment.
    data::WriteRule rule() const
    {
        return data::WriteRule(shell.activation.current(), data::Right("f01"), data::WriteScope::Year);
    }
    // The rule is passed as a function because this member is initialised while the fixture is
    // constructed, before SetUp has run. Calling rule() here directly would read the activation
    // too early.
    statutory::Ddv04Returns returns{db(), [this] { return rule(); }};
};

// The length of the year's first return sets the length of the later ones, and the number counts
// the periods from January. With a January first return, number 12 is December. With a January to
// March one, number 2 is April to June. Without a first return the period is a quarter.
TEST(Ddv04Period, MonthsQuartersAndPastTheYear)
{
    using statutory::DdvPeriod;
    const QDate today(2025, 7, 9);
    const DdvPeriod month{QDate(2025, 1, 1), QDate(2025, 1, 31)};
    const DdvPeriod quarter{QDate(2025, 1, 1), QDate(2025, 3, 31)};
    const struct {
        int no;
        std::optional<DdvPeriod> first;
        QDate d1, d2;
    } cases[] = {
        {1, std::nullopt, QDate(2025, 1, 1), QDate(2025, 3, 31)},
        {2, month, QDate(2025, 2, 1), QDate(2025, 2, 28)},
        {12, month, QDate(2025, 12, 1), QDate(2025, 12, 31)},
        {13, month, today, today},
        {2, quarter, QDate(2025, 4, 1), QDate(2025, 6, 30)},
        {4, quarter, QDate(2025, 10, 1), QDate(2025, 12, 31)},
        {5, quarter, today, today},
    };
    // Numbers 13 by months and 5 by quarters would start in the next year. They are not refused:
    // both dates become today's, 9 July 2025 here, and the operator has a date to correct.
    for (const auto& c : cases) {
        const DdvPeriod p = statutory::ddvPeriod(c.no, 2025, c.first, today);
        EXPECT_EQ(p.data1, c.d1) << c.no;
        EXPECT_EQ(p.data2, c.d2) << c.no;
    }
}

// The VAT checks allow 10 denars either way. For a base of 100000 the VAT at 18 % is 18000, so
// 18008 passes and 18011 does not. For 10000 at 10 % it is 1000, so 1009 passes and 1011 does not.
// The pairs of equal positions, such as 25 with 16, allow no difference.
TEST(Ddv04Check, ToleranceAndPairs)
{
    const struct {
        QHash<QString, qint64> values;
        bool rate18, rate10, pole25, pole26;
    } cases[] = {
        {{{"pole01", 100000}, {"pole02", 18008}}, true, true, true, true},
        {{{"pole01", 100000}, {"pole02", 18011}}, false, true, true, true},
        {{{"pole03", 10000}, {"pole04", 1011}}, true, false, true, true},
        {{{"pole03", 10000}, {"pole04", 1009}}, true, true, true, true},
        {{{"pole25", 500}, {"pole16", 400}}, true, true, false, true},
    };
    for (const auto& c : cases) {
        // A position that a case does not name reads as 0 through QHash::value. The pairs it
        // leaves out then compare 0 with 0 and hold, so a case needs to list no more than the
        // amounts it is about.
        const statutory::DdvCheck k = statutory::ddvCheck([&](const QString& f) { return c.values.value(f); });
        EXPECT_EQ(k.rate18, c.rate18);
        EXPECT_EQ(k.rate10, c.rate10);
        EXPECT_EQ(k.pole25, c.pole25);
        EXPECT_EQ(k.pole26, c.pole26);
    }
    // The other pairs: 05/06 at 5 % (a credit note's negative amounts by
    // the same tolerance), 11 against the IPDO total, 26 against 17 alone,
    // and the IPDOP totals with 16 and 17 together.
    const QHash<QString, qint64> received{{"ipdop", 10000}, {"ipdopd", 1800}, {"pole16", 10000},
                                          {"pole17", 1800}, {"pole25", 10000}, {"pole26", 1800}};
    // Works on a copy of the consistent set above, where 16, 25 and ipdop are 10000 and 17, 26 and
    // ipdopd are 1800. Inserting one hash into another overwrites the keys they share, so a case
    // starts from agreement and breaks what it names.
    auto with = [&](QHash<QString, qint64> changes) {
        QHash<QString, qint64> v = received;
        v.insert(changes);
        return v;
    };
    // Related positions are moved together so that one flag falls at a time. In the case with
    // ipdopd at 1811, 17 and 26 become 1811 too: their equalities still hold, and what fails is
    // the rate, 11 denars from 18 % of 10000. In the same way 25 follows 16 down to 9999.
    const struct {
        const char* name;
        QHash<QString, qint64> values;
        bool rate5, ipdo, pole25, pole26, ipdop;
    } pairs[] = {
        {"5 %: 10 off", with({{"pole05", 20000}, {"pole06", 1010}}), true, true, true, true, true},
        {"5 %: 11 off", with({{"pole05", 20000}, {"pole06", 1011}}), false, true, true, true, true},
        {"5 %: 11 under", with({{"pole05", 20000}, {"pole06", 989}}), false, true, true, true, true},
        {"5 %: a credit note", with({{"pole05", -20000}, {"pole06", -990}}), true, true, true, true, true},
        {"11 equals the IPDO total", with({{"pole11", 700}, {"ipdo", 700}}), true, true, true, true, true},
        {"11 differs from the IPDO total", with({{"pole11", 700}, {"ipdo", 699}}), true, false, true, true, true},
        {"26 differs from 17", with({{"pole26", 1799}}), true, true, true, false, true},
        {"IPDOP VAT 11 off, 17 and 26 with it", with({{"ipdopd", 1811}, {"pole17", 1811}, {"pole26", 1811}}), true, true,
         true, true, false},
        {"IPDOP VAT 10 off", with({{"ipdopd", 1790}, {"pole17", 1790}, {"pole26", 1790}}), true, true, true, true, true},
        {"16 differs from the IPDOP total", with({{"pole16", 9999}, {"pole25", 9999}}), true, true, true, true, false},
        {"17 differs from the IPDOP VAT", with({{"pole17", 1801}, {"pole26", 1801}}), true, true, true, true, false},
    };
    for (const auto& c : pairs) {
        SCOPED_TRACE(c.name);
        const statutory::DdvCheck k = statutory::ddvCheck([&](const QString& f) { return c.values.value(f); });
        EXPECT_EQ(k.rate5, c.rate5);
        EXPECT_EQ(k.ipdo, c.ipdo);
        EXPECT_EQ(k.pole25, c.pole25);
        EXPECT_EQ(k.pole26, c.pole26);
        EXPECT_EQ(k.ipdop, c.ipdop);
        // None of these cases sets positions 01 to 04, so both rates compare zeros and must stay
        // true whatever the other pairs do.
        EXPECT_TRUE(k.rate18 && k.rate10);
    }

    // More input VAT than output VAT. Position 31 is 1000 - 1500 + 200 = -300, with polep1 carried
    // into position 30; the negative result is kept and not cut off at zero.
    const QHash<QString, qint64> debt{{"pole20", 1000}, {"pole29", 1500}, {"polep1", 200}, {"pole02", 1000}, {"pole22", 1500}};
    const statutory::DdvSums s = statutory::ddvSums([&](const QString& f) { return debt.value(f); });
    EXPECT_EQ(s.pole20, 1000);
    EXPECT_EQ(s.pole29, 1500);
    EXPECT_EQ(s.pole30, 200);
    EXPECT_EQ(s.pole31, -300);
}

// Evaluates formulas over a turnover set by hand, without a database. The case of the letter
// decides the match: lower-case p and d sum the accounts that begin with the digits, upper-case P
// and D take the one account.
TEST(Ddv04Formula, OperandsOverThePeriodsTurnover)
{
    statutory::PeriodTurnover t;
    auto d = [](qint64 v) { return core::Currency::fromUnits(v); };
    // Each account carries its debit first and its credit second. Account 23001 has both, so the
    // cases can tell the credit, 18000 + 500 = 18500, from the balance, which is debit less
    // credit: 100 - 18500 = -18400.
    t.set({{"2300", {d(0), d(18000)}}, {"23001", {d(100), d(500)}}, {"1300", {d(5000), d(0)}}, {"13001", {d(700), d(0)}}});
    // The results are rounded once, at the end: 5000 / 0.18 = 27777.78 becomes 27778. 10.0/4.0 is
    // 2.5 and becomes 3, and the negative quotient -2.5 becomes -3. The decimal point in 10.0 is
    // needed, since plain 10 would be read as an account.
    const struct {
        const char* formula;
        qint64 value;
    } cases[] = {
        {"2300p", 18500},         // a prefix: 2300 and 23001
        {"2300P", 18000},         // the one account
        {"2300", -18400},         // no letter: the balance of the prefix
        {"2", -18400},            // a prefix of one character
        {"1300d+1300D", 10700},
        {"1300D/0.18", 27778},
        {"1300D/0,18", 27778},    // the comma is a number's decimal sign too
        {"[2300p]", 18500},       // a bracket is one operand
        {"[1300#]", 0},           // "#" only makes an account code that matches nothing
        {"13#00 d", 5700},        // other characters are left out
        {"2300p-1300d", 12800},
        {"10.0/4.0", 3},          // whole denars, a half away from zero
        {"(0.0-10.0)/4.0", -3},
        {"2300P+4", 18000},       // digits without a point are an account: 4 moved nothing
        {"9999P", 0},             // an account that did not move
    };
    for (const auto& c : cases)
        EXPECT_EQ(statutory::ddvFormulaValue(QLatin1String(c.formula), t), c.value) << c.formula;
}

// The January return makes the year monthly, so number 2 gets 1 to 28 February. The current date,
// 5 March, has no effect on a period that still falls within the year.
TEST_F(Ddv04Test, NewReturnsFollowTheFirstOnesPeriodAndTwoWorkstationsGetTwoNumbers)
{
    returnRow(1, QDate(2025, 1, 1), QDate(2025, 1, 31));
    EXPECT_EQ(returns.newReturn(shell.activation.current(), QDate(2025, 3, 5)), 2);
    EXPECT_EQ(db().scalar(QStringLiteral("select concat(data1, ' ', data2) from obrazcik0 where no=2")).toString(),
              QStringLiteral("2025-02-01 2025-02-28"));

    // The session is copied before the threads start, so they read this copy and not the shell,
    // which belongs to the test's own thread.
    const data::Session s = shell.activation.current();
    std::vector<int> got(2);
    // Each thread opens its own connection, as two workstations would, and builds its own
    // Ddv04Returns on it. The results go into separate elements of a vector that already has its
    // size, so the threads share no element and nothing is reallocated.
    auto run = [&](int i) {
        auto c = test::newConnection();
        statutory::Ddv04Returns r(*c, [&] { return data::WriteRule(s, data::Right("f01"), data::WriteScope::Year); });
        got[i] = r.newReturn(s, QDate(2025, 3, 5));
    };
    std::thread a(run, 0);
    std::thread b(run, 1);
    a.join();
    b.join();
    // Which thread gets 3 and which gets 4 depends on timing, so the numbers are sorted before the
    // comparison. Both threads must be joined by then.
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, (std::vector<int>{3, 4}));
    // Counts the distinct numbers in the table: 1 and 2 from above, then 3 and 4. A number given
    // twice would leave fewer than four.
    EXPECT_EQ(count("select count(distinct no) from obrazcik0"), 4);
}

// Position 02 is 18000 and position 01 is 18000 / 0.18 = 100000. The formula of 01 is stored with
// a decimal comma, and positionValue is asked with a point, so both spellings have to agree
// through the database path too.
TEST_F(Ddv04Test, PositionsOverTheFebruaryJournal)
{
    const int id = returnRow(2, QDate(2025, 2, 1), QDate(2025, 2, 28));
    formula("01", "2300p/0,18");
    formula("02", "2300p");
    // Digits without a letter are an account, and 99999 has no turnover, so this formula on its
    // own would give 0. The 18000 expected below can then come from the summing alone.
    formula("20", "99999");
    formula("21", "1300D/0.18");
    formula("22", "1300d");
    ASSERT_TRUE(returns.recalculateAll(id, false));
    EXPECT_EQ(pole(id, "pole01"), 100000);
    EXPECT_EQ(returns.positionValue(id, "01", "2300p/0.18", false), 100000);
    EXPECT_EQ(pole(id, "pole02"), 18000);   // not the January line, not the opening voucher
    EXPECT_EQ(pole(id, "pole22"), 5700);    // 1300 and 13001
    EXPECT_EQ(pole(id, "pole21"), 27778);   // 5,000 / 0.18 of 1300 alone
    EXPECT_EQ(pole(id, "pole20"), 18000);   // its formula gives way to the sum
    // The sum takes the VAT of position 22, 5700, and not the base in position 21, 27778. Position
    // 31 is then 18000 - 5700 = 12300.
    EXPECT_EQ(pole(id, "pole29"), 5700);
    EXPECT_EQ(pole(id, "pole31"), 12300);
    // The code x is no position of the return; the value is still computed over the return's
    // period. The one-digit prefix 2 also covers the opening voucher's 2300, and 18000 shows that
    // the voucher is left out here as well.
    EXPECT_EQ(returns.positionValue(id, "x", "2p", false), 18000);
    EXPECT_EQ(returns.positionValue(id, "x", "1d", false), 5700);
}

// The last argument of positionValue chooses the date that places a line in a period: false takes
// the line's own date, true the voucher's data_kn. The line is dated 30 March and its voucher 2
// April, so the same 1800 belongs to March one way and to April the other, and is never counted in
// both.
TEST_F(Ddv04Test, VoucherDateMovesALineToTheVouchersMonth)
{
    voucherLine("40-0001", QDate(2025, 3, 30), QDate(2025, 4, 2), "2300", "0", "1800");
    const int march = returnRow(3, QDate(2025, 3, 1), QDate(2025, 3, 31));
    const int april = returnRow(4, QDate(2025, 4, 1), QDate(2025, 4, 30));
    EXPECT_EQ(returns.positionValue(march, "02", "2300p", false), 1800);
    EXPECT_EQ(returns.positionValue(april, "02", "2300p", false), 0);
    EXPECT_EQ(returns.positionValue(march, "02", "2300p", true), 0);
    EXPECT_EQ(returns.positionValue(april, "02", "2300p", true), 1800);
}

// A return with a voucher is refused by the result false, while a formula that cannot be used
// throws DdvError. Neither may leave a part of the positions written.
TEST_F(Ddv04Test, PostedReturnsAndStoppingFormulasWriteNothing)
{
    formula("02", "2300p");
    const int posted = returnRow(2, QDate(2025, 2, 1), QDate(2025, 2, 28), QStringLiteral("50-0001"));
    EXPECT_FALSE(returns.recalculateAll(posted, false));
    EXPECT_EQ(pole(posted, "pole02"), 0);
    // Being posted stops the writing, not the arithmetic: a single position of a posted return can
    // still be evaluated.
    EXPECT_EQ(returns.positionValue(posted, "02", "2300p", false), 18000);

    const int open = returnRow(3, QDate(2025, 2, 1), QDate(2025, 2, 28));
    // The digits 1 are an account prefix here, not the number one. The divisor is the balance of
    // the accounts that begin with 1, taken from itself: 5700 - 5700 = 0.
    formula("07", "2300p/(1-1)");
    try {
        returns.recalculateAll(open, false);
        // Reached when nothing was thrown. ADD_FAILURE records the failure and goes on, so the
        // checks after the block still run.
        ADD_FAILURE() << "a division by zero went through";
    } catch (const statutory::DdvError& e) {
        EXPECT_TRUE(e.text().startsWith(QStringLiteral("Позиција 07"))) << qPrintable(e.text());
    }
    // Formula 02 is valid and would give 18000. The 0 shows that one failing position holds back
    // the others as well, not just itself.
    EXPECT_EQ(pole(open, "pole02"), 0);

    // A position past the columns' whole-number range is refused, not kept
    // as 0; a posting line takes the whole amount.
    formula("07", "2300p*1000000.0");
    try {
        returns.recalculateAll(open, false);
        ADD_FAILURE() << "18,000,000,000 went into a whole-number column";
    } catch (const statutory::DdvError& e) {
        EXPECT_TRUE(e.text().startsWith(QStringLiteral("Позиција 07"))) << qPrintable(e.text());
    }
    EXPECT_EQ(pole(open, "pole02"), 0);
    EXPECT_THROW(returns.positionValue(open, "07", "2300p*1000000.0", false), statutory::DdvError);
    // The same formula under a code that is no position has no column to fit into, so 18000 *
    // 1000000 comes back whole. It is above the largest 32-bit number, 2147483647, hence the
    // 64-bit constant.
    EXPECT_EQ(returns.positionValue(open, "x", "2300p*1000000.0", false), Q_INT64_C(18000000000));
}

// Runs the tax-office forms window over the journal seeded by the base class. The tests call its
// handlers or send it clicks and keys, and check both the datasets and the stored rows.
class ObrazciWindowTest : public Ddv04Test {
protected:
    void SetUp() override
    {
        Ddv04Test::SetUp();
        // These are the general formulas of the form in obrazci1. Activating the window makes the
        // tenant's own rows in obrazcik1 from them, which are the ones the positions are computed
        // by.
        for (const auto& [kod, f] : {std::pair{"01", "2300p/0.18"}, {"02", "2300p"}, {"22", "1300d"}})
            db().exec(data::Sql("insert into obrazci1 (obrazec, kod, formula, formula3, opis) values ('DDV-04', ?, ?, ?, ?)",
                                {QLatin1String(kod), QLatin1String(f), QLatin1String(f), QStringLiteral("Позиција ") + kod}));
        clients.Qclients.open();
        shell.Qknig.setParam(QStringLiteral("knig"), Knig);
        ui = std::make_unique<test::UiScope>();
        // The second module is handed over as a function, so the window gets dm7 when it asks for
        // it. The UiScope exists before the window is built and outlives it.
        form = std::make_unique<statutory::Tf_obrazci>(dm5, [this]() -> statutory::Dm7Statutory& { return dm7; }, shell, clients);
        // A fixed date keeps the tests independent of the day they run on.
        form->today = [] { return QDate(2025, 3, 3); };
    }
    void TearDown() override
    {
        // The window goes first: it works with the modules and datasets of this fixture and with
        // the UiScope, which must all still exist while it is destroyed.
        form.reset();
        ui.reset();
    }
    // Tests change the knig row by direct SQL, so the dataset is closed and opened to read it
    // again. A window already on the screen gets its handler called directly, since showing it a
    // second time is not relied on to activate it.
    void activate()
    {
        shell.Qknig.close();
        shell.Qknig.open();
        if (form->isVisible())
            form->FormActivate();
        else
            test::showActive(form.get());
    }

    data::Query parts;
    statutory::Dm5Statutory dm5{db(), shell, parts};
    statutory::Dm7Statutory dm7{db(), shell};
    std::unique_ptr<test::UiScope> ui;
    std::unique_ptr<statutory::Tf_obrazci> form;
};

// Activation may be repeated at any time: it adds the formula rows that are missing and keeps
// those the tenant has changed. After the changes below, 06 arrives from obrazci1 while 02 keeps
// its altered formula.
TEST_F(ObrazciWindowTest, ActivationCompletesTheFormulaRowsAndSetsTheCaptions)
{
    bool treasury = false;
    form->treasuryVisible = [&treasury] { return treasury; };
    activate();
    EXPECT_TRUE(form->LabelTrezor->isHidden());
    EXPECT_EQ(count("select count(*) from obrazcik1 where knig=1"), 3);
    EXPECT_EQ(dm7.Mkam_vid.recordCount(), 6);
    EXPECT_EQ(form->Label161->text(), QStringLiteral("Од финансии 2200+1306"));
    EXPECT_EQ(form->Label163->text(), QStringLiteral("7408_?"));

    db().exec(QStringLiteral("update obrazcik1 set formula='2300p+2301p' where kod='02'"));
    db().exec(QStringLiteral("insert into obrazci1 (obrazec, kod, formula) values ('DDV-04', '06', '2301p')"));
    // An empty konto1 and "0" both mean that no account was chosen, and the caption falls back to
    // 1306. The empty value comes last, after 1307, to show that the earlier account does not stay
    // in the captions.
    for (const auto& [konto1, caption] : {std::pair{"0", "1306"}, {"1307", "1307"}, {"", "1306"}}) {
        db().exec(data::Sql("update knig set konto1=? where knig=?", {QLatin1String(konto1), Knig}));
        activate();
        EXPECT_EQ(form->Label161->text(), QStringLiteral("Од финансии 2200+") + QLatin1String(caption));
        EXPECT_EQ(form->Label162->text(), QLatin1String(caption) + QStringLiteral("_?"));
    }
    EXPECT_EQ(db().scalar(QStringLiteral("select formula from obrazcik1 where kod='02'")).toString(), QStringLiteral("2300p+2301p"));
    EXPECT_EQ(count("select count(*) from obrazcik1 where kod='06'"), 1);
    treasury = true;
    activate();
    EXPECT_FALSE(form->LabelTrezor->isHidden());

    // Shift+F1 asks the help desk with the window's place.
    QString place;
    // helpRequest is shared by the windows of the whole program, so the handler found here is put
    // back right after the key press. The lambda writes to a local variable and must not outlive
    // this test.
    const auto previous = ui::Form::helpRequest;
    ui::Form::helpRequest = [&place](ui::Form& f) { place = f.helpLocation(); };
    test::focus(form->DBGrid2);
    test::pressKey(form->DBGrid2, Qt::Key_F1, Qt::ShiftModifier);
    ui::Form::helpRequest = previous;
    EXPECT_EQ(place, QStringLiteral("Fin.obrazci:"));
}

// Takes one return through its life in the window: created, computed, corrected by hand, checked,
// posted, refused and deleted. Each step relies on the state the previous one left, so their order
// matters.
TEST_F(ObrazciWindowTest, NewReturnIsComputedCheckedAndSavedWithItsSums)
{
    returnRow(1, QDate(2025, 1, 1), QDate(2025, 1, 31));
    activate();
    test::click(form->Button1);
    // The later statements look up number 2 directly, so the test stops here if the button made no
    // such return. January as the first return makes this one February.
    ASSERT_EQ(data::number(dm5.Qddv04A, "no"), 2);
    form->Image6Click();
    EXPECT_EQ(data::number(dm5.Qddv04A, "pole01"), 100000);
    EXPECT_EQ(data::number(dm5.Qddv04A, "pole31"), 12300);
    EXPECT_FALSE(form->marked(QStringLiteral("pole02")));

    // A typed amount is saved on leaving its box, the sums with it; entering
    // the box selected its formula row.
    test::focus(form->boxes.value(QStringLiteral("pole22")));
    form->boxes.value(QStringLiteral("pole22"))->selectAll();
    test::typeInto(form->boxes.value(QStringLiteral("pole22")), QStringLiteral("6000"));
    EXPECT_EQ(data::text(dm5.Qddv04B, "kod"), QStringLiteral("22"));
    test::leave(form->boxes.value(QStringLiteral("pole22")));
    // Leaving the box has to store both the typed 6000 and the sums: position 29 becomes 6000 and
    // position 31 becomes 18000 - 6000 = 12000. The box of 29 shows it with a dot between the
    // thousands.
    EXPECT_EQ(count("select pole31 from obrazcik0 where no=2"), 12000);
    EXPECT_EQ(form->boxes.value(QStringLiteral("pole29"))->text(), QStringLiteral("6.000"));

    // A typed VAT too far from 18 % colours both boxes; position 20 follows.
    data::startEdit(dm5.Qddv04A);
    // Position 01 is still 100000, so 18011 is 11 denars from the expected 18000, one more than
    // the tolerance allows. The 5 put into position 20 is replaced on posting by the sum, 18011.
    data::F(dm5.Qddv04A, "pole02")->setAsInteger(18011);
    data::F(dm5.Qddv04A, "pole20")->setAsInteger(5);
    dm5.Qddv04A.post();
    EXPECT_TRUE(form->marked(QStringLiteral("pole01")));
    EXPECT_TRUE(form->marked(QStringLiteral("pole02")));
    EXPECT_EQ(count("select pole20 from obrazcik0 where no=2"), 18011);

    // One position again from its number; "Ф1" on an extra posting row
    // names no position and changes nothing.
    emit form->numbers.value(QStringLiteral("02"))->clicked();
    EXPECT_EQ(count("select pole02 from obrazcik0 where no=2"), 18000);
    db().exec(QStringLiteral("insert into obrazcik1 (knig, obrazec, kod, formula) values (1, 'DDV-04', 'x1', '2p')"));
    dm5.Qddv04B.refresh();
    ASSERT_TRUE(dm5.Qddv04B.locate(QStringLiteral("kod"), QStringLiteral("x1")));
    // The expected message is announced before the click that brings it up, since the answer must
    // be ready when the dialog appears.
    ui->dialogs().expectMessage(QStringLiteral("Кодот x1 нема позиција во пријавата"));
    emit form->Label8->clicked();
    EXPECT_EQ(db().scalar(QStringLiteral("select formula from obrazcik1 where kod='x1'")).toString(), QStringLiteral("2p"));

    // The return's documents are linked under the client-year, the form and the number.
    QString linked;
    // The window is given a function in place of the documents list, so the test sees the link key
    // and the period text that would be handed to it.
    form->showDocuments = [&linked](const QString& vrska, const QString& opis2) { linked = vrska + u'|' + opis2; };
    emit form->Image10->clicked();
    EXPECT_EQ(linked, QStringLiteral("1#1#2025#DDV-04#2|01-02-2025 - 28-02-2025"));
    db().exec(QStringLiteral("update obrazcik0 set nalog='50-0001' where no=2"));
    dm5.Qddv04A.refresh();
    // A value that no formula gives, written past the window. Had the posted return been
    // recalculated, position 02 would be 18000 again; the 1 that remains proves it was not
    // touched.
    db().exec(QStringLiteral("update obrazcik0 set pole02=1 where no=2"));
    form->Image6Click();
    EXPECT_EQ(form->StatusBar1->currentMessage(), QStringLiteral("Постои книговодствен налог"));
    EXPECT_EQ(count("select pole02 from obrazcik0 where no=2"), 1);
    // The question is answered Yes and the return still stays: the confirmation does not override
    // the refusal for a return that has a voucher.
    ui->dialogs().expectQuestion(ui::Answer::Yes, QStringLiteral("Да се избрише записот?"));
    test::focus(form->DBGrid1);
    test::pressKey(form->DBGrid1, Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(count("select count(*) from obrazcik0 where no=2"), 1);

    // Takes a picture of the window when the variable names a directory, and is skipped otherwise.
    // The voucher and the amount are set back for the picture alone; the delete test below clears
    // the voucher itself and does not depend on this block.
    if (qEnvironmentVariableIsSet("KOVRA_SHOT_DIR")) {
        db().exec(QStringLiteral("update obrazcik0 set nalog='', pole02=18000 where no=2"));
        dm5.Qddv04A.refresh();
        form->resize(1366, 760);
        QApplication::processEvents();
        EXPECT_TRUE(form->grab().save(qEnvironmentVariable("KOVRA_SHOT_DIR") + QStringLiteral("/f_obrazci.png")));
    }

    // Without a voucher the confirmed delete goes through.
    db().exec(QStringLiteral("update obrazcik0 set nalog='' where no=2"));
    dm5.Qddv04A.refresh();
    ui->dialogs().expectQuestion(ui::Answer::Yes, QStringLiteral("Да се избрише записот?"));
    form->DBGrid1Delete();
    // The one row left is the January return, so the delete took the selected return and no other.
    EXPECT_EQ(count("select count(*) from obrazcik0"), 1);
}

// Posting a list row writes the list's totals into the return: 1000 + 500 = 1500 and 180 + 90 =
// 270. Once the return has a voucher, removing a row is refused on the status bar and both rows
// stay.
TEST_F(ObrazciWindowTest, ListTotalsGoIntoTheReturnAndAPostedReturnKeepsItsPredRows)
{
    returnRow(1, QDate(2025, 1, 1), QDate(2025, 1, 31));
    activate();
    for (const auto& [fak, ddv] : {std::pair{1000, 180}, {500, 90}}) {
        dm5.Qddv04t1.append();
        data::F(dm5.Qddv04t1, "iznosfak")->setAsInteger(fak);
        data::F(dm5.Qddv04t1, "iznosddv")->setAsInteger(ddv);
        dm5.Qddv04t1.post();
    }
    EXPECT_EQ(count("select pred_sostojba from obrazcik0 where no=1"), 1500);
    EXPECT_EQ(count("select pred_ddv from obrazcik0 where no=1"), 270);
    EXPECT_EQ(count("select count(*) from obrtabeli where vid='PRED' and no=1"), 2);

    db().exec(QStringLiteral("update obrazcik0 set nalog='50-0001' where no=1"));
    // The voucher was set by direct SQL, so the window's dataset is read again before the row is
    // removed.
    dm5.Qddv04A.refresh();
    dm5.Qddv04t1.remove();
    EXPECT_EQ(count("select count(*) from obrtabeli"), 2);
    EXPECT_EQ(form->StatusBar1->currentMessage(), QStringLiteral("Постои книговодствен налог"));
}

// Either f01 or r01 is enough to open the window. The rights are changed in the users table
// between the two calls without a new activation, so the check has to read them at each call.
TEST_F(ObrazciWindowTest, OpensOnlyForAFinanceRight)
{
    statutory::f_obrazci = form.get();
    db().exec(QStringLiteral("update users set f01=0 where user_id='op1'"));
    ui->dialogs().expectMessage(QStringLiteral("Немате овластување"));
    statutory::showF_obrazci();
    EXPECT_FALSE(form->isVisible());
    db().exec(QStringLiteral("update users set r01=1 where user_id='op1'"));
    statutory::showF_obrazci();
    EXPECT_TRUE(form->isVisible());
    // showF_obrazci reaches the window through this global pointer. TearDown destroys the window,
    // so the pointer is cleared before that.
    statutory::f_obrazci = nullptr;
}

// Starting the timer again while it runs must not queue another recalculation. The tick is called
// by hand, so the test waits for no real time; the handler then runs the work once and stops the
// timer.
TEST_F(ObrazciWindowTest, ThreeQuickChangesGiveOneRecalculation)
{
    int runs = 0;
    form->recalculateAdvances = [&runs] { ++runs; };
    for (int i = 0; i < 3; ++i)
        form->startTimer1();
    EXPECT_TRUE(form->Timer1->isActive());
    EXPECT_EQ(runs, 0);
    form->Timer1Timer();   // the timer's tick
    EXPECT_EQ(runs, 1);
    EXPECT_FALSE(form->Timer1->isActive());
}

} // namespace

// The three rows add up to 250000 and 18000 + 9000 + 18011 = 45011. The first two have exactly 18
// % VAT. In the third it is 11 denars too high, past the tolerance of 10, so it alone is drawn
// red.
TEST_F(ObrazciWindowTest, IpdopTotalsAndTheRowsDrawnRed)
{
    returnRow(1, QDate(2025, 1, 1), QDate(2025, 3, 31));
    activate();
    for (const auto& [fak, ddv] : {std::pair{100000, 18000}, {50000, 9000}, {100000, 18011}}) {
        dm5.Qddv04t3.append();
        data::F(dm5.Qddv04t3, "iznosfak")->setAsInteger(fak);
        data::F(dm5.Qddv04t3, "iznosddv")->setAsInteger(ddv);
        dm5.Qddv04t3.post();
    }
    EXPECT_EQ(count("select ipdop from obrazcik0 where no=1"), 250000);
    EXPECT_EQ(count("select ipdopd from obrazcik0 where no=1"), 45011);
    const int ddvColumn = 5;
    for (const auto& [row, red] : {std::pair{0, false}, {1, false}, {2, true}}) {
        // A new style for each row starts without a background colour, so a valid colour
        // afterwards was set by this call and not left from the row before.
        ui::CellStyle style;
        form->DBGrid15->onDrawCell(row, ddvColumn, style);
        EXPECT_EQ(style.background.isValid(), red) << row;
    }
}

// Clicking the caption opens a box for the account. An entry with a letter is refused with a
// message that quotes it, and konto1 keeps its old value. Digits are stored at once, but the
// captions go on using the account read at the start.
TEST_F(ObrazciWindowTest, ListAccountIsTypedAsDigitsAndWaitsForARestart)
{
    activate();
    emit form->Label162->clicked();
    ASSERT_TRUE(form->Edit4->isVisibleTo(form.get()));
    EXPECT_EQ(form->Edit4->text(), QString());
    form->Edit4->setText(QStringLiteral("12a"));
    ui->dialogs().expectMessage(QStringLiteral("12a"));
    form->accountBoxExit(form->Edit4);
    EXPECT_EQ(db().scalar(QStringLiteral("select konto1 from knig where knig=1")).toString(), QString());
    form->Edit4->setText(QStringLiteral("1307"));
    form->accountBoxExit(form->Edit4);
    EXPECT_TRUE(form->Edit4->isHidden());
    // Both accounts are read together, so that storing konto1 is seen to leave konto2 empty.
    EXPECT_EQ(db().scalar(QStringLiteral("select concat(konto1, '/', konto2) from knig where knig=1")).toString(),
              QStringLiteral("1307/"));
    EXPECT_EQ(form->StatusBar1->currentMessage(), QStringLiteral("Restartirajte go programot !"));
    // The caption keeps the account the program started with.
    EXPECT_EQ(form->Label161->text(), QStringLiteral("Од финансии 2200+1306"));
}

// The entry closes the quarter's VAT accounts: 2300 is debited with its credit turnover, 1300 and
// 13001 are credited with their debits, and the difference goes to 2309.
TEST_F(ObrazciWindowTest, ClosingEntryIsBuiltShownAndPostedIntoTheReturnsVoucher)
{
    QList<test::ChartAccount> accounts;
    for (const char* konto : {"1300", "13001", "2300", "2309", "1309"})
        accounts.append({QString::fromLatin1(konto), QStringLiteral("-")});
    test::Scenario(db(), shell.activation.current()).voucherSubgroup(1, "10", "Налози").chart(QStringLiteral("1"), accounts);
    db().exec(QStringLiteral("insert into obrazcik1 (knig, obrazec, kod) values (1, 'DDV-04', '31')"));
    returnRow(1, QDate(2025, 1, 1), QDate(2025, 3, 31));
    activate();
    // Computes the quarter before the entry is built: output VAT 18000 + 900 = 18900, because the
    // line of 31 January falls in this period, and input VAT 5700. The payable 13200 is the amount
    // that later appears on 2309.
    form->Image6Click();
    ledger::Preview shown;
    form->showEntry = [&shown](const ledger::Preview& p) { shown = p; };

    // Without a voucher number the entry is shown but not posted.
    form->Button10->click();
    EXPECT_EQ(form->Label132->text(), QStringLiteral("0"));
    EXPECT_FALSE(form->Button12->isEnabled());
    EXPECT_EQ(shown.size(), 4u);

    db().exec(QStringLiteral("update obrazcik0 set nalog='10-0005' where no=1"));
    dm5.Qddv04A.refresh();
    form->Button10->click();
    ASSERT_TRUE(form->Button12->isEnabled());
    // Posting disables the button again, so a second click cannot post the same entry twice.
    form->Button12->click();
    EXPECT_FALSE(form->Button12->isEnabled());
    QStringList lines;
    auto rs = db().query(QStringLiteral("select konto, dolguva, pobaruva from gkniga where dokbroj1='1#1#2025#DDV-04 1' order by konto"));
    while (rs.next())
        lines << QStringList{rs.text(0), rs.amount(1).toString(0), rs.amount(2).toString(0)}.join(u' ');
    // The debit of 18900 equals the credits 5000 + 700 + 13200, so the posted entry balances. The
    // opening voucher's 50000 on 2300 is not closed with it.
    EXPECT_EQ(lines, (QStringList{"1300 0 5000", "13001 0 700", "2300 18900 0", "2309 0 13200"}));
}
