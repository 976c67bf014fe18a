// DM1's stock-list scratch table Mvlezizlez: one row per listed item (or
// item and lot, serial number or position) that the stock reviews, the
// tender balance and the other per-item lists fill after emptying it, and
// that layouts and spreadsheets read.

#include "data/fields.h"
#include "goods/dm1_goods.h"

#include <utility>

namespace kovra::goods {

using core::Currency;
using data::Dataset;
using data::F;
using data::FieldType;

// Defines the fields, then the handlers, and creates the table last, so that the table is built
// with the whole layout and its handlers are already in place.
void Dm1Goods::setUpStockList()
{
    Mvlezizlez.setObjectName(QStringLiteral("Mvlezizlez"));
    const std::pair<const char*, int> leading[] = {
        {"grp", 5}, {"grupa_opis", 45}, {"itemno", 20}, {"opis_item", 120}, {"em", 5}, {"brend", 8}};
    for (const auto& [name, size] : leading)
        Mvlezizlez.addFieldDef(QLatin1String(name), FieldType::String, size);
    for (const char* name : {"kvlez", "kizlez", "ksaldo", "dolguva", "pobaruva", "saldo", "cena", "procent"})
        Mvlezizlez.addFieldDef(QLatin1String(name), FieldType::Currency);
    for (const char* name : {"poz1", "poz2"})
        Mvlezizlez.addFieldDef(QLatin1String(name), FieldType::String, 15);
    Mvlezizlez.addFieldDef(QStringLiteral("sbroj"), FieldType::String, 30);
    for (const char* name : {"sbk", "sbv", "sbi", "zbr", "klasa"})
        Mvlezizlez.addFieldDef(QLatin1String(name), FieldType::Integer);
    Mvlezizlez.addFieldDef(QStringLiteral("lot"), FieldType::String, 20);
    Mvlezizlez.addFieldDef(QStringLiteral("ec"), FieldType::String, 12);
    Mvlezizlez.addFieldDef(QStringLiteral("ddvt"), FieldType::Integer);
    Mvlezizlez.addFieldDef(QStringLiteral("data"), FieldType::Date);
    Mvlezizlez.addFieldDef(QStringLiteral("tezina"), FieldType::Currency);
    // Gives isize1 to isize16; the fourth holds 20 characters, the others 10.
    for (int i = 1; i <= 16; ++i)
        Mvlezizlez.addFieldDef(QStringLiteral("isize%1").arg(i), FieldType::String, i == 4 ? 20 : 10);
    for (const char* name : {"kvlez0", "kdolguva0", "kol1", "kol2", "kol3", "cena0", "cena2"})
        Mvlezizlez.addFieldDef(QLatin1String(name), FieldType::Currency);
    // Weights of the quantities, each to four decimals.
    Mvlezizlez.addCalculatedField(QStringLiteral("tvlez"), FieldType::Currency);
    Mvlezizlez.addCalculatedField(QStringLiteral("tizlez"), FieldType::Currency);
    // With kvlez 3, kvlez0 2, kizlez 4 and tezina 0.5, tvlez becomes 2.5 and tizlez 2. Being
    // calculated, neither is filled by the code that fills the rows.
    Mvlezizlez.onCalcFields = [](Dataset& ds) {
        const Currency tezina = F(ds, "tezina")->asCurrency();
        F(ds, "tvlez")->setAsCurrency((F(ds, "kvlez")->asCurrency() + F(ds, "kvlez0")->asCurrency()) * tezina);
        F(ds, "tizlez")->setAsCurrency(F(ds, "kizlez")->asCurrency() * tezina);
    };
    // The totals start at zero, so filling code can add to them without testing for null first. A
    // weight of 1 makes the weight columns equal the quantities until a real one is set: kvlez 5
    // gives tvlez 5.
    Mvlezizlez.onNewRecord = [](Dataset& ds) {
        for (const char* name : {"kvlez", "kizlez", "ksaldo", "dolguva", "pobaruva", "saldo", "kol1", "kol2", "kol3"})
            F(ds, name)->setAsCurrency(Currency());
        F(ds, "tezina")->setAsCurrency(Currency::fromUnits(1));
    };
    // These formats affect display alone; the stored amounts keep their decimals. The price shows
    // four places where quantities and totals show two.
    Mvlezizlez.afterOpen = [](Dataset& ds) {
        for (const char* name : {"kvlez", "kizlez", "ksaldo", "dolguva", "pobaruva", "saldo"})
            F(ds, name)->setDisplayFormat(QStringLiteral("#,##0.00"));
        F(ds, "cena")->setDisplayFormat(QStringLiteral("#,##0.0000"));
    };
    Mvlezizlez.createTable();
}

} // namespace kovra::goods
