// Output-based pay: the arithmetic of the entries and their totals, the
// kinds and entries through DM2's datasets, and the totals written into the
// employee's additional-calculation row.

#include "payroll_fixture.h"

#include "payroll/plata5calc.h"

using namespace kovra;
using namespace kovra::payroll;
using namespace kovra::payroll::testing;
using data::Dataset;

namespace {

// Checks output-based pay first as plain functions on literal amounts, then through the datasets,
// where an entry takes its price from its kind and hands its totals up to the employee's plata5
// row. The dataset tests share a 160-hour June with three kinds of work and begin with rowOf,
// because entries belong to the current plata5 row. Posted rows stay cached until
// applyMonthDetails, so the tables are queried after that call.
TEST(PieceRateArithmetic, AmountsEfficiencyAndTotals)
{
    EXPECT_EQ(unitAmount(C("80"), C("12.5")), C("1000"));
    struct Eff {
        const char* kol;
        const char* norm;
        int den;
        const char* expected;
    };
    // Efficiency is quantity over norm times days, in percent: 110 / (10 x 10) gives 110.00 and 10
    // / (3 x 1) gives 333.33. Zero days or a zero norm would divide by zero, so the result there
    // is 0.
    for (const Eff& e : {Eff{"110", "10", 10, "110.00"}, Eff{"110", "10", 0, "0"}, Eff{"10", "3", 1, "333.33"},
                         Eff{"0", "10", 10, "0"}, Eff{"5", "0", 10, "0"}})
        EXPECT_EQ(efficiency(C(e.kol), C(e.norm), e.den), C(e.expected)) << e.kol << " " << e.den;
    EXPECT_EQ(payroll::pointEntryAmount(40, Exact(50), C("100"), C("160")), C("1250"));

    // The days weight the efficiencies: 10 x 110 + 5 x 80 = 1500, then 1500 x 100 / 168 x 8 rounds
    // to 7143, which is 71.43. The divisor is the month's hours, not the 15 days entered.
    std::vector<PieceEntry> entries(2);
    entries[0].den = 10;
    entries[0].efikasnost = C("110");
    entries[1].den = 5;
    entries[1].efikasnost = C("80");
    const PieceTotals t = pieceTotals(entries, C("168"));
    EXPECT_EQ(t.mefikasnost, C("71.43"));

    // The unit is typed by hand, so Latin and Cyrillic letters, both cases and a leading blank
    // must all be recognised.
    for (const char* unit : {"m3", "M3", "м3", " М3"})
        EXPECT_TRUE(cubicMetres(QString::fromUtf8(unit))) << unit;
    for (const char* unit : {"kg", "m2", ""})
        EXPECT_FALSE(cubicMetres(QString::fromUtf8(unit))) << unit;
}

class PieceRate : public PayrollTest {
protected:
    QVariantMap clientColumns() const override { return {{"pl_vobruto", 1}}; }
    Dataset& kinds() { return dm.Qpl_mat3; }
    Dataset& entries() { return dm.Qpl_mat1; }
    Currency value(Dataset& ds, const char* name) { return ds.fieldByName(QLatin1String(name))->asCurrency(); }
    void SetUp() override
    {
        PayrollTest::SetUp();
        MonthParams m = workedMonth();
        m.mes = QStringLiteral("06");
        m.casovi = C("160");
        params(m);
        employee(1, {{"ucinok", 1}});
        employee(2, {{"ucinok", 1}, {"bod", 100}});
        month(QStringLiteral("06"), QStringLiteral("101"));
        // The point value sits on the payroll row, so it can be set only once month() has made
        // that row current.
        dm.Qplata1.edit();
        dm.Qplata1.fieldByName(QStringLiteral("cenabod"))->setAsCurrency(C("50"));
        dm.Qplata1.post();
        kinds().close();
        kinds().open();
        // Kind 1 is priced and counted in m3, kind 2 has neither price nor norm, and kind 3 is
        // paid by points (pobod 1).
        kind(1, "Сечење", "м3", "10", "80", 0);
        kind(2, "Утовар", "kg", "0", "0", 0);
        kind(3, "Бодови", "", "0", "0", 1);
    }
    void kind(int vid, const char* name, const char* em, const char* norm, const char* cena, int pobod)
    {
        kinds().append();
        kinds().fieldByName(QStringLiteral("vid"))->setAsInteger(vid);
        kinds().fieldByName(QStringLiteral("ime_vid"))->setAsString(QString::fromUtf8(name));
        kinds().fieldByName(QStringLiteral("em"))->setAsString(QString::fromUtf8(em));
        kinds().fieldByName(QStringLiteral("dnev_norma"))->setAsCurrency(C(norm));
        kinds().fieldByName(QStringLiteral("cena"))->setAsCurrency(C(cena));
        kinds().fieldByName(QStringLiteral("pobod"))->setAsInteger(pobod);
        kinds().post();
    }
    // The employee's plata5 row, current, with its entries open.
    void rowOf(int sifra)
    {
        dm.Qplata5.append();
        dm.Qplata5.fieldByName(QStringLiteral("sifra"))->setAsInteger(sifra);
        dm.Qplata5.post();
        dm.applyMonthDetails();
        // The entries dataset may already be open; it is opened just when it is not.
        if (!entries().isActive())
            entries().open();
    }
    // Sets the kind first, because that fills in the price, then days and quantity, and posts.
    void entry(int vid, int den, const char* kol)
    {
        entries().append();
        entries().fieldByName(QStringLiteral("vid"))->setAsInteger(vid);
        entries().fieldByName(QStringLiteral("den"))->setAsInteger(den);
        entries().fieldByName(QStringLiteral("kol"))->setAsCurrency(C(kol));
        entries().post();
    }
};

TEST_F(PieceRate, EntriesTakeTheirKindAndTheirTotalsGoIntoTheRow)
{
    rowOf(1);
    entries().append();
    entries().fieldByName(QStringLiteral("vid"))->setAsInteger(1);
    EXPECT_EQ(value(entries(), "cena"), C("80"));
    EXPECT_EQ(entries().fieldByName(QStringLiteral("kn_cli_vid"))->asString(), shell.scope().kn_cli_pl() + QStringLiteral("#1"));
    // A day counts as 8 hours, so 3 days give 24.
    entries().fieldByName(QStringLiteral("den"))->setAsInteger(3);
    EXPECT_EQ(entries().fieldByName(QStringLiteral("cas"))->asInteger(), 24);
    // An unknown code must clear what kind 1 had filled in, or the entry would keep a price of 80
    // that belongs to another kind.
    entries().fieldByName(QStringLiteral("vid"))->setAsInteger(77);   // no such kind
    EXPECT_EQ(value(entries(), "cena"), Currency());
    EXPECT_EQ(entries().fieldByName(QStringLiteral("em"))->asString(), QString());
    EXPECT_EQ(entries().fieldByName(QStringLiteral("ime_vid"))->asString(), QString());
    // Dropped, so that this trial row does not enter the totals checked below.
    entries().cancel();

    entry(1, 10, "110");   // 110 m3 in 10 days at 10 a day, 80 each
    EXPECT_EQ(value(entries(), "iznos"), C("8800"));
    EXPECT_EQ(value(entries(), "efikasnost"), C("110"));
    entry(2, 5, "40");
    EXPECT_EQ(entries().fieldByName(QStringLiteral("vid"))->asInteger(), 2);   // the list stays on it
    Dataset& p5 = dm.Qplata5;
    // Both entries count for hours, (10 + 5) x 8 = 120, but kind 2 has price 0 and is measured in
    // kg, so it adds nothing to the money or the cubic metres.
    EXPECT_EQ(value(p5, "mcas"), C("120"));
    EXPECT_EQ(value(p5, "miznos"), C("8800"));
    EXPECT_EQ(value(p5, "m3"), C("110"));
    // round(10 x 110 x 100 / 160 x 8) / 100
    EXPECT_EQ(value(p5, "mefikasnost"), C("55"));
    // The totals were already in the dataset's row; this call brings them to the table.
    dm.applyMonthDetails();
    EXPECT_EQ(db().scalar(QStringLiteral("select miznos from plata5")).value<Currency>(), C("8800"));
    EXPECT_EQ(count(QStringLiteral("select count(*) from pl_mat1")), 2);

    // With the m3 entry gone just the unpriced one is left, so money and cubic metres fall back to
    // zero as soon as the row is removed.
    entries().first();
    entries().remove();
    EXPECT_EQ(value(p5, "miznos"), Currency());
    EXPECT_EQ(value(p5, "m3"), Currency());
}

TEST_F(PieceRate, APointPaidEntryFollowsItsHours)
{
    rowOf(2);
    entries().append();
    entries().fieldByName(QStringLiteral("vid"))->setAsInteger(3);
    entries().fieldByName(QStringLiteral("cas"))->setAsInteger(40);
    EXPECT_EQ(value(entries(), "iznos"), C("1250"));   // 40 x 50 x 100 / 160
    // Kind 3 has price 0, so quantity times price would turn the amount into 0; a point-paid entry
    // must ignore the quantity.
    entries().fieldByName(QStringLiteral("kol"))->setAsCurrency(C("7"));
    entries().post();
    EXPECT_EQ(value(entries(), "iznos"), C("1250"));   // the save keeps it
}

TEST_F(PieceRate, EntriesOfALockedMonthAreRefused)
{
    rowOf(1);
    entry(1, 1, "5");
    // The entry is stored while the month is still open, which leaves one row for the refusals to
    // protect.
    dm.applyMonthDetails();
    dm.Qplata1.edit();
    dm.Qplata1.fieldByName(QStringLiteral("zakl"))->setAsInteger(1);
    dm.Qplata1.post();
    // Insert, edit and delete are refused separately, and by an aborted operation, not an
    // exception.
    entries().append();
    EXPECT_TRUE(entries().lastOperationAborted());
    entries().edit();
    EXPECT_TRUE(entries().lastOperationAborted());
    entries().remove();
    EXPECT_TRUE(entries().lastOperationAborted());
    EXPECT_EQ(count(QStringLiteral("select count(*) from pl_mat1")), 1);
}

} // namespace
