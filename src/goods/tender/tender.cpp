/*
 * Folds the rows of the balance query into one TenderItem per item in a single pass, closing an
 * item when the code changes and asking for its price only then.
 */
#include "goods/tender/tender.h"

#include "data/dataset.h"
#include "data/fields.h"

#include <optional>

namespace kovra::goods {

using core::Currency;

std::vector<TenderItem> tenderBalance(const data::Dataset& source,
                                      const std::function<Currency(const QString&)>& price)
{
    std::vector<TenderItem> out;
    if (!source.isActive())
        return out;
    const int itemno = data::F(source, "itemno")->index();
    const int em = data::F(source, "em")->index();
    const int opis = data::F(source, "opis_item")->index();
    const int kolvlez = data::F(source, "kolvlez")->index();
    const int koliz = data::F(source, "koliz")->index();
    const int dolguva = data::F(source, "dolguva")->index();
    const int pobaruva = data::F(source, "pobaruva")->index();
    // Only the quantities decide: 5 contracted and 5 delivered is kept with a rest of 0, while an
    // item with both at 0 is dropped whatever its values. The reset lets the next row start a new
    // item.
    auto keep = [&](std::optional<TenderItem>& item) {
        if (item && (item->kvlez != Currency() || item->kizlez != Currency())) {
            item->cena = price(item->itemno);
            out.push_back(*item);
        }
        item.reset();
    };
    std::optional<TenderItem> item;
    for (int r = 0; r < source.rowCount(); ++r) {
        // For codes A, A, B the second A is added to the first and B closes it. An A after B would
        // open a second entry.
        const QString code = source.valueAt(r, itemno).toString();
        if (item && item->itemno != code)
            keep(item);
        if (!item) {
            item.emplace();
            item->itemno = code;
            item->em = source.valueAt(r, em).toString();
            item->opis_item = source.valueAt(r, opis).toString();
        }
        item->kvlez += source.currencyAt(r, kolvlez);
        item->kizlez += source.currencyAt(r, koliz);
        item->dolguva += source.currencyAt(r, dolguva);
        item->pobaruva += source.currencyAt(r, pobaruva);
    }
    // No change of code follows the last item, so it is closed here; without rows there is nothing
    // to close.
    keep(item);
    return out;
}

} // namespace kovra::goods
