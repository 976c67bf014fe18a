/*
 * Fills a receipt's parallel arrays slot by slot and turns amounts and item texts into the forms
 * the receivers take. The amount formatters are layered, srv on sr and sr on amountText, so a
 * change to amountText reaches all three.
 */
#include "devices/fisk_stavki.h"

#include "core/codepage.h"

namespace kovra::devices {

bool FiskStavki::append(const QString& text, const QString& secondText, qint32 taxCode, core::Currency quantity,
                        core::Currency unitPrice, core::Currency discountPercent)
{
    // Tested before last moves, so a full receipt (last = 200) stays as it was.
    if (last + 1 >= kSlots)
        return false;
    ++last;
    texts[last] = text;
    second[last] = secondText;
    tax[last] = taxCode;
    qty[last] = quantity;
    price[last] = unitPrice;
    discount[last] = discountPercent;
    return true;
}

QString amountText(core::Currency amount, QChar decimalPoint)
{
    QString t = amount.toString(4);
    while (t.endsWith(u'0'))
        t.chop(1);
    if (t.endsWith(u'.'))
        t.chop(1);
    if (t == QStringLiteral("-0"))
        t = QStringLiteral("0");
    t.replace(u'.', decimalPoint);
    return t;
}

QString sr(core::Currency amount, QChar decimalPoint)
{
    return amountText(amount, decimalPoint).replace(u',', u'.');
}

QString srv(core::Currency amount, QChar decimalPoint)
{
    QString t = sr(amount, decimalPoint);
    // sr has already turned a decimal comma into a point, so "4,5" is not padded.
    if (!t.contains(u'.'))
        t += QStringLiteral(".00");
    return t;
}

QString ansi(const QString& text)
{
    return core::fromCodepage(core::toCodepage(text, core::Codepage::Cp1251, true), core::Codepage::Cp1251, true);
}

} // namespace kovra::devices
