// The payroll month and its rows through DM2's datasets, as a payroll window
// drives them: keys and defaults, the dispatcher and its variants, guards,
// batches of 26 posts, the plata5 mirror and the net proposal.

#include "payroll_fixture.h"

#include "data/guard.h"

using namespace kovra;
using namespace kovra::payroll;
using namespace kovra::payroll::testing;
using data::Dataset;

namespace {

class PayrollRows : public PayrollTest {
protected:
    Dataset& rows() { return dm.Qplata2; }
    // Adds one deduction for the employee by direct SQL, with its own pl_odbitok1 parent; both
    // rows share the key vrska + "#1". A month must be current, since vrska is read from the
    // header. The number is fixed at 1, so a second call for the same month would repeat the
    // parent's key.
    void deduction(int sifra, const char* iznos)
    {
        const QString vrska = dm.Qplata1.fieldByName(QStringLiteral("vrska"))->asString();
        db().exec(data::Sql("insert into pl_odbitok1 (knig, client, godina, vrska, broj, vrska2) values (?,?,?,?,1,?)",
                            {Knig, Client, Godina, vrska, vrska + QStringLiteral("#1")}));
        db().exec(data::Sql("insert into pl_odbitok2 (vrska, vrska2, sifra, csifra, brpri, iznos) values (?,?,?,?,'1',?)",
                            {vrska, vrska + QStringLiteral("#1"), sifra, QStringLiteral("1#7#%1").arg(sifra),
                             QVariant::fromValue(C(iznos))}));
    }
    // Each call is a complete edit and post, so the header's rules run for one field at a time and
    // the order of calls in a test matters.
    void setHeader(const char* name, const QVariant& v)
    {
        dm.Qplata1.edit();
        dm.Qplata1.fieldByName(QLatin1String(name))->setValue(v);
        dm.Qplata1.post();
    }
    // Posts the current row with no field changed, to run its calculation again after a flag or
    // the header has changed.
    void repost()
    {
        rows().edit();
        rows().post();
    }
};

// The key is tenant, client, year and month joined by "#", with the mark directly after the month:
// mes "05" and kroz "a" give "1#7#2012#05A". Changing the mark later rebuilds the key.
TEST_F(PayrollRows, HeaderKeysAndDefaults)
{
    // Standing on a year of the list makes it the client's payroll year.
    EXPECT_EQ(db().scalar(QStringLiteral("select plata_godina from clients where client=7")).toInt(), 2012);
    month(QStringLiteral("05"), QStringLiteral("101"), QStringLiteral("a"));
    const Dataset& h = dm.Qplata1;
    EXPECT_EQ(h.fieldByName(QStringLiteral("kroz"))->asString(), QStringLiteral("A"));
    EXPECT_EQ(h.fieldByName(QStringLiteral("vrska"))->asString(), QStringLiteral("1#7#2012#05A"));
    EXPECT_EQ(h.fieldByName(QStringLiteral("godmes"))->asString(), QStringLiteral("2012-05"));
    EXPECT_EQ(h.fieldByName(QStringLiteral("koeficient"))->asCurrency(), C("1"));
    // The client remembers the month the headers move to.
    month(QStringLiteral("06"), QStringLiteral("101"));
    // The second month() left the header on June, so going back to May is a real move and must
    // rewrite plata_vrska.
    dm.Qplata1.locate(QStringLiteral("vrska"), QStringLiteral("1#7#2012#05A"));
    EXPECT_EQ(db().scalar(QStringLiteral("select plata_vrska from clients where client=7")).toString(),
              QStringLiteral("1#7#2012#05A"));
    // A Cyrillic mark is stored in Latin capitals.
    setHeader("kroz", QStringLiteral("б"));
    EXPECT_EQ(h.fieldByName(QStringLiteral("vrska"))->asString(), QStringLiteral("1#7#2012#05B"));
}

// The refusal raises no exception: the post goes through, zakl reads 1 again and the reason
// arrives once through payrollStatus.
TEST_F(PayrollRows, APaidPayrollCannotBeUnlocked)
{
    QStringList status;
    dm.payrollStatus = [&](const QString& s) { status << s; };
    month(QStringLiteral("05"), QStringLiteral("101"));
    // The payroll is marked as paid before it is locked; it is this value that makes the later
    // unlocking fail.
    setHeader("isplata", 3);
    setHeader("zakl", 1);
    setHeader("zakl", 0);
    EXPECT_EQ(dm.Qplata1.fieldByName(QStringLiteral("zakl"))->asInteger(), 1);
    EXPECT_EQ(status, QStringList{QStringLiteral("Платата е исплатена, недезволено отклучување")});
}

TEST_F(PayrollRows, APostedRowIsCalculatedAndItsEmployeeKeyed)
{
    // Starting on 1 May 2002 gives exactly ten full years of service in May 2012, the godstaz
    // expected below.
    employee(3, {{"datapoc", QDate(2002, 5, 1)}});
    month(QStringLiteral("05"), QStringLiteral("101"));
    row(3, "20000");
    EXPECT_EQ(rows().fieldByName(QStringLiteral("csifra"))->asString(), QStringLiteral("1#7#3"));
    EXPECT_EQ(rows().fieldByName(QStringLiteral("vrska2"))->asString(), QStringLiteral("1#7#2012#05#3#1"));
    EXPECT_EQ(rows().fieldByName(QStringLiteral("ime"))->asString(), QStringLiteral("Име3"));
    EXPECT_EQ(rows().fieldByName(QStringLiteral("godstaz"))->asInteger(), 10);
    // 20000 less 5400 contributions and 760 tax gives 13840.
    EXPECT_EQ(field("plataef1"), QStringLiteral("13840"));
    // The part of the net that is due to service: ten years correspond to 5 percent, and 13840 -
    // 13840 / 1.05 is 659 after rounding.
    EXPECT_EQ(field("plata_staz"), QStringLiteral("659"));
    EXPECT_EQ(rows().fieldByName(QStringLiteral("st_den"))->asInteger(), 31);
}

// The owner's row is posted first on purpose. If the calculation kept the last employee found, row
// 99 would take over his zero tax base and ten years of service.
TEST_F(PayrollRows, AnUnknownEmployeeIsCalculatedWithDefaultsNotThePreviousEmployee)
{
    employee(1, {{"sopstvenik", 1}, {"datapoc", QDate(2002, 5, 1)}});
    clients.Qclients.edit();
    clients.Qclients.fieldByName(QStringLiteral("vid"))->setAsString(QStringLiteral("111"));
    clients.Qclients.post();
    month(QStringLiteral("05"), QStringLiteral("101"));
    row(1, "20000");
    EXPECT_EQ(field("osnpd"), QStringLiteral("0"));   // the owner
    // No employee 99 exists. The post is still accepted, with an empty name, no service and the
    // ordinary calculation.
    row(99, "20000");
    EXPECT_EQ(rows().fieldByName(QStringLiteral("ime"))->asString(), QString());
    EXPECT_EQ(rows().fieldByName(QStringLiteral("godstaz"))->asInteger(), 0);
    // The usual base, 20000 - 5400 - 7000 = 7600; the 240 below is 1.2 percent of 20000.
    EXPECT_EQ(field("osnpd"), QStringLiteral("7600"));
    EXPECT_EQ(field("nevrab1"), QStringLiteral("240"));
}

// Runs one employee through three obligation codes whose rows are calculated by different rules,
// comparing only the fields listed for each.
TEST_F(PayrollRows, ObligationVariants)
{
    struct Case {
        const char* name;
        QString obvrska;
        const char* gross;
        const char* cas_r;
        const char* deduction;   // the row's deductions, empty for none
        // The map is keyed by pointer, so it is ordered by address and not by text. That is enough
        // here because it is only iterated; a lookup by name would not be reliable.
        std::map<const char*, const char*> expected;
    };
    // June gets rates of its own, 18.8 and 7.5, so a calculation that used May's parameters would
    // show up as 1800 instead of 1880.
    MonthParams june = workedMonth();
    june.mes = QStringLiteral("06");
    june.pnz = C("18.8");
    june.zdrv = C("7.5");
    params(june);
    // Code 201 traced: 10000 - 1880 - 750 leaves 7370, taxed without the 7000 exemption at 737;
    // the remaining 6633 goes to zadrski and nothing is left to pay out. Code 399 with 0 hours has
    // no contributions: the tax is 1200 and plataef1 10800, yet plata_ef and the payout stay at
    // the gross of 12000.
    const Case cases[] = {
        {"201: service contract", QStringLiteral("201"), "10000", "176", "",
         {{"pio1", "1880"}, {"zdrav1", "750"}, {"osnpd", "7370"}, {"persdan", "737"}, {"plataef1", "7370"},
          {"plata_ef", "7370"}, {"zadrski", "6633"}, {"zaisplata", "0"}}},
        {"399 without hours: no contributions, the intern gets the gross", QStringLiteral("399"), "12000", "0", "",
         {{"pio1", "0"}, {"dzdrav1", "0"}, {"persdan", "1200"}, {"plataef1", "10800"}, {"plata_ef", "12000"},
          {"zaisplata", "12000"}}},
        {"242 with deductions above the net: capped", QStringLiteral("242"), "10000", "176", "20000",
         {{"pio1", "400"}, {"pio2", "200"}, {"persdan", "940"}, {"zadrski", "8460"}, {"zaisplata", "0"},
          {"plata_ef", "10000"}, {"plataef1", "10000"}}},
    };
    employee(1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The obligation code doubles as the kroz mark, which gives the three June payrolls
        // different keys.
        month(QStringLiteral("06"), c.obvrska, c.obvrska);
        // The deduction has to exist before the row is posted, as the post reads it. For code 242,
        // 400 and 200 leave 9400, the tax is 940, and the 20000 asked for is cut to the remaining
        // 8460.
        if (*c.deduction)
            deduction(1, c.deduction);
        row(1, c.gross, c.cas_r);
        for (const auto& [name, value] : c.expected)
            EXPECT_EQ(field(name), QString::fromLatin1(value)) << name;
        // Whatever the deductions, the amount to pay out must not go below zero.
        EXPECT_GE(rows().fieldByName(QStringLiteral("zaisplata"))->asCurrency(), Currency());
    }
}

// Covers two flags that change what a post does: samozadrski takes the deductions, and flagimport
// leaves a regular row's amounts as entered.
TEST_F(PayrollRows, DeductionsOnlyPassAndBulkImport)
{
    employee(1);
    month(QStringLiteral("05"), QStringLiteral("101"));
    deduction(1, "20000");
    row(1, "20000");
    EXPECT_EQ(field("zaisplata"), QStringLiteral("13840"));   // a regular post does not take deductions

    // With this flag the post takes deductions from the net. Of the 20000 only 13840 can be
    // withheld, so the payout drops to 0.
    dm.samozadrski = true;
    repost();
    EXPECT_EQ(field("zadrski"), QStringLiteral("13840"));
    EXPECT_EQ(field("zaisplata"), QStringLiteral("0"));
    // The header's bezodbit switches deductions off even while the flag is set, and the full net
    // is paid out again.
    setHeader("bezodbit", 1);
    repost();
    EXPECT_EQ(field("zadrski"), QStringLiteral("0"));
    EXPECT_EQ(field("zaisplata"), QStringLiteral("13840"));
    // The flag stays set until someone clears it, so it is cleared before the import part, which
    // would otherwise run under both.
    dm.samozadrski = false;

    // A bulk import keeps the regular row's amounts as written.
    dm.flagimport = true;
    rows().edit();
    // No rate gives 123 from this gross; a recalculation would replace it with 3600, 18 percent of
    // 20000.
    rows().fieldByName(QStringLiteral("pio1"))->setAsCurrency(C("123"));
    rows().post();
    EXPECT_EQ(field("pio1"), QStringLiteral("123"));
    // ... and still recalculates a service contract.
    month(QStringLiteral("05"), QStringLiteral("201"), QStringLiteral("K"));
    // The "K" mark keeps this payroll apart from the May one above. Import is still on, yet pio1
    // becomes 18 percent of 10000.
    row(1, "10000");
    EXPECT_EQ(field("pio1"), QStringLiteral("1800"));
    EXPECT_EQ(field("sif_staz"), QStringLiteral("3333"));
}

// SetUp only adds May, so July has no row in pl_mpar. The error must carry the month's key, so
// that the operator knows which parameters to enter.
TEST_F(PayrollRows, AMonthWithoutParametersRefusesThePostNamingTheMonth)
{
    employee(1);
    month(QStringLiteral("07"), QStringLiteral("101"));
    // The row is filled by hand instead of through row(), so that only the post itself stands
    // inside the try block.
    rows().append();
    rows().fieldByName(QStringLiteral("sifra"))->setAsInteger(1);
    rows().fieldByName(QStringLiteral("plata_vkup"))->setAsCurrency(C("20000"));
    try {
        rows().post();
        FAIL() << "posted without parameters";
    } catch (const PayrollError& e) {
        EXPECT_TRUE(e.text().contains(QStringLiteral("2012-07"))) << e.text().toStdString();
    }
    // A refused post leaves the row in insert state with its values, and it must be cancelled
    // before going on.
    EXPECT_EQ(rows().state(), data::DatasetState::Insert);
    rows().cancel();
    // Applying after the cancel shows that the refused row was not left among the pending ones.
    dm.applyPayRows();
    EXPECT_EQ(count(QStringLiteral("select count(*) from plata2")), 0);
    PayContext ctx = dm.context();
    // The net-to-gross calculation behaves differently from the post: without parameters it
    // returns zero and does not throw.
    EXPECT_EQ(GrossNet(ctx).netovobruto(C("20000"), C("176"), {}, {}, {}, {}), Currency());
}

// Without the month's average pay every contribution would come out 0: the
// regular row is refused, naming the month, and nothing is stored.
TEST_F(PayrollRows, AMonthWithoutAveragePayRefusesTheRegularRow)
{
    employee(1);
    // Changed before month() opens the parameter dataset, so the dataset reads the zero. The row
    // for May still exists, which makes this a different case from a month with no parameters.
    db().exec(QStringLiteral("update pl_mpar set mpp=0 where godmes='2012-05'"));
    month(QStringLiteral("05"), QStringLiteral("101"));
    rows().append();
    rows().fieldByName(QStringLiteral("sifra"))->setAsInteger(1);
    rows().fieldByName(QStringLiteral("plata_vkup"))->setAsCurrency(C("20000"));
    try {
        rows().post();
        FAIL() << "posted without the average pay";
    } catch (const PayrollError& e) {
        // The text has to name both the missing parameter and the month.
        EXPECT_TRUE(e.text().contains(QStringLiteral("МПП"))) << e.text().toStdString();
        EXPECT_TRUE(e.text().contains(QStringLiteral("2012-05"))) << e.text().toStdString();
    }
    rows().cancel();
    dm.applyPayRows();
    EXPECT_EQ(count(QStringLiteral("select count(*) from plata2")), 0);
}

// Posts are collected and sent as one batch when the 26th arrives, which spares a round trip for
// each row.
TEST_F(PayrollRows, TwentySixPostsReachTheServerTogether)
{
    for (int i = 1; i <= 26; ++i)
        employee(i);
    month(QStringLiteral("05"), QStringLiteral("101"));
    // A separate connection sees only what has been committed, so it tells rows on the server from
    // rows still held on this side.
    auto other = test::newConnection();
    for (int i = 1; i <= 25; ++i)
        row(i, "20000");
    // 25 posted rows are still one short of a batch, so nothing has arrived yet.
    EXPECT_EQ(other->scalar(QStringLiteral("select count(*) from plata2")).toInt(), 0);
    row(26, "20000");
    EXPECT_EQ(other->scalar(QStringLiteral("select count(*) from plata2")).toInt(), 26);
    // The counter starts again after a batch, so the next one also takes 26 posts.
    EXPECT_EQ(dm.postCounter(), 0);
}

// Each case switches on one obstacle and tries edit, append and remove. All three must be aborted
// without an exception, and the stored row must survive every round.
TEST_F(PayrollRows, GuardsLeaveEverythingUnchanged)
{
    employee(1);
    month(QStringLiteral("05"), QStringLiteral("101"));
    row(1, "20000");
    // Stored before the guards are switched on, so the count of 1 at the end refers to a row on
    // the server and not to a pending one.
    dm.applyPayRows();
    QStringList status;
    dm.materialStatus = [&](const QString& s) { status << s; };
    // `set` switches the obstacle on and `reset` takes it away again; a case that failed to reset
    // would make the following ones fail for the wrong reason.
    struct Case {
        const char* name;
        std::function<void()> set, reset;
        QStringList message;
    };
    const QStringList yearMessage{QStringLiteral("Годината е заклучена !")};
    const Case cases[] = {
        {"locked year", [&] { db().exec(QStringLiteral("update aktivni set zk=1")); },
         [&] { db().exec(QStringLiteral("update aktivni set zk=0")); }, yearMessage},
        {"view-only session", [&] { shell.samodagleda = true; }, [&] { shell.samodagleda = false; }, yearMessage},
        {"backup server", [&] { shell.liveServer = [] { return false; }; },
         [&] { shell.liveServer = [] { return true; }; }, {}},
        {"locked payroll", [&] { setHeader("zakl", 1); }, [&] { setHeader("zakl", 0); }, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        status.clear();
        c.set();
        // The year's lock is changed by direct SQL, so Qaktivni is reopened to read it, and once
        // more after the reset.
        clients.Qaktivni.close();
        clients.Qaktivni.open();
        rows().edit();
        EXPECT_TRUE(rows().lastOperationAborted());
        rows().append();
        EXPECT_TRUE(rows().lastOperationAborted());
        rows().remove();
        EXPECT_TRUE(rows().lastOperationAborted());
        // Three refused operations can report the same text three times; what counts is which
        // messages appear. The backup server and the locked payroll report nothing through this
        // callback.
        status.removeDuplicates();
        EXPECT_EQ(status, c.message);
        c.reset();
        clients.Qaktivni.close();
        clients.Qaktivni.open();
    }
    EXPECT_EQ(count(QStringLiteral("select count(*) from plata2")), 1);
    EXPECT_EQ(rows().recordCount(), 1);
}

// The month was open when the row was calculated, so the lock has to be read again when the batch
// is written and not only when editing begins.
TEST_F(PayrollRows, ALockTakenMeanwhileRefusesTheBatch)
{
    employee(1);
    month(QStringLiteral("05"), QStringLiteral("101"));
    row(1, "20000");
    // The lock comes from another connection, as from a second workstation, and the header held by
    // this dataset does not know about it.
    test::newConnection()->exec(QStringLiteral("update plata1 set zakl=1"));
    EXPECT_THROW(dm.applyPayRows(), PayrollError);
    EXPECT_EQ(count(QStringLiteral("select count(*) from plata2")), 0);
    // The row's plata5 companion reads the same lock.
    EXPECT_THROW(dm.applyMonthDetails(), PayrollError);
    EXPECT_EQ(count(QStringLiteral("select count(*) from plata5")), 0);
    // A refused row is dropped, not kept for another attempt; otherwise it would be refused again
    // on each later apply.
    EXPECT_FALSE(dm.Qplata5.updatesPending());
}

// A pay row and its plata5 companion are stored together, the month's lock
// read by the first of them: another workstation locking the month between
// the two waits for both; locked before, both are refused and dropped.
TEST_F(PayrollRows, APayRowAndItsCompanionAreStoredTogether)
{
    employee(1);
    employee(2);
    month(QStringLiteral("05"), QStringLiteral("101"));
    auto other = test::newConnection();
    // Both connections run in this one thread, so the blocked update cannot wait for the apply to
    // finish. One second makes it fail quickly with a DbError.
    other->exec(QStringLiteral("set session innodb_lock_wait_timeout=1"));
    // The year-wide write rule with the "f03" right. The probe below passes its result on, and it
    // is installed by itself afterwards.
    const auto rule = [this] {
        return data::WriteRule(shell.activation.current(), data::Right("f03"), data::WriteScope::Year);
    };
    bool between = false;
    // The rule is evaluated when plata5 is about to be written, which gives the test a point
    // between the two writes. Only the first evaluation tries the foreign lock.
    dm.Qplata5.setWriteRule([&] {
        if (!between) {
            between = true;   // the pay row written, its companion next
            // The update must fail here because the batch still holds the month's header; if it
            // succeeded, the month could be locked with only half of the pair stored.
            EXPECT_THROW(other->exec(QStringLiteral("update plata1 set zakl=1")), data::DbError);
        }
        return rule();
    });
    row(1, "20000");
    dm.applyMonthDetails();
    // Proves that the rule was evaluated; without this the test could pass without ever trying the
    // lock.
    EXPECT_TRUE(between);
    // The probing rule refers to local variables of this test, while the dataset outlives them, so
    // it is replaced before the test ends.
    dm.Qplata5.setWriteRule(rule);
    for (const char* table : {"plata2", "plata5"})
        EXPECT_EQ(count(QStringLiteral("select count(*) from %1").arg(QLatin1String(table))), 1) << table;

    row(2, "20000");
    // The second half: the lock is now in place before the apply, so employee 2's pair is refused
    // as a whole and both tables stay at one row.
    other->exec(QStringLiteral("update plata1 set zakl=1"));
    EXPECT_THROW(dm.applyMonthDetails(), PayrollError);
    for (const char* table : {"plata2", "plata5"})
        EXPECT_EQ(count(QStringLiteral("select count(*) from %1").arg(QLatin1String(table))), 1) << table;
    EXPECT_FALSE(dm.Qplata2.updatesPending());
    EXPECT_FALSE(dm.Qplata5.updatesPending());
}

// Reopening the datasets for a session first has to deal with pending rows. A month locked in the
// meantime does not stop the switch: the rows are given up and the reason is returned.
TEST_F(PayrollRows, SwitchingTheSessionDropsRowsOfAMonthLockedMeanwhile)
{
    employee(1);
    month(QStringLiteral("05"), QStringLiteral("101"));
    row(1, "20000");
    test::newConnection()->exec(QStringLiteral("update plata1 set zakl=1"));
    // Two datasets lose rows, but the list holds a single message.
    EXPECT_EQ(shell.activation.reopenDatasets(shell.session()), QStringList{QStringLiteral("Платата е заклучена")});
    // Both of the month's datasets with pending rows drop them: the row
    // and its plata5 companion.
    for (const char* table : {"plata2", "plata5"})
        EXPECT_EQ(count(QStringLiteral("select count(*) from %1").arg(QLatin1String(table))), 0) << table;
    EXPECT_FALSE(dm.Qplata2.updatesPending());
    EXPECT_FALSE(dm.Qplata5.updatesPending());
}

// Follows one pay row through insert, change and delete, applying after each step and checking
// that its plata5 row keeps up.
TEST_F(PayrollRows, Plata5FollowsTheRowAndGoesWithIt)
{
    employee(1);
    month(QStringLiteral("05"), QStringLiteral("101"));
    // Set before the row is removed further down; the test that deletes a whole month sets it too.
    dm.mozebrisi = true;
    rows().append();
    rows().fieldByName(QStringLiteral("sifra"))->setAsInteger(1);
    rows().fieldByName(QStringLiteral("cas_pr"))->setAsCurrency(C("5"));
    rows().fieldByName(QStringLiteral("plata_vkup"))->setAsCurrency(C("20000"));
    rows().post();
    dm.applyMonthDetails();
    // Reads the stored plata5 value through the row's vrska2 key, which is the month's key
    // followed by "#1#1" for employee 1, so it works only after an apply.
    auto plata5 = [&](const char* col) {
        return db().scalar(QStringLiteral("select %1 from plata5 where vrska2='1#7#2012#05#1#1'").arg(QLatin1String(col)))
            .value<Currency>();
    };
    EXPECT_EQ(plata5("cas1"), C("5"));
    // The stored row: its plata5 row takes the row's id and hours.
    rows().edit();
    // cas_pr is copied to cas1 and nad_cas to cas9. Changing both on a row already stored shows
    // that the companion is updated and not added a second time.
    rows().fieldByName(QStringLiteral("cas_pr"))->setAsCurrency(C("7"));
    rows().fieldByName(QStringLiteral("nad_cas"))->setAsCurrency(C("8"));
    rows().post();
    dm.applyMonthDetails();
    EXPECT_EQ(plata5("cas1"), C("7"));
    EXPECT_EQ(plata5("cas9"), C("8"));
    // idplata2 links the companion to its pay row, so both tables must hold the same number.
    EXPECT_EQ(db().scalar(QStringLiteral("select idplata2 from plata5")).toInt(),
              db().scalar(QStringLiteral("select idplata2 from plata2")).toInt());
    rows().remove();
    dm.applyMonthDetails();
    EXPECT_EQ(count(QStringLiteral("select count(*) from plata2")), 0);
    EXPECT_EQ(count(QStringLiteral("select count(*) from plata5")), 0);
}

// Deleting the header must take the rows of both detail tables with it, or they would remain under
// a month that no longer exists.
TEST_F(PayrollRows, DeletingAMonthDeletesItsRowsAndTheirPlata5Rows)
{
    employee(1);
    employee(2);
    month(QStringLiteral("05"), QStringLiteral("101"));
    dm.mozebrisi = true;
    row(1, "20000");
    row(2, "20000");
    dm.applyMonthDetails();
    // Without two stored companions the zero counts at the end would prove nothing, hence ASSERT
    // and not EXPECT.
    ASSERT_EQ(count(QStringLiteral("select count(*) from plata5")), 2);
    // No apply follows: the deletion of the month and its details is on the server as soon as
    // remove() returns.
    dm.Qplata1.remove();
    EXPECT_EQ(count(QStringLiteral("select count(*) from plata1")), 0);
    EXPECT_EQ(count(QStringLiteral("select count(*) from plata2")), 0);
    EXPECT_EQ(count(QStringLiteral("select count(*) from plata5")), 0);
}

// Entering a wanted net in predlog works out the gross at once, before the post. For 399 the two
// are equal; for 101 the gross is searched back through contributions and tax.
TEST_F(PayrollRows, ProposedNetBecomesTheGross)
{
    employee(1);
    for (const auto& [ob, kroz] : {std::pair{"399", "P"}, std::pair{"101", "R"}}) {
        SCOPED_TRACE(ob);
        month(QStringLiteral("05"), QString::fromLatin1(ob), QString::fromLatin1(kroz));
        rows().append();
        rows().fieldByName(QStringLiteral("sifra"))->setAsInteger(1);
        rows().fieldByName(QStringLiteral("predlog"))->setAsCurrency(C("20000"));
        // The proposal is used up by the assignment: the field goes back to zero and the result
        // stands in plata_vkup.
        EXPECT_EQ(rows().fieldByName(QStringLiteral("predlog"))->asCurrency(), Currency());
        const Currency gross = rows().fieldByName(QStringLiteral("plata_vkup"))->asCurrency();
        if (QLatin1String(ob) == QLatin1String("399")) {
            EXPECT_EQ(gross, C("20000"));
        } else {
            const Currency net = rows().fieldByName(QStringLiteral("plata_ef"))->asCurrency();
            // The field must agree with a direct call for the same net and 176 hours. With May's
            // rates the net is 0.657 of the gross plus 700, so 20000 needs a gross of about 29376.
            EXPECT_EQ(gross, dm.grossNet().netovobruto(C("20000"), C("176"), {}, {}, {}, {}));
            // Rounding along the way may move the resulting net by up to 1 in either direction.
            EXPECT_LE(net - C("20000"), C("1"));
            EXPECT_GE(net - C("20000"), C("-1"));
        }
        rows().post();
    }
}

// The expected hours follow March 2012, whose 1st is a Thursday, with 8 hours for each weekday;
// the month's 22 weekdays make up the 176 hours of the parameters.
TEST_F(PayrollRows, StartAndEndDaysSetHoursFromTheCalendar)
{
    MonthParams march = workedMonth();
    march.mes = QStringLiteral("03");
    params(march);
    employee(1);
    month(QStringLiteral("03"), QStringLiteral("101"));
    // Switched on before the day fields are set, since the hours are worked out on assignment and
    // not at the post.
    dm.calendarVisible = [] { return true; };
    rows().append();
    rows().fieldByName(QStringLiteral("sifra"))->setAsInteger(1);
    rows().fieldByName(QStringLiteral("pocet"))->setAsString(QStringLiteral("12"));
    // The weekdays from the 12th to the 30th are 15, so 15 * 8 = 120. st_den counts calendar days
    // instead: 12 to 31 inclusive is 20.
    EXPECT_EQ(field("cas_r"), QStringLiteral("120"));   // Monday 12th to the end
    EXPECT_EQ(rows().fieldByName(QStringLiteral("st_den"))->asInteger(), 20);
    // The end day: hours through the 20th less those through Friday the 9th.
    rows().fieldByName(QStringLiteral("prest"))->setAsString(QStringLiteral("20"));
    // 14 weekdays through the 20th make 112 hours and the 7 through the 9th make 56, which leaves
    // 56.
    EXPECT_EQ(field("cas_r"), QStringLiteral("56"));
    EXPECT_EQ(rows().fieldByName(QStringLiteral("sif_prom"))->asString(), QStringLiteral("2"));
    rows().post();
}

// The same fixture for a client with pl_vobruto set to 1, where the gross is built up from point
// pay. The column is part of the client row from the start, so every dataset opened in SetUp
// already sees it.
class PointPayRows : public PayrollTest {
protected:
    QVariantMap clientColumns() const override { return {{"pl_vobruto", 1}}; }
};

TEST_F(PointPayRows, PointPayGivesTheGrossExceptOnSickLeave)
{
    employee(1, {{"bod", 100}, {"datapoc", QDate(2002, 5, 1)}});
    month(QStringLiteral("05"), QStringLiteral("101"));
    Dataset& r = dm.Qplata2;
    r.append();
    r.fieldByName(QStringLiteral("sifra"))->setAsInteger(1);
    // Entered before plata_bod, because assigning the point pay is what adds up the gross, and the
    // 500 must be there by then.
    r.fieldByName(QStringLiteral("plata_plus"))->setAsCurrency(C("500"));
    r.fieldByName(QStringLiteral("plata_bod"))->setAsCurrency(C("24000"));
    // Ten years of service add 5 percent of 24000, which is 1200; together with the extra 500 the
    // gross is 24000 + 1200 + 500 = 25700.
    EXPECT_EQ(field("plata_staz"), QStringLiteral("1200"));
    EXPECT_EQ(field("plata_vkup"), QStringLiteral("25700"));
    r.post();
    EXPECT_EQ(field("plata_staz"), QStringLiteral("1200"));   // kept by the post
    EXPECT_EQ(count(QStringLiteral("select count(*) from plata5")), 0);   // no mirror for point pay

    r.edit();
    // The hours are entered before the new point pay. Without them 30000 would give a gross of
    // 30000 + 1500 + 500 = 32000.
    r.fieldByName(QStringLiteral("nad_cas"))->setAsCurrency(C("8"));
    r.fieldByName(QStringLiteral("plata_bod"))->setAsCurrency(C("30000"));
    EXPECT_EQ(field("plata_vkup"), QStringLiteral("25700"));   // sick leave keeps the gross
    r.post();
}

} // namespace

namespace {

// A unit's own point value goes before the payroll's cenabod, which serves employees without a
// unit.
TEST_F(PointPayRows, ThePointValueIsTheUnitsElseThePayrolls)
{
    db().exec(QStringLiteral("insert into edinici (knig, client, kn_cli, edin, opis_edin, ecenabod) values "
                             "(1, 7, '1#7', 'E1', 'Погон', 40)"));
    // SetUp opened Qpl_edin before this unit was inserted, so it is reopened to read it.
    dm.Qpl_edin.close();
    dm.Qpl_edin.open();
    employee(1, {{"bod", 100}, {"edin", "E1"}});
    employee(2, {{"bod", 100}});
    month(QStringLiteral("05"), QStringLiteral("101"));
    dm.Qplata1.edit();
    // 30 differs from the unit's 40, so the value returned shows which source was used.
    dm.Qplata1.fieldByName(QStringLiteral("cenabod"))->setAsCurrency(C("30"));
    dm.Qplata1.post();
    struct Case {
        int sifra;
        Currency value, hourly;
    };
    // The hourly rate is points times value over the month's 176 hours, rounded: 100 * 40 / 176 is
    // 22.7, so 23, and 100 * 30 / 176 is 17.05, so 17.
    for (const Case& c : {Case{1, C("40"), C("23")}, Case{2, C("30"), C("17")}}) {
        SCOPED_TRACE(c.sifra);
        dm.Qplata2.append();
        dm.Qplata2.fieldByName(QStringLiteral("sifra"))->setAsInteger(c.sifra);
        // Both values are available as soon as the employee number is set, while the row is still
        // being entered.
        EXPECT_EQ(dm.Ecenabod2(), c.value);
        EXPECT_EQ(dm.hourlyRate(), c.hourly);
        // The row served only to select the employee; cancelling it leaves the dataset ready for
        // the next append.
        dm.Qplata2.cancel();
    }
}

} // namespace
