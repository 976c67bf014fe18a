/*
 * Sums the purchase base per item, then walks the three sales sources, turning their rows into
 * whole-denar turnover and income and appending them to one list. White retail and wholesale add
 * into the same pair of totals, while grey retail has its own. A source that is not open adds
 * nothing, and an inactive purchase base leaves unit costs at 0.
 */
#include "books/goodsincome.h"

#include "data/dataset.h"

#include <QHash>

namespace kovra::books {

using core::Currency;

namespace {

int col(const data::Dataset& ds, const char* name) { return ds.fieldByName(QLatin1String(name))->index(); }

// promet ÷ (1 + ddvp/100) − kizlez × cost, with the item's quantity and value
// kept apart so that the quotient is taken once.
Currency rowIncome(Currency amount, Currency ddvp, Currency kizlez, Currency cost, bool withoutVat)
{
    const Currency hundred = Currency::fromUnits(100);
    // Worked example: amount 1180, ddvp 18, kizlez 10 and cost 60 give 1180 × 100 / 118 = 1000,
    // then 1000 − 600 = 400.
    const Currency net = withoutVat ? amount * hundred / (hundred + ddvp) : amount;
    return net - kizlez * cost;
}

} // namespace

namespace {

// Quantity and value of every item of the purchase base.
struct Purchase {
    Currency quantity, value;
    // Two purchases of 10 for 500 and 5 for 400 cost 900 / 15 = 60. A zero or negative quantity
    // gives 0, which also avoids the division by zero.
    Currency cost() const { return quantity > Currency() ? value / quantity : Currency(); }
};

QHash<QString, Purchase> purchases(const data::Dataset& base)
{
    QHash<QString, Purchase> out;
    if (!base.isActive())
        return out;
    const int item = col(base, "itemno");
    const int kol = col(base, "kolicina");
    const int izn = col(base, "iznos");
    for (int r = 0; r < base.rowCount(); ++r) {
        Purchase& p = out[base.valueAt(r, item).toString()];
        p.quantity += base.currencyAt(r, kol);
        p.value += base.currencyAt(r, izn);
    }
    return out;
}

} // namespace

Currency unitCost(const data::Dataset& base, const QString& itemno) { return purchases(base).value(itemno).cost(); }

GoodsIncome computeGoodsIncome(const data::Dataset& base, const data::Dataset& white, const data::Dataset& wholesale,
                               const data::Dataset& grey)
{
    GoodsIncome out;
    const QHash<QString, Purchase> bought = purchases(base);
    auto walk = [&](const data::Dataset& ds, int source, const char* amountField, bool withoutVat, qint64& turnover,
                    qint64& income) {
        if (!ds.isActive())
            return;
        const int item = col(ds, "itemno");
        const int ddvp = col(ds, "ddvp");
        const int amount = col(ds, amountField);
        const int kiz = col(ds, "kizlez");
        for (int r = 0; r < ds.rowCount(); ++r) {
            GoodsIncomeRow row;
            row.source = source;
            row.itemno = ds.valueAt(r, item).toString();
            row.kizlez = ds.currencyAt(r, kiz);
            row.turnover = ds.currencyAt(r, amount);
            row.prometUnits = row.turnover.roundToUnits();
            // Income starts from the unrounded turnover, not from prometUnits, so the row is
            // rounded once. An item without purchases has cost 0, and its whole net turnover
            // becomes income.
            row.income = rowIncome(row.turnover, ds.currencyAt(r, ddvp), row.kizlez, bought.value(row.itemno).cost(),
                                   withoutVat)
                             .roundToUnits();
            turnover += row.prometUnits;
            income += row.income;
            out.rows.append(row);
        }
    };
    walk(white, 1, "promet", true, out.prometBel, out.prihodBel);
    walk(wholesale, 2, "iznos2", true, out.prometBel, out.prihodBel);
    // Grey turnover is taken as it stands, yet the walk still reads ddvp, so this source needs
    // that field too.
    walk(grey, 3, "promet", false, out.prometSiv, out.prihodSiv);
    out.greyRows = grey.isActive() ? grey.rowCount() : 0;
    return out;
}

} // namespace kovra::books
