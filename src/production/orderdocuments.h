#pragma once
// The goods documents of one work order: the requisitions to production
// (trbp, issues) and the receipts from production (prp), tied to the order
// only by the header's `orderno`. What the production pages of the
// material-records window list and what costing and the generators read.

#include "core/currency.h"
#include "goods/guards.h"

#include <QDate>
#include <QString>

#include <vector>

namespace kovra::data {
class Connection;
struct Session;
} // namespace kovra::data

namespace kovra::production {

inline const QString kRequisition = QStringLiteral("trbp");
inline const QString kProductionReceipt = QStringLiteral("prp");

// One order's documents in the session's client-year, and with "g-1" in
// the previous one too (kcg2 = that year's key; otherwise kcg again).
struct OrderScope {
    QString orderno;
    QString kcg;
    QString kcg2;
    // The session's scope of order `orderno`, with the previous year when `lastYear`.
    static OrderScope of(const data::Session& s, const QString& orderno, bool lastYear);
};

// A header of the order's list (the page's list, by warehouse and number).
struct OrderDocument {
    qint64 iddok1 = 0;
    QString dokbroj1;
    QString kcg;
    QString mag;
    QString dok;
    qint64 broj = 0;
    QDate data;
    QString nalog;
    core::Currency pobaruva_m1;
    core::Currency dolguva_m1;
    bool posted() const { return !nalog.trimmed().isEmpty(); }
};

// The order's documents of kind `dok` in the scope's client-years (an
// empty order number has none), by warehouse and number.
std::vector<OrderDocument> orderDocuments(data::Connection& c, const OrderScope& o, const QString& dok);

// Whether one of `docs` is posted (has a ledger voucher).
bool anyPosted(const std::vector<OrderDocument>& docs);

// The sums the page's list shows under it: credit and debit of the listed headers.
struct ListSums {
    core::Currency pobaruva_m1;
    core::Currency dolguva_m1;
};
ListSums listSums(const std::vector<OrderDocument>& docs);

// The header totals of document `dokbroj1` from its stored lines (issue or
// receipt totals by `tab`), in the caller's unit.
void writeDocumentTotals(data::Connection& c, const data::Session& s, const QString& dokbroj1, goods::GuardedTab tab);

} // namespace kovra::production
