/*
 * Adapts a routine that fills a table into a function that returns pairs of serial number and
 * quantity, so the count rules need not know the table.
 */
#include "goods/inventory/dm1_count.h"

#include "goods/dm1_goods.h"

namespace kovra::goods {

BookSerials serialBalancesOf(Dm1Goods& goods)
{
    // Holds goods by reference, so the function must not outlive it.
    return [&goods](const QString& itemno, const QString& mag, const QDate& d1, const QDate& d2) {
        std::vector<std::pair<QString, core::Currency>> out;
        // Emptied first, so a call that adds no rows cannot return the previous item's serials.
        goods.Mvi_sb.emptyTable();
        goods.serialBalances(itemno, mag, d1, d2);
        data::MemTable& t = goods.Mvi_sb;
        for (t.first(); !t.eof(); t.next())
            out.emplace_back(t.fieldByName(QStringLiteral("sbroj"))->asString(),
                             t.fieldByName(QStringLiteral("kol"))->asCurrency());
        return out;
    };
}

} // namespace kovra::goods
