/*
 * Sorts bill lines, document lines and balancing amounts into a regular and a void receipt, and
 * settles the payment split, the port and the cash limit that go with them. The three builders
 * share one pattern: the sign of the amount picks the list, the device helpers give the codes for
 * the kind, and the line is appended with a positive quantity, because the list itself carries the
 * sign. Results are returned by value and no bill data is kept between calls.
 */
#include "retail/fiscal.h"

#include "devices/kinds.h"

#include <QRegularExpression>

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
    // The price after the line discount decides, and exactly 2 is not small: 2.10 less 10 % is
    // 1.89, so the line prints as 2.10 with discount 10.
    if (abs(l.staracena * (kHundred - l.rabatp) / kHundred) < Currency::fromUnits(2))
        return Priced{l.staracena.roundTo(2), l.rabatp};
    return std::nullopt;
}

} // namespace

Currency combinedDiscount(Currency rabatp, Currency grabat)
{
    // Discounts that cancel out count as none: -5 and 5 give 0 here, where the formula below would
    // give 0.25.
    if (rabatp + grabat <= Currency())
        return {};
    // The bill discount applies to what the line discount leaves, so 10 and 20 give 100 - 90 x 80
    // / 100 = 28, not 30.
    return (kHundred - (kHundred - rabatp) * (kHundred - grabat) / kHundred).roundTo(2);
}

Receipts build(const QString& kind, const std::vector<BillLine>& lines, Currency grabat, bool outsideVat,
               bool billDiscount)
{
    Receipts r;
    for (const BillLine& l : lines) {
        // A void line is taken even without code or name; a positive line lacking either is
        // skipped, as is a zero amount.
        const bool regular = l.iznos3 > Currency() && !l.itemno.trimmed().isEmpty() && !l.opis_item.trimmed().isEmpty();
        const bool isVoid = l.iznos3 < Currency();
        if (!regular && !isVoid)
            continue;
        const Currency d = combinedDiscount(l.rabatp, grabat);
        const QString text = devices::ansi(l.opis_item.trimmed().left(22));
        const qint32 tax = devices::taxCode(kind, l.ddvt, l.mk, outsideVat);
        const QString second = devices::secondText(kind, l.mk);
        // The default is the discounted price with no discount shown. The small-price rule comes
        // first and also covers void lines; the combined discount with the old price is for
        // regular lines.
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
    // A card part above the total leaves no cash: total 500 and card 600 give cash 0 and card 600.
    const Currency cash = vkupno2 - platviza;
    return {Currency::fromUnits((cash < Currency() ? Currency() : cash).roundToUnits()),
            Currency::fromUnits(platviza.roundToUnits())};
}

int port(int compPort, const QString& operatorPort)
{
    int p = compPort == 0 ? 1 : compPort;
    bool ok = false;
    // Text such as "COM3", an empty text or 0 keeps the workstation's port; " 3 " gives 3.
    const int own = operatorPort.trimmed().toInt(&ok);
    if (ok && own > 0)
        p = own;
    return p;
}

bool stop_fiskalna(qint64 amount)
{
    // Exactly 61500 still passes; 61501 is the first amount stopped.
    return amount > 61500;
}

Receipts buildCashInvoice(const QString& kind, const std::vector<DocumentLine>& lines, int pob, bool outsideVat)
{
    Receipts r;
    const bool familyD = devices::family(kind) == u'D';
    for (const DocumentLine& l : lines) {
        // With pob = -1 a line of 50 becomes -50 and goes to the void receipt.
        const Currency signedAmount = l.iznos02 * Currency::fromUnits(pob);
        if (signedAmount == Currency())
            continue;
        const QString text = devices::ansi((l.opis_item + u' ' + l.opis).trimmed().left(22));
        const qint32 tax = devices::taxCode(kind, l.ddvt, l.mk, familyD ? false : outsideVat);
        const QString second = devices::secondText(kind, l.mk);
        const Currency price = abs(l.cena02).roundTo(2);
        if (signedAmount > Currency()) {
            ++r.regularLines;
            r.regular.append(text, second, tax, abs(l.kol0), price, Currency());
        } else {
            ++r.voidLines;
            r.storno.append(text, second, tax, abs(l.kol0), price, Currency());
        }
    }
    return r;
}

qint32 balancingTaxCode(const QString& kind, int rate, bool outsideVat)
{
    // The arguments come in the order 0, 5, 18, 10, not ascending, and an unlisted rate falls back
    // to the code for 0.
    auto pick = [rate](qint32 r0, qint32 r5, qint32 r18, qint32 r10) {
        switch (rate) {
        case 5:
            return r5;
        case 18:
            return r18;
        case 10:
            return r10;
        default:
            return r0;
        }
    };
    if (kind == u"SY55")
        return pick(outsideVat ? 4 : 3, 2, 1, 3);
    if (kind == u"VD" || kind == u"VS")
        return pick(86, 66, 65, 67);
    if (devices::family(kind) == u'D')
        return pick(67, 66, 65, 67);
    return pick(195, 193, 192, 194);
}

Receipts buildBalancing(const QString& kind, const Balancing& amounts, bool outsideVat)
{
    Receipts r;
    const QString second = kind == u"VD" || kind == u"VS" || kind == u"SY55" ? QStringLiteral("0") : QString();
    const std::pair<int, qint64> rates[] = {
        {0, amounts.rate0}, {5, amounts.rate5}, {18, amounts.rate18}, {10, amounts.rate10}};
    // Each amount becomes one line of quantity 1 with the amount as price: 300 at 5 % and -200 at
    // 18 % give one regular line of 300 and one void line of 200.
    for (const auto& [rate, amount] : rates) {
        if (amount <= 0)
            continue;
        ++r.regularLines;
        r.regular.append(QStringLiteral("ПРОМЕТ %1%").arg(rate), second, balancingTaxCode(kind, rate, outsideVat),
                         Currency::fromUnits(1), Currency::fromUnits(amount), Currency());
    }
    for (const auto& [rate, amount] : rates) {
        if (amount >= 0)
            continue;
        ++r.voidLines;
        r.storno.append(QStringLiteral("СТОРНО %1%").arg(rate), second, balancingTaxCode(kind, rate, outsideVat),
                        Currency::fromUnits(1), Currency::fromUnits(-amount), Currency());
    }
    return r;
}

std::optional<qint64> wholeNumber(const QString& text)
{
    // Twelve digits at most keep toLongLong from overflowing; "12.50" is refused.
    static const QRegularExpression whole(QStringLiteral("^[+-]?[0-9]{1,12}$"));
    const QString t = text.trimmed();
    if (!whole.match(t).hasMatch())
        return std::nullopt;
    return t.toLongLong();
}

} // namespace kovra::retail::fiscal
