// Gross to net and back on a trial amount: the regular rules with every
// flag, the service-contract and public-works variants, and the bisection
// that finds the gross of a wanted net.

#include "payroll_fixture.h"

#include "payroll/grossnet.h"

using namespace kovra;
using namespace kovra::payroll;
using namespace kovra::payroll::testing;

namespace {

// 176 hours, average pay 60,000, rates 18.8 / 7.5 / 1.2 / 0.5, minimum
// bases 50 %, exemption 8,788, tax 10 % throughout.
PayContext monthOf2026(const QString& obvrska, const QString& vid = QStringLiteral("110"), bool owner = false)
{
    PayContext ctx;
    MonthParams& m = ctx.month;
    m.godina = 2026;
    m.mes = QStringLiteral("03");
    m.casovi = C("176");
    m.mpp = C("60000");
    m.pnz = C("18.8");
    m.zdrv = C("7.5");
    m.nevrb = C("1.2");
    m.zzdrv = C("0.5");
    m.o_pnz = m.o_zdrv = m.o_nevrb = m.o_zzdrv = C("50");
    m.dosl = C("8788");
    m.pdan = m.pdd1 = C("10");
    m.granica1 = {};
    ctx.header.obvrska = obvrska;
    ctx.client.vid = vid;
    ctx.employee.sopstvenik = owner;
    return ctx;
}

} // namespace

TEST(GrossNet, RegularNetByFlags)
{
    struct Case {
        const char* name;
        const char* obvrska;
        const char* vid;
        bool owner;
        const char* gross;
        const char* cas_r;
        const char* nad_cas;
        const char* cas_pr;
        const char* net;
    };
    const Case cases[] = {
        // 9,400 + 3,750 + 600 + 250; exemption 8,788; tax 2,721.
        {"full month", "101", "110", false, "50000", "176", "0", "0", "33279"},
        // Topped up to the half month's minimum 2,820 / 1,125 / 180 / 75;
        // exemption 4,394; tax 141.
        {"half month topped up", "101", "110", false, "10000", "88", "0", "0", "5659"},
        // Sick hours only: no top-up; exemption 4,394; tax 281.
        {"sick hours only", "101", "110", false, "10000", "0", "88", "0", "6919"},
        // Paid leave counts in the hours share and the top-up, not in the exemption.
        {"paid leave", "101", "110", false, "10000", "44", "0", "44", "5440"},
        {"obligation 100", "100", "110", false, "10000", "88", "0", "0", "6480"},
        {"obligation 123", "123", "110", false, "10000", "88", "0", "0", "5220"},
        {"obligation 223", "223", "110", false, "10000", "88", "0", "0", "5220"},
        // Neither capped nor topped up, no exemption, tax at pdan.
        {"enforcement agent", "505", "310", false, "10000", "88", "0", "0", "6480"},
        {"enforcement agent uncapped", "509", "310", false, "1000000", "176", "0", "0", "648000"},
        // Capped at 16 average pays: 180,480 / 72,000 / 11,520 / 4,800.
        {"capped", "101", "110", false, "1000000", "176", "0", "0", "658959"},
        // The owner: 12 average pays, no unemployment contribution, no tax.
        {"owner of 112", "101", "112", true, "1000000", "176", "0", "0", "807040"},
        // The owner of a 111 client pays on the whole average pay.
        {"owner of 111", "101", "111", true, "10000", "88", "0", "0", "1960"},
        // An employee who is not the owner pays as anyone.
        {"not the owner", "101", "112", false, "50000", "176", "0", "0", "33279"},
        // More hours than the month: the exemption stays at dosl.
        {"hours beyond the month", "101", "110", false, "50000", "200", "0", "0", "33279"},
        {"nothing left", "101", "110", false, "100", "176", "0", "0", "0"},
    };
    for (const Case& c : cases) {
        const GrossNet gn(monthOf2026(QLatin1String(c.obvrska), QLatin1String(c.vid), c.owner));
        EXPECT_EQ(gn.Brutovoneto(C(c.gross), C(c.cas_r), C(c.nad_cas), C(c.cas_pr), {}, {}), C(c.net)) << c.name;
        // Unpaid hours are not read; the sick-leave amount comes off the net.
        EXPECT_EQ(gn.Brutovoneto(C(c.gross), C(c.cas_r), C(c.nad_cas), C(c.cas_pr), C("40"), C("1000")),
                  C(c.net) - C("1000"))
            << c.name;
    }
    // The exemption code "060" keeps an owner of a lawyer's office on the
    // ordinary minimum.
    PayContext lawyer = monthOf2026(QStringLiteral("101"), QStringLiteral("110"), true);
    lawyer.client.advokat = true;
    // 5,640 / 2,250 / 360 / 150 on the whole half-month's pay; the
    // exemption takes the rest.
    EXPECT_EQ(GrossNet(lawyer).Brutovoneto(C("10000"), C("88"), {}, {}, {}, {}), C("1600"));
    EXPECT_EQ(GrossNet(lawyer, QStringLiteral("060")).Brutovoneto(C("10000"), C("88"), {}, {}, {}, {}), C("5659"));
    // Without usable parameters nothing can be worked out.
    PayContext none = monthOf2026(QStringLiteral("101"));
    none.month.casovi = {};
    EXPECT_EQ(GrossNet(none).Brutovoneto(C("50000"), C("176"), {}, {}, {}, {}), Currency());
    EXPECT_EQ(GrossNet(none).netovobruto(C("33279"), C("176"), {}, {}, {}, {}), Currency());
}

