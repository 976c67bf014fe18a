#include "retail/fiscal.h"

#include "devices/kinds.h"

namespace kovra::retail::fiscal {

namespace {

const Currency kHundred = Currency::fromUnits(100);

Currency abs(Currency v)
{
    return v < Currency() ? -v : v;
}

struct Priced {
    Currency price;
    Currency discount;
};

// A small discounted price is printed as the old price and the discount.
std::optional<Priced> smallDiscounted(const QString& kind, const BillLine& l)
{
    if (kind == u"SY55" || l.rabatp == Currency())
        return std::nullopt;
    if (abs(l.staracena * (kHundred - l.rabatp) / kHundred) < Currency::fromUnits(2))
        return Priced{l.staracena.roundTo(2), l.rabatp};
    return std::nullopt;
}

} // namespace

Currency combinedDiscount(Currency rabatp, Currency grabat)
{
    if (rabatp + grabat <= Currency())
        return {};
    return (kHundred - (kHundred - rabatp) * (kHundred - grabat) / kHundred).roundTo(2);
}

Receipts build(const QString& kind, const std::vector<BillLine>& lines, Currency grabat, bool outsideVat,
               bool billDiscount)
{
    Receipts r;
    for (const BillLine& l : lines) {
        const bool regular = l.iznos3 > Currency() && !l.itemno.trimmed().isEmpty() && !l.opis_item.trimmed().isEmpty();
        const bool isVoid = l.iznos3 < Currency();
        if (!regular && !isVoid)
            continue;
        const Currency d = combinedDiscount(l.rabatp, grabat);
        const QString text = devices::ansi(l.opis_item.trimmed().left(22));
        const qint32 tax = devices::taxCode(kind, l.ddvt, l.mk, outsideVat);
        const QString second = devices::secondText(kind, l.mk);
        Priced p{l.cena3.roundTo(2), Currency()};
        if (const auto small = smallDiscounted(kind, l))
            p = *small;
        else if (regular && billDiscount && d != Currency())
            p = {l.staracena.roundTo(2), d};
        if (regular) {
            ++r.regularLines;
            r.regular.append(text, second, tax, abs(l.kol0), p.price, p.discount);
        } else {
            ++r.voidLines;
            if (devices::family(kind) == u'S' && outsideVat)
                r.outsideVatVoid = true;
            r.storno.append(text, second, tax, abs(l.kol0), p.price, p.discount);
        }
    }
    return r;
}

Payment payment(Currency vkupno2, Currency platviza)
{
    if (platviza <= Currency())
        return {};
    const Currency cash = vkupno2 - platviza;
    return {Currency::fromUnits((cash < Currency() ? Currency() : cash).roundToUnits()),
            Currency::fromUnits(platviza.roundToUnits())};
}

int port(int compPort, const QString& operatorPort)
{
    int p = compPort == 0 ? 1 : compPort;
    bool ok = false;
    const int own = operatorPort.trimmed().toInt(&ok);
    if (ok && own > 0)
        p = own;
    return p;
}

bool stop_fiskalna(qint64 amount)
{
    return amount > 61500;
}

} // namespace kovra::retail::fiscal
