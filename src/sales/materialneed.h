#pragma once
// The material a work order's products need by their bills of materials,
// and what of it is missing from the raw-material warehouse: the calculated
// fields of Dm1Sales::Qproizv1 (kol5) and Qproizv5 (zaliha, nedostasuva).

#include "core/currency.h"

#include <QDate>
#include <QString>

namespace kovra::data { class Connection; }

namespace kovra::sales {

// kol2 x kol0 x (1 + rezerva / 100) / kol1: `kol0` products made in
// batches of `kol1` that take `kol2` of the material a batch, with an
// allowance of `rezerva` percent. With `cel` (whole units) a fraction of
// 0.05 or more counts as a whole unit and a smaller one is dropped. 0 for
// a batch of 0.
core::Currency materialNeeded(core::Currency kol0, core::Currency kol1, core::Currency kol2, core::Currency rezerva,
                              bool cel);

// What a need leaves missing: the stock, counted as 0 when below 0, and
// the need above it; both 0 when the stock is not to be counted.
struct MissingMaterial {
    core::Currency zaliha;
    core::Currency nedostasuva;
};
MissingMaterial missingMaterial(core::Currency potrebna, core::Currency stock, bool countStock);

// The stock of `itemno` in warehouse `magsir` of client-year `kcg` up to
// `upTo`: receipts less issues of the receipt and issue kinds there,
// leaving out documents of work order `orderno` (the receipt's own, when it
// has one), plus
// what issues moved into `magsir`.
core::Currency materialStock(data::Connection& c, const QString& kcg, const QString& magsir, const QString& itemno,
                             const QDate& upTo, const QString& orderno);

} // namespace kovra::sales
