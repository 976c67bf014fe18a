// The allowances window's bulk operations on a month of 176 working hours:
// new kinds, the regularity bonuses, the realisation bonus, percentages,
// the first percentage of the regular-hours pay, the top-up search and the
// sick-leave normalisation.

#include "payroll/allowance_ops.h"

#include "payroll_fixture.h"
#include "support/ui_harness.h"

namespace kovra::payroll::testing {
namespace {

using data::Dataset;

class BulkAllowances : public PayrollTest {
protected:
    QVariantMap clientColumns() const override { return {{"pl_voneto", 1}}; }
    void SetUp() override
    {
        PayrollTest::SetUp();
        employee(1);
        employee(2);
        employee(3, {{"pola", 1}, {"casned", 20}});   // 20 hours a week
        month(QStringLiteral("05"), QStringLiteral("101"));
        for (data::Query* q : {&dm.Qpl_dodatok1, &dm.Qpl_dodatok2})
            q->open();
    }
    void TearDown() override
    {
        for (data::Query* q : {&dm.Qpl_dodatok2, &dm.Qpl_dodatok1})
            q->close();
        PayrollTest::TearDown();
    }
    // Pay rows stored, with their plata5 rows.
    void rows(const QList<std::pair<int, const char*>>& hours)
    {
        for (const auto& [sifra, cas_r] : hours)
            row(sifra, "30000", cas_r);
        dm.applyPayRows();
        dm.SrediPlata25();
        dm.applyPlata5();
    }
    // A stored pay row's or plata5 row's columns changed behind the datasets.
    void setPay(int sifra, const QString& set, const QVariantList& values)
    {
        db().exec(data::Sql(QStringLiteral("update plata2 set %1 where sifra=?").arg(set), values + QVariantList{sifra}));
        dm.Qplata2.refresh();
    }
    void setHours(int sifra, const QString& set, const QVariantList& values)
    {
        db().exec(data::Sql(QStringLiteral("update plata5 set %1 where sifra=?").arg(set), values + QVariantList{sifra}));
        dm.Qplata5.refresh();
    }
    QString amountOf(int sifra)
    {
        const QVariant v = db().scalar(data::Sql(
            "select b.iznos from pl_dodatok2 b join pl_dodatok1 a on a.vrska2=b.vrska2 where a.broj=? and b.sifra=?",
            {F(dm.Qpl_dodatok1, "broj")->asInteger(), sifra}));
        return v.isValid() && !v.isNull() ? v.value<Currency>().toString(0) : QStringLiteral("-");
    }
    data::Field* F(const Dataset& ds, const char* name) { return ds.fieldByName(QLatin1String(name)); }
    data::Field* A(const char* name) { return F(dm.Qpl_dodatok2, name); }

