// Credits spread over pay in both payroll generations, and the later
// payroll's deduction kinds, rows and credit series.

#include "data/fields.h"
#include "payroll/credits.h"
#include "later_fixture.h"
#include "support/ui_harness.h"

namespace kovra::payroll::testing {
namespace {

using data::amount;

// ---------------------------------------------------------------- the spreading

TEST(CreditSpreading, Cases)
{
    // Each kind gives its number, name, fixed part and percentage of the net. The numbers are out
    // of list order, so a kind taken by position would be wrong: index 1 holds kind 5.
    const QList<CreditKind> kinds = {{2, QStringLiteral("m#2"), C("3000"), {}},   {5, QStringLiteral("m#5"), {}, C("10")},
                                     {7, QStringLiteral("m#7"), C("1000"), C("5")}, {1, QStringLiteral("m#1"), C("1000"), {}},
                                     {3, QStringLiteral("m#3"), C("1000"), {}},   {4, QStringLiteral("m#4"), C("1000"), {}},
                                     {8, QStringLiteral("m#8"), C("0.5"), {}}};
    // The six slots hold the kind numbers of one employee. A case that names fewer leaves the rest
    // 0, which stands for no kind. The expected pairs are kind number and amount, in slot order.
    struct Case {
        const char* name;
        std::array<int, 6> kr;
        const char *net, *room;
        CreditRow row;
        QList<std::pair<int, const char*>> expected;
    };
    // The row decides which part counts. Kind 2 has only a fixed 3000, so it is taken on the first
    // row and dropped on another one, while kind 7 has a percentage and there keeps both parts:
    // 1000 + 5 % of 10000 = 1500. The room is used up in slot order: of 2500, kinds 1 and 3 take
    // 1000 each and kind 4 gets the last 500.
    const Case cases[] = {
        {"first row: fixed 3,000 and 10 % of 20,000", {2, 5}, "20000", "20000", CreditRow::First, {{2, "3000"}, {5, "2000"}}},
        {"another row takes only the percentage", {2, 5}, "8000", "8000", CreditRow::Other, {{5, "800"}}},
        {"fixed and percentage on another row", {7}, "10000", "10000", CreditRow::Other, {{7, "1500"}}},
        {"cut to the room", {1, 3, 4}, "2500", "2500", CreditRow::Later, {{1, "1000"}, {3, "1000"}, {4, "500"}}},
        {"no net: rows of 0", {1, 5}, "0", "0", CreditRow::Later, {{1, "0"}, {5, "0"}}},
        {"a room below 1 counts as none", {1}, "5000", "0.5", CreditRow::First, {{1, "0"}}},
        {"slots of no kind and below 1 are skipped", {0, 9, 1, -1}, "5000", "5000", CreditRow::Later, {{1, "1000"}}},
        {"a fixed part below 1 does not qualify later", {8}, "5000", "5000", CreditRow::Later, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QList<Instalment> got = spreadCredits(c.kr, kinds, C(c.net), C(c.room), c.row);
        // The sizes must agree before the loop indexes the expected list. A mismatch ends the
        // whole test, so the cases after it do not run.
        ASSERT_EQ(got.size(), c.expected.size());
        for (qsizetype i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].kind.broj, c.expected[i].first);
            EXPECT_EQ(got[i].iznos, C(c.expected[i].second));
        }
    }
}

// ---------------------------------------------------------------- the later payroll's deductions

class LaterDeductions : public LaterPayroll {
protected:
    void SetUp() override
    {
        LaterPayroll::SetUp();
        // The June month is appended and current before the kinds and employee rows are opened.
        // The keys checked in the tests start with its 1#7#2012#06.
        laterMonth(QStringLiteral("06"));
        later.Qpl_odbitokn1.open();
        later.Qpl_odbitokn2.open();
        const data::Session s = shell.scope();
        // Firms 17 and 18 are the creditors the tests choose between. Their keys come from the
        // session, so they belong to the same client as the kinds.
        for (const auto& [firma, name] : {std::pair{17, "Банка АД"}, std::pair{18, "Штедилница"}})
            db().exec(data::Sql("insert into firmi (knig, kn_fgr, firma, cfirma, fir_ime) values (?,?,?,?,?)",
                                {Knig, s.kn_fgr(), firma, s.cfirma(firma), QString::fromUtf8(name)}));
    }
    void TearDown() override
    {
        // The detail queries are closed first, because the base TearDown closes the month they
        // belong to.
        for (data::Query* q : {&later.Qpl_odbn3, &later.Qpl_odbn4, &later.Qpl_odbitokn2, &later.Qpl_odbitokn1})
            q->close();
        LaterPayroll::TearDown();
    }
    data::Field* K(const char* name) { return later.Qpl_odbitokn1.fieldByName(QLatin1String(name)); }
    data::Field* D(const char* name) { return later.Qpl_odbitokn2.fieldByName(QLatin1String(name)); }
    // A new kind with a creditor, fixed part, percentage and credit mark.
    int kind(int firma, const char* fiks = "0", const char* proc = "0", bool credit = false)
    {
        // The kind stays current after it is appended, so its fields are filled and posted here
        // without another search. The creditor is set last, on the posted row.
        const int broj = later.appendKind();
        data::put(later.Qpl_odbitokn1, "fiks", C(fiks));
        K("proc_neto")->setAsCurrency(C(proc));
        K("narati")->setAsInteger(credit ? 1 : 0);
        later.Qpl_odbitokn1.post();
        later.setCreditor(firma);
        return broj;
    }
    void deduction(int sifra, const char* partija, const char* obvrska, const char* iznos)
    {
        // A failed ASSERT leaves only this helper, not the calling test, so a test goes on without
        // the deduction and fails at its own checks.
        ASSERT_TRUE(later.employeeDeduction(sifra));
        later.Qpl_odbitokn2.edit();
        D("partija")->setAsString(QLatin1String(partija));
        D("obvrska")->setAsCurrency(C(obvrska));
        // The instalment is the same 5000 for each deduction; callers vary only the account, the
        // debt and the amount paid.
        D("rata")->setAsCurrency(C("5000"));
        D("iznos")->setAsCurrency(C(iznos));
        later.Qpl_odbitokn2.post();
    }
    // The value goes through its text into Currency, so amounts compare as decimals. Counts may be
    // read this way too, and are then compared with C("3") and the like.
    Currency money(const QString& sql) { return Currency::fromString(db().scalar(sql).toString()); }
    QString stored(const QString& sql) { return db().scalar(sql).toString(); }
};

TEST_F(LaterDeductions, KindsAreNumberedOnAndTheirCreditorKeyFollowsThisMonthOnly)
{
    std::optional<int> shown;
    // The callback receives the new kind's number, which must equal the one appendKind returns.
    later.deductionNumber = [&](int broj) { shown = broj; };
    EXPECT_EQ(kind(17), 1);
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(K("fir_ime")->asString(), QStringLiteral("Банка АД"));
    // The creditor key ends in the firm's number, here 17, while vrska2 is the month's key
    // followed by the kind's number.
    EXPECT_EQ(K("kcbf")->asString(), QStringLiteral("1#7#1#17"));
    EXPECT_EQ(K("vrska2")->asString(), QStringLiteral("1#7#2012#06#1"));
    for (int i = 2; i <= 4; ++i)
        kind(17);
    // Kinds 1 to 4 exist by now, so the next number is 5.
    EXPECT_EQ(later.appendKind(), 5);
    // Rows of another month under the same creditor key.
    db().exec(QStringLiteral("insert into pl_odbitok2 (vrska, vrska2, sifra, csifra, kcbf, iznos)"
                             " values ('1#7#2012#05', '1#7#2012#05#1', 1, '1#7#1', '1#7#1#17', 100)"));
    // Back to kind 1, since a deduction is added to the current kind and the total below is read
    // from it.
    later.Qpl_odbitokn1.first();
    deduction(1, "A1", "0", "1000");
    deduction(2, "A2", "0", "500");
    EXPECT_EQ(D("ime")->asString(), QStringLiteral("Име2"));
    // The kind's total follows its employee rows as they are posted: 1000 + 500.
    EXPECT_EQ(amount(later.Qpl_odbitokn1, "vkiznos"), C("1500"));
    later.setCreditor(18);
    EXPECT_EQ(K("fir_ime")->asString(), QStringLiteral("Штедилница"));
    // Both June rows must have moved. Had only one followed the new creditor, the distinct list
    // would hold two keys and not match.
    EXPECT_EQ(stored(QStringLiteral("select group_concat(distinct kcbf) from pl_odbitok2 where vrska2='1#7#2012#06#1'")),
              QStringLiteral("1#7#1#18"));
    // The May row had the same creditor key before the change, so a key update not limited to the
    // month would have moved it too.
    EXPECT_EQ(stored(QStringLiteral("select kcbf from pl_odbitok2 where vrska2='1#7#2012#05#1'")), QStringLiteral("1#7#1#17"));
    // "?": the month's total; the kind stays current.
    EXPECT_EQ(later.kindsTotal(), C("1500"));
    EXPECT_EQ(K("broj")->asInteger(), 1);
}

TEST_F(LaterDeductions, ACreditSeriesRunsUntilItIsStopped)
{
    // Two earlier months of the series at the same creditor key.
    kind(17, "0", "0", true);
    deduction(1, "P-7", "60000", "15000");
    // The key is read from the posted row, so that the months inserted below join the same series.
    const QString kcbf = D("kcbf")->asString();
    // April's kind 1 is marked as a credit in instalments, May's kind 9 is not. Both carry the
    // same creditor key, so only the mark tells them apart.
    for (const auto& [month, broj, narati] : {std::tuple{"04", 1, 1}, std::tuple{"05", 9, 0}})
        db().exec(data::Sql("insert into pl_odbitok1 (vrska, vrska2, broj, narati, kcbf) values (?,?,?,?,?)",
                            {QStringLiteral("1#7#2012#") + QLatin1String(month),
                             QStringLiteral("1#7#2012#%1#%2").arg(QLatin1String(month)).arg(broj), broj, narati, kcbf}));
    db().exec(data::Sql("insert into pl_odbitok2 (vrska2, sifra, csifra, kcbf, partija, obvrska, rata, iznos) values"
                        " ('1#7#2012#04#1', 1, '1#7#1', ?, 'P-7', 0, 5000, 20000)",
                        {kcbf}));
    // A kind that is not a credit in instalments never shows.
    db().exec(data::Sql("insert into pl_odbitok2 (vrska2, sifra, csifra, kcbf, partija, obvrska, rata, iznos) values"
                        " ('1#7#2012#05#9', 1, '1#7#1', ?, 'P-7', 90000, 0, 0)",
                        {kcbf}));
    later.openSeries();
    ASSERT_EQ(later.Qpl_odbn3.recordCount(), 1);
    // The balance is the debt less what both credit months paid: 60000 - 15000 - 20000 = 25000.
    // May's 90000 must stay out of it.
    EXPECT_EQ(amount(later.Qpl_odbn3, "ostatok"), C("25000"));
    EXPECT_EQ(amount(later.Qpl_odbn3, "rata"), C("5000"));
    EXPECT_TRUE(later.finishSeries(true));
    EXPECT_EQ(later.Qpl_odbn3.recordCount(), 0);
    // Marking reaches further than the list does: the three rows are April, June and also May,
    // whose kind is no credit in instalments.
    EXPECT_EQ(money(QStringLiteral("select count(*) from pl_odbitok2 where partija='P-7' and zav=1")), C("3"));
    // Passing false takes the mark off again, and the series returns to the list.
    EXPECT_TRUE(later.finishSeries(false));
    EXPECT_EQ(later.Qpl_odbn3.recordCount(), 1);
    // Without a creditor nothing is marked.
    db().exec(QStringLiteral("update pl_odbitok1 set firma=0"));
    // The creditor was cleared directly in the table, so the open query has to read it again
    // before finishSeries can see the 0.
    later.Qpl_odbitokn1.refresh();
    EXPECT_FALSE(later.finishSeries(true));
}

TEST_F(LaterDeductions, DeletingAKindNeedsTheWholeDocumentPermission)
{
    test::UiScope ui;
    kind(17);
    deduction(1, "", "0", "1000");
    // The message is announced before the call that raises it.
    ui.dialogs().expectMessage(QStringLiteral("Потребна е дозвола за бришење на цел документ"));
    EXPECT_FALSE(later.deleteKind());
    // A refusal must leave the employee row as well as the kind.
    EXPECT_EQ(count(QStringLiteral("select count(*) from pl_odbitok2")), 1);
    shell.setWholeDocument(true);
    EXPECT_TRUE(later.deleteKind());
    EXPECT_EQ(count(QStringLiteral("select count(*) from pl_odbitok1")), 0);
    // Deleting the kind takes its employee rows with it, so no deduction is left without a kind.
    EXPECT_EQ(count(QStringLiteral("select count(*) from pl_odbitok2")), 0);
}

TEST_F(LaterDeductions, ALockedMonthRefusesChangesSilently)
{
    kind(17);
    db().exec(QStringLiteral("update platan1 set zakl=1"));
    // The lock is written straight to the table; without the refresh the current month would still
    // look open.
    later.Qplatan1.refresh();
    // No kind number is 0 here, so 0 tells the caller that nothing was appended.
    EXPECT_EQ(later.appendKind(), 0);
    EXPECT_FALSE(later.employeeDeduction(1));
    // The one row left is the kind made before the month was locked.
    EXPECT_EQ(count(QStringLiteral("select count(*) from pl_odbitok1")), 1);
}

TEST_F(LaterDeductions, TheNetTakesTheInstalments)
{
    // Slots 1 and 2 name the kinds created next, which are numbered 1 and 2. Slot 3 names a kind 9
    // that does not exist and must give no row.
    employee(3, {{"kr1", 1}, {"kr2", 2}, {"kr3", 9}});
    kind(17, "3000");
    kind(18, "0", "10");
    laterRow(3);
    later.Qplatan3ef.append();
    P(later.Qplatan3ef, "casovi")->setAsCurrency(C("160"));
    P(later.Qplatan3ef, "bruto")->setAsCurrency(C("20000"));
    later.Qplatan3ef.post();
    later.NormalnaPlata2(1);
    const Currency neto = money(QStringLiteral("select neto from platan2 where sifra=3"));
    // Above 4000 the net holds both deductions uncut: at 4000 they come to 3000 + 400 = 3400.
    ASSERT_GT(neto, C("4000"));
    const QString iznos = QStringLiteral("select iznos from pl_odbitok2 where sifra=3 and vrska2='1#7#2012#06#%1'");
    EXPECT_EQ(money(iznos.arg(1)), C("3000"));
    // The expected tenth is worked out exactly and rounded once, so that it matches to the last
    // decimal.
    EXPECT_EQ(money(iznos.arg(2)), rounded(Exact(neto) / Exact(10)));
    EXPECT_EQ(money(QStringLiteral("select vkiznos from pl_odbitok1 where broj=2")), rounded(Exact(neto) / Exact(10)));
    // Kinds 1 and 2 have a row each; the slot with 9 added none.
    EXPECT_EQ(count(QStringLiteral("select count(*) from pl_odbitok2 where sifra=3")), 2);
    // A net of 0 leaves rows of 0.
    ASSERT_TRUE(later.Qplatan2.locate(QStringLiteral("sifra"), 3));
    later.Qplatan2.edit();
    // Posting the changed net is enough to spread the instalments again. The rows stay and drop to
    // 0, they are not deleted.
    R("neto")->setAsCurrency(C("0"));
    later.Qplatan2.post();
    EXPECT_EQ(money(iznos.arg(1)), C("0"));
    EXPECT_EQ(money(iznos.arg(2)), C("0"));
}

// ---------------------------------------------------------------- the first generation

TEST_F(PayrollTest, TheFirstCalculationOfAMonthTakesTheInstalments)
{
    employee(1, {{"kr1", 2}, {"kr2", 5}});
    month(QStringLiteral("05"), QStringLiteral("101"));
    // The same two kinds as in the spreading cases: number 2 with a fixed 3000 and number 5 with
    // 10 % of the net. The numbers are set by hand to match the employee's slots.
    for (const auto& [broj, fiks, proc] : {std::tuple{2, "3000", "0"}, std::tuple{5, "0", "10"}}) {
        dm.Qpl_odbitok1.append();
        dm.Qpl_odbitok1.fieldByName(QStringLiteral("broj"))->setAsInteger(broj);
        dm.Qpl_odbitok1.fieldByName(QStringLiteral("fiks"))->setAsCurrency(C(fiks));
        dm.Qpl_odbitok1.fieldByName(QStringLiteral("proc_neto"))->setAsCurrency(C(proc));
        dm.Qpl_odbitok1.post();
    }
    // Adding the pay row is what calculates it; the net and the instalments are read right after.
    row(1, "30000");
    const Currency net = dm.Qplata2.fieldByName(QStringLiteral("plataef1"))->asCurrency();
    ASSERT_GT(net, C("5000"));
    // The pattern matches keys that end in # and the kind's number, so looking for 2 does not find
    // a key ending in #12.
    const QString iznos = QStringLiteral("select iznos from pl_odbitok2 where sifra=1 and brpri='1' and vrska2 like '%#%1'");
    EXPECT_EQ(Currency::fromString(db().scalar(iznos.arg(2)).toString()), C("3000"));
    EXPECT_EQ(Currency::fromString(db().scalar(iznos.arg(5)).toString()), rounded(Exact(net) / Exact(10)));
}

} // namespace
} // namespace kovra::payroll::testing
