#pragma once
// The balance of a tender (a framework contract): per item what the tender
// documents (kind "tend") carrying its number contracted and what the
// deliveries carrying the same number in the header's order number
// (receipts "prd", returns "povd", issues "isk", buyers' returns "povK")
// delivered, over the business year and the one before, with the tender
// price of the partner. DM1 fills its stock-list table from it
// (Dm1Goods::Sredi_tender, goods/tender/dm1_goods_tender.cpp).

#include "core/currency.h"

#include <QString>

#include <functional>
#include <vector>

namespace kovra::data { class Dataset; }

namespace kovra::goods {

struct TenderItem {
    QString itemno, em, opis_item;
    core::Currency kvlez;      // contracted quantity
    core::Currency kizlez;     // delivered quantity, returns with their own sign
    core::Currency dolguva;    // contracted value
    core::Currency pobaruva;   // delivered value
    core::Currency cena;       // the partner's tender price, 0 without one
    core::Currency ksaldo() const { return kvlez - kizlez; }
    core::Currency saldo() const { return dolguva - pobaruva; }
};

// The rows of the balance query (itemno, em, opis_item, kolvlez, koliz,
// dolguva, pobaruva; an item's rows following one another) summed per item,
// in their order; `price` gives an item's tender price. An item with
// nothing contracted and nothing delivered is left out.
std::vector<TenderItem> tenderBalance(const data::Dataset& source,
                                      const std::function<core::Currency(const QString&)>& price);

} // namespace kovra::goods
