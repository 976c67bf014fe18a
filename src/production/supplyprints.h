#pragma once
// The prints of a plan document's purchasing: the quick overview of its
// lines by supplier ("Брз преглед", frxRQgen_por2) and the delivery
// schedule of a document's lines ("Нарачки 2").

#include "data/connection.h"
#include "data/session.h"
#include "report/report.h"

namespace kovra::production {

// "Листа на нарачки за План број": the lines of `dokbroj1` by supplier,
// with "нарачка>0" (`ordered`: a quantity to order, else none) and "има
// добавувач" (`withSupplier`: a supplier, else none).
report::Report quickOverviewReport(data::Connection& conn, const data::Session& session, const QString& dokbroj1,
                                   bool ordered, bool withSupplier);

// "Распоред на испораки": every line of `dokbroj1` with its quantity to
// order and its three scheduled deliveries.
report::Report deliveryScheduleReport(data::Connection& conn, const data::Session& session, const QString& dokbroj1);

} // namespace kovra::production
