#pragma once
// The VAT lists' rows from the goods documents flagged for the tax moved to
// the recipient: issue invoices into IPDO, receipts into IPDOP. The tax
// number is the partner's transliterated, "MK" removed.

#include "statutory/ddv04lists.h"

#include <QDate>
#include <QString>

#include <vector>

namespace kovra::goods {
class Dm1GoodsReports;
}

namespace kovra::statutory {

// "Од материјално, испратници по чл. 32": issue invoices of `kcg` with the
// invoice date in the period flagged fl2 or fl3 (Qizlpo32); only those with
// an amount above 0.
std::vector<DdvListRow> ddvIssuedGoodsRows(goods::Dm1GoodsReports& reports, const QString& kcg, const QDate& d1,
                                           const QDate& d2);
// "Од материјално, приемници по чл. 32": receipts of the period (Qvlpo32)
// with their credit and the VAT moved to the recipient.
std::vector<DdvListRow> ddvReceivedGoodsRows(goods::Dm1GoodsReports& reports, const QString& kcg, const QDate& d1,
                                             const QDate& d2);

} // namespace kovra::statutory
