/*
 * Computes what an issue line stores and shows, and checks its quantity and amounts. saveIssueLine
 * fills the stored columns from the entered prices, the stock functions judge a quantity against
 * what is free, issueLineShown composes the printed texts and weights, and priceMismatch measures
 * how far a line's amounts disagree. convertsOnSave divides the kinds into those converted by the
 * exchange rate and the rest, and both saving and showing follow that division.
 */
#include "sales/issuelines.h"

#include "core/formats.h"
#include "core/text.h"
#include "goods/items/pricechain.h"

namespace kovra::sales {

using core::Currency;

namespace {

const Currency kTolerance = Currency::fromRaw(10);   // 0.001

// The letters are alternatives, not a prefix: "MKO" accepts a code beginning with M, K or O. An
// empty code matches none.
bool startsWithAny(const QString& code, const char* letters)
{
    if (code.isEmpty())
        return false;
    for (const char* c = letters; *c; ++c)
        if (code[0] == QLatin1Char(*c))
            return true;
    return false;
}

Currency absolute(Currency v)
{
    return v < Currency() ? -v : v;
}

} // namespace

bool convertsOnSave(const QString& dok)
{
    return dok == u"izvoz" || dok == u"trsp2" || dok == u"crdnt" || dok == u"dbtnt";
}

void saveIssueLine(IssueLine& l, const IssueSaveContext& c)
{
    const Currency zero;
    const Currency hundred = Currency::fromUnits(100);
    const QString& dok = c.price.dok;
    IssuePrices& p = l.p;
    // The movement comes first because the stock values below multiply these quantities by the
    // prices.
    const goods::LineMovement moved = goods::lineMovement(c.kind, c.mag2, p.kol0, zero, zero);
    l.kol_vl = moved.kol_vl;
    l.kol_iz = moved.kol_iz;
    l.kol_vl2 = moved.kol_vl2;
    l.kol_iz2 = moved.kol_iz2;
    // Call this only once cena_m1 and cena_m2 are settled. With outgoingValue false, pobaruva_m1
    // keeps the value it came with.
    auto values = [&](bool outgoingValue) {
        l.dolguva_m1 = l.kol_vl * l.cena_m1;
        if (outgoingValue)
            l.pobaruva_m1 = l.kol_iz * l.cena_m1;
        l.dolguva_m2 = l.kol_vl2 * l.cena_m2;
        l.pobaruva_m2 = l.kol_iz2 * l.cena_m2;
    };
    // What a line discount leaves of a price together with the document's.
    auto kept = [&](Currency linePercent) {
        // The discounts follow one another and are not added: 10 % and 5 % leave 0.9 x 0.95 =
        // 0.855 of the price.
        return PriceFactor::minus(linePercent) * PriceFactor::minus(c.price.grabat);
    };

    if (convertsOnSave(dok)) {
        l.cena1 = c.kurs * p.cena01;
        l.iznos1 = c.kurs * p.iznos01;
        PriceFactor U;
        if (c.price.grabat + p.rabatp2 != zero)
            U = kept(p.rabatp2);
        // A difference below one whole unit counts as none: 249.40 against 250.00 becomes 250.00,
        // while 249.00 stays.
        if (absolute(p.iznos02 - p.iznos01) < Currency::fromUnits(1))
            p.iznos02 = p.iznos01;
        l.cena2 = U.times(l.cena1);
        l.iznos2 = U.times(l.iznos1);
        // Under group -2 the warehouse price is the line's own converted price, so it has to be
        // set before the values are computed.
        if (c.magCgrupa == -2)
            l.cena_m1 = l.cena1;
        values(true);
        l.izn_ddv = zero;
        l.prenddv = zero;
        // in denars, converted once: the amount before the discount less the one after it
        l.izn_rab = l.iznos1 - l.iznos2;
    } else {
        // V carries the VAT, and into() takes it out: at 18 % a cena02 of 118 gives 100.
        const PriceFactor V = issueFactors(p, c.price).V;
        if (!l.usluga && c.magCgrupa == -2)
            l.cena_m1 = V.into(p.cena02);
        // This follows the step above so that a transfer passes on the cena_m1 just set. In cases
        // not named here cena_m2 stays as it was.
        if (startsWithAny(c.mag2, "MKO") && dok != u"pprm2")
            l.cena_m2 = l.cena_m1;
        else if (startsWithAny(c.mag2, "P") && dok == u"isMP")
            l.cena_m2 = p.cena02;
        values(dok != u"fini");
        // The amount is rebuilt from the outgoing stock value, so it must come after values() and
        // before iznos2 is taken from it.
        if (dok == u"rshd")
            p.iznos02 = V.times(l.pobaruva_m1);
        const Currency pob = Currency::fromUnits(c.kind.pob);
        // Without a second warehouse, or with a K one, the amounts come from the line's selling
        // prices; otherwise they come from the stock values. The factor pob applies to the
        // amounts, not to the prices.
        if (c.mag2.trimmed().isEmpty() || startsWithAny(c.mag2, "K")) {
            l.iznos2 = p.iznos02 * pob;
            l.cena2 = p.cena02;
            l.iznos1 = V.into(l.iznos2);
            l.cena1 = V.into(p.cena02);
            if (dok == u"DP") {
                l.iznos3 = p.iznos02;
                l.cena3 = p.cena02;
            }
            // Here V is taken out before pob is applied, the reverse of the order above, so the
            // rounding falls on the unmultiplied amount.
            if (dok == u"fnod" || dok == u"fnzdi") {
                l.iznos2 = p.iznos02 * pob;
                l.iznos1 = V.into(p.iznos02) * pob;
            }
        } else {
            if (dok == u"pprm2") {
                l.iznos2 = l.dolguva_m1;
                l.cena2 = l.cena_m1;
            } else {
                l.iznos2 = l.dolguva_m2 + l.pobaruva_m2;
                l.cena2 = l.cena_m2;
            }
            l.iznos1 = V.into(l.iznos2);
            l.cena1 = V.into(l.cena2);
        }
        // Taking the VAT as a difference makes iznos1 and izn_ddv add up to iznos2 exactly.
        l.izn_ddv = l.iznos2 - l.iznos1;
        if (dok == u"DP") {
            // iznos3 / V x (V - 1) in whole denars, one rounding of the exact
            // value: scaled by a further 10,000 its four decimals are the units.
            const Currency vat = c.price.vatFree ? zero : p.ddvp;
            const Currency units =
                goods::scaled(l.iznos3, vat, (hundred + vat) * Currency::fromUnits(Currency::Scale));
            // An iznos3 of 118 at 18 % gives 118 x 18 / 1,180,000 = 0.0018, whose raw value 18 is
            // the VAT in whole denars. It then replaces the difference computed above.
            l.izn_ddv3 = Currency::fromUnits(units.raw());
            l.izn_ddv = l.izn_ddv3;
        }
        l.prenddv = c.reverseCharge ? goods::scaled(l.iznos1, p.ddvp, hundred) : zero;
        // An item discount is measured from the list price, otherwise from iznos01. For 2 pieces
        // at 100 with 10 % and a document discount of 5 %, 171 of 200 remains and the discount is
        // 29.
        if (p.rabatp > zero) {
            const Currency list = p.kol0 * p.cena0;
            l.izn_rab = list - kept(p.rabatp).times(list);
        } else {
            l.izn_rab = p.iznos01 - kept(p.rabatp2).times(p.iznos01);
        }
    }
    if (dok == u"isMP")
        l.izn_ddv2 = c.ddvplt && !c.price.vatFree ? goods::scaled(l.pobaruva_m1, p.ddvp, hundred) : zero;
}

QString quantityText(Currency v)
{
    return core::formatFloat(QString(), v);
}

Currency freeStock(std::optional<Currency> kolicina, Currency reserved, Currency ownReserved, bool rezerv)
{
    // Stock that is missing, zero or negative counts as 0.001. Only what others have reserved is
    // deducted: stock 10, reserved 6 of which 2 are the line's own, leaves 6. Larger reservations
    // can make the result negative.
    const Currency zero;
    Currency a = kolicina.value_or(zero);
    if (a < kTolerance)
        a = kTolerance;
    if (!rezerv)
        return a;
    Currency r = std::max(reserved, zero) - ownReserved;
    return a - std::max(r, zero);
}

Currency lotBalance(std::optional<Currency> kol)
{
    // A lot without a balance gives 0.001, while one that is used up or overdrawn gives 0.01.
    const Currency small = Currency::fromRaw(100);   // 0.01
    if (!kol)
        return kTolerance;
    return *kol <= small ? small : *kol;
}

StockVerdict stockVerdict(Currency kol0, Currency available, const QString& itemno, const QString& lot, bool automatic)
{
    StockVerdict v;
    // The tolerance lets 5.001 pass against 5, but not 5.002.
    if (kol0 <= available + kTolerance)
        return v;
    v.shortfall = true;
    const QString a = quantityText(available);
    v.status = QStringLiteral("На залиха ") + a;
    if (!automatic) {
        if (lot.isEmpty())
            v.message = available <= kTolerance ? QStringLiteral("Немате количина на залиха за ") + itemno
                                                : QStringLiteral("На залиха има само ") + a + QStringLiteral(" од шифра ") + itemno;
        else
            v.message = available <= kTolerance ? QStringLiteral("Немате колчина на залиха")
                                                : QStringLiteral("На залиха има само ") + a + QStringLiteral(" од шифра ")
                                                      + itemno + QStringLiteral(" за лот ") + lot;
    }
    // Automatic entry gets no message and cuts the quantity to what is available, never below 0;
    // entry by hand gets the message and a cut of 0.
    v.cut = automatic ? std::max(available, Currency()) : Currency();
    return v;
}

IssueLineShown issueLineShown(const IssueLineTexts& t, Currency kol0, const QString& dok)
{
    IssueLineShown s;
    s.em2 = t.em;
    if (!convertsOnSave(dok)) {
        s.opis2 = t.lot.isEmpty() ? (t.opis_item + u' ' + t.opis).trimmed()
                                  : (t.opis_item + u' ' + t.opis + QStringLiteral("  [") + t.lot + u']').trimmed();
    } else {
        // Latin documents: inner blanks stay, only the ends are trimmed
        const QString name = t.descr_item.isEmpty() ? core::mb_en(t.opis_item) : t.descr_item;
        s.opis2 = (name + u' ' + t.opis + u' ' + t.lot).trimmed();
        s.em2 = t.unt.isEmpty() ? core::mb_en(t.em) : t.unt;
    }
    // This needs em2 already chosen for the document's language. Four boxes of 12 read as 4 x 12 =
    // 48, with the units between; the total is the line's kol0, not the product.
    if (t.packages && !t.packunit.isEmpty() && t.pack_kol * t.pack_num != Currency())
        s.opis2 += QStringLiteral("\r\n     [ ") + quantityText(t.pack_num) + u' ' + t.packunit + QStringLiteral(" x ")
                   + quantityText(t.pack_kol) + QStringLiteral(" = ") + quantityText(kol0) + u' ' + s.em2
                   + QStringLiteral(" ]");
    const Currency zero;
    // Volume per piece is divided by 1000: 2.5 for 40 pieces gives 0.1.
    s.m3 = goods::scaled(t.dm3, kol0, Currency::fromUnits(1000));
    s.t3 = t.tezina * kol0;
    s.tb3 = t.bruto > zero ? t.bruto * kol0 : s.t3;
    // When the volume comes out as 0, each piece counts as 0.001; when the weight does, each piece
    // counts as 1.
    if (s.m3 == zero)
        s.m3 = kol0 * Currency::fromRaw(10);
    if (s.t3 == zero)
        s.t3 = kol0;
    return s;
}

int issueMismatch(const IssuePrices& l, const IssuePriceContext& c)
{
    if (c.dok != u"isk" && c.dok != u"povK")
        return 0;
    return priceMismatch(l, c);
}

int priceMismatch(const IssuePrices& l, const IssuePriceContext& c)
{
    const Currency zero;
    // The checks below divide by the quantity.
    if (l.kol0 == zero)
        return 0;
    IssueFactors f = issueFactors(l, c);
    // A full discount makes G zero, and VG.into would divide by it, so the discount is left out of
    // the comparison.
    if (c.grabat == Currency::fromUnits(100) || f.G.isZero())
        f.G = PriceFactor();
    const PriceFactor VG = f.V * f.G;
    auto units = [](Currency v) { return absolute(v).roundToUnits(); };
    // Each of the three differences is rounded to whole units on its own, so small fractions do
    // not add up to a mismatch.
    qint64 sum = units(l.iznos01 - VG.into(l.iznos02)) + units(l.cena02 - l.iznos02 / l.kol0)
                 + units(l.cena01 - l.iznos01 / l.kol0);
    const qint64 whole = absolute(l.iznos02).raw() / Currency::Scale;
    // Above 100,000 a tenth of the sum counts: 4 becomes 0.4 and rounds to 0, 12 becomes 1.2 and
    // rounds to 1.
    if (whole > 100000)
        sum = Currency::fromRaw(sum * Currency::Scale / 10).roundToUnits();
    return int(sum);
}

} // namespace kovra::sales
