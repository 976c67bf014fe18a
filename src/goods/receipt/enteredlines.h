#pragma once
// Lines a program enters into the incoming tab's current document as an
// operator types them (production's receipts from bills): through DM1's
// Qvlez2 and its rules, so the item, VAT, list price, amounts, the saving
// rule and the stock queue are the tab's own.

#include "core/currency.h"

#include <QString>

#include <vector>

namespace kovra::goods {

class Dm1Goods;

// The item, then the quantity typed into its column; the product and
// version the line came from (itemno2, verz).
struct EnteredLine {
    QString itemno;
    core::Currency kol0;
    QString itemno2, verz;
};

// The incoming lists on warehouse `mag` and kind `dok`, the chain on the
// document the list shows; false when the warehouse or the kind is not in
// its list.
bool selectIncoming(Dm1Goods& goods, const QString& mag, const QString& dok);

// `lines` appended to the current incoming document, each through the line
// rules, and written with the header's totals in one transaction (a
// caller's is joined) after the header's posted mark is read under lock: a
// posted document, a refused line or a database error leaves the document
// as stored and writes nothing. The lines appended; 0 when refused (the
// reason went to guardStatus); a database error is rethrown.
int carryIncomingLines(Dm1Goods& goods, const std::vector<EnteredLine>& lines);

// The incoming chain's pending changes dropped and its list, header and
// lines read again as stored (after a caller's transaction that wrote them
// was rolled back, or wrote past them).
void restoreIncoming(Dm1Goods& goods);

} // namespace kovra::goods