TEST(GrossNet, ContractAndPublicWorks)
{
    const GrossNet contract(monthOf2026(QStringLiteral("201")));
    EXPECT_EQ(contract.brutovoneto_08(C("13569")), C("10000"));   // 13,569 - 2,551 - 1,018
    // 18.8 rounds to 19, 7.5 to the even 8.
    EXPECT_EQ(contract.brutovoneto_08(C("100")), C("73"));
    const GrossNet works(monthOf2026(QStringLiteral("242")));
    // Pension 4 % of 10,000 topped up to 4 % of half the half-month's pay (600); tax on the rest.
    EXPECT_EQ(works.brutovoneto_NL(C("10000"), C("88"), {}, {}, {}, {}), C("8460"));
    EXPECT_EQ(works.brutovoneto_NL(C("10000"), {}, C("88"), {}, {}, {}), C("8640"));
    EXPECT_EQ(works.brutovoneto_NL(C("50000"), C("176"), {}, {}, {}, C("200")), C("43000"));
}

TEST(GrossNet, NetToGrossBisection)
{
    struct Case {
        const char* name;
        const char* obvrska;
        const char* wanted;
        const char* cas_r;
        const char* gross;
    };
    const Case cases[] = {
        {"full month", "101", "33279", "176", "50000"},
        {"half month", "101", "5659", "88", "10000"},
        // Wanted 9,000 is the net after 10 % tax: 10,000 before it.
        {"service contract", "201", "9000", "0", "13569"},
    };
    for (const Case& c : cases) {
        const GrossNet gn(monthOf2026(QLatin1String(c.obvrska)));
        const Currency gross = gn.netovobruto(C(c.wanted), C(c.cas_r), {}, {}, C("30"), {});
        EXPECT_EQ(gross, C(c.gross)) << c.name;
        ASSERT_FALSE(gn.trials().isEmpty()) << c.name;
        // Half of 500,000,005, the half going to the even neighbour.
        EXPECT_EQ(gn.trials().first(), 250000002) << c.name;
        EXPECT_LE(gn.trials().size(), 29) << c.name;
        EXPECT_EQ(gn.trials().last(), C(c.gross).roundToUnits()) << c.name;
    }
    const GrossNet gn(monthOf2026(QStringLiteral("101")));
    EXPECT_EQ(gn.netovobruto(C("33279"), C("176"), {}, {}, {}, {}), C("50000"));
    EXPECT_EQ(gn.trials().size(), 28);
    EXPECT_EQ(gn.netovobruto({}, C("176"), {}, {}, {}, {}), Currency());
    EXPECT_TRUE(gn.trials().isEmpty());
    // A public-works net comes from the public-works trial net.
    const GrossNet works(monthOf2026(QStringLiteral("242")));
    const Currency g = works.netovobruto(C("8460"), C("88"), {}, {}, {}, {});
    EXPECT_EQ(works.brutovoneto_NL(g, C("88"), {}, {}, {}, {}), C("8460"));
}
