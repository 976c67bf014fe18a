// The monthly profit-tax advances: the monthly obligation, each month's
// advance with its revaluation, the overpayment spent from February on, the
// year's totals, the months' posting into their voucher and the tab "МДБ"
// of the tax-office forms window with its deferred recalculation.

#include "statutory_fixture.h"

#include "ledger/journal/posting.h"
#include "statutory/dm5_statutory.h"
#include "statutory/dm7_statutory.h"
#include "statutory/f_obrazci.h"
#include "statutory/mdb.h"
#include "statutory/mdbprint.h"
#include "ledger/reports/reps.h"
#include "support/ui_harness.h"

#include <QDir>

using namespace kovra;
using test::db;

namespace {

// Percentages go in as text, so 2.5 or 2.3456 reaches Currency without passing through a binary
// double.
core::Currency pct(const char* text) { return core::Currency::fromString(QLatin1String(text)); }

// Checks the calculation rules on plain structures, with no table behind them: the rounding of a
// yearly obligation to a month, the order in which mdbAdvance decides, and the kinds exempt from
// revaluation.
TEST(MdbRules, MonthlyObligationAndTheAdvanceOfAMonth)
{
    struct Obligation {
        qint64 yearly;
        int months;
        std::optional<qint64> monthly;
    };
    // The division rounds to the nearest whole unit with halves going up: 100,000 / 12 = 8,333.33
    // gives 8,333, while 100,002 / 12 = 8,333.5 gives 8,334. Zero months yields no value instead
    // of a division by zero.
    for (const Obligation& o : {Obligation{120000, 12, 10000}, Obligation{100000, 12, 8333}, Obligation{100002, 12, 8334},
                                Obligation{100006, 12, 8334}, Obligation{5000, 0, std::nullopt}})
        EXPECT_EQ(statutory::mdbMonthlyObligation(o.yearly, o.months), o.monthly) << o.yearly;

    statutory::MdbYear y;
    y.mesobvrska = 10000;
    y.mesobvrskaLani = 8333;
    // Percentages are keyed by month, and a month without a key, such as February here, simply has
    // no revaluation.
    y.procent = {{3, pct("2.5")}, {4, pct("-1")}, {1, pct("10")}};
    struct Advance {
        int mesec;
        qint64 presmetano;
        const char* nalog;
        bool withoutRevaluation;
        qint64 expected;
    };
    // A voucher or an already computed presmetano is returned as it stands; only an open month
    // with presmetano 0 is calculated. That is why the last case expects 0 and not 10,250.
    const Advance cases[] = {
        {3, 0, "", false, 10250},   // March revalued by 2.5 %
        {2, 0, "", false, 10000},   // no percentage
        {4, 0, "", false, 10000},   // a negative one counts as none
        {1, 0, "", false, 9166},    // January: last year's 8,333 × 1.10 = 9,166.3
        {3, 0, "", true, 10000},    // kinds 111 and 112 are not revalued
        {3, 9000, "", false, 9000}, // an advance once computed is kept
        {3, 0, "10-0003", false, 0},// as is a month with a voucher
    };
    for (const Advance& c : cases) {
        y.withoutRevaluation = c.withoutRevaluation;
        statutory::MdbMonth m;
        m.mesec = c.mesec;
        m.presmetano = c.presmetano;
        m.nalog = QLatin1String(c.nalog);
        EXPECT_EQ(statutory::mdbAdvance(m, y), c.expected) << c.mesec << " " << c.presmetano << " " << c.nalog;
    }
    // The coefficient is rounded to four decimals before it multiplies:
    // 2.3456 % gives 1.0235, so 1,000,000 becomes 1,023,500, not 1,023,456.
    statutory::MdbYear large;
    // The amount has to be this large for the rounding of the coefficient to show; on 10,000 the
    // same two ways of multiplying would differ by less than one unit.
    large.mesobvrska = 1000000;
    large.procent = {{5, pct("2.3456")}};
    statutory::MdbMonth may;
    may.mesec = 5;
    EXPECT_EQ(statutory::mdbAdvance(may, large), 1023500);
    for (const char* vid : {"111", "112"})
        EXPECT_TRUE(statutory::mdbWithoutRevaluation(QLatin1String(vid)));
    // The exemption holds for the exact kinds: the neighbouring codes and an empty kind are
    // revalued as usual.
    for (const char* vid : {"", "110", "113"})
        EXPECT_FALSE(statutory::mdbWithoutRevaluation(QLatin1String(vid))) << vid;
}

// Gives the tests direct SQL access to the year's row in mdb1, the months in mdb2 and the
// percentages in mdbpr, so that expected figures are read from the tables and not from what the
// service returns.
class MdbTest : public test::StatutoryTestBase {
protected:
    // Uses replace, so a test may call it again for the same year. The overpayment pretakontacija
    // is given as a positive amount, while the unused rest in subneiskor is shown as a negative
    // one.
    void year(int godina, qint64 mesobvrska, qint64 pretakontacija = 0)
    {
        db().exec(data::Sql("replace into mdb1 (knig, client, godina, mesobvrska, pretakontacija) values (?, ?, ?, ?, ?)",
                            {Knig, Client, godina, mesobvrska, pretakontacija}));
    }
    // Inserts into the current year only. The row takes whatever it is given, including a month
    // number such as 13, which the refusal tests rely on.
    static void month(int mesec, const char* nalog = "", qint64 presmetano = 0, qint64 plateno = 0, qint64 iskoristeno = 0)
    {
        db().exec(data::Sql("insert into mdb2 (knig, client, godina, mesec, nalog, presmetano, plateno, iskoristeno)"
                            " values (?, ?, ?, ?, ?, ?, ?, ?)",
                            {Knig, Client, Godina, mesec, QLatin1String(nalog), presmetano, plateno, iskoristeno}));
    }
    // Percentages belong to a knig and a year, without a client, so the tests can enter them for
    // other tenants by number alone.
    static void percentage(int knig, int mesec, const char* procent)
    {
        db().exec(data::Sql("insert into mdbpr (knig, godina, mesec, procent) values (?, ?, ?, ?)",
                            {knig, Godina, mesec, QLatin1String(procent)}));
    }
    // "month presmetano plateno iskoristeno subneiskor nalog" per month.
    static QStringList months()
    {
        QStringList out;
        auto rs = db().query(data::Sql("select mesec, presmetano, plateno, iskoristeno, subneiskor, nalog from mdb2"
                                       " where knig=? and client=? and godina=? order by mesec",
                                       {Knig, Client, Godina}));
        while (rs.next())
            out << QStringList{rs.text(0), rs.amount(1).toString(0), rs.amount(2).toString(0), rs.amount(3).toString(0),
                               rs.amount(4).toString(0), rs.text(5)}
                       .join(u' ')
                       .trimmed();
        return out;
    }
    // The order here is computed, used, paid, unused, whereas months() lists paid before used;
    // keep this in mind when comparing the two strings. concat_ws skips NULL, so an unfilled total
    // would shorten the string and not show as 0.
    static QString totals()
    {
        return db().scalar(data::Sql("select concat_ws(' ', round(sumpresmetano), round(sumiskoristeno), round(sumplateno),"
                                     " round(sumneiskoristeno)) from mdb1 where knig=? and client=? and godina=?",
                                     {Knig, Client, Godina}))
            .toString();
    }
    data::WriteRule rule() const
    {
        return data::WriteRule(shell.activation.current(), data::Right("f01"), data::WriteScope::Year);
    }
    // The rule is passed as a function and built from the current activation each time it is asked
    // for, so the service doesn't hold on to the session that was active when the fixture was
    // created.
    statutory::MonthlyAdvances advances{db(), [this] { return rule(); }};
};

TEST_F(MdbTest, OverpaymentIsSpentFromFebruaryAndTheTotalsAreSaved)
{
    // January is computed from last year's monthly obligation, so without this row its advance
    // would be 0.
    year(Godina - 1, 8333);
    year(Godina, 10000, 15000);
    for (int m = 1; m <= 3; ++m)
        month(m);
    const statutory::MdbTotals t = advances.recalculate(shell.activation.current(), QString());
    // January is paid in full and leaves the 15,000 untouched. February uses 10,000 of it and pays
    // nothing, March uses the remaining 5,000 and pays 5,000. The last figure of each month is
    // what is still unused, with a minus sign.
    EXPECT_EQ(months(), (QStringList{"1 8333 8333 0 -15000", "2 10000 0 10000 -5000", "3 10000 5000 5000 0"}));
    EXPECT_EQ(t.neiskoristeno, 0);
    EXPECT_EQ(totals(), QStringLiteral("28333 15000 13333 0"));

    // A negative overpayment counts as none.
    db().exec("update mdb1 set pretakontacija=-2000 where godina=?", {Godina});
    // An advance other than 0 is kept, so presmetano is cleared to have the months computed anew
    // under the changed overpayment.
    db().exec("update mdb2 set presmetano=0", {});
    advances.recalculate(shell.activation.current(), QString());
    EXPECT_EQ(months(), (QStringList{"1 8333 8333 0 0", "2 10000 10000 0 0", "3 10000 10000 0 0"}));
    EXPECT_EQ(totals(), QStringLiteral("28333 0 28333 0"));
}

// A month with a voucher is left as it was entered, but its used part still lowers what the
// following months may spend.
TEST_F(MdbTest, AMonthWithAVoucherKeepsItsFiguresAndStillSpends)
{
    year(Godina, 10000, 15000);
    // These figures differ on purpose from what a calculation would give, so any recalculation of
    // the month would show.
    month(2, "10-0002", 9000, 1000, 8000);
    month(3);
    db().exec("update mdb1 set mesobvrska=20000 where godina=?", {Godina});
    advances.recalculate(shell.activation.current(), QString());
    // February's 8,000 leaves 7,000 of the 15,000. March takes the new obligation of 20,000, uses
    // those 7,000 and pays 13,000.
    EXPECT_EQ(months(), (QStringList{"2 9000 1000 8000 -7000 10-0002", "3 20000 13000 7000 0"}));
    EXPECT_EQ(totals(), QStringLiteral("29000 15000 14000 0"));
}

// The kind is handed to recalculate by the caller: 110 is revalued, 111 is not.
TEST_F(MdbTest, RevaluationAndKindsWithoutIt)
{
    year(Godina, 10000);
    percentage(Knig, 3, "2.5");
    for (int m = 2; m <= 3; ++m)
        month(m);
    advances.recalculate(shell.activation.current(), QStringLiteral("110"));
    EXPECT_EQ(months(), (QStringList{"2 10000 10000 0 0", "3 10250 10250 0 0"}));
    // Without this reset March would keep the 10,250 of the first run, and the second run would
    // not show the effect of kind 111.
    db().exec("update mdb2 set presmetano=0", {});
    advances.recalculate(shell.activation.current(), QStringLiteral("111"));
    EXPECT_EQ(months(), (QStringList{"2 10000 10000 0 0", "3 10000 10000 0 0"}));
}

TEST_F(MdbTest, MonthsAddedAndPercentagesTakenFromOtherTenants)
{
    const data::Session s = shell.activation.current();
    percentage(Knig, 1, "1");
    percentage(Knig, 3, "2");
    // Only months that have a percentage are added, hence 2 for January and March; the second call
    // finds both present and adds nothing.
    EXPECT_EQ(advances.activateAll(s), 2);
    EXPECT_EQ(advances.activateAll(s), 0);
    EXPECT_EQ(advances.addMonth(s) > 0, true);
    // addMonth has put in a second March, so mdb2 accepts two rows for one month. ensureMonth, in
    // contrast, answers false for a month already present.
    EXPECT_EQ(months(), (QStringList{"1 0 0 0 0", "3 0 0 0 0", "3 0 0 0 0"}));
    EXPECT_FALSE(advances.ensureMonth(s, 1));
    EXPECT_TRUE(advances.ensureMonth(s, 5));

    // March the tenant has; April two tenants agree on 2.5, one says 3;
    // May the template tenant's 1.5 wins over two others' 4.
    percentage(2, 3, "9");
    percentage(2, 4, "2.5");
    percentage(3, 4, "2.5");
    percentage(4, 4, "3");
    percentage(2, 5, "4");
    percentage(3, 5, "4");
    percentage(1001, 5, "1.5");
    // The result counts the percentages taken over: April and May. March is skipped because the
    // tenant's own 2 stands against the 9 of another tenant.
    EXPECT_EQ(advances.takePercentages(s, 1001), 2);
    const auto own = [] {
        QStringList out;
        auto rs = db().query(data::Sql("select mesec, procent from mdbpr where knig=? order by mesec", {Knig}));
        while (rs.next())
            out << rs.text(0) + u' ' + rs.amount(1).toString(1);
        return out;
    };
    EXPECT_EQ(own(), (QStringList{"1 1.0", "3 2.0", "4 2.5", "5 1.5"}));
    // After the first run each of the offered months has a percentage of its own, so nothing is
    // left to take.
    EXPECT_EQ(advances.takePercentages(s, 1001), 0);
}

// Prepares one computed March of 10,250 with a voucher number, plus the two accounts and the
// voucher subgroup for its posting.
class MdbPostingTest : public MdbTest {
protected:
    void SetUp() override
    {
        MdbTest::SetUp();
        QList<test::ChartAccount> accounts{{QStringLiteral("8100"), QStringLiteral("-")}, {QStringLiteral("23301"), QStringLiteral("-")}};
        test::Scenario(db(), shell.activation.current()).voucherSubgroup(1, "10", "Налози").chart(QStringLiteral("1"), accounts);
        year(Godina, 10000);
        percentage(Knig, 3, "2.5");
        month(3);
        advances.recalculate(shell.activation.current(), QString());
        // The voucher number is written only after the recalculation; set earlier, it would have
        // frozen the month with an advance of 0.
        db().exec("update mdb2 set nalog='10-0003' where mesec=3", {});
        id = db().scalar(QStringLiteral("select idmdb2 from mdb2 where mesec=3")).toInt();
    }
    // Sorting by pobaruva puts the debit line first, since its credit amount is 0, so the lists
    // compare in a fixed order.
    static QStringList voucher()
    {
        QStringList out;
        auto rs = db().query(QStringLiteral("select konto, dolguva, pobaruva, data, opis, dokbroj1 from gkniga where nalog='10-0003' order by pobaruva, konto"));
        while (rs.next())
            out << QStringList{rs.text(0), rs.amount(1).toString(0), rs.amount(2).toString(0), rs.date(3).toString(Qt::ISODate),
                               rs.text(4), rs.text(5)}
                       .join(u'|');
        return out;
    }
    int id = 0;
};

TEST_F(MdbPostingTest, MonthIsPostedIntoItsVoucherAndRepostingReplacesIt)
{
    const data::Session s = shell.activation.current();
    const ledger::Preview entry = advances.entry(s, id, QStringLiteral("8100"), QStringLiteral("23301"));
    ASSERT_EQ(entry.size(), 2u);
    EXPECT_TRUE(statutory::MonthlyAdvances::mayPost(entry));
    ledger::PostingService service(db(), ledger::PostingScope::fromSession(s));
    // Both lines carry the full advance, one in debit and one in credit, and are dated on the last
    // day of the month.
    statutory::MonthlyAdvances::post(entry, service);
    const QStringList posted{"8100|10250|0|2025-03-31|МДБ 3м/2025|1#1#2025#MDB 3-2025",
                             "23301|0|10250|2025-03-31|МДБ 3м/2025|1#1#2025#MDB 3-2025"};
    EXPECT_EQ(voucher(), posted);
    // The entry is built again from the month and posted to the same voucher; if posting only
    // appended, voucher() would return four lines.
    statutory::MonthlyAdvances::post(advances.entry(s, id, QStringLiteral("8100"), QStringLiteral("23301")), service);
    EXPECT_EQ(voucher(), posted);

    // No advance: nothing to post; a voucher without a dash: not posted.
    db().exec("update mdb2 set presmetano=0 where idmdb2=?", {id});
    EXPECT_TRUE(advances.entry(s, id, QStringLiteral("8100"), QStringLiteral("23301")).empty());
    // The advance is restored together with the faulty number, so the entry has lines again and
    // the refusal can only come from the voucher.
    db().exec("update mdb2 set presmetano=10250, nalog='100003' where idmdb2=?", {id});
    EXPECT_FALSE(statutory::MonthlyAdvances::mayPost(advances.entry(s, id, QStringLiteral("8100"), QStringLiteral("23301"))));
    // An account left empty gives no line.
    EXPECT_EQ(advances.entry(s, id, QStringLiteral("8100"), QString()).size(), 1u);
    // A month outside the year is refused with a message.
    db().exec("update mdb2 set mesec=13 where idmdb2=?", {id});
    EXPECT_THROW(advances.entry(s, id, QStringLiteral("8100"), QStringLiteral("23301")), core::KovraError);
}

// Runs the same calculation through the window. Members are declared in the order of their
// dependence: parts before dm5, which takes it, and the form last, since it works on both data
// modules.
class MdbWindowTest : public MdbTest {
protected:
    // The month names are supplied here, and f_reps is pointed at the fixture's own reps, whose
    // Mtemp the payment order tests inspect.
    void SetUp() override
    {
        MdbTest::SetUp();
        clients.Qclients.open();
        shell.Qknig.setParam(QStringLiteral("knig"), Knig);
        ui = std::make_unique<test::UiScope>();
        form = std::make_unique<statutory::Tf_obrazci>(dm5, [this]() -> statutory::Dm7Statutory& { return dm7; }, shell, clients);
        form->monthNames = [] {
            return QStringList{"Јануари", "Февруари", "Март", "Април", "Мај", "Јуни", "Јули", "Август", "Септември",
                               "Октомври", "Ноември", "Декември"};
        };
        test::showActive(form.get());
        form->PageControl1->setCurrentIndex(3);
        ledger::f_reps = &reps;
    }
    // The global pointer is cleared first because reps dies with the fixture, then the form goes
    // before the UiScope it was created under.
    void TearDown() override
    {
        ledger::f_reps = nullptr;
        form.reset();
        ui.reset();
    }
    ledger::Tf_reps reps;
    data::Query parts;
    statutory::Dm5Statutory dm5{db(), shell, parts};
    statutory::Dm7Statutory dm7{db(), shell};
    std::unique_ptr<test::UiScope> ui;
    std::unique_ptr<statutory::Tf_obrazci> form;
};

TEST_F(MdbWindowTest, YearlyObligationSpreadAndBurstOfChangesGivesOneRecalculation)
{
    // The tenant without accounts gets the defaults.
    EXPECT_EQ(data::text(dm7.Qmdb_konta, "konto_dolguva"), QStringLiteral("8100"));
    EXPECT_EQ(data::text(dm7.Qmdb_konta, "konto_pobaruva"), QStringLiteral("23301"));

    int runs = 0;
    // The form's own handler is kept and called inside the counter, so runs are counted while the
    // recalculation still takes place.
    const auto recalc = form->recalculateAdvances;
    form->recalculateAdvances = [&runs, recalc] {
        ++runs;
        recalc();
    };
    percentage(Knig, 3, "2.5");
    dm7.Qmdbpr.refresh();
    // Each click adds one month, giving January, February and March.
    for (int m = 1; m <= 3; ++m)
        test::click(form->Button9);
    EXPECT_EQ(dm7.Qmdb2.recordCount(), 3);

    // Leaving the months grid recalculated them and made the year's row.
    ASSERT_TRUE(data::startEdit(dm7.Qmdb1));
    data::F(dm7.Qmdb1, "godisnaobvrska")->setAsCurrency(core::Currency::fromUnits(100002));
    // The monthly obligation follows the yearly one at once, before the row is posted: 100,002 /
    // 12 is rounded up to 8,334.
    EXPECT_EQ(data::amount(dm7.Qmdb1, "mesobvrska").roundToUnits(), 8334);
    data::F(dm7.Qmdb1, "godisnaobvrska")->setAsCurrency(core::Currency::fromUnits(120000));
    data::F(dm7.Qmdb1, "pretakontacija")->setAsCurrency(core::Currency::fromUnits(15000));
    dm7.Qmdb1.post();
    EXPECT_TRUE(form->Timer1->isActive());
    // Recalculations may already have run while the months were added, so only the difference from
    // here on is compared.
    const int before = runs;
    // The timer's handler is called directly, so the test doesn't wait for the interval. Three
    // field changes and a post end in this single run, which also stops the timer.
    form->Timer1Timer();
    EXPECT_EQ(runs, before + 1);
    EXPECT_FALSE(form->Timer1->isActive());
    // There is no row for last year, so January's advance is 0. March is 10,000 × 1.025 = 10,250,
    // of which the remaining 5,000 of the overpayment covers a part.
    EXPECT_EQ(months(), (QStringList{"1 0 0 0 -15000", "2 10000 0 10000 -5000", "3 10250 5250 5000 0"}));
    // The totals are on the year's row without another save.
    EXPECT_EQ(totals(), QStringLiteral("20250 15000 5250 0"));
    EXPECT_EQ(data::amount(dm7.Qmdb1, "sumplateno").roundToUnits(), 5250);

    // "Налог" takes the VAT return's voucher; "Контирај" shows the entry.
    dm7.Qmdb2.last();
    db().exec(data::Sql("insert into obrazcik0 (knig, client, godina, obrazec, no, data1, data2, nalog)"
                        " values (?, ?, ?, 'DDV-04', 1, '2025-03-01', '2025-03-31', '10-0003')",
                        {Knig, Client, Godina}));
    // The return was inserted by SQL behind the open dataset, which has to be reopened to see it.
    dm5.Qddv04A.close();
    dm5.Qddv04A.open();
    form->Label135Click();
    EXPECT_EQ(months().last(), QStringLiteral("3 10250 5250 5000 0 10-0003"));
    form->Button13Click();
    EXPECT_EQ(form->mdbEntry().size(), 2u);
    EXPECT_TRUE(form->Button14->isEnabled());
}

TEST_F(MdbWindowTest, EveryMonthOfThePercentagesActivated)
{
    for (int m = 1; m <= 12; ++m)
        percentage(Knig, m, m % 3 == 0 ? "2.5" : "0");
    dm7.Qmdbpr.refresh();
    year(Godina - 1, 9500);
    year(Godina, 10000, 25000);
    // Both year rows were written directly to the table, so the datasets are opened again before
    // the window works with them.
    dm7.openMdb();
    form->Image7Click();
    EXPECT_EQ(dm7.Qmdb2.recordCount(), 12);
    // February uses 10,000 and March 10,250 of the 25,000, which leaves 4,750. By December it is
    // spent and the whole revalued advance is paid.
    EXPECT_EQ(months().at(2), QStringLiteral("3 10250 0 10250 -4750"));
    EXPECT_EQ(months().at(11), QStringLiteral("12 10250 10250 0 0"));
    // With mesec 3 the report query returns the months up to and including March, not March alone.
    data::reopen(dm7.Qmdb2r, {{"knig", Knig}, {"client", Client}, {"godina", Godina}, {"mesec", 3}});
    EXPECT_EQ(dm7.Qmdb2r.recordCount(), 3);
    dm7.Qmdb2r.last();
    EXPECT_EQ(data::text(dm7.Qmdb2r, "cmesec"), QStringLiteral("Март"));
    // The form of March: the month, its advance and the months up to it.
    ASSERT_TRUE(dm7.Qmdb2.locate(QStringLiteral("mesec"), 3));
    const QString page = statutory::prepareMdbForm(dm7, QStringLiteral("Прв клиент")).pageText(0).join(u'\n');
    EXPECT_TRUE(page.contains(QStringLiteral("3м/2025"))) << qPrintable(page);
    EXPECT_TRUE(page.contains(QStringLiteral("Февруари")));
    EXPECT_FALSE(page.contains(QStringLiteral("Април")));
    // Saves a picture of the window only when the environment variable names a directory; the
    // result of the test doesn't depend on it.
    if (const QString shot = qEnvironmentVariable("KOVRA_SCREENSHOT_DIR"); !shot.isEmpty())
        form->grab().save(QDir(shot).filePath(QStringLiteral("f_obrazci_mdb.png")));
}

// Each refusal must show its message and leave Mtemp empty, so that no payment order is prepared.
TEST_F(MdbWindowTest, PaymentOrdersOfARefundAndOfAMonthOutsideTheYearAreRefused)
{
    db().exec(data::Sql("insert into obrazcik0 (knig, client, godina, obrazec, no, data1, data2, pole31)"
                        " values (?, ?, ?, 'DDV-04', 1, '2025-03-01', '2025-03-31', -500)",
                        {Knig, Client, Godina}));
    dm5.Qddv04A.close();
    dm5.Qddv04A.open();
    // The expected message is registered before the call that raises it; pending() at the end
    // confirms that both messages did appear.
    ui->dialogs().expectMessage(QStringLiteral("Пријавата е за поврат: нема уплатница"));
    form->pp50(2);
    EXPECT_EQ(reps.Mtemp.recordCount(), 0);

    month(13);
    dm7.Qmdb2.refresh();
    // Month 13 sorts last, which brings the cursor onto the row that has to be refused.
    dm7.Qmdb2.last();
    ui->dialogs().expectMessage(QStringLiteral("13"));
    form->pp50_mdb(1);
    EXPECT_EQ(ui->dialogs().pending(), 0);
    EXPECT_EQ(reps.Mtemp.recordCount(), 0);
}

} // namespace
