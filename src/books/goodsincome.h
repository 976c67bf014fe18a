#pragma once
// A unit's turnover and income of one month worked out from the goods
// documents of the warehouse whose code is the unit's code: white retail
// (bills with a fiscal receipt or from a paper pad), wholesale invoices and
// grey retail (the other bills), each row valued against the item's average
// purchase price up to the month's last day.

#include "core/currency.h"

#include <QList>
#include <QString>

namespace kovra::data {
class Dataset;
}

namespace kovra::books {

// One row of a source as the listing shows it.
struct GoodsIncomeRow {
    int source = 0;   // 1 white retail, 2 wholesale, 3 grey retail
    QString itemno;
    core::Currency kizlez;
    core::Currency turnover;   // promet or iznos2
    qint64 prometUnits = 0;    // the turnover in whole denars
    qint64 income = 0;         // whole denars
};

struct GoodsIncome {
    qint64 prometBel = 0, prometSiv = 0, prihodBel = 0, prihodSiv = 0;
    QList<GoodsIncomeRow> rows;   // white retail, wholesale, grey retail
    int greyRows = 0;
};

// The unit cost of an item: the purchase base's rows of the item summed,
// value ÷ quantity when the quantity is above 0, else 0; 0 for an item
// without rows.
core::Currency unitCost(const data::Dataset& purchaseBase, const QString& itemno);

// The four figures from the open sources: purchase base (itemno, kolicina,
// iznos), white retail and grey retail (itemno, ddvp, promet, kizlez),
// wholesale (itemno, ddvp, iznos2, kizlez). Each row's result is rounded to
// whole denars, halves to even, before it is added.
GoodsIncome computeGoodsIncome(const data::Dataset& purchaseBase, const data::Dataset& whiteRetail,
                               const data::Dataset& wholesale, const data::Dataset& greyRetail);

} // namespace kovra::books
