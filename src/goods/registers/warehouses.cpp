/*
 * Derives a warehouse's defaults from the first letter of its code. The price basis takes that
 * letter directly, while the display flags and the starting kinds take the whole code and cut the
 * letter through warehouseKind.
 */
#include "goods/registers/warehouses.h"

namespace kovra::goods {

QString warehouseKind(const QString& mag)
{
    // An empty code gives an empty letter, which matches no rule and so ends in each function's
    // fallback.
    return mag.left(1);
}

PriceBasis priceBasisFor(const QString& kindLetter)
{
    if (kindLetter == u"M")
        return {0, -1};
    return {1, 1};
}

QString vratipravilo(const QString& mag, const QString& dok)
{
    struct Rule {
        const char* letter;
        QStringList kinds;
        const char* flags;
    };
    static const Rule rules[] = {
        {"M", {"prd"}, "111100000"},
        {"M", {"prp", "pri", "popis", "uvoz", "otkb"}, "100000000"},
        {"M", {"povd"}, "101100000"},
        {"M", {"isk", "fnzdi", "rshd"}, "010100000"},
        {"P", {"prd"}, "111110000"},
        {"P", {"prp"}, "100010000"},
        {"P", {"pri", "popis"}, "000010000"},
        {"P", {"povd"}, "101110000"},
        {"P", {"krcen", "kckon"}, "000011000"},
    };
    const QString letter = warehouseKind(mag);
    // Letter and kind must both match exactly, case included: "P01" with "prp" gives "100010000",
    // while "M01" with "krcen" finds no rule and gets nine zeros.
    for (const Rule& r : rules)
        if (letter == QLatin1String(r.letter) && r.kinds.contains(dok))
            return QLatin1String(r.flags);
    return QStringLiteral("000000000");
}

QStringList recommendedKinds(const QString& mag)
{
    const QString letter = warehouseKind(mag);
    if (letter == u"M")
        return {QStringLiteral("prd"), QStringLiteral("pri"), QStringLiteral("isk")};
    if (letter == u"P")
        return {QStringLiteral("prd"), QStringLiteral("DP"), QStringLiteral("krcen")};
    if (letter == u"S")
        return {QStringLiteral("spr1"), QStringLiteral("sis1"), QStringLiteral("spr2"), QStringLiteral("sis2")};
    return {};
}

} // namespace kovra::goods
