/*
 * Recomputes the dependent prices and amounts of an incoming line after one of its columns has
 * changed. applyPriceRule picks the rule by column, `factors` turns the percents of line and
 * header into exact fractions, and these are multiplied together before a value is rounded to
 * Currency. The line is changed in place, so the edited value must already be in it when the rule
 * runs. New retail prices pass through setCena3, which brings the retail amount along.
 */
#include "goods/items/pricechain.h"

#include "core/errors.h"

#include <limits>

namespace kovra::goods {

using core::Currency;

namespace {

using Int = __int128;

// An exact factor num/den; percents of four decimals keep it small.
struct Ratio {
    // The default 1/1 changes nothing, so assigning {} to a factor switches it off.
    Int num = 1;
    Int den = 1;
};

Int gcd(Int a, Int b)
{
    a = a < 0 ? -a : a;
    b = b < 0 ? -b : b;
    while (b != 0) {
        const Int t = a % b;
        a = b;
        b = t;
    }
    return a;
}

// Lowest terms with a positive denominator: the rounding below compares against den and relies on
// its sign. A zero den survives reduction, so it can still be detected there.
Ratio reduced(Ratio r)
{
    const Int g = gcd(r.num, r.den);
    if (g > 1) {
        r.num /= g;
        r.den /= g;
    }
    if (r.den < 0) {
        r.num = -r.num;
        r.den = -r.den;
    }
    return r;
}

Ratio operator*(Ratio a, Ratio b)
{
    return reduced({a.num * b.num, a.den * b.den});
}

Ratio inverse(Ratio a)
{
    return reduced({a.den, a.num});
}

// 100 percent in Currency's raw units, so a percent's raw value is added without rounding: 18
// percent gives 1180000/1000000, reduced to 59/50.
const Int kPercentScale = Int(100) * Currency::Scale;

Ratio plusPercent(Currency p)
{
    return reduced({kPercentScale + p.raw(), kPercentScale});
}

Ratio minusPercent(Currency p)
{
    return reduced({kPercentScale - p.raw(), kPercentScale});
}

// v × r, rounded once half to even at four decimals. A zero factor in a
// divisor (a VAT percent of −100) divides by zero: Currency's error.
Currency operator*(Currency v, Ratio r)
{
    if (r.den == 0)
        return v / Currency();
    const Int n = Int(v.raw()) * r.num;
    Int q = n / r.den;
    // Division truncates towards zero and the rest takes the sign of n, hence the absolute value.
    // Raw 5 × 1/2 gives q = 2 with an exact half and stays 2, as 2 is even; raw 7 × 1/2 gives q =
    // 3 and goes up to 4.
    const Int rest = n % r.den;
    const Int twice = 2 * (rest < 0 ? -rest : rest);
    if (twice > r.den || (twice == r.den && q % 2 != 0))
        q += n < 0 ? -1 : 1;
    // Checked while still in 128 bits; after the cast the overflow could no longer be seen.
    if (q > std::numeric_limits<qint64>::max() || q < std::numeric_limits<qint64>::min())
        throw core::KovraError(QStringLiteral("Currency overflow in a price"));
    return Currency::fromRaw(qint64(q));
}

Currency operator/(Currency v, Ratio r)
{
    return v * inverse(r);
}

Currency whole(Currency v)
{
    return Currency::fromUnits(v.roundToUnits());
}

// Which percent decides when both discounts are set. With rabatp 10, rabatp2 5 and no header
// discount, ByRabatp gives D = 0.9 and H = 1, while ByRabatp2 gives D = 1 and H = 0.95.
enum class Choice { ByRabatp, ByRabatp2 };

// V, D and H of the line: the VAT factor, and the one discount factor in force.
struct Factors {
    Ratio V, D, H;
};

Factors factors(const PriceLine& l, const PriceContext& c, Choice choice)
{
    Factors f;
    // With fl2 = 1 the prices already include VAT, so V stays 1.
    if (c.fl2 != 1)
        f.V = plusPercent(l.ddvp);
    const Currency zero;
    if (l.rabatp + c.grabat + l.rabatp2 <= zero)
        return f;
    // The header's discount joins whichever factor is chosen: rabatp 10 with grabat 5 gives D =
    // 0.9 × 0.95 = 0.855.
    const Ratio header = minusPercent(c.grabat);
    const bool priceDiscount = choice == Choice::ByRabatp ? l.rabatp > zero
                                                          : l.rabatp + c.grabat > zero && l.rabatp2 == zero;
    if (priceDiscount) {
        f.D = minusPercent(l.rabatp) * header;
    } else {
        f.H = minusPercent(l.rabatp2) * header;
        // H also serves as a divisor when working back from a gross price, so a zero H is replaced
        // by 1. D is only multiplied, so it may be zero.
        if (f.H.num == 0)
            f.H = {};
    }
    return f;
}

void setCena3(PriceLine& l, const PriceContext& c, Currency v)
{
    l.cena3 = v;
    retailPriceRule(l, c);
}

// Price levelling: the old retail price cut by rabatp2, whole, and whole tens above `tens`.
void level(PriceLine& l, const PriceContext& c, qint64 tens)
{
    const Currency zero;
    // Old price 1234 with rabatp2 10 gives 1110.6, rounded to 1111; above `tens` it becomes 1110.
    Currency price = l.rabatp2 > zero ? whole(l.staracena * minusPercent(l.rabatp2)) : whole(l.staracena);
    if (price > Currency::fromUnits(tens))
        price = Currency::fromUnits((price / Currency::fromUnits(10)).roundToUnits() * 10);
    setCena3(l, c, price);
    // Replaces the amount that setCena3 has just stored, this time without the sign `dol`.
    l.iznos3 = whole(l.cena3 * l.kol0);
}

} // namespace

Currency netOfGross(Currency gross, const PriceLine& l, const PriceContext& c)
{
    const Factors f = factors(l, c, Choice::ByRabatp);
    return gross / (f.V * f.H);
}

Currency scaled(Currency v, Currency num, Currency den)
{
    // Both raw values carry the same scale, so it cancels out in the fraction.
    return v * reduced({num.raw(), den.raw()});
}

Currency withoutVat(Currency v, Currency percent)
{
    return scaled(v, Currency::fromUnits(100), Currency::fromUnits(100) + percent);
}

Currency vatIncluded(Currency v, Currency percent)
{
    return scaled(v, percent, Currency::fromUnits(100) + percent);
}

void retailPriceRule(PriceLine& l, const PriceContext& c)
{
    l.iznos3 = l.cena3 * l.kol0 * Currency::fromUnits(c.dol);
    if (c.magVid == u"P")
        l.iznos3 = whole(l.iznos3);
}

void applyPriceRule(int column, PriceLine& l, const PriceContext& c)
{
    const Currency zero;
    const bool fink = c.dok == u"fink";
    const bool prp = c.dok == u"prp";
    const bool uvoz = c.dok == u"uvoz";
    const bool shop = c.mag.startsWith(u'P');
    // The amounts from the amount with VAT; the prices from the amounts.
    auto fromGross = [&](const Factors& f) {
        if (!fink)
            l.iznos01 = l.iznos02 / (f.V * f.H);
    };
    auto pricesFromAmounts = [&] {
        // Without a quantity there is nothing to divide by, and the prices keep their values.
        if (l.kol0 != zero) {
            l.cena02 = l.iznos02 / l.kol0;
            l.cena01 = l.iznos01 / l.kol0;
        }
    };
    auto fromListPrice = [&](const Factors& f, Ratio discount) {
        l.cena02 = l.cena0 * discount;
        // iznos02 has to be set before fromGross, which derives iznos01 from it.
        l.iznos02 = l.cena02 * l.kol0;
        l.cena01 = l.cena02 / (f.V * f.H);
        fromGross(f);
    };
    auto withoutPriceDiscount = [&](Factors f) {
        f.D = {};
        if (prp)
            f.V = {};
        return f;
    };
    switch (column) {
    case ColKol0: {
        // For fink the amount without VAT is kept. Otherwise quantity 2 at cena01 100 with 18
        // percent VAT and no discount gives iznos01 200, cena02 118 and iznos02 236.
        Factors f = factors(l, c, Choice::ByRabatp);
        if (prp && !shop)
            f.V = {};
        if (!fink)
            l.iznos01 = l.kol0 * l.cena01;
        l.cena02 = l.cena01 * (f.V * f.D * f.H);
        l.iznos02 = l.iznos01 * (f.V * f.D * f.H);
        l.iznos3 = l.kol0 * l.cena3 * Currency::fromUnits(c.dol);
        if (c.mag == u"P")
            l.iznos3 = whole(l.iznos3);
        break;
    }
    case ColCena0:
    case ColRabatp: {
        // A list price of 100 with rabatp 10 and VAT 18 gives cena02 = 90 and cena01 = 90 / 1.18 =
        // 76.2712. Editing cena0 applies D alone; editing rabatp applies D × H.
        Factors f = factors(l, c, Choice::ByRabatp2);
        if (uvoz)
            f.V = f.H = {};
        if (l.cena0 > zero) {
            fromListPrice(f, column == ColCena0 ? f.D : f.D * f.H);
            if (column == ColCena0 && shop)
                setCena3(l, c, l.cena0);
        } else if (column == ColRabatp) {
            // No list price to start from, so the amount with VAT is kept and the rest is worked
            // back from it.
            fromGross(f);
            pricesFromAmounts();
        }
        break;
    }
    case ColCena01:
    case ColIznos01: {
        const Factors f = withoutPriceDiscount(factors(l, c, Choice::ByRabatp));
        if (column == ColCena01) {
            if (!fink)
                l.iznos01 = l.kol0 * l.cena01;
        } else if (l.kol0 != zero) {
            l.cena01 = l.iznos01 / l.kol0;
        }
        l.cena02 = l.cena01 * (f.V * f.H);
        l.iznos02 = l.iznos01 * (f.V * f.H);
        break;
    }
    case ColRabatp2: {
        if (c.dok == u"krcen") {
            level(l, c, 100);
            break;
        }
        Factors f = factors(l, c, Choice::ByRabatp);
        f.D = {};
        l.cena02 = l.cena01 * (f.V * f.H);
        l.iznos02 = l.iznos01 * (f.V * f.H);
        break;
    }
    case ColDdvp: {
        const Factors f = factors(l, c, Choice::ByRabatp);
        // With a list price the price with VAT is rebuilt from it and the net price follows;
        // without one the net amount is kept and the gross amount follows.
        if (l.cena0 > zero) {
            fromListPrice(f, f.D);
        } else {
            l.iznos02 = l.iznos01 * (f.V * f.H);
            pricesFromAmounts();
        }
        break;
    }
    case ColCena02: {
        const Factors f = withoutPriceDiscount(factors(l, c, Choice::ByRabatp));
        l.iznos02 = l.kol0 * l.cena02;
        fromGross(f);
        l.cena01 = l.cena02 / (f.V * f.H);
        break;
    }
    case ColIznos02: {
        const Factors f = withoutPriceDiscount(factors(l, c, Choice::ByRabatp));
        // Amounts first: pricesFromAmounts divides the iznos01 computed here.
        fromGross(f);
        pricesFromAmounts();
        break;
    }
    case ColStaracena:
        if (c.dok == u"krcen" && l.staracena > zero)
            level(l, c, 500);
        break;
    default:
        break;
    }
}

} // namespace kovra::goods
