// The later payroll's data layer: the working-time types kept in step with
// the template tenant, the month's calculated parameters, the month header's
// keys, the employee rows' deductions, the periods' day, hour and gross
// rules, their contributions, the locks and the deletes; and the side rules
// of the data module (hours and days of a span, service contracts, payslip
// fields).

#include "data/fields.h"
#include "data/memtable.h"
#include "payroll/dm2_later.h"
#include "payroll/periodgross.h"
#include "payroll/siderules.h"
#include "later_fixture.h"

namespace kovra::payroll::testing {
namespace {

using data::amount;
using data::Dataset;

// ---------------------------------------------------------------- plain rules

TEST(PeriodGross, FromThePoints)
{
    // Worked base for the table below: 40 points at 100 each over 160 monthly hours make 25 an
    // hour, so the 80 hours passed to periodGross give 2,000. Each variant copies this base and
    // changes only what its case is about.
    const PeriodPoints base{C("40"), {}, {}, C("100"), C("160"), {}, false};
    PeriodPoints bodb = base;
    bodb.bodb = C("50");
    // The civil-servant flag and the minimum gross are set here as well, yet the expected 4,000 is
    // just 40 x 200 x 80 / 160. A unit value of its own therefore switches the minimum-gross rule
    // off, where the same flags without it give 8,000.
    PeriodPoints unit = base;   // the unit's own value, for a civil-servant client
    unit.ecenabod = C("200");
    unit.ds = true;
    unit.minbruto = C("12000");
    PeriodPoints civil = base;
    civil.ds = true;
    civil.minbruto = C("12000");
    PeriodPoints half = base, halfUp = base;
    // The two half amounts pin rounding to the even neighbour: 2,000.5 goes down to 2,000 while
    // 2,001.5 goes up to 2,002. Rounding halves upwards would give 2,001 in the first case and
    // fail.
    half.bod = C("40.01");     // 80 x 4001 / 160 = 2,000.5
    halfUp.bod = C("40.03");   // 2,001.5
    PeriodPoints noHours = base;
    // With no monthly hours there is no divisor for the hourly value, so periodGross has to return
    // no value instead of a zero gross.
    noHours.monthHours = {};
    // An empty bruto means periodGross gives no result and the caller keeps the gross it has. An
    // empty brutopres means periodGrossTaken gives none, as for work paid by another payer. When
    // bruto is empty, the loop does not reach the second check.
    struct Case {
        const char* name;
        PeriodKind kind;
        PeriodPoints p;
        const char* procent;
        std::optional<const char*> bruto;
        std::optional<const char*> brutopres;
    };
    const Case cases[] = {
        {"hourly value 25", PeriodKind::Effective, base, "100", "2000", "2000"},
        {"bodb wins", PeriodKind::Effective, bodb, "100", "2500", "2500"},
        {"the unit's value, no civil-servant rule", PeriodKind::Effective, unit, "100", "4000", "4000"},
        {"civil servant: (4,000 + 12,000) / 160 = 100", PeriodKind::Effective, civil, "100", "8000", "8000"},
        {"civil-servant rule only on effective work", PeriodKind::OtherPayer, civil, "0", "2000", std::nullopt},
        {"a type without percentage keeps bruto", PeriodKind::Effective, base, "0", std::nullopt, std::nullopt},
        {"the same type in the allowances view", PeriodKind::Allowance, base, "0", "0", "0"},
        {"compensation at 70 %: the basis, then the percentage once", PeriodKind::Compensation, base, "70", "2000",
         "1400"},
        {"another payer ignores the percentage", PeriodKind::OtherPayer, base, "70", "2000", std::nullopt},
        {"2,000.5 gives 2,000", PeriodKind::Effective, half, "100", "2000", "2000"},
        {"2,001.5 gives 2,002", PeriodKind::OtherPayer, halfUp, "100", "2002", std::nullopt},
        {"no monthly hours", PeriodKind::Effective, noHours, "100", std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The percentage goes into both calls, but compensation applies it once: periodGross
        // returns the basis of 2,000 and periodGrossTaken then makes 1,400 of it at 70 %. Applying
        // it in both steps would give 980.
        const auto bruto = periodGross(c.kind, c.p, C("80"), C(c.procent));
        ASSERT_EQ(bruto.has_value(), c.bruto.has_value());
        if (!bruto)
            continue;
        EXPECT_EQ(*bruto, C(*c.bruto));
        const auto taken = periodGrossTaken(c.kind, *bruto, C(c.procent));
        ASSERT_EQ(taken.has_value(), c.brutopres.has_value());
        if (taken) {
            EXPECT_EQ(*taken, C(*c.brutopres));
        }
    }
}

// Checks the rates through round figures: of a gross of 10,000, pio takes 18.8 %, fzo 7.5 %, vrab
// 1.2 % and pvrd 0.5 %. The parameters come from the fixture's June month.
TEST(PeriodGross, Contributions)
{
    const MonthParams m = juneMonth();
    const PeriodContributions c = periodContributions(C("10000"), m);
    EXPECT_EQ(c.pio.toString(2), QStringLiteral("1880.00"));
    EXPECT_EQ(c.fzo.toString(2), QStringLiteral("750.00"));
    EXPECT_EQ(c.vrab, C("120"));
    EXPECT_EQ(c.pvrd, C("50"));
    // 18.8 % of 1,400 is 263.20, so the contribution keeps its decimals and is not rounded to
    // whole units. The period tests below expect the same figure for the same gross.
    EXPECT_EQ(periodContributions(C("1400"), m).pio.toString(2), QStringLiteral("263.20"));
}

TEST(SideRules, DaysOfASpan)
{
    struct Case {
        int d1, d2;
        const char* code;
        int days;
    };
    // In a month of 31 days code 4 counts from d1 to the month's end, 31 - 10 + 1 = 22, and code 2
    // from day 1 to d2, giving 20. Codes 3 and 6 count the span with both ends, 20 - 5 + 1 = 16. A
    // zero day or a reversed span gives 0, even under code 4.
    const Case cases[] = {{10, 5, "1", 0}, {10, 20, "4", 22}, {0, 10, "1", 0}, {10, 0, "4", 0},
                          {5, 20, "2", 20}, {5, 20, "3", 16}, {5, 20, "6", 16}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.d1 << ".." << c.d2 << " code " << c.code);
        EXPECT_EQ(denovi_d012(c.d1, c.d2, QLatin1String(c.code), 31), c.days);
    }
    // Unlike denovi_d012, this variant does not stretch code 4 to the month's end: 10 to 20 stays
    // 20 - 10 + 1 = 11 days. A reversed span still gives 0.
    EXPECT_EQ(denovi_d12(10, 20, QStringLiteral("4")), 11);
    EXPECT_EQ(denovi_d12(10, 5, QStringLiteral("1")), 0);
}

TEST(SideRules, ServiceContract)
{
    struct Case {
        const char* name;
        const char* ptrosok;
        bool bezprid;
        const char *persdan, *pio, *zdrav;
    };
    // In the first case 9,000 paid out is 10,000 less 10 % tax, hence persdan 1,000. On the base
    // of 13,387, pio is 18 %, or 2,410, and zdrav is 7.3 %, or 977, both in whole units. Without
    // contributions due the tax stays the same and both contributions become 0.
    const Case cases[] = {
        {"0 %: base 13,387", "0", true, "1000", "2410", "977"},
        {"no contributions due", "0", false, "1000", "0", "0"},
        {"20 %: tax unchanged, no base", "20", true, "555", "0", "0"},
        {"25 %", "25", true, "730", "1621", "657"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ServiceContract row;
        row.isplateno = C("9000");
        row.ptrosok = C(c.ptrosok);
        row.bezprid = c.bezprid;
        // A marker value that no computed case expects. The 20 % case must still show 555
        // afterwards, which proves that presmetajDog left the tax alone there and did not
        // recompute it to the same figure.
        row.persdan = C("555");
        presmetajDog(row);
        EXPECT_EQ(row.persdan, C(c.persdan));
        EXPECT_EQ(row.pio, C(c.pio));
        EXPECT_EQ(row.zdrav, C(c.zdrav));
    }
}

TEST(SideRules, PayslipFields)
{
    data::MemTable list;
    for (const char* name : {"pio1", "pio2", "zdrav1", "zdrav2", "dzdrav1", "dzdrav2", "nevrab1", "nevrab2", "benstaz",
                             "benstaz2", "cenabod", "bod", "pio12", "zdrav12", "dzdrav12", "nevrab12", "benstaz12",
                             "procstaz", "Ecenabod3", "minbruto"})
        list.addFieldDef(QLatin1String(name), data::FieldType::Currency);
    list.addFieldDef(QStringLiteral("godstaz"), data::FieldType::Integer);
    list.createTable();
    list.append();
    auto set = [&](const char* name, const char* v) { list.fieldByName(QLatin1String(name))->setAsCurrency(C(v)); };
    set("pio1", "100");
    set("pio2", "20");
    set("benstaz", "7");
    set("benstaz2", "3");
    set("cenabod", "50");
    set("bod", "40");
    list.fieldByName(QStringLiteral("godstaz"))->setAsInteger(7);
    // The first figure is the unit's own point value, and zero means there is none. Ecenabod3 then
    // falls back to the row's cenabod of 50, and minbruto receives the 12,000 passed in.
    payslipListFields(list, {C("0"), C("12000"), true});
    EXPECT_EQ(amount(list, "pio12"), C("120"));
    EXPECT_EQ(amount(list, "benstaz12"), C("10"));
    // Seven years in godstaz at half a percent each make 3.5.
    EXPECT_EQ(amount(list, "procstaz"), C("3.5"));
    EXPECT_EQ(amount(list, "Ecenabod3"), C("50"));
    EXPECT_EQ(amount(list, "minbruto"), C("12000"));
    payslipListFields(list, {C("80"), C("12000"), true});   // the unit's own value
    EXPECT_EQ(amount(list, "Ecenabod3"), C("80"));
    // With a unit value of 80 the minimum gross is cleared to 0, so the 12,000 left in the row by
    // the first call must be overwritten, not just skipped. This matches the rule for the unit's
    // own value in periodGross.
    EXPECT_EQ(amount(list, "minbruto"), C("0"));

    data::MemTable p5;
    for (int i = 0; i < 12; ++i) {
        p5.addFieldDef(QStringLiteral("izn%1").arg(i), data::FieldType::Currency);
        p5.addFieldDef(QStringLiteral("cas%1").arg(i), data::FieldType::Currency);
    }
    p5.addFieldDef(QStringLiteral("vkupiznos"), data::FieldType::Currency);
    p5.addFieldDef(QStringLiteral("vkupcas"), data::FieldType::Currency);
    p5.createTable();
    p5.append();
    // The amounts sit in the first and the last of the twelve columns, so a loop that misses
    // either end gives a total other than 150.
    p5.fieldByName(QStringLiteral("izn0"))->setAsCurrency(C("100"));
    p5.fieldByName(QStringLiteral("izn11"))->setAsCurrency(C("50"));
    p5.fieldByName(QStringLiteral("cas0"))->setAsCurrency(C("8"));
    p5.fieldByName(QStringLiteral("cas1"))->setAsCurrency(C("4"));
    std::array<Currency, 12> marks{};
    // marks runs parallel to the cas columns. The 4 in cas1 has no mark and stays out of vkupcas,
    // which is why the hours total is 8 and not 12, while vkupiznos adds amounts whatever their
    // mark.
    marks[0] = C("1");   // only column 0 counts as hours
    payslipPlata5Fields(p5, marks);
    EXPECT_EQ(amount(p5, "vkupiznos"), C("150"));
    EXPECT_EQ(amount(p5, "vkupcas"), C("8"));

    // Only the part after the dash is kept, with its leading zero, so the result has to stay text.
    EXPECT_EQ(kod0(QStringLiteral("0402-011")), QStringLiteral("011"));
}

// ---------------------------------------------------------------- the datasets

TEST_F(LaterPayroll, TypesFollowTheTemplate)
{
    // The fixture has already brought the types in step by this point, so these checks look at the
    // outcome of that first run. The tenant has six types: 126 is there with 80 %, 199 is not, and
    // 125 stands at the tenant's own 60 %.
    EXPECT_EQ(types("knig=1"), 6);
    EXPECT_EQ(db().scalar(QStringLiteral("select procent from pln_tiprabcas where knig=1 and tiprcas='125'")).toInt(), 60);
    EXPECT_EQ(types("knig=1 and tiprcas='199'"), 0);
    EXPECT_EQ(types("knig=1 and tiprcas='126' and procent=80"), 1);
    EXPECT_EQ(later.Qpln_nadom.recordCount(), 2);
    EXPECT_EQ(P(later.Qpln_rabcas, "opis2")->asString(), QStringLiteral("001 | Тип 001"));
    // A second run changes nothing.
    later.syncWorkingTimeTypes();
    EXPECT_EQ(types("knig=1"), 6);

    // The operator never adds a type.
    for (data::Query* q : {&later.Qpln_rabcas, &later.Qpln_nadom, &later.Qpln_drug}) {
        SCOPED_TRACE(q->name().toStdString());
        // The refusal does not throw: append returns normally and the dataset reports it through
        // lastOperationAborted. The count after the loop confirms that nothing reached the table.
        q->append();
        EXPECT_TRUE(q->lastOperationAborted());
    }
    EXPECT_EQ(types("knig=1"), 6);
}

// Follows a month header from its keys to the calculated parameters that open with it, then moves
// between two months to check what is remembered for the client.
TEST_F(LaterPayroll, MonthFiguresAndHeaderKeys)
{
    // The run letter is given in lower case and must be stored in upper case. It becomes part of
    // the vrska key, 06A, so several runs of a month can stand side by side, while godmes leaves
    // it out.
    laterMonth(QStringLiteral("06"), QStringLiteral("a"));
    EXPECT_EQ(H("kroz")->asString(), QStringLiteral("A"));
    EXPECT_EQ(H("vrska")->asString(), QStringLiteral("1#7#2012#06A"));
    EXPECT_EQ(H("godmes")->asString(), QStringLiteral("2012-06"));
    data::Dataset& m = later.Qpln_mpar;
    ASSERT_FALSE(m.isEmpty());
    // x_pio is the 18.8 % contribution on the x_bruto of 30,000, which is 5,640.
    EXPECT_EQ(amount(m, "x_pio"), C("5640"));
    EXPECT_EQ(amount(m, "x_bruto"), C("30000"));
    EXPECT_EQ(amount(m, "granicab1"), C("100000"));

    MonthParams july = juneMonth();
    july.mes = QStringLiteral("07");
    // A month without hours must still open: mincas comes out as 0 where a division by the hours
    // would have nothing to divide by.
    july.casovi = {};
    params(july);
    laterMonth(QStringLiteral("07"));
    EXPECT_EQ(amount(later.Qpln_mpar, "mincas"), C("0"));

    // The client reopens on the month visited last.
    ASSERT_TRUE(later.Qplatan1.locate(QStringLiteral("vrska"), QStringLiteral("1#7#2012#06A")));
    EXPECT_EQ(clients.clientText(QStringLiteral("plata_vrska")), QStringLiteral("1#7#2012#06A"));
}

// Walks one effective-work period from its defaults through corrected days to the posted
// contributions. The steps share one unposted row, so each depends on the state the previous one
// left.
TEST_F(LaterPayroll, PeriodDaysAndHours)
{
    laterMonth(QStringLiteral("06"));
    laterRow(1);
    data::Query& ef = later.Qplatan3ef;
    ef.append();
    EXPECT_EQ(P(ef, "den1")->asInteger(), 1);
    EXPECT_EQ(P(ef, "den2")->asInteger(), 30);
    EXPECT_EQ(P(ef, "denovi")->asInteger(), 30);
    EXPECT_EQ(P(ef, "casovi")->asCurrency(), C("168"));   // 21 weekdays of June 2012
    EXPECT_EQ(P(ef, "tiprcas")->asString(), QStringLiteral("001"));
    // The period's vrska2 is the header's key with the employee's number added, and it is the link
    // by which periods are found for their employee.
    EXPECT_EQ(P(ef, "vrska2")->asString(), QStringLiteral("1#7#2012#06#1"));
    // 40 points at 100 over 160 hours: 25 an hour.
    EXPECT_EQ(P(ef, "bruto")->asCurrency(), C("4200"));
    EXPECT_EQ(P(ef, "brutopres")->asCurrency(), C("4200"));

    // A day of -1 means the field is not touched. The cases run in order on the same row: the
    // third leaves den1 at 10 and den2 at 30, and the fourth starts from there.
    struct Case {
        const char* name;
        int den1, den2;
        int wantDen1, wantDen2;
    };
    // An invalid first day falls back to 1, and an invalid last day to the month's last, here 30.
    // A last day before the first counts as invalid too, so 10 then 5 becomes 10 to 30 and the
    // first day is kept.
    const Case cases[] = {
        {"den1 35", 35, -1, 1, 30},
        {"den2 0", -1, 0, 1, 30},
        {"10 then 5", 10, 5, 10, 30},
        {"10 to 19", 10, 19, 10, 19},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.den1 >= 0)
            P(ef, "den1")->setAsInteger(c.den1);
        if (c.den2 >= 0)
            P(ef, "den2")->setAsInteger(c.den2);
        EXPECT_EQ(P(ef, "den1")->asInteger(), c.wantDen1);
        EXPECT_EQ(P(ef, "den2")->asInteger(), c.wantDen2);
        EXPECT_EQ(P(ef, "denovi")->asInteger(), c.wantDen2 - c.wantDen1 + 1);
    }
    // 10 to 19 June 2012: 7 weekdays.
    EXPECT_EQ(P(ef, "casovi")->asCurrency(), C("56"));
    // 56 hours at 25 make 1,400: changing a day recalculates the hours, and the hours recalculate
    // the gross, without a post in between.
    EXPECT_EQ(P(ef, "bruto")->asCurrency(), C("1400"));
    ef.post();
    // The contributions are read after the post and follow from the 1,400: 18.8 % is 263.2 and 1.2
    // % is 16.8.
    EXPECT_EQ(P(ef, "pio")->asCurrency(), C("263.2"));
    EXPECT_EQ(P(ef, "vrab")->asCurrency(), C("16.8"));
}

// Compares the full and the shortened hours of one part-time employee, 20 of 40 a week, under both
// generations of the hours rule. The casovi_d012 calls go with the first generation's row, the
// casovi_d12 calls with the later one.
TEST_F(LaterPayroll, PartTimeHours)
{
    // First generation: a pay row of the part-time employee in May 2012;
    // days 1 to 30 hold 22 weekdays.
    month(QStringLiteral("05"), QStringLiteral("101"));
    row(2, "20000");
    // Kind 0047 scales by the employee's weekly hours: 22 weekdays x 8 = 176, and half of that is
    // 88. Kind 0050 leaves the 176 as it is.
    EXPECT_EQ(later.casovi_d012(1, 30, QStringLiteral("0047")), C("88"));
    EXPECT_EQ(later.casovi_d012(1, 30, QStringLiteral("0050")), C("176"));
    // Days outside the month on both ends give zero hours, not a negative count.
    EXPECT_EQ(later.casovi_d012(-3, 0, QStringLiteral("0047")), C("0"));
    // May has 31 days, so code 4 from day 10 gives 31 - 10 + 1 = 22, the same as the plain rule
    // with the month's length passed in.
    EXPECT_EQ(later.denovi_d012(10, 20, QStringLiteral("4")), 22);

    laterMonth(QStringLiteral("06"));
    laterRow(2);
    // June 2012 has 30 days: day 31 counts nothing.
    EXPECT_EQ(later.casovi_d12(1, 31, QStringLiteral("0050")), C("168"));
    EXPECT_EQ(later.casovi_d12(1, 31, QStringLiteral("0047")), C("84"));
    // 0057 shortens the hours as 0047 does, while 0051 counts them in full like 0050.
    EXPECT_EQ(later.casovi_d12(1, 30, QStringLiteral("0057")), C("84"));
    EXPECT_EQ(later.casovi_d12(1, 30, QStringLiteral("0051")), C("168"));
}

// Takes one employee through the three period grids, compensation, effective work and another
// payer, and then into a month without hours. The employee's exemption code matters throughout: it
// removes vrab but leaves pio.
TEST_F(LaterPayroll, CompensationAndContributions)
{
    laterMonth(QStringLiteral("06"));
    laterRow(2);   // exemption code 001
    data::Query& nad = later.Qplatan3nad;
    nad.append();
    EXPECT_EQ(P(nad, "tiprcas")->asString(), QStringLiteral("125"));
    EXPECT_EQ(P(nad, "sifdviz")->asString(), QStringLiteral("7"));
    EXPECT_EQ(P(nad, "den1")->asInteger(), 1);
    // A shortened-time kind scales the part-time employee's hours (20 of 40).
    EXPECT_EQ(P(nad, "casovi")->asCurrency(), C("168"));
    P(nad, "vidstaz")->setAsString(QStringLiteral("0047"));
    EXPECT_EQ(P(nad, "casovi")->asCurrency(), C("84"));
    // The scaled 84 hours at 25 an hour give 2,100, so a change of kind passes through the hours
    // into the gross.
    EXPECT_EQ(P(nad, "bruto")->asCurrency(), C("2100"));
    // A movement code takes the whole month again.
    P(nad, "den1")->setAsInteger(10);
    // 10 to 30 June is 21 days. The shorter span is set first so that the reset by the movement
    // code just below has something to undo.
    EXPECT_EQ(P(nad, "denovi")->asInteger(), 21);
    P(nad, "sifdviz")->setAsString(QStringLiteral("1"));
    EXPECT_EQ(P(nad, "den1")->asInteger(), 1);
    EXPECT_EQ(P(nad, "denovi")->asInteger(), 30);
    // Typed hours replace the calculated ones and drive the gross from here on: 80 x 25 = 2,000.
    P(nad, "casovi")->setAsCurrency(C("80"));
    // The tenant's own 60 % of type 125: the basis 2,000, taken 1,200.
    EXPECT_EQ(P(nad, "bruto")->asCurrency(), C("2000"));
    EXPECT_EQ(P(nad, "brutopres")->asCurrency(), C("1200"));
    P(nad, "tiprcas")->setAsString(QStringLiteral("126"));
    // A change of type recalculates only the share taken: 80 % of the unchanged 2,000 is 1,600.
    EXPECT_EQ(P(nad, "brutopres")->asCurrency(), C("1600"));
    P(nad, "bruto")->setAsCurrency(C("3000"));   // a typed gross is the basis too
    EXPECT_EQ(P(nad, "brutopres")->asCurrency(), C("2400"));
    nad.post();
    // Contributions are taken on brutopres, not on the basis: 18.8 % of 2,400 is 451.2, where the
    // 3,000 would give 564.
    EXPECT_EQ(P(nad, "pio")->asCurrency(), C("451.2"));
    EXPECT_EQ(P(nad, "vrab")->asCurrency(), C("0"));   // exemption 001

    // Effective work of type 005: no days; exemption 001: no employment contribution.
    data::Query& ef = later.Qplatan3ef;
    ef.append();
    P(ef, "tiprcas")->setAsString(QStringLiteral("005"));
    ef.post();
    EXPECT_EQ(P(ef, "denovi")->asInteger(), 0);
    EXPECT_EQ(P(ef, "vrab")->asCurrency(), C("0"));
    // Type 005 counts no days but still carries a gross, so pio must be above zero. The exemption
    // takes away the employment contribution alone.
    EXPECT_GT(P(ef, "pio")->asCurrency(), C("0"));

    // Another payer: no percentage, no contributions.
    data::Query& dr = later.Qplatan3drorg;
    dr.append();
    EXPECT_EQ(P(dr, "tiprcas")->asString(), QStringLiteral("140"));
    P(dr, "casovi")->setAsCurrency(C("80"));
    EXPECT_EQ(P(dr, "bruto")->asCurrency(), C("2000"));
    dr.post();
    EXPECT_EQ(P(dr, "pio")->asCurrency(), C("0"));
    // The three grids are views of one table: the compensation, the effective work and the other
    // payer's period all lie in platan3 under the same vrska2.
    EXPECT_EQ(count(QStringLiteral("select count(*) from platan3 where vrska2='1#7#2012#06#2'")), 3);

    // A month without hours leaves the gross and names the month.
    QStringList status;
    later.laterStatus = [&](const QString& s) { status << s; };
    MonthParams july = juneMonth();
    july.mes = QStringLiteral("07");
    july.casovi = {};
    params(july);
    laterMonth(QStringLiteral("07"));
    laterRow(1);
    nad.append();
    // The gross is typed before the hours. Setting the hours asks for a new gross, the month has
    // none to divide by, and the 500 must survive instead of being cleared.
    P(nad, "bruto")->setAsCurrency(C("500"));
    P(nad, "casovi")->setAsCurrency(C("80"));
    EXPECT_EQ(P(nad, "bruto")->asCurrency(), C("500"));
    ASSERT_FALSE(status.isEmpty());
    EXPECT_TRUE(status.last().contains(QStringLiteral("2012-07")));
    // The row was there only to trigger the message and is dropped unposted.
    nad.cancel();
}

// The allowances view is entered by type first and employee second, the reverse of the employee's
// own grid. The type comes from the current row of Qpln_rc2, so that list has to be open and
// positioned before the append.
TEST_F(LaterPayroll, AllowancesView)
{
    laterMonth(QStringLiteral("06"));
    laterRow(1);
    later.Qpln_rc2.open();
    later.Qpln_rc3.open();
    ASSERT_TRUE(later.Qpln_rc2.locate(QStringLiteral("tiprcas"), QStringLiteral("010")));
    data::Query& ef2 = later.Qplatan3ef2;
    ef2.open();
    ef2.append();
    EXPECT_EQ(P(ef2, "tiprcas")->asString(), QStringLiteral("010"));
    P(ef2, "sifra")->setAsInteger(1);
    EXPECT_EQ(P(ef2, "vrska2")->asString(), QStringLiteral("1#7#2012#06#1"));
    P(ef2, "casovi")->setAsCurrency(C("80"));
    EXPECT_EQ(P(ef2, "bruto")->asCurrency(), C("0"));   // a type without percentage
    // Since the type has no percentage, the typed 3,000 is taken whole. Treating the missing
    // percentage as 0 % would leave nothing and no contributions, while here pio is 18.8 % of
    // 3,000, or 564.
    P(ef2, "bruto")->setAsCurrency(C("3000"));
    EXPECT_EQ(P(ef2, "brutopres")->asCurrency(), C("3000"));
    ef2.post();
    EXPECT_EQ(P(ef2, "pio")->asCurrency(), C("564"));
    later.Qpln_rc3.refresh();
    later.Qpln_rc2.refresh();
    // The type is located again after the refresh so that kolku, the number of its periods in this
    // month, is read from the right row.
    ASSERT_TRUE(later.Qpln_rc2.locate(QStringLiteral("tiprcas"), QStringLiteral("010")));
    EXPECT_EQ(P(later.Qpln_rc2, "kolku")->asInteger(), 1);
    EXPECT_EQ(P(later.Qpln_rc2, "vrska")->asString(), QStringLiteral("1#7#2012#06"));
    // The same employee's own grid lists it.
    later.Qplatan3ef.refresh();
    EXPECT_EQ(later.Qplatan3ef.recordCount(), 1);
    ef2.close();
}

// Deductions change the row only while dm.samozadrski is set. The same edit and post is run
// without the flag and with it, so the flag is the only difference between the two results.
TEST_F(LaterPayroll, DeductionsOnlyPass)
{
    laterMonth(QStringLiteral("06"));
    laterRow(1);
    later.Qplatan2.edit();
    R("neto")->setAsCurrency(C("30000"));
    EXPECT_EQ(R("netoefekt")->asCurrency(), C("30000"));
    later.Qplatan2.post();
    const QString vrska = H("vrska")->asString();
    // The #1 at the end of vrska2 is the number of the deduction document and ties its header to
    // its lines. The employee is named in the line's sifra and csifra.
    db().exec(data::Sql("insert into pl_odbitok1 (knig, client, vrska, vrska2, broj) values (1, 7, ?, ?, 1)",
                        {vrska, vrska + QStringLiteral("#1")}));
    // 35,000 is more than the net of 30,000 on purpose: the deduction taken is capped at the net,
    // so netoefekt ends at 0 and not at -5,000.
    db().exec(data::Sql("insert into pl_odbitok2 (knig, client, vrska, vrska2, sifra, csifra, iznos) values"
                        " (1, 7, ?, ?, 1, '1#7#1', 35000)",
                        {vrska, vrska + QStringLiteral("#1")}));
    later.Qplatan2.edit();
    later.Qplatan2.post();
    EXPECT_EQ(R("odbitok")->asCurrency(), C("0"));   // only in the deductions-only pass
    dm.samozadrski = true;
    later.Qplatan2.edit();
    later.Qplatan2.post();
    // The flag lives in the data module and not in the row, so it is switched off right after the
    // post to keep later posts out of this pass.
    dm.samozadrski = false;
    EXPECT_EQ(R("odbitok")->asCurrency(), C("30000"));
    EXPECT_EQ(R("netoefekt")->asCurrency(), C("0"));
    EXPECT_EQ(R("pridonesi")->asCurrency(), C("0"));
}

// Counts headers, employee rows and periods after each attempt, so a refusal that still removed
// part of the month would show. The steps build on one another, from two employees down to an
// empty month.
TEST_F(LaterPayroll, LocksAndDeletes)
{
    laterMonth(QStringLiteral("06"));
    laterRow(1);
    later.Qplatan3ef.append();
    later.Qplatan3ef.post();
    laterRow(2);
    later.Qplatan3nad.append();
    later.Qplatan3nad.post();
    const QString vrska = H("vrska")->asString();
    db().exec(data::Sql("insert into pl_odbitok1 (knig, client, vrska, vrska2, broj) values (1, 7, ?, ?, 1)",
                        {vrska, vrska + QStringLiteral("#1")}));
    auto rows = [&] {
        return QList<qint64>{count(QStringLiteral("select count(*) from platan1")),
                             count(QStringLiteral("select count(*) from platan2")),
                             count(QStringLiteral("select count(*) from platan3"))};
    };
    ASSERT_EQ(rows(), (QList<qint64>{1, 2, 2}));

    // A grid's own delete is refused: deletes take their periods along.
    later.Qplatan2.remove();
    EXPECT_TRUE(later.Qplatan2.lastOperationAborted());

    // Locked: no new period, row or delete, silently.
    later.Qplatan1.edit();
    H("zakl2")->setAsInteger(1);
    later.Qplatan1.post();
    later.Qplatan3ef.append();
    EXPECT_TRUE(later.Qplatan3ef.lastOperationAborted());
    later.Qplatan2.edit();
    EXPECT_TRUE(later.Qplatan2.lastOperationAborted());
    EXPECT_FALSE(later.deleteEmployee());
    shell.setWholeDocument(true);
    EXPECT_EQ(later.deleteMonth(Godina, QStringLiteral("06"), {}), Dm2Payroll::DeleteResult::Locked);
    EXPECT_EQ(rows(), (QList<qint64>{1, 2, 2}));
    // The header can still be edited while zakl2 is set, and that is how the month is opened
    // again.
    later.Qplatan1.edit();
    H("zakl2")->setAsInteger(0);
    later.Qplatan1.post();

    // A locked year refuses even the header's own change, by the write guard.
    db().exec(QStringLiteral("update aktivni set zk=1"));
    later.Qplatan1.edit();
    H("obvrska")->setAsString(QStringLiteral("101"));
    // Here the edit is accepted and the refusal comes as an exception from the post, unlike the
    // silent aborts above. The cancel then discards the pending change so the dataset can be used
    // again.
    EXPECT_THROW(later.Qplatan1.post(), data::Refused);
    later.Qplatan1.cancel();
    db().exec(QStringLiteral("update aktivni set zk=0"));

    // On the backup server, silently.
    shell.liveServer = [] { return false; };
    later.Qplatan3ef.append();
    EXPECT_TRUE(later.Qplatan3ef.lastOperationAborted());
    EXPECT_EQ(later.deleteMonth(Godina, QStringLiteral("06"), {}), Dm2Payroll::DeleteResult::Locked);
    shell.liveServer = [] { return true; };

    // An employee with its periods.
    ASSERT_TRUE(later.Qplatan2.locate(QStringLiteral("sifra"), 2));
    EXPECT_TRUE(later.deleteEmployee());
    // Employee 2 goes with its compensation period, while the header and employee 1 with its
    // effective period remain.
    EXPECT_EQ(rows(), (QList<qint64>{1, 1, 1}));

    // A failure in the header's delete leaves everything.
    db().exec(QStringLiteral("create trigger platan1_nodelete before delete on platan1 for each row"
                             " signal sqlstate '45000' set message_text = 'injected'"));
    EXPECT_ANY_THROW(later.deleteMonth(Godina, QStringLiteral("06"), {}));
    db().exec(QStringLiteral("drop trigger platan1_nodelete"));
    EXPECT_EQ(rows(), (QList<qint64>{1, 1, 1}));

    EXPECT_EQ(later.deleteMonth(Godina, QStringLiteral("06"), {}), Dm2Payroll::DeleteResult::Deleted);
    EXPECT_EQ(rows(), (QList<qint64>{0, 0, 0}));
    // The deduction header inserted above belongs to the month and must go with it, although the
    // three counted tables do not show it.
    EXPECT_EQ(count(QStringLiteral("select count(*) from pl_odbitok1")), 0);
}

} // namespace
} // namespace kovra::payroll::testing
