#pragma once
// The item form's tools over many items: folding one item into another
// across the documents, deleting the unused items, price uplift and copy
// between price groups, the code normalisation, the search-key rebuild, the
// VAT tariff check, the domestic-product rule, the four VAT joker items, the
// items sharing the current item's OEM numbers, the supplier rebuild from
// the receipts, and the three item workbooks.
//
// Every tool walks the items in one order: the product groups of the item
// group by code, and the items of each group by code (those at or above the
// item list's activity). Each item is opened in DM1's current item and every
// change is posted through it, so the item rules and guards hold; a refusal
// stops the run at that item, earlier items keep their change.

#include "data/query.h"
#include "goods/items/items.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace kovra::shell {
class Dm1Clients;
class Dm1Shell;
} // namespace kovra::shell

namespace kovra::goods {

class Dm1Goods;
class Dm1Items;

inline const QString kNoTariffText = QStringLiteral("Nema tarifa");
inline const QString kDoneText = QStringLiteral("Готово");
inline const QString kFoldTargetText = QStringLiteral("Шифрата во која се спојува мора да биде друг постоечки артикал");

class ItemTools {
public:
    ItemTools(data::Connection& conn, shell::Dm1Shell& shell, shell::Dm1Clients& clients, Dm1Goods& goods,
              Dm1Items& items);

    // Where the tools' progress and results go (the item form's status bar).
    std::function<void(const QString&)> status;

    // The item codes in walk order.
    QStringList walkOrder() const;

    enum class Fold { CloseForm, Done, BadTarget, Refused };
    // Folds the current item into the item `target` (its search key): the
    // tenant's document lines and bill-of-materials components move to it,
    // the current item is deleted and its colour/size barcodes the target
    // lacks are added to the target, all in one transaction; then both
    // codes' stock pairs are queued in every client-year whose lines moved.
    Fold fold(const QString& target);
    // Deletes every item without a document line; the number deleted.
    int deleteUnused();
    // cena<to> := cena<from> x (1 + percent / 100) in whole denars.
    bool priceUplift(int from, int to, core::Currency percent);
    // cena<to> := cena<from>.
    bool priceCopy(int from, int to);
    // "*": flags as whole numbers, the code, customs tariff and barcode
    // trimmed.
    bool normalise();
    // "**": every item's search column rebuilt.
    bool rebuildSearchKeys();
    // "!": the first item whose VAT tariff is not one of 0..3, left open;
    // empty when every item has one.
    QString tariffCheck();
    // "531": items whose barcode (or a code of 9 characters or more) starts
    // with 531 are marked domestic; the number marked.
    int domesticRule();
    // "0123%": group "000" and the items "0".."3" for the VAT tariffs 0..3,
    // each made once.
    bool jokerItems();
    // "OEM други": Qoemdrugi on the items sharing an OEM number of the
    // current item (itself included); false when it has none.
    data::Query Qoemdrugi;
    data::DataSource DQoemdrugi{&Qoemdrugi};
    bool otherOemItems();
    // "suppl": a supplier row per partner of the item's receipts (not
    // inventories) that the item lacks, with the newest receipt's price;
    // the number of rows added.
    int supplierRebuild();

    // The workbooks, saved in the temp folder and opened; the path.
    QString exportItemList();
    QString exportBarcodes();
    QString exportForImport();

private:
    // Opens each item in walk order and runs `step`; false from the step
    // stops the walk. False when the walk was stopped.
    bool walk(const std::function<bool()>& step);
    // Edits the current item with `change` and posts it; false when refused.
    bool change(const std::function<void(data::Dataset&)>& change);
    struct ExportRow;
    std::vector<ExportRow> exportRows() const;

    data::Connection& m_conn;
    shell::Dm1Shell& m_shell;
    shell::Dm1Clients& m_clients;
    Dm1Goods& m_goods;
    Dm1Items& m_items;
};

// The price column of a price group 0..5.
QString priceColumnOf(int group);

} // namespace kovra::goods
