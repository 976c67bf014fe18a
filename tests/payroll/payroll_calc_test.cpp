// The pay row rules as functions: the worked examples of the regular rule,
// seniority, the month's reference figures, point pay and gross-to-net.

#include "payroll_fixture.h"

#include "payroll/grossnet.h"

using namespace kovra;
using namespace kovra::payroll;
using namespace kovra::payroll::testing;

namespace {

// One row of the table, filled by position, so the order of the members matters. The defaults
// apply to members left out at the end, as sif_staz mostly is; a member written as {} is an empty
// value and not the default. The expected amounts are whole denars.
struct RegularCase {
    const char* name;
    const char* gross;
    const char* cas_r;
    const char* nad_cas;
    QString obvrska = QStringLiteral("101");
    QString vid = QStringLiteral("110");
    Employee employee = {};
    const char* granica1 = "100000";
    const char* pdd1 = "10";
    // pio1 pio2 zdrav1 zdrav2 nevrab1 nevrab2 dzdrav1 dzdrav2 vk_odbit dosl osnpd persdan plataef1
    std::array<int, 13> expected{};
    QString sif_staz = QStringLiteral("0050");
};

// An employee with a start date, earlier years and months, and a code for beneficial seniority,
// where 0 is the default. An invalid date means no start is known.
Employee withSeniority(QDate datapoc, int godini = 0, int meseci = 0, const QString& code = QStringLiteral("0"))
{
    Employee e;
    e.found = true;
    e.datapoc = datapoc;
    e.godini = godini;
    e.meseci = meseci;
    e.benstaz = code;
    return e;
}

Employee owner()
{
    Employee e;
    e.found = true;
    e.sopstvenik = true;
    return e;
}

// Puts the case into the context that the rule reads, on top of the fixture's month. The month is
// May 2012, which the ten years of the seniority test depend on. Gross and hours are not set here,
// as they belong to the pay row.
PayContext contextFor(const RegularCase& c)
{
    PayContext ctx;
    ctx.month = workedMonth();
    ctx.month.granica1 = C(c.granica1);
    ctx.month.pdd1 = C(c.pdd1);
    ctx.client.vid = c.vid;
    ctx.employee = c.employee;
    ctx.header.godina = 2012;
    ctx.header.mes = QStringLiteral("05");
    ctx.header.obvrska = c.obvrska;
    return ctx;
}

// The first case in full: contributions of 3600, 1460, 240 and 100 make 5400. Gross 20000 less
// 5400 and the exemption of 7000 leaves a base of 7600, the tax is 760, and the net is 20000 -
// 5400 - 760 = 13840.
TEST(PayrollCalc, RegularRowWorkedExamples)
{
    // Below the minimum base of 15000, a gross of 10000 pays top-ups on the missing 5000: 18 %
    // gives 900. With half the hours on sick leave these are halved, and 182.5 and 12.5 go to the
    // even 182 and 12. The exemption cannot pass what is left after contributions, so 5950
    // replaces 7000. The owner is topped up to 30000, which gives 1800 on the missing 10000.
    const RegularCase cases[] = {
        {"gross 20000, full month", "20000", "176", "0", {}, {}, {}, "100000", "10",
         {3600, 0, 1460, 0, 240, 0, 100, 0, 5400, 7000, 7600, 760, 13840}},
        {"gross 10000 below the minimum base", "10000", "176", "0", {}, {}, {}, "100000", "10",
         {1800, 900, 730, 365, 120, 60, 50, 25, 4050, 5950, 0, 0, 5950}},
        {"88 regular and 88 sick-leave hours halve the top-ups", "10000", "88", "88", {}, {}, {}, "100000", "10",
         {1800, 450, 730, 182, 120, 30, 50, 12, 3374, 6626, 0, 0, 6626}},
        {"no hours: no contributions, gross less tax", "20000", "0", "0", {}, {}, {}, "100000", "10",
         {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 20000, 2000, 18000}},
        {"owner of a client of kind 111", "20000", "176", "0", {}, QStringLiteral("111"), owner(), "100000", "10",
         {3600, 1800, 1460, 730, 0, 0, 100, 50, 7740, 0, 0, 0, 12260}},
        {"obligation 100: no top-ups, no exemption", "10000", "176", "0", QStringLiteral("100"), {}, {}, "100000", "10",
         {1800, 0, 730, 0, 120, 0, 50, 0, 2700, 0, 7300, 730, 6570}},
        {"obligation 102 as 100", "10000", "176", "0", QStringLiteral("102"), {}, {}, "100000", "10",
         {1800, 0, 730, 0, 120, 0, 50, 0, 2700, 0, 7300, 730, 6570}},
        {"obligation 123: no exemption, code 0057", "20000", "176", "0", QStringLiteral("123"), {}, {}, "100000", "10",
         {3600, 0, 1460, 0, 240, 0, 100, 0, 5400, 0, 14600, 1460, 13140}, QStringLiteral("0057")},
        {"505 at kind 310: no top-ups or exemption, flat pdan", "10000", "176", "0", QStringLiteral("505"),
         QStringLiteral("310"), {}, "0", "20", {1800, 0, 730, 0, 120, 0, 50, 0, 2700, 0, 7300, 730, 6570}},
        {"granica1 0 taxes all at pdd1", "20000", "176", "0", {}, {}, {}, "0", "20",
         {3600, 0, 1460, 0, 240, 0, 100, 0, 5400, 7000, 7600, 1520, 13080}},
    };
    for (const RegularCase& c : cases) {
        SCOPED_TRACE(c.name);
        PayRow r;
        r.plata_vkup = C(c.gross);
        r.cas_r = C(c.cas_r);
        r.nad_cas = C(c.nad_cas);
        // Takes gross and hours from the row and writes the results into the same row, so the
        // inputs have to be set first.
        normalnaPlata(contextFor(c), r);
        // The same order as the expected numbers; a field added to one list needs its place in the
        // other, and the 13 in both types has to follow.
        const std::array<Currency, 13> got{r.pio1,    r.pio2,     r.zdrav1, r.zdrav2, r.nevrab1, r.nevrab2, r.dzdrav1,
                                           r.dzdrav2, r.vk_odbit, r.dosl,   r.osnpd,  r.persdan, r.plataef1};
        for (int i = 0; i < 13; ++i)
            EXPECT_EQ(got[i], Currency::fromUnits(c.expected[i])) << "field " << i;
        EXPECT_EQ(r.sif_staz, c.sif_staz);
    }
}

TEST(PayrollCalc, SeniorityPartOfTheNetAndOwnerCodes)
{
    RegularCase c{"ten years", "20000", "176", "0"};
    // Ten years before the context's month, so godstaz comes out as 10.
    c.employee = withSeniority(QDate(2002, 5, 20));
    PayRow r;
    r.plata_vkup = C("20000");
    r.cas_r = C("176");
    normalnaPlata(contextFor(c), r);
    EXPECT_EQ(r.godstaz, 10);
    // The seniority part is contained in the net of 13840 and not added to it. At half a percent a
    // year ten years make 5 %, and 13840 x 5 / 105 = 659.05 gives 659.
    EXPECT_EQ(r.plata_staz, C("659"));

    RegularCase o{"owner", "20000", "176", "0", {}, QStringLiteral("111"), owner()};
    // An owner's row without a code gets 001, while a code already there, like 060, is kept.
    for (const auto& [before, after] : {std::pair{"", "001"}, std::pair{"060", "060"}}) {
        PayRow w;
        w.plata_vkup = C("20000");
        w.cas_r = C("176");
        w.sif_oslpd = QString::fromLatin1(before);
        normalnaPlata(contextFor(o), w);
        EXPECT_EQ(w.sif_oslpd, QString::fromLatin1(after));
    }
}

// Beneficial seniority at bs3 = 10 %: 10 % of the gross, topped up to half
// of 10 % of the average pay times the hours' share; sick-day codes of the
// other hours widen that share. More hours than the month has cap the
// exemption at the whole.
TEST(PayrollCalc, BeneficialSeniorityAndTheWorkedShare)
{
    struct Case {
        const char* name;
        const char* gross;
        const char* cas_r;
        const char* nad_cas;
        const char* cas_drug;
        const char* sif_drug;
        int benstaz, benstaz2, dosl;
    };
    // The minimum for a full month is 1500, half of 10 % of 30000. A gross of 20000 gives 2000 and
    // needs no top-up; 10000 gives 1000 and is topped up by 500. At 88 of 176 hours the minimum is
    // 750, so 500 gets 250. With code 140 the other 88 hours count as well, the minimum is 1500
    // again and the top-up is 1000, but the exemption stays 2974.
    const Case cases[] = {
        {"full month above the minimum", "20000", "176", "0", "0", "", 2000, 0, 7000},
        {"full month below it", "10000", "176", "0", "0", "", 1000, 500, 5950},
        {"half the hours halve the minimum", "5000", "88", "0", "0", "", 500, 250, 2974},
        {"sick-day code 140 counts its hours", "5000", "88", "0", "88", "140", 500, 1000, 2974},
        {"another code does not", "5000", "88", "0", "88", "150", 500, 250, 2974},
        {"more hours than the month: the exemption stays whole", "20000", "176", "20", "0", "", 2000, 0, 7000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RegularCase rc{c.name, c.gross, c.cas_r, c.nad_cas};
        // Code 3 selects the third rate. No start date is given, so ordinary seniority stays out
        // of these figures.
        rc.employee = withSeniority(QDate(), 0, 0, QStringLiteral("3"));
        PayContext ctx = contextFor(rc);
        // The array counts from 0, so index 2 is the rate for code 3.
        ctx.month.bs[2] = C("10");
        PayRow r;
        r.brpri = QStringLiteral("2");
        r.plata_vkup = C(c.gross);
        r.cas_r = C(c.cas_r);
        r.nad_cas = C(c.nad_cas);
        r.cas_drug = C(c.cas_drug);
        r.sif_drug = QString::fromLatin1(c.sif_drug);
        normalnaPlata(ctx, r);
        EXPECT_EQ(r.benstaz, Currency::fromUnits(c.benstaz));
        EXPECT_EQ(r.benstaz2, Currency::fromUnits(c.benstaz2));
        EXPECT_EQ(r.dosl, Currency::fromUnits(c.dosl));
    }
}

// The codes the row gets around its amounts, a later rule overriding an
// earlier one.
TEST(PayrollCalc, CodesBeforeAndAfterTheAmounts)
{
    struct Case {
        const char* name;
        bool pl_invalid;
        Employee employee;
        const char* brpri;
        const char* cas_pr;
        QString obvrska;
        const char* sif_drug, *cas_drug, *sif_staz;
    };
    Employee plain, disabled, z2, halfTime;
    disabled.invalid = true;
    z2.z2 = true;
    halfTime.pola = true;
    // The cases come in pairs that show which rule wins. At a disabled persons' firm 244 beats the
    // 245 of z2, overtime turns the part-time 0047 into 0041, and obligation 123 gives 0057 even
    // with overtime. The second row there gets the hours but no code.
    const Case cases[] = {
        {"plain row", false, plain, "1", "0", QStringLiteral("101"), "", "0", "0050"},
        {"disabled employee at a disabled persons' firm", true, disabled, "1", "0", QStringLiteral("101"), "247", "168",
         "0050"},
        {"other employee there", true, plain, "1", "0", QStringLiteral("101"), "244", "168", "0050"},
        {"second row there keeps its code", true, plain, "2", "0", QStringLiteral("101"), "", "168", "0050"},
        {"z2 without other hours", false, z2, "1", "0", QStringLiteral("101"), "245", "0", "0050"},
        {"z2 at a disabled persons' firm keeps 244", true, z2, "1", "0", QStringLiteral("101"), "244", "168", "0050"},
        {"part time", false, halfTime, "1", "0", QStringLiteral("101"), "", "0", "0047"},
        {"part time with overtime", false, halfTime, "1", "8", QStringLiteral("101"), "", "0", "0041"},
        {"overtime under 123", false, plain, "1", "8", QStringLiteral("123"), "", "0", "0057"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RegularCase rc{c.name, "20000", "168", "0"};
        rc.obvrska = c.obvrska;
        rc.employee = c.employee;
        PayContext ctx = contextFor(rc);
        ctx.client.pl_invalid = c.pl_invalid;
        PayRow r;
        r.brpri = QString::fromLatin1(c.brpri);
        r.plata_vkup = C("20000");
        // The row has 168 hours and the month 176, so a cas_drug of 168 shows that the figure is
        // not the month's total.
        r.cas_r = C("168");
        r.cas_pr = C(c.cas_pr);
        normalnaPlata(ctx, r);
        EXPECT_EQ(r.sif_drug, QString::fromLatin1(c.sif_drug));
        EXPECT_EQ(r.cas_drug, C(c.cas_drug));
        EXPECT_EQ(r.sif_staz, QString::fromLatin1(c.sif_staz));
    }
}

TEST(PayrollCalc, SeniorityMonths)
{
    struct Case {
        const char* name;
        Employee e;
        int years, months;
    };
    // From March 2010 to May 2012 is 26 months, and code 3 counts them at 1.25, which is 32.5.
    // With 60 earlier months this makes 92.5, rounded to the even 92, or 7 years and 8 months. The
    // cap is 480 months. Without a usable start date the 5 earlier years are dropped too.
    const Case cases[] = {
        {"5 prior years, March 2010, code 3: 92.5 rounds to 92", withSeniority(QDate(2010, 3, 15), 5, 0, "3"), 7, 8},
        {"a total of 500 months is capped at 40 years", withSeniority(QDate(2010, 3, 15), 40, 0, "3"), 40, 0},
        {"start on 1 January 1950 counts nothing", withSeniority(QDate(1950, 1, 1), 5), 0, 0},
        {"no start date counts nothing", withSeniority(QDate(), 5), 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int total = seniorityMonths(c.e, 2012, 5, staz_kbs(c.e.benstaz));
        // The function returns one total in months, so years and months are checked as its
        // quotient and remainder by 12.
        EXPECT_EQ(total / 12, c.years);
        EXPECT_EQ(total % 12, c.months);
    }
}

TEST(PayrollCalc, MonthReferenceFigures)
{
    struct Case {
        const char* name;
        const char* mpp;
        const char* casovi;
        const char* granica1;
        QString pl_min;
        Currency x_bruto, x_pio, mincas, granicab1, minimalna;
    };
    MonthParams m = workedMonth();
    m.pnz = C("18.8");
    m.pdan = C("10");
    m.minplata = C("8800");
    m.minplata2 = C("9900");
    // Half of 30001 is 15000.5 and half of 30003 is 15001.5, and both round to the even number.
    // The limit of 90000 is net of 10 % tax, so the gross limit is 90000 / 0.9 = 100000. The
    // hourly minimum is 8800 / 176 = 50; with pl_min 2 the second minimum wage gives 9900 / 176 =
    // 56.25. Zero hours must give 0 and not a division by zero.
    const Case cases[] = {
        {"30001 halves to the even 15000", "30001", "176", "90000", {}, C("15000"), C("2820.094"), C("50"), C("100000"),
         C("8800")},
        {"30003 gives 15002", "30003", "176", "90000", QStringLiteral("2"), C("15002"), C("2820.282"), C("56.25"),
         C("100000"), C("9900")},
        {"no hours: mincas 0", "30000", "0", "90000", {}, C("15000"), C("2820"), C("0"), C("100000"), C("8800")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m.mpp = C(c.mpp);
        m.casovi = C(c.casovi);
        m.granica1 = C(c.granica1);
        const MonthFigures f = monthFigures(m, c.pl_min);
        EXPECT_EQ(f.x_bruto, c.x_bruto);
        // The table keeps the exact product, 18.8 % of the unrounded half, for example 15000.5 x
        // 0.188 = 2820.094. The function returns it rounded, so the expected value is rounded
        // here.
        EXPECT_EQ(f.x_pio, c.x_pio.roundTo(0));
        EXPECT_EQ(f.mincas, c.mincas);
        EXPECT_EQ(f.granicab1, c.granicab1);
        EXPECT_EQ(f.minimalna, c.minimalna);
    }
}

TEST(PayrollCalc, PointPaySeniorityBaseAndHourlyRate)
{
    Plata5Amounts p5;
    p5.present = true;
    p5.izn[0] = C("20000");
    p5.izn[1] = C("3000");
    p5.izn[4] = C("700");
    p5.izn[9] = C("5000");   // sick leave never counts
    struct Case {
        const char* name;
        ClientOptions c;
        Currency plata_staz;
    };
    ClientOptions plain, withNight, regularOnly;
    withNight.stazdop = true;
    regularOnly.stazvodop = true;
    // With no option the first two amounts count: 23000 x 10 x 0.005 = 1150. The option stazdop
    // adds the 700 at index 4, which makes 1185, and stazvodop leaves just the 20000, which makes
    // 1000.
    for (const Case& c : {Case{"no options", plain, C("1150")}, Case{"stazdop", withNight, C("1185")},
                          Case{"stazvodop", regularOnly, C("1000")}}) {
        SCOPED_TRACE(c.name);
        const Currency b = seniorityBase(c.c, p5, {}, {});
        // The product is worked out exactly and rounded once at the end, so no intermediate
        // rounding can shift the result.
        EXPECT_EQ(rounded(Exact(10) * Exact::ratio(5, 1000) * Exact(b)), c.plata_staz);
    }
    // Without point pay amounts the base is the sum of the two figures passed in, 24000 + 100.
    EXPECT_EQ(seniorityBase(plain, Plata5Amounts{}, C("24000"), C("100")), C("24100"));

    PayContext ctx;
    ctx.month = workedMonth();
    ctx.header.cenabod = C("30");
    ctx.employee.dnevnica = C("1200");
    ctx.employee.zacasovi = C("8");
    // The daily wage divided by the daily hours: 1200 / 8 = 150.
    EXPECT_EQ(hourlyRate(ctx), C("150"));
    ctx.employee.bod = C("100");   // the daily wage decides
    EXPECT_EQ(hourlyRate(ctx), C("150"));
    ctx.employee.dnevnica = {};
    EXPECT_EQ(hourlyRate(ctx), C("17"));   // 100 x 30 / 176
}

TEST(PayrollCalc, GrossNetBisectionAndCodes)
{
    PayContext ctx;
    ctx.month = workedMonth();
    ctx.header.obvrska = QStringLiteral("101");
    const GrossNet gn(ctx);
    // The same figures as the first worked example, so this path and normalnaPlata() have to agree
    // on the net.
    EXPECT_EQ(gn.Brutovoneto(C("20000"), C("176"), {}, {}, {}, {}), C("13840"));
    const Currency gross = gn.netovobruto(C("20000"), C("176"), {}, {}, {}, {});
    const Currency net = gn.Brutovoneto(gross, C("176"), {}, {}, {}, {});
    // The search stops one denar of gross apart: the net is the target
    // within a denar.
    EXPECT_LE(net - C("20000"), C("1"));
    EXPECT_GE(net - C("20000"), C("-1"));
    // At the rates of that example the net is 0.657 x gross + 700, so a net of 20000 needs about
    // 29376 gross.
    EXPECT_GT(gross, C("28000"));
    EXPECT_EQ(gn.netovobruto({}, C("176"), {}, {}, {}, {}), Currency());
    // A month without any parameters: the search has to give 0 and come to an end although no
    // rates are set.
    PayContext none = ctx;
    none.month = MonthParams{};
    EXPECT_EQ(GrossNet(none).netovobruto(C("20000"), C("176"), {}, {}, {}, {}), Currency());

    // The percentage of sick pay selects the code, with 50, 60 and 70 sharing 125. A percentage
    // outside the list, like 65, gives an empty code and is not moved to the nearest one.
    for (const auto& [pct, code] : std::initializer_list<std::pair<const char*, const char*>>{
             {"50", "125"}, {"60", "125"}, {"70", "125"}, {"80", "126"}, {"90", "127"}, {"100", "128"}, {"65", ""}})
        EXPECT_EQ(GrossNet::boled_proc_kod(C(pct)), QString::fromLatin1(code)) << pct;

    // A part-time employee's casned is weekly hours: 20 over five days is 4 a day, against 8 for
    // full time.
    Employee full, half;
    half.pola = true;
    half.casned = C("20");
    // March 2012: the 1st is a Thursday; the 9th a Friday.
    EXPECT_EQ(GrossNet::hoursThrough(2012, 3, 9, full), C("56"));
    // Both ends count the given day. Up to the 9th there are 7 working days, 56 hours; from the
    // 12th there are 15, 120 hours. Together they make the month's 176, and the half-time employee
    // has 7 x 4 = 28.
    EXPECT_EQ(GrossNet::hoursFrom(2012, 3, 12, full), C("120"));
    EXPECT_EQ(GrossNet::hoursThrough(2012, 3, 9, half), C("28"));
}

TEST(PayrollCalc, StartAndEndDays)
{
    struct Case {
        const char* pocet;
        const char* prest;
        int st_den;
        const char* sif_prom;
    };
    // First and last day both count: from the 15th of 31 days is 17, from the 10th to the 20th is
    // 11. The code is 1 for a start and 2 for an end, and the end wins when both are given. A
    // start of 0 is treated like an empty one, which gives the full month and no code.
    for (const Case& c : {Case{"15", "", 17, "1"}, Case{"10", "20", 11, "2"}, Case{"", "20", 20, "2"},
                          Case{"0", "", 31, ""}, Case{"", "", 31, ""}}) {
        const DaysResult d = postaviPocetPrest(QString::fromLatin1(c.pocet), QString::fromLatin1(c.prest), 31);
        EXPECT_EQ(d.st_den, c.st_den) << c.pocet << "/" << c.prest;
        EXPECT_EQ(d.sif_prom, QString::fromLatin1(c.sif_prom)) << c.pocet << "/" << c.prest;
    }
}

} // namespace
