/*
 * One table pairs dataset column names with IssuePrices members, and both reading and writing walk
 * it, so a price column added there travels in both directions.
 */
#include "sales/pricefields.h"

#include "data/fields.h"

namespace kovra::sales {

namespace {

struct PriceSlot {
    const char* name;
    core::Currency IssuePrices::*member;
};

// In the order the chain writes them back.
const PriceSlot kPriceSlots[] = {
    {"kol0", &IssuePrices::kol0},       {"cena0", &IssuePrices::cena0},     {"rabatp", &IssuePrices::rabatp},
    {"cena01", &IssuePrices::cena01},   {"iznos01", &IssuePrices::iznos01}, {"rabatp2", &IssuePrices::rabatp2},
    {"ddvp", &IssuePrices::ddvp},       {"cena02", &IssuePrices::cena02},   {"iznos02", &IssuePrices::iznos02},
};

} // namespace

IssuePrices readLinePrices(const data::Dataset& ds)
{
    IssuePrices p;
    for (const PriceSlot& s : kPriceSlots)
        p.*s.member = data::F(ds, s.name)->asCurrency();
    return p;
}

void writeLinePrices(data::Dataset& ds, const IssuePrices& p)
{
    for (const PriceSlot& s : kPriceSlots)
        data::putChanged(ds, s.name, p.*s.member);
}

core::Currency groupPrice(const data::Dataset& item, const QString& group)
{
    // The group is taken untrimmed: "3" reads cena3, while "12", " 3" or an empty string returns a
    // default amount before a column name is built.
    if (group.size() != 1 || group[0] < u'0' || group[0] > u'5')
        return {};
    return data::amount(item, QStringLiteral("cena%1").arg(group).toLatin1().constData());
}

} // namespace kovra::sales
