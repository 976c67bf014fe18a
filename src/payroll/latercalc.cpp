/*
 * Takes one employee's grouped period totals and carries them from gross to net. employeeTotals
 * gathers hours, days, gross and contributions; brutoDoNeto then bounds the contributions, works
 * out top-ups, exemption and tax, and writes results into the same row it reads. Products and
 * quotients are worked in Exact and rounded at the end of each formula. The remaining functions
 * price seniority and points independently of that row.
 */
#include "payroll/latercalc.h"

namespace kovra::payroll {

namespace {

// A substring test. The empty code is ruled out first because every string contains the empty one.
bool within(const QString& code, QLatin1StringView list)
{
    return !code.isEmpty() && QString(list).contains(code);
}

Currency whole(Currency v) { return rounded(Exact(v)); }

} // namespace

EmployeeTotals employeeTotals(const PeriodTotals& both, const PeriodTotals& effective, const PeriodTotals& compensation,
                              const PeriodTotals& other)
{
    EmployeeTotals t;
    const int otherDays = other.present ? int(Exact(other.denovi).round()) : 0;
    t.casdrug = other.present ? other.casovi : Currency();
    t.st_den = otherDays;
    if (both.present) {
        t.st_den += int(Exact(both.denovi).round());
        t.bruto = both.bruto;
        t.pio = both.pio;
        t.fzo = both.fzo;
        t.vrab = both.vrab;
        t.pvrd = both.pvrd;
        t.bens = both.bens;
        t.brutopres = both.brutopres;
    }
    if (effective.present) {
        t.cas_ef = effective.casovi;
        t.brutoefekt = whole(effective.brutopres);
    }
    if (compensation.present) {
        t.casbol = compensation.casovi;
        t.brutonad = whole(compensation.brutopres);
    }
    // casovi repeats the effective hours alone. Compensation hours stay in casbol, so brutoDoNeto
    // can add the two without counting any twice.
    t.casovi = t.cas_ef;
    return t;
}

void brutoDoNeto(const MonthParams& m, const LaterTerms& t, LaterRow& r)
{
    const bool ob100 = t.obvrska == u"100";
    const bool ob123 = within(t.obvrska, QLatin1StringView("123#223"));
    // 1. the share of the month's hours, and at most the whole month
    const Exact hours = Exact(r.casovi) + Exact(r.casbol);
    // May exceed 1: 200 hours in a 160-hour month give 1.25, which raises the contribution bounds,
    // while the capped share limits the exemption to one month's worth.
    const Exact share = hours / Exact(m.casovi);
    const Exact capped = min(share, Exact(1));
    // 2.-4. minimum and maximum bases of each contribution
    const Exact mpp(m.mpp);
    const qint64 M = (mpp * share * Exact(t.owner ? 12 : 16)).round();
    struct Contribution {
        Currency rate, base;
        Currency* paid;
        Currency* topUp;
    };
    Contribution cs[] = {{m.pnz, m.o_pnz, &r.pio, &r.dpio},
                         {m.zdrv, m.o_zdrv, &r.fzo, &r.dfzo},
                         {m.nevrb, m.o_nevrb, &r.vrab, &r.dvrab},
                         {m.zzdrv, m.o_zzdrv, &r.pvrd, &r.dpovrd}};
    // 5. the share of effective work in the hours
    const Exact effective = (r.cas_ef == Currency() || r.brutopres == Currency() || hours.isZero())
                                ? Exact(0)
                                : Exact(r.cas_ef) / hours;
    for (Contribution& c : cs) {
        const Exact rate(c.rate);
        qint64 minimum = 0;
        // Under obligation 100 the minimum stays 0. Otherwise rate and base are both percentages,
        // hence the 10000: rate 10, base 50, mpp 40000 and share 1 give 2000, against 4000 for
        // ownerFull.
        if (!ob100)
            minimum = t.ownerFull ? (rate * mpp / Exact(100) * share).round()
                                  : (rate * Exact(c.base) * mpp * share / Exact(10000)).round();
        // The paid amount is cut to this before the top-up is measured from it. With minimum 2000,
        // paid 1500 and half the hours effective, the top-up is 250.
        const qint64 maximum = (rate * Exact(M) / Exact(100)).round();
        *c.paid = denars(std::min(Exact(*c.paid).round(), maximum));
        // 6. top-up to the minimum, for the effective share
        *c.topUp = rounded(max(Exact(0), Exact(minimum) - Exact(*c.paid)) * effective);
    }
    // Must come before the contributions are summed, or it would lower the owner's income.
    if (t.owner)
        r.dvrab = Currency();
    // 7. beneficial seniority
    const Exact kb = staz_kben(t.benstaz, m);
    const Currency gross = whole(r.brutopres);
    r.bens = rounded(Exact(gross) * kb);
    if (hours > Exact(0)) {
        // With mpp 40000, kb 0.04 and a full month the least is 800; a gross of 15000 yields 600,
        // leaving 200 for dbens.
        const qint64 least = (mpp * kb / Exact(2) * share).round();
        r.dbens = rounded(max(Exact(0), Exact(least) - Exact(gross) * kb));
    } else {
        r.dbens = Currency();
    }
    // 8. income after contributions
    const Currency contributions = r.pio + r.dpio + r.fzo + r.dfzo + r.pvrd + r.dpovrd + r.vrab + r.dvrab;
    const Currency income = std::max(Currency(), gross - contributions);
    // 9.-11. exemption and tax
    Currency exemption = rounded(min(Exact(m.dosl) * capped, Exact(income)));
    if (ob100 || ob123 || t.owner)
        exemption = Currency();
    // The exemption was limited to the income, so this cannot fall below zero.
    const Currency taxable = t.owner ? Currency() : income - exemption;
    r.oslob = exemption;
    r.pdn = danokoddohod2(taxable, m);
    // 12. net and pay-out
    r.neto = income - r.pdn;
    r.netoefekt = r.neto - r.odbitok;
}

Currency seniorityAllowance(int godstaz, Currency base)
{
    // Seven years on a base of 30000 give 3.5 percent, 1050; the ratio keeps the half that integer
    // division would drop.
    return rounded(Exact::ratio(godstaz, 2) * Exact(base) / Exact(100));
}

PointsUsed pointsUsed(const Employee& e, Currency cenabod)
{
    return {e.bodb > Currency() ? e.bodb : e.bod, e.ecenabod > Currency() ? e.ecenabod : cenabod};
}

Currency hourlyFromPoints(const Employee& e, Currency cenabod, const MonthParams& m, bool ds)
{
    if (!m.usable())
        return {};
    const PointsUsed p = pointsUsed(e, cenabod);
    Exact value = Exact(p.kojbod) * Exact(p.kojacena);
    // Added before dividing: 20000 of points plus 4000 over 160 hours gives 150, not 125.
    if (ds && e.ecenabod == Currency() && m.minbruto >= Currency::fromUnits(1))
        value = value + Exact(m.minbruto);
    return rounded(value / Exact(m.casovi));
}

} // namespace kovra::payroll
