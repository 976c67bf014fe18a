#pragma once
// The textile part of the sixth data module, in the form the production
// windows need today: the textile header of a work order (Qtex_nalog:
// `nsize`, the number of sizes), its designs in `ndez` order (Qtex_dezeni,
// and the read-only copy Qtex_dez2 the lists and calculations walk: `ndez`,
// `kol0` pieces of the design, the pieces per size in `kol1` .. `kol32`), and
// the work orders of a production plan (Qtex_preg2, in `norderno` order).
// The order datasets follow the current work order of DM3 (`Qrn_nalog`)
// when they are given it: read with it, closed with it; a part of its own
// (the trims workbook's) opens them per order instead. All are read only
// here.

#include "data/connection.h"
#include "data/query.h"
#include "data/session.h"

namespace kovra::production {

class Dm6Textile {
public:
    // `currentOrder`: the work-order dataset the order datasets follow (its
    // `corderno`); none for a part that opens them itself.
    explicit Dm6Textile(data::Connection& conn, data::DataSource* currentOrder = nullptr);
    Dm6Textile(const Dm6Textile&) = delete;
    Dm6Textile& operator=(const Dm6Textile&) = delete;

    static constexpr int kSizes = 32;   // kol1 .. kol32

    data::Query Qtex_nalog;
    data::DataSource DQtex_nalog{&Qtex_nalog};
    data::Query Qtex_dezeni;
    data::DataSource DQtex_dezeni{&Qtex_dezeni};
    data::Query Qtex_dez2;
    data::DataSource DQtex_dez2{&Qtex_dez2};
    // corderno, orderno, norderno, orderno2 and the order's description,
    // model and end date.
    data::Query Qtex_preg2;
    data::DataSource DQtex_preg2{&Qtex_preg2};

    // The order datasets opened on `corderno`.
    void openOrder(const QString& corderno);
    // Qtex_preg2 opened on the plan `plan_broj` of kind `rn_vid` of the
    // session's client-year.
    void openPlan(const data::Session& s, const QString& rn_vid, int plan_broj);
};

} // namespace kovra::production
