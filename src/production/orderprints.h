#pragma once
// The prints of the work-order window, each a layout of
// reports/production/ filled from the stored orders.
//
// "Обезбеденост 1": the coverage print of one work order (layout
// production/frxRrn_nalogmat): per material line its type, code, name and
// description, quantity, norm, reserve %, reserved, issued, stock, ordered,
// missing, products covered and note; at the foot the planned quantity and
// the least products covered of the printed lines. With `missingOnly` only
// the lines whose quantity is above the stock are printed.

#include "data/connection.h"
#include "data/session.h"
#include "report/report.h"

#include <QDate>
#include <QString>

namespace kovra::production {

report::Report coverageReport(data::Connection& conn, const data::Session& session, const QString& corderno,
                              bool missingOnly);

// "Обезбеденост N налози" (frxRrn_mat2): every material of the plan's
// orders of the kind (lines with a quantity) with its total and its stock
// in the client-year, and under it the orders that need it (order,
// product, planned quantity, norm, quantity, issued, products covered,
// missing). With `missingOnly` only materials without stock or whose total
// is above it.
report::Report planCoverageReport(data::Connection& conn, const data::Session& session, const QString& rn_vid,
                                  int plan_broj, bool missingOnly);

// "Обезбеденост група" (frxRrn_sostavg): the material lines of the orders
// of the kind with the order's main order, summed per material (quantity,
// ordered, issued, amount). Empty for an order without a main order.
report::Report mainCoverageReport(data::Connection& conn, const data::Session& session, const QString& corderno);

// "Печати налог" (frxRrn_nalog): the order's kind and code, client and
// year, product, customer, place, dates, notes and the value block.
report::Report orderReport(data::Connection& conn, const data::Session& session, const QString& corderno);

// "Преглед на сите налози" (frxRQrn_lista2): the orders of the kind whose
// start lies in the period, by start and code, with their values in
// denars and euro and the totals.
report::Report orderListReport(data::Connection& conn, const data::Session& session, const QString& rn_vid,
                               const QDate& from, const QDate& to);

// "Збирен налог" (frxRrn_nalgg): the orders of the kind with the order's
// main order, their summed values in denars and euro, the sub-orders, the
// materials summed per material and the labour per code. Empty sums for an
// order without a main order.
report::Report mainOrderReport(data::Connection& conn, const data::Session& session, const QString& corderno);

// "Печати налог" of the service page (frxRrn_servis): the job card with
// the kind's name and the order, the client's letterhead (its logo when the
// file exists: Mtemp."ima" 1), customer and contact, the vehicle, the
// dates of intake and release, the job and the note, the service lines with
// their total and the signature fields with the operator who opened it.
report::Report serviceReport(data::Connection& conn, const data::Session& session, const QString& corderno);

// A report shown in the report window's preview under `name`, translated.
void showReport(const data::Session& session, report::Report& rep, const QString& name);

} // namespace kovra::production
