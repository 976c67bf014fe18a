/*
 * Works out a pay row from its gross, its hours and the month's parameters: contributions, tax
 * base, tax, net and the amount to pay. There is one routine per kind of payroll, and each changes
 * the row in place, so hours, gross, overtime amount and deductions must be in the row beforehand.
 * Fractions are carried exactly and rounded at set points; later steps use the rounded amounts, so
 * the order of steps affects the result. samoZadrski redoes only the deductions and the pay-out of
 * a row already calculated. The remaining functions give seniority, hourly rates and the month's
 * reference figures.
 */
#include "payroll/paycalc.h"

namespace kovra::payroll {

namespace {

const Currency Zero;

// A code tested against a literal list such as "123#223": a substring
// test, and an empty code occurs in no list.
bool within(const QString& code, QLatin1StringView list)
{
    return !code.isEmpty() && QString(list).contains(code);
}

Exact pct(const Exact& rate, const Exact& amount) { return rate * amount / Exact(100); }

// Parts of the month: S is all hours over the month's hours, W the worked hours over them but at
// most 1, J the part of all hours that is not overtime. With 160 hours in the month and cas_r 120,
// nad_cas 20, cas_pr 40: S = 180/160, W = 140/160, J = 160/180.
struct Shares {
    Exact S, W, J;
};

Shares shares(const PayRow& r, const MonthParams& m)
{
    const Exact worked = Exact(r.cas_r) + Exact(r.nad_cas);
    const Exact all = worked + Exact(r.cas_pr);
    // The month's hours must not be 0, since S and W divide by them.
    const Exact casovi(m.casovi);
    Shares s;
    s.S = all / casovi;
    s.W = min(Exact(1), worked / casovi);
    const Exact paid = Exact(r.cas_r) + Exact(r.cas_pr);
    // A row without regular or cas_pr hours, or without gross, gets 0. That avoids dividing by
    // zero hours and, as J multiplies the top-ups, also stops any top-up to the minimum.
    s.J = (paid.isZero() || r.plata_vkup == Zero) ? Exact(0) : paid / all;
    return s;
}

void clearContributions(PayRow& r)
{
    r.pio1 = r.pio2 = r.zdrav1 = r.zdrav2 = r.dzdrav1 = r.dzdrav2 = r.nevrab1 = r.nevrab2 = Zero;
}

Currency sumContributions(const PayRow& r)
{
    // The beneficial-seniority amounts are not in this sum, so they do not lower the net.
    return r.pio1 + r.pio2 + r.zdrav1 + r.zdrav2 + r.dzdrav1 + r.dzdrav2 + r.nevrab1 + r.nevrab2;
}

// Anything below one whole unit becomes 0, not only negative amounts: 0.60 gives 0.
Currency positive(Currency v) { return v < Currency::fromUnits(1) ? Zero : v; }

// A fixed-rate contribution of the intern and public-works rules: rate on
// the gross, capped by the maximum base, topped up to the minimum base.
struct FixedRate {
    Currency c1, c2;
};
FixedRate fixedRate(const Exact& rate, Currency coef, const PayRow& r, const MonthParams& m, const Exact& q,
                    const Exact& J)
{
    // With rate 4, coef 50, mpp 60000 and q = 1 the minimum is 1200 and the maximum 38400. A gross
    // of 20000 gives c1 = 800 and, at J = 1, c2 = 400.
    const qint64 minimum = (rate * Exact(coef) * Exact(m.mpp) * q / Exact(10000)).round();
    const qint64 M = (Exact(m.mpp) * q * Exact(16)).round();
    const qint64 maximum = (Exact(M) / Exact(100) * rate).round();
    FixedRate f;
    f.c1 = denars(std::min(pct(rate, Exact(r.plata_vkup)).round(), maximum));
    f.c2 = rounded(max(Exact(0), Exact(minimum) - Exact(f.c1)) * J);
    return f;
}

} // namespace

// Codes 1 to 6 give 13/12 to 18/12, so "3" is 15/12; other codes give 1. The result is never 0,
// and seniorityMonths divides by it.
Exact staz_kbs(const QString& code)
{
    for (int i = 1; i <= 6; ++i)
        if (code == QString::number(i))
            return Exact::ratio(12 + i, 12);
    return Exact(1);
}

Exact staz_kben(const QString& code, const MonthParams& m)
{
    for (int i = 1; i <= 6; ++i)
        if (code == QString::number(i))
            return Exact(m.bs[i - 1]) / Exact(100);
    return Exact(0);
}

// Tax in two steps around the limit. With limit 50000, rates 10 and 18 and a base of 60000 it is
// 5000 + 1800 = 6800. The rates are rounded to whole percents here, but the single rate of the
// 505/509 case is used as it stands.
Currency danokoddohod(Currency base, const PayContext& ctx)
{
    const MonthParams& m = ctx.month;
    const Exact T(base);
    if (within(ctx.header.obvrska, QLatin1StringView("505#509")) && ctx.client.vid == u"310")
        return rounded(pct(Exact(m.pdan), T));
    const Exact limit(Exact(m.granica1).round());
    const Exact a = min(T, limit);
    return rounded(pct(Exact(Exact(m.pdan).round()), a) + pct(Exact(Exact(m.pdd1).round()), T - a));
}

Currency danokoddohod2(Currency base, const MonthParams& m)
{
    const Exact T(base);
    const Exact limit(Exact(m.granica1).round());
    const Exact pdan(Exact(m.pdan).round());
    // Without a limit the whole base is taxed at the first rate; in danokoddohod a limit of 0
    // would put it all under the second.
    if (limit <= Exact(0))
        return rounded(pct(pdan, T));
    const Exact a = min(T, limit);
    return rounded(pct(pdan, a) + pct(Exact(Exact(m.pdd1).round()), T - a));
}

// Earlier service counts as it stands and the months since datapoc are multiplied by the factor:
// 24 earlier months, 12 elapsed and 15/12 give 24 + 15 = 39. Days of the month play no part. The
// result is held between 0 and 480 months.
int seniorityMonths(const Employee& e, int godina, int mes, const Exact& factor)
{
    // Without a usable start date the result is 0, even when earlier service is entered.
    if (!e.datapoc.isValid() || e.datapoc <= QDate(1950, 1, 1))
        return 0;
    const qint64 prior = 12 * e.godini + e.meseci;
    const qint64 elapsed = (12 * godina + mes) - (12 * e.datapoc.year() + e.datapoc.month());
    const qint64 total = ((Exact(prior) / factor + Exact(elapsed)) * factor).round();
    return int(std::clamp<qint64>(total, 0, 480));
}

// The client's option alone is not enough: the employee needs points or a day rate with its hours.
bool paidByPoints(const ClientOptions& c, const Employee& e)
{
    return c.paysByPoints() && (e.bod > Zero || Exact(e.dnevnica) * Exact(e.zacasovi) > Exact(0));
}

bool ownerRow(const ClientOptions& c, const Employee& e)
{
    return within(c.vid, QLatin1StringView("112#111")) && e.sopstvenik;
}

// Calculates a regular pay row. The exceptions have to be applied before the contributions are
// summed, and the sum before net, exemption and tax, because each step reads the row as the one
// before left it.
void normalnaPlata(const PayContext& ctx, PayRow& r)
{
    const MonthParams& m = ctx.month;
    const ClientOptions& c = ctx.client;
    const Employee& e = ctx.employee;
    const QString& ob = ctx.header.obvrska;
    // 1. flags
    const bool A = ob == u"100";
    // A and B drop the minimum contributions, A to D drop the exemption, D also clears the four
    // top-ups, and E clears nevrab1, nevrab2 and the tax base.
    const bool B = ob == u"102";
    const bool C = within(ob, QLatin1StringView("123#223"));
    const bool D = within(ob, QLatin1StringView("505#509")) && c.vid == u"310";
    const bool E = ownerRow(c, e);
    const bool P = paidByPoints(c, e);
    // 2. seniority
    const int total = seniorityMonths(e, ctx.header.godina, ctx.header.mes.toInt(), staz_kbs(e.benstaz));
    // 39 months are stored as 3 years and 3 months.
    r.godstaz = total / 12;
    r.messtaz = total % 12;
    // 3. codes before the amounts
    if (E && r.sif_oslpd != u"060")
        r.sif_oslpd = QStringLiteral("001");
    if (r.brpri == u"1") {
        if (e.invalid)
            r.sif_drug = QStringLiteral("247");
        else if (c.pl_invalid)
            r.sif_drug = QStringLiteral("244");
    }
    // Fills in all the row's hours when none were given. This also keeps code 245 from being set
    // further down, as that needs cas_drug to be 0.
    if (c.pl_invalid && r.cas_drug == Zero)
        r.cas_drug = r.cas_r + r.nad_cas + r.cas_pr;
    // 4. shares
    const Shares sh = shares(r, m);
    Exact SB = sh.S;
    // For these codes the cas_drug hours take the place of cas_pr in the share used for beneficial
    // seniority.
    if (r.cas_drug > Zero && within(r.sif_drug, QLatin1StringView("#140#128#129#130#131#132#133#")))
        SB = (Exact(r.cas_r) + Exact(r.nad_cas) + Exact(r.cas_drug)) / Exact(m.casovi);
    // 5.-8. contributions
    const bool ownerMinimum = (c.advokat || c.vid == u"111") && r.sif_oslpd != u"060" && e.sopstvenik;
    // The highest base is 12 times mpp for an owner's row and 16 times otherwise: 720000 or 960000
    // at mpp 60000 and S = 1.
    const qint64 M = (Exact(m.mpp) * sh.S * Exact(E ? 12 : 16)).round();
    const Exact G(r.plata_vkup);
    // One contribution in two parts: the rate on the gross up to the maximum, and the top-up to
    // the minimum. With rate 10, coef 50, mpp 60000, S = J = 1 and gross 20000, the minimum is
    // 3000, one is 2000 and two is 1000. Under ownerMinimum the full mpp counts, so the minimum is
    // 6000 and two is 4000.
    auto contribution = [&](Currency rate, Currency coef, Currency& one, Currency& two) {
        const Exact X(rate);
        qint64 minimum = 0;
        if (A || B)
            minimum = 0;
        else if (ownerMinimum)
            minimum = (X * Exact(m.mpp) * sh.S / Exact(100)).round();
        else
            minimum = (X * Exact(coef) * Exact(m.mpp) * sh.S / Exact(10000)).round();
        const qint64 maximum = pct(X, Exact(M)).round();
        const qint64 cx = std::min(pct(X, G).round(), maximum);
        one = denars(cx);
        two = rounded(max(Exact(0), Exact(minimum - cx)) * sh.J);
    };
    contribution(m.pnz, m.o_pnz, r.pio1, r.pio2);
    contribution(m.zdrv, m.o_zdrv, r.zdrav1, r.zdrav2);
    contribution(m.zzdrv, m.o_zzdrv, r.dzdrav1, r.dzdrav2);
    contribution(m.nevrb, m.o_nevrb, r.nevrab1, r.nevrab2);
    // 7. beneficial seniority
    const Exact b = staz_kben(e.benstaz, m);
    // The minimum is taken on half of mpp. At b = 0.04, mpp 60000 and SB = 1 it is 1200, so a
    // gross of 20000 gives benstaz 800 and benstaz2 400.
    const Exact minBen = Exact((Exact(m.mpp) * b / Exact(2) * SB).round());
    r.benstaz = rounded(G * b);
    r.benstaz2 = rounded(max(Exact(0), minBen - G * b));
    // Needed because cas_drug alone can make SB, and with it the minimum, greater than 0.
    if (r.cas_r + r.nad_cas + r.cas_pr == Zero)
        r.benstaz2 = Zero;
    // 9. exceptions
    if (D)
        r.pio2 = r.zdrav2 = r.dzdrav2 = r.nevrab2 = Zero;
    if (E)
        r.nevrab1 = r.nevrab2 = Zero;
    // Summed only after the exceptions, so a cleared contribution is not taken off the net.
    r.vk_odbit = sumContributions(r);
    // 10. net and tax
    Currency N = r.plata_vkup - r.vk_odbit;
    if (N < Currency::fromUnits(1))
        N = Zero;
    // The exemption shrinks with the worked share and never exceeds the net: 10000 at W = 0.875
    // gives 8750.
    Currency ex = rounded(min(Exact(m.dosl) * sh.W, Exact(N)));
    if (A || B || C || D)
        ex = Zero;
    Currency T = N - ex;
    if (E)
        ex = T = Zero;
    r.osnpd = T;
    r.dosl = ex;
    r.persdan = danokoddohod(T, ctx);
    r.plataef1 = N - r.persdan;
    // The overtime amount is kept out of plata_ef and added back in the amount to pay, so
    // zaisplata comes to plataef1 less zadrski.
    r.plata_ef = N - r.persdan - r.nad_iznos;
    r.zaisplata = r.plata_ef + r.nad_iznos - r.zadrski;
    // 11. codes after the amounts
    if (e.pola)
        r.sif_staz = QStringLiteral("0047");
    // Fills only an empty code, so one already in the row is kept. The tests after it overwrite: a
    // row with pola and cas_pr hours ends as "0041", and under C as "0057".
    if (r.sif_staz.isEmpty())
        r.sif_staz = QStringLiteral("0050");
    if (r.brpri == u"1" && e.z2 && r.cas_drug == Zero)
        r.sif_drug = QStringLiteral("245");
    if (r.cas_pr > Zero)
        r.sif_staz = QStringLiteral("0041");
    if (C)
        r.sif_staz = QStringLiteral("0057");
    // 12. the seniority part of the net
    if (!P) {
        // Half a percent per full year, taken out of a net that already contains it: 10 years and
        // 21000 give 21000 / 1.05 * 0.05 = 1000.
        const Exact y = Exact::ratio(5 * r.godstaz, 1000);
        r.plata_staz = rounded(Exact(r.plata_ef) / (Exact(1) + y) * y);
    }
}

// Two contributions on the whole gross, with no minimum and no cap. Hours are not used, so a row
// without them can be calculated. plata_ef and plataef1 hold the amount before tax.
void dogovorNaDelo(const PayContext& ctx, PayRow& r)
{
    const MonthParams& m = ctx.month;
    const Exact G(r.plata_vkup);
    clearContributions(r);
    r.pio1 = rounded(pct(Exact(m.pnz), G));
    r.zdrav1 = rounded(pct(Exact(m.zdrv), G));
    r.vk_odbit = r.pio1 + r.pio2 + r.zdrav1 + r.zdrav2;
    const Currency B = positive(r.plata_vkup - r.vk_odbit);
    r.osnpd = B;
    r.dosl = Zero;
    r.persdan = rounded(pct(Exact(m.pdan), Exact(B)));
    r.plataef1 = B;
    r.plata_ef = B;
    r.zadrski = r.plata_ef - r.persdan;
    r.zaisplata = Zero;
    r.sif_staz = QStringLiteral("3333");
}

namespace {

// The intern and public-works rules: pension at 4 % (interns also additional
// health at 0.5 %) on the regular hours' share, no seniority, no beneficial
// seniority and no exemption; the tax base is the net N.
void fixedRateRow(const PayContext& ctx, PayRow& r, bool withHealth)
{
    const MonthParams& m = ctx.month;
    r.godstaz = r.messtaz = 0;
    // Only the regular hours set the limits; overtime and cas_pr hours do not raise them.
    const Exact q = Exact(r.cas_r) / Exact(m.casovi);
    const Exact J = shares(r, m).J;
    // Clearing first leaves the contributions this rule does not set at 0 in the sum below.
    clearContributions(r);
    const FixedRate p = fixedRate(Exact(4), m.o_pnz, r, m, q, J);
    r.pio1 = p.c1;
    r.pio2 = p.c2;
    if (withHealth) {
        const FixedRate d = fixedRate(Exact::ratio(1, 2), m.o_zzdrv, r, m, q, J);
        r.dzdrav1 = d.c1;
        r.dzdrav2 = d.c2;
    }
    r.benstaz = Zero;
    r.vk_odbit = sumContributions(r);
    const Currency N = positive(r.plata_vkup - r.vk_odbit);
    r.osnpd = N;
    r.dosl = Zero;
    r.persdan = danokoddohod(N, ctx);
    r.plataef1 = N - r.persdan;
    r.sif_staz = QStringLiteral("2222");
}

} // namespace

// plata_ef is set to the gross after the shared calculation, so contributions and tax are recorded
// in the row but do not lower the pay-out; only zadrski does.
void praktikanskaRabota(const PayContext& ctx, PayRow& r)
{
    fixedRateRow(ctx, r, true);
    r.plata_ef = r.plata_vkup;   // the intern receives the gross
    r.zaisplata = r.plata_ef - r.zadrski;
}

Currency cappedDeductions(Currency deductions, const PayRow& r)
{
    const Currency pays = r.plata_ef + r.nad_iznos;
    // With 15000 to pay, deductions of 20000 are cut to 15000; if nothing is left to pay the
    // result is 0.
    return std::max(Zero, std::min(deductions, pays));
}

void nevrabotenJavniRaboti(const PayContext& ctx, PayRow& r)
{
    fixedRateRow(ctx, r, false);
    // plata_ef holds the net less overtime only while the deductions and the pay-out are worked
    // out. It is replaced by the gross afterwards, so those lines must stay ahead of that.
    r.plata_ef = r.plataef1 - r.nad_iznos;
    // The deductions never exceed what the row pays out, so the amount to
    // pay is never negative.
    r.zadrski = std::max(Zero, std::min(r.zadrski, r.plata_ef));
    r.zaisplata = r.plata_ef - r.zadrski;
    r.plata_ef = r.plata_vkup;
    r.plataef1 = r.plata_vkup;
}

// Needs plata_ef and nad_iznos already calculated and changes nothing but zadrski and zaisplata. A
// payroll marked bezodbit takes no deductions.
void samoZadrski(const Header& h, Currency deductions, PayRow& r)
{
    if (h.bezodbit) {
        r.zadrski = Zero;
        r.zaisplata = r.plata_ef + r.nad_iznos;
        return;
    }
    r.zadrski = cappedDeductions(deductions, r);
    r.zaisplata = r.plata_ef + r.nad_iznos - r.zadrski;
}

bool dayPresent(const QString& day)
{
    // A comparison of texts: an empty day and "0" are absent, while "5" and "05" are present.
    return QString::compare(day, QStringLiteral("0")) > 0;
}

// Both end days count. In a month of 30 days, 10 to 20 gives 11 days, a start on 10 alone gives
// 21, an end on 20 alone gives 20, and neither gives 30 with no change code.
DaysResult postaviPocetPrest(const QString& pocet, const QString& prest, int denovi)
{
    const bool p = dayPresent(pocet);
    const bool k = dayPresent(prest);
    DaysResult d;
    if (p && k) {
        d.st_den = prest.toInt() - pocet.toInt() + 1;
        d.sif_prom = QStringLiteral("2");
    } else if (p) {
        d.st_den = denovi - pocet.toInt() + 1;
        d.sif_prom = QStringLiteral("1");
    } else if (k) {
        d.st_den = prest.toInt();
        d.sif_prom = QStringLiteral("2");
    } else {
        d.st_den = denovi;
    }
    return d;
}

MonthFigures monthFigures(const MonthParams& m, const QString& pl_min)
{
    MonthFigures f;
    const Exact mpp(m.mpp);
    f.x_bruto = rounded(mpp / Exact(2));
    // The coefficient and the rate are both percentages, hence the 10000: mpp 60000, coef 50 and
    // rate 10 give 3000.
    auto part = [&](Currency coef, Currency rate) { return rounded(mpp * Exact(coef) * Exact(rate) / Exact(10000)); };
    f.x_pio = part(m.o_pnz, m.pnz);
    f.x_zdrav = part(m.o_zdrv, m.zdrv);
    f.x_vrab = part(m.o_nevrb, m.nevrb);
    f.x_dzdrav = part(m.o_zzdrv, m.zzdrv);
    f.x_vkp = f.x_pio + f.x_zdrav + f.x_vrab + f.x_dzdrav;
    f.x_dosn = f.x_bruto - f.x_vkp - m.dosl;
    f.x_pd = rounded(pct(Exact(m.pdan), Exact(f.x_dosn)));
    f.x_neto = f.x_bruto - f.x_vkp - f.x_pd;
    f.minimalna = pl_min == u"2" ? m.minplata2 : m.minplata;
    // A month with less than one hour gets 0, which avoids the division.
    f.mincas = m.casovi < Currency::fromUnits(1) ? Zero : (Exact(f.minimalna) / Exact(m.casovi)).toCurrency();
    const Exact p(Exact(m.pdan).round());
    // Turns the net limit into the amount before tax: 45000 at 10 percent becomes 50000. The rate
    // is rounded to a whole percent, as in the tax functions.
    f.granicab1 = rounded(Exact(m.granica1) / (Exact(1) - p / Exact(100)));
    return f;
}

Exact pointValue(const Employee& e, const Header& h)
{
    // The employee's own point value goes before the payroll's.
    return e.ecenabod > Zero ? Exact(e.ecenabod) : Exact(h.cenabod);
}

Currency hourlyRate(const PayContext& ctx)
{
    const Employee& e = ctx.employee;
    const Exact k(ctx.header.koeficient);
    // A day rate goes before points: 1600 for 8 hours at coefficient 1 gives 200. The product
    // being above 0 also ensures the divisor is not 0.
    if (Exact(e.dnevnica) * Exact(e.zacasovi) > Exact(0))
        return rounded(k * Exact(e.dnevnica) / Exact(e.zacasovi));
    if (e.bod > Zero && ctx.month.usable())
        return rounded(k * Exact(e.bod) * pointValue(e, ctx.header) / Exact(ctx.month.casovi));
    return Zero;
}

Currency seniorityBase(const ClientOptions& c, const Plata5Amounts& p5, Currency plata_bod, Currency dodstaz)
{
    if (!p5.present)
        return plata_bod + dodstaz;
    const auto& i = p5.izn;
    // Either option limits the base to the first amount and dodstaz, and stazdop then has no
    // effect.
    if (c.staznamin || c.stazvodop)
        return i[0] + dodstaz;
    Currency b = i[0] + i[1] + i[2] + i[7] + i[8] + dodstaz;
    if (c.stazdop)
        b += i[3] + i[4] + i[5] + i[6] + i[10] + i[11];
    return b;
}

} // namespace kovra::payroll
