/*
 * Computes the figures of offer and order lines from plain values, without touching a dataset. The
 * apply functions change an IssuePrices in place after a new quantity, net price, default price or
 * document discount; saveOfferLine then splits the result into base, VAT and discount, and
 * offerTotals adds up such saved figures for the header. The factors come from the issue chain,
 * mostly by way of offerFactors, so that a zero second discount factor does not wipe out the
 * price. The remaining functions choose print texts, order quantities and supplier prices.
 */
#include "sales/offerlines.h"

#include "core/text.h"

#include <algorithm>

namespace kovra::sales {

using core::Currency;

namespace {

bool within(const QString& list, const QString& dok)
{
    // The # on both sides makes this a whole-word match: pon is found in
    // #prof#poen#prinv#pon#rez#, po is not.
    return !dok.isEmpty() && list.contains(u'#' + dok + u'#');
}

// V and G of a line with a 100 % second discount counting as none.
IssueFactors offerFactors(const IssuePrices& l, const IssuePriceContext& c)
{
    IssueFactors f = issueFactors(l, c);
    if (f.G.isZero())
        f.G = PriceFactor();
    return f;
}

// Half to even at three decimals of v x factor, from the exact product.
Currency timesToThreeDecimals(const PriceFactor& factor, Currency v)
{
    // Scaling by 1000 first lets a whole-unit rounding cut at three decimals: 12.3456 becomes
    // 12345.6, rounds to 12346 and returns as 12.346.
    const Currency thousandfold = factor.times(v * Currency::fromUnits(1000));
    return Currency::fromRaw(thousandfold.roundToUnits() * (Currency::Scale / 1000));
}

Currency units(Currency v)
{
    return Currency::fromUnits(v.roundToUnits());
}

} // namespace

bool isForeignOfferKind(const QString& dok)
{
    return within(QStringLiteral("#poen#poren#prinv#"), dok);
}

bool isStockWarnedOfferKind(const QString& dok)
{
    return within(QStringLiteral("#prof#poen#prinv#pon#rez#"), dok);
}

void applyOfferQuantity(IssuePrices& l, const IssuePriceContext& c)
{
    const IssueFactors f = offerFactors(l, c);
    l.iznos01 = l.kol0 * l.cena01;
    l.cena02 = timesToThreeDecimals(f.V * f.G, l.cena01);
    // Uses the price already rounded, so the amount agrees with quantity times the price kept on
    // the line: 3 x 12.346 = 37.038.
    l.iznos02 = l.kol0 * l.cena02;
}

void applyOfferNetPrice(IssuePrices& l, const IssuePriceContext& c)
{
    const IssueFactors f = offerFactors(l, c);
    const PriceFactor VG = f.V * f.G;
    l.iznos01 = l.kol0 * l.cena01;
    l.cena02 = VG.times(l.cena01);
    // Taken from iznos01 and not from cena02, so a rounding of the unit price is not multiplied by
    // the quantity.
    l.iznos02 = VG.times(l.iznos01);
}

void applyOfferDefaultPrice(IssuePrices& l, const IssuePriceContext& c, Currency p)
{
    const Currency zero;
    l.cena0 = p;
    // Without a price just cena0 changes; the other prices and the amounts keep their former
    // values.
    if (p <= zero)
        return;
    // With a price the first discount and the document's apply to it; the
    // second discount waits for the net price.
    PriceFactor L;
    if (l.rabatp + c.grabat + l.rabatp2 > zero)
        L = PriceFactor::minus(l.rabatp) * PriceFactor::minus(c.grabat);
    const PriceFactor V = c.vatFree ? PriceFactor() : PriceFactor::plus(l.ddvp);
    // With p 118, a first discount of 10, no document discount, VAT 18 and quantity 2: cena02 is
    // 106.20, iznos02 212.40, cena01 90 and iznos01 180.
    l.cena02 = L.times(l.cena0);
    l.iznos02 = l.kol0 * l.cena02;
    l.cena01 = V.into(l.cena02);
    l.iznos01 = V.into(l.iznos02);
}

void reapplyOfferDiscount(IssuePrices& l, const IssuePriceContext& c)
{
    if (l.rabatp > Currency()) {
        const PriceFactor H = PriceFactor::minus(l.rabatp) * PriceFactor::minus(c.grabat);
        l.cena02 = H.times(l.cena0);
        l.iznos02 = l.kol0 * l.cena02;
        return;
    }
    reapplyHeaderFactors(l, c);
}

OfferLineSaved saveOfferLine(const IssuePrices& l, const IssuePriceContext& c)
{
    const IssueFactors f = offerFactors(l, c);
    OfferLineSaved s;
    s.iznos2 = l.iznos02;
    s.cena2 = l.cena02;
    s.iznos1 = f.V.into(l.iznos02);
    s.cena1 = f.V.into(l.cena02);
    // Subtracted instead of computed from the rate, so base and VAT add up exactly to the total:
    // 118 at 18 % gives 100 and 18.
    s.izn_ddv = s.iznos2 - s.iznos1;
    // With a first discount the discount amount is measured from cena0, otherwise from the net
    // amount iznos01.
    if (l.rabatp > Currency()) {
        const Currency gross = l.kol0 * l.cena0;
        s.izn_rab = gross - f.H.times(gross);
    } else {
        s.izn_rab = l.iznos01 - f.G.times(l.iznos01);
    }
    return s;
}

OfferTotals offerTotals(const std::vector<OfferTotalsLine>& lines, const QString& dok)
{
    OfferTotals t;
    if (lines.empty())
        return t;
    const OfferTotalsLine& first = lines.front();
    // The first line decides whether deliveries are planned: if its three quantities do not add up
    // to more than 0, both flags stay false whatever later lines hold.
    t.ok1 = t.ok2 = first.kol_p[0] + first.kol_p[1] + first.kol_p[2] > Currency();
    Currency net, b0;
    const Currency r18 = Currency::fromUnits(18), r5 = Currency::fromUnits(5), r10 = Currency::fromUnits(10);
    for (const OfferTotalsLine& l : lines) {
        net += l.iznos01;
        t.vkup3 += l.iznos2;
        if (l.ddvp == Currency()) {
            b0 += l.iznos1;
        } else if (l.ddvp == r18) {
            t.osn1 += l.iznos1;
            t.ddv1 += l.izn_ddv;
            t.vkup1 += l.iznos2;
        } else if (l.ddvp == r5) {
            t.osn2 += l.iznos1;
            t.ddv2 += l.izn_ddv;
            t.vkup2 += l.iznos2;
        } else if (l.ddvp == r10) {
            t.osn5 += l.iznos1;
            t.ddv5 += l.izn_ddv;
            t.vkup5 += l.iznos2;
        }
        for (int i = 0; i < 3; ++i) {
            if (l.kol_p[i] <= Currency())
                continue;
            t.ok1 = t.ok1 && l.conf_p[i] == 1;
            t.ok2 = t.ok2 && l.rec_p[i] == 1;
        }
    }
    t.osn0 = within(QStringLiteral("#poen#poren#plpor#prinv#"), dok) ? net : b0;
    // Each sum is rounded by itself, so vkup3 can differ from its rounded parts: 10.40 at 18 % and
    // 10.40 at 5 % give 10 and 10, but 21 together.
    if (!isForeignOfferKind(dok)) {
        for (Currency* v : {&t.osn0, &t.osn1, &t.osn2, &t.osn5, &t.ddv1, &t.ddv2, &t.ddv5, &t.vkup1, &t.vkup2,
                            &t.vkup5, &t.vkup3})
            *v = units(*v);
    }
    return t;
}

OfferLineShown offerLineShown(const OfferLineTexts& t, bool latin)
{
    OfferLineShown s;
    if (!latin) {
        s.opis2 = (t.opis_item + u' ' + t.opis).trimmed();
        s.em2 = t.em;
        return s;
    }
    // Only a missing translation falls back to converting the item's own name; the line's opis is
    // appended unchanged in both languages.
    const QString name = t.descr_item.isEmpty() ? core::mb_en(t.opis_item) : t.descr_item;
    s.opis2 = (name + u' ' + t.opis).trimmed();
    s.em2 = t.unt.isEmpty() ? core::mb_en(t.em) : t.unt;
    return s;
}

OrderQuantity orderQuantity(Currency kol0, Currency staracena, Currency kol_rez, bool processing)
{
    // Reservations above the stock count as no free stock, not as a negative one. Wanted 10, stock
    // 7, reserved 3: 4 are free and covered, 6 are left to order, or 0 when processing.
    const Currency free = std::max(Currency(), staracena - kol_rez);
    OrderQuantity q;
    q.covered = std::min(kol0, free);
    q.toOrder = processing ? Currency() : kol0 - q.covered;
    return q;
}

Currency packRounded(Currency kolPor, Currency pe)
{
    // With a pack of 12, 25 leaves a remainder of 1 and becomes 36, while 24.05 stays 24.05. A
    // pack size that rounds to 0 or less turns the rounding off.
    const qint64 pack = pe.roundToUnits();
    if (pack <= 0)
        return kolPor;
    const Currency P = Currency::fromUnits(pack);
    const qint64 n = kolPor.raw() / P.raw();   // truncated
    if (kolPor - Currency::fromUnits(n * pack) > Currency::fromRaw(Currency::Scale / 10))
        return Currency::fromUnits((n + 1) * pack);
    return kolPor;
}

Currency supplierPrice(const QString& drz_sif, Currency cena1, Currency cena2)
{
    // An empty country counts as home, so a supplier without one gets cena1.
    const QString country = drz_sif.trimmed();
    return !country.isEmpty() && country != u"807" ? cena2 : cena1;
}

} // namespace kovra::sales
