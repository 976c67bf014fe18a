/*
 * Recomputes the prices and amounts of an issue line after one of them is entered. Percentages
 * become exact fractions, which are combined into V, H and G and then multiplied into or divided
 * out of the stored values. No state is kept between calls: the line is changed in place, and
 * within a rule later assignments read values that earlier ones have just rounded, so their order
 * matters.
 */
#include "sales/pricechain_iz.h"

#include "core/errors.h"
#include "goods/items/pricechain.h"

#include <limits>
#include <numeric>

namespace kovra::sales {

using core::Currency;

namespace {

// 100 % in raw units, so a percentage's raw value can be added or subtracted directly.
constexpr qint64 kHundredPercent = 100 * Currency::Scale;

bool fits(__int128 v)
{
    return v <= std::numeric_limits<qint64>::max() && v >= std::numeric_limits<qint64>::min();
}

} // namespace

// The constructor does not reduce, so the multiplication by 1 is there to bring the fraction to
// lowest terms: 18 % gives 118/100, kept as 59/50.
PriceFactor PriceFactor::plus(Currency percent)
{
    return PriceFactor(kHundredPercent, kHundredPercent) * PriceFactor(kHundredPercent + percent.raw(), kHundredPercent);
}

PriceFactor PriceFactor::minus(Currency percent)
{
    return PriceFactor(kHundredPercent, kHundredPercent) * PriceFactor(kHundredPercent - percent.raw(), kHundredPercent);
}

// Multiplies in 128 bits, moves the sign to the numerator and divides by the greatest common
// divisor, which keeps chained factors small.
PriceFactor PriceFactor::operator*(const PriceFactor& o) const
{
    __int128 n = __int128(m_num) * o.m_num;
    __int128 d = __int128(m_den) * o.m_den;
    if (d < 0) {
        n = -n;
        d = -d;
    }
    __int128 a = n < 0 ? -n : n;
    __int128 b = d;
    while (b != 0) {
        const __int128 t = a % b;
        a = b;
        b = t;
    }
    if (a > 1) {
        n /= a;
        d /= a;
    }
    // Checked after reducing, so only a product too large in its lowest terms throws.
    if (!fits(n) || !fits(d))
        throw core::KovraError(QStringLiteral("Currency overflow in a price factor"));
    return PriceFactor(qint64(n), qint64(d));
}

Currency PriceFactor::times(Currency v) const
{
    return goods::scaled(v, Currency::fromRaw(m_num), Currency::fromRaw(m_den));
}

Currency PriceFactor::into(Currency v) const
{
    return goods::scaled(v, Currency::fromRaw(m_den), Currency::fromRaw(m_num));
}

bool isCurrencyKind(const QString& dok)
{
    return dok == u"izvoz" || dok == u"trsp2" || dok == u"crdnt" || dok == u"dbtnt" || dok == u"islon";
}

// A first discount shuts out the second: rabatp 10 with grabat 5 gives H = 0.9 x 0.95 = 0.855 and
// G = 1, whatever rabatp2 holds. With rabatp 0 and rabatp2 20 the same grabat gives G = 0.76.
IssueFactors issueFactors(const IssuePrices& l, const IssuePriceContext& c)
{
    IssueFactors f;
    if (!c.vatFree)
        f.V = PriceFactor::plus(l.ddvp);
    const Currency zero;
    if (l.rabatp + c.grabat + l.rabatp2 > zero) {
        if (l.rabatp > zero)
            f.H = PriceFactor::minus(l.rabatp) * PriceFactor::minus(c.grabat);
        else
            f.G = PriceFactor::minus(l.rabatp2) * PriceFactor::minus(c.grabat);
    }
    return f;
}

void reapplyHeaderFactors(IssuePrices& l, const IssuePriceContext& c)
{
    IssueFactors f = issueFactors(l, c);
    if (f.G.isZero())
        f.G = PriceFactor();
    const PriceFactor VG = f.V * f.G;
    l.cena02 = VG.times(l.cena01);
    l.iznos02 = VG.times(l.iznos01);
}

void applyIssuePriceRule(IssuePriceEntry entry, IssuePrices& l, const IssuePriceContext& c)
{
    const Currency zero;
    IssueFactors f = issueFactors(l, c);
    // A 100 % discount divides by 1 wherever a rule divides by G; the net
    // price's rule keeps G = 0 (a free line).
    if (entry != IssuePriceEntry::Cena01 && f.G.isZero())
        f.G = PriceFactor();
    const PriceFactor VG = f.V * f.G;
    // On a credit note with pob -1 the amounts turn negative while the prices keep their sign.
    const Currency sign = Currency::fromUnits(c.dok == u"crdnt" ? c.pob : 1);
    // The net amount from the gross one; with a quantity, the prices from the amounts.
    auto fromGrossAmount = [&] {
        l.iznos01 = VG.into(l.iznos02);
        // Without a quantity the prices cannot be derived and stay as they were.
        if (l.kol0 != zero) {
            l.cena02 = l.iznos02 / l.kol0;
            l.cena01 = l.iznos01 / l.kol0;
        }
    };
    switch (entry) {
    case IssuePriceEntry::Cena0:
        // With cena0 118, rabatp 10, VAT 18 and quantity 2: cena02 106.2, iznos02 212.4, cena01
        // 90, iznos01 180. Without a cena0 nothing changes.
        if (l.cena0 > zero) {
            l.cena02 = f.H.times(l.cena0);
            l.iznos02 = l.kol0 * l.cena02;
            l.cena01 = VG.into(l.cena02);
            l.iznos01 = VG.into(l.iznos02);
        }
        break;
    case IssuePriceEntry::Rabatp:
        if (l.cena0 > zero) {
            l.cena02 = f.H.times(l.cena0);
            l.iznos02 = l.kol0 * l.cena02;
            l.cena01 = f.V.into(l.cena02);
            l.iznos01 = f.V.into(l.iznos02);
        } else {
            fromGrossAmount();
        }
        break;
    case IssuePriceEntry::Cena01:
        l.iznos01 = l.kol0 * l.cena01 * sign;
        l.cena02 = VG.times(l.cena01);
        l.iznos02 = VG.times(l.iznos01);
        break;
    case IssuePriceEntry::Rabatp2: {
        const PriceFactor VHG = VG * f.H;
        l.cena02 = VHG.times(l.cena01);
        l.iznos02 = VHG.times(l.iznos01);
        break;
    }
    case IssuePriceEntry::Cena02:
        l.iznos02 = l.kol0 * l.cena02;
        l.iznos01 = VG.into(l.iznos02);
        l.cena01 = VG.into(l.cena02);
        break;
    case IssuePriceEntry::Iznos02:
        fromGrossAmount();
        break;
    case IssuePriceEntry::Kol0:
        l.iznos01 = l.kol0 * l.cena01 * sign;
        // Taken from cena02, not from iznos01, so both prices stay as entered.
        l.iznos02 = l.kol0 * l.cena02 * sign;
        break;
    }
}

void applyDefaultPrice(IssuePrices& l, const IssuePriceContext& c, Currency p, Currency tender, Currency net)
{
    const Currency zero;
    if (tender != zero) {
        // the tender's discount becomes the line's second discount
        l.cena01 = net;
        l.rabatp2 = tender;
        l.iznos01 = l.kol0 * l.cena01;
    }
    // Must follow the tender branch, because G is built from the rabatp2 just stored there.
    IssueFactors f = issueFactors(l, c);
    if (isCurrencyKind(c.dok))
        f.V = PriceFactor();
    if (f.G.isZero())
        f.G = PriceFactor();
    const PriceFactor VG = f.V * f.G;
    // Works from the gross price down: p 118 with rabatp2 10 and VAT 18 gives cena02 106.2 and
    // cena01 106.2 / 1.062 = 100.
    if (tender == zero && !isCurrencyKind(c.dok)) {
        l.cena02 = (f.H * f.G).times(p);
        l.iznos02 = l.kol0 * l.cena02;
        l.cena01 = VG.into(l.cena02);
        l.iznos01 = VG.into(l.iznos02);
        return;
    }
    if (tender == zero) {
        // the net price before the second discount: G applies once, on the way to cena02
        l.cena01 = f.H.times(p);
        l.iznos01 = l.kol0 * l.cena01;
    }
    // Tender and currency lines go from net to gross: net 100, tender 10, VAT 18 and quantity 3,
    // with no other discount, give cena02 106.2 and iznos02 318.6.
    l.cena02 = VG.times(l.cena01);
    l.iznos02 = VG.times(l.iznos01);
}

} // namespace kovra::sales
