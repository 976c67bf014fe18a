/*
 * Computes what a saved incoming line stores and how far its entered figures disagree. takeEntered
 * copies the grid's prices into a SavedLine, and saveLine then derives quantities, warehouse
 * amounts, VAT and booked values from them, choosing by document kind and warehouse letter. Its
 * steps build on each other, so their order matters. Fields that no branch writes keep their
 * earlier values.
 */
#include "goods/receipt/incoming_lines.h"

#include <cstdlib>

namespace kovra::goods {

using core::Currency;

namespace {

Currency whole(Currency v)
{
    return Currency::fromUnits(v.roundToUnits());
}

Currency times(Currency v, int n)
{
    return v * Currency::fromUnits(n);
}

Currency abs(Currency v)
{
    return v < Currency() ? -v : v;
}

bool oneOf(const QString& v, std::initializer_list<const char16_t*> set)
{
    for (const char16_t* s : set)
        if (v == QStringView(s))
            return true;
    return false;
}

} // namespace

void takeEntered(SavedLine& l, const PriceLine& p)
{
    l.kol0 = p.kol0;
    l.cena01 = p.cena01;
    l.cena02 = p.cena02;
    l.iznos01 = p.iznos01;
    l.iznos02 = p.iznos02;
    l.cena3 = p.cena3;
    l.staracena = p.staracena;
    l.rabatp = p.rabatp;
    l.rabatp2 = p.rabatp2;
    l.ddvp = p.ddvp;
    l.iznos3 = p.iznos3;
}

void saveLine(SavedLine& l, const SaveContext& c)
{
    const Currency zero;
    const bool shop = c.magVid == u"P";
    // The kind's flags turn one entered quantity into movements: kol0 5 with mat 1, dol 1 and pob
    // 0 gives 5 in and 0 out.
    l.kol_vl = times(times(l.kol0, c.mat), c.dol);
    l.kol_iz = times(times(l.kol0, c.mat), c.pob);
    if (c.dok == u"uvoz") {
        // The import costing writes its warehouse prices; a shop still books
        // the retail value.
        if (shop) {
            l.izn_ddv3 = vatIncluded(l.iznos3, l.ddvpp);
            l.cena_m1 = l.cena3;
            l.dolguva_m1 = l.iznos3;
        }
        return;
    }
    const bool prp = c.dok == u"prp";
    // V as a percent: 0 when the prices include no VAT to take off.
    Currency vat = c.fl2 == 1 ? zero : l.ddvp;
    if (prp && !shop)
        vat = zero;
    // Captures vat by reference, so the later change to zero for `prp` also takes effect in calls
    // made after it.
    auto net = [&](Currency v) { return vat == zero ? v : withoutVat(v, vat); };

    if ((oneOf(c.dok, {u"prd", u"prp", u"pri", u"popis"}) && c.magVid == u"M")
        || (oneOf(c.dok, {u"prd", u"popis"}) && shop)) {
        l.cena2 = l.cena02;
        l.cena1 = l.cena01;
        l.iznos2 = times(l.iznos02, c.dol);
        l.iznos1 = times(l.iznos01, c.dol);
        // The warehouse amount without VAT follows the discounted price with VAT.
        if (l.rabatp == zero && (l.rabatp2 != zero || c.grabat != zero)) {
            l.cena1 = net(l.cena2);
            l.iznos1 = net(l.iznos2);
        }
    } else if (c.flagimport) {
        // the importer's warehouse prices stay
    } else if (c.dok == u"popis" && l.cena02 == zero && l.cena01 > zero) {
        l.cena1 = l.cena01;
        l.iznos1 = l.iznos01;
    } else {
        if (prp)
            vat = zero;
        l.cena2 = l.cena02;
        l.cena1 = net(l.cena02);
        l.iznos2 = times(l.iznos02, c.dol);
        l.iznos1 = times(net(l.iznos02), c.dol);
    }
    l.izn_ddv = l.iznos2 - l.iznos1;

    if (c.dok == u"krcen" || c.dok == u"kckon") {
        // A price change books the difference: from 100 to 120 on 3 pieces gives 60. It must
        // precede izn_ddv3 and the shop values, which are computed from iznos3.
        l.iznos3 = (l.cena3 - l.staracena) * l.kol0;
        if (shop)
            l.iznos3 = whole(l.iznos3);
    }
    l.izn_ddv3 = vatIncluded(l.iznos3, l.ddvpp);
    l.prenddv = c.fl2 == 1 ? scaled(l.iznos1, l.ddvpp, Currency::fromUnits(100)) : zero;
    if (shop) {
        l.cena_m1 = l.cena3;
        l.dolguva_m1 = times(l.iznos3, std::abs(c.dol));
        l.pobaruva_m1 = times(l.iznos3, std::abs(c.pob));
    }
    if (oneOf(c.magVid, {u"M", u"K", u"O"})) {
        l.cena_m1 = l.cena1;
        l.dolguva_m1 = times(l.iznos1, std::abs(c.dol));
        l.pobaruva_m1 = times(l.iznos1, std::abs(c.pob));
    }
    // Has to stay after izn_ddv, which was taken from iznos2 before it is cleared here.
    if (prp)
        l.iznos2 = zero;
}

int mismatchCount(const PriceLine& l, const PriceContext& c)
{
    const Currency zero;
    if ((c.dok != u"prd" && c.dok != u"povd") || l.kol0 == zero)
        return 0;
    qint64 sum = abs(l.iznos02 - l.kol0 * l.cena02).roundToUnits()
        + abs(netOfGross(l.iznos02, l, c) - l.iznos01).roundToUnits();
    // Above 100000 the amount differences count a tenth, so 40 becomes 4. The price difference is
    // added afterwards and always counts in full.
    if (abs(l.iznos02).roundToUnits() > 100000)
        sum = (Currency::fromUnits(sum) / Currency::fromUnits(10)).roundToUnits();
    sum += abs(netOfGross(l.cena02, l, c) - l.cena01).roundToUnits();
    return int(sum);
}

} // namespace kovra::goods
