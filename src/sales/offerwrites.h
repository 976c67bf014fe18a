#pragma once
// Writes of offers and orders that other areas form in their own unit of
// the transaction runner, through goods::Documents under the offers' rule:
// a new header numbered in its kind's series, and the header totals from
// the stored lines.

#include "data/connection.h"
#include "goods/documents.h"

#include "data/session.h"

#include <QDateTime>
#include <QString>

namespace kovra::sales {

// A new header of kind `dok` in warehouse `mag` of the session's
// client-year, dated `now`, for partner `firma` (0: none), numbered after
// the kind's highest number under its series' lock (goods::claimKindNumber);
// `extra` adds or overrides columns. Its dokbroj1.
QString insertOfferHeader(data::Connection& c, goods::Documents& docs, const data::Session& s, const QString& dok,
                          const QString& mag, int firma, const QDateTime& now, const goods::Columns& extra = {});

// The header totals from the document's stored lines.
void writeOfferTotals(data::Connection& c, goods::Documents& docs, const QString& dokbroj1, const QString& dok);

} // namespace kovra::sales
