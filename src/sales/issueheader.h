#pragma once
// The texts an issue header's numbers decide: the document key and printed
// number, the description, and the invoice and advance-invoice numbers.

#include "core/currency.h"

#include <QString>

namespace kovra::data {
class Connection;
class WriteRule;
} // namespace kovra::data

namespace kovra::sales {

// Kinds whose invoice number follows the document number when the client
// numbers invoices by document (clients.fl22).
bool invoiceFollowsNumber(const QString& dok);

// The description a new number gives: "Испратница " + number for a dispatch
// note, otherwise the kind's description and the number.
QString numberDescription(const QString& dok, const QString& dokOpis, qint64 broj);

// The invoice number text: five digits, the year part `cg2` ("-24"), the
// warehouse sign `znak` when the client numbers invoices per warehouse
// (clients.faktmag; pass it empty otherwise), then "G" for `is2k` and "S" for
// `povK`.
QString invoiceText(qint64 nfakt, const QString& cg2, const QString& znak, const QString& dok);
// The advance invoice's: five digits, the year part and "AF".
QString advanceInvoiceText(qint64 anfakt, const QString& cg2);

// Kinds whose voucher number goes to the other documents of their invoice.
bool voucherSpreads(const QString& dok);

// The activity-log text of a partner change: warehouse, kind description,
// number and invoice separated by blanks, then " od " old " vo " new.
QString partnerChangeText(const QString& mag, const QString& dokOpis, qint64 broj, const QString& faktura, int from,
                          int to);

// Removes issue `dokbroj1` (header `iddok1`) whole (goods::Documents::remove)
// and writes the activity-log row `logText` under the rule's session, all in
// one transaction that passes `rule` first (data::Refused).
void removeIssue(data::Connection& conn, const data::WriteRule& rule, qint64 iddok1, const QString& dokbroj1,
                 const QString& logText);

} // namespace kovra::sales