    AllowanceOps ops{dm, shell};
};

TEST_F(BulkAllowances, NewKindsAndTheRegularityBonuses)
{
    rows({{1, "176"}, {2, "170"}, {3, "88"}});
    // "Пополни со Редовност" makes its kind first, on the empty list.
    ops.regularity(C("3000"));
    EXPECT_EQ(F(dm.Qpl_dodatok1, "broj")->asInteger(), 1);
    EXPECT_EQ(F(dm.Qpl_dodatok1, "opis")->asString(), QStringLiteral("Редовност"));
    // The full-timer gets all, the one short of the month's hours nothing,
    // the part-timer of 20 weekly hours half for half the hours.
    EXPECT_EQ(amountOf(1), QStringLiteral("3000"));
    EXPECT_EQ(amountOf(2), QStringLiteral("-"));
    EXPECT_EQ(amountOf(3), QStringLiteral("1500"));
    EXPECT_EQ(count(QStringLiteral("select vkupno from pl_dodatok1 where broj=1")), 4500);
    // Run again, the kind is reused and the amounts do not pile up.
    ops.regularity(C("3000"));
    EXPECT_EQ(count(QStringLiteral("select count(*) from pl_dodatok1")), 1);
    EXPECT_EQ(amountOf(1), QStringLiteral("3000"));

    EXPECT_EQ(ops.appendKind(), 2);
    // By hours: round(3000 x 88 / 176) for 88 regular hours.
    setHours(1, QStringLiteral("cas0=88"), {});
    ops.regularityByHours(C("3000"));
    EXPECT_EQ(amountOf(1), QStringLiteral("1500"));
    // A month without working hours divides by nothing: refused, nothing changes.
    db().exec(QStringLiteral("update pl_mpar set casovi=0"));
    dm.Qpl_mpar.refresh();
    setHours(1, QStringLiteral("cas0=176"), {});
    EXPECT_THROW(ops.regularityByHours(C("3000")), PayrollError);
    EXPECT_EQ(amountOf(1), QStringLiteral("1500"));
}

TEST_F(BulkAllowances, RealisationPercentagesAndContractTargets)
{
    employee(4, {{"ucinok", 1}, {"dog_neto", 28000}});
    rows({{1, "176"}, {4, "176"}});
    // Allowance 20 on realised output: round(12.5 m3 x 60).
    ops.appendKind();
    dm.Qpl_dodatok1.edit();
    F(dm.Qpl_dodatok1, "broj")->setAsInteger(20);
    dm.Qpl_dodatok1.post();
    setHours(4, QStringLiteral("mefikasnost=100, m3=12.5"), {});
    setHours(1, QStringLiteral("mefikasnost=99, m3=30"), {});
    ops.realisationBonus(C("60"));
    EXPECT_EQ(amountOf(4), QStringLiteral("750"));
    EXPECT_EQ(amountOf(1), QStringLiteral("-"));

    // "% +": 15 % of the first row's point pay of 40,000.
    ops.appendKind();
    setPay(1, QStringLiteral("plata_bod=40000"), {});
    dm.Qpl_dodatok2.append();
    A("sifra")->setAsInteger(1);
    A("procent")->setAsCurrency(C("15"));
    dm.Qpl_dodatok2.post();
    ops.percentAmounts();
    EXPECT_EQ(amountOf(1), QStringLiteral("6000"));

    // The contractual net becomes the target of employees who have one.
    ops.contractNetTargets();
    EXPECT_EQ(db().scalar(QStringLiteral("select iznos0 from pl_dodatok2 where sifra=4 and vrska2 like '%#21'"))
                  .value<Currency>(),
              C("28000"));
    EXPECT_EQ(count(QStringLiteral("select count(*) from pl_dodatok2 where vrska2 like '%#21' and iznos0<>0")), 1);
}

TEST_F(BulkAllowances, TheFirstPercentNeedsThePermissionAndStopsOnALockedMonth)
{
    test::UiScope ui;
    db().exec(QStringLiteral("update pl_rab set bp1=10 where sifra=1"));
    rows({{1, "176"}});
    setHours(1, QStringLiteral("izn0=25005"), {});
    ops.appendKind();
    ui.dialogs().expectMessage(QStringLiteral("Потребна е дозвола за корекција на цел документ"));
    EXPECT_EQ(ops.firstPercent(), AllowanceOps::FirstPercent::NoPermission);
    EXPECT_EQ(amountOf(1), QStringLiteral("-"));
    shell.setWholeDocument(true);
    // round(10 x 25005 / 100) = round(2500.5): halves to even.
    EXPECT_EQ(ops.firstPercent(), AllowanceOps::FirstPercent::Done);
    EXPECT_EQ(amountOf(1), QStringLiteral("2500"));
    db().exec(QStringLiteral("update plata1 set zakl=1"));
    dm.Qplata1.refresh();
    EXPECT_EQ(ops.firstPercent(), AllowanceOps::FirstPercent::Locked);
    EXPECT_EQ(amountOf(1), QStringLiteral("2500"));
    EXPECT_EQ(ui.dialogs().messages().size(), 1);
}

TEST_F(BulkAllowances, TheTopUpTargetAndSearch)
{
    struct Case {
        const char* iznos0;
        const char* cas_r;
        const char* nad_cas;
        const char* nad_proc;
        bool byHours;
        const char* target;
    };
    // Half the month worked and half on sick leave at 70 %: 30,000 x
    // (88 + 61.6) / 176; without the correction, or with every hour worked,
    // the target stays.
    for (const Case& c : {Case{"30000", "88", "88", "70", true, "25500"}, Case{"30000", "88", "88", "70", false, "30000"},
                          Case{"30000", "176", "0", "0", true, "30000"}}) {
        SCOPED_TRACE(c.target);
        EXPECT_EQ(AllowanceOps::topUpTarget(C(c.iznos0), C(c.cas_r), C(c.nad_cas), C(c.nad_proc), C("176"), c.byHours),
                  C(c.target));
    }
    rows({{1, "176"}});
    ops.appendKind();
    dm.Qpl_dodatok2.append();
    A("sifra")->setAsInteger(1);
    A("iznos")->setAsCurrency(C("700"));
    A("iznos0")->setAsCurrency(C("10"));
    dm.Qpl_dodatok2.post();
    // A target of 10 or less changes nothing.
    EXPECT_EQ(ops.topUp(true), AllowanceOps::TopUp::BelowTarget);
    EXPECT_EQ(amountOf(1), QStringLiteral("700"));
    // A pay row whose net already passes the target whatever the amount:
    // the midpoints fall to 1, which is tried as 0, within 30 rounds.
    dm.Qpl_dodatok2.edit();
    A("iznos0")->setAsCurrency(C("1000"));
    dm.Qpl_dodatok2.post();
    EXPECT_EQ(ops.topUp(false), AllowanceOps::TopUp::Searched);
    EXPECT_LE(ops.rounds(), 30);
    EXPECT_EQ(amountOf(1), QStringLiteral("0"));
}

TEST_F(BulkAllowances, SickLeaveNormalisation)
{
    rows({{1, "176"}});
    ops.appendKind();
    dm.Qpl_dodatok2.append();
    A("sifra")->setAsInteger(1);
    A("iznos")->setAsCurrency(C("5000"));
    dm.Qpl_dodatok2.post();
    struct Case {
        const char* plata_ef;
        const char* iznos;
    };
    // Points 20,000 + seniority 1,000 + allowance 5,000 against the net.
    for (const Case& c : {Case{"24000", "3000"}, Case{"27000", "6000"}}) {
        SCOPED_TRACE(c.plata_ef);
        dm.Qpl_dodatok2.edit();
        A("iznos")->setAsCurrency(C("5000"));
        dm.Qpl_dodatok2.post();
        setPay(1, QStringLiteral("plata_bod=20000, plata_staz=1000, plata_plus=5000, plata_ef=?"),
               {QVariant::fromValue(C(c.plata_ef))});
        ops.normaliseSickLeave();
        EXPECT_EQ(amountOf(1), QLatin1String(c.iznos));
    }
}

} // namespace
} // namespace kovra::payroll::testing
