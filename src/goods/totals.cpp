/*
 * Sums a document's lines into its header totals and recalculates single lines when VAT is
 * switched or a document discount applies. incomingTotals and outgoingTotals add the lines
 * unrounded, with addRate sorting them by VAT rate, and round the sums to whole denars afterwards;
 * iznosdev keeps its decimals. Totals built from other totals use the rounded ones, so the order
 * of the steps matters. The two line rules leave the arithmetic to applyPriceRule.
 */
#include "goods/totals.h"

#include <tuple>

namespace kovra::goods {

using core::Currency;

namespace {

// Meant for sums, not lines: 0.4 + 0.4 rounds to 1, while rounding each line first would give 0.
Currency whole(Currency v)
{
    return Currency::fromUnits(v.roundToUnits());
}

// x × num / den to whole denars, one rounding (halves to even) of the exact value.
Currency wholeOfRatio(Currency x, qint64 num, qint64 den)
{
    // raw() carries the factor Scale, so it goes into the divisor. The product is formed in 128
    // bits, where a 64-bit amount times the ratio's numerator cannot overflow.
    const __int128 n = __int128(x.raw()) * num;
    const __int128 d = __int128(den) * Currency::Scale;
    __int128 q = n / d;
    const __int128 rest = n % d;
    // Twice the remainder is compared with the divisor to find halves exactly: 2.5 stays 2 and 3.5
    // becomes 4. The remainder has the sign of n, hence the absolute value here and the step away
    // from zero below. den has to be positive.
    const __int128 twice = 2 * (rest < 0 ? -rest : rest);
    if (twice > d || (twice == d && q % 2 != 0))
        q += n < 0 ? -1 : 1;
    return Currency::fromUnits(qint64(q));
}

// The rate class of a VAT percent: 0 (0%), 1 (18%), 2 (5%), 3 (10%), -1 none.
int rateClass(Currency ddvp)
{
    if (ddvp == Currency())
        return 0;
    if (ddvp == Currency::fromUnits(18))
        return 1;
    if (ddvp == Currency::fromUnits(5))
        return 2;
    if (ddvp == Currency::fromUnits(10))
        return 3;
    // The comparison is exact, so a percent such as 17.5 has no class.
    return -1;
}

// The sums both directions share, unrounded.
struct RateSums {
    Currency osn[4], ddv[4], vkup[4];   // by rate class; osn[0] is filled by the caller
};

void addRate(RateSums& s, const TotalsLine& l)
{
    const int r = rateClass(l.ddvp);
    // Class 0 is skipped because the directions differ: the incoming side adds iznos1 as its base,
    // the outgoing side iznos2.
    if (r < 1)
        return;
    s.osn[r] += l.iznos1;
    s.ddv[r] += l.izn_ddv;
    s.vkup[r] += l.iznos2;
}

void writeRates(DocumentTotals& t, const RateSums& s)
{
    t.osn0 = whole(s.osn[0]);
    t.osn1 = whole(s.osn[1]);
    t.osn2 = whole(s.osn[2]);
    // Class 3, the 10% rate, goes to the fields ending in 5.
    t.osn5 = whole(s.osn[3]);
    t.ddv1 = whole(s.ddv[1]);
    t.ddv2 = whole(s.ddv[2]);
    t.ddv5 = whole(s.ddv[3]);
    t.vkup1 = whole(s.vkup[1]);
    t.vkup2 = whole(s.vkup[2]);
    t.vkup5 = whole(s.vkup[3]);
    // Added from the rounded parts, so the grand total agrees with the figures shown beside it.
    t.vkup3 = t.osn0 + t.vkup1 + t.vkup2 + t.vkup5;
}

Currency bases(const DocumentTotals& t)
{
    return t.osn0 + t.osn1 + t.osn2 + t.osn5;
}

} // namespace

DocumentTotals incomingTotals(const std::vector<TotalsLine>& lines, const QString& dok, Currency kurs)
{
    RateSums rates;
    Currency dolguva_m1, iznos2, iznos01, prenddv, usluga, retail[4], retailVat[4];
    for (const TotalsLine& l : lines) {
        dolguva_m1 += l.dolguva_m1;
        iznos2 += l.iznos2;
        iznos01 += l.iznos01;
        prenddv += l.prenddv;
        if (rateClass(l.ddvp) == 0)
            rates.osn[0] += l.iznos1;
        addRate(rates, l);
        // ddvt is used as an array index, so the range test has to come first. It sorts the retail
        // values independently of ddvp, which sorts the purchase bases.
        if (l.ddvt >= 0 && l.ddvt <= 3) {
            retail[l.ddvt] += l.iznos3;
            retailVat[l.ddvt] += l.izn_ddv3;
        }
        if (l.usluga)
            usluga += l.iznos1;
    }
    DocumentTotals t;
    writeRates(t, rates);
    t.dolguva_m1 = whole(dolguva_m1);
    t.vkup00 = whole(retail[0]);
    t.vkup01 = whole(retail[1]);
    t.vkup02 = whole(retail[2]);
    t.vkup05 = whole(retail[3]);
    t.ddv01 = whole(retailVat[1]);
    t.ddv02 = whole(retailVat[2]);
    t.ddv05 = whole(retailVat[3]);
    t.pusluga = usluga.roundToUnits();
    // Retail value less its VAT and less the purchase bases: 118 - 18 - 80 = 20. Services are
    // added back because their iznos1 is also part of the bases. writeRates has to run before
    // this, as bases reads the rounded fields.
    t.v6690 = t.vkup00 + t.vkup01 + t.vkup02 + t.vkup05 - t.ddv01 - t.ddv02 - t.ddv05 - bases(t)
              + Currency::fromUnits(t.pusluga);
    t.iznosdev = iznos01;
    // An import's debt is its iznos01 at the rate kurs, so 100 at 61.5 gives 6150. Its prenddv is
    // not set, and writesPrenddv tells the caller so.
    if (dok == u"uvoz") {
        t.pobaruva_f = whole(kurs * iznos01);
        t.writesPrenddv = false;
    } else {
        t.pobaruva_f = whole(iznos2);
        t.prenddv = whole(prenddv);
    }
    return t;
}

DocumentTotals outgoingTotals(const std::vector<TotalsLine>& lines, const QString& dok, Currency kurs)
{
    const bool pprm2 = dok == u"pprm2";
    const bool dp = dok == u"DP";
    RateSums rates;
    Currency m1d, m1p, m2d, m2p, iznos2, iznos02, iznos1, prenddv, service, service18, margin[4];
    for (const TotalsLine& l : lines) {
        m1d += l.dolguva_m1;
        m1p += l.pobaruva_m1;
        m2d += l.dolguva_m2;
        m2p += l.pobaruva_m2;
        iznos2 += l.iznos2;
        iznos02 += l.iznos02;
        iznos1 += l.iznos1;
        prenddv += l.prenddv;
        if (rateClass(l.ddvp) == 0)
            rates.osn[0] += l.iznos2;
        addRate(rates, l);
        if (pprm2) {
            if (l.ddvt >= 0 && l.ddvt <= 3)
                margin[l.ddvt] -= l.pobaruva_m2;
        } else {
            // For "DP" the class comes from ddvp rounded to a whole percent, for other kinds from
            // ddvt; -1 leaves the line out of the margins.
            const int c = dp ? rateClass(Currency::fromUnits(l.ddvp.roundToUnits())) : (l.ddvt >= 0 && l.ddvt <= 3 ? l.ddvt : -1);
            if (c >= 0)
                margin[c] += l.pobaruva_m1 - l.dolguva_m1;
        }
        if (l.usluga) {
            service += l.iznos1;
            if (rateClass(l.ddvp) == 1)
                service18 += l.iznos2;
        }
    }
    DocumentTotals t;
    writeRates(t, rates);
    // VAT rounding: a difference of exactly one denar goes into the VAT.
    for (auto [osn, ddv, vkup] : {std::tuple{&t.osn1, &t.ddv1, &t.vkup1}, std::tuple{&t.osn2, &t.ddv2, &t.vkup2},
                                  std::tuple{&t.osn5, &t.ddv5, &t.vkup5}}) {
        // Sums of 20.6, 3.708 and 24.308 round to 21, 4 and 24, one too many, so the VAT becomes
        // 3. Larger differences are left as they are, and vkup3 stays right because the totals do
        // not change.
        const Currency diff = *osn + *ddv - *vkup;
        if (diff == Currency::fromUnits(1) || diff == Currency::fromUnits(-1))
            *ddv = *vkup - *osn;
    }
    t.dolguva_m1 = whole(m1d);
    t.pobaruva_m1 = whole(m1p);
    t.dolguva_m2 = whole(m2d);
    t.pobaruva_m2 = whole(m2p);
    t.dolguva_f = whole(iznos2);
    t.vkup00 = whole(margin[0]);
    t.vkup01 = whole(margin[1]);
    t.vkup02 = whole(margin[2]);
    t.vkup05 = whole(margin[3]);
    if (dp) {
        // The margin contains its VAT, so 1180 at 18% gives 1180 x 18 / 118 = 180. This replaces
        // the VAT from writeRates and has to come after the correction above, which would
        // otherwise change it.
        t.ddv01 = t.ddv1 = wholeOfRatio(whole(margin[1]) + service18, 18, 118);
        t.ddv02 = t.ddv2 = wholeOfRatio(whole(margin[2]), 5, 105);
        t.ddv05 = t.ddv5 = wholeOfRatio(whole(margin[3]), 10, 110);
    }
    t.prenddv = whole(prenddv);
    t.iznosdev = iznos02;
    // The test for a positive rate also keeps the division away from zero.
    if (dok == u"isk" && kurs > Currency())
        t.iznosdev = iznos1 / kurs;
    t.pusluga = service.roundToUnits();
    if (dok == u"prePP")
        t.v6690 = whole(m2d) - whole(m1p);
    else
        t.v6690 = bases(t) - (pprm2 ? whole(m2p) : whole(m1p));
    return t;
}

// The rule runs on copies and only three fields are copied back, so the line keeps its own
// discounts, quantity and iznos3.
void vatSwitchRule(PriceLine& line, const PriceContext& c)
{
    // The quantity rule computes exactly this, with two differences: it
    // drops the VAT of "prp" outside shops, and it keeps a discount of 100 %
    // (the switch's factor K is then 1). It also recomputes iznos3, which
    // the switch leaves.
    PriceLine l = line;
    PriceContext cc = c;
    if (cc.dok == u"prp")
        cc.dok.clear();
    const Currency zero;
    const Currency full = Currency::fromUnits(100);
    // With a discount of 100 either way, both discounts are cleared for the calculation; a line
    // whose rabatp is not above zero does not enter here.
    if (l.rabatp > zero && (l.rabatp == full || cc.grabat == full)) {
        l.rabatp = l.rabatp2 = zero;
        cc.grabat = zero;
    }
    applyPriceRule(ColKol0, l, cc);
    line.iznos01 = l.iznos01;
    line.cena02 = l.cena02;
    line.iznos02 = l.iznos02;
}

// Returns false and leaves the line untouched when there is no positive list price to start from.
bool documentDiscountRule(PriceLine& line, const PriceContext& c)
{
    // The list-price rule: cena02 from cena0 by the price discount, cena01
    // and iznos01 back through the VAT and the after-price discount; an
    // import without either; a shop's retail price is the list price.
    if (line.cena0 <= Currency())
        return false;
    applyPriceRule(ColCena0, line, c);
    return true;
}

} // namespace kovra::goods
