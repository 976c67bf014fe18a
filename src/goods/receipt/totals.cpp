/*
 * Turns the lines of a goods document into its header totals. TotalsSums keeps exact sums per VAT
 * class and rounds only when totals is called, where incoming and outgoing documents part ways
 * after sharing the rate columns; totalsColumns then lists the result as column names and values.
 * The direction and kind are fixed at construction because they decide where a line is counted.
 * The two rules at the end stand apart from the sums: they reprice one line through
 * applyPriceRule.
 */
#include "goods/receipt/totals.h"

#include <tuple>

namespace kovra::goods {

using core::Currency;

namespace {

Currency whole(Currency v)
{
    return Currency::fromUnits(v.roundToUnits());
}

// x × num / den to whole denars, one rounding (halves to even) of the exact value.
Currency wholeOfRatio(Currency x, qint64 num, qint64 den)
{
    // The product is taken in 128 bits because a raw amount times num may not fit in 64. raw()
    // carries the currency's scale, so the divisor carries it too and the quotient is in whole
    // denars.
    const __int128 n = __int128(x.raw()) * num;
    const __int128 d = __int128(den) * Currency::Scale;
    __int128 q = n / d;
    const __int128 rest = n % d;
    const __int128 twice = 2 * (rest < 0 ? -rest : rest);
    // Division truncates toward zero, so the correction moves away from zero, by the sign of n.
    // With 18/118, an amount of 88.5 gives 13.5 and becomes 14, while 29.5 gives 4.5 and stays 4.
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
    return -1;
}

// Class 3, the 10% rate, goes to the columns ending in 5. Class 0 has no VAT, so its base also
// stands for its value with VAT.
void writeRates(DocumentTotals& t, const Currency (&osn)[4], const Currency (&ddv)[4], const Currency (&vkup)[4])
{
    t.osn0 = whole(osn[0]);
    t.osn1 = whole(osn[1]);
    t.osn2 = whole(osn[2]);
    t.osn5 = whole(osn[3]);
    t.ddv1 = whole(ddv[1]);
    t.ddv2 = whole(ddv[2]);
    t.ddv5 = whole(ddv[3]);
    t.vkup1 = whole(vkup[1]);
    t.vkup2 = whole(vkup[2]);
    t.vkup5 = whole(vkup[3]);
    // Adds the rounded columns so that the header agrees with its own parts: 10.4 and 10.4 give 10
    // + 10 = 20, not 21.
    t.vkup3 = t.osn0 + t.vkup1 + t.vkup2 + t.vkup5;
}

Currency bases(const DocumentTotals& t)
{
    return t.osn0 + t.osn1 + t.osn2 + t.osn5;
}

// Anything outside 0 to 3 becomes -1, which callers test before using the result as an array
// index.
int tariffClass(int ddvt)
{
    return ddvt >= 0 && ddvt <= 3 ? ddvt : -1;
}

} // namespace

TotalsSums::TotalsSums(Direction direction, const QString& dok) : m_direction(direction), m_dok(dok) {}

// Adding and removing share this one path so that they mirror each other exactly. A line must be
// removed with the same figures it was added with; after an edit, remove the old copy and add the
// new one.
void TotalsSums::count(const TotalsLine& l, bool removed)
{
    auto acc = [removed](Currency& sum, Currency v) {
        if (removed)
            sum -= v;
        else
            sum += v;
    };
    const bool in = m_direction == Direction::Incoming;
    acc(m_m1d, l.dolguva_m1);
    acc(m_m1p, l.pobaruva_m1);
    acc(m_m2d, l.dolguva_m2);
    acc(m_m2p, l.pobaruva_m2);
    acc(m_iznos1, l.iznos1);
    acc(m_iznos2, l.iznos2);
    acc(m_iznos01, l.iznos01);
    acc(m_iznos02, l.iznos02);
    acc(m_prenddv, l.prenddv);
    // The rate comes from the line's own percent, whereas the tariff further down comes from the
    // item, so one line may fall into different classes. A percent with no class still counts in
    // the plain sums above.
    const int rate = rateClass(l.ddvp);
    if (rate == 0)
        acc(m_osn[0], in ? l.iznos1 : l.iznos2);
    if (rate >= 1) {
        acc(m_osn[rate], l.iznos1);
        acc(m_ddv[rate], l.izn_ddv);
        acc(m_vkup[rate], l.iznos2);
    }
    if (l.usluga) {
        acc(m_service, l.iznos1);
        if (rate == 1)
            acc(m_service18, l.iznos2);
    }
    const int tariff = tariffClass(l.ddvt);
    if (in) {
        if (tariff >= 0) {
            acc(m_retail[tariff], l.iznos3);
            acc(m_retailVat[tariff], l.izn_ddv3);
        }
        Tariff& t = m_tariffs[l.ctarifa];
        // Lines are counted because the amount cannot tell whether a tariff is still in use: two
        // lines of 50 and -50 sum to zero, yet the tariff must stay in byTariff until both are
        // gone.
        t.lines += removed ? -1 : 1;
        acc(t.iznos01, l.iznos01);
        if (t.lines == 0)
            m_tariffs.erase(l.ctarifa);
    } else if (m_dok == u"pprm2") {
        if (tariff >= 0)
            acc(m_margin[tariff], -l.pobaruva_m2);
    } else {
        // For "DP" the class follows the line's percent, rounded first, so 17.6 counts as 18 and
        // falls in class 1. Other kinds use the item's tariff.
        const int c = m_dok == u"DP" ? rateClass(Currency::fromUnits(l.ddvp.roundToUnits())) : tariff;
        if (c >= 0)
            acc(m_margin[c], l.pobaruva_m1 - l.dolguva_m1);
    }
}

DocumentTotals TotalsSums::totals(Currency kurs) const
{
    return m_direction == Direction::Incoming ? incoming(kurs) : outgoing(kurs);
}

std::map<QString, Currency> TotalsSums::byTariff() const
{
    std::map<QString, Currency> out;
    for (const auto& [code, t] : m_tariffs)
        out.emplace(code, t.iznos01);
    return out;
}

DocumentTotals TotalsSums::incoming(Currency kurs) const
{
    DocumentTotals t;
    writeRates(t, m_osn, m_ddv, m_vkup);
    t.dolguva_m1 = whole(m_m1d);
    t.vkup00 = whole(m_retail[0]);
    t.vkup01 = whole(m_retail[1]);
    t.vkup02 = whole(m_retail[2]);
    t.vkup05 = whole(m_retail[3]);
    t.ddv01 = whole(m_retailVat[1]);
    t.ddv02 = whole(m_retailVat[2]);
    t.ddv05 = whole(m_retailVat[3]);
    t.pusluga = m_service.roundToUnits();
    // Retail value without VAT, less the purchase bases, with services added back because the
    // bases include them. Retail 118 with 18 VAT and a base of 80 gives 118 - 18 - 80 = 20.
    t.v6690 = t.vkup00 + t.vkup01 + t.vkup02 + t.vkup05 - t.ddv01 - t.ddv02 - t.ddv05 - bases(t)
              + Currency::fromUnits(t.pusluga);
    t.iznosdev = m_iznos01;
    // An import's claim comes from the currency total and the rate: 100 at 61.5 gives 6150. Its
    // prenddv is not set here, and the flag makes totalsColumns leave that column out.
    if (m_dok == u"uvoz") {
        t.pobaruva_f = whole(kurs * m_iznos01);
        t.writesPrenddv = false;
    } else {
        t.pobaruva_f = whole(m_iznos2);
        t.prenddv = whole(m_prenddv);
    }
    return t;
}

DocumentTotals TotalsSums::outgoing(Currency kurs) const
{
    DocumentTotals t;
    writeRates(t, m_osn, m_ddv, m_vkup);
    // VAT rounding: a difference of exactly one denar goes into the VAT.
    for (auto [osn, ddv, vkup] : {std::tuple{&t.osn1, &t.ddv1, &t.vkup1}, std::tuple{&t.osn2, &t.ddv2, &t.vkup2},
                                  std::tuple{&t.osn5, &t.ddv5, &t.vkup5}}) {
        // Base, VAT and total are rounded separately and can drift apart. Exact values 100.4, 18.4
        // and 118.8 round to 100, 18 and 119, so the VAT becomes 19. A larger difference is not a
        // rounding effect and stays.
        const Currency diff = *osn + *ddv - *vkup;
        if (diff == Currency::fromUnits(1) || diff == Currency::fromUnits(-1))
            *ddv = *vkup - *osn;
    }
    t.dolguva_m1 = whole(m_m1d);
    t.pobaruva_m1 = whole(m_m1p);
    t.dolguva_m2 = whole(m_m2d);
    t.pobaruva_m2 = whole(m_m2p);
    t.dolguva_f = whole(m_iznos2);
    t.vkup00 = whole(m_margin[0]);
    t.vkup01 = whole(m_margin[1]);
    t.vkup02 = whole(m_margin[2]);
    t.vkup05 = whole(m_margin[3]);
    // Here the VAT is taken out of a margin that includes it, so a margin of 118 at 18% holds 18.
    // This replaces the VAT from the lines and therefore has to come after the correction above.
    if (m_dok == u"DP") {
        t.ddv01 = t.ddv1 = wholeOfRatio(whole(m_margin[1]) + m_service18, 18, 118);
        t.ddv02 = t.ddv2 = wholeOfRatio(whole(m_margin[2]), 5, 105);
        t.ddv05 = t.ddv5 = wholeOfRatio(whole(m_margin[3]), 10, 110);
    }
    t.prenddv = whole(m_prenddv);
    t.iznosdev = m_iznos02;
    // The rate is checked first to avoid dividing by zero; without a positive rate the sum of
    // iznos02 stands.
    if (m_dok == u"isk" && kurs > Currency())
        t.iznosdev = m_iznos1 / kurs;
    t.pusluga = m_service.roundToUnits();
    // "prePP" compares the two rounded stock values directly; the other kinds take the stock value
    // from the bases, using the m2 side for "pprm2" and the m1 side otherwise.
    if (m_dok == u"prePP")
        t.v6690 = whole(m_m2d) - whole(m_m1p);
    else
        t.v6690 = bases(t) - (m_dok == u"pprm2" ? whole(m_m2p) : whole(m_m1p));
    return t;
}

// `direction` must be the one the totals were computed with, since it selects which columns are
// listed; the other direction's own columns are not mentioned at all.
std::vector<TotalsColumn> totalsColumns(const DocumentTotals& t, TotalsSums::Direction direction)
{
    std::vector<TotalsColumn> out;
    auto add = [&out](const char* name, Currency v) { out.emplace_back(name, QVariant::fromValue(v)); };
    if (direction == TotalsSums::Direction::Incoming) {
        add("pobaruva_f", t.pobaruva_f);
    } else {
        add("pobaruva_m1", t.pobaruva_m1);
        add("dolguva_m2", t.dolguva_m2);
        add("pobaruva_m2", t.pobaruva_m2);
        add("dolguva_f", t.dolguva_f);
    }
    for (auto [name, v] : std::initializer_list<std::pair<const char*, Currency>>{
             {"dolguva_m1", t.dolguva_m1}, {"osn0", t.osn0}, {"osn1", t.osn1}, {"osn2", t.osn2}, {"osn5", t.osn5},
             {"ddv1", t.ddv1}, {"ddv2", t.ddv2}, {"ddv5", t.ddv5}, {"vkup1", t.vkup1}, {"vkup2", t.vkup2},
             {"vkup5", t.vkup5}, {"vkup3", t.vkup3}, {"vkup00", t.vkup00}, {"vkup01", t.vkup01},
             {"vkup02", t.vkup02}, {"vkup05", t.vkup05}, {"ddv01", t.ddv01}, {"ddv02", t.ddv02},
             {"ddv05", t.ddv05}, {"v6690", t.v6690}, {"iznosdev", t.iznosdev}})
        add(name, v);
    out.emplace_back("pusluga", QVariant(t.pusluga));
    if (t.writesPrenddv)
        add("prenddv", t.prenddv);
    return out;
}

DocumentTotals incomingTotals(const std::vector<TotalsLine>& lines, const QString& dok, Currency kurs)
{
    TotalsSums s(TotalsSums::Direction::Incoming, dok);
    for (const TotalsLine& l : lines)
        s.add(l);
    return s.totals(kurs);
}

DocumentTotals outgoingTotals(const std::vector<TotalsLine>& lines, const QString& dok, Currency kurs)
{
    TotalsSums s(TotalsSums::Direction::Outgoing, dok);
    for (const TotalsLine& l : lines)
        s.add(l);
    return s.totals(kurs);
}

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
    // The discounts are cleared in the copies only, so the line keeps its stored percentages. A
    // document discount of 100 has this effect only on lines that have a discount of their own.
    if (l.rabatp > zero && (l.rabatp == full || cc.grabat == full)) {
        l.rabatp = l.rabatp2 = zero;
        cc.grabat = zero;
    }
    applyPriceRule(ColKol0, l, cc);
    // Just these three results are taken over; whatever else the rule changed is dropped with the
    // copy.
    line.iznos01 = l.iznos01;
    line.cena02 = l.cena02;
    line.iznos02 = l.iznos02;
}

bool documentDiscountRule(PriceLine& line, const PriceContext& c)
{
    // The list-price rule: cena02 from cena0 by the price discount, cena01
    // and iznos01 back through the VAT and the after-price discount; an
    // import without either; a shop's retail price is the list price.
    if (line.cena0 <= Currency())
        return false;
    // Works on the line itself, unlike the VAT switch. The true returned means that the rule ran,
    // even if the figures came out the same.
    applyPriceRule(ColCena0, line, c);
    return true;
}

} // namespace kovra::goods
