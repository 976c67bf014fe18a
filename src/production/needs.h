#pragma once
// What one work order needs and what its production cost, as the
// production pages of the material-records window export and print it:
//
// - the shortage workbook: the rows of the shortage list (sales' Qproizv5
//   as filtered) under the heading "Материјал кој недостасува за налог"
//   and the order's code, codes, names and units kept as text so leading
//   zeros stay ("007");
// - the needs report (frxRQproizv6): per product, version, warehouse and
//   material the quantity received, the need, the quantity requisitioned
//   and the difference (Dm1ProductionReports' Qproizv6);
// - the production calculation of the receipt side (frxRQproizv22): the
//   order's receipts with their lines, under each line the raw materials
//   issued for its product and version, then the order's requisitions
//   with their lines; and of the issue side (frxRQproizv23): the
//   requisition with its lines, under each line the outputs received from
//   it, then the order's receipts with their lines.
//
// The reports read the datasets as the pages opened them (the order list
// on its kind, the inputs or outputs following their master); walking a
// master row by row moves it, and its current row is current again after.

#include "data/dataset.h"
#include "office/workbook.h"
#include "report/report.h"

#include <QString>

#include <functional>

namespace kovra::data { class Query; }

namespace kovra::production {

class Dm1ProductionReports;

inline const QString kShortageWorkbook = QStringLiteral("Kovra_Nedostatok_Materijali_RN.xlsx");

// The shortage workbook of order `orderno` from the rows `shortage` shows
// (mag, itemno2, opis_item, em, potrebna, zaliha, nedostasuva); headings
// through `translate`.
office::Workbook shortageWorkbook(data::Dataset& shortage, const QString& orderno,
                                  const std::function<QString(const QString&)>& translate);

// frxRQproizv6 from Qproizv6 as opened for order `orderno`.
report::Report needsReport(Dm1ProductionReports& dm, const QString& orderno);

// frxRQproizv22: Qproizv3b's receipts, Qproizv22 following Qproizv3a, and
// the order list's requisitions with their lines (Qproizv_isp).
report::Report receiptCalculationReport(Dm1ProductionReports& dm, data::Query& orderList, const QString& orderno);

// frxRQproizv23: the requisition `header` (its mag, broj, data) with its
// lines `lines`, Qproizv22 following them, and the order list's receipts
// with their lines (Qproizv_isp).
report::Report issueCalculationReport(Dm1ProductionReports& dm, data::Dataset& header, data::Dataset& lines,
                                      data::Query& orderList, const QString& orderno);

} // namespace kovra::production
