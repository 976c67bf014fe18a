#pragma once
// The printed forms of the current issue (layouts in reports/sales/): the
// document ("Печати документ"), the receipt sheet of a delivery into a shop
// ("ПЛТ"), the dispatch note by colours and sizes ("и2") and the picking
// order by storage positions.

#include "goods/receipt/incoming_print.h"
#include "report/prepared.h"

#include <functional>

#include <QString>

namespace kovra::goods { class Dm1Goods; }
namespace kovra::report { class Report; }

namespace kovra::sales {

class IssuePrints {
public:
    using Translators = goods::ReceiptPrints::Translators;

    // The issue is the goods part's current one (Qizlez1, Qizlez2);
    // `klient` the client's name the forms print.
    IssuePrints(goods::Dm1Goods& goods, QString klient, Translators translators = {});

    // The document's layout: into a receiving warehouse `frxRQizlez2b` for
    // a shop's return into a warehouse (`pprm2`), else `frxRQizlez2a`;
    // without one `frxRQizlez2` (with the buyer).
    static QString documentLayout(const QString& dok, const QString& mag2);
    report::PreparedReport document();

    // The receipt sheet's print record and layout: "ПРИЕМЕН ЛИСТ ВО
    // ТРГОВИЈА НА МАЛО" with the sheet number, for a shop's return
    // (`povPM`, `pprm2`) "Повратница Продавница во Магацин" with the
    // printed document number; `frxRQplt3` for `pprm2`, else `frxRQplt2`.
    struct ReceiptSheet {
        QString layout;
        QString opis4;
        QString opis2;
    };
    static ReceiptSheet receiptSheetRecord(const QString& dok, qint64 nplt, const QString& cbroj);
    // The bulk print of receipt sheets ("ПЛТ М->P") picks the other way round:
    // `frxRQplt2` for `pprm2`, else `frxRQplt3`.
    static QString bulkReceiptSheetLayout(const QString& dok);
    // On the record's layout, or on `layout` when one is given.
    report::PreparedReport receiptSheet(const QString& layout = {});

    // "и2": the lines, each under the sizes of its item's size group
    // (Mcs3), with their colour rows.
    report::PreparedReport colourSizes();

    // "Печати налог за излез" (frxRQizlez2p): the issue's lines as
    // "izlez2poz" with their items' name, unit, VAT tariff, measure, weight,
    // description and service flag, in the order of their storage positions
    // (poz1, poz2), for picking the goods off the shelves.
    report::PreparedReport pickingOrder();

private:
    // A warehouse's name, in the issue's client.
    QString warehouseName(const QString& mag);
    report::PreparedReport prepare(const QString& name, const std::function<void(report::Report&)>& bind);

    goods::Dm1Goods& m_goods;
    QString m_klient;
    Translators m_translators;
};

} // namespace kovra::sales
