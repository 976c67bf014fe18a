// Allowances and deductions of a payroll month through DM2's datasets: the
// amounts from hours, prices and percents, the pay row of a point-paid
// employee following its allowances, the kinds' totals, the creditor key,
// deleting kinds and the guards.

#include "payroll_fixture.h"
#include "support/ui_harness.h"

namespace kovra::payroll::testing {
namespace {

using data::Dataset;

// Runs a month with two employees, one paid by points and one on a regular wage, and checks what
// follows when allowance kinds and their amounts are entered, changed or deleted. Kinds sit in
// Qpl_dodatok1 and their amounts in Qpl_dodatok2, tied by the key vrska2, so an amount belongs to
// the kind that is current when it is appended. The helpers move and read the current records of
// dm's datasets, which makes the order of their calls part of each test. Deductions reuses this
// setup for the second pair of datasets.
class Allowances : public PayrollTest {
protected:
    QVariantMap clientColumns() const override { return {{"pl_vobruto", 1}}; }
    void SetUp() override
    {
        PayrollTest::SetUp();
        employee(1, {{"bod", 100}, {"datapoc", QDate(2002, 5, 1)}});   // paid by points
        employee(2);                                                    // a regular wage
        month(QStringLiteral("05"), QStringLiteral("101"));
        // The kinds open before the amounts that hang on them, and TearDown closes them in the
        // opposite order, before the base fixture takes its own part down.
        for (data::Query* q : {&dm.Qpl_dodatok1, &dm.Qpl_dodatok2})
            q->open();
    }
    void TearDown() override
    {
        for (data::Query* q : {&dm.Qpl_dodatok2, &dm.Qpl_dodatok1})
            q->close();
        PayrollTest::TearDown();
    }
    // A and K read the current record, so straight after a post they show the record just saved,
    // and after a locate the one moved to.
    data::Field* A(const char* name) { return dm.Qpl_dodatok2.fieldByName(QLatin1String(name)); }
    data::Field* K(const char* name) { return dm.Qpl_dodatok1.fieldByName(QLatin1String(name)); }
    QString vrska() const { return dm.Qplata1.fieldByName(QStringLiteral("vrska"))->asString(); }
    // A pay row with its point pay given directly. applyPayRows stores it at the end, so that
    // later checks by SQL find the row.
    void pointRow(int sifra, const char* plata_bod)
    {
        Dataset& r = dm.Qplata2;
        r.append();
        r.fieldByName(QStringLiteral("sifra"))->setAsInteger(sifra);
        r.fieldByName(QStringLiteral("plata_bod"))->setAsCurrency(C(plata_bod));
        r.post();
        dm.applyPayRows();
    }
    // The new kind stays current, and the next allowance() lands in it. Amounts of a kind with
    // vostaz 1 also enter the pay row's dodstaz, those with 0 only its plata_plus.
    void kind(int broj, const QString& opis, int vostaz = 0)
    {
        dm.Qpl_dodatok1.append();
        K("broj")->setAsInteger(broj);
        K("opis")->setAsString(opis);
        K("vostaz")->setAsInteger(vostaz);
        dm.Qpl_dodatok1.post();
    }
    // An allowance of the current kind: the price (when given) before the
    // hours, as an operator types them.
    void allowance(int sifra, const char* cena, const char* cas)
    {
        // The employee is set before price and hours, and the amount is left to the dataset:
        // nothing here writes iznos.
        dm.Qpl_dodatok2.append();
        A("sifra")->setAsInteger(sifra);
        A("cena")->setAsCurrency(C(cena));
        A("cas")->setAsCurrency(C(cas));
        dm.Qpl_dodatok2.post();
    }
    QString payField(int sifra, const char* name)
    {
        // Other helpers may have left the cursor on another employee, so the row is looked up on
        // each call. The cursor stays there afterwards.
        dm.Qplata2.locate(QStringLiteral("sifra"), sifra);
        return field(name);
    }
    QString stored(const QString& sql) { return db().scalar(sql).toString(); }
    // The result goes through its text, so whichever number type the database hands back, the
    // comparison is between Currency values.
    Currency money(const QString& sql) { return Currency::fromString(db().scalar(sql).toString()); }
};

TEST_F(Allowances, AmountsFollowPriceAndHours)
{
    kind(1, QStringLiteral("Прекувремена"));
    EXPECT_EQ(K("vrska2")->asString(), vrska() + QStringLiteral("#1"));
    struct Case {
        const char* cena;
        const char* cas;
        const char* iznos;
    };
    // Halves go to the even neighbour: 5 x 0.5 = 2.5 gives 2.
    for (const Case& c : {Case{"300", "7.5", "2250"}, Case{"5", "0.5", "2"}, Case{"0", "3", "0"}}) {
        SCOPED_TRACE(c.cena);
        // The three cases all add a row for the same employee under the same kind; a repeated
        // employee is allowed, and the sums below count each row.
        allowance(2, c.cena, c.cas);
        EXPECT_EQ(A("iznos")->asCurrency().toString(0), QLatin1String(c.iznos));
    }
    // The key is tenant 1, client 7, employee 2. The helper sets only the employee, price and
    // hours; this key, the name, vrska2 and brpri are filled in by the dataset.
    EXPECT_EQ(A("csifra")->asString(), QStringLiteral("1#7#2"));
    EXPECT_EQ(A("ime")->asString(), QStringLiteral("Име2"));
    EXPECT_EQ(A("vrska2")->asString(), vrska() + QStringLiteral("#1"));
    EXPECT_EQ(A("brpri")->asString(), QStringLiteral("1"));
    // Hours alone with no price keep a typed amount.
    dm.Qpl_dodatok2.edit();
    // The current row is the last case, with price 0. The amount is typed first and the hours
    // after it, so a recalculation on the hours would wipe out the 900.
    A("iznos")->setAsCurrency(C("900"));
    A("cas")->setAsCurrency(C("4"));
    dm.Qpl_dodatok2.post();
    // 2250 + 2 + 900 = 3152. Both sums are read by SQL with no apply call before them, so posting
    // an amount must store the row and its kind's total.
    EXPECT_EQ(money(QStringLiteral("select sum(iznos) from pl_dodatok2")), C("3152"));
    EXPECT_EQ(money(QStringLiteral("select vkupno from pl_dodatok1")), C("3152"));
    // A regular wage's row is not touched by its allowances.
    EXPECT_EQ(dm.postCounter(), 0);
}

TEST_F(Allowances, APercentOfTheFirstRowsPointPay)
{
    // Both employees get a stored pay row first, because the percent is taken from plata_bod. The
    // second one's unchanged amount is then not due to a missing row.
    pointRow(1, "33335");
    row(2, "20000");
    dm.applyPayRows();
    kind(1, QStringLiteral("Додаток"));
    struct Case {
        int sifra;
        const char* iznos;
    };
    // The point-paid employee: round(33335 x 10 / 100) = round(3333.5) =
    // 3334; the other employee's typed amount stays.
    for (const Case& c : {Case{1, "3334"}, Case{2, "700"}}) {
        SCOPED_TRACE(c.sifra);
        dm.Qpl_dodatok2.append();
        A("sifra")->setAsInteger(c.sifra);
        // The amount goes in before the percent, so for the point-paid employee the percent has to
        // overwrite the 700, and for the other it has to leave it.
        A("iznos")->setAsCurrency(C("700"));
        A("procent")->setAsCurrency(C("10"));
        EXPECT_EQ(A("iznos")->asCurrency().toString(0), QLatin1String(c.iznos));
        // Nothing is posted, so the second case does not start with the first one's allowance in
        // the sums.
        dm.Qpl_dodatok2.cancel();
    }
}

TEST_F(Allowances, ThePointPaidRowTakesItsAllowancesAndTheKindsTheirTotals)
{
    pointRow(1, "24000");
    // Taken before any allowance exists, to show further down that the gross really was
    // recalculated.
    const QString grossBefore = payField(1, "plata_vkup");
    kind(1, QStringLiteral("Стаж додаток"), 1);
    allowance(1, "300", "7.5");
    kind(2, QStringLiteral("Додаток"), 0);
    allowance(1, "3334", "1");
    EXPECT_EQ(money(QStringLiteral("select vkupno from pl_dodatok1 where broj=1")), C("2250"));
    EXPECT_EQ(money(QStringLiteral("select vkupno from pl_dodatok1 where broj=2")), C("3334"));
    // 2250 from the kind with vostaz 1 and 3334 from the other make 5584; dodstaz holds only the
    // 2250.
    EXPECT_EQ(payField(1, "plata_plus"), QStringLiteral("5584"));
    EXPECT_EQ(payField(1, "dodstaz"), QStringLiteral("2250"));
    // Recalculated: points + seniority on points and dodstaz + allowances.
    EXPECT_NE(payField(1, "plata_vkup"), grossBefore);
    // The seniority pay is read back from the row, not fixed here, so this checks how the gross is
    // put together and not the seniority rate.
    EXPECT_EQ(payField(1, "plata_vkup").toLongLong(),
              24000 + payField(1, "plata_staz").toLongLong() + 5584);

    // A save that leaves the sums as they are saves no pay row.
    const int posts = dm.postCounter();
    // The current row is still the 3334 x 1 of kind 2. Typing the same hour again gives the same
    // amount, and the pay row must not be posted for it.
    dm.Qpl_dodatok2.edit();
    A("cas")->setAsCurrency(C("1"));
    dm.Qpl_dodatok2.post();
    EXPECT_EQ(dm.postCounter(), posts);

    // Deleting the last allowance of a kind leaves its total 0 and the row
    // without it.
    dm.Qpl_dodatok2.remove();
    EXPECT_EQ(K("vkupno")->asCurrency(), Currency());
    EXPECT_EQ(money(QStringLiteral("select vkupno from pl_dodatok1 where broj=2")), Currency());
    EXPECT_EQ(payField(1, "plata_plus"), QStringLiteral("2250"));
    // Moving to kind 1 makes its single allowance the current one for the removal below. With no
    // allowance left, both pay fields must be 0 and not keep their last values.
    dm.Qpl_dodatok1.locate(QStringLiteral("broj"), 1);
    dm.Qpl_dodatok2.remove();
    EXPECT_EQ(payField(1, "plata_plus"), QStringLiteral("0"));
    EXPECT_EQ(payField(1, "dodstaz"), QStringLiteral("0"));
    EXPECT_EQ(payField(1, "plata_vkup").toLongLong(), 24000 + payField(1, "plata_staz").toLongLong());
    // Up to here the pay row was read from the dataset. Once applied, the stored row must show the
    // same 0.
    dm.applyPayRows();
    EXPECT_EQ(money(QStringLiteral("select plata_plus from plata2 where sifra=1")), Currency());
}

TEST_F(Allowances, TheDifferenceButtonFollowsTheKindsName)
{
    // An optional tells a callback that never came from one that came with false.
    std::optional<bool> enabled;
    dm.razlikaEnabled = [&](bool on) { enabled = on; };
    kind(1, QStringLiteral("Разлика"));
    kind(2, QStringLiteral("Бонус *"));
    kind(3, QStringLiteral("Превоз"));
    struct Case {
        int broj;
        bool enabled;
    };
    // The kind without the marks comes after each of the two with them, so the button must be
    // switched off again as well as on. Kind 3 is current at the start, so every locate is a real
    // move.
    for (const Case& c : {Case{1, true}, Case{3, false}, Case{2, true}, Case{3, false}}) {
        SCOPED_TRACE(c.broj);
        // Cleared before the move, so the value checked below can only come from this locate.
        enabled.reset();
        dm.Qpl_dodatok1.locate(QStringLiteral("broj"), c.broj);
        ASSERT_TRUE(enabled.has_value());
        EXPECT_EQ(*enabled, c.enabled);
    }
}

TEST_F(Allowances, ARenumberedKindKeepsItsAmountsOnlyOnTheLiveServer)
{
    kind(1, QStringLiteral("Превоз"));
    allowance(2, "100", "2");
    // The server is asked at the moment of the edit: the same call is refused here and goes
    // through once the answer turns to true.
    shell.liveServer = [] { return false; };
    dm.Qpl_dodatok1.edit();
    EXPECT_TRUE(dm.Qpl_dodatok1.lastOperationAborted());
    shell.liveServer = [] { return true; };
    dm.Qpl_dodatok1.edit();
    // The number is the last part of vrska2. Unless the amounts take the new key together with the
    // kind, they are left under #1 with no kind above them.
    K("broj")->setAsInteger(4);
    dm.Qpl_dodatok1.post();
    EXPECT_EQ(stored(QStringLiteral("select vrska2 from pl_dodatok1")), vrska() + QStringLiteral("#4"));
    EXPECT_EQ(stored(QStringLiteral("select vrska2 from pl_dodatok2")), vrska() + QStringLiteral("#4"));
    // The open dataset must follow the new key too, not just the stored rows.
    EXPECT_EQ(dm.Qpl_dodatok2.recordCount(), 1);
}

TEST_F(Allowances, DeletingAKindNeedsTheWholeDocumentPermission)
{
    test::UiScope ui;
    // The point-paid employee needs a pay row here, as the last check is that its plata_plus falls
    // from 1000 to 0.
    pointRow(1, "24000");
    kind(1, QStringLiteral("Додаток"));
    allowance(1, "1000", "1");
    allowance(2, "500", "1");
    // The expected message is announced before the call that shows it. The refusal must return
    // false and leave both amounts in place.
    ui.dialogs().expectMessage(QStringLiteral("Потребна е дозвола за бришење на цел документ"));
    EXPECT_FALSE(dm.deleteAllowanceKind());
    EXPECT_EQ(count(QStringLiteral("select count(*) from pl_dodatok2")), 2);
    shell.setWholeDocument(true);
    EXPECT_TRUE(dm.deleteAllowanceKind());
    EXPECT_EQ(count(QStringLiteral("select count(*) from pl_dodatok1")), 0);
    EXPECT_EQ(count(QStringLiteral("select count(*) from pl_dodatok2")), 0);
    // The pay row lost the allowance with it, and is stored so.
    EXPECT_EQ(money(QStringLiteral("select plata_plus from plata2 where sifra=1")), Currency());
    // The permitted deletion shows no message of its own, so the refusal's stays the only one.
    EXPECT_EQ(ui.dialogs().messages().size(), 1);
}

// Deduction kinds (Qpl_odbitok1) and their rows (Qpl_odbitok2) on the same month and employees. As
// with allowances, a row goes to the kind that is current when it is appended.
class Deductions : public Allowances {
protected:
    data::Field* D(const char* name) { return dm.Qpl_odbitok2.fieldByName(QLatin1String(name)); }
    data::Field* O(const char* name) { return dm.Qpl_odbitok1.fieldByName(QLatin1String(name)); }
    // firma is the creditor. Together with the number it makes up the end of the key kcbf, which
    // the rows of the kind carry as well.
    void deductionKind(int broj, int firma)
    {
        dm.Qpl_odbitok1.append();
        O("broj")->setAsInteger(broj);
        O("firma")->setAsInteger(firma);
        dm.Qpl_odbitok1.post();
    }
    void deduction(int sifra, const char* iznos)
    {
        dm.Qpl_odbitok2.append();
        D("sifra")->setAsInteger(sifra);
        D("iznos")->setAsCurrency(C(iznos));
        dm.Qpl_odbitok2.post();
    }
};

TEST_F(Deductions, TheCreditorKeyFollowsTheKindIntoItsRows)
{
    const data::Session s = shell.scope();
    // Two creditors are stored, as the kind takes fir_ime from them by number and is later moved
    // from the first to the second.
    for (const auto& [firma, name] : {std::pair{17, "Банка АД"}, std::pair{18, "Штедилница"}})
        db().exec(data::Sql("insert into firmi (knig, kn_fgr, firma, cfirma, fir_ime) values (?,?,?,?,?)",
                            {Knig, s.kn_fgr(), firma, s.cfirma(firma), QString::fromUtf8(name)}));
    // The key is tenant#client#kind#creditor, without year or month.
    dm.Qpl_odbitok1.append();
    O("knig")->setAsInteger(1001);
    O("client")->setAsInteger(5);
    O("broj")->setAsInteger(3);
    O("firma")->setAsInteger(17);
    // The key is built while the record is still being typed. The odd tenant and client numbers
    // show that it comes from the record's own fields; the cancel then drops the record.
    EXPECT_EQ(O("kcbf")->asString(), QStringLiteral("1001#5#3#17"));
    dm.Qpl_odbitok1.cancel();

    deductionKind(3, 17);
    EXPECT_EQ(O("kcbf")->asString(), QStringLiteral("1#7#3#17"));
    EXPECT_EQ(O("fir_ime")->asString(), QStringLiteral("Банка АД"));
    EXPECT_EQ(O("vrska2")->asString(), vrska() + QStringLiteral("#3"));
    // Neither field is set by the helper: both are defaults of a new kind.
    EXPECT_EQ(O("zbiren")->asInteger(), 1);
    EXPECT_EQ(O("aktiven")->asInteger(), 1);
    deduction(1, "1500");
    deduction(2, "700");
    EXPECT_EQ(D("kcbf")->asString(), QStringLiteral("1#7#3#17"));
    EXPECT_EQ(D("ime")->asString(), QStringLiteral("Име2"));
    // A second kind with the same creditor 17, so that the change below can be seen to follow the
    // kind and not the creditor.
    deductionKind(4, 17);
    deduction(2, "300");
    dm.Qpl_odbitok1.locate(QStringLiteral("broj"), 3);
    dm.Qpl_odbitok1.edit();
    O("firma")->setAsInteger(18);
    dm.Qpl_odbitok1.post();
    // The rows' new keys are sent to the database before SQL looks at them.
    dm.applyMonthDetails();
    // One distinct value means that both rows of kind 3 changed; a row left behind would add the
    // old key to the list.
    EXPECT_EQ(stored(QStringLiteral("select group_concat(distinct kcbf) from pl_odbitok2 where vrska2 like '%#3'")),
              QStringLiteral("1#7#3#18"));
    EXPECT_EQ(stored(QStringLiteral("select kcbf from pl_odbitok2 where vrska2 like '%#4'")),
              QStringLiteral("1#7#4#17"));
    EXPECT_EQ(money(QStringLiteral("select vkiznos from pl_odbitok1 where broj=3")), C("2200"));
}

TEST_F(Deductions, BulkPostsLeaveTheTotalToTheNextPost)
{
    std::optional<int> shown;
    dm.deductionNumber = [&](int broj) { shown = broj; };
    deductionKind(1, 17);
    deductionKind(2, 17);
    dm.Qpl_odbitok1.locate(QStringLiteral("broj"), 1);
    EXPECT_EQ(shown, 1);
    deduction(1, "1000");
    EXPECT_EQ(O("vkiznos")->asCurrency(), C("1000"));
    // While this flag is set, a post saves the row but leaves vkiznos as it was: 1000, though the
    // rows already add up to 1500.
    dm.flagimport = true;
    deduction(2, "500");
    EXPECT_EQ(O("vkiznos")->asCurrency(), C("1000"));
    dm.flagimport = false;
    dm.Qpl_odbitok2.edit();
    // Only the description changes. The total still becomes 1500, so it is summed again from the
    // rows and not adjusted by the difference of the posted one.
    D("opis")->setAsString(QStringLiteral("рата"));
    dm.Qpl_odbitok2.post();
    EXPECT_EQ(O("vkiznos")->asCurrency(), C("1500"));
    dm.Qpl_odbitok2.remove();
    EXPECT_EQ(O("vkiznos")->asCurrency(), C("1000"));
    // Deleted rows are sent at once.
    EXPECT_EQ(count(QStringLiteral("select count(*) from pl_odbitok2")), 1);
}

TEST_F(Deductions, AKindGoesWithItsRowsOnlyWithThePermission)
{
    test::UiScope ui;
    deductionKind(1, 17);
    deduction(1, "1000");
    deductionKind(2, 17);
    deduction(2, "400");
    dm.applyMonthDetails();
    ui.dialogs().expectMessage(QStringLiteral("Потребна е дозвола за бришење на цел документ"));
    EXPECT_FALSE(dm.deleteDeductionKind());
    shell.setWholeDocument(true);
    // Kind 2 was current until now. After the move, kind 1 and its 1000 go, and kind 2 with its
    // 400 must remain.
    dm.Qpl_odbitok1.locate(QStringLiteral("broj"), 1);
    EXPECT_TRUE(dm.deleteDeductionKind());
    EXPECT_EQ(stored(QStringLiteral("select group_concat(broj) from pl_odbitok1")), QStringLiteral("2"));
    EXPECT_EQ(money(QStringLiteral("select sum(iznos) from pl_odbitok2")), C("400"));
    EXPECT_EQ(count(QStringLiteral("select count(*) from pl_odbitok2")), 1);
    EXPECT_EQ(ui.dialogs().messages().size(), 1);
}

TEST_F(Deductions, EveryChangeIsRefusedSilentlyWhereThePayrollMayNotChange)
{
    test::UiScope ui;
    // The permission is granted so that a refusal below can only come from the state each case
    // sets.
    shell.setWholeDocument(true);
    // Each of the four datasets gets one record, so that edit and remove have something to act on
    // and a lost or added record shows in the final counts.
    kind(1, QStringLiteral("Превоз"));
    allowance(2, "100", "2");
    deductionKind(1, 17);
    deduction(2, "300");
    dm.applyMonthDetails();
    QStringList status;
    dm.materialStatus = [&](const QString& s) { status << s; };
    // The lock is set and lifted through the header dataset, which therefore must accept an edit
    // while the month is locked.
    auto setHeader = [&](int zakl) {
        dm.Qplata1.edit();
        dm.Qplata1.fieldByName(QStringLiteral("zakl"))->setAsInteger(zakl);
        dm.Qplata1.post();
    };
    struct Case {
        const char* name;
        std::function<void()> set, reset;
        // Whether the case writes to the status line. Only the view-only operator gets a text
        // there; the other two are refused without one.
        bool yearMessage;
    };
    const Case cases[] = {
        {"locked month", [&] { setHeader(1); }, [&] { setHeader(0); }, false},
        {"backup server", [&] { shell.liveServer = [] { return false; }; },
         [&] { shell.liveServer = [] { return true; }; }, false},
        {"view-only operator", [&] { shell.samodagleda = true; }, [&] { shell.samodagleda = false; }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        status.clear();
        c.set();
        // The casts give the list one element type, as the datasets are handed over as pointers to
        // their common base.
        for (Dataset* ds : {static_cast<Dataset*>(&dm.Qpl_dodatok1), static_cast<Dataset*>(&dm.Qpl_dodatok2),
                            static_cast<Dataset*>(&dm.Qpl_odbitok1), static_cast<Dataset*>(&dm.Qpl_odbitok2)}) {
            SCOPED_TRACE(ds->name().toStdString());
            ds->append();
            EXPECT_TRUE(ds->lastOperationAborted());
            ds->edit();
            EXPECT_TRUE(ds->lastOperationAborted());
            ds->remove();
            EXPECT_TRUE(ds->lastOperationAborted());
        }
        EXPECT_EQ(status.isEmpty(), !c.yearMessage);
        // The state is undone before the next case, so each refusal has a single cause.
        c.reset();
    }
    EXPECT_EQ(count(QStringLiteral("select count(*) from pl_dodatok1")), 1);
    EXPECT_EQ(count(QStringLiteral("select count(*) from pl_dodatok2")), 1);
    EXPECT_EQ(count(QStringLiteral("select count(*) from pl_odbitok1")), 1);
    EXPECT_EQ(count(QStringLiteral("select count(*) from pl_odbitok2")), 1);
    EXPECT_TRUE(ui.dialogs().messages().isEmpty());
}

} // namespace
} // namespace kovra::payroll::testing
